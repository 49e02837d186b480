// What the print system knows of the print server, against the tests' print servers on the
// loopback address: one that never answers, one whose large answer arrives a piece at a time, one
// whose answer in chunks never ends, one that refuses the connection; and options files that are
// not regular files. Each case runs in a child process of its own (the print system's state is
// the process's, and a child starts from one of its own).

#include "platform/clock.h"
#include "platform/cupsclient.h"
#include "platform/printsystem.h"
#include "testsupport/boundedchild.h"
#include "testsupport/eventloop.h"
#include "testsupport/fakeprintserver.h"
#include "testsupport/loopbacklistener.h"
#include "testsupport/scopedenv.h"
#include "testsupport/writtenfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QObject>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::FakePrintServer;
using printsystem::Answer;

QStringList manyPrinters(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Printer-%1").arg(i, 5, 10, QLatin1Char('0'));
    return names;
}

// Runs the event loop until `done` holds or `ms` pass; whether it holds.
bool turnUntil(const std::function<bool()>& done, int ms)
{
    return testsupport::waitUntil(done, ms);
}

// What the watchers were told, in order.
struct Told {
    QObject context;
    std::vector<Answer> answers;
    Told()
    {
        printsystem::watch(&context, [this] { answers.push_back(printsystem::known().answer); });
    }
    bool contains(Answer a) const { return std::find(answers.begin(), answers.end(), a) != answers.end(); }
};

} // namespace

// A question past its time is silent wherever it is read: what is known turns silent the moment
// the time has passed on the program's clock, not when a timer of the window's event loop gets
// round to it (a coarse timer of 3 s fires up to 150 ms early or late, and what is known said
// "asking" meanwhile while the next question already counted the first as overdue); the watchers
// are told; and the next question is put then, not earlier.
TEST(PrintSystem, AQuestionPastItsTimeIsSilentWhereverItIsRead)
{
    const testsupport::LoopbackListener silent;
    ASSERT_FALSE(silent.address().isEmpty());
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
        ::setenv("CUPS_SERVER", silent.address().constData(), 1);
        ManualClock clock;
        Clock::install(&clock);
        const Told told;
        printsystem::ask();
        if (printsystem::known().answer != Answer::Asking || printsystem::questionCount() != 1)
            return 1;
        clock.advance(printsystem::kAnswerWithinMs - 1);
        printsystem::ask();
        if (printsystem::known().answer != Answer::Asking || printsystem::questionCount() != 1)
            return 2;
        clock.advance(1);
        if (printsystem::known().answer != Answer::Silent)
            return 3;
        // The question that is overdue by what is known is the one the next question replaces.
        printsystem::ask();
        if (printsystem::questionCount() != 2 || printsystem::known().answer != Answer::Silent)
            return 4;
        if (!turnUntil([&] { return told.contains(Answer::Silent); }, 60000))
            return 5;
        std::fprintf(stderr, "told %zu times\n", told.answers.size());
        return told.contains(Answer::Asking) || told.contains(Answer::Printers) ? 6 : 0;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
}

// A large answer arriving a piece at a time, for longer than a first answer may take: while it
// arrives the server is being asked, never silent (it was said not to answer while its answer
// arrived); all its printers are known once it has arrived.
TEST(PrintSystem, AnAnswerStillArrivingIsBeingAskedNotSilent)
{
    // 1,500 printers, some 1 MB, in pieces of 32 KiB every 150 ms: some 4.5 s.
    const FakePrintServer server({.delayMs = 0, .answered = -1, .holdJobs = false, .noJobNumber = false, .pieceBytes = 32768,
                                  .pieceEveryMs = 150},
                                 manyPrinters(1500));
    ASSERT_FALSE(server.address().isEmpty());
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 100, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        const Told told;
        QElapsedTimer took;
        took.start();
        printsystem::ask();
        std::vector<Answer> read;
        const bool answered = turnUntil(
            [&] {
                read.push_back(printsystem::known().answer);
                return read.back() == Answer::Printers;
            },
            80000);
        const printsystem::Known known = printsystem::known();
        std::fprintf(stderr, "%lld ms, read %zu times, told %zu times, %zu printers\n", took.elapsed(), read.size(), told.answers.size(),
                     known.printers.size());
        if (!answered || known.printers.size() != 1500 || took.elapsed() <= printsystem::kAnswerWithinMs)
            return 1;
        if (std::find(read.begin(), read.end(), Answer::Silent) != read.end() || told.contains(Answer::Silent))
            return 2;
        return 0;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
}

// An answer that keeps coming, 4 KiB a second (never silent for kAnswerWithinMs), but would take
// minutes to arrive whole is given up once kAnswerWholeWithinMs have passed on the program's
// clock since it began, not before: no printers are known, and the question may be put again.
// The clock is stepped while the answer comes in real time (it waited out the minute). The answer
// begins to arrive before or after the first step (the print system's thread reads the clock
// then, on its own thread), so its time to arrive whole ends kAnswerWholeWithinMs after the
// question or kAnswerWithinMs later: the steps stop short of the one and go past the other.
TEST(PrintSystem, AnAnswerThatNeverArrivesWholeIsGivenUp)
{
    const FakePrintServer server({.delayMs = 0, .answered = -1, .holdJobs = false, .noJobNumber = false, .pieceBytes = 4096,
                                  .pieceEveryMs = 1000},
                                 manyPrinters(400));
    ASSERT_FALSE(server.address().isEmpty());
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 90, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        ManualClock clock;
        Clock::install(&clock);
        printsystem::ask();
        // Past the time of a first answer: silent until the answer begins to arrive, then asked.
        clock.advance(printsystem::kAnswerWithinMs);
        if (!turnUntil([] { return printsystem::known().answer == Answer::Asking; }, 50000))
            return 1;
        // Short of the time to arrive whole, counted from the question: the pieces that arrive
        // meanwhile are read against the clock, and the answer is not given up.
        clock.advance(printsystem::kAnswerWholeWithinMs - 2 * printsystem::kAnswerWithinMs);
        testsupport::spin(2500);
        if (printsystem::known().answer != Answer::Asking)
            return 2;
        // Past it, counted from the first step.
        clock.advance(2 * printsystem::kAnswerWithinMs);
        const bool ended = turnUntil([] { return printsystem::known().answer != Answer::Asking; }, 50000);
        const printsystem::Known known = printsystem::known();
        std::fprintf(stderr, "answer %d, %zu printers\n", int(known.answer), known.printers.size());
        if (!ended || known.answer != Answer::Silent || !known.printers.empty())
            return 3;
        printsystem::ask();
        return printsystem::questionCount() == 2 ? 0 : 4;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
}

// A print server that refuses the connection cannot be reached, and that is what is known, with
// the cause (it was said to offer no printers); asked again, it is asked anew.
TEST(PrintSystem, AServerThatRefusesTheConnectionCannotBeReached)
{
    const FakePrintServer server({.delayMs = 0, .answered = -1, .holdJobs = false, .noJobNumber = false, .pieceBytes = 0,
                                  .pieceEveryMs = 0, .refuse = true});
    ASSERT_FALSE(server.address().isEmpty());
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        printsystem::ask();
        if (!turnUntil([] { return printsystem::known().answer != Answer::Asking; }, 50000))
            return 1;
        const printsystem::Known known = printsystem::known();
        std::fprintf(stderr, "answer %d, server %s, error '%s'\n", int(known.answer), qPrintable(known.server), qPrintable(known.error));
        if (known.answer != Answer::Unreachable || known.server != QString::fromLatin1(server.address()) || known.error.isEmpty()
            || !known.printers.empty())
            return 2;
        printsystem::ask();
        return printsystem::questionCount() == 2 ? 0 : 3;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    EXPECT_EQ(server.requests(), 0);
}

// An options file that is not a regular file is not read: a pipe nobody writes, a pipe held open
// and a link to /dev/zero, the user's or the machine's. The printers come as the server answers,
// the server's default among them (the question's thread waited on the pipe, or read /dev/zero,
// for as long as the program ran, and the server was said to be being asked all the while). A
// regular file names the default printer and its paper as before.
TEST(PrintSystem, AnOptionsFileThatIsNotARegularFileNeverHoldsTheQuestion)
{
    enum class Put { File, Pipe, HeldPipe, Zero };
    struct Case {
        const char* what;
        bool machines;  // the machine's options file (else the user's)
        Put put;
        QByteArray text;  // with Put::File
        QString defaultPrinter;
        QString media;  // the default printer's paper
    };
    const QString a4 = QStringLiteral("iso_a4_210x297mm");
    const QString letter = QStringLiteral("na_letter_8.5x11in");
    const std::vector<Case> cases{
        {"the user's, a pipe nobody writes", false, Put::Pipe, {}, QStringLiteral("Office"), a4},
        {"the user's, a pipe held open", false, Put::HeldPipe, {}, QStringLiteral("Office"), a4},
        {"the user's, a link to /dev/zero", false, Put::Zero, {}, QStringLiteral("Office"), a4},
        {"the machine's, a pipe nobody writes", true, Put::Pipe, {}, QStringLiteral("Office"), a4},
        {"the machine's, a link to /dev/zero", true, Put::Zero, {}, QStringLiteral("Office"), a4},
        {"the user's, a file naming Lab and its paper", false, Put::File, "Default Lab media=" + letter.toLatin1() + "\n",
         QStringLiteral("Lab"), letter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FakePrintServer server({.media = {a4, QStringLiteral("iso_a5_148x210mm")}}, {QStringLiteral("Office"), QStringLiteral("Lab")});
        ASSERT_FALSE(server.address().isEmpty());
        QTemporaryDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home/.cups"))) && QDir().mkpath(dir.filePath(QStringLiteral("etc"))));
        const QByteArray file = QFile::encodeName(dir.filePath(c.machines ? QStringLiteral("etc/lpoptions") : QStringLiteral("home/.cups/lpoptions")));
        int holder = -1;
        switch (c.put) {
        case Put::File:
            ASSERT_TRUE(testsupport::writeWholeFile(QFile::decodeName(file), c.text));
            break;
        case Put::Pipe:
        case Put::HeldPipe:
            ASSERT_EQ(::mkfifo(file.constData(), 0600), 0);
            // Held open for writing, nothing written: a reader's open returns, its read waits.
            if (c.put == Put::HeldPipe) {
                holder = ::open(file.constData(), O_RDWR | O_CLOEXEC);
                ASSERT_GE(holder, 0);
            }
            break;
        case Put::Zero:
            ASSERT_EQ(::symlink("/dev/zero", file.constData()), 0);
            break;
        }
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            ::setenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))).constData(), 1);
            ::setenv("CUPS_SERVERROOT", QFile::encodeName(dir.filePath(QStringLiteral("etc"))).constData(), 1);
            ::unsetenv("LPDEST");
            ::unsetenv("PRINTER");
            printsystem::ask();
            const bool answered = turnUntil([] { return printsystem::known().answer == Answer::Printers; }, 30000);
            const printsystem::Known known = printsystem::known();
            const printsystem::Printer* chosen = known.defaultPrinter();
            std::fprintf(stderr, "answer %d, %zu printers, default %s (%s)\n", int(known.answer), known.printers.size(),
                         chosen ? qPrintable(chosen->name) : "none", chosen ? qPrintable(chosen->media) : "");
            if (!answered || known.printers.size() != 2)
                return 1;
            return chosen && chosen->name == c.defaultPrinter && chosen->media == c.media ? 0 : 2;
        });
        if (holder >= 0)
            ::close(holder);
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    }
}

// The print system's client settings (client.conf, the user's or the machine's) a pipe nobody
// writes, a link to /dev/zero, or a regular file larger than such a file comes near (2 GiB held
// the window 7.6 s as the library read it at the first print preparation, and the next question's
// thread as long, so the server was said not to answer): they are never read, the window's
// thread's print calls return (a printer made there prints to a PDF file), no question is put,
// what is known names the file and the cause, and once it is a regular file of a settings file's
// size the printers are asked for and come.
TEST(PrintSystem, ClientSettingsThatAreNotARegularFileOrTooLargeNeverHoldTheProgram)
{
    enum class Put { Pipe, Zero, Large };
    struct Case {
        const char* what;
        bool machines;  // the machine's settings (else the user's)
        Put put;
        qint64 size;    // with Put::Large: a sparse file of this many bytes
        const char* cause;  // in what is known
    };
    const qint64 limit = printsystem::kMostClientSettingsBytes;
    const Case cases[] = {
        {"the user's, a pipe nobody writes", false, Put::Pipe, 0, "not a regular file"},
        {"the user's, a link to /dev/zero", false, Put::Zero, 0, "not a regular file"},
        {"the machine's, a pipe nobody writes", true, Put::Pipe, 0, "not a regular file"},
        {"the user's, 2 GiB", false, Put::Large, qint64(2) << 30, "is larger than 1 MB"},
        {"the machine's, a byte past the limit", true, Put::Large, limit + 1, "is larger than 1 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FakePrintServer server({}, {QStringLiteral("Office"), QStringLiteral("Lab")});
        ASSERT_FALSE(server.address().isEmpty());
        QTemporaryDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home/.cups"))) && QDir().mkpath(dir.filePath(QStringLiteral("etc"))));
        const QString file = dir.filePath(c.machines ? QStringLiteral("etc/client.conf") : QStringLiteral("home/.cups/client.conf"));
        const QByteArray name = QFile::encodeName(file);
        switch (c.put) {
        case Put::Pipe:
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
            break;
        case Put::Zero:
            ASSERT_EQ(::symlink("/dev/zero", name.constData()), 0);
            break;
        case Put::Large: {
            // Blank lines but for its end, where nothing is left to take: a reader takes all of it.
            QFile large(file);
            ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(c.size) && large.seek(c.size - 1) && large.write("\n") == 1);
            break;
        }
        }
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            ::setenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))).constData(), 1);
            ::setenv("CUPS_SERVERROOT", QFile::encodeName(dir.filePath(QStringLiteral("etc"))).constData(), 1);
            printsystem::keepOffTheNetwork();
            {
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                QPainter painter(&printer);
                painter.drawText(100, 100, QStringLiteral("page"));
            }
            if (!QFileInfo(pdf).isFile() || QFileInfo(pdf).size() == 0)
                return 1;
            const Told told;
            printsystem::ask();
            if (!turnUntil([&] { return told.contains(Answer::Unconfigured); }, 30000) || printsystem::questionCount() != 0)
                return 2;
            const QString error = printsystem::known().error;
            std::fprintf(stderr, "%s\n", qPrintable(error));
            if (!error.contains(file) || !error.contains(QLatin1String(c.cause)))
                return 3;
            // A regular file in its place: the printers are asked for and come.
            ::unlink(name.constData());
            if (!testsupport::writeWholeFile(file, "# nothing set\n"))
                return 4;
            printsystem::ask();
            if (!turnUntil([] { return printsystem::known().answer == Answer::Printers; }, 30000))
                return 5;
            return printsystem::known().printers.size() == 2 ? 0 : 6;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    }
}

// The print server the client settings name is the one asked: the user's over the machine's,
// CUPS_SERVER over both, the last line that names one in a file, a file as large as such a file
// may be; names and comments as the print system writes them.
TEST(PrintSystem, TheServerTheClientSettingsNameIsAsked)
{
    const FakePrintServer server({}, {QStringLiteral("Office")});
    ASSERT_FALSE(server.address().isEmpty());
    const FakePrintServer refusing({.refuse = true});
    ASSERT_FALSE(refusing.address().isEmpty());
    const QByteArray named = "ServerName " + server.address() + "\n";
    const QByteArray other = "ServerName " + refusing.address() + "\n";
    const qsizetype limit = printsystem::kMostClientSettingsBytes;
    QByteArray padded = "# the print server\n";
    while (padded.size() + named.size() + 64 < limit)
        padded += "# " + QByteArray(62, '-') + "\n";
    padded += QByteArray(limit - named.size() - padded.size() - 1, ' ') + "\n" + named;
    struct Case {
        const char* what;
        QByteArray user;      // the user's client.conf (none where empty)
        QByteArray machines;  // the machine's
        bool environment;     // CUPS_SERVER names the server
    };
    const std::vector<Case> cases{
        {"the user's", named, other, false},
        {"the machine's", {}, named, false},
        {"CUPS_SERVER over the user's", other, {}, true},
        {"the last line, a comment, the name in small letters", "# ServerName " + refusing.address() + "\n" + other
             + "  servername\t" + server.address() + "   # the one asked\n", {}, false},
        {"a file of the most bytes read", padded, {}, false},
    };
    ASSERT_EQ(padded.size(), limit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home/.cups"))) && QDir().mkpath(dir.filePath(QStringLiteral("etc"))));
        if (!c.user.isEmpty()) {
            ASSERT_TRUE(testsupport::writeWholeFile(dir.filePath(QStringLiteral("home/.cups/client.conf")), c.user));
        }
        if (!c.machines.isEmpty()) {
            ASSERT_TRUE(testsupport::writeWholeFile(dir.filePath(QStringLiteral("etc/client.conf")), c.machines));
        }
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
            if (c.environment)
                ::setenv("CUPS_SERVER", server.address().constData(), 1);
            else
                ::unsetenv("CUPS_SERVER");
            ::setenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))).constData(), 1);
            ::setenv("CUPS_SERVERROOT", QFile::encodeName(dir.filePath(QStringLiteral("etc"))).constData(), 1);
            printsystem::keepOffTheNetwork();
            printsystem::ask();
            const bool answered = turnUntil([] { return printsystem::known().answer == Answer::Printers; }, 30000);
            const printsystem::Known known = printsystem::known();
            std::fprintf(stderr, "answer %d from %s: %s\n", int(known.answer), qPrintable(known.server), qPrintable(known.error));
            if (!answered)
                return 1;
            return known.server == QString::fromLatin1(server.address()) && printsystem::serverName() == known.server ? 0 : 2;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    }
}

// The user's client settings swapped between a regular file and a pipe nobody writes, every
// millisecond, while the printers are asked for again and again: each question is answered, or
// not put because the settings are a pipe then (a question whose thread found the regular file
// looked at, and then the pipe opened in its place, waited for ever, and the server was said not
// to answer). What is read is the file that was opened.
TEST(PrintSystem, ClientSettingsSwappedForAPipeNeverHoldAQuestion)
{
    const FakePrintServer server({}, {QStringLiteral("Office")});
    ASSERT_FALSE(server.address().isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home/.cups"))) && QDir().mkpath(dir.filePath(QStringLiteral("etc"))));
    const QByteArray regular = QFile::encodeName(dir.filePath(QStringLiteral("regular")));
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("pipe")));
    const QByteArray next = QFile::encodeName(dir.filePath(QStringLiteral("home/.cups/next")));
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("home/.cups/client.conf")));
    ASSERT_TRUE(testsupport::writeWholeFile(QFile::decodeName(regular), "ServerName " + server.address() + "\n"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // Each in its place in one step (a new name for it, renamed over the settings).
    const auto put = [&](const QByteArray& what) { return ::link(what.constData(), next.constData()) == 0 && ::rename(next.constData(), file.constData()) == 0; };
    ASSERT_TRUE(put(regular));
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        for (bool toPipe = true; !stop && put(toPipe ? pipe : regular); toPipe = !toPipe)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 120, [&] {
        ::unsetenv("CUPS_SERVER");
        ::setenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))).constData(), 1);
        ::setenv("CUPS_SERVERROOT", QFile::encodeName(dir.filePath(QStringLiteral("etc"))).constData(), 1);
        // The program's time stands: a question is answered or it waits, never is it overdue.
        ManualClock clock;
        Clock::install(&clock);
        const Told told;
        int notPut = 0;
        // Until 60 questions were put (a question whose thread opened the pipe stopped one in
        // eight). Each is answered with the printers; one not put is said at once. (What is known
        // is read anew when the watchers are told, of the settings as they are then.)
        for (int asks = 0; printsystem::questionCount() < 60; ++asks) {
            if (asks == 1000000)
                return 4;
            const std::size_t before = told.answers.size();
            const int put = printsystem::questionCount();
            printsystem::ask();
            notPut += printsystem::questionCount() == put;
            if (!turnUntil([&] { return told.answers.size() > before; }, 20000)) {
                std::fprintf(stderr, "question %d not answered\n", printsystem::questionCount());
                return 1;
            }
            const Answer answer = told.answers.back();
            if (answer != Answer::Printers && answer != Answer::Unconfigured && answer != Answer::Asking) {
                std::fprintf(stderr, "question %d: answer %d, %s\n", printsystem::questionCount(), int(answer),
                             qPrintable(printsystem::known().error));
                return 2;
            }
        }
        std::fprintf(stderr, "%d questions answered, %d not put\n", printsystem::questionCount(), notPut);
        return notPut > 0 ? 0 : 3;
    });
    stop = true;
    swapper.join();
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
}

// The question for a printer's paper put to a server that takes it and never answers: it is given
// up once nothing has come for as long as an answer may take to begin (the print waits that long
// for the paper at most), and its thread ends, the paper none.
TEST(PrintSystem, AQuestionForThePaperThatIsNeverAnsweredEnds)
{
    const FakePrintServer server({.answered = 0});
    ASSERT_FALSE(server.address().isEmpty());
    QTemporaryDir dir;
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        ::setenv("HOME", QFile::encodeName(dir.path()).constData(), 1);
        bool done = false;
        QString paper = QStringLiteral("none yet");
        printsystem::askPaper(QStringLiteral("Office"), [&](const QString& media) {
            done = true;
            paper = media;
        });
        if (!turnUntil([&] { return done; }, 30000))
            return 1;
        return paper.isEmpty() ? 0 : 2;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
}

// A list of printers that arrived whole is taken, whatever the connection does after it: an
// answer in chunks without the last chunk, or in a chunk that promises more than it holds, the
// connection held open (the question waited on the connection for ever, and the server was said
// to be being asked all the while).
TEST(PrintSystem, AListThatArrivedWholeIsTakenWhateverTheConnectionDoesAfterIt)
{
    for (const FakePrintServer::Chunks chunks : {FakePrintServer::Chunks::NoLastChunk, FakePrintServer::Chunks::LongerChunk}) {
        SCOPED_TRACE(int(chunks));
        const FakePrintServer server({.chunks = chunks}, {QStringLiteral("Office"), QStringLiteral("Lab")});
        ASSERT_FALSE(server.address().isEmpty());
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            printsystem::ask();
            const bool answered = turnUntil([] { return printsystem::known().answer == Answer::Printers; }, 30000);
            const printsystem::Known known = printsystem::known();
            std::fprintf(stderr, "answer %d, %zu printers\n", int(known.answer), known.printers.size());
            if (!answered || known.printers.size() != 2)
                return 1;
            return known.defaultPrinter() && known.defaultPrinter()->name == QStringLiteral("Office") ? 0 : 2;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
    }
}

// An answer that has begun to arrive and then holds its thread inside the print system's library
// (the size of its next chunk comes a digit a second and never ends) is given up the moment it is
// not whole kAnswerWholeWithinMs after it began, as the program's clock tells, whatever its thread
// does meanwhile: what is known turns silent then, not before, the watchers are told, and the
// question can be put again (it was said to be asked until the thread came out of the library).
// The answer begins to arrive before or after the first step of the clock (its thread reads the
// clock then), so the steps stop short of the earlier limit and go past the later one. The server
// takes the question put again and holds it, so that what is known stays silent after it
// whenever it is read (an answer to it arriving would rightly be "asking").
TEST(PrintSystem, AnAnswerPastItsTimeIsGivenUpWhateverItsThreadDoes)
{
    const FakePrintServer server({.answered = 1, .chunks = FakePrintServer::Chunks::EndlessSize}, manyPrinters(40));
    ASSERT_FALSE(server.address().isEmpty());
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        ManualClock clock;
        Clock::install(&clock);
        const Told told;
        printsystem::ask();
        clock.advance(printsystem::kAnswerWithinMs);
        if (!turnUntil([] { return printsystem::known().answer == Answer::Asking; }, 30000))
            return 1;
        clock.advance(printsystem::kAnswerWholeWithinMs - printsystem::kAnswerWithinMs - 1);
        testsupport::spin(200);
        if (printsystem::known().answer != Answer::Asking)
            return 2;
        clock.advance(printsystem::kAnswerWithinMs + 1);
        if (printsystem::known().answer != Answer::Silent)
            return 3;
        if (!turnUntil([&] { return told.contains(Answer::Silent); }, 30000))
            return 4;
        printsystem::ask();
        return printsystem::questionCount() == 2 && printsystem::known().answer == Answer::Silent ? 0 : 5;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
}

// A child process starts from a print system of its own: nothing of the questions its parent put
// counts in it (a question of the parent's, whose thread the child does not have, held the child's
// questions back, and four of them stopped them for good), and what it asks its own server is
// answered.
TEST(PrintSystem, AChildProcessStartsFromAPrintSystemOfItsOwn)
{
    const testsupport::LoopbackListener silent;
    ASSERT_FALSE(silent.address().isEmpty());
    const FakePrintServer server({}, {QStringLiteral("Office")});
    ASSERT_FALSE(server.address().isEmpty());
    // The parent's questions, one after another as each is overdue, and never settled: the parent
    // runs no event loop meanwhile.
    const testsupport::ScopedEnv parents("CUPS_SERVER", silent.address());
    {
        ManualClock clock;
        Clock* const was = Clock::install(&clock);
        for (int i = 0; i < 4; ++i) {
            printsystem::ask();
            clock.advance(printsystem::kAnswerWithinMs);
        }
        Clock::install(was);
    }
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        if (printsystem::questionCount() != 0 || printsystem::known().answer != Answer::Asking)
            return 1;
        printsystem::ask();
        if (printsystem::questionCount() != 1)
            return 2;
        return turnUntil([] { return printsystem::known().answer == Answer::Printers; }, 30000) ? 0 : 3;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
}
