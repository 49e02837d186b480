#pragma once

// What the chart tests share: one second as a time value, the start of the recorded points, a
// sample appended to the recording a chart draws, and a count of one colour's pixels in a drawn
// chart.

#include "testsupport/trendsample.h"
#include "trend_chart/trendchart.h"

#include <QColor>
#include <QImage>

#include <algorithm>

namespace charttest {

inline constexpr double kSecond = 1.0 / 86400;
inline const double kStart = Trend::TimeValue(2026, 3, 2, 8, 0, 0);

using testsupport::addTrendSample;
using testsupport::trendMs;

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
