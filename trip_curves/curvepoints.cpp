#include "trip_curves/curvepoints.h"

#include "trip_curves/vectorstate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kennlinien {

namespace {

// More changes of formula than this between two neighbouring points are not looked for.
constexpr int kMaxChangesBetweenPoints = 8;

struct Sample {
    double i;
    double x;
    TripModel::Result r;
};

class PointList {
public:
    PointList(const TripModel& model, const ChartScale& scale, bool ascending, std::size_t expected)
        : m_model(model), m_scale(scale), m_ascending(ascending)
    {
        m_points.reserve(expected);
    }

    // Evaluates the curve at current i, drawn at x, after the points so far.
    void add(double i, double x)
    {
        const Sample s{i, x, m_model.evaluate(i)};
        if (m_haveLast && m_ascending && s.r.zone != m_last.r.zone)
            addChanges(s);
        push(s);
    }

    std::vector<CurvePoint> take() { return std::move(m_points); }

private:
    void push(const Sample& s)
    {
        m_points.push_back({s.x, s.r.time});
        m_last = s;
        m_haveLast = true;
    }

    // Adds the two neighbouring currents of each change of formula between the last point and s.
    void addChanges(const Sample& s)
    {
        for (int n = 0; n < kMaxChangesBetweenPoints && m_last.r.zone != s.r.zone; ++n) {
            // The zone of the last point holds at lo and has changed at hi; halve until they are
            // neighbouring doubles.
            Sample lo = m_last;
            Sample hi = s;
            for (;;) {
                const double mid = lo.i + (hi.i - lo.i) / 2;
                if (!(mid > lo.i && mid < hi.i))
                    break;
                const TripModel::Result r = m_model.evaluate(mid);
                (r.zone == m_last.r.zone ? lo : hi) = {mid, 0.0, r};
            }
            if (lo.i != m_last.i)
                push({lo.i, m_scale.xOf(lo.i), lo.r});
            if (hi.i == s.i)
                return;  // the change is at s itself
            push({hi.i, m_scale.xOf(hi.i), hi.r});
        }
    }

    const TripModel& m_model;
    const ChartScale& m_scale;
    bool m_ascending;
    std::vector<CurvePoint> m_points;
    Sample m_last{};
    bool m_haveLast = false;
};

// The currents on either side of each pick-up, and the pick-up itself, inside (first, last).
std::vector<double> pickupCurrents(const TripModel& model, double first, double last)
{
    const TripModel::Pickups p = model.pickups();
    std::vector<double> out;
    for (double c : {p.longTime, p.shortTime, p.instantaneous, p.limit}) {
        if (!std::isfinite(c))
            continue;
        for (double q : {std::nextafter(c, 0.0), c, std::nextafter(c, std::numeric_limits<double>::infinity())})
            if (q > first && q < last)
                out.push_back(q);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

std::vector<CurvePoint> curvePoints(const TripModel& model, const ChartScale& scale, double unitsPerTwip,
                                    double plotLeft)
{
    const int32_t width = scale.plotWidth();
    if (width <= 0 || !(unitsPerTwip > 0))
        return {};
    // Callers often come straight from painting: see vectorstate.h.
    clearUpperVectorState();
    const double first = scale.xstart();
    const double last = ChartScale::kMaxCurrent;
    // An axis that does not rise (xstart at or beyond its end) gets its columns only.
    const bool ascending = first < last;

    // Device columns strictly inside the plot; the axis ends are points of their own.
    const double leftUnits = plotLeft * unitsPerTwip;
    const double rightUnits = (plotLeft + width) * unitsPerTwip;
    const long long firstColumn = static_cast<long long>(std::floor(leftUnits)) + 1;
    const long long lastColumn = static_cast<long long>(std::ceil(rightUnits)) - 1;

    const std::vector<double> pickups = ascending ? pickupCurrents(model, first, last) : std::vector<double>{};
    auto nextPickup = pickups.begin();

    PointList points(model, scale, ascending,
                     static_cast<std::size_t>(std::max(0LL, lastColumn - firstColumn + 1)) + 2 * pickups.size() + 8);
    points.add(first, 0.0);
    for (long long column = firstColumn; column <= lastColumn; ++column) {
        const double x = column / unitsPerTwip - plotLeft;
        const double i = scale.currentAt(x);
        for (; nextPickup != pickups.end() && *nextPickup < i; ++nextPickup)
            points.add(*nextPickup, scale.xOf(*nextPickup));
        points.add(i, x);
    }
    for (; nextPickup != pickups.end(); ++nextPickup)
        points.add(*nextPickup, scale.xOf(*nextPickup));
    points.add(last, width);
    return points.take();
}

} // namespace kennlinien
