// The event log writer against its files: headline, lines, change detection, line limit,
// day split, start/stop window, file names, and a disk that runs full.

#include "log_writers/logeventfile.h"
#include "logwritertest.h"

namespace {

using logwriterstest::LogWriterTest;

// The headline has 28 cells. The six unnamed ones after Asym belong to trip columns that have no
// name set.
const QString kHeadline = QStringLiteral(
    "Nr;Date;Time;TRIP;Overload2;Overload1;Loadwarning;Asym;;;;;;;;P1;P2;P3;PN;Ir;Ii;Tr;Isd;Tsd;Idn;Tvdn;I2T;CommLS");

class LogEventFileTest : public LogWriterTest {
protected:
    // Each test writes ev_0001.csv onward into its own directory, with the texts used for a
    // failed-write message.
    LogEventFileTest()
    {
        w.setPath(dir());
        w.setFilename(QStringLiteral("ev_<nr>.csv"));
        w.setobKyrResText(&texts);
    }
    // The breaker's data has arrived: phase L1 OK, the settings, link connected.
    void feedConnected()
    {
        w.SetPhase1(1, 0, 0, 0);
        w.SetParam(QStringLiteral("100"), QStringLiteral("1000"), QStringLiteral("10"), QStringLiteral("200"),
                   QStringLiteral("0.1"), QString(), QString(), QStringLiteral("OFF"));
        w.SetComState(1, 0, 0);
    }
    // One tick of the feed, 250 ms later.
    void tick()
    {
        advance(250);
        // Commit is one feed tick: it writes a line only when something it records has changed.
        w.Commit();
    }
    QString line(int nr, const QString& date, const QString& time, const QString& rest) const
    {
        // Gives the number, date, time and the cells after them, joined by semicolons.
        return QStringLiteral("%1;%2;%3;%4").arg(nr).arg(date, time, rest);
    }

    LogEventFile w;
};

// The cells after the time for the state feedConnected leaves, with no switch column.
const QString kQuiet = QStringLiteral("0;0;0;0;0;0;0;0;0;0;0;0;OK;;;;100;1000;10;200;0.1;;;OFF;Connected");

TEST_F(LogEventFileTest, HeadlineAndFirstLine)
{
    w.setsSWPos(QString());
    EXPECT_EQ(w.Activate(), -1);
    EXPECT_EQ(w.IsActive(), 1);
    EXPECT_EQ(w.IsRecording(), -1);
    // A second Activate is refused and leaves the running file alone.
    EXPECT_EQ(w.Activate(), 0);  // already active

    // No line until phase L1 reports a state, whatever the selection says.
    w.Commit();
    tick();
    EXPECT_EQ(lines(QStringLiteral("ev_0001.csv")), QStringList{kHeadline});
    EXPECT_EQ(kHeadline.count(u';') + 1, 28);

    feedConnected();
    // The first Commit with a phase state writes a line at 08:05:09.500, whose time cell shows
    // 08:05:09.
    tick();
    tick();  // no change: no line
    w.Deactivate();
    EXPECT_EQ(w.IsActive(), 0);
    EXPECT_EQ(w.IsRecording(), 0);
    EXPECT_EQ(lines(QStringLiteral("ev_0001.csv")),
              (QStringList{kHeadline, line(1, QStringLiteral("2026-03-12"), QStringLiteral("08:05:09"), kQuiet)}));
    EXPECT_EQ(files(), QStringList{QStringLiteral("ev_0001.csv")});
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(LogEventFileTest, HeaderWordsSeparatorAndOptionalColumns)
{
    // The header text and an empty comment take the first two lines, with the headline after them.
    w.setbHeader(1);
    w.setsHeaderText(QStringLiteral("Breaker 4711"));
    w.setsComment(QString());
    w.setSeparator(QStringLiteral("[TAB]"));
    EXPECT_EQ(w.Separator(), QStringLiteral("[TAB]"));
    w.setsSWPos(QStringLiteral("Switch"));
    // Enabling these adds two communication columns after CommLS.
    w.setbEnableIxoDPComm(1);
    w.setsDateFmt(QStringLiteral("%d.%m.%Y"));
    w.setsTrue(QStringLiteral("yes"));
    w.setsFalse(QStringLiteral("no"));
    w.setsTripIr(QStringLiteral("Ir-trip"));
    ASSERT_EQ(w.Activate(), -1);
    w.SetPhase1(1, 1, 1, 0);  // the last set flag wins
    w.SetPhase2(0, 1, 0, 0);
    w.SetPhase3(1, 0, 0, 1);
    w.SetPhase4(1, 0, 0, 0);
    w.SetPhaseTrip(0, 0, 0, 1);  // a trip shows over every state
    w.SetTripReason(0, 0, 1, 0, 0, 0, 0, 0, 0);
    w.SetSwitchPos(5);  // none of the three
    w.SetComState(1, 0, 1);
    w.Commit();
    w.Deactivate();
    const QStringList got = lines(QStringLiteral("ev_0001.csv"));
    // Two header lines, the headline and the one data line.
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0], QStringLiteral("Breaker 4711"));
    EXPECT_EQ(got[1], QString());
    EXPECT_EQ(got[2], QStringLiteral("Nr\tDate\tTime\tTRIP\tOverload2\tOverload1\tLoadwarning\tAsym\tIr-trip\t\t\t\t\t\t"
                                     "\tP1\tP2\tP3\tPN\tIr\tIi\tTr\tIsd\tTsd\tIdn\tTvdn\tI2T\tSwitch\tCommLS\tCommIxo\tCommDPV1"));
    EXPECT_EQ(got[3], QStringLiteral("1\t12.03.2026\t08:05:09\tyes\tno\tno\tno\tno\tyes\tno\tno\tno\tno\tno\tno"
                                     "\tOverload1\tLoadwarning\tOverload2\tTRIP\t\t\t\t\t\t\t\t\t-"
                                     "\tUnknown\tDisconnected\tConnected"));
}

TEST_F(LogEventFileTest, SwitchAndCommunicationCells)
{
    struct Case {
        int pos;
        int b1, b2, b3;
        const char* cells;  // switch, then the three communication cells
    } cases[] = {
        {0, 0, 0, 0, "OFF;Unknown;Unknown;Disconnected"},
        {1, 1, 1, 0, "ON;Unknown;Unknown;Disconnected"},
        {2, 1, 0, 1, "TRIP;Unknown;Disconnected;Connected"},
        {1, 0, 1, 1, "ON;Disconnected;Connected;Connected"},
        {1, 1, 1, 1, "ON;Connected;Connected;Connected"},
    };
    // The switch column is named SW and two more communication columns are enabled, so the last
    // four cells are checked per case.
    w.setsSWPos(QStringLiteral("SW"));
    w.setbEnableIxoDPComm(1);
    ASSERT_EQ(w.Activate(), -1);
    for (const Case& c : cases) {
        w.SetPhase1(1, 0, 0, 0);
        w.SetSwitchPos(c.pos);
        w.SetComState(c.b1, c.b2, c.b3);
        // Each case changes the switch or the link state, so every tick writes a line.
        tick();
    }
    w.Deactivate();
    const QStringList got = lines(QStringLiteral("ev_0001.csv"));
    ASSERT_EQ(got.size(), 1 + int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The nine empty cells before the switch cell stand for the settings, which were never fed
        // here.
        EXPECT_TRUE(got[int(i) + 1].endsWith(QStringLiteral(";;;;;;;;;") + QLatin1String(cases[i].cells)))
            << got[int(i) + 1].toStdString();
    }
}

TEST_F(LogEventFileTest, WhatCountsAsAChange)
{
    ASSERT_EQ(w.Activate(), -1);
    feedConnected();
    tick();  // line 1
    struct Step {
        const char* what;
        std::function<void(LogEventFile&)> change;
        bool writes;
    } steps[] = {
        {"phase alarm alone", [](LogEventFile& e) { e.SetWarning(0, 0, 0, 0, 1, 0); }, false},
        {"power ok alone", [](LogEventFile& e) { e.SetWarning(0, 0, 0, 0, 1, 1); }, false},
        {"trip select", [](LogEventFile& e) { e.SetTripReason(0, 0, 0, 0, 1, 0, 0, 0, 0); }, true},
        {"trip error", [](LogEventFile& e) { e.SetTripReason(0, 0, 0, 0, 0, 0, 0, 1, 0); }, true},
        {"parameter emptied", [](LogEventFile& e) {
             e.SetParam(QString(), QStringLiteral("1000"), QStringLiteral("10"), QStringLiteral("200"),
                        QStringLiteral("0.1"), QString(), QString(), QStringLiteral("OFF"));
         }, false},
        {"parameter filled again", [](LogEventFile& e) {
             e.SetParam(QStringLiteral("100"), QStringLiteral("1000"), QStringLiteral("10"), QStringLiteral("200"),
                        QStringLiteral("0.1"), QString(), QString(), QStringLiteral("OFF"));
         }, false},
        {"parameter changed", [](LogEventFile& e) {
             e.SetParam(QStringLiteral("125"), QStringLiteral("1000"), QStringLiteral("10"), QStringLiteral("200"),
                        QStringLiteral("0.1"), QString(), QString(), QStringLiteral("OFF"));
         }, true},
        {"asym with its selection clear", [](LogEventFile& e) {
             e.setbLogAsym(0);
             e.SetWarning(0, 0, 0, 1, 1, 1);
         }, false},
        {"switch position", [](LogEventFile& e) { e.SetSwitchPos(1); }, true},
        {"link lost", [](LogEventFile& e) { e.SetComState(0, 0, 0); }, true},
    };
    int expected = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(w);
        tick();
        expected += s.writes ? 1 : 0;
        EXPECT_EQ(lines(QStringLiteral("ev_0001.csv")).size(), 1 + expected);
    }
    // The absorbed asymmetry shows in the next line written for another reason.
    const QStringList got = lines(QStringLiteral("ev_0001.csv"));
    EXPECT_TRUE(got.last().startsWith(QStringLiteral("6;2026-03-12;08:05:11;1;0;0;0;1;")))
        << got.last().toStdString();
    // The last line ends with the changed parameter and the lost link.
    EXPECT_TRUE(got.last().endsWith(QStringLiteral(";125;1000;10;200;0.1;;;OFF;Disconnected")));
}

TEST_F(LogEventFileTest, LineLimitStartsTheNextFileAndNumbersRunOn)
{
    w.setlMaxLines(3);
    w.setbHeader(1);
    w.setsHeaderText(QStringLiteral("H"));
    w.setsComment(QStringLiteral("C"));
    ASSERT_EQ(w.Activate(), -1);
    // Alternating the second flag makes every tick a change, so four lines are written.
    for (int i = 0; i < 4; ++i) {
        w.SetPhase1(1, i % 2, 0, 0);
        tick();
    }
    w.Deactivate();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("ev_0001.csv"), QStringLiteral("ev_0002.csv")}));
    const QStringList first = lines(QStringLiteral("ev_0001.csv"));
    const QStringList second = lines(QStringLiteral("ev_0002.csv"));
    ASSERT_EQ(first.size(), 6);
    ASSERT_EQ(second.size(), 4);
    EXPECT_EQ(second.mid(0, 3), (QStringList{QStringLiteral("H"), QStringLiteral("C"), kHeadline}));
    EXPECT_TRUE(first[5].startsWith(QStringLiteral("3;")));
    EXPECT_TRUE(second[3].startsWith(QStringLiteral("4;")));
}

TEST_F(LogEventFileTest, DaySplitAtMidnight)
{
    clock.setNow(QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
    w.setbDateSplit(1);
    w.setbHeader(1);
    ASSERT_EQ(w.Activate(), -1);
    feedConnected();
    w.Commit();                     // line 1, on the 31st
    advance(1000);                  // 00:00:00 on the 1st
    // Midnight has passed by this Commit. The change is written to the old file with the new date,
    // and the day split follows.
    w.SetPhase1(0, 1, 0, 0);        // a change in the first tick after midnight
    w.Commit();
    tick();
    w.SetPhase1(1, 0, 0, 0);
    tick();
    w.Deactivate();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("ev_0001.csv"), QStringLiteral("ev_0002.csv")}));
    const QStringList old = lines(QStringLiteral("ev_0001.csv"));
    ASSERT_EQ(old.size(), 5);
    // The change goes into the old file, with the new date in its date cell.
    EXPECT_TRUE(old[4].startsWith(QStringLiteral("2;2026-04-01;00:00:00;"))) << old[4].toStdString();
    const QStringList next = lines(QStringLiteral("ev_0002.csv"));
    ASSERT_EQ(next.size(), 4);
    EXPECT_EQ(next[2], kHeadline);
    // The new file's first line, number 3, comes at the next tick, still at 00:00:00.
    EXPECT_TRUE(next[3].startsWith(QStringLiteral("3;2026-04-01;00:00:00;0;"))) << next[3].toStdString();
}

// The clock set a month on to the very same time of day: the day split starts a new file, and the
// change (which goes into the old file, as at midnight) carries the new date.
TEST_F(LogEventFileTest, DaySplitWhenTheClockJumpsToTheSameDayOfTheNextMonth)
{
    w.setbDateSplit(1);
    ASSERT_EQ(w.Activate(), -1);
    feedConnected();
    w.Commit();  // line 1 on 2026-03-12 08:05:09
    // The time of day is unchanged but the day is not, and that alone triggers the split.
    clock.setNow(QDateTime(QDate(2026, 4, 12), QTime(8, 5, 9)));
    w.SetPhase1(0, 1, 0, 0);
    w.Commit();
    w.Deactivate();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("ev_0001.csv"), QStringLiteral("ev_0002.csv")}));
    const QStringList old = lines(QStringLiteral("ev_0001.csv"));
    ASSERT_EQ(old.size(), 3);
    EXPECT_TRUE(old[2].startsWith(QStringLiteral("2;2026-04-12;08:05:09;"))) << old[2].toStdString();
}

// Lines within one second, with the date and time formats and the separator changed between them:
// each line shows the settings in force when it was written.
TEST_F(LogEventFileTest, FormatsAndSeparatorSetWhileActiveShowInTheNextLine)
{
    ASSERT_EQ(w.Activate(), -1);
    const auto change = [this](int phase) {
        feedConnected();
        w.SetPhase1(phase == 0, phase == 1, 0, 0);
        w.Commit();
    };
    change(0);
    w.setsDateFmt(QStringLiteral("%d.%m.%Y"));
    change(1);
    w.setsTimeFmt(QStringLiteral("%H.%M"));
    // The separator name [SPACE] puts a plain space between cells, as the last two expectations
    // show.
    w.setSeparator(QStringLiteral("[SPACE]"));
    change(0);
    w.setsDateFmt(QStringLiteral("%Y-%m-%d"));
    change(1);
    w.Deactivate();
    const QStringList got = lines(QStringLiteral("ev_0001.csv")).mid(1);
    ASSERT_EQ(got.size(), 4);
    EXPECT_TRUE(got[0].startsWith(QStringLiteral("1;2026-03-12;08:05:09;0;"))) << got[0].toStdString();
    EXPECT_TRUE(got[1].startsWith(QStringLiteral("2;12.03.2026;08:05:09;0;"))) << got[1].toStdString();
    EXPECT_TRUE(got[2].startsWith(QStringLiteral("3 12.03.2026 08.05 0 "))) << got[2].toStdString();
    EXPECT_TRUE(got[3].startsWith(QStringLiteral("4 2026-03-12 08.05 0 "))) << got[3].toStdString();
}

TEST_F(LogEventFileTest, StartStopWindowNumbersFilesWithoutGaps)
{
    w.setbTimerMode(1);
    EXPECT_EQ(w.bTimerMode(), 1);
    // The window runs from 10:00:00 to 10:00:02. Before it, Commit writes nothing and the file
    // holds only the headline.
    setTime(9, 59, 59);
    w.setlStartHour(10);
    w.setlStartMinute(0);
    w.setlStartSecond(0);
    w.setlStopHour(10);
    w.setlStopMinute(0);
    w.setlStopSecond(2);
    ASSERT_EQ(w.Activate(), -1);
    feedConnected();
    w.Commit();
    EXPECT_EQ(w.IsRecording(), 0);
    EXPECT_EQ(lines(QStringLiteral("ev_0001.csv")), QStringList{kHeadline});
    tick();  // 09:59:59.250
    tick();
    tick();
    tick();  // 10:00:00: the window starts; the first line in the start tick
    EXPECT_EQ(w.IsRecording(), -1);
    EXPECT_EQ(lines(QStringLiteral("ev_0001.csv")).size(), 2);
    advance(1000);
    w.SetPhase1(0, 1, 0, 0);
    w.Commit();  // 10:00:01
    advance(1000);
    w.SetPhase1(1, 0, 0, 0);
    w.Commit();  // 10:00:02: the stop second; the last change still reaches the file
    EXPECT_EQ(w.IsRecording(), 0);
    EXPECT_EQ(w.IsActive(), 1);
    EXPECT_EQ(lines(QStringLiteral("ev_0001.csv")).size(), 4);

    // A start date of 0 matches every day: the next day's window opens the next number.
    clock.setNow(QDateTime(QDate(2026, 3, 13), QTime(10, 0, 0)));
    w.SetPhase1(0, 0, 1, 0);
    w.Commit();
    EXPECT_EQ(w.IsRecording(), -1);
    advance(1000);
    w.SetPhase1(0, 0, 0, 1);
    w.Commit();  // in later windows lines come at the first change
    w.Deactivate();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("ev_0001.csv"), QStringLiteral("ev_0002.csv")}));
    const QStringList second = lines(QStringLiteral("ev_0002.csv"));
    ASSERT_EQ(second.size(), 2);
    // Numbering runs on from the first window, so the second file's line is number 4.
    EXPECT_TRUE(second[1].startsWith(QStringLiteral("4;2026-03-13;10:00:01;"))) << second[1].toStdString();
}

TEST_F(LogEventFileTest, WindowForTomorrowDoesNotStartToday)
{
    w.setbTimerMode(1);
    // A start date of 13 March never matches the 12th, so no window opens during these eight
    // ticks.
    w.setlStartYear(2026);
    w.setlStartMonth(3);
    w.setlStartDay(13);
    w.setlStartHour(8);
    w.setlStartMinute(5);
    w.setlStartSecond(10);
    ASSERT_EQ(w.Activate(), -1);
    feedConnected();
    for (int i = 0; i < 8; ++i)
        tick();
    EXPECT_EQ(w.IsRecording(), 0);
    w.Deactivate();
    EXPECT_EQ(lines(QStringLiteral("ev_0001.csv")), QStringList{kHeadline});
}

// Lines written across both daylight-saving changes of a year carry the local time of each moment.
TEST_F(LogEventFileTest, LinesKeepTheLocalTimeAcrossDaylightSavingChanges)
{
    using logwriterstest::utc;
    logwriterstest::ScopedTimeZone zone("Europe/Berlin");
    w.setsSWPos(QString());
    // In March, 00:59:59 UTC is 01:59:59 local and 01:00:00 UTC is 03:00:00. In October, 00:59:59
    // UTC is 02:59:59 and 01:00:00 UTC is 02:00:00, so the stamps run backwards.
    clock.setNow(utc(2026, 3, 29, 0, 59, 59));
    ASSERT_EQ(w.Activate(), -1);
    const QDateTime moments[] = {utc(2026, 3, 29, 0, 59, 59), utc(2026, 3, 29, 1, 0, 0),
                                 utc(2026, 10, 25, 0, 59, 59), utc(2026, 10, 25, 1, 0, 0)};
    int phase = 0;
    for (const QDateTime& at : moments) {
        clock.setNow(at);
        feedConnected();
        w.SetPhase1(phase == 0, phase == 1, 0, 0);  // a change every time: a line
        phase ^= 1;
        w.Commit();
    }
    w.Deactivate();
    QStringList times;
    for (const QString& l : lines(QStringLiteral("ev_0001.csv")).mid(1))
        times << l.section(u';', 1, 2);
    EXPECT_EQ(times, (QStringList{QStringLiteral("2026-03-29;01:59:59"), QStringLiteral("2026-03-29;03:00:00"),
                                  QStringLiteral("2026-10-25;02:59:59"), QStringLiteral("2026-10-25;02:00:00")}));
}

TEST_F(LogEventFileTest, RestartNeverOverwritesAnEarlierLog)
{
    w.setFilename(QStringLiteral("events.csv"));  // no tags: every file would have the same name
    // With a limit of one line, each run's two lines need two files. Two runs give four files, and
    // none reuses an earlier name.
    w.setlMaxLines(1);
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(w.Activate(), -1);
        feedConnected();
        tick();
        w.SetPhase1(0, 1, 0, 0);
        tick();
        w.Deactivate();
    }
    EXPECT_EQ(files(), (QStringList{QStringLiteral("events.csv"), QStringLiteral("events_0001.csv"),
                                    QStringLiteral("events_0002.csv"), QStringLiteral("events_0003.csv")}));
    int dataLines = 0;
    for (const QString& f : files())
        dataLines += lines(f).size() - 1;
    // Each of the four files keeps its single line.
    EXPECT_EQ(dataLines, 4);
}

TEST_F(LogEventFileTest, FolderMissingLeavesTheWriterActiveWithoutLines)
{
    w.setPath(dir() + QStringLiteral("/missing"));
    // The file cannot be created: Activate returns 0, but the writer stays active and recording,
    // and no message appears.
    EXPECT_EQ(w.Activate(), 0);
    EXPECT_EQ(w.IsActive(), 1);
    feedConnected();
    tick();
    EXPECT_EQ(w.IsRecording(), -1);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(LogEventFileTest, FullDiskStopsTheLogAndKeepsEveryLineWrittenBefore)
{
    logwriterstest::SmallDisk disk;
    if (disk.mounted()) {
        w.setPath(disk.path());
        ASSERT_EQ(w.Activate(), -1);
        feedConnected();
        int written = 0;
        for (int i = 0; i < 1000 && w.IsActive(); ++i) {
            w.SetPhase1(1, i % 2, 0, 0);
            tick();
            // Only ticks after which the writer is still active count as written lines.
            written += w.IsActive() ? 1 : 0;
        }
        ASSERT_EQ(w.IsActive(), 0) << "the disk never ran full";
        EXPECT_EQ(w.IsRecording(), 0);
        QFile f(disk.path() + QStringLiteral("/ev_0001.csv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        ASSERT_TRUE(all.endsWith("\r\n"));
        // The last CR LF is cut off and the rest is split at LF, giving the headline plus every
        // line written before the failure.
        const QList<QByteArray> got = all.left(all.size() - 2).split('\n');
        ASSERT_EQ(got.size(), 1 + written);
        EXPECT_TRUE(got.last().startsWith(QByteArray::number(written) + ';')) << got.last().toStdString();
    } else {
        // No mount: a log file that refuses every write.
        w.setPath(QStringLiteral("/dev"));
        w.setFilename(QStringLiteral("full"));
        EXPECT_EQ(w.Activate(), 0);
        EXPECT_EQ(w.IsActive(), 0);
    }
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("LogEventFile"));
    EXPECT_TRUE(boxes.messages()[0].text.startsWith(QStringLiteral("ProtocolFile 60")));
    // The message carries the system text for a full device, in both branches.
    EXPECT_TRUE(boxes.messages()[0].text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    // Once stopped, the feed goes on without a file and without further boxes.
    w.Commit();
    EXPECT_EQ(boxes.count(), 1);
}

} // namespace

namespace {

// A log file that refuses every write (/dev/full) stops the log at once, with the message.
TEST_F(LogEventFileTest, RefusedFirstWriteStopsAtActivate)
{
    w.setPath(QStringLiteral("/dev"));
    w.setFilename(QStringLiteral("full"));
    EXPECT_EQ(w.Activate(), 0);
    EXPECT_EQ(w.IsActive(), 0);
    EXPECT_EQ(w.IsRecording(), 0);
    ASSERT_EQ(boxes.count(), 1);
    // The failure message names the file that refused the write.
    EXPECT_TRUE(boxes.messages()[0].text.contains(QStringLiteral("/dev/full")));
}

} // namespace
