#pragma once

// The log-log scale of the trip-curve chart: currents from xstart to 100 kA across the plot,
// times from 1 ms to 3 h up it. Offsets are in twips from the plot's left edge and from its
// bottom edge. A plain value: the chart keeps the one of its last drawing.
//
// Errors: a current, time or xstart of 0 or less is an invalid call (error 5); xstart at the
// axis end and an empty plot give the overflow or division errors of their arithmetic.

#include <cstdint>
#include <limits>

namespace kennlinien {

class ChartScale {
public:
    static constexpr double kMaxCurrent = 100000.0;  // A, right end of the current axis
    static constexpr double kMaxTime = 10800000.0;   // ms, top of the time axis

    ChartScale() = default;
    ChartScale(double xstart, int32_t plotWidth, int32_t plotHeight);

    double xstart() const { return m_xstart; }
    int32_t plotWidth() const { return m_plotWidth; }
    int32_t plotHeight() const { return m_plotHeight; }

    // Offsets rounded to whole twips (halves to even).
    int32_t calcX(double current) const;
    int32_t calcY(double time) const;
    // The current at a whole-twip offset.
    double revCalcX(int32_t x) const;

    // Offsets as they are, for points that must not move to a whole twip.
    double xOf(double current) const;
    double yOf(double time) const;
    // The current at an offset as it is: e^(ln xstart + x · (ln 100 kA − ln xstart) / width).
    double currentAt(double x) const;

private:
    double lnXstart() const;

    double m_xstart = 0;
    double m_lnXstart = std::numeric_limits<double>::quiet_NaN();
    int32_t m_plotWidth = 0;
    int32_t m_plotHeight = 0;
};

} // namespace kennlinien
