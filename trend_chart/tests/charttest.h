#pragma once

// What the chart tests share: one second as a time value, the start of the recorded points, a
// sample appended to the recording a chart draws, and a count of one colour's pixels in a drawn
// chart.

#include "trend_chart/trendchart.h"
#include "trend_chart/trendrecording.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace charttest {

inline constexpr double kSecond = 1.0 / 86400;
inline const double kStart = Trend::TimeValue(2026, 3, 2, 8, 0, 0);

// The millisecond of a time value, as the recording keeps its times.
inline int64_t msOf(double time)
{
    return std::llround(time * 86'400'000.0);
}

// One sample at `time`, as the recorder takes it: a point (curve, value) per curve appended to
// the recording the chart draws (a value NaN is a gap), then the chart told, as the trend page
// tells it.
inline void addSample(Trend& t, double time, std::initializer_list<std::pair<int, double>> points)
{
    for (const auto& [c, value] : points)
        t.recording()->append(c, msOf(time), value);
    t.RecordingGrew();
}

// Pixels of that colour in columns x0..x1 and rows y0..y1 (clipped to the image).
inline int countColour(const QImage& img, const QColor& colour, int x0, int x1, int y0, int y1)
{
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(img.height() - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(img.width() - 1, x1); ++x)
            n += img.pixelColor(x, y) == colour;
    return n;
}

} // namespace charttest
