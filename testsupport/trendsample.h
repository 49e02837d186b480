#pragma once

// Samples fed to a trend chart as the program feeds it, for tests of what the chart and the pages
// do with them (header only: its users link the trend chart themselves).

#include "trend_chart/trendchart.h"
#include "trend_chart/trendrecording.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace testsupport {

// The millisecond of a time value (a day number), as a recording keeps its times.
inline int64_t trendMs(double time)
{
    return std::llround(time * 86'400'000.0);
}

// One sample at `time`, as the recorder takes it: a point (curve, value) per curve appended to the
// recording the chart draws (a value NaN is a gap), then the chart told, as the trend page tells
// it.
inline void addTrendSample(Trend& chart, double time, std::initializer_list<std::pair<int, double>> points)
{
    for (const auto& [c, value] : points)
        chart.recording()->append(c, trendMs(time), value);
    chart.RecordingGrew();
}

} // namespace testsupport
