// The sample collector and the trend page's rules that need no widget.

#include "main_control/clscollectvals.h"
#include "main_control/trendrules.h"
#include "platform/vb.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(SampleCollector, AveragesRoundToTwoDecimalsWithHalvesToEven)
{
    struct Case {
        std::vector<double> samples;
        double average;
    };
    const std::vector<Case> cases{
        {{}, -1},                 // nothing gathered: -1, never 0
        {{10, 20}, 15},
        {{1, 1, 2}, 1.33},
        {{0.1, 0.15}, 0.12},      // exactly 0.125: to the even neighbour
        {{0.375}, 0.38},
        {{0, 0, 0}, 0},           // a gathering of zeros is a valid 0, not a gap
        {{-2, -4}, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.samples));
        clsCollectVals col;
        for (double v : c.samples)
            col.AddNewVal(v);
        EXPECT_DOUBLE_EQ(col.GetAverage(), c.average);
    }
}

TEST(SampleCollector, ResetStartsANewGatheringAndKeepsNoSamples)
{
    testsupport::MessageRecorder messages;
    clsCollectVals col;
    col.setName(QStringLiteral("IN"));
    // One hundred thousand equal samples must still average to exactly 1000, so the sum kept over
    // a long gathering must not drift.
    for (int i = 0; i < 100000; ++i)
        col.AddNewVal(1000.0);
    EXPECT_DOUBLE_EQ(col.GetAverage(), 1000.0);
    col.ResetVals();
    EXPECT_EQ(col.GetAverage(), -1);
    // The sample is passed as a named variable so the check below can show that AddNewVal leaves
    // the caller's value as it was.
    double v = 7;
    col.AddNewVal(v);
    EXPECT_EQ(v, 7);
    EXPECT_DOUBLE_EQ(col.GetAverage(), 7);
    EXPECT_EQ(col.sampleCount(), 1);
    EXPECT_EQ(col.Name(), QStringLiteral("IN"));
    // The fixed stored values.
    EXPECT_EQ(col.Data(0), 0);
    EXPECT_EQ(col.Data(1), 0);
    EXPECT_EQ(col.Anzahl(), 1);
    // Only indices 0 and 1 are readable; 2 and -1 must throw a vb::VbError numbered 9, and
    // reaching ADD_FAILURE means nothing was thrown for that index.
    for (int bad : {2, -1}) {
        try {
            (void)col.Data(bad);
            ADD_FAILURE() << bad;
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
    // No error box may appear across the long gathering, the reset or the bad reads.
    EXPECT_EQ(messages.count(), 0);
}

TEST(SampleCollector, AnAverageBeyondTheNumberRangeShowsTheErrorBoxAndGivesMinusOne)
{
    testsupport::MessageRecorder messages;
    clsCollectVals col;
    // Two largest doubles sum to infinity, so no average can be formed; the collector answers -1,
    // as for an empty gathering, and raises exactly one box titled with the method's name.
    col.AddNewVal(std::numeric_limits<double>::max());
    col.AddNewVal(std::numeric_limits<double>::max());
    EXPECT_EQ(col.GetAverage(), -1);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages().at(0).title, QStringLiteral("GetAverage"));
}

TEST(TrendRules, SamplingTimerCountsSecondTicksFromSixtySixSeconds)
{
    struct Case {
        int seconds;
        int intervalMs;
        int ticks;
    };
    // Below 66 s one tick spans the whole time (65 gives 65000 ms once); from 66 s on the timer
    // ticks each 1000 ms, that many times (3600 gives 3600 ticks); zero and negative times give no
    // timer; 32767 is the largest 16-bit signed value.
    const std::array<Case, 7> cases{{
        {1, 1000, 1}, {65, 65000, 1}, {66, 1000, 66}, {3600, 1000, 3600}, {0, 0, 0}, {-5, 0, 0}, {32767, 1000, 32767},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const trendrules::SamplingTimer t = trendrules::samplingTimer(c.seconds);
        EXPECT_EQ(t.intervalMs, c.intervalMs);
        EXPECT_EQ(t.ticks, c.ticks);
    }
}

TEST(TrendRules, SamplingRateFromSettingsOrProjectIsHeldWithinOneToThreeThousandSixHundred)
{
    // Halves go to the even neighbour (2.5 gives 2, 3.5 gives 4); anything below 1 becomes 1 and
    // anything above 3600 becomes 3600.
    const std::array<std::pair<double, int>, 8> cases{{
        {1, 1}, {2.5, 2}, {3.5, 4}, {0, 1}, {-20, 1}, {3600, 3600}, {3601, 3600}, {40000, 3600},
    }};
    for (const auto& [in, kept] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(trendrules::clampedSamplingRate(in), kept);
    }
    EXPECT_EQ(trendrules::clampedSamplingRate(std::numeric_limits<double>::quiet_NaN()), 1);
}

TEST(TrendRules, TrendFileReplacesOnlyAFinalXmlAndNeverNamesTheProject)
{
    const std::array<std::pair<const char*, const char*>, 7> cases{{
        {"/data/plant.xml", "/data/plant.trnd"},
        {"/data/PLANT.XML", "/data/PLANT.trnd"},
        {"/data/plant.Xml", "/data/plant.trnd"},
        // A folder named like a project keeps its name; only the file's end counts.
        {"/data/old.xml/plant.xml", "/data/old.xml/plant.trnd"},
        {"/data/plant.xml.bak", "/data/plant.xml.bak.trnd"},
        {"/data/plant", "/data/plant.trnd"},
        {"/data/plant.trnd", "/data/plant.trnd.trnd"},
    }};
    for (const auto& [project, trend] : cases) {
        SCOPED_TRACE(project);
        const QString name = trendrules::trendFileName(QLatin1String(project));
        EXPECT_EQ(name, QLatin1String(trend));
        // A trend name is never the project's own name, so writing trends cannot overwrite the
        // project file.
        EXPECT_NE(name, QLatin1String(project));
    }
    // This first name appends "_trnd" to the whole path instead of replacing the extension.
    EXPECT_EQ(trendrules::firstTrendFileName(QStringLiteral("/d/plant.xml")), QStringLiteral("/d/plant.xml_trnd"));
}

TEST(TrendRules, ScalesAndLimitLinesUseTheRealRatedCurrentInFullWidth)
{
    struct Case {
        bool relative;
        int in;
        double ir;
        double axisMax, visibleMax, line1, line2;
    };
    // Absolute scales trace as In 250, Ir 0.8: axisMax 15 × 250 = 3750, visibleMax a tenth of it,
    // 375, auxLine2 250 × 0.8 = 200 and auxLine1 0.7 × 200 = 140; the relative case puts 100 in
    // place of In × Ir, giving 70 and 100.
    const std::array<Case, 6> cases{{
        {true, 400, 0.8, 1500, 150, 70, 100},
        {false, 250, 0.8, 3750, 375, 140, 200},
        // A small breaker keeps its own In.
        {false, 40, 1.0, 600, 60, 28, 40},
        // An Ir factor below 0.1 (no setting known) counts as 1.
        {false, 40, 0.05, 600, 60, 28, 40},
        // 15 x 2185 A no longer fits 16 bits; the scale is computed in full width.
        {false, 2185, 1.0, 32775, 3277.5, 1529.5, 2185},
        {false, 6300, 0.5, 94500, 9450, 2205, 3150},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const trendrules::TrendScale s = trendrules::trendScale(c.relative, c.in, c.ir);
        EXPECT_EQ(s.axisMin, 0);
        EXPECT_EQ(s.axisStep, 1);
        EXPECT_EQ(s.visibleMin, 0);
        EXPECT_DOUBLE_EQ(s.axisMax, c.axisMax);
        EXPECT_DOUBLE_EQ(s.visibleMax, c.visibleMax);
        // The 0.7 factor is not exact in binary, so the lines are compared within a tolerance.
        EXPECT_NEAR(s.auxLine1, c.line1, 1e-9);
        EXPECT_NEAR(s.auxLine2, c.line2, 1e-9);
    }
}

TEST(TrendRules, ChartLanguageFromTheLanguageIdentifier)
{
    // An empty or non-numeric identifier gives 0.
    const std::array<std::pair<const char*, int>, 6> cases{{
        {"1031", 7}, {"1033", 9}, {"3082", 10}, {"2057", 9}, {"", 0}, {"x", 0},
    }};
    for (const auto& [id, lang] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(trendrules::chartLanguage(QLatin1String(id)), lang);
    }
}

TEST(TrendRules, PrintedChartRectangleAndTitle)
{
    // Halves go to the even neighbour: 4725 / 10 = 472.5 gives 472.
    EXPECT_EQ(trendrules::printChartRect(4725, 3300, 600), QRect(472, 630, 3776, 2640));
    // The rectangle starts at a tenth of the page width (660), is eight such tenths wide (5280),
    // starts at a tenth of the height plus half the resolution (510 + 300 = 810) and is 0.8 of the
    // height tall (4080).
    EXPECT_EQ(trendrules::printChartRect(6600, 5100, 600), QRect(660, 810, 5280, 4080));
    // The gap below the heading keeps its length on paper at any resolution.
    EXPECT_EQ(trendrules::printChartRect(13200, 10200, 1200), QRect(1320, 1620, 10560, 8160));
    EXPECT_EQ(trendrules::printTitle(QStringLiteral("Trends <Kyr-type>"), QStringLiteral("K250")),
              QStringLiteral("Trends K250"));
    // Every occurrence of the placeholder is replaced.
    EXPECT_EQ(trendrules::printTitle(QStringLiteral("<Kyr-type>/<Kyr-type>"), QStringLiteral("T")), QStringLiteral("T/T"));
    // Matching is case-sensitive, so a lower-case placeholder stays as written.
    EXPECT_EQ(trendrules::printTitle(QStringLiteral("Trends <kyr-type>"), QStringLiteral("T")), QStringLiteral("Trends <kyr-type>"));
}

} // namespace
