#include "platform/clock.h"
#include "platform/twips.h"
#include "platform/vbtimer.h"
#include "testsupport/eventloop.h"

#include <gtest/gtest.h>

TEST(VbTimer, ZeroIntervalNeverFires)
{
    VbTimer t;
    int fired = 0;
    QObject::connect(&t, &VbTimer::Timer, [&] { ++fired; });
    t.setInterval(0);
    t.setEnabled(true);
    EXPECT_FALSE(t.isRunning());
    testsupport::spin(50);
    EXPECT_EQ(fired, 0);

    t.setInterval(10);
    EXPECT_TRUE(testsupport::waitUntil([&] { return fired >= 2; }, 60000));
    t.setEnabled(false);
    const int after = fired;
    testsupport::spin(40);
    EXPECT_EQ(fired, after);
    t.setInterval(-5);
    t.setEnabled(true);
    EXPECT_FALSE(t.isRunning());
}

TEST(Clock, ManualClockSteps)
{
    ManualClock manual(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    Clock* previous = Clock::install(&manual);
    EXPECT_EQ(Clock::instance().tickCount(), 0);
    manual.advance(1500);
    EXPECT_EQ(Clock::instance().tickCount(), 1500);
    EXPECT_EQ(Clock::instance().now(), QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0, 500)));
    Clock::install(previous);
    EXPECT_NE(&Clock::instance(), &manual);
}

TEST(Twips, Conversion)
{
    EXPECT_EQ(twips::toPixels(1956), 130);
    EXPECT_EQ(twips::toPixels(15), 1);
    EXPECT_EQ(twips::toPixels(7), 0);
    EXPECT_EQ(twips::toPixels(8), 1);
    EXPECT_EQ(twips::toPixels(-8), -1);
    EXPECT_EQ(twips::fromPixels(130), 1950);
}
