// The trip-time model and the chart scale.

#include "platform/vb.h"
#include "trip_curves/vkennlinien.h"
#include "testsupport/vberror.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kNoTrip = 10800000.0;

struct Settings {
    double ir;
    int32_t tr;
    double isd;
    int32_t tsd;
    double ii;
    bool i2t;
    double icu;
    int16_t typ;
    int32_t hz;
};

// The two sample breakers: type 2 without I²t and type 3 with I²t.
constexpr Settings kType2{50, 6000, 100, 0, 1200, false, 100000, 2, 50};
constexpr Settings kType3I2t{200, 8000, 400, 200, 4400, true, 85000, 3, 50};

double tripTime(const VKennlinien& k, const Settings& s, double i)
{
    return k.KL(i, 100, s.ir, s.tr, s.isd, s.tsd, s.ii, s.i2t, s.icu, s.typ, s.hz);
}

} // namespace

TEST(TripModel, TripTimesAcrossTheZones)
{
    struct Case {
        const char* what;
        Settings s;
        double i;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {"at the long-time pick-up", kType2, 55, kNoTrip, 0},
        {"long-time", kType2, 60, 307521.34, 0.005},
        {"long-time value at isd", kType2, 100, 60395.93, 0.005},
        {"short-time, no delay", kType2, 101, 5.6517, 0.00005},
        {"at ii", kType2, 1200, 1.36557, 0.000005},
        {"instantaneous at the axis end", kType2, 100000, 1.10318, 0.000005},
        {"above icu", kType2, 100001, kNoTrip, 0},
        {"no current", kType2, 0, kNoTrip, 0},
        {"negative current", kType2, -5, kNoTrip, 0},
        {"I2t short-time", kType3I2t, 401, 204.979, 0.0005},
        {"I2t held at the least short-time time", kType3I2t, 4400, 18, 0},
        {"I2t instantaneous", kType3I2t, 4500, 5.528, 0.0005},
        {"tr -1: no long-time trip", {50, -1, 100, 0, 1200, false, 100000, 2, 50}, 60, kNoTrip, 0},
        {"tr -1: short-time not limited", {50, -1, 100, 0, 1200, false, 100000, 2, 50}, 101, 5.6517, 0.00005},
        {"tr 0: long-time time 0 means no trip", {50, 0, 100, 0, 1200, false, 100000, 2, 50}, 60, kNoTrip, 0},
        {"ii 0: no long-time zone", {50, 6000, 100, 0, 0, false, 100000, 2, 50}, 60, kNoTrip, 0},
        {"hz unused in the long-time zone", {50, 6000, 100, 0, 1200, false, 100000, 2, 0}, 60, 307521.34, 0.005},
    };
    VKennlinien k;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double t = tripTime(k, c.s, c.i);
        if (c.tolerance == 0)
            EXPECT_EQ(t, c.expected);
        else
            EXPECT_NEAR(t, c.expected, c.tolerance);
    }
}

TEST(TripModel, LongTimeReferencePointGivesTrOfEveryType)
{
    // At i = 6·Ip/B the long-time time is tr; B is 1.125 (type 2), 1.1 (types 3, 4), else 1.
    struct Case {
        int16_t typ;
        double b;
    };
    const Case cases[] = {{0, 1.0}, {1, 1.0}, {5, 1.0}, {-1, 1.0}, {2, 1.125}, {3, 1.1}, {4, 1.1}};
    VKennlinien k;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typ);
        const Settings s{50, 6000, 0, 0, 100000, false, 100000, c.typ, 50};
        EXPECT_NEAR(tripTime(k, s, 6 * 1.1 * 50 / c.b), 6000, 1e-6);
    }
    EXPECT_NEAR(tripTime(k, {50, 6000, 0, 0, 100000, false, 100000, 0, 50}, 330), 6000, 1e-6);
}

TEST(TripModel, SettingsOutsideTheLimitsFail)
{
    struct Case {
        const char* what;
        Settings s;
        double i;
        int error;
    };
    const Case cases[] = {
        {"hz 0 in the short-time zone", {50, 6000, 100, 0, 1200, false, 100000, 2, 0}, 101, vb::ErrDivisionByZero},
        {"hz 0 in the instantaneous zone", {50, 6000, 0, 0, 1200, false, 100000, 2, 0}, 1500, vb::ErrDivisionByZero},
        {"negative hz", {50, 6000, 100, 0, 1200, false, 100000, 2, -50}, 101, vb::ErrInvalidProcedureCall},
        {"I2t with ii 0", {50, 6000, 100, 100, 0, true, 100000, 2, 50}, 200, vb::ErrDivisionByZero},
        {"I2t with negative ii", {50, 6000, 100, 100, -5, true, 100000, 2, 50}, 200, vb::ErrInvalidProcedureCall},
        {"isd below 1.1 ir", {100, 6000, 100, 0, 1200, false, 100000, 2, 50}, 150, vb::ErrInvalidProcedureCall},
        {"isd equal to 1.1 ir", {100, 6000, 110, 0, 1200, false, 100000, 2, 50}, 120, vb::ErrInvalidProcedureCall},
    };
    VKennlinien k;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(testsupport::vbErrorNumber([&] { tripTime(k, c.s, c.i); }), c.error);
    }
}

TEST(TripModel, Arcsin)
{
    VKennlinien k;
    EXPECT_EQ(k.Arcsin(1.0), 9999999999.0);
    EXPECT_NEAR(k.Arcsin(0.5), 0.5235987756, 1e-10);
    EXPECT_NEAR(k.Arcsin(-0.5), -0.5235987756, 1e-10);
    EXPECT_EQ(k.Arcsin(0.0), 0.0);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.Arcsin(-1.0); }), vb::ErrDivisionByZero);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.Arcsin(1.0000001); }), vb::ErrInvalidProcedureCall);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.Arcsin(-2.0); }), vb::ErrInvalidProcedureCall);
}

TEST(ChartScale, BeforeTheFirstDrawing)
{
    VKennlinien k;
    k.setXstart(25);
    EXPECT_EQ(k.CalcX(1000), 0);
    EXPECT_EQ(k.CalcY(5000), 0);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.RevCalcX(0); }), vb::ErrOverflow);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.RevCalcX(100); }), vb::ErrDivisionByZero);
}

TEST(ChartScale, EndpointsInverseAndErrors)
{
    VKennlinien k;
    k.resize(400, 300);
    k.setXstart(25);
    k.MyDraw();
    const int w = 400 * 15 - 600 - 300;
    const int h = 300 * 15 - 500 - 400;
    ASSERT_EQ(k.plotWidth(), w);
    ASSERT_EQ(k.plotHeight(), h);

    EXPECT_EQ(k.CalcX(25), 0);
    EXPECT_EQ(k.CalcX(100000), w);
    EXPECT_EQ(k.CalcY(1), 0);
    EXPECT_EQ(k.CalcY(10800000), h);
    EXPECT_NEAR(k.RevCalcX(0), 25, 1e-9);
    EXPECT_NEAR(k.RevCalcX(w), 100000, 1e-6);
    for (double current : {30.0, 123.4, 5000.0, 77777.0})
        EXPECT_EQ(k.CalcX(k.RevCalcX(k.CalcX(current))), k.CalcX(current)) << current;

    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.CalcX(0); }), vb::ErrInvalidProcedureCall);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.CalcX(-3); }), vb::ErrInvalidProcedureCall);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.CalcY(0); }), vb::ErrInvalidProcedureCall);
    k.setXstart(100000);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.CalcX(100000); }), vb::ErrOverflow);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.CalcX(500); }), vb::ErrDivisionByZero);
    k.setXstart(-1);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.CalcX(500); }), vb::ErrInvalidProcedureCall);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.RevCalcX(10); }), vb::ErrInvalidProcedureCall);
}

TEST(ChartScale, HalvesRoundToEven)
{
    // With xstart 1 the current √100000 A lies half way across, and the time √10800000 ms half way
    // up; an odd plot size puts both on a half.
    struct Case {
        int widgetSize;  // plot width 15 · size − 900, plot height 15 · size − 900
        int expected;
    };
    for (const Case& c : {Case{61, 8}, Case{63, 22}}) {
        SCOPED_TRACE(c.widgetSize);
        VKennlinien k;
        k.resize(c.widgetSize, c.widgetSize);
        k.setXstart(1);
        k.MyDraw();
        ASSERT_EQ(k.plotWidth() % 2, 1);
        ASSERT_EQ(k.plotHeight(), k.plotWidth());
        EXPECT_EQ(k.CalcX(std::sqrt(100000.0)), c.expected);
        EXPECT_EQ(k.CalcY(std::sqrt(10800000.0)), c.expected);
    }
}
