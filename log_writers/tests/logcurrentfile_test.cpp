// The current log writer against its files: interval averages, minima and maxima, column
// selection, line limit, day split, start/stop window, clock jumps and a disk that runs full.

#include "log_writers/logcurrentfile.h"
#include "logwritertest.h"

#include <limits>

namespace {

using logwriterstest::LogWriterTest;

// All columns: for the absolute and then the relative values, five averages, five minima and five
// maxima, framed by Nr, Date, Time and Valid, which makes 34 cells.
const QString kFullHeadline = QStringLiteral(
    "Nr;Date;Time;L1Abs;L2Abs;L3Abs;LINAbs;LIDNAbs;L1AbsMin;L2AbsMin;L3AbsMin;LINAbsMin;LIDNAbsMin;"
    "L1AbsMax;L2AbsMax;L3AbsMax;LINAbsMax;LIDNAbsMax;L1Rel;L2Rel;L3Rel;LINRel;LIDNRel;L1RelMin;L2RelMin;L3RelMin;"
    "LINRelMin;LIDNRelMin;L1RelMax;L2RelMax;L3RelMax;LINRelMax;LIDNRelMax;Valid");

class LogCurrentFileTest : public LogWriterTest {
protected:
    // Each test writes cur_0001.csv onward into its own directory, with the texts used for a
    // failed-write message.
    LogCurrentFileTest()
    {
        w.setPath(dir());
        w.setFilename(QStringLiteral("cur_<nr>.csv"));
        w.setobKyrResText(&texts);
    }
    // One sample 250 ms after the last: every absolute value v, every relative value v + 1.
    void sample(int32_t v, int16_t valid = -1)
    {
        // With the default one-second interval, four calls make one line.
        advance(250);
        w.AddCurrents(v, v, v, v, v, v + 1, v + 1, v + 1, v + 1, v + 1, valid);
    }
    QStringList dataLines(const QString& name)
    {
        QStringList l = lines(name);
        // Dropping only the first line assumes no header lines are configured, so the headline
        // comes first.
        return l.mid(1);
    }
    void selectColumns(int i123, int in, int idn, int abs, int rel, int minmax)
    {
        w.setLogI123(i123);
        w.setLogIN(in);
        w.setLogIDN(idn);
        w.setbLogAvsValues(abs);
        w.setLogRelativeValues(rel);
        w.setLogMinMax(minmax);
    }
    LogCurrentFile w;
};

TEST_F(LogCurrentFileTest, AveragesMinimaAndMaximaOfValidSamples)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int16_t>> samples;  // value, valid; one each 250 ms
        const char* abs;  // avg;min;max of every absolute channel
        const char* valid;
    } cases[] = {
        {"10 20 30", {{10, -1}, {20, -1}, {30, -1}, {999, 0}}, "20;10;30", "Yes"},
        {"-7 and 0 truncate toward zero", {{-7, -1}, {0, -1}, {5, 0}, {5, 0}}, "-3;-7;0", "Yes"},
        {"valid 1 counts as invalid", {{50, 1}, {60, -1}, {70, 1}, {80, 0}}, "60;60;60", "Yes"},
        {"no valid sample", {{1, 0}, {2, 1}, {3, 0}, {4, 0}}, "", "No"},
    };
    w.setLogMinMax(1);
    ASSERT_EQ(w.Activate(), -1);
    for (const Case& c : cases)
        for (const auto& [v, valid] : c.samples)
            sample(v, valid);
    w.Deactivate();
    const QStringList got = lines(QStringLiteral("cur_0001.csv"));
    // One headline plus one line per case.
    ASSERT_EQ(got.size(), 1 + int(std::size(cases)));
    EXPECT_EQ(got[0], kFullHeadline);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QStringList cells = got[int(i) + 1].split(u';');
        ASSERT_EQ(cells.size(), 34);
        EXPECT_EQ(cells[0], QString::number(i + 1));
        // The clock starts at 08:05:09, so case i's line is stamped 08:05:10 + i.
        EXPECT_EQ(cells[2], QStringLiteral("08:05:%1").arg(10 + i, 2, 10, QLatin1Char('0')));
        const QStringList abs = QString::fromLatin1(cases[i].abs).split(u';');
        for (int s = 0; s < 3; ++s)
            for (int ch = 0; ch < 5; ++ch)
                EXPECT_EQ(cells[3 + s * 5 + ch], abs.value(s)) << "column " << 3 + s * 5 + ch;
        // The relative channels are each one above: averages, minima and maxima shift by one.
        if (cases[i].abs[0] != '\0') {
            EXPECT_EQ(cells[18].toInt(), abs[0].toInt() + 1);  // (-6 + 1) / 2 = -2
            EXPECT_EQ(cells[28].toInt(), abs[2].toInt() + 1);
        } else {
            for (int col = 3; col < 33; ++col)
                EXPECT_EQ(cells[col], QString()) << "column " << col;
        }
        EXPECT_EQ(cells[33], QString::fromLatin1(cases[i].valid));
    }
}

// Each run activates and deactivates at once, so every file holds its headline alone. The last
// case selects every channel but neither absolute nor relative values, which leaves no value
// columns.
TEST_F(LogCurrentFileTest, ColumnsBySelection)
{
    struct Case {
        int i123, in, idn, abs, rel, minmax;
        const char* headline;
    } cases[] = {
        {0, 1, 0, 1, 0, 0, "Nr;Date;Time;LINAbs;Valid"},
        {0, 1, 0, 1, 0, 1, "Nr;Date;Time;LINAbs;LINAbsMin;LINAbsMax;Valid"},
        {1, 0, 1, 0, 1, 0, "Nr;Date;Time;L1Rel;L2Rel;L3Rel;LIDNRel;Valid"},
        {1, 1, 1, 0, 0, 1, "Nr;Date;Time;Valid"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline);
        selectColumns(c.i123, c.in, c.idn, c.abs, c.rel, c.minmax);
        // A fresh name per case keeps each headline in its own file.
        w.setFilename(QStringLiteral("sel%1.csv").arg(++n));
        ASSERT_EQ(w.Activate(), -1);
        w.Deactivate();
        EXPECT_EQ(lines(QStringLiteral("sel%1.csv").arg(n)), QStringList{QString::fromLatin1(c.headline)});
    }
    // The unit names are kept but shown nowhere.
    EXPECT_EQ(w.EinheitAbsValue(), QStringLiteral("A"));
    EXPECT_EQ(w.EinheitRelValue(), QStringLiteral("%"));
}

// The cells of a line for separators of one and of several characters, chosen columns, the
// widest and negative values, one sample per line, several, and none valid.
TEST_F(LogCurrentFileTest, CellsForEverySeparatorSelectionAndWidth)
{
    struct Sample {
        int32_t abs[5];
        int32_t rel[5];
        int16_t valid;
    };
    struct Case {
        const char* what;
        const char* separator;
        int i123, in, idn, abs, rel, minmax, interval;
        // With interval 0 each AddCurrents call writes its own line at once. With interval 1 four
        // samples at 250 ms form one line stamped 08:05:10.
        std::vector<Sample> samples;  // one each 250 ms from 08:05:09
        const char* line;             // the first data line
    };
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    const Case cases[] = {
        {"one sample, tab, widest values", "[TAB]", 1, 1, 1, 1, 1, 1, 0,
         {{{lo, hi, -5, 0, 123456789}, {7, -99999999, 99999999, 100000000, -100000000}, -1}},
         "1\t2026-03-12\t08:05:09"
         "\t-2147483648\t2147483647\t-5\t0\t123456789\t-2147483648\t2147483647\t-5\t0\t123456789"
         "\t-2147483648\t2147483647\t-5\t0\t123456789"
         "\t7\t-99999999\t99999999\t100000000\t-100000000\t7\t-99999999\t99999999\t100000000\t-100000000"
         "\t7\t-99999999\t99999999\t100000000\t-100000000\tYes"},
        {"one sample, long separator, some columns", " | ", 0, 1, 1, 1, 0, 1, 0,
         {{{1, 2, 3, -40, 5000}, {6, 7, 8, 9, 10}, -1}},
         "1 | 2026-03-12 | 08:05:09 | -40 | 5000 | -40 | 5000 | -40 | 5000 | Yes"},
        {"four samples, long separator", " | ", 0, 1, 1, 1, 0, 1, 1,
         {{{0, 0, 0, 10, 1000}, {}, -1}, {{0, 0, 0, 20, 1000}, {}, -1}, {{0, 0, 0, -30, 1000}, {}, -1},
          {{0, 0, 0, 4, 1000}, {}, -1}},
         "1 | 2026-03-12 | 08:05:10 | 1 | 1000 | -30 | 1000 | 20 | 1000 | Yes"},
        {"a separator too long for the line's usual room", "----------------------------------------", 0, 1, 0, 1, 0, 0, 0,
         {{{1, 2, 3, 7, 5}, {6, 7, 8, 9, 10}, -1}},
         "1----------------------------------------2026-03-12----------------------------------------08:05:09----------------------------------------7----------------------------------------Yes"},
        {"no valid sample, long separator", "::", 1, 0, 0, 0, 1, 1, 0, {{{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 0}},
         "1::2026-03-12::08:05:09::::::::::::::::::::No"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restarts at the same second, so every first line reads 08:05:09.
        clock.setNow(QDateTime(QDate(2026, 3, 12), QTime(8, 5, 9)));
        w.setSeparator(QString::fromLatin1(c.separator));
        selectColumns(c.i123, c.in, c.idn, c.abs, c.rel, c.minmax);
        w.setIntervall(c.interval);
        w.setFilename(QStringLiteral("cells%1.csv").arg(++n));
        ASSERT_EQ(w.Activate(), -1);
        for (const Sample& p : c.samples) {
            if (c.interval > 0)
                advance(250);
            w.AddCurrents(p.abs[0], p.abs[1], p.abs[2], p.abs[3], p.abs[4], p.rel[0], p.rel[1], p.rel[2], p.rel[3],
                          p.rel[4], p.valid);
        }
        w.Deactivate();
        const QStringList got = dataLines(QStringLiteral("cells%1.csv").arg(n));
        ASSERT_FALSE(got.isEmpty());
        EXPECT_EQ(got[0], QString::fromLatin1(c.line));
    }
}

// The date and time cells of a line follow a format or separator set while the log runs, even
// within the second of the line before, and the line numbers run on across the change.
TEST_F(LogCurrentFileTest, FormatsAndSeparatorSetWhileRunningShowInTheNextLine)
{
    selectColumns(0, 1, 0, 1, 0, 0);
    // With interval 0 all five lines fall into one second, yet each one shows the formats in force
    // at its own call.
    w.setIntervall(0);
    ASSERT_EQ(w.Activate(), -1);
    const auto line = [&] { w.AddCurrents(0, 0, 0, 7, 0, 0, 0, 0, 0, 0, -1); };
    line();
    w.setsTimeFmt(QStringLiteral("%H.%M.%S"));
    line();
    w.setsDateFmt(QStringLiteral("%d/%m/%y"));
    line();
    w.setSeparator(QStringLiteral("[TAB]"));
    line();
    // An empty date format leaves the date cell empty while its separators stay.
    w.setsDateFmt(QString());
    line();
    w.Deactivate();
    EXPECT_EQ(dataLines(QStringLiteral("cur_0001.csv")),
              (QStringList{QStringLiteral("1;2026-03-12;08:05:09;7;Yes"), QStringLiteral("2;2026-03-12;08.05.09;7;Yes"),
                           QStringLiteral("3;12/03/26;08.05.09;7;Yes"), QStringLiteral("4\t12/03/26\t08.05.09\t7\tYes"),
                           QStringLiteral("5\t\t08.05.09\t7\tYes")}));
}

TEST_F(LogCurrentFileTest, OneLinePerIntervalAcrossMidnightAtTheEndOfAMonth)
{
    // Twenty-four samples span six seconds across midnight and into April. The three two-second
    // lines all carry the new date.
    clock.setNow(QDateTime(QDate(2026, 3, 31), QTime(23, 59, 58)));
    w.setLogMinMax(0);
    w.setLogRelativeValues(0);
    w.setIntervall(2);
    ASSERT_EQ(w.Activate(), -1);
    for (int i = 0; i < 24; ++i)  // six seconds
        sample(100);
    w.Deactivate();
    const QStringList got = dataLines(QStringLiteral("cur_0001.csv"));
    EXPECT_EQ(got, (QStringList{QStringLiteral("1;2026-04-01;00:00:00;100;100;100;100;100;Yes"),
                                QStringLiteral("2;2026-04-01;00:00:02;100;100;100;100;100;Yes"),
                                QStringLiteral("3;2026-04-01;00:00:04;100;100;100;100;100;Yes")}));
}

TEST_F(LogCurrentFileTest, DaySplitWritesTheRunningIntervalIntoTheOldFile)
{
    clock.setNow(QDateTime(QDate(2026, 3, 12), QTime(23, 59, 58)));
    w.setDateSplitt(1);
    w.setIntervall(5);
    w.setLogMinMax(0);
    w.setLogRelativeValues(0);
    // With a header, each file starts with two header lines and then the headline, so the old
    // file's only data line is its fourth line.
    w.setHeader(1);
    ASSERT_EQ(w.Activate(), -1);
    // Seven samples run from 23:59:58.250 to 23:59:59.750. The first call at midnight writes them
    // into the old file.
    for (int i = 0; i < 7; ++i)  // to 23:59:59.750
        sample(10);
    for (int i = 0; i < 21; ++i)  // from 00:00:00 to 00:00:05
        sample(30);
    w.Deactivate();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("cur_0001.csv"), QStringLiteral("cur_0002.csv")}));
    const QStringList old = lines(QStringLiteral("cur_0001.csv"));
    const QStringList next = lines(QStringLiteral("cur_0002.csv"));
    ASSERT_EQ(old.size(), 4);
    // The first call after midnight: the samples before it, with the new date.
    EXPECT_EQ(old[3], QStringLiteral("1;2026-03-13;00:00:00;10;10;10;10;10;Yes"));
    ASSERT_EQ(next.size(), 4);
    EXPECT_EQ(next[2], QStringLiteral("Nr;Date;Time;L1Abs;L2Abs;L3Abs;LINAbs;LIDNAbs;Valid"));
    // The new file goes on with line number 2, covering the five seconds after midnight.
    EXPECT_EQ(next[3], QStringLiteral("2;2026-03-13;00:00:05;30;30;30;30;30;Yes"));
}

TEST_F(LogCurrentFileTest, LineLimitStartsTheNextFileAndNumbersRunOn)
{
    // Sixteen samples make four lines, from 08:05:10 to 08:05:13. The fourth line passes the limit
    // of three and opens cur_0002.csv.
    w.setMaxLines(3);
    ASSERT_EQ(w.Activate(), -1);
    for (int i = 0; i < 16; ++i)
        sample(i);
    w.Deactivate();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("cur_0001.csv"), QStringLiteral("cur_0002.csv")}));
    EXPECT_EQ(dataLines(QStringLiteral("cur_0001.csv")).size(), 3);
    const QStringList next = lines(QStringLiteral("cur_0002.csv"));
    ASSERT_EQ(next.size(), 2);
    EXPECT_EQ(next[0], kFullHeadline);
    // The numbering runs on across files, so the new file's first line is number 4.
    EXPECT_TRUE(next[1].startsWith(QStringLiteral("4;2026-03-12;08:05:13;"))) << next[1].toStdString();
}

TEST_F(LogCurrentFileTest, WindowWritesThePartIntervalAtTheStopAndNumbersFilesWithoutGaps)
{
    w.setDirectRecord(0);
    w.setIntervall(10);
    w.setLogMinMax(0);
    w.setLogRelativeValues(0);
    // The window runs from 08:05:10 to 08:05:13 with a ten-second interval. The line is therefore
    // the part interval cut off at the stop.
    w.setStartHour(8);
    w.setStartMinute(5);
    w.setStartSecond(10);
    w.setStopHour(8);
    w.setStopMinute(5);
    w.setStopSecond(13);
    ASSERT_EQ(w.Activate(), -1);
    EXPECT_EQ(w.IsRecording(), 0);
    // The samples run 08:05:09.250 through 08:05:10. Only the last one, in the start second, is
    // gathered.
    for (int i = 0; i < 4; ++i)  // before the window: not gathered
        sample(1000);
    EXPECT_EQ(w.IsRecording(), -1);  // 08:05:10, the start second
    for (int i = 0; i < 12; ++i)     // to the stop second
        sample(i < 4 ? 20 : 0, i < 4 ? -1 : 0);
    EXPECT_EQ(w.IsRecording(), 0);
    EXPECT_EQ(w.IsActive(), 1);
    // The next day's window (a start date of 0 matches any day) with no valid sample.
    clock.setNow(QDateTime(QDate(2026, 3, 13), QTime(8, 5, 9)));
    for (int i = 0; i < 20; ++i)
        sample(5, 0);
    w.Deactivate();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("cur_0001.csv"), QStringLiteral("cur_0002.csv")}));
    // The sample of the start second belongs to the window, those before it do not.
    EXPECT_EQ(dataLines(QStringLiteral("cur_0001.csv")),
              QStringList{QStringLiteral("1;2026-03-12;08:05:13;%1;%1;%1;%1;%1;Yes").arg(
                  (1000 + 4 * 20) / 5)});
    EXPECT_EQ(dataLines(QStringLiteral("cur_0002.csv")),
              QStringList{QStringLiteral("2;2026-03-13;08:05:13;;;;;;No")});
}

TEST_F(LogCurrentFileTest, LongIntervalOfLargeValuesDoesNotOverflow)
{
    // Over an hour, 14400 samples this large sum to far more than int32 can hold. The average must
    // still come back exactly as big.
    const int32_t big = std::numeric_limits<int32_t>::max() - 7;
    w.setIntervall(3600);
    w.setLogRelativeValues(0);
    w.setLogMinMax(0);
    ASSERT_EQ(w.Activate(), -1);
    for (int i = 0; i < 4 * 3600; ++i)
        sample(big);
    w.Deactivate();
    EXPECT_EQ(dataLines(QStringLiteral("cur_0001.csv")),
              QStringList{QStringLiteral("1;2026-03-12;09:05:09;%1;%1;%1;%1;%1;Yes").arg(big)});
}

// One line a second across the start of summer time: the local times run 01:59:58, 01:59:59 and
// then 03:00:00.
TEST_F(LogCurrentFileTest, LinesKeepTheLocalTimeAcrossTheStartOfSummerTime)
{
    using logwriterstest::utc;
    logwriterstest::ScopedTimeZone zone("Europe/Berlin");
    w.setIntervall(0);
    // 00:59:58 UTC is 01:59:58 in Berlin. Two seconds later, at 01:00:00 UTC, summer time begins
    // and the local clock reads 03:00:00.
    clock.setNow(utc(2026, 3, 29, 0, 59, 58));
    ASSERT_EQ(w.Activate(), -1);
    for (int i = 0; i < 4; ++i) {
        w.AddCurrents(i, i, i, i, i, i, i, i, i, i, -1);
        advance(1000);
    }
    w.Deactivate();
    QStringList times;
    for (const QString& l : dataLines(QStringLiteral("cur_0001.csv")))
        times << l.section(u';', 1, 2);
    EXPECT_EQ(times, (QStringList{QStringLiteral("2026-03-29;01:59:58"), QStringLiteral("2026-03-29;01:59:59"),
                                  QStringLiteral("2026-03-29;03:00:00"), QStringLiteral("2026-03-29;03:00:01")}));
}

TEST_F(LogCurrentFileTest, ClockGoingBackStartsANewInterval)
{
    w.setIntervall(2);
    w.setLogRelativeValues(0);
    w.setLogMinMax(0);
    ASSERT_EQ(w.Activate(), -1);
    for (int i = 0; i < 8; ++i)
        sample(10);  // line 1 at 08:05:11
    setTime(7, 0, 0);  // an hour back
    for (int i = 0; i < 8; ++i)
        sample(20);
    w.Deactivate();
    const QStringList got = dataLines(QStringLiteral("cur_0001.csv"));
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[1], QStringLiteral("2;2026-03-12;07:00:02;20;20;20;20;20;Yes"));
}

TEST_F(LogCurrentFileTest, FullDiskStopsTheLogAndKeepsEveryLineWrittenBefore)
{
    logwriterstest::SmallDisk disk;
    // Without the small disk, /dev/full refuses the first write. Activate returns 0, the writer
    // stops and exactly one message appears.
    if (!disk.mounted()) {
        w.setPath(QStringLiteral("/dev"));
        w.setFilename(QStringLiteral("full"));
        EXPECT_EQ(w.Activate(), 0);
        EXPECT_EQ(w.IsActive(), 0);
        ASSERT_EQ(boxes.count(), 1);
        return;
    }
    w.setPath(disk.path());
    ASSERT_EQ(w.Activate(), -1);
    int64_t written = 0;
    for (int i = 0; i < 100000 && w.IsActive(); ++i) {
        sample(123456);
        // Every fourth sample completes a line. The counter only advances while the writer is
        // still active after that line.
        if (w.IsActive() && (i + 1) % 4 == 0)
            ++written;
    }
    ASSERT_EQ(w.IsActive(), 0) << "the disk never ran full";
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("LogCurrentFile"));
    EXPECT_TRUE(boxes.messages()[0].text.startsWith(QStringLiteral("ProtocolFile 60")));
    QFile f(disk.path() + QStringLiteral("/cur_0001.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // No partial line is left at the end: the file still ends in CR LF.
    ASSERT_TRUE(all.endsWith("\r\n"));
    // The last CR LF is cut off and the rest is split at LF, so the count is the headline plus
    // each line written before the failure.
    const QList<QByteArray> got = all.left(all.size() - 2).split('\n');
    ASSERT_EQ(got.size(), 1 + written);
    // The last kept line carries the number of the last line counted as written.
    EXPECT_TRUE(got.last().startsWith(QByteArray::number(written) + ';')) << got.last().toStdString();
}

} // namespace
