#include "platform/printserverline.h"

#include "platform/printtexts.h"
#include "platform/regionalforms.h"

namespace printserverline {

namespace {

// Texts of object "Rahmen".
constexpr int kTextAsking = 11157;        // the server is asked for its printers (%1: the server)
constexpr int kTextServerSilent = 11060;  // the server does not answer (%1)
constexpr int kTextNoPrinters = 11158;    // the server offers no printers (%1)
constexpr int kTextUnreachable = 11310;   // the server %1 cannot be reached: %2 (the cause)
constexpr int kTextRefused = 11311;       // the server %1 did not list its printers: %2 (what it answered)
constexpr int kTextMorePrinters = 11316;  // the server %1 offers more printers than are listed: %2 are listed, its default among them
constexpr int kTextMoreNoDefault = 11317; // the same where none of them is the default printer
constexpr int kTextUnconfigured = 11318;  // the print system's settings are not read: %1 (which file and why)

// What a server that answered with an error answered (%1: the answer's code).
int refusalText(printsystem::Refusal refusal)
{
    switch (refusal) {
    case printsystem::Refusal::Login: return 11312;
    case printsystem::Refusal::Refused: return 11313;
    case printsystem::Refusal::ServerError: return 11314;
    case printsystem::Refusal::Moved: return 11315;
    }
    return 11313;
}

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
        if (known.printers.empty())
            return printText(texts, kTextNoPrinters).arg(known.server);
        if (!known.more)
            return QString();
        return printText(texts, known.defaultPrinter() ? kTextMorePrinters : kTextMoreNoDefault)
            .arg(known.server, regional::numbers().toString(qlonglong(known.printers.size())));
    case printsystem::Answer::Unreachable:
        return printText(texts, kTextUnreachable).arg(known.server, known.error);
    case printsystem::Answer::Refused:
        return printText(texts, kTextRefused).arg(known.server, printText(texts, refusalText(known.refusal)).arg(known.status));
    case printsystem::Answer::Unconfigured:
        return printText(texts, kTextUnconfigured).arg(known.error);
    }
    return QString();
}

} // namespace printserverline
