// The print step against print servers on the loopback address that answer slowly, answer only
// the first requests and then hold the rest, or answer later than the time a first answer may
// take: the window's event loop never stops for long (the longest time it does not run is
// measured), the printers arrive whenever the server answers, a job goes to a server that
// answered however slowly, and a program that ends while a request is held ends at once. Each
// case runs in a child process of its own (the print system's state is the process's).

#include "platform/printstep.h"
#include "platform/printsystem.h"
#include "testsupport/boundedchild.h"
#include "testsupport/eventloop.h"
#include "testsupport/fakeprintserver.h"
#include "testsupport/fullfilesystem.h"
#include "testsupport/loopbacklistener.h"
#include "testsupport/memoryfolder.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/writtenfile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "shippedtexts.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using testsupport::FakePrintServer;
using testsupport_print::ShippedTexts;

// Runs the event loop until `done` holds or `ms` pass; whether it holds.
bool runUntil(const std::function<bool()>& done, int ms)
{
    return testsupport::waitUntil(done, ms);
}

// One page with a line of text.
void paintPage(QPrinter& printer)
{
    QPainter painter(&printer);
    painter.drawText(QPointF(100, 100), QStringLiteral("Kestavo"));
}

// One page with a picture of noise: a PDF of some 100 KB that takes a while to paint.
const QImage& noise()
{
    static const QImage image = [] {
        QImage image(200, 200, QImage::Format_RGB32);
        QRandomGenerator random(86);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, random.generate());
        return image;
    }();
    return image;
}
void paintNoise(QPrinter& printer)
{
    QPainter painter(&printer);
    painter.drawImage(QRectF(100, 100, 1200, 1200), noise());
}

// What a print through the step saw: the printers its dialog was offered, how the job fared.
struct Seen {
    std::vector<printsystem::Answer> answers;
    QStringList printers;
    std::vector<printstep::Sending> sending;
    QStringList said;  // what the user was told of the job, in order
};

// The step's dialogs: the print dialog takes the printer `wanted` where it is offered (else a
// new PDF file in `folder`), with `copies` copies; the preview paints its pages once.
printstep::Dialogs dialogsFor(Seen& seen, const QString& wanted, const QString& folder, int copies = 1)
{
    return printstep::Dialogs(
        {.print =
             [&seen, wanted, folder, copies](QPrinter& printer, const printsystem::Known& known, printstep::Choice& choice) {
                 seen.answers.push_back(known.answer);
                 seen.printers.clear();
                 for (const printsystem::Printer& p : known.printers)
                     seen.printers << p.name;
                 choice.printer = seen.printers.contains(wanted) ? wanted : QString();
                 choice.copies = copies;
                 printer.setOutputFileName(folder + QStringLiteral("/out-%1.pdf").arg(seen.answers.size()));  // a new file each time
                 return true;
             },
         .preview =
             [folder](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
                 printer.setOutputFileName(folder + QStringLiteral("/preview.pdf"));
                 paint(&printer);
             },
         .sending =
             [&seen](printstep::Sending s, const QString& text) {
                 seen.sending.push_back(s);
                 seen.said << text;
             }});
}
void answerDialogs(Seen& seen, const QString& wanted, const QString& folder, int copies = 1)
{
    printstep::setDialogs(dialogsFor(seen, wanted, folder, copies));
}
// The same, the print dialog answered once the printers its print asked for are known (as the user
// chooses from them): one question for the printers a print.
void answerDialogsOncePrintersKnown(Seen& seen, const QString& wanted, const QString& folder, int copies = 1)
{
    printstep::Dialogs dialogs = dialogsFor(seen, wanted, folder, copies);
    dialogs.print = [choose = dialogs.print](QPrinter& printer, const printsystem::Known&, printstep::Choice& choice) {
        testsupport::waitUntil([] { return printsystem::known().answer == printsystem::Answer::Printers; }, 60000);
        return choose(printer, printsystem::known(), choice);
    };
    printstep::setDialogs(dialogs);
}

// The page size of a PDF document's first page, in points (its first /MediaBox).
QSizeF pageOf(const QByteArray& pdf)
{
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*([-0-9.]+)\\s+([-0-9.]+)\\s+([-0-9.]+)\\s+([-0-9.]+)"));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(pdf));
    if (!m.hasMatch())
        return QSizeF();
    return QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(), m.captured(4).toDouble() - m.captured(2).toDouble());
}

ShippedTexts& english()
{
    static ShippedTexts texts("1033");
    return texts;
}
const printstep::Job kJob{QStringLiteral("job"), nullptr, &english(), QPageLayout::Portrait};

// Asks the print server (the test's, named by CUPS_SERVER) for its printers and waits until they
// are known; whether they came.
bool printersKnown()
{
    printsystem::ask();
    return runUntil([] { return printsystem::known().answer == printsystem::Answer::Printers; }, 60000);
}

bool ended(const Seen& seen)
{
    return !seen.sending.empty() && (seen.sending.back() == printstep::Sending::Taken || seen.sending.back() == printstep::Sending::Refused);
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
        testsupport::MemoryFolder dir;
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 120, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            Seen seen;
            answerDialogs(seen, QStringLiteral("Lab"), dir.path());
            printstep::setPrintFolder([&dir] { return dir.path(); });
            const testsupport::LoopWatch watch;
            // At once, before any answer: a PDF file only.
            printstep::preview({QStringLiteral("job"), nullptr, nullptr, QPageLayout::Portrait}, paintPage);
            printstep::print({QStringLiteral("job"), nullptr, nullptr, QPageLayout::Portrait}, paintPage);
            const qint64 atOnce = watch.held();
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

// A server that answers the first requests and then holds every later one and every job (it took
// the connection and stops answering): prints and previews go on at once, again and again, the
// event loop running on (the window froze for minutes); the printers its answer brought are
// offered, and a job sent to it is said to be on its way, with the window free meanwhile. The
// files the test writes are in memory, so the longest stop measured is the print's and not a busy
// disk's.
TEST(PrintStep, AServerThatStopsAnsweringNeverHoldsTheWindow)
{
    for (const int answered : {0, 2, 6}) {
        SCOPED_TRACE(answered);
        // Jobs are held whatever their place among the requests: the question's thread and the
        // job's race for the answered places, and nothing orders them.
        const FakePrintServer server({.delayMs = 0, .answered = answered, .holdJobs = true});
        ASSERT_FALSE(server.address().isEmpty());
        testsupport::MemoryFolder dir;
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            Seen seen;
            answerDialogs(seen, QStringLiteral("Office"), dir.path());
            printstep::setPrintFolder([&dir] { return dir.path(); });
            const testsupport::LoopWatch watch;
            for (int round = 0; round < 3; ++round) {
                // Without an answer, the last round once the server counts as silent: the state
                // waited for, not the moment it is due.
                if (round == 2 && answered == 0
                    && !runUntil([] { return printsystem::known().answer == printsystem::Answer::Silent; }, 30000))
                    return 4;
                printstep::preview({QStringLiteral("job"), nullptr, &english(), QPageLayout::Portrait}, paintPage);
                printstep::print({QStringLiteral("job"), nullptr, &english(), QPageLayout::Landscape}, paintPage);
                runUntil([] { return false; }, printsystem::kAnswerWithinMs / 2);
            }
            runUntil([] { return false; }, 500);
            QString kinds;
            for (const printstep::Sending s : seen.sending)
                kinds += QString::number(int(s));
            std::fprintf(stderr, "longest gap %lld ms, answers %zu, sending %zu (%s) %s\n", watch.longestGap(), seen.answers.size(),
                         seen.sending.size(), qPrintable(kinds), qPrintable(seen.said.join(QLatin1Char('|'))));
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

// Print files of jobs the server still holds stay in the print folder (here: twenty programs end
// while theirs are held), and every later print gets a print file of its own all the same. (A
// print file got its name only after it was painted, from sixteen tries of names that a process
// forked from the same parent draws alike: the seventeenth such program's print was refused
// without a cause.)
TEST(PrintStep, APrintFileFindsANameBesideTheFilesOfHeldJobs)
{
    const FakePrintServer server({.delayMs = 0, .answered = -1, .holdJobs = true});
    ASSERT_FALSE(server.address().isEmpty());
    testsupport::MemoryFolder dir;
    for (int program = 1; program <= 20; ++program) {
        SCOPED_TRACE(program);
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            Seen seen;
            answerDialogs(seen, QStringLiteral("Office"), dir.path());
            printstep::setPrintFolder([&dir] { return dir.path(); });
            if (!printersKnown())
                return 1;
            printstep::print(kJob, paintPage);
            if (seen.sending != std::vector{printstep::Sending::Started}) {
                std::fprintf(stderr, "said: %s\n", qPrintable(seen.said.join(QStringLiteral(" | "))));
                return 2;
            }
            return 0;
        });
        ASSERT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 20);
}

// A server that always answers, but later than a first answer may take: it counts as silent
// while it has not answered, and its printers are offered once it has (it was never used again).
// It answers well after that time, so that the order holds however late the window's thread
// gets round to it.
TEST(PrintStep, AServerSlowerThanTheAnswerTimeIsUsedOnceItAnswers)
{
    const FakePrintServer server({.delayMs = 2 * printsystem::kAnswerWithinMs, .answered = -1});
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
        printsystem::send(file.fileName(), QStringLiteral("Office"), QStringLiteral("job"), 1, [](const printsystem::Sent&) {});
        runUntil([] { return false; }, 500);
        // As main returns: the application's objects go, then the process's exit handlers run.
        std::exit(0);
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: held past its time), status " << end.code;
}

// The program's own print dialog opens at once with a PDF file while the server is asked, and
// offers the printers (the default one chosen) as soon as the answer arrives, while it is open.
// The server answers after two seconds, well after the dialog is open however busy the machine.
TEST(PrintStep, TheDialogOffersThePrintersAsSoonAsTheyArrive)
{
    const FakePrintServer server({.delayMs = 2000, .answered = -1}, {QStringLiteral("Office"), QStringLiteral("Lab")});
    ASSERT_FALSE(server.address().isEmpty());
    QTemporaryDir dir;
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 120, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        printstep::setDialogs({});
        QStringList first;
        QStringList later;
        QString chosen;
        const testsupport::LoopWatch clock;  // how long the dialog took to open, however busy the machine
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
                opened = clock.held();
                first = items;
            }
            later = items;
            chosen = printers->currentData().toString();
            if (items.size() > 1 || clock.held() > 60000)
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

// A job leaves whole or not at all: with the temporary folder nearly full the print file is cut
// off, and it is not handed to the server; the user is told why. (The cut-off file was sent and
// the job counted as good.)
TEST(PrintStep, AJobCutOffByAFullTemporaryFolderIsNotSent)
{
    testsupport::FullFileSystem temporary(192);
    if (!temporary.skipReason().isEmpty())
        GTEST_SKIP() << temporary.skipReason().toStdString();
    const FakePrintServer server({.delayMs = 0, .answered = -1});
    ASSERT_FALSE(server.address().isEmpty());
    temporary.put(QStringLiteral("filler"), QByteArray(160 * 1024, 'x'));
    QTemporaryDir dir;
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 90, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        ::setenv("TMPDIR", QFile::encodeName(temporary.path(QString())).constData(), 1);
        Seen seen;
        answerDialogs(seen, QStringLiteral("Office"), dir.path());
        if (!printersKnown())
            return 1;
        printstep::print(kJob, paintNoise);
        runUntil([&] { return ended(seen); }, 20000);
        std::fprintf(stderr, "said: %s\n", qPrintable(seen.said.join(QStringLiteral(" | "))));
        if (seen.sending.empty() || seen.sending.back() != printstep::Sending::Refused)
            return 2;
        return seen.said.back().contains(QStringLiteral("disk is full")) ? 0 : 3;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    EXPECT_EQ(server.documents(), 0);
    EXPECT_EQ(temporary.entries(), QStringList{QStringLiteral("filler")});
}

// A job the server takes without giving it a number is said to be taken, in words (it was said
// that it "could not be sent: successful-ok"); a job the server has not taken half a minute after
// it was sent is said once to be not taken yet (nothing was said).
TEST(PrintStep, AJobTakenWithoutANumberOrNotTakenIsSaidInWords)
{
    struct Case {
        FakePrintServer::Behaviour behaviour;
        int waitMs;
        std::vector<printstep::Sending> sending;
    };
    const std::vector<Case> cases{
        {{.delayMs = 0, .answered = -1, .holdJobs = false, .noJobNumber = true}, 20000,
         {printstep::Sending::Started, printstep::Sending::Taken}},
        {{.delayMs = 0, .answered = -1, .holdJobs = true, .noJobNumber = false}, 45000,
         {printstep::Sending::Started, printstep::Sending::Waiting}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour.holdJobs);
        const FakePrintServer server(c.behaviour);
        ASSERT_FALSE(server.address().isEmpty());
        QTemporaryDir dir;
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 100, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            // The print file of a job the server holds stays with its folder, which goes with the
            // test (the child ends before the job).
            printstep::setPrintFolder([&dir] { return dir.path(); });
            Seen seen;
            answerDialogs(seen, QStringLiteral("Office"), dir.path());
            if (!printersKnown())
                return 1;
            printstep::print(kJob, paintPage);
            runUntil([&] { return ended(seen) || (!seen.sending.empty() && seen.sending.back() == printstep::Sending::Waiting); },
                     c.waitMs);
            std::fprintf(stderr, "said: %s\n", qPrintable(seen.said.join(QStringLiteral(" | "))));
            if (seen.sending != c.sending)
                return 2;
            return seen.said.back().contains(QStringLiteral("successful")) || seen.said.back().isEmpty() ? 3 : 0;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    }
}

// 99 copies for a printer keep the window answering: the longest stop of the event loop stays
// under half a second (the copies were painted one after another, 3.6 s); the server gets 99 jobs.
TEST(PrintStep, NinetyNineCopiesKeepTheWindowAnswering)
{
    const FakePrintServer server({.delayMs = 0, .answered = -1});
    ASSERT_FALSE(server.address().isEmpty());
    testsupport::MemoryFolder dir;
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(2048, 110, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        Seen seen;
        answerDialogs(seen, QStringLiteral("Office"), dir.path(), 99);
        printstep::setPrintFolder([&dir] { return dir.path(); });
        if (!printersKnown())
            return 1;
        noise();  // the picture made before the watch
        const testsupport::LoopWatch watch;
        QTimer::singleShot(0, [] { printstep::print(kJob, paintNoise); });
        runUntil([&] { return ended(seen); }, 90000);
        std::fprintf(stderr, "longest gap %lld ms, said: %s\n", watch.longestGap(), qPrintable(seen.said.join(QStringLiteral(" | "))));
        if (watch.longestGap() > 500)
            return 2;
        return !seen.sending.empty() && seen.sending.back() == printstep::Sending::Taken ? 0 : 3;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    EXPECT_EQ(server.documents(), 99);
}

// A print for a printer is laid out on that printer's own paper: the one the user chose for it
// with lpoptions (-p NAME -o media=…), else its default at the server. The user's choice applied
// only to the default printer: another printer's pages were laid out on its default at the server
// (a user's Letter printer got A4 pages). The user's choice is read without the server: a server
// slow to answer for the printer's options left it out (its default paper at the server came
// instead).
TEST(PrintStep, APrintIsLaidOutOnTheChosenPrintersOwnPaper)
{
    const QSizeF a4(595.3, 841.9);
    const QSizeF letter(612, 792);
    struct Case {
        const char* what;
        QString printer;       // the printer chosen ("Office" is the default one)
        QStringList media;     // the server's default paper of Office and Lab
        QByteArray lpoptions;  // the user's options
        QSizeF page;
        int delayMs = 0;       // every answer of the server after this long
    };
    const std::vector<Case> cases{
        {"the user's paper for another printer", QStringLiteral("Lab"), {}, "Dest Lab media=na_letter_8.5x11in\n", letter},
        {"the user's paper for the default printer", QStringLiteral("Office"), {}, "Dest Office media=Letter\n", letter},
        {"the server's paper of another printer", QStringLiteral("Lab"), {QStringLiteral("iso_a4_210x297mm"), QStringLiteral("na_letter_8.5x11in")}, "", letter},
        {"the user's paper for the default printer, another chosen", QStringLiteral("Lab"), {}, "Dest Office media=Letter\n", a4},
        // Twice the time the print waits for the printer's options.
        {"the user's paper for another printer, the server slow", QStringLiteral("Lab"), {}, "Dest Lab media=na_letter_8.5x11in\n",
         letter, 2 * printsystem::kAnswerWithinMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FakePrintServer server({.delayMs = c.delayMs, .media = c.media}, {QStringLiteral("Office"), QStringLiteral("Lab")});
        ASSERT_FALSE(server.address().isEmpty());
        QTemporaryDir home;
        ASSERT_TRUE(testsupport::writeWholeFile(home.filePath(QStringLiteral(".cups/lpoptions")), c.lpoptions));
        testsupport::MemoryFolder dir;
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 90, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            ::setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
            Seen seen;
            answerDialogsOncePrintersKnown(seen, c.printer, dir.path());
            printstep::print(kJob, paintPage);
            runUntil([&] { return ended(seen); }, 60000);
            return !seen.sending.empty() && seen.sending.back() == printstep::Sending::Taken ? 0 : 2;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
        const QSizeF page = pageOf(server.lastDocument());
        EXPECT_NEAR(page.width(), c.page.width(), 1.5) << page.width() << " x " << page.height();
        EXPECT_NEAR(page.height(), c.page.height(), 1.5) << page.width() << " x " << page.height();
    }
}

// A print asks the server for its printers once, whatever the server says of the chosen printer
// afterwards. For a printer removed since the list was read (listed, then not described), the
// print system's library looked for it in the server's whole list, and browsed the network a
// second, both for its paper and again for every copy's job: three lists fetched for one print.
// The job is refused in the server's words (it was refused for "No such file or directory").
TEST(PrintStep, APrintAsksForThePrinterListOnceWhateverTheServerSaysOfThePrinter)
{
    struct Case {
        const char* what;
        QStringList gone;
        QByteArray lpoptions;  // the user's options
        printstep::Sending sending;
        const char* said;  // what the last message holds
    };
    const std::vector<Case> cases{
        {"a printer the server describes", {}, "", printstep::Sending::Taken, ""},
        {"a printer removed since the list was read", {QStringLiteral("Lab")}, "", printstep::Sending::Refused,
         "The printer or class does not exist."},
        {"the same, with the user's paper for it", {QStringLiteral("Lab")}, "Dest Lab media=Letter\n", printstep::Sending::Refused,
         "The printer or class does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList printers;
        for (int n = 0; n < 1000; ++n)
            printers << QStringLiteral("Printer-%1").arg(n, 4, 10, QLatin1Char('0'));
        printers << QStringLiteral("Lab") << QStringLiteral("Office");
        const FakePrintServer server({.gone = c.gone}, printers);
        ASSERT_FALSE(server.address().isEmpty());
        QTemporaryDir home;
        ASSERT_TRUE(testsupport::writeWholeFile(home.filePath(QStringLiteral(".cups/lpoptions")), c.lpoptions));
        testsupport::MemoryFolder dir;
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 100, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            ::setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
            Seen seen;
            answerDialogsOncePrintersKnown(seen, QStringLiteral("Lab"), dir.path(), 2);
            printstep::print(kJob, paintPage);
            runUntil([&] { return ended(seen); }, 60000);
            std::fprintf(stderr, "said: %s\n", qPrintable(seen.said.join(QStringLiteral(" | "))));
            if (seen.sending.empty() || seen.sending.back() != c.sending)
                return 2;
            return seen.said.back().contains(QLatin1String(c.said)) ? 0 : 3;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
        EXPECT_EQ(server.printerLists(), 1);
    }
}

// A preview and the print its print button leads to are one print: the server is asked for its
// printers once (the print button asked again, and the list was fetched twice).
TEST(PrintStep, APreviewAndItsPrintButtonAskForThePrinterListOnce)
{
    const FakePrintServer server({}, {QStringLiteral("Lab"), QStringLiteral("Office")});
    ASSERT_FALSE(server.address().isEmpty());
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        // The program's own preview; its print button's dialog sees what is known and is cancelled.
        std::vector<printsystem::Answer> offered;
        printstep::setDialogs({.print =
                                   [&](QPrinter&, const printsystem::Known& known, printstep::Choice&) {
                                       offered.push_back(known.answer);
                                       return false;
                                   },
                               .preview = {},
                               .sending = {}});
        const int asked = printsystem::questionCount();
        bool pressed = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!preview)
                return;
            // The user presses Print once the printers are known, then closes the preview.
            if (!pressed && printsystem::known().answer != printsystem::Answer::Printers && clock.elapsed() < 30000)
                return;
            const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
            for (QAction* action : preview->findChildren<QAction*>())
                if (!pressed && action->text() == printText) {
                    pressed = true;
                    action->trigger();
                }
            preview->reject();
        });
        poll.start(20);
        printstep::preview(kJob, paintPage);
        const int questions = printsystem::questionCount() - asked;
        std::fprintf(stderr, "pressed %d, dialogs %zu, questions %d\n", pressed, offered.size(), questions);
        if (!pressed || offered != std::vector<printsystem::Answer>{printsystem::Answer::Printers})
            return 1;
        return questions == 1 ? 0 : 2;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    EXPECT_EQ(server.printerLists(), 1);
}

// The program's dialog keeps what the user chose when the printers arrive: with a name typed for
// the PDF file, the PDF file stays chosen and the name field keeps the focus (it switched to the
// default printer and moved the focus, so Enter printed on the printer). Printer names are shown
// as outside text: a direction override, a tab or a control character does not reach the list.
TEST(PrintStep, TheDialogKeepsTheUsersChoiceWhenPrintersArrive)
{
    const QString odd = QStringLiteral("Odd\u202Eenil\tx\u0001");
    // The server answers after two seconds, well after the name is typed however busy the machine.
    const FakePrintServer server({.delayMs = 2000, .answered = -1}, {QStringLiteral("Office"), odd});
    ASSERT_FALSE(server.address().isEmpty());
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 90, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        printstep::setDialogs({});
        QString chosen = QStringLiteral("?");
        bool focusKept = false;
        bool fileEnabled = false;
        QStringList shown;
        bool typed = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* printers = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
            auto* file = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("file")) : nullptr;
            if (!printers || !file)
                return;
            if (!typed) {
                typed = true;
                file->setFocus();
                file->selectAll();
                QTest::keyClicks(file, QStringLiteral("typed.pdf"));
                return;
            }
            if (printers->count() > 1 || clock.elapsed() > 60000) {
                chosen = printers->currentData().toString();
                focusKept = dialog->focusWidget() == file;
                fileEnabled = file->isEnabled();
                for (int i = 0; i < printers->count(); ++i)
                    shown << printers->itemText(i);
                dialog->reject();
            }
        });
        poll.start(20);
        printstep::print(kJob, paintPage);
        std::fprintf(stderr, "chosen '%s', focus kept %d, file enabled %d, shown %s\n", qPrintable(chosen), focusKept,
                     fileEnabled, qPrintable(shown.join(QStringLiteral(" | "))));
        if (shown.size() != 3)
            return 1;
        if (!chosen.isEmpty() || !focusKept || !fileEnabled)
            return 2;
        for (const QString& item : shown)
            for (const QChar ch : item)
                if (ch == QChar(0x202E) || ch.unicode() < 0x20)
                    return 3;
        return 0;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
}

// The line that says what is known of the server is shown whole, in English and in German (the
// one saying it does not answer was cut off after two half lines), and it says what is known: a
// server that never answers does not answer, one that refuses the connection cannot be reached
// (it was said to offer no printers).
TEST(PrintStep, TheServerLineSaysWhatIsKnownAndIsShownWhole)
{
    enum class Kind { Silent, Refusing };
    struct Case {
        Kind kind;
        int text;  // the line's text; what follows %2 in it (the cause) is not compared
    };
    for (const Case c : {Case{Kind::Silent, 11060}, Case{Kind::Refusing, 11310}}) {
        for (const char* language : {"1033", "1031"}) {
            SCOPED_TRACE(testing::Message() << c.text << " " << language);
            const testsupport::LoopbackListener silent;
            const FakePrintServer refusing({.delayMs = 0, .answered = -1, .holdJobs = false, .noJobNumber = false, .pieceBytes = 0,
                                            .pieceEveryMs = 0, .refuse = true});
            const QByteArray address = c.kind == Kind::Silent ? silent.address() : refusing.address();
            ASSERT_FALSE(address.isEmpty());
            const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
                ::setenv("CUPS_SERVER", address.constData(), 1);
                printstep::setDialogs({});
                ShippedTexts texts(language);
                const QString wanted = texts.GetResourceText(QString(), c.text);
                const QString expected = wanted.left(wanted.indexOf(QStringLiteral("%2"))).arg(QString::fromLatin1(address));
                QString line;
                int height = 0;
                int needed = 0;
                int turnsSince = -1;
                QElapsedTimer clock;
                clock.start();
                QTimer poll;
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    auto* state = dialog ? dialog->findChild<QLabel*>(QStringLiteral("printServerState")) : nullptr;
                    if (!state)
                        return;
                    // Some turns of the loop after the line said it, as a user sees it.
                    if (turnsSince < 0 && state->text().startsWith(expected))
                        turnsSince = 0;
                    if ((turnsSince >= 0 && ++turnsSince > 5) || clock.elapsed() > 30000) {
                        line = state->text();
                        height = state->height();
                        const QRect room(0, 0, state->width(), 100000);
                        needed = state->fontMetrics().boundingRect(room, Qt::TextWordWrap, line).height();
                        dialog->reject();
                    }
                });
                poll.start(20);
                printstep::print({QStringLiteral("job"), nullptr, &texts, QPageLayout::Portrait}, paintPage);
                std::fprintf(stderr, "line '%s': %d px of %d needed\n", qPrintable(line), height, needed);
                if (expected.isEmpty() || !line.startsWith(expected))
                    return 1;
                return height >= needed ? 0 : 2;
            });
            EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
        }
    }
}

namespace {

// The program's own print dialog driven as a user does: each time it opens (and has the
// keyboard), the next step of the script acts on it; once the script is done, it is cancelled.
// What each dialog showed when it opened is kept.
struct Shown {
    QString printer;  // the entry chosen ("": the PDF file)
    QString file;     // the name in the file field
    bool fileEnabled = false;
    int copies = 0;
    bool focusInFile = false;
};
using Step = std::function<void(QDialog&, QComboBox&, QLineEdit&, QSpinBox&)>;
class OwnDialog {
public:
    explicit OwnDialog(std::vector<Step> script) : m_script(std::move(script))
    {
        printstep::setDialogs({});
        QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
        m_poll.start(20);
    }
    const std::vector<Shown>& shown() const { return m_shown; }

private:
    void look()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* printers = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
        auto* file = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("file")) : nullptr;
        auto* copies = dialog ? dialog->findChild<QSpinBox*>() : nullptr;
        if (!printers || !file || !copies || dialog == m_handled)
            return;
        if (QApplication::activeWindow() != dialog) {
            dialog->activateWindow();
            return;
        }
        m_handled = dialog;
        m_shown.push_back({printers->currentData().toString(), file->text(), file->isEnabled(), copies->value(),
                           dialog->focusWidget() == file});
        const std::size_t step = m_shown.size() - 1;
        if (step < m_script.size())
            m_script[step](*dialog, *printers, *file, *copies);
        else
            dialog->reject();
    }

    std::vector<Step> m_script;
    std::vector<Shown> m_shown;
    QPointer<QDialog> m_handled;
    QTimer m_poll;
};

// The user chooses the PDF file (the last entry), puts `name` in the field as `put` does, sets the
// copies, and presses Enter in the name.
Step toPdfFile(std::function<void(QLineEdit&)> put, int copies = 1)
{
    return [put = std::move(put), copies](QDialog&, QComboBox& printers, QLineEdit& file, QSpinBox& count) {
        printers.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&printers, Qt::Key_End);
        count.setFocus(Qt::TabFocusReason);
        count.selectAll();
        QTest::keyClicks(&count, QString::number(copies));
        file.setFocus(Qt::MouseFocusReason);
        file.selectAll();
        put(file);
        QTest::keyClick(&file, Qt::Key_Return);
    };
}
Step typed(const QString& name, int copies = 1)
{
    return toPdfFile([name](QLineEdit& file) { QTest::keyClicks(&file, name); }, copies);
}
Step pasted(const QString& name, int copies = 1)
{
    return toPdfFile([name](QLineEdit& file) {
        QGuiApplication::clipboard()->setText(name);
        file.paste();
    }, copies);
}
// OK with what the dialog shows.
Step pressOk()
{
    return [](QDialog& dialog, QComboBox&, QLineEdit&, QSpinBox&) {
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
    };
}

// Everything in `folder`.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// A name pasted with control characters (a line break, an escape sequence, DEL, a C1 control) is
// refused with a box that shows them as marks; a name the save refuses (a folder, a folder that
// does not exist) or cannot write (a full disk) gets its box with the file and the cause. Nothing
// is written, and the dialog comes back with the PDF file, the name as the user gave it, the
// copies and the focus kept, whatever printers arrived meanwhile. (A name with control characters
// was written under that name without a word; after a failure box the print ended.)
TEST(PrintStep, AfterABoxAboutTheNameTheDialogComesBackAsTheUserLeftIt)
{
    testsupport::FullFileSystem full(256);
    if (full.skipReason().isEmpty()) {
        full.put(QStringLiteral("filler"), QByteArray(8 * 1024, 'x'));
        full.fill();
    }
    struct Case {
        const char* what;
        QString name;  // in the test's folder
        QString said;  // a part of the box: how it shows the name or the cause (the system's words in its language)
        int delayMs;
        bool paste = true;
    };
    std::vector<Case> cases{
        {"a line break", QStringLiteral("plant\nline.pdf"), QStringLiteral("plant\u240Aline.pdf"), 0},
        {"an escape sequence", QStringLiteral("plant\x1b[31mred.pdf"), QStringLiteral("plant\u241B[31mred.pdf"), 0},
        {"DEL", QStringLiteral("plant\x7f.pdf"), QStringLiteral("plant\u2421.pdf"), 0},
        {"a C1 control, the server slow", QStringLiteral("plant\u009bx.pdf"), QStringLiteral("plant\uFFFDx.pdf"), 700},
        {"a folder as the name", QStringLiteral("folder.pdf"), QString::fromLocal8Bit(std::strerror(EISDIR)), 0, false},
        {"a folder that does not exist, the server slow", QStringLiteral("missing/plant.pdf"), QString::fromLocal8Bit(std::strerror(ENOENT)), 700, false},
    };
    if (full.skipReason().isEmpty())
        cases.push_back({"a full disk", full.path(QStringLiteral("plant.pdf")), QStringLiteral("disk is full"), 0, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FakePrintServer server({.delayMs = c.delayMs, .answered = -1}, {QStringLiteral("Office"), QStringLiteral("Lab")});
        ASSERT_FALSE(server.address().isEmpty());
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.pdf")));
        const QString name = QFileInfo(c.name).isAbsolute() ? c.name : dir.filePath(c.name);
        const QStringList before = entries(QFileInfo(name).absolutePath());
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 90, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            testsupport::MessageRecorder boxes;
            // The box is left open until the printers arrived: the dialog comes back after them.
            boxes.whileShown([](const testsupport::RecordedMessage&) {
                testsupport::waitUntil([] { return printsystem::known().answer == printsystem::Answer::Printers; });
            });
            OwnDialog dialog({c.paste ? pasted(name, 2) : typed(name, 2)});
            const bool printed = printstep::print(kJob, paintPage);
            const std::vector<Shown>& shown = dialog.shown();
            std::fprintf(stderr, "printed %d, %zu dialogs, box: %s\n", printed, shown.size(),
                         qPrintable(boxes.count() > 0 ? boxes.messages().back().text : QString()));
            if (printed || entries(QFileInfo(name).absolutePath()) != before)
                return 1;
            if (boxes.count() != 1)
                return 2;
            const QString box = boxes.messages().front().text;
            if (!box.contains(c.said))
                return 3;
            for (const QChar ch : box)
                if ((ch.unicode() < 0x20 && ch != QLatin1Char('\r') && ch != QLatin1Char('\n')) || (ch.unicode() >= 0x7f && ch.unicode() <= 0x9f))
                    return 4;
            if (shown.size() != 2)
                return 5;
            const Shown& back = shown[1];
            if (!back.printer.isEmpty() || !back.fileEnabled || back.file != name || back.copies != 2 || !back.focusInFile)
                return 6;
            return 0;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
        EXPECT_EQ(server.documents(), 0);
    }
    if (!full.skipReason().isEmpty())
        GTEST_SKIP() << "no full disk: " << full.skipReason().toStdString();
}

// The name proposed after a print keeps the user's name whole and counts on from it: after
// Plant-2024.pdf it is Plant-2024-2.pdf, after that one Plant-2024-3.pdf; after print-7.pdf it is
// print-7-2.pdf. (A number the name ended in was cut off: Plant-2.pdf, print-2.pdf.)
TEST(PrintStep, TheProposedNameKeepsTheUsersNameWhole)
{
    struct Case {
        const char* typed;
        QStringList proposed;  // after the print to the name typed, then after each proposal taken
    };
    const std::vector<Case> cases{
        {"Plant-2024.pdf", {QStringLiteral("Plant-2024-2.pdf"), QStringLiteral("Plant-2024-3.pdf")}},
        {"print-7.pdf", {QStringLiteral("print-7-2.pdf"), QStringLiteral("print-7-3.pdf")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QTemporaryDir dir;
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
            ::setenv("CUPS_SERVER", "/nonexistent/kestavo-test.sock", 1);
            testsupport::MessageRecorder boxes;
            QStringList proposed;
            {
                OwnDialog dialog({typed(dir.filePath(QLatin1String(c.typed)))});
                if (!printstep::print(kJob, paintPage))
                    return 1;
            }
            for (int round = 0; round < c.proposed.size(); ++round) {
                OwnDialog dialog({pressOk()});
                if (!printstep::print(kJob, paintPage) || dialog.shown().empty())
                    return 2;
                proposed << QFileInfo(dialog.shown().front().file).fileName();
            }
            std::fprintf(stderr, "proposed %s; boxes %d\n", qPrintable(proposed.join(QLatin1Char(' '))), boxes.count());
            if (proposed != c.proposed)
                return 3;
            return boxes.count() == 0 ? 0 : 4;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    }
}

// A temporary folder where nothing can be made: a read-only file system, or (for a user other
// than root) a folder without write permission. Empty where neither can be had here.
struct ClosedFolder {
    testsupport::FullFileSystem readOnly{64};
    QTemporaryDir locked;
    QString path;
    QString cause;  // a part of the words for why
    ClosedFolder()
    {
        if (readOnly.skipReason().isEmpty() && readOnly.makeReadOnly()) {
            path = readOnly.path(QString());
            cause = QStringLiteral("read-only");
        } else if (::geteuid() != 0 && locked.isValid()
                   && QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
            path = locked.path();
            cause = QStringLiteral("no permission");
        }
    }
    ~ClosedFolder()
    {
        if (locked.isValid())
            QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

// With a temporary folder where nothing can be made, a print to a PDF file is written all the
// same (it needs no print folder), and a print for a printer is refused with a box that names the
// folder and the cause. (The PDF file could not be printed; the box said the print file
// "kestavo-job-XXXXXX.pdf" could not be written whole.)
TEST(PrintStep, WithoutAWritableTemporaryFolderAPdfFileIsWrittenAndAPrinterIsRefusedNamingTheFolder)
{
    const ClosedFolder temporary;
    if (temporary.path.isEmpty())
        GTEST_SKIP() << "no read-only file system can be mounted here: " << temporary.readOnly.skipReason().toStdString();
    const FakePrintServer server({.delayMs = 0, .answered = -1});
    ASSERT_FALSE(server.address().isEmpty());
    QTemporaryDir dir;
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        ::setenv("TMPDIR", QFile::encodeName(temporary.path).constData(), 1);
        testsupport::MessageRecorder boxes;
        const QString pdf = dir.filePath(QStringLiteral("curve.pdf"));
        {
            OwnDialog dialog({typed(pdf)});
            if (!printstep::print(kJob, paintPage))
                return 1;
        }
        QFile written(pdf);
        if (!written.open(QIODevice::ReadOnly) || !written.readAll().startsWith("%PDF-") || boxes.count() != 0)
            return 2;
        Seen seen;
        answerDialogs(seen, QStringLiteral("Office"), dir.path());
        if (!printersKnown() || printstep::print(kJob, paintPage))
            return 3;
        std::fprintf(stderr, "said: %s\n", qPrintable(seen.said.join(QStringLiteral(" | "))));
        if (seen.sending != std::vector{printstep::Sending::Refused})
            return 4;
        const QString said = seen.said.back();
        return said.contains(QDir::cleanPath(temporary.path)) && said.contains(temporary.cause, Qt::CaseInsensitive) && !said.contains(QStringLiteral("XXXXXX")) ? 0 : 5;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    EXPECT_EQ(server.documents(), 0);
}
