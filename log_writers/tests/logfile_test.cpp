// The pieces both log writers share: tag replacement, file names, separator names, the window
// edge test and the log file's creation and writing.

#include "log_writers/logfile.h"
#include "logwritertest.h"

#include <QFile>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

using namespace logwriters;

TEST(ReplaceTagTest, TagsMatchExactlyAndUnmatchedTextPassesThrough)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"log_<nr>.csv", "log_0007.csv"},
        {"<nr><nr>", "00070007"},
        {"log_<NR>.csv", "log_<NR>.csv"},       // case-sensitive
        {"log_<nr", "log_<nr"},                 // never closed
        {"log_<x<nr>.csv", "log_<x<nr>.csv"},   // one tag "<x<nr>" that does not match
        {"a>b<c>d", "a>b<c>d"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplaceTag(QString::fromLatin1(c.text), QStringLiteral("<nr>"), QStringLiteral("0007")),
                  QString::fromLatin1(c.expected));
    }
}

TEST(BuildFileNameTest, DefaultTemplateAndJoin)
{
    const QDateTime at(QDate(2026, 3, 12), QTime(8, 5, 9));
    EXPECT_EQ(BuildFileName(QStringLiteral("/logs"), QStringLiteral("KyrEvents_<date>_<time>_<nr>.csv"), 1, at),
              QStringLiteral("/logs/KyrEvents_2026-03-12_08-05-09_0001.csv"));
    // A path ending in the separator gives two at the join; the system accepts them.
    EXPECT_EQ(BuildFileName(QStringLiteral("/logs/"), QStringLiteral("x.csv"), 12, at), QStringLiteral("/logs//x.csv"));
}

TEST(SeparatorTest, NamesOfTabAndBlank)
{
    EXPECT_EQ(separatorFromName(QStringLiteral("[TAB]")), QStringLiteral("\t"));
    EXPECT_EQ(separatorFromName(QStringLiteral("[SPACE]")), QStringLiteral(" "));
    EXPECT_EQ(separatorFromName(QStringLiteral("[tab]")), QStringLiteral("[tab]"));
    EXPECT_EQ(separatorFromName(QString()), QStringLiteral(""));
    EXPECT_EQ(separatorName(QStringLiteral("\t")), QStringLiteral("[TAB]"));
    EXPECT_EQ(separatorName(QStringLiteral(" ")), QStringLiteral("[SPACE]"));
    EXPECT_EQ(separatorName(QStringLiteral(",")), QStringLiteral(","));
}

TEST(WindowEdgeTest, DatePartsOfZeroMatchAnyDay)
{
    const QDateTime at(QDate(2026, 3, 12), QTime(8, 5, 9));
    EXPECT_TRUE((WindowEdge{0, 0, 0, 8, 5, 9}.matches(at)));
    EXPECT_TRUE((WindowEdge{2026, 3, 12, 8, 5, 9}.matches(at)));
    EXPECT_TRUE((WindowEdge{0, 3, 0, 8, 5, 9}.matches(at)));
    EXPECT_FALSE((WindowEdge{2026, 3, 13, 8, 5, 9}.matches(at)));  // tomorrow
    EXPECT_FALSE((WindowEdge{0, 0, 0, 8, 5, 10}.matches(at)));     // only in that very second
}

TEST(AppendTest, TimeNumbersAndText)
{
    const QDateTime at(QDate(2026, 3, 12), QTime(8, 5, 9));
    std::string s;
    appendTime(s, QStringLiteral("%d.%m.%Y %H:%M:%S"), at);
    EXPECT_EQ(s, "12.03.2026 08:05:09");
    s.clear();
    appendTime(s, QString(300, u'x'), at);  // more than 254 characters: nothing
    EXPECT_EQ(s, "");
    appendNumber(s, -3);
    appendText(s, QStringLiteral(";Straße"));
    EXPECT_EQ(QString::fromLocal8Bit(s), QStringLiteral("-3;Straße"));
}

// Number texts against the standard library's, made one at a time and two at a time (where a
// pair with a number of more than eight digits takes the other way): every width, both signs,
// the edges of 32 and 64 bits, and a sweep.
TEST(NumberTextTest, MatchesTheStandardConversion)
{
    std::vector<int64_t> values = {0, 7, -7, INT32_MAX, INT32_MIN, UINT32_MAX, INT64_MAX, INT64_MIN, INT64_MIN + 1};
    for (int64_t p = 1; p <= INT64_MAX / 10; p *= 10)
        for (int64_t v : {p - 1, p, p + 1, 2 * p - 1, 9 * p + 1})
            values.insert(values.end(), {v, -v});
    for (int64_t v = -20000; v <= 120000; v += 7)
        values.push_back(v);
    const auto expected = [](int64_t v) {
        char text[24];
        return std::string(text, std::to_chars(text, text + sizeof(text), v).ptr);
    };
    const auto shown = [](const NumberText& t) {
        char cell[kMaxNumberChars];
        return std::string(cell, t.copyTo(cell));
    };
    std::vector<NumberText> together(values.size());
    NumberText::make(values.data(), together.data(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        NumberText alone;
        alone.set(values[i]);
        EXPECT_EQ(shown(alone), expected(values[i]));
        EXPECT_EQ(shown(together[i]), expected(values[i]));
    }
    std::string s = "x";
    appendNumber(s, INT64_MIN);
    EXPECT_EQ(s, "x-9223372036854775808");
}

class LogFileTest : public logwriterstest::LogWriterTest {};

// One LocalClock read along a stepped clock: the cached offset of a minute must give way at each
// daylight-saving change, when the clock goes back, and when the system's time zone changes.
TEST_F(LogFileTest, LocalClockFollowsDaylightSavingAndZoneChanges)
{
    using logwriterstest::utc;
    logwriterstest::ScopedTimeZone zone("Europe/Berlin");
    struct Step {
        QDateTime at;           // the clock, UTC
        const char* zone;       // the system's zone from this step on (nullptr: unchanged)
        const char* expected;   // local wall time read
    };
    const Step steps[] = {
        {utc(2026, 3, 29, 0, 59, 0), nullptr, "2026-03-29 01:59:00"},
        {utc(2026, 3, 29, 0, 59, 59), nullptr, "2026-03-29 01:59:59"},  // same minute, cached
        {utc(2026, 3, 29, 1, 0, 0), nullptr, "2026-03-29 03:00:00"},    // summer time begins
        {utc(2026, 3, 29, 1, 0, 30), nullptr, "2026-03-29 03:00:30"},
        {utc(2026, 3, 29, 0, 59, 30), nullptr, "2026-03-29 01:59:30"},  // the clock went back
        {utc(2026, 10, 25, 0, 59, 59), nullptr, "2026-10-25 02:59:59"},
        {utc(2026, 10, 25, 1, 0, 0), nullptr, "2026-10-25 02:00:00"},   // summer time ends
        {utc(2026, 10, 25, 1, 59, 59), nullptr, "2026-10-25 02:59:59"},
        {utc(2026, 10, 25, 2, 0, 0), nullptr, "2026-10-25 03:00:00"},
        {utc(2026, 10, 25, 2, 0, 1), "America/New_York", "2026-10-25 03:00:01"},  // until the next minute
        {utc(2026, 10, 25, 2, 1, 0), nullptr, "2026-10-24 22:01:00"},
    };
    LocalClock local;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expected);
        if (step.zone)
            zone.set(step.zone);
        clock.setNow(step.at);
        EXPECT_EQ(local.now().dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QLatin1String(step.expected));
    }
}

TEST_F(LogFileTest, AnExistingFileIsNeverReplaced)
{
    const QDateTime at = clock.now();
    QFile earlier(dir() + QStringLiteral("/log_0001.csv"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier log\r\n");
    earlier.close();

    // A numbered template takes the next free number.
    LogFile file;
    int number = 1;
    ASSERT_TRUE(file.create(dir(), QStringLiteral("log_<nr>.csv"), number, at));
    EXPECT_EQ(number, 2);
    EXPECT_EQ(file.name(), dir() + QStringLiteral("/log_0002.csv"));
    file.close();

    // A template without the number gets one before its extension.
    LogFile plain;
    number = 1;
    ASSERT_TRUE(plain.create(dir(), QStringLiteral("plain.csv"), number, at));
    EXPECT_EQ(plain.name(), dir() + QStringLiteral("/plain.csv"));
    plain.close();
    ASSERT_TRUE(plain.create(dir(), QStringLiteral("plain.csv"), number, at));
    EXPECT_EQ(plain.name(), dir() + QStringLiteral("/plain_0001.csv"));
    plain.close();
    ASSERT_TRUE(plain.create(dir(), QStringLiteral("plain"), number, at));
    ASSERT_TRUE(plain.create(dir(), QStringLiteral("plain"), number, at));
    EXPECT_EQ(plain.name(), dir() + QStringLiteral("/plain_0001"));
    plain.close();

    EXPECT_EQ(lines(QStringLiteral("log_0001.csv")), QStringList{QStringLiteral("earlier log")});
}

TEST_F(LogFileTest, MissingFolderFails)
{
    LogFile file;
    int number = 1;
    EXPECT_FALSE(file.create(dir() + QStringLiteral("/missing"), QStringLiteral("a.csv"), number, clock.now()));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.error(), ENOENT);
}
