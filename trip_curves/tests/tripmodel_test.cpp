// The trip-time model and the chart scale, as plain values: no widget is created here.

#include "platform/vb.h"
#include "testsupport/vberror.h"
#include "trip_curves/chartscale.h"
#include "trip_curves/tripmodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kennlinien::ChartScale;
using kennlinien::TripModel;
using kennlinien::TripSettings;
using kennlinien::TripZone;

namespace {

// Settings: ir, tr, isd, tsd, ii, i2t, icu, typ, hz.
// The two sample breakers: type 2 without I²t and type 3 with I²t.
constexpr TripSettings kType2{50, 6000, 100, 0, 1200, false, 100000, 2, 50};
// Its long-time pick-up is 1.1·ir = 220 A, with short-time pick-up isd 400 A, instantaneous
// pick-up ii 4400 A and limit icu 85000 A, as the Pickups test checks.
constexpr TripSettings kType3I2t{200, 8000, 400, 200, 4400, true, 85000, 3, 50};

// Builds a fresh model for every call, so each case depends on its settings alone; since building
// never fails, any error comes from tripTime.
double tripTime(const TripSettings& s, double i)
{
    return TripModel(s).tripTime(i);
}

} // namespace

// Each current sits on a zone edge or just past one: for kType2, 55 A is exactly 1.1·ir and gives
// no trip, 100 A is exactly isd and still gives the long-time value, and 101 A is the first
// current past isd, in the short-time zone.
TEST(TripModel, TripTimesAcrossTheZones)
{
    struct Case {
        const char* what;
        TripSettings s;
        double i;
        double expected;
        // A tolerance of 0 selects an exact comparison, used for kNoTrip and for the held value of
        // 18 ms.
        double tolerance;
    };
    // The rows with tr -1, tr 0 and ii 0 each give no long-time trip at 60 A; the hz 0 row shows
    // that the frequency is not read below isd.
    const Case cases[] = {
        {"at the long-time pick-up", kType2, 55, TripModel::kNoTrip, 0},
        {"long-time", kType2, 60, 307521.34, 0.005},
        {"long-time value at isd", kType2, 100, 60395.93, 0.005},
        {"short-time, no delay", kType2, 101, 5.6517, 0.00005},
        {"at ii", kType2, 1200, 1.36557, 0.000005},
        {"instantaneous at the axis end", kType2, 100000, 1.10318, 0.000005},
        {"above icu", kType2, 100001, TripModel::kNoTrip, 0},
        {"no current", kType2, 0, TripModel::kNoTrip, 0},
        {"negative current", kType2, -5, TripModel::kNoTrip, 0},
        {"I2t short-time", kType3I2t, 401, 204.979, 0.0005},
        {"I2t held at the least short-time time", kType3I2t, 4400, 18, 0},
        {"I2t instantaneous", kType3I2t, 4500, 5.528, 0.0005},
        {"tr -1: no long-time trip", {50, -1, 100, 0, 1200, false, 100000, 2, 50}, 60, TripModel::kNoTrip, 0},
        {"tr -1: short-time not limited", {50, -1, 100, 0, 1200, false, 100000, 2, 50}, 101, 5.6517, 0.00005},
        {"tr 0: long-time time 0 means no trip", {50, 0, 100, 0, 1200, false, 100000, 2, 50}, 60, TripModel::kNoTrip, 0},
        {"ii 0: no long-time zone", {50, 6000, 100, 0, 0, false, 100000, 2, 50}, 60, TripModel::kNoTrip, 0},
        {"hz unused in the long-time zone", {50, 6000, 100, 0, 1200, false, 100000, 2, 0}, 60, 307521.34, 0.005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double t = tripTime(c.s, c.i);
        // kNoTrip is compared exactly, because no tolerance would make sense against that value.
        if (c.tolerance == 0)
            EXPECT_EQ(t, c.expected);
        else
            EXPECT_NEAR(t, c.expected, c.tolerance);
    }
}

// The loop derives the current from B: for type 2, 6·1.1·50 / 1.125 ≈ 293.33 A; for B = 1 it is
// 330 A. With isd 0 there is no short-time pick-up, and ii 100000 puts the instantaneous pick-up
// at the axis end, so these currents stay in the long-time zone.
TEST(TripModel, LongTimeReferencePointGivesTrOfEveryType)
{
    // At i = 6·Ip/B the long-time time is tr; B is 1.125 (type 2), 1.1 (types 3, 4), else 1.
    struct Case {
        int16_t typ;
        double b;
    };
    // Types 0, 1, 5 and -1 all take B = 1, so values outside 2 to 4 fall back to it.
    const Case cases[] = {{0, 1.0}, {1, 1.0}, {5, 1.0}, {-1, 1.0}, {2, 1.125}, {3, 1.1}, {4, 1.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typ);
        const TripSettings s{50, 6000, 0, 0, 100000, false, 100000, c.typ, 50};
        EXPECT_NEAR(tripTime(s, 6 * 1.1 * 50 / c.b), 6000, 1e-6);
    }
    // Repeats the B = 1 case with the literal 330, so the check does not rest on the loop's own
    // arithmetic.
    EXPECT_NEAR(tripTime({50, 6000, 0, 0, 100000, false, 100000, 0, 50}, 330), 6000, 1e-6);
}

TEST(TripModel, SettingsOutsideTheLimitsFail)
{
    struct Case {
        const char* what;
        TripSettings s;
        double i;
        int error;
    };
    // Each current lies in the zone that reads the bad setting. The last two rows show that isd
    // must be strictly above 1.1·ir: 110 A for ir 100 fails as well.
    const Case cases[] = {
        {"hz 0 in the short-time zone", {50, 6000, 100, 0, 1200, false, 100000, 2, 0}, 101, vb::ErrDivisionByZero},
        {"hz 0 in the instantaneous zone", {50, 6000, 0, 0, 1200, false, 100000, 2, 0}, 1500, vb::ErrDivisionByZero},
        {"negative hz", {50, 6000, 100, 0, 1200, false, 100000, 2, -50}, 101, vb::ErrInvalidProcedureCall},
        {"I2t with ii 0", {50, 6000, 100, 100, 0, true, 100000, 2, 50}, 200, vb::ErrDivisionByZero},
        {"I2t with negative ii", {50, 6000, 100, 100, -5, true, 100000, 2, 50}, 200, vb::ErrInvalidProcedureCall},
        {"isd below 1.1 ir", {100, 6000, 100, 0, 1200, false, 100000, 2, 50}, 150, vb::ErrInvalidProcedureCall},
        {"isd equal to 1.1 ir", {100, 6000, 110, 0, 1200, false, 100000, 2, 50}, 120, vb::ErrInvalidProcedureCall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Building the model never fails; the current that needs the setting does.
        const TripModel model(c.s);
        // vbErrorNumber gives 0 when the call raises nothing, which the check below relies on.
        EXPECT_EQ(testsupport::vbErrorNumber([&] { model.tripTime(c.i); }), c.error);
    }
    // Below the zone that needs it, a bad setting does not matter.
    EXPECT_EQ(testsupport::vbErrorNumber([] { tripTime({50, 6000, 100, 0, 1200, false, 100000, 2, 0}, 60); }), 0);
}

// 0.5235987756 is π/6. At 1 the function returns 9999999999 instead of raising, at -1 it raises
// division by zero, and any argument outside [-1, 1] raises invalid procedure call.
TEST(TripModel, Arcsin)
{
    EXPECT_EQ(TripModel::arcsin(1.0), 9999999999.0);
    EXPECT_NEAR(TripModel::arcsin(0.5), 0.5235987756, 1e-10);
    EXPECT_NEAR(TripModel::arcsin(-0.5), -0.5235987756, 1e-10);
    EXPECT_EQ(TripModel::arcsin(0.0), 0.0);
    EXPECT_EQ(testsupport::vbErrorNumber([] { TripModel::arcsin(-1.0); }), vb::ErrDivisionByZero);
    EXPECT_EQ(testsupport::vbErrorNumber([] { TripModel::arcsin(1.0000001); }), vb::ErrInvalidProcedureCall);
    EXPECT_EQ(testsupport::vbErrorNumber([] { TripModel::arcsin(-2.0); }), vb::ErrInvalidProcedureCall);
}

// evaluate reports both the zone and the time, and that time must equal tripTime exactly, so the
// two entry points cannot drift apart.
TEST(TripModel, ZoneThatGivesTheTime)
{
    struct Case {
        const char* what;
        TripSettings s;
        double i;
        TripZone zone;
    };
    // The long-time time at isd (about 5 s) is below the short-time delay of 8 s.
    const TripSettings longLimited{50, 500, 100, 8000, 1200, false, 100000, 2, 50};
    // The edges are one-sided: exactly at isd the zone is LongTimeAtPickup, exactly at ii it is
    // still ShortTime, and the I²t breaker at 4000 A is held in ShortTimeLeast.
    const Case cases[] = {
        {"below the pick-up", kType2, 50, TripZone::NoTrip},
        {"long-time", kType2, 60, TripZone::LongTime},
        {"exactly at isd: still the long-time time", kType2, 100, TripZone::LongTimeAtPickup},
        {"short-time", kType2, 101, TripZone::ShortTime},
        {"exactly at ii: still the short-time time", kType2, 1200, TripZone::ShortTime},
        {"instantaneous", kType3I2t, 4500, TripZone::Instantaneous},
        {"above icu", kType2, 100001, TripZone::NoTrip},
        {"I2t short-time", kType3I2t, 401, TripZone::ShortTime},
        {"I2t held at its least time", kType3I2t, 4000, TripZone::ShortTimeLeast},
        {"short-time delay above the long-time time at isd", longLimited, 150, TripZone::LongTimeAtPickup},
        {"tr -1: no long-time trip", {50, -1, 100, 0, 1200, false, 100000, 2, 50}, 60, TripZone::NoTrip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TripModel model(c.s);
        const TripModel::Result r = model.evaluate(c.i);
        EXPECT_EQ(r.zone, c.zone);
        EXPECT_EQ(r.time, model.tripTime(c.i));
    }
}

TEST(TripModel, Pickups)
{
    // Only longTime is a product, 1.1·200, which need not be exact in binary, so it alone is
    // compared with EXPECT_DOUBLE_EQ.
    const TripModel::Pickups p = TripModel(kType3I2t).pickups();
    EXPECT_DOUBLE_EQ(p.longTime, 220);
    EXPECT_EQ(p.shortTime, 400);
    EXPECT_EQ(p.instantaneous, 4400);
    EXPECT_EQ(p.limit, 85000);
    // Zones switched off have none.
    const TripModel::Pickups none = TripModel({0, 6000, 0, 0, -1, false, 100000, 2, 50}).pickups();
    EXPECT_TRUE(std::isnan(none.longTime));
    EXPECT_TRUE(std::isnan(none.shortTime));
    EXPECT_TRUE(std::isnan(none.instantaneous));
}

TEST(ChartScale, BeforeTheFirstDrawing)
{
    // An empty plot: every offset is 0, and no current can be read back.
    const ChartScale scale(25, 0, 0);
    EXPECT_EQ(scale.calcX(1000), 0);
    EXPECT_EQ(scale.calcY(5000), 0);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { scale.revCalcX(0); }), vb::ErrOverflow);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { scale.revCalcX(100); }), vb::ErrDivisionByZero);
}

TEST(ChartScale, EndpointsInverseAndErrors)
{
    // The plot of a 400 × 300 pixel screen picture.
    const int w = 400 * 15 - 600 - 300;
    // At 15 twips per pixel, less 900 twips across and 900 down, this gives w = 5100 and h = 3600.
    const int h = 300 * 15 - 500 - 400;
    // With xstart 25 the x axis runs from 25 A to 100000 A, and the y axis from 1 ms to 10800000
    // ms, as the four endpoint checks show.
    const ChartScale scale(25, w, h);

    EXPECT_EQ(scale.calcX(25), 0);
    EXPECT_EQ(scale.calcX(100000), w);
    EXPECT_EQ(scale.calcY(1), 0);
    EXPECT_EQ(scale.calcY(10800000), h);
    EXPECT_NEAR(scale.revCalcX(0), 25, 1e-9);
    EXPECT_NEAR(scale.revCalcX(w), 100000, 1e-6);
    for (double current : {30.0, 123.4, 5000.0, 77777.0}) {
        // calcX rounds, so revCalcX of a rounded offset need not give back the same current; only
        // the column is expected to survive the round trip.
        EXPECT_EQ(scale.calcX(scale.revCalcX(scale.calcX(current))), scale.calcX(current)) << current;
        // The unrounded offset reads back to the same current.
        EXPECT_NEAR(scale.currentAt(scale.xOf(current)), current, current * 1e-12) << current;
    }

    EXPECT_EQ(testsupport::vbErrorNumber([&] { scale.calcX(0); }), vb::ErrInvalidProcedureCall);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { scale.calcX(-3); }), vb::ErrInvalidProcedureCall);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { scale.calcY(0); }), vb::ErrInvalidProcedureCall);
    // With xstart equal to the axis end, calcX raises overflow at 100000 and division by zero at
    // 500.
    const ChartScale atTheEnd(100000, w, h);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { atTheEnd.calcX(100000); }), vb::ErrOverflow);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { atTheEnd.calcX(500); }), vb::ErrDivisionByZero);
    // NaN is rejected like 0 and -1, and all three functions raise invalid procedure call.
    for (double xstart : {-1.0, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(xstart);
        const ChartScale bad(xstart, w, h);
        EXPECT_EQ(testsupport::vbErrorNumber([&] { bad.calcX(500); }), vb::ErrInvalidProcedureCall);
        EXPECT_EQ(testsupport::vbErrorNumber([&] { bad.revCalcX(10); }), vb::ErrInvalidProcedureCall);
        EXPECT_EQ(testsupport::vbErrorNumber([&] { bad.currentAt(10); }), vb::ErrInvalidProcedureCall);
    }
}

TEST(ChartScale, HalvesRoundToEven)
{
    // With xstart 1 the current √100000 A lies half way across, and the time √10800000 ms half way
    // up; an odd plot size puts both on a half.
    struct Case {
        int plotSize;  // the plot of a square screen picture of 61 and 63 pixels
        int expected;
    };
    // A plot of 61·15 − 900 = 15 twips puts the middle at 7.5, which rounds to 8; a plot of 45
    // twips puts it at 22.5, which rounds to the even 22.
    for (const Case& c : {Case{61 * 15 - 900, 8}, Case{63 * 15 - 900, 22}}) {
        SCOPED_TRACE(c.plotSize);
        const ChartScale scale(1, c.plotSize, c.plotSize);
        // Guards the premise: only an odd plot size puts the middle on a half.
        ASSERT_EQ(c.plotSize % 2, 1);
        EXPECT_EQ(scale.calcX(std::sqrt(100000.0)), c.expected);
        EXPECT_EQ(scale.calcY(std::sqrt(10800000.0)), c.expected);
    }
}
