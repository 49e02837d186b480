// The print step against print servers on the loopback address that answer slowly, answer only
// the first requests and then hold the rest, or answer later than the time a first answer may
// take: the window's event loop never stops for long (the longest time it does not run is
// measured), the printers arrive whenever the server answers, a job goes to a server that
// answered however slowly, and a program that ends while a request is held ends at once. Each
// case runs in a child process of its own (the print system's state is the process's).

#include "platform/printstep.h"
#include "platform/printsystem.h"
#include "testsupport/boundedchild.h"
#include "testsupport/fakeprintserver.h"
#include "testsupport/loopbacklistener.h"
#include "testsupport/messagerecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using testsupport::FakePrintServer;

// Runs the event loop until `done` holds or `ms` pass; whether it holds.
bool runUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// One page with a line of text.
void paintPage(QPrinter& printer)
{
    QPainter painter(&printer);
    painter.drawText(QPointF(100, 100), QStringLiteral("Kestavo"));
}

// What a print through the step saw: the printers its dialog was offered, how the job fared.
struct Seen {
    std::vector<printsystem::Answer> answers;
    QStringList printers;
    std::vector<printstep::Sending> sending;
};

// The step's dialogs: the print dialog takes the printer `wanted` where it is offered (else a PDF
// file in `folder`); the preview paints its pages once.
void answerDialogs(Seen& seen, const QString& wanted, const QString& folder)
{
    printstep::setDialogs(
        {.print =
             [&seen, wanted, folder](QPrinter& printer, const printsystem::Known& known, printstep::Choice& choice) {
                 seen.answers.push_back(known.answer);
                 seen.printers.clear();
                 for (const printsystem::Printer& p : known.printers)
                     seen.printers << p.name;
                 choice.printer = seen.printers.contains(wanted) ? wanted : QString();
                 printer.setOutputFileName(folder + QStringLiteral("/out.pdf"));
                 return true;
             },
         .preview =
             [folder](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
                 printer.setOutputFileName(folder + QStringLiteral("/preview.pdf"));
                 paint(&printer);
             },
         .sending = [&seen](printstep::Sending s, const QString&) { seen.sending.push_back(s); }});
}

} // namespace

// A server that answers every request, each after a second (and one that answers each after half
// a second): the printers are gathered off the window's thread, a print and a preview open at
// once and never hold the event loop (they held it 4 s and more: every request of the window's
// thread waited its second), and the job for the printer reaches the server.
TEST(PrintStep, ASlowServerNeverHoldsTheWindowAndItsPrinterTakesTheJob)
{
    for (const int delayMs : {1000, 500}) {
        SCOPED_TRACE(delayMs);
        const FakePrintServer server({.delayMs = delayMs, .answered = -1}, {QStringLiteral("Office"), QStringLiteral("Lab")});
        ASSERT_FALSE(server.address().isEmpty());
        QTemporaryDir dir;
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 120, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            Seen seen;
            answerDialogs(seen, QStringLiteral("Lab"), dir.path());
            const testsupport::LoopWatch watch;
            QElapsedTimer clock;
            clock.start();
            // At once, before any answer: a PDF file only.
            printstep::preview({QStringLiteral("job"), nullptr, nullptr, QPageLayout::Portrait}, paintPage);
            printstep::print({QStringLiteral("job"), nullptr, nullptr, QPageLayout::Portrait}, paintPage);
            const qint64 atOnce = clock.elapsed();
            // The printers arrive; the next print offers them and sends its job to the one chosen.
            const bool answered = runUntil([] { return printsystem::known().answer == printsystem::Answer::Printers; }, 60000);
            printstep::print({QStringLiteral("job"), nullptr, nullptr, QPageLayout::Portrait}, paintPage);
            const bool taken = runUntil([&] { return !seen.sending.empty() && seen.sending.back() != printstep::Sending::Started; }, 60000);
            std::fprintf(stderr, "at once %lld ms, longest gap %lld ms, printers %s, sending %zu\n", atOnce, watch.longestGap(),
                         qPrintable(seen.printers.join(QLatin1Char(','))), seen.sending.size());
            if (atOnce > 1500 || watch.longestGap() > 800)
                return 1;
            if (!answered || seen.answers.size() != 2 || seen.answers[0] == printsystem::Answer::Printers)
                return 2;
            if (seen.printers != QStringList{QStringLiteral("Lab"), QStringLiteral("Office")})
                return 3;
            if (!taken || seen.sending != std::vector{printstep::Sending::Started, printstep::Sending::Taken})
                return 4;
            return 0;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: held past its time), status " << end.code;
        EXPECT_EQ(server.documents(), 1);
        EXPECT_GT(server.documentBytes(), 100);
    }
}

// A server that answers the first requests and then holds every later one (it took the
// connection and stops answering): prints and previews go on at once, again and again, the event
// loop running on (the window froze for minutes); the printers its answer brought are offered,
// and a job sent to it is said to be on its way, with the window free meanwhile.
TEST(PrintStep, AServerThatStopsAnsweringNeverHoldsTheWindow)
{
    for (const int answered : {0, 2, 6}) {
        SCOPED_TRACE(answered);
        const FakePrintServer server({.delayMs = 0, .answered = answered});
        ASSERT_FALSE(server.address().isEmpty());
        QTemporaryDir dir;
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            Seen seen;
            answerDialogs(seen, QStringLiteral("Office"), dir.path());
            const testsupport::LoopWatch watch;
            for (int round = 0; round < 3; ++round) {
                printstep::preview({QStringLiteral("job"), nullptr, nullptr, QPageLayout::Portrait}, paintPage);
                printstep::print({QStringLiteral("job"), nullptr, nullptr, QPageLayout::Landscape}, paintPage);
                runUntil([] { return false; }, printsystem::kAnswerWithinMs / 2);
            }
            runUntil([] { return false; }, 500);
            std::fprintf(stderr, "longest gap %lld ms, answers %zu, sending %zu\n", watch.longestGap(), seen.answers.size(),
                         seen.sending.size());
            if (watch.longestGap() > 800 || seen.answers.size() != 3)
                return 1;
            // A job on its way stays on its way; none is said to be refused or taken by a server
            // that holds it.
            for (const printstep::Sending s : seen.sending)
                if (s != printstep::Sending::Started)
                    return 2;
            // Without an answer, a PDF file only; the last print knows the server is silent.
            if (answered == 0 && (!seen.sending.empty() || seen.answers.back() != printsystem::Answer::Silent))
                return 3;
            return 0;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: held past its time), status " << end.code;
    }
}

// A server that always answers, but later than a first answer may take: it counts as silent
// while it has not answered, and its printers are offered once it has (it was never used again).
TEST(PrintStep, AServerSlowerThanTheAnswerTimeIsUsedOnceItAnswers)
{
    const FakePrintServer server({.delayMs = printsystem::kAnswerWithinMs + 300, .answered = -1});
    ASSERT_FALSE(server.address().isEmpty());
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 120, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        std::vector<printsystem::Answer> seen;
        QObject watcher;
        printsystem::watch(&watcher, [&] { seen.push_back(printsystem::known().answer); });
        printsystem::ask();
        const bool answered = runUntil([] { return printsystem::known().answer == printsystem::Answer::Printers; }, 90000);
        if (!answered || seen.empty() || seen.front() != printsystem::Answer::Silent)
            return 1;
        const printsystem::Known known = printsystem::known();
        if (known.printers.size() != 1 || !known.defaultPrinter() || known.defaultPrinter()->name != QStringLiteral("Office")
            || known.defaultPrinter()->location != QStringLiteral("Room 2"))
            return 2;
        return known.server == QString::fromLatin1(server.address()) ? 0 : 3;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: held past its time), status " << end.code;
}

// A program that ends while the print system waits for a server that holds its requests (a
// question and a job on their way) ends at once: nothing waits for the print system's threads.
TEST(PrintStep, AProgramEndsAtOnceWhileTheServerHoldsItsRequests)
{
    const FakePrintServer server({.delayMs = 0, .answered = 1});
    ASSERT_FALSE(server.address().isEmpty());
    QTemporaryDir dir;
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        printsystem::ask();
        runUntil([] { return false; }, 1000);
        QFile file(dir.filePath(QStringLiteral("job.pdf")));
        if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4\n") < 0)
            return 1;
        file.close();
        printsystem::send(file.fileName(), QStringLiteral("Office"), QStringLiteral("job"), [](int, const QString&) {});
        runUntil([] { return false; }, 500);
        // As main returns: the application's objects go, then the process's exit handlers run.
        std::exit(0);
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: held past its time), status " << end.code;
}

// The program's own print dialog opens at once with a PDF file while the server is asked, and
// offers the printers (the default one chosen) as soon as the answer arrives, while it is open.
TEST(PrintStep, TheDialogOffersThePrintersAsSoonAsTheyArrive)
{
    const FakePrintServer server({.delayMs = 700, .answered = -1}, {QStringLiteral("Office"), QStringLiteral("Lab")});
    ASSERT_FALSE(server.address().isEmpty());
    QTemporaryDir dir;
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 120, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        printstep::setDialogs({});
        QStringList first;
        QStringList later;
        QString chosen;
        QElapsedTimer clock;
        clock.start();
        qint64 opened = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* printers = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
            if (!printers)
                return;
            QStringList items;
            for (int i = 0; i < printers->count(); ++i)
                items << printers->itemData(i).toString();
            if (opened < 0) {
                opened = clock.elapsed();
                first = items;
            }
            later = items;
            chosen = printers->currentData().toString();
            if (items.size() > 1 || clock.elapsed() > 60000)
                dialog->reject();
        });
        poll.start(20);
        printstep::print({QStringLiteral("job"), nullptr, nullptr, QPageLayout::Portrait}, paintPage);
        std::fprintf(stderr, "opened after %lld ms: %s; later %s, chosen %s\n", opened, qPrintable(first.join(QLatin1Char(','))),
                     qPrintable(later.join(QLatin1Char(','))), qPrintable(chosen));
        if (opened < 0 || opened > 1500 || first != QStringList{QString()})
            return 1;
        if (later != QStringList{QStringLiteral("Lab"), QStringLiteral("Office"), QString()} || chosen != QStringLiteral("Office"))
            return 2;
        return 0;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: held past its time), status " << end.code;
}
