#pragma once

// The points of one trip curve across the chart's plot, left to right, ready to be joined.
//
// One point in every device column the plot covers (pixel on screen, printer dot on paper), the
// two ends of the current axis, and, at every pick-up (long-time, short-time, instantaneous, icu)
// and every change of the formula in between (the I²t knee, where the long-time or the
// instantaneous time takes over), the currents on either side of it. Each point is worked out at
// its own current; a jump of the curve therefore shows as a vertical step at its exact current.

#include "trip_curves/chartscale.h"
#include "trip_curves/tripmodel.h"

#include <vector>

namespace kennlinien {

struct CurvePoint {
    double x;     // twips from the plot's left edge, not rounded
    double time;  // trip time in ms; TripModel::kNoTrip: no trip
};

// unitsPerTwip: device units per twip; plotLeft: the plot's left edge in twips from the device's
// origin (so that the columns fall on whole device units). An empty plot has no points. Errors of
// the model and the scale go to the caller.
std::vector<CurvePoint> curvePoints(const TripModel& model, const ChartScale& scale, double unitsPerTwip,
                                    double plotLeft);

} // namespace kennlinien
