// The trend recording as a value: its unit travels through a trend file with its gaps, the file's
// unit column is read only within its limits, the scale and lines are the recording's, and a gap
// is drawn as a break in the curve.

#include "platform/vb.h"
#include "testsupport/vberror.h"
#include "charttest.h"
#include "trend_chart/trendchart.h"
#include "trend_chart/trendfile.h"
#include "trend_chart/trendrecording.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using charttest::countColour;
using charttest::kSecond;
using charttest::kStart;
using testsupport::vbErrorNumber;

namespace {

constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

trendchart::RecordedUnit unitA()
{
    trendchart::RecordedUnit u;
    u.source = trendchart::RecordingSource{QStringLiteral("QP3 400A-QP"), 0xA1A1};
    u.setup.ratedCurrent = 400;
    u.setup.irFactor = 0.6f;
    u.setup.curves = 0x0f;
    u.setup.relative = false;
    u.setup.samplingRate = 5;
    return u;
}

// A unit column with these fields, as the file keeps it.
QByteArray unitColumn(quint32 in, float ir, quint8 curves, quint8 mode, quint16 rate, quint32 length = 8, char curveByte = 0)
{
    QByteArray b("KTRC");
    b.append(char(1)).append(char(4)).append(curveByte).append('\0');
    char u[16];
    qToLittleEndian<quint32>(in, u);
    qToLittleEndian<quint32>(length, u + 4);
    qToLittleEndian<float>(ir, u + 8);
    u[12] = char(curves);
    u[13] = char(mode);
    qToLittleEndian<quint16>(rate, u + 14);
    b.append(u, 16);
    return b;
}

} // namespace

// A recording made on unit A with gaps (samples without a value) is saved and read back with A's
// In, Ir, curves, mode and interval, and every gap where it was: never a number.
TEST(TrendRecording, ItsUnitAndGapsTravelThroughTheTrendFile)
{
    trendchart::TrendRecording rec;
    rec.setUnit(unitA());
    const std::vector<float> values{240, kGap, 300, kGap, kGap, 360};
    for (std::size_t i = 0; i < values.size(); ++i)
        rec.curve(0).append(int64_t(i) * 1000, values[i]);

    QBuffer file;
    file.open(QIODevice::WriteOnly);
    trendchart::writeSourceColumn(file, *rec.unit().source);
    trendchart::writeUnitColumn(file, rec.unit().setup);
    trendchart::writeTimeColumn(file, 0, rec.curve(0));
    trendchart::writeValueColumn(file, 0, rec.curve(0));
    file.close();

    trendchart::TrendRecording back;
    file.open(QIODevice::ReadOnly);
    trendchart::RecordedUnit unit;
    unit.source = trendchart::readSourceColumn(file);
    const std::optional<trendchart::RecordingSetup> setup = trendchart::readUnitColumn(file);
    ASSERT_TRUE(setup);
    unit.setup = *setup;
    EXPECT_EQ(unit, unitA());
    EXPECT_EQ(trendchart::readTimeColumn(file, 0, back.curveSet()), values.size());
    trendchart::readValueColumn(file, 0, back.curveSet());
    ASSERT_EQ(back.curve(0).size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::isnan(back.curve(0).valueAt(i)), std::isnan(values[i]));
        if (!std::isnan(values[i])) {
            EXPECT_EQ(back.curve(0).valueAt(i), values[i]);
        }
    }
    // One evenly spaced run: a gap keeps its time.
    EXPECT_EQ(back.curve(0).runs().size(), 1u);
    // The extremes pass over the gaps; a stretch of gaps alone has none.
    const trendchart::MinMax all = back.curve(0).minMax(0, values.size());
    EXPECT_EQ(all.min, 240);
    EXPECT_EQ(all.max, 360);
    const trendchart::MinMax gaps = back.curve(0).minMax(3, 5);
    EXPECT_FALSE(gaps.min <= gaps.max);

    // A file of an earlier build has no unit column: nothing is read, the position stays.
    QBuffer old;
    old.setData(QByteArray());
    old.open(QIODevice::WriteOnly);
    trendchart::writeTimeColumn(old, 0, rec.curve(0));
    old.close();
    old.open(QIODevice::ReadOnly);
    EXPECT_FALSE(trendchart::readUnitColumn(old));
    EXPECT_EQ(old.pos(), 0);
}

// What a recording writes reads back, at the edges of what the reader refuses: two samples in one
// second of the recording's clock (a run with a step of 0), and in the shared layout a curve that
// joined later (its value column shorter than the time column of the first curve); three points at
// one time are refused.
TEST(TrendRecording, WhatARecordingWritesReadsBackAtTheEdgesOfItsTimes)
{
    trendchart::TrendRecording rec;
    trendchart::RecordedUnit unit = unitA();
    unit.setup.curves = 0x0f;
    rec.setUnit(unit);
    for (int i = 0; i < 4; ++i) {
        const int64_t ms = i == 1 ? 0 : int64_t(i) * 1000;  // the second sample in the first one's second
        for (int c = 0; c < 4; ++c)
            if (c < 3 || i >= 2)
                rec.curve(c).append(ms, float(100 + c));
    }
    ASSERT_EQ(rec.curve(0).runs().front().stepMs, 0);
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared);
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        trendchart::writeRecording(file, rec, {0x0f, shared, {}});
        file.close();
        file.open(QIODevice::ReadOnly);
        trendchart::TrendRecording back;
        const trendchart::ReadRecording read = trendchart::readRecording(file, back, 0x07);
        EXPECT_EQ(read.held, 0x0f);
        EXPECT_EQ(back.curve(0).size(), 4u);
        EXPECT_EQ(back.curve(3).size(), 2u);
    }

    trendchart::TrendSeries three;
    for (int i = 0; i < 3; ++i)
        three.append(5000, 100);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    trendchart::writeTimeColumn(file, 0, three);
    trendchart::writeValueColumn(file, 0, three);
    file.close();
    file.open(QIODevice::ReadOnly);
    trendchart::TrendRecording back;
    try {
        trendchart::readRecording(file, back, 0x07);
        ADD_FAILURE() << "three points at one time were read";
    } catch (const trendchart::TrendFileError& e) {
        EXPECT_EQ(e.cause(), trendchart::TrendFileError::Cause::RunStep);
        EXPECT_EQ(e.column(), 0);
    }
}

namespace {

// A time run as a file holds it: first time, step, point count.
struct FileRun {
    int64_t start;
    int64_t step;
    uint32_t count;
};

// A time column (kind 1) or a value column (kind 2, every value 50) of curve c with these runs.
QByteArray runsColumn(char kind, int c, const std::vector<FileRun>& runs)
{
    uint32_t points = 0;
    for (const FileRun& r : runs)
        points += r.count;
    QByteArray b("KTRC");
    b.append(char(1)).append(kind).append(char(c)).append('\0');
    char n[8];
    qToLittleEndian<quint32>(points, n);
    qToLittleEndian<quint32>(quint32(runs.size()), n + 4);
    b.append(n, 8);
    for (const FileRun& r : runs) {
        char raw[20];
        qToLittleEndian<qint64>(r.start, raw);
        qToLittleEndian<qint64>(r.step, raw + 8);
        qToLittleEndian<quint32>(r.count, raw + 16);
        b.append(raw, 20);
    }
    for (uint32_t i = 0; kind == 2 && i < points; ++i) {
        char v[4];
        qToLittleEndian<float>(50.f, v);
        b.append(v, 4);
    }
    return b;
}
QByteArray timeColumn(int c, const std::vector<FileRun>& runs) { return runsColumn(1, c, runs); }
QByteArray valueColumn(int c, const std::vector<FileRun>& runs) { return runsColumn(2, c, runs); }

} // namespace

// A trend file is judged by its times, not by how its runs split them: three points at one time
// are refused within one run or over several; a value column holds the times of its curve's time
// column, before or after it, split into the same runs or others; a curve has one value column,
// and a file one unit column. A file keeps its source column first and its unit column first or
// right after it, each once: either one elsewhere is refused by name, never read as a file
// without it.
TEST(TrendRecording, AFileIsJudgedByItsTimesNotByItsRuns)
{
    using Cause = trendchart::TrendFileError::Cause;
    const QByteArray unit = unitColumn(400, 0.6f, 0x1f, 0, 1);
    QBuffer sourceFile;
    sourceFile.open(QIODevice::WriteOnly);
    trendchart::writeSourceColumn(sourceFile, *unitA().source);
    const QByteArray source = sourceFile.data();
    const std::vector<FileRun> even{{0, 1000, 4}};
    struct Refusal {
        Cause cause;
        qint64 column;   // bytes after the lead
        qint64 first;
        qint64 second = 0;
    };
    struct Case {
        const char* what;
        QByteArray columns;
        std::optional<Refusal> refusal;  // none: it loads, with 4 points on curve 0
        int64_t lastMs = 3000;           // of the points loaded
        QByteArray lead = unitColumn(400, 0.6f, 0x1f, 0, 1);  // the columns in front of them
    };
    const QByteArray evenTime = timeColumn(0, even);
    const QByteArray evenValues = valueColumn(0, even);
    const Case cases[] = {
        {"three points at one time over two runs", timeColumn(0, {{0, 0, 2}, {0, 1000, 2}}) + valueColumn(0, {{0, 0, 2}, {0, 1000, 2}}),
         Refusal{Cause::RunStep, 0, 2}},
        {"three points at one time in three runs of one", timeColumn(0, {{0, 0, 1}, {0, 0, 1}, {0, 1000, 2}}),
         Refusal{Cause::RunStep, 0, 3}},
        {"three points at one time at the end of a run and in the next", timeColumn(0, {{0, 1000, 2}, {1000, 0, 2}}),
         Refusal{Cause::RunStep, 0, 2}},
        {"two points at one time over two runs", timeColumn(0, {{0, 1000, 2}, {1000, 1000, 2}}) + valueColumn(0, {{0, 1000, 2}, {1000, 0, 1}, {2000, 0, 1}}),
         std::nullopt, 2000},
        {"values split into two runs", evenTime + valueColumn(0, {{0, 1000, 2}, {2000, 1000, 2}}), std::nullopt},
        {"times split into two runs", timeColumn(0, {{0, 1000, 1}, {1000, 1000, 3}}) + evenValues, std::nullopt},
        {"values in runs of one point", evenTime + valueColumn(0, {{0, 0, 1}, {1000, 0, 1}, {2000, 0, 1}, {3000, 7, 1}}),
         std::nullopt},
        {"values before their time column", evenValues + timeColumn(0, {{0, 1000, 3}, {3000, 0, 1}}), std::nullopt},
        {"values at other times", evenTime + valueColumn(0, {{0, 1000, 3}, {4000, 0, 1}}),
         Refusal{Cause::TimesDiffer, evenTime.size(), 4, 0}},
        {"values at other times before their time column", evenValues + timeColumn(0, {{0, 2000, 4}}),
         Refusal{Cause::TimesDiffer, 0, 4, evenValues.size()}},
        {"a second value column of I1", evenTime + evenValues + evenValues,
         Refusal{Cause::CurveTwice, evenTime.size() + evenValues.size(), 0}},
        {"a second value column of Ig", evenTime + evenValues + valueColumn(4, even) + valueColumn(4, even),
         Refusal{Cause::CurveTwice, evenTime.size() + 2 * evenValues.size(), 4}},
        // A file has one unit column: a second one, wherever it stands, is refused naming both (the
        // first begins at byte 0).
        {"a second unit column after the curves", evenTime + evenValues + unitColumn(250, 0.8f, 0x07, 1, 60),
         Refusal{Cause::UnitTwice, evenTime.size() + evenValues.size(), 0}},
        {"a second unit column right after the first", unit + evenTime + evenValues, Refusal{Cause::UnitTwice, 0, 0}},
        // The source column stands first, the unit column next, both before the curves' columns.
        {"a source and a unit column in their places", evenTime + evenValues, std::nullopt, 3000, source + unit},
        {"no source and no unit column (an earlier build's file)", evenTime + evenValues, std::nullopt, 3000, QByteArray()},
        {"a source column after the unit column", source + evenTime + evenValues, Refusal{Cause::SourceNotFirst, 0, 0}},
        {"a source column after the curves", evenTime + evenValues + source,
         Refusal{Cause::SourceNotFirst, evenTime.size() + evenValues.size(), 0}},
        {"a second source column right after the first", source + unit + evenTime + evenValues,
         Refusal{Cause::SourceTwice, 0, 0}, 3000, source},
        {"a second source column after the curves", evenTime + evenValues + source,
         Refusal{Cause::SourceTwice, evenTime.size() + evenValues.size(), 0}, 3000, source + unit},
        {"the unit column after the time column", evenTime + unit + evenValues,
         Refusal{Cause::UnitAfterCurves, evenTime.size(), 0}, 3000, QByteArray()},
        {"the unit column after the curves of another unit's file", evenTime + evenValues + unit,
         Refusal{Cause::UnitAfterCurves, evenTime.size() + evenValues.size(), source.size()}, 3000, source},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 first = c.lead.size();  // the byte where the columns after the lead begin
        QBuffer file;
        file.setData(c.lead + c.columns);
        file.open(QIODevice::ReadOnly);
        trendchart::TrendRecording back;
        back.curve(0).append(0, 1);  // what a refusal leaves as it was
        try {
            const trendchart::ReadRecording read = trendchart::readRecording(file, back, 0x07);
            EXPECT_FALSE(c.refusal) << "loaded";
            EXPECT_EQ(back.curve(0).size(), 4u);
            if (back.curve(0).size() == 4u) {
                EXPECT_EQ(back.curve(0).timeAt(3), c.lastMs);
            }
            EXPECT_TRUE(read.held & 1);
        } catch (const trendchart::TrendFileError& e) {
            if (!c.refusal) {
                ADD_FAILURE() << "refused: " << e.description().toStdString();
                continue;
            }
            EXPECT_EQ(e.cause(), c.refusal->cause) << e.description().toStdString();
            EXPECT_EQ(e.column(), first + c.refusal->column);
            EXPECT_EQ(e.first(), c.refusal->first);
            if (c.refusal->cause == Cause::TimesDiffer) {
                EXPECT_EQ(e.second(), first + c.refusal->second);
            }
            EXPECT_EQ(back.curve(0).size(), 1u);
        }
    }
}

// A recording saved with I1 hidden keeps one shared time column numbered as curve 0's, the column
// a reader asks for to fit its window, and I2 and I3 in their own value columns.
TEST(TrendRecording, TheSharedTimeColumnIsCurve0sWhicheverCurvesAreKept)
{
    trendchart::TrendRecording rec;
    rec.setUnit(unitA());
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i)
            rec.curve(c).append(int64_t(i) * 1000, float(100 * c + i));
    trendchart::RecordingLayout layout;
    layout.kept = 0x06;  // I2 and I3
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    trendchart::writeRecording(file, rec, layout);
    file.close();

    file.open(QIODevice::ReadOnly);
    ASSERT_TRUE(trendchart::readUnitColumn(file));
    trendchart::TrendRecording back;
    EXPECT_EQ(trendchart::readTimeColumn(file, 0, back.curveSet()), 4u);
    trendchart::readValueColumn(file, 2, back.curveSet());
    EXPECT_EQ(back.curve(0).size(), 0u);
    ASSERT_EQ(back.curve(1).size(), 4u);
    ASSERT_EQ(back.curve(2).size(), 4u);
    EXPECT_EQ(back.curve(2).timeAt(3), 3000);
    EXPECT_EQ(back.curve(2).valueAt(3), 203.f);

    // The program reads it back whole: I2 and I3 with their times, no I1.
    file.seek(0);
    trendchart::TrendRecording whole;
    const trendchart::ReadRecording read = trendchart::readRecording(file, whole, 0x07);
    EXPECT_EQ(read.held, 0x06);
    EXPECT_EQ(whole.curve(0).size(), 0u);
    for (int c = 1; c < 3; ++c) {
        ASSERT_EQ(whole.curve(c).size(), 4u);
        EXPECT_EQ(whole.curve(c).timeAt(3), 3000);
    }
}

// Every field of the unit column is read within its limits: the edges are taken, one step past
// them the file is refused naming the field; the columns after it are passed over by the reads.
TEST(TrendRecording, TheUnitColumnIsReadWithinItsLimits)
{
    using F = trendchart::TrendFileError;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Edge {
        const char* name;
        QByteArray bytes;
        int field;  // 0: taken
    };
    const Edge edges[] = {
        {"smallest", unitColumn(0, 0, 0x07, 0, 1), 0},
        {"largest", unitColumn(100000, 100, 0x1f, 1, 3600), 0},
        {"Ir not available", unitColumn(160, nan, 0x07, 1, 60), 0},
        {"In too large", unitColumn(100001, 1, 0x07, 0, 1), F::RatedCurrentField},
        {"longer body", unitColumn(160, 1, 0x07, 0, 1, 9), F::LengthField},
        {"Ir negative", unitColumn(160, -0.5f, 0x07, 0, 1), F::IrField},
        {"Ir above 100", unitColumn(160, 100.5f, 0x07, 0, 1), F::IrField},
        {"Ir infinite", unitColumn(160, INFINITY, 0x07, 0, 1), F::IrField},
        {"a sixth curve", unitColumn(160, 1, 0x27, 0, 1), F::CurvesField},
        // Every unit has I1 to I3: a column that flags none of them, or leaves one out, names no
        // unit a recording could have been made on.
        {"no curve", unitColumn(160, 1, 0x00, 0, 1), F::CurvesField},
        {"without I2", unitColumn(160, 1, 0x1d, 0, 1), F::CurvesField},
        {"unknown mode", unitColumn(160, 1, 0x07, 2, 1), F::ModeField},
        {"interval 0", unitColumn(160, 1, 0x07, 0, 0), F::RateField},
        {"interval 3601", unitColumn(160, 1, 0x07, 0, 3601), F::RateField},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        QBuffer file;
        file.setData(e.bytes);
        file.open(QIODevice::ReadOnly);
        try {
            const std::optional<trendchart::RecordingSetup> setup = trendchart::readUnitColumn(file);
            EXPECT_EQ(e.field, 0);
            EXPECT_TRUE(setup);
            EXPECT_TRUE(file.atEnd());
        } catch (const F& error) {
            EXPECT_EQ(error.cause(), F::Cause::UnitField);
            EXPECT_EQ(error.first(), e.field);
        }
    }
    // A unit column names no curve, and one cut short is refused.
    for (const QByteArray& bytes : {unitColumn(160, 1, 7, 0, 1, 8, 2), unitColumn(160, 1, 7, 0, 1).left(20)}) {
        QBuffer file;
        file.setData(bytes);
        file.open(QIODevice::ReadOnly);
        EXPECT_EQ(vbErrorNumber([&] { trendchart::readUnitColumn(file); }), 321);
    }
    // Passed over by the column reads, as a source column is.
    trendchart::TrendSeries s;
    s.append(0, 1.5f);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    trendchart::writeUnitColumn(file, unitA().setup);
    trendchart::writeValueColumn(file, 0, s);
    file.close();
    file.open(QIODevice::ReadOnly);
    trendchart::TrendRecording rec;
    trendchart::readValueColumn(file, 0, rec.curveSet());
    EXPECT_EQ(rec.curve(0).size(), 1u);
}

// The scale and the limit lines are the recording's own: absolute on its In and Ir, none where
// its Ir was not available, percent of Ir in relative mode; the curves are those its unit has.
TEST(TrendRecording, ScaleLinesAndCurvesAreTheRecordings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool relative;
        int in;
        float ir;
        double axisMax, visibleMax, line1, line2;
    };
    const Case cases[] = {
        {"A absolute", false, 400, 0.6f, 6000, 600, 168, 240},
        {"B absolute", false, 160, 1.0f, 2400, 240, 112, 160},
        {"no Ir setting: lines at In", false, 160, 0, 2400, 240, 112, 160},
        {"relative", true, 400, 0.6f, 1500, 150, 70, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trendchart::TrendRecording rec;
        trendchart::RecordedUnit u = unitA();
        u.setup.relative = c.relative;
        u.setup.ratedCurrent = c.in;
        u.setup.irFactor = c.ir;
        rec.setUnit(u);
        const trendchart::RecordingScale s = rec.scale();
        EXPECT_DOUBLE_EQ(s.axisMax, c.axisMax);
        EXPECT_DOUBLE_EQ(s.visibleMax, c.visibleMax);
        EXPECT_NEAR(s.auxLine1, c.line1, 1e-3);
        EXPECT_NEAR(s.auxLine2, c.line2, 1e-3);
    }
    trendchart::TrendRecording rec;
    trendchart::RecordedUnit u = unitA();
    u.setup.irFactor = nan;
    rec.setUnit(u);
    EXPECT_FALSE(rec.irAvailable());
    EXPECT_TRUE(std::isnan(rec.scale().auxLine1));
    EXPECT_TRUE(std::isnan(rec.scale().auxLine2));
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(rec.curveOffered(c), c < 4) << c;
    EXPECT_TRUE(std::isnan(trendchart::TrendRecording::sampleValue(std::nullopt)));
}

// The chart draws the recording it is given: a gap breaks the curve, nothing is drawn across it,
// and the ruler shows no value in it.
TEST(TrendRecording, TheChartDrawsTheRecordingAndBreaksItsCurvesAtGaps)
{
    auto rec = std::make_shared<trendchart::TrendRecording>();
    Trend t;
    t.resize(420, 300);
    t.setRecording(rec);
    t.setAxisRangeMax(0, 100);
    t.setAxisVisibleMax(0, 100);
    t.setWindowStart(kStart);
    t.setWindowEnd(kStart + 20 * kSecond);
    // 10 A for five seconds, ten seconds of gaps, then 90 A.
    for (int i = 0; i <= 20; ++i)
        testsupport::addTrendSample(t, kStart + i * kSecond, {{0, i < 5 ? 10 : i > 14 ? 90 : kGap}});
    EXPECT_EQ(rec->curve(0).size(), 21u);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    ASSERT_TRUE(t.CurveExtents(0, x1, x2, y1, y2));
    EXPECT_EQ(y1, 10);
    EXPECT_EQ(y2, 90);

    QImage img(420, 300, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    t.DrawTo(p, img.rect());
    p.end();
    const QRect plot = t.PlotRect();
    const auto column = [&](int second) { return plot.left() + int(plot.width() * second / 20.0); };
    // Drawn before and after the gap, nothing in between.
    EXPECT_GT(countColour(img, Trend::CurveColor(0), column(0), column(4), 0, img.height()), 0);
    EXPECT_GT(countColour(img, Trend::CurveColor(0), column(15), column(20), 0, img.height()), 0);
    EXPECT_EQ(countColour(img, Trend::CurveColor(0), column(6), column(13), 0, img.height()), 0);

    // The ruler in the gap names no value of the curve.
    const int64_t inGap = int64_t(std::llround((kStart + 10 * kSecond) * 86'400'000.0));
    for (const QString& line : t.RulerText(inGap, kStart + 10 * kSecond))
        EXPECT_FALSE(line.startsWith(QLatin1String("I1"))) << line.toStdString();

    // A curve of gaps only has no extents.
    testsupport::addTrendSample(t, kStart + 30 * kSecond, {{1, kGap}});
    EXPECT_FALSE(t.CurveExtents(1, x1, x2, y1, y2));
}
