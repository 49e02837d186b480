// The simulator's timers in the program: the one real timer behind them wakes the program only
// when a timer is due, and a timer on the grid wakes it together with the program's coarse timers.

#include "simulation_panels/steppedtimers.h"
#include "platform/clock.h"
#include "testsupport/eventloop.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(SteppedTimers, TheProgramWakesOnlyWhenATimerIsDue)
{
    SteppedTimers timers;
    int polls = 0, trips = 0;
    const int poll = timers.add([&] { ++polls; });
    const int trip = timers.add([&] { ++trips; });
    timers.start(poll, 250);
    timers.start(trip, 610);
    // However late the machine lets the wake-ups come, none comes before its deadline.
    ASSERT_TRUE(testsupport::waitUntil([&] { return polls >= 8; }, 60000));
    EXPECT_GE(trips, 1);
    EXPECT_EQ(timers.idleWakeUps(), 0);
}

// Deadlines on the grid: the first within one interval, on a multiple of it from the clock's
// origin, whatever the tick it was started at; then one an interval.
TEST(SteppedTimers, ATimerOnTheGridFiresOnMultiplesOfItsInterval)
{
    struct Case {
        qint64 startTick;
        qint64 firstFire;
    };
    const Case cases[] = {{0, 250}, {1, 250}, {249, 250}, {250, 500}, {251, 500}, {1999, 2000}};
    for (const Case& c : cases) {
        ManualClock clock;
        Clock* previous = Clock::install(&clock);
        SteppedTimers timers;
        std::vector<qint64> fired;
        const int poll = timers.add([&] { fired.push_back(clock.tickCount()); });
        clock.advance(c.startTick);
        timers.startOnGrid(poll, 250);
        for (qint64 t = c.startTick; t < c.firstFire + 500; ++t) {
            clock.advance(1);
            timers.processDue();
        }
        Clock::install(previous);
        const std::vector<qint64> expected{c.firstFire, c.firstFire + 250, c.firstFire + 500};
        EXPECT_EQ(fired, expected) << "started at tick " << c.startTick;
    }
}

// The program's own coarse timer of the same interval and the simulator's poll on the grid: one
// wake-up for both, not one each. The event loop runs as the program's does, asleep until the next
// event: a wait that looks every few milliseconds would be wake-ups of its own.
TEST(SteppedTimers, ATimerOnTheGridWakesTheProgramWithItsCoarseTimers)
{
    QEventLoop loop;
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QTimer coarse;
    int coarseTicks = 0;
    // Qt moves a coarse timer's phase onto its grid by at most 5 % a period: within 12 periods.
    QObject::connect(&coarse, &QTimer::timeout, [&] {
        if (++coarseTicks == 12)
            loop.quit();
    });
    coarse.start(250);
    loop.exec();
    ASSERT_GE(coarseTicks, 12);

    SteppedTimers timers;
    int polls = 0, wakeUps = 0, measured = -1;
    const int poll = timers.add([&] {
        ++polls;
        if (measured < 0) {
            // From the first poll on.
            measured = 0;
            wakeUps = 0;
        } else if (++measured == 16) {
            loop.quit();
        }
    });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &timers,
                     [&] { ++wakeUps; });
    // Started between two of the coarse timer's wake-ups.
    QTimer::singleShot(100, Qt::PreciseTimer, &timers, [&] { timers.startOnGrid(poll, 250); });
    loop.exec();
    ASSERT_EQ(measured, 16);
    // A machine that lets a wake-up come late only joins more of them.
    EXPECT_LE(wakeUps, measured * 3 / 2) << "coarse ticks " << coarseTicks;
    EXPECT_EQ(timers.idleWakeUps(), 0);
}

} // namespace
