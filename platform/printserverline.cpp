#include "platform/printserverline.h"

#include "platform/printtexts.h"

namespace printserverline {

namespace {

// Texts of object "Rahmen".
constexpr int kTextAsking = 11157;        // the server is asked for its printers (%1: the server)
constexpr int kTextServerSilent = 11060;  // the server does not answer (%1)
constexpr int kTextNoPrinters = 11158;    // the server offers no printers (%1)
constexpr int kTextUnreachable = 11310;   // the server %1 cannot be reached: %2 (the cause)

} // namespace

QString text(ITextLookup* texts, const printsystem::Known& known)
{
    switch (known.answer) {
    case printsystem::Answer::None:
        return QString();
    case printsystem::Answer::Asking:
        return printText(texts, kTextAsking).arg(printsystem::serverName());
    case printsystem::Answer::Silent:
        return printText(texts, kTextServerSilent).arg(known.server);
    case printsystem::Answer::Printers:
        return known.printers.empty() ? printText(texts, kTextNoPrinters).arg(known.server) : QString();
    case printsystem::Answer::Unreachable:
        return printText(texts, kTextUnreachable).arg(known.server, known.error);
    }
    return QString();
}

} // namespace printserverline
