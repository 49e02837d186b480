// What the print system knows of the print server, against the tests' print servers on the
// loopback address: one that never answers, one whose large answer arrives a piece at a time, one
// that refuses the connection. Each case runs in a child process of its own (the print system's
// state is the process's).

#include "platform/clock.h"
#include "platform/printsystem.h"
#include "testsupport/boundedchild.h"
#include "testsupport/eventloop.h"
#include "testsupport/fakeprintserver.h"
#include "testsupport/loopbacklistener.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
