#pragma once

// The rules of the trend page that need no widget: sampling interval and timer ticks, the clock a
// recording's points are timed by, the trend file's name beside a project file, the chart's scales
// and limit lines, the chart's language number and the printed page's layout.

#include "trend_chart/trendrecording.h"

#include <QRect>
#include <QString>
#include <cstdint>

namespace trendrules {

constexpr int kMinSamplingRate = 1;     // seconds
constexpr int kMaxSamplingRate = 3600;  // seconds

// A sampling interval taken from the settings or a project, rounded (halves to even) and held
// within 1 to 3600 s; a text without a number gives the shortest interval.
int16_t clampedSamplingRate(double seconds);

// The sampling timer for an interval in seconds: up to 65 s the timer fires once per point; from
// 66 s on it ticks every second and a point is due every `ticks` ticks. An interval of 0 or less
// gives interval 0 (the timer is not started) and 0 ticks.
struct SamplingTimer {
    int intervalMs = 0;
    int ticks = 0;
};
SamplingTimer samplingTimer(int seconds);

// The clock a recording's points are timed by (it travels with the recording).
using RecordingClock = trendchart::RecordingClock;

// The trend file that belongs to a project file: a final ".xml" (any case) becomes ".trnd";
// any other name gets ".trnd" appended. Never the project file's own name. Where that name would
// be longer than the folder takes, the name's start with a tag made of the project file's whole
// name and ".trnd": every project name the folder takes has a trend file of its own. Saving and
// loading both name it here.
QString trendFileName(const QString& projectFile);
// The name tried first when loading: the project file's name with "_trnd" appended; empty where
// that is longer than the folder takes (no such file can be there).
QString firstTrendFileName(const QString& projectFile);

// Scales of each value axis and the two limit lines of each curve for one scale mode: the
// recording's rule (trendchart::scaleFor), also for a chart that holds no recording.
using TrendScale = trendchart::RecordingScale;
inline TrendScale trendScale(bool relative, int ratedCurrent, double irFactor)
{
    return trendchart::scaleFor(relative, ratedCurrent, irFactor);
}

// The chart's language number for a language identifier in decimal ("1031"): its hexadecimal
// digits without the first one (1031 = 407h gives 7, 1033 gives 9, 3082 = C0Ah gives 10). 0 for
// a text that is no number.
int chartLanguage(const QString& languageId);

// The printed page: the chart's rectangle in pixels on a printable area of sw x sh pixels at
// dpi dots per inch. The gap below the heading is 300 pixels of a 600-dpi printer, so the chart
// clears the heading at any resolution.
QRect printChartRect(int sw, int sh, int dpi);
// The title line: every "<Kyr-type>" of the text replaced by the breaker type.
QString printTitle(const QString& text, const QString& breakerType);

} // namespace trendrules
