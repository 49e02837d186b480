#include "trend_chart/trendchart.h"
#include "trend_chart/trendfile.h"
#include "trend_chart/trendrecording.h"

#include "charttest.h"

#include "testsupport/eventloop.h"
#include "testsupport/vberror.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

using testsupport::vbErrorNumber;

using charttest::addTrendSample;
using charttest::countColour;
using charttest::kSecond;
using charttest::kStart;
using charttest::trendMs;

namespace {

// A chart holding ten one-second points on each curve of a unit with all five; curve c has values
// 100 c + i, and curve 1 misses its fourth point (a collector without samples).
void record(Trend& t)
{
    trendchart::RecordedUnit unit;
    unit.setup.curves = 0x1f;
    t.recording()->setUnit(unit);
    for (int i = 0; i < 10; ++i) {
        for (int c = 0; c < Trend::kCurveCount; ++c)
            if (!(c == 1 && i == 3))
                t.recording()->append(c, trendMs(kStart + i * kSecond), 100 * c + i);
        t.RecordingGrew();
    }
}

// The points of curve c of the recording the chart draws: (time value, value).
std::vector<std::pair<double, double>> pointsOf(const Trend& t, int c)
{
    const trendchart::TrendSeries& s = t.recording()->curve(c);
    std::vector<std::pair<double, double>> pts;
    for (std::size_t i = 0; i < s.size(); ++i)
        pts.push_back({s.timeAt(i) / 86'400'000.0, s.valueAt(i)});
    return pts;
}

// The curves visible (bit c: curve c).
uint8_t visibleCurves(const Trend& t)
{
    uint8_t curves = 0;
    for (int c = 0; c < Trend::kCurveCount; ++c)
        if (t.CurveVisible(c))
            curves |= uint8_t(1u << c);
    return curves;
}

// Saves the visible curves the way the trend page does, in either column order.
QByteArray save(const Trend& t, bool sharedTime, const std::optional<trendchart::RecordingSource>& source = {})
{
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    trendchart::writeRecording(file, *t.recording(), {visibleCurves(t), sharedTime, source});
    return file.data();
}

// Loads the way the trend page does: a file without a unit column with the curves visible.
trendchart::ReadRecording load(Trend& t, const QByteArray& bytes)
{
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    const trendchart::ReadRecording read = trendchart::readRecording(file, *t.recording(), visibleCurves(t));
    t.RecordingGrew();
    return read;
}

// Reads the file by the column calls alone, the time column first or one before each value
// column; returns the point count the time column gave.
uint32_t loadColumns(trendchart::TrendRecording& r, const QByteArray& bytes, bool sharedTime)
{
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    uint32_t n = 0;
    if (sharedTime)
        n = trendchart::readTimeColumn(file, 0, r.curveSet());
    for (int c = 0; c < Trend::kCurveCount; ++c) {
        if (!sharedTime)
            n = trendchart::readTimeColumn(file, c, r.curveSet());
        trendchart::readValueColumn(file, c, r.curveSet());
    }
    return n;
}

} // namespace

TEST(Trend, TimeValueCountsDaysFromTheEndOf1899)
{
    struct Case {
        int y, mo, d, h, mi, s;
        double expected;
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0},
        {1900, 1, 1, 0, 0, 0, 2},
        {2000, 1, 1, 0, 0, 0, 36526},
        {2000, 1, 1, 18, 0, 0, 36526.75},
        {2000, 1, 1, 0, 0, 1, 36526 + 1.0 / 86400},
        {2000, 2, 30, 0, 0, 0, 0},  // no such day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d);
        EXPECT_NEAR(Trend::TimeValue(c.y, c.mo, c.d, c.h, c.mi, c.s), c.expected, 1e-9);
    }
}

TEST(Trend, PointsCountsExtentsAndClearing)
{
    Trend t;
    record(t);
    EXPECT_EQ(t.PointCount(0), 10);
    EXPECT_EQ(t.PointCount(1), 9);
    double x1 = -1, x2 = -1, y1 = -1, y2 = -1;
    ASSERT_TRUE(t.CurveExtents(2, x1, x2, y1, y2));
    EXPECT_NEAR(x1, kStart, 1e-8);
    EXPECT_NEAR(x2, kStart + 9 * kSecond, 1e-8);
    EXPECT_EQ(y1, 200);
    EXPECT_EQ(y2, 209);

    t.ClearCurve(2);
    EXPECT_EQ(t.PointCount(2), 0);
    x1 = x2 = y1 = y2 = -7;
    EXPECT_FALSE(t.CurveExtents(2, x1, x2, y1, y2));
    EXPECT_EQ(x1, -7);
    EXPECT_EQ(t.PointCount(3), 10);
}

// The chart's own point and column calls work on the recording it draws, by the recording's rules:
// a point at NextTime with a value NaN is a gap, as the recorder appends one; the columns the chart
// writes are those of the trend file the page saves, and it reads such a file back, passing over
// its unit column.
TEST(Trend, PointAndColumnCallsWorkOnTheRecordingDrawn)
{
    Trend t;
    for (int i = 0; i < 3; ++i) {
        t.setNextTime(kStart + i * kSecond);
        t.AddPoint(0, i == 1 ? NAN : 10 + i);
    }
    const trendchart::TrendSeries& s = t.recording()->curve(0);
    ASSERT_EQ(t.PointCount(0), 3);
    EXPECT_TRUE(std::isnan(s.valueAt(1)));
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    ASSERT_TRUE(t.CurveExtents(0, x1, x2, y1, y2));
    EXPECT_EQ(y1, 10);
    EXPECT_EQ(y2, 12);

    QBuffer page;
    page.open(QIODevice::WriteOnly);
    trendchart::writeRecording(page, *t.recording(), {0x01, true, std::nullopt});
    QBuffer columns;
    columns.open(QIODevice::WriteOnly);
    t.WriteTimeColumn(0, columns);
    t.WriteValueColumn(0, columns);
    EXPECT_EQ(columns.data(), page.data().mid(trendchart::kUnitColumnBytes));

    Trend loaded;
    QBuffer file;
    file.setData(page.data());
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(loaded.ReadTimeColumn(0, file), 3);
    loaded.ReadValueColumn(0, file);
    const trendchart::TrendSeries& back = loaded.recording()->curve(0);
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.timeAt(i), s.timeAt(i)) << i;
        EXPECT_EQ(std::isnan(back.valueAt(i)), std::isnan(s.valueAt(i))) << i;
    }
    EXPECT_EQ(back.valueAt(2), 12);
}

// A point stamped before the curve's last one (a clock that went back) is refused with error 5:
// stacked at the last time it would stand where it was not measured. The curve keeps its points;
// a point at the last time itself is taken.
TEST(Trend, PointBeforeTheLastIsRefused)
{
    Trend t;
    t.setNextTime(kStart + 10 * kSecond);
    t.AddPoint(0, 1);
    t.setNextTime(kStart + 9 * kSecond);
    EXPECT_EQ(vbErrorNumber([&] { t.AddPoint(0, 2); }), Trend::kErrBadCall);
    EXPECT_EQ(pointsOf(t, 0), (std::vector<std::pair<double, double>>{{kStart + 10 * kSecond, 1}}));
    t.setNextTime(kStart + 10 * kSecond);
    t.AddPoint(0, 3);
    EXPECT_EQ(t.PointCount(0), 2);
}

TEST(Trend, BadArgumentsRaiseRunTimeErrors)
{
    Trend t;
    QBuffer file;
    double d = 0;
    const std::vector<std::pair<int, std::function<void()>>> cases = {
        {9, [&] { t.AddPoint(5, 1); }},
        {9, [&] { t.AddPoint(-1, 1); }},
        {9, [&] { t.setCurveVisible(5, true); }},
        {9, [&] { t.setCurveAuxLine1(7, 1); }},
        {9, [&] { t.setAxisVisibleMax(3, 1); }},
        {9, [&] { t.setCurveAxis(0, 3); }},
        {9, [&] { t.CurveExtents(5, d, d, d, d); }},
        {9, [&] { t.ReadValueColumn(5, file); }},
        {6, [&] { t.AddPoint(0, INFINITY); }},
        {6, [&] { t.AddPoint(0, 1e300); }},
        {6, [&] {
             t.setNextTime(HUGE_VAL);
             t.AddPoint(0, 1);
         }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vbErrorNumber(cases[i].second), cases[i].first);
    }
    EXPECT_EQ(t.PointCount(0), 0);
}

TEST(Trend, FollowModesMoveTheWindowWithNewPoints)
{
    struct Case {
        Trend::FollowMode mode;
        double start, end;  // in seconds after kStart, after a point at 90 s
    };
    const Case cases[] = {{Trend::FollowOff, 0, 60}, {Trend::FollowScroll, 30, 90}, {Trend::FollowAll, 0, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Trend t;
        t.setFollow(c.mode);
        t.setWindowStart(kStart);
        t.setWindowEnd(kStart + 60 * kSecond);
        addTrendSample(t, kStart + 30 * kSecond, {{0, 1}});
        EXPECT_NEAR(t.WindowEnd(), kStart + 60 * kSecond, 1e-9);
        addTrendSample(t, kStart + 90 * kSecond, {{0, 1}});
        EXPECT_NEAR(t.WindowStart(), kStart + c.start * kSecond, 1e-8);
        EXPECT_NEAR(t.WindowEnd(), kStart + c.end * kSecond, 1e-8);
        EXPECT_EQ(t.DisplayState(), static_cast<int>(c.mode));
    }
}

// Saved with one set of curves visible and loaded with another, every curve gets its own values
// back: the columns carry their curve's number. A curve the file has no column of ends empty; a
// column of a curve hidden at load still goes to that curve (the file's unit column names it).
TEST(Trend, ColumnsReturnToTheirOwnCurveWhateverIsVisible)
{
    struct Case {
        const char* name;
        bool sharedTime;
        int hiddenAtSave;  // -1: none
        int hiddenAtLoad;
    };
    const Case cases[] = {
        {"all visible", true, -1, -1},
        {"IN hidden at save, shown at load", true, 3, -1},
        {"IN hidden at save, shown at load, own time columns", false, 3, -1},
        {"IN shown at save, hidden at load", true, -1, 3},
        {"I1 hidden at save, own time columns", false, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trend saved;
        record(saved);
        if (c.hiddenAtSave >= 0)
            saved.setCurveVisible(c.hiddenAtSave, false);
        const QByteArray file = save(saved, c.sharedTime);

        Trend loaded;
        // An earlier recording, to be replaced.
        addTrendSample(loaded, kStart - 1, {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1}});
        if (c.hiddenAtLoad >= 0)
            loaded.setCurveVisible(c.hiddenAtLoad, false);
        const trendchart::ReadRecording read = load(loaded, file);
        EXPECT_EQ(read.held, c.hiddenAtSave >= 0 ? 0x1f & ~(1 << c.hiddenAtSave) : 0x1f);
        trendchart::TrendRecording columns;
        EXPECT_EQ(loadColumns(columns, file, c.sharedTime), 10u);

        for (int k = 0; k < Trend::kCurveCount; ++k) {
            SCOPED_TRACE(k);
            const auto got = pointsOf(loaded, k);
            if (k == c.hiddenAtSave) {
                EXPECT_TRUE(got.empty());
                continue;
            }
            EXPECT_EQ(got, pointsOf(saved, k));
        }
    }
}

namespace {

QByteArray column(int kind, int curve, std::vector<std::array<qint64, 3>> runs, std::vector<float> values,
                  int version = 1)
{
    QByteArray b("KTRC");
    b.append(char(version)).append(char(kind)).append(char(curve)).append('\0');
    quint32 count = 0;
    for (const auto& r : runs)
        count += static_cast<quint32>(r[2]);
    char u[8];
    qToLittleEndian<quint32>(count, u);
    qToLittleEndian<quint32>(static_cast<quint32>(runs.size()), u + 4);
    b.append(u, 8);
    for (const auto& r : runs) {
        char raw[20];
        qToLittleEndian<qint64>(r[0], raw);
        qToLittleEndian<qint64>(r[1], raw + 8);
        qToLittleEndian<quint32>(static_cast<quint32>(r[2]), raw + 16);
        b.append(raw, 20);
    }
    for (float v : values) {
        char f[4];
        qToLittleEndian<float>(v, f);
        b.append(f, 4);
    }
    return b;
}

// A source column naming the breaker a recording was made on: serial number, type of `typeBytes`.
QByteArray sourceColumn(qint32 serial, const QByteArray& type, int curve = 0, quint32 typeBytes = 0xffffffff)
{
    QByteArray b("KTRC");
    b.append(char(1)).append(char(3)).append(char(curve)).append('\0');
    char u[8];
    qToLittleEndian<qint32>(serial, u);
    qToLittleEndian<quint32>(typeBytes == 0xffffffff ? quint32(type.size()) : typeBytes, u + 4);
    b.append(u, 8);
    return b + type;
}

// A unit column of a breaker with I1 to I3.
QByteArray unitColumn()
{
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    trendchart::RecordingSetup setup;
    setup.curves = 0x07;
    trendchart::writeUnitColumn(file, setup);
    return file.data();
}

} // namespace

// A trend file may begin with the breaker its recording was made on: written and read back as
// it was, a type too long for the file cut at a whole character, and passed over by the column
// reads, so the curves load as from a file without it. A file without one names no breaker and
// its position stays.
TEST(Trend, ASourceColumnNamesTheBreakerAndTheColumnsReadAsWithoutIt)
{
    Trend saved;
    record(saved);
    const QString longType = QString(200, QChar(0x00e4));  // 400 bytes of UTF-8
    const struct {
        const char* what;
        trendchart::RecordingSource source;
        QString typeRead;
    } cases[] = {
        {"a breaker", {QStringLiteral("QP3 400A-QP"), 41377}, QStringLiteral("QP3 400A-QP")},
        {"a type longer than a file holds", {longType, -5}, longType.left(128)},
        // 254 bytes, then a character of four that would end beyond the limit.
        {"a type cut before a character of four bytes", {QString(254, QLatin1Char('k')) + QStringLiteral("\U0001F980z"), 3},
         QString(254, QLatin1Char('k'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool sharedTime : {true, false}) {
            SCOPED_TRACE(sharedTime);
            const QByteArray bytes = save(saved, sharedTime, c.source);

            QBuffer file;
            file.setData(bytes);
            file.open(QIODevice::ReadOnly);
            const std::optional<trendchart::RecordingSource> read = trendchart::readSourceColumn(file);
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->type, c.typeRead);
            EXPECT_EQ(read->serial, c.source.serial);
            // Read by the column calls alone, from the start of the file.
            Trend loaded;
            EXPECT_EQ(loadColumns(*loaded.recording(), bytes, sharedTime), 10u);
            for (int k = 0; k < Trend::kCurveCount; ++k)
                EXPECT_EQ(pointsOf(loaded, k), pointsOf(saved, k)) << k;
        }
    }
    // A breaker without a type is no source a file could name.
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    EXPECT_EQ(vbErrorNumber([&] { trendchart::writeSourceColumn(none, {QString(), 1}); }), 5);
    EXPECT_TRUE(none.data().isEmpty());
    QBuffer plain;
    plain.setData(save(saved, true));
    plain.open(QIODevice::ReadOnly);
    EXPECT_FALSE(trendchart::readSourceColumn(plain).has_value());
    EXPECT_EQ(plain.pos(), 0);
}

// A file the chart cannot use gives error 321 saying what is wrong, and leaves every curve as it
// was; a count far beyond the file's size is refused without reserving room for it.
TEST(Trend, BadTrendFilesAreRefusedWithAReason)
{
    const qint64 t0 = 3'974'400'000'000;
    const QByteArray good = column(2, 0, {{t0, 1000, 3}}, {1, 2, 3});
    QByteArray hugeCount = good;
    qToLittleEndian<quint32>(0x7fffffff, hugeCount.data() + 8);
    qToLittleEndian<quint32>(1, hugeCount.data() + 12);
    std::vector<float> many(3000, 1.5f);
    many[2499] = INFINITY;
    QByteArray hugeRun = column(2, 0, {{t0, 1000, 3}}, {1, 2, 3});
    qToLittleEndian<quint32>(0x7fffffff, hugeRun.data() + 8);
    qToLittleEndian<quint32>(0x7fffffff, hugeRun.data() + 16 + 16);
    QByteArray reserved = good;
    reserved[7] = 1;

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"not a trend file", QByteArray("<?xml version=\"1.0\"?><project/>"), "no trend column"},
        {"later version", column(2, 0, {{t0, 1000, 3}}, {1, 2, 3}, 2), "version 2"},
        {"unknown kind", column(5, 0, {{t0, 1000, 3}}, {1, 2, 3}), "kind 5"},
        {"source column of a curve", sourceColumn(7, "QP3", 1) + good, "curve number 1"},
        {"source type too long", sourceColumn(7, QByteArray(257, 'x')) + good, "names a type of 257 bytes"},
        {"source without a type", sourceColumn(7, QByteArray()) + good, "names a type of 0 bytes"},
        {"source type not UTF-8", sourceColumn(7, QByteArray("QP3 \xe4 400")) + good, "is not UTF-8 text"},
        {"source cut in its type", sourceColumn(7, "QP3", 0, 9), "ends inside"},
        {"curve 5", column(2, 5, {{t0, 1000, 3}}, {1, 2, 3}), "curve number 5"},
        {"reserved byte not 0", reserved, "the reserved byte of the column head at byte 0 is 1, not 0"},
        {"cut in the head", good.left(10), "ends inside"},
        {"cut in the values", good.left(good.size() - 2), "ends inside"},
        {"value infinite", column(2, 0, {{t0, 1000, 3}}, {1, INFINITY, 3}), "point 2"},
        {"last value infinite", column(2, 0, {{t0, 1000, 3}}, {1, 2, -INFINITY}), "point 3"},
        {"infinite value in a later part", column(2, 0, {{t0, 1000, 3000}}, many), "point 2500"},
        {"times out of order", column(2, 0, {{t0, 1000, 2}, {t0, 1000, 1}}, {1, 2, 3}), "out of order"},
        {"negative step", column(2, 0, {{t0, -1000, 3}}, {1, 2, 3}), "out of range"},
        {"step overflows", column(2, 0, {{t0, 0x4000000000000000, 3}}, {1, 2, 3}), "out of range"},
        {"huge count, few bytes", hugeCount, "hold 3 of"},
        {"huge run, few bytes", hugeRun, "ends inside"},
        // A source column stands first and a unit column first or right after it, each once.
        {"source after the unit column", unitColumn() + sourceColumn(7, "QP3") + good,
         "the column at byte 24 is a source column, which only the first column"},
        {"second source column", sourceColumn(7, "QP3") + sourceColumn(8, "QP4") + good,
         "the column at byte 19 is a second source column, after the one at byte 0"},
        {"unit after a time column", column(1, 0, {{t0, 1000, 3}}, {}) + unitColumn() + good,
         "the column at byte 36 is a unit column after the time or value column at byte 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trendchart::TrendRecording r;
        r.append(0, trendMs(kStart), 42);
        QBuffer file;
        file.setData(c.bytes);
        file.open(QIODevice::ReadOnly);
        QString why;
        EXPECT_EQ(vbErrorNumber([&] { trendchart::readValueColumn(file, 0, r.curveSet()); }, &why), Trend::kErrBadFile);
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
        EXPECT_EQ(r.curve(0).size(), 1u);
    }
}

// The column calls judge a source or unit column by the whole file in front of it, also where the
// calls before read those columns: one behind the time column an earlier call read is refused,
// and the curve is left as it was.
TEST(Trend, ColumnCallsJudgeASourceOrUnitColumnByTheColumnsReadBefore)
{
    const qint64 t0 = 3'974'400'000'000;
    const QByteArray time = column(1, 0, {{t0, 1000, 3}}, {});
    const QByteArray values = column(2, 0, {{t0, 1000, 3}}, {1, 2, 3});
    const QByteArray source = sourceColumn(7, "QP3");
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;  // none: curve 0 loads its 3 points
    };
    const Case cases[] = {
        {"source and unit in their places", source + unitColumn() + time + values, nullptr},
        {"unit after the time column", time + unitColumn() + values,
         "the column at byte 36 is a unit column after the time or value column at byte 0"},
        {"unit after the source and the time column", source + time + unitColumn() + values,
         "the column at byte 55 is a unit column after the time or value column at byte 19"},
        {"source after the unit and the time column", unitColumn() + time + source + values,
         "the column at byte 60 is a source column, which only the first column"},
        {"second source after the time column", source + time + source + values,
         "the column at byte 55 is a second source column, after the one at byte 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer file;
        file.setData(c.bytes);
        file.open(QIODevice::ReadOnly);
        trendchart::TrendRecording r;
        r.append(0, trendMs(kStart), 42);
        (void)trendchart::readSourceColumn(file);
        (void)trendchart::readUnitColumn(file);
        ASSERT_EQ(trendchart::readTimeColumn(file, 0, r.curveSet()), 3u);
        QString why;
        const int error = vbErrorNumber([&] { trendchart::readValueColumn(file, 0, r.curveSet()); }, &why);
        if (!c.reason) {
            EXPECT_EQ(error, 0) << why.toStdString();
            EXPECT_EQ(r.curve(0).size(), 3u);
            continue;
        }
        EXPECT_EQ(error, Trend::kErrBadFile);
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
        EXPECT_EQ(r.curve(0).size(), 1u);
    }
}

TEST(Trend, EmptyFileLoadsNothingAndUnwritableFileIsAnError)
{
    Trend t;
    record(t);
    trendchart::TrendRecording& r = *t.recording();
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    EXPECT_EQ(trendchart::readTimeColumn(empty, 0, r.curveSet()), 0u);
    EXPECT_EQ(r.curve(0).size(), 10u);

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_EQ(vbErrorNumber([&] { trendchart::writeValueColumn(readOnly, 0, r.curve(0)); }), Trend::kErrWrite);
    QBuffer refused;
    refused.open(QIODevice::ReadOnly);
    EXPECT_EQ(vbErrorNumber([&] { trendchart::writeRecording(refused, r, {0x1f, true, std::nullopt}); }), Trend::kErrWrite);
}

namespace {

QImage drawn(const Trend& t, QSize size = QSize(400, 300))
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    t.DrawTo(p, img.rect());
    return img;
}

} // namespace

// A single spike among a hundred thousand points still shows when they share pixel columns: each
// column draws its lowest and highest value. A hidden curve is not drawn.
TEST(Trend, DrawingKeepsTheExtremesOfEveryPixelColumn)
{
    Trend t;
    t.setTrendBackColor(Qt::white);
    t.setAxisVisibleMin(0, 0);
    t.setAxisVisibleMax(0, 100);
    t.setCurveVisible(1, false);
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        addTrendSample(t, kStart + i * kSecond, {{0, i == n / 2 ? 95 : 10}, {1, 95}});
    t.setWindowStart(kStart);
    t.setWindowEnd(kStart + (n - 1) * kSecond);
    const QImage img = drawn(t);
    const QColor red = Trend::CurveColor(0);
    const QColor green = Trend::CurveColor(1);
    // The upper tenth of the chart holds only the spike; I2 at 95 is hidden.
    EXPECT_GT(countColour(img, red, 0, 399, 0, 60), 3);
    EXPECT_EQ(countColour(img, green, 0, 399, 0, 299), 0);
    t.setCurveVisible(1, true);
    EXPECT_GT(countColour(drawn(t), green, 0, 399, 0, 299), 100);
}

// While LockUpdate is on, the widget keeps showing its last picture; switching it off draws anew.
TEST(Trend, LockUpdateHoldsThePicture)
{
    Trend t;
    t.resize(400, 300);
    t.setAxisVisibleMax(0, 100);
    t.setWindowStart(kStart);
    t.setWindowEnd(kStart + 60 * kSecond);
    const QImage before = t.grab().toImage();
    t.setLockUpdate(true);
    for (int i = 0; i < 60; ++i)
        addTrendSample(t, kStart + i * kSecond, {{0, 50}});
    EXPECT_EQ(t.grab().toImage(), before);
    t.setLockUpdate(false);
    EXPECT_NE(t.grab().toImage(), before);
}

// A chart on screen filled point by point repaints once the event loop runs, and once only;
// while LockUpdate is on it does not repaint at all.
TEST(Trend, ShownChartRepaintsOnceAfterABulkFill)
{
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    Trend t;
    t.resize(400, 300);
    t.setWindowStart(kStart);
    t.setWindowEnd(kStart + 3000 * kSecond);
    t.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t, 60000));
    t.installEventFilter(&counter);
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked);
        t.setLockUpdate(locked);
        testsupport::spin(50);
        counter.paints = 0;
        for (int i = 0; i < 3000; ++i)
            addTrendSample(t, kStart + i * kSecond, {{0, double(i % 100)}});
        EXPECT_EQ(counter.paints, 0);  // nothing drawn inside the fill
        if (!locked) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return counter.paints > 0; }));
        }
        testsupport::spin(200);
        EXPECT_EQ(counter.paints, locked ? 0 : 1);
        t.recording()->clear();
        t.RecordingGrew();
    }
}

// Printing leaves the screen chart as it was whether drawing works or fails: its colours, buttons,
// scales, view state and redrawing come back.
TEST(Trend, PrintingAlwaysRestoresTheScreenChart)
{
    for (bool painterWorks : {true, false}) {
        SCOPED_TRACE(painterWorks);
        Trend t;
        record(t);
        t.setTrendBackColor(QColor(0, 0, 64));
        t.setFollow(Trend::FollowScroll);
        QImage page(600, 400, QImage::Format_ARGB32);
        QPainter painter;
        if (painterWorks)
            painter.begin(&page);
        const int err = vbErrorNumber([&] { t.PrintTo(painter, QRect(60, 40, 480, 320)); });
        EXPECT_EQ(err, painterWorks ? 0 : Trend::kErrPrinter);
        EXPECT_FALSE(t.LockUpdate());
        EXPECT_EQ(t.TrendBackColor(), QColor(0, 0, 64));
        EXPECT_EQ(t.DisplayState(), static_cast<int>(Trend::FollowScroll));
        EXPECT_EQ(t.BackColor(), QColor(240, 240, 240));
        EXPECT_TRUE(t.CurveButtons());
        EXPECT_TRUE(t.FollowModeButtons());
        EXPECT_TRUE(t.DockingScales());
        EXPECT_TRUE(t.findChild<QToolButton*>(QStringLiteral("curveButton_0"))->isVisibleTo(&t));
        if (painterWorks) {
            painter.end();
            // The chart area was printed white, not in the screen colour.
            EXPECT_EQ(countColour(page, QColor(0, 0, 64), 0, 599, 0, 399), 0);
            EXPECT_GT(countColour(page, Trend::CurveColor(0), 60, 540, 40, 360), 0);
        }
    }
}

// The curve buttons switch their curve and tell the page; a curve not offered has no button. The
// follow buttons choose the follow mode; their tooltips follow the user language.
TEST(Trend, ButtonsSwitchCurvesAndFollowMode)
{
    Trend t;
    t.resize(600, 300);
    t.show();
    QSignalSpy spy(&t, &Trend::CurveVisibleChanged);
    auto* i2 = t.findChild<QToolButton*>(QStringLiteral("curveButton_1"));
    ASSERT_NE(i2, nullptr);
    QTest::mouseClick(i2, Qt::LeftButton);
    EXPECT_FALSE(t.CurveVisible(1));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_FALSE(spy.at(0).at(1).toBool());
    t.setCurveVisible(1, true);
    EXPECT_TRUE(i2->isChecked());
    EXPECT_EQ(spy.count(), 1);

    auto* ig = t.findChild<QToolButton*>(QStringLiteral("curveButton_4"));
    t.setCurveEnabled(4, false);
    EXPECT_FALSE(ig->isVisible());
    t.setCurveEnabled(4, true);
    t.setCurveButtons(false);
    EXPECT_FALSE(ig->isVisible());

    auto* scroll = t.findChild<QToolButton*>(QStringLiteral("followScrollButton"));
    QTest::mouseClick(scroll, Qt::LeftButton);
    EXPECT_EQ(t.Follow(), Trend::FollowScroll);
    QTest::mouseClick(scroll, Qt::LeftButton);
    EXPECT_EQ(t.Follow(), Trend::FollowOff);

    const QString english = scroll->toolTip();
    t.setUserLanguage(7);
    EXPECT_NE(scroll->toolTip(), english);
    t.setUserLanguage(9);
    EXPECT_EQ(scroll->toolTip(), english);
}

// With the ruler on, the mouse over the chart shows the ruler; with it off the picture stays.
TEST(Trend, RulerFollowsTheMouseOnlyWhenSwitchedOn)
{
    Trend t;
    t.resize(500, 300);
    t.setWindowStart(kStart);
    t.setWindowEnd(kStart + 10 * kSecond);
    t.setAxisVisibleMax(0, 1000);
    record(t);
    t.show();
    const QImage plain = t.grab().toImage();
    QTest::mouseMove(&t, QPoint(250, 150));
    EXPECT_EQ(t.grab().toImage(), plain);
    t.setRulerWindow(true);
    QTest::mouseMove(&t, QPoint(251, 150));
    EXPECT_NE(t.grab().toImage(), plain);
    t.setRulerWindow(false);
    EXPECT_EQ(t.grab().toImage(), plain);
}

// The ruler shows a curve's value only within the time it was recorded: before its first point
// and after its last nothing stands for it (a link that ended recorded nothing more).
TEST(Trend, RulerShowsValuesOnlyWithinTheRecordedTime)
{
    Trend t;
    record(t);
    const auto texts = [&](double days) { return t.RulerText(std::llround(days * 86400000.0), days); };
    const auto values = [&](double days) { return texts(days).size() - 1; };
    EXPECT_EQ(values(kStart - kSecond), 0);
    EXPECT_EQ(values(kStart + 4.5 * kSecond), Trend::kCurveCount);
    EXPECT_TRUE(texts(kStart + 4.5 * kSecond).at(1).endsWith(QStringLiteral(": 4")));
    EXPECT_EQ(values(kStart + 9 * kSecond), Trend::kCurveCount);
    EXPECT_EQ(values(kStart + 9.01 * kSecond), 0);
    EXPECT_EQ(values(kStart + 60 * kSecond), 0);
}

namespace {

// The row holding the most pixels of that colour.
int busiestRow(const QImage& img, const QColor& colour)
{
    int best = -1;
    int most = 0;
    for (int y = 0; y < img.height(); ++y) {
        const int n = countColour(img, colour, 0, img.width() - 1, y, y);
        if (n > most) {
            most = n;
            best = y;
        }
    }
    return best;
}

} // namespace

// Limit lines lie on their curve's own value axis: 50 on a 0-100 axis and 100 on a 0-200 axis
// are the same height. They are drawn only once set, and not for a hidden curve.
TEST(Trend, LimitLinesLieOnTheirCurvesAxis)
{
    Trend t;
    t.setAxisVisibleMax(0, 100);
    t.setAxisVisibleMax(1, 200);
    const QColor i1 = Trend::CurveColor(0);
    const QColor in = Trend::CurveColor(3);
    EXPECT_EQ(busiestRow(drawn(t), i1), -1);
    t.setCurveAuxLine1(0, 50);
    t.setCurveAuxLine2(0, 500);  // above the axis: not drawn
    const QImage img = drawn(t);
    const int row = busiestRow(img, i1);
    ASSERT_GT(row, 0);
    EXPECT_EQ(countColour(img, i1, 0, img.width() - 1, 0, row - 3), 0);
    t.setCurveVisible(0, false);
    t.setCurveAuxLine1(3, 100);
    t.setCurveAuxLine2(3, 100);
    EXPECT_NEAR(busiestRow(drawn(t), in), row, 1);
    t.setCurveVisible(3, false);
    const QImage hidden = drawn(t);
    EXPECT_LT(countColour(hidden, in, 0, hidden.width() - 1, row - 1, row + 1), 10);  // the scale's own pixels
}
