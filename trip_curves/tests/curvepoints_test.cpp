// The points of a curve: one per device column, and every step and change of formula at its
// exact current.

#include "platform/vb.h"
#include "testsupport/vberror.h"
#include "trip_curves/curvepoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using kennlinien::ChartScale;
using kennlinien::CurvePoint;
using kennlinien::curvePoints;
using kennlinien::TripModel;
using kennlinien::TripSettings;

namespace {

// The plot of a 1600 × 1000 pixel screen picture, and of an A4 landscape page at 1200 dpi.
struct Target {
    const char* what;
    ChartScale scale;
    double unitsPerTwip;
    double plotLeft;
    int columns;  // device columns strictly inside the plot
};
const Target kScreen{"screen", ChartScale(25, 1600 * 15 - 900, 1000 * 15 - 900), 1.0 / 15, 600, 1539};
const Target kPaper{"paper", ChartScale(25, 16840 - 2700, 11900 - 3000), 1200.0 / 1440, 1200, 11783};

double below(double c)
{
    return std::nextafter(c, 0.0);
}

double above(double c)
{
    return std::nextafter(c, std::numeric_limits<double>::infinity());
}

// Whether a point stands at current c with the time the model gives there.
bool hasPointAt(const std::vector<CurvePoint>& points, const TripModel& model, const ChartScale& scale, double c)
{
    const double x = scale.xOf(c);
    const double t = model.tripTime(c);
    for (const CurvePoint& p : points)
        if (std::abs(p.x - x) < 1e-9 && p.time == t)
            return true;
    return false;
}

} // namespace

TEST(CurvePoints, OnePointPerDeviceColumnAndTheAxisEnds)
{
    // One formula all across: short-time only, picked up left of the axis, limited right of it.
    const TripModel model({0, 6000, 20, 100, 0, false, 200000, 2, 50});
    for (const Target& target : {kScreen, kPaper}) {
        SCOPED_TRACE(target.what);
        const std::vector<CurvePoint> points = curvePoints(model, target.scale, target.unitsPerTwip, target.plotLeft);
        ASSERT_EQ(points.size(), static_cast<std::size_t>(target.columns + 2));
        EXPECT_EQ(points.front().x, 0);
        EXPECT_EQ(points.front().time, model.tripTime(25));
        EXPECT_EQ(points.back().x, target.scale.plotWidth());
        EXPECT_EQ(points.back().time, model.tripTime(100000));
        const double firstColumn = std::floor(target.plotLeft * target.unitsPerTwip) + 1;
        for (std::size_t k = 1; k + 1 < points.size(); ++k) {
            const double column = firstColumn + static_cast<double>(k - 1);
            ASSERT_NEAR(points[k].x, column / target.unitsPerTwip - target.plotLeft, 1e-9) << k;
            ASSERT_EQ(points[k].time, model.tripTime(target.scale.currentAt(points[k].x))) << k;
        }
    }
}

TEST(CurvePoints, EveryPickupIsEvaluatedAtItsExactCurrentAndEitherSide)
{
    // Long-time pick-up 55 A, isd 100 A, ii 1200 A, icu 50 kA: all inside the axis.
    const TripModel model({50, 6000, 100, 0, 1200, false, 50000, 2, 50});
    const double ip = model.pickups().longTime;
    for (const Target& target : {kScreen, kPaper}) {
        SCOPED_TRACE(target.what);
        const std::vector<CurvePoint> points = curvePoints(model, target.scale, target.unitsPerTwip, target.plotLeft);
        for (double c : {ip, 100.0, 1200.0, 50000.0}) {
            SCOPED_TRACE(c);
            EXPECT_TRUE(hasPointAt(points, model, target.scale, below(c)));
            EXPECT_TRUE(hasPointAt(points, model, target.scale, c));
            EXPECT_TRUE(hasPointAt(points, model, target.scale, above(c)));
        }
        // So the jumps stand upright: from no trip to the long-time curve at 1.1·ir, from about a
        // minute to a few ms at isd, to no trip above icu.
        EXPECT_EQ(model.tripTime(ip), TripModel::kNoTrip);
        EXPECT_LT(model.tripTime(above(ip)), TripModel::kNoTrip);
        EXPECT_GT(model.tripTime(below(100)), 60000);
        EXPECT_LT(model.tripTime(above(100)), 7);
        EXPECT_EQ(model.tripTime(above(50000)), TripModel::kNoTrip);
        for (std::size_t k = 1; k < points.size(); ++k)
            ASSERT_LE(points[k - 1].x, points[k].x + 1e-9) << k;
    }
}

TEST(CurvePoints, TheI2tKneeIsFoundBetweenColumns)
{
    // Type 3 with I²t: the falling short-time time reaches its least value of 18 ms between two
    // columns; the curve gets a point on either side of that current, a hair apart.
    const TripModel model({200, 8000, 400, 200, 4400, true, 85000, 3, 50});
    for (const Target& target : {kScreen, kPaper}) {
        SCOPED_TRACE(target.what);
        const std::vector<CurvePoint> points = curvePoints(model, target.scale, target.unitsPerTwip, target.plotLeft);
        int knees = 0;
        for (std::size_t k = 1; k < points.size(); ++k) {
            const CurvePoint& a = points[k - 1];
            const CurvePoint& b = points[k];
            if (a.time > 18 && a.time < 19 && b.time == 18) {
                ++knees;
                EXPECT_LT(b.x - a.x, 1e-6);
                EXPECT_NEAR(a.time, 18, 1e-9);
            }
        }
        EXPECT_EQ(knees, 1);
    }
}

TEST(CurvePoints, EmptyPlotAndModelErrors)
{
    const TripModel model({50, 6000, 100, 0, 1200, false, 100000, 2, 50});
    EXPECT_TRUE(curvePoints(model, ChartScale(25, 0, 1000), 1.0 / 15, 600).empty());
    EXPECT_TRUE(curvePoints(model, ChartScale(25, -300, 1000), 1.0 / 15, 600).empty());
    // hz 0: the short-time zone cannot be worked out.
    const TripModel noFrequency({50, 6000, 100, 0, 1200, false, 100000, 2, 0});
    EXPECT_EQ(testsupport::vbErrorNumber([&] { curvePoints(noFrequency, kScreen.scale, 1.0 / 15, 600); }),
              vb::ErrDivisionByZero);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { curvePoints(model, ChartScale(-1, 23100, 14100), 1.0 / 15, 600); }),
              vb::ErrInvalidProcedureCall);
}
