// What the print system makes of the print server's answers to the question for its printers,
// against the tests' print server on the loopback address: an error for an answer (a login asked,
// a refusal, a server error, a move), more printers than are taken, and how often the list is
// asked for. Each case runs in a child process of its own (the print system's state is the
// process's).

#include "platform/printerlist.h"
#include "platform/printserverline.h"
#include "platform/printsystem.h"
#include "platform/regionalforms.h"
#include "testsupport/boundedchild.h"
#include "testsupport/eventloop.h"
#include "testsupport/fakeprintserver.h"

#include "shippedtexts.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

using printsystem::Answer;
using printsystem::Refusal;
using testsupport::FakePrintServer;
using testsupport_print::ShippedTexts;

// Asks and waits until the question is answered (not merely overdue); whether it was.
bool answered(int ms = 50000)
{
    printsystem::ask();
    return testsupport::waitUntil(
        [] { return printsystem::known().answer != Answer::Asking && printsystem::known().answer != Answer::Silent; }, ms);
}

// The start of a text up to its place holder `until` ("%2"), or the whole text.
QString upTo(const QString& text, const QString& until)
{
    const qsizetype at = text.indexOf(until);
    return at < 0 ? text : text.left(at);
}

} // namespace

// A server that answers the question for its printers with an error (it asks for a login, refuses
// it, fails, has moved) is said to have answered so, with its words' code, in the dialog's server
// line, in English and German (it was said to offer no printers). A server that says it has none
// offers none.
TEST(PrintSystem, AnErrorForAnAnswerIsSaidAsTheServerAnsweredIt)
{
    struct Case {
        const char* what;
        int httpStatus;
        quint16 printersStatus;
        Answer answer;
        Refusal refusal;
        int reason;  // the text of the reason in the line (0: the line says there are no printers)
    };
    const std::vector<Case> cases{
        {"a login asked", 401, 0, Answer::Refused, Refusal::Login, 11312},
        {"refused", 403, 0, Answer::Refused, Refusal::Refused, 11313},
        {"a server error", 500, 0, Answer::Refused, Refusal::ServerError, 11314},
        {"unavailable", 503, 0, Answer::Refused, Refusal::ServerError, 11314},
        {"moved", 301, 0, Answer::Refused, Refusal::Moved, 11315},
        {"moved for now", 307, 0, Answer::Refused, Refusal::Moved, 11315},
        {"IPP: not authenticated", 200, 0x0402, Answer::Refused, Refusal::Login, 11312},
        {"IPP: forbidden", 200, 0x0401, Answer::Refused, Refusal::Refused, 11313},
        {"IPP: internal error", 200, 0x0500, Answer::Refused, Refusal::ServerError, 11314},
        {"IPP: none found", 200, 0x0406, Answer::Printers, Refusal::Refused, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FakePrintServer server({.httpStatus = c.httpStatus, .printersStatus = c.printersStatus});
        ASSERT_FALSE(server.address().isEmpty());
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            if (!answered())
                return 1;
            const printsystem::Known known = printsystem::known();
            std::fprintf(stderr, "answer %d, refusal %d, status '%s'\n", int(known.answer), int(known.refusal), qPrintable(known.status));
            if (known.answer != c.answer || !known.printers.empty())
                return 2;
            if (c.answer == Answer::Refused && (known.refusal != c.refusal || known.status.isEmpty()))
                return 3;
            for (const char* language : {"1033", "1031"}) {
                ShippedTexts texts(language);
                const QString line = printserverline::text(&texts, known);
                const QString lineText = texts.GetResourceText(QString(), c.reason == 0 ? 11158 : 11311);
                std::fprintf(stderr, "%s: %s\n", language, qPrintable(line));
                if (!line.startsWith(upTo(lineText, QStringLiteral("%2")).arg(QString::fromLatin1(server.address()))))
                    return 4;
                if (c.reason != 0 && !line.contains(upTo(texts.GetResourceText(QString(), c.reason), QStringLiteral("%1")) + known.status))
                    return 5;
            }
            return 0;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    }
}

// A server that offers more printers than are taken: the first ones are offered and the server's
// default among them, however far down its list it stands, and the server line says that the
// server offers more printers than are listed (the default was missing, without a word).
TEST(PrintSystem, MorePrintersThanAreTakenAreSaidAndTheDefaultIsKept)
{
    const int count = int(printerlist::kMostPrinters) + 2;
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
    const QString last = names.back();
    const FakePrintServer server({.fewAttributes = true, .defaultPrinter = count - 1}, names);
    ASSERT_FALSE(server.address().isEmpty());
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(2048, 60, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        if (!answered())
            return 1;
        const printsystem::Known known = printsystem::known();
        std::fprintf(stderr, "answer %d, %zu printers, more %d, default %s\n", int(known.answer), known.printers.size(), known.more,
                     known.defaultPrinter() ? qPrintable(known.defaultPrinter()->name) : "none");
        if (known.answer != Answer::Printers || known.printers.size() != printerlist::kMostPrinters || !known.more)
            return 2;
        if (!known.defaultPrinter() || known.defaultPrinter()->name != last || known.printers.front().name != names.front())
            return 3;
        ShippedTexts texts("1033");
        const QString line = printserverline::text(&texts, known);
        std::fprintf(stderr, "%s\n", qPrintable(line));
        return line.startsWith(upTo(texts.GetResourceText(QString(), 11316), QStringLiteral("%2")).arg(QString::fromLatin1(server.address()))) ? 0 : 4;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
}

// The line for a server that offers more printers than are listed names the count as the user's
// region writes numbers, and names the default printer among them only where one of them is the
// default (it said "50000", and "its default printer among them" of a server that names none).
TEST(PrintSystem, TheLineForMorePrintersSaysTheCountInTheRegionsFormAndTheDefaultOnlyWhereThereIsOne)
{
    struct Case {
        const char* language;
        QLocale::Language speaks;
        const char* region;
        bool withDefault;
        const char* line;
    };
    const std::vector<Case> cases{
        {"1033", QLocale::English, "en_US", true,
         "The print server cups.example:631 offers more printers than are listed here: 50,000 are listed, its default printer among them."},
        {"1033", QLocale::English, "en_US", false,
         "The print server cups.example:631 offers more printers than are listed here: 50,000 are listed."},
        {"1031", QLocale::German, "de_DE", true,
         "Der Druckserver cups.example:631 bietet mehr Drucker an, als hier aufgeführt sind: Aufgeführt sind 50.000, sein Standarddrucker darunter."},
        {"1031", QLocale::German, "de_DE", false,
         "Der Druckserver cups.example:631 bietet mehr Drucker an, als hier aufgeführt sind: Aufgeführt sind 50.000."},
    };
    const QLocale before;
    const auto restore = qScopeGuard([&] {
        regional::SetSystem(before);
        regional::Select(before.language(), before);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << (c.withDefault ? ", a default printer" : ", no default printer"));
        regional::SetSystem(QLocale(QLatin1String(c.region)));
        regional::Select(c.speaks);
        printsystem::Known known;
        known.answer = Answer::Printers;
        known.server = QStringLiteral("cups.example:631");
        known.more = true;
        known.printers.resize(printerlist::kMostPrinters);
        for (std::size_t i = 0; i < known.printers.size(); ++i)
            known.printers[i].name = QStringLiteral("P%1").arg(i);
        known.printers.back().isDefault = c.withDefault;
        ShippedTexts texts(c.language);
        EXPECT_EQ(printserverline::text(&texts, known).toStdString(), c.line);
    }
}
