// The simulator's timers in the program: the one real timer behind them wakes the program only
// when a timer is due.

#include "simulation_panels/steppedtimers.h"
#include "testsupport/eventloop.h"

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

} // namespace
