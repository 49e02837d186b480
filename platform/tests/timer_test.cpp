#include "platform/clock.h"
#include "platform/twips.h"
#include "platform/vbtimer.h"
#include "testsupport/eventloop.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>
#include <thread>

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

// One timer tick asks for the time in many places: the system clock converts local time once per
// pass of the event loop, hands every caller of that pass the same moment, and moves on with the
// next pass (and within a pass that lasts a second or more).
TEST(Clock, TheSystemClockConvertsLocalTimeOncePerPassOfTheEventLoop)
{
    ASSERT_TRUE(Clock::isSystem());
    auto& clock = static_cast<SystemClock&>(Clock::instance());
    QDateTime first;
    qint64 conversions = 0;
    QDateTime inPass[3];
    qint64 conversionsInPass = -1;
    QTimer::singleShot(0, [&] {
        conversions = clock.conversions();
        for (QDateTime& t : inPass)
            t = clock.now();
        conversionsInPass = clock.conversions() - conversions;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return conversionsInPass >= 0; }));
    EXPECT_EQ(conversionsInPass, 1);
    EXPECT_EQ(inPass[0], inPass[1]);
    EXPECT_EQ(inPass[1], inPass[2]);
    EXPECT_EQ(inPass[0].timeSpec(), Qt::LocalTime);
    EXPECT_LE(qAbs(inPass[0].msecsTo(QDateTime::currentDateTime())), 5000);

    // The next pass has its own moment.
    qint64 nextPass = -1;
    QDateTime next;
    QTimer::singleShot(20, [&] {
        const qint64 before = clock.conversions();
        next = clock.now();
        nextPass = clock.conversions() - before;
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return nextPass >= 0; }));
    EXPECT_EQ(nextPass, 1);
    EXPECT_GT(next, inPass[0]);

    // A pass that lasts longer than a second sees the time move on.
    QDateTime start, end;
    QTimer::singleShot(0, [&] {
        start = clock.now();
        QThread::msleep(1100);
        end = clock.now();
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return end.isValid(); }));
    EXPECT_GE(start.msecsTo(end), 1000);

    // Another thread that asks within a pass gets a moment of its own: the main thread keeps the
    // one of its pass, and its conversions are its own.
    QDateTime mine, again, other;
    qint64 mainConversions = -1;
    QTimer::singleShot(0, [&] {
        const qint64 before = clock.conversions();
        mine = clock.now();
        std::thread([&] {
            QThread::msleep(20);
            other = clock.now();
        }).join();
        again = clock.now();
        mainConversions = clock.conversions() - before;
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return mainConversions >= 0; }));
    EXPECT_EQ(mainConversions, 1);
    EXPECT_EQ(again, mine);
    EXPECT_GE(mine.msecsTo(other), 20);
    EXPECT_EQ(other.timeSpec(), Qt::LocalTime);
}
