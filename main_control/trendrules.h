#pragma once

// The rules of the trend page that need no widget: sampling interval and timer ticks, the clock a
// recording's points are timed by, the trend file's name beside a project file, the chart's scales
// and limit lines, the chart's language number and the printed page's layout.

#include <QRect>
#include <QString>
#include <cstdint>

class Clock;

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

// The clock a recording's points are timed by: local time with the offset from UTC in force when
// the recording started, running on with the program's steady tick count. A wall clock set back
// while the recording runs (a time correction, the end of summer time) takes no point back in
// time and stacks none on the one before: the points go on at the time that truly passed. A wall
// clock that moves ahead (set forward, or a machine that slept) is followed. Times are day numbers
// of whole seconds, as the chart keeps them.
class RecordingClock {
public:
    // Starts the recording's time at the clock's present moment; returns it.
    double start(const Clock& clock);
    // The time of a point taken now: never before the one given last.
    double now(const Clock& clock);

private:
    double dayNumber() const;

    qint64 m_utcMs = 0;  // the recording's time last given, as milliseconds since 1970 (UTC)
    qint64 m_ticks = 0;  // the tick count then
    int m_offsetSeconds = 0;
};

// The trend file that belongs to a project file: a final ".xml" (any case) becomes ".trnd";
// any other name gets ".trnd" appended. Never the project file's own name. Where that name would
// be longer than the folder takes, the name's start with a tag made of the project file's whole
// name and ".trnd": every project name the folder takes has a trend file of its own. Saving and
// loading both name it here.
QString trendFileName(const QString& projectFile);
// The name tried first when loading: the project file's name with "_trnd" appended; empty where
// that is longer than the folder takes (no such file can be there).
QString firstTrendFileName(const QString& projectFile);

// Scales of each value axis and the two limit lines of each curve for one scale mode.
struct TrendScale {
    double axisMin = 0;      // lowest scale value
    double axisMax = 0;      // highest scale value
    double axisStep = 1;     // scale step
    double visibleMin = 0;   // lowest visible value
    double visibleMax = 0;   // highest visible value
    double auxLine1 = 0;     // load warning, 70 % of Ir
    double auxLine2 = 0;     // overload, 100 % of Ir
};
// Relative: percent of Ir (0 to 1500, visible 0 to 150, lines at 70 and 100). Absolute, in A,
// from the rated current In and the Ir factor of In (a factor below 0.1, i.e. no Ir setting,
// counts as 1): 0 to 15 x In, visible 0 to 1.5 x In, lines at 0.7 x Ir and Ir; an Ir that is not
// available (NaN) draws no lines.
TrendScale trendScale(bool relative, int ratedCurrent, double irFactor);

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
