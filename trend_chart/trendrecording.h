#pragma once

// TrendRecording: one trend recording as a value, apart from the chart that draws it. It carries
// the unit it was made on (type and serial number, rated current In, Ir with its availability,
// the curves the unit has), its scale mode and sampling interval, the clock its points are timed
// by, and the points of its five curves (0 I1, 1 I2, 2 I3, 3 IN, 4 Ig) with a gap (NaN) where a
// sample had no value. The scale, the limit lines and the curves offered are worked out from the
// recording alone, so a recording is drawn, printed and saved as it was made, whichever unit is
// connected later.

#include "trend_chart/trendseries.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

class Clock;

namespace trendchart {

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

// Scales of each value axis and the two limit lines of each curve.
struct RecordingScale {
    double axisMin = 0;     // lowest scale value
    double axisMax = 0;     // highest scale value
    double axisStep = 1;    // scale step
    double visibleMin = 0;  // lowest visible value
    double visibleMax = 0;  // highest visible value
    double auxLine1 = 0;    // load warning, 70 % of Ir
    double auxLine2 = 0;    // overload, 100 % of Ir
};
// Relative: percent of Ir (0 to 1500, visible 0 to 150, lines at 70 and 100). Absolute, in A,
// from the rated current In and the Ir factor of In (a factor below 0.1, i.e. no Ir setting,
// counts as 1): 0 to 15 x In, visible 0 to 1.5 x In, lines at 0.7 x Ir and Ir. A line is drawn only
// where its value is known: an Ir that is not available (NaN) draws none in either mode, and
// neither does an unknown In (0) in amperes, whose scale is that of 100 A.
RecordingScale scaleFor(bool relative, int ratedCurrent, double irFactor);
// The lines of an unknown value: not drawn.
inline bool lineKnown(double line)
{
    return !qIsNaN(line);
}

// The curves of a recording, and of its trend file: 0 I1, 1 I2, 2 I3, 3 IN, 4 Ig.
constexpr int kFileCurves = 5;
using CurveSet = std::array<TrendSeries*, kFileCurves>;

// The breaker a recording was made on: its type and serial number.
struct RecordingSource {
    QString type;
    int32_t serial = 0;
    bool operator==(const RecordingSource&) const = default;
};
// What a recording was made with, as its unit column keeps it (trendfile.h holds the limits).
struct RecordingSetup {
    int32_t ratedCurrent = 0;  // In in A; 0 while not known
    float irFactor = std::numeric_limits<float>::quiet_NaN();  // Ir / In; NaN: not available; 0: no Ir setting
    uint8_t curves = 0x07;  // bit c: the unit has curve c
    bool relative = false;  // currents in percent of Ir (else in A)
    uint16_t samplingRate = 1;  // seconds
    bool operator==(const RecordingSetup& o) const
    {
        const bool sameIr = irFactor == o.irFactor || (irFactor != irFactor && o.irFactor != o.irFactor);
        return ratedCurrent == o.ratedCurrent && sameIr && curves == o.curves && relative == o.relative &&
               samplingRate == o.samplingRate;
    }
};

// The unit a recording was made on and what it recorded with.
struct RecordedUnit {
    std::optional<RecordingSource> source;  // type and serial number; none while not known
    RecordingSetup setup;                   // In, Ir, curves, mode, interval
    bool operator==(const RecordedUnit&) const = default;
};

class TrendRecording {
public:
    static constexpr int kCurves = kFileCurves;

    // Starts a new, empty recording on that unit; the clock starts now.
    void start(const RecordedUnit& unit, const Clock& clock);
    // Empties the recording: no points, no unit.
    void clear();

    const RecordedUnit& unit() const { return m_unit; }
    void setUnit(const RecordedUnit& unit) { m_unit = unit; }
    bool relative() const { return m_unit.setup.relative; }
    int samplingRate() const { return m_unit.setup.samplingRate; }
    // Whether the unit has curve c (I1 to I3 always).
    bool curveOffered(int c) const;
    // Ir was available when the recording started (else: no limit lines in amperes, no values in
    // percent of Ir).
    bool irAvailable() const { return !qIsNaN(m_unit.setup.irFactor); }
    RecordingScale scale() const
    {
        return scaleFor(m_unit.setup.relative, m_unit.setup.ratedCurrent, double(m_unit.setup.irFactor));
    }

    RecordingClock& clock() { return m_clock; }

    TrendSeries& curve(int c) { return m_curves[std::size_t(c)]; }
    const TrendSeries& curve(int c) const { return m_curves[std::size_t(c)]; }
    CurveSet curveSet();
    // Whether any curve holds a point (a gap counts).
    bool hasPoints() const;
    // The bits of the curves the unit has (bit c: curve c).
    uint8_t curves() const { return m_unit.setup.curves; }
    // Bytes held for the points of all curves.
    std::size_t memoryBytes() const;

    // Appends a point of curve c at time ms (milliseconds of the recording's day numbers); a value
    // NaN is a gap. Error 9 for a curve out of range, 6 for an infinite value or one beyond the
    // float range, 7 when the curve is full, 5 for a time before the curve's last point.
    void append(int c, int64_t ms, double value);

    // The value a sample of a curve is recorded with: a gap (NaN) where it has none.
    static float sampleValue(std::optional<double> value);

private:
    RecordedUnit m_unit;
    RecordingClock m_clock;
    std::array<TrendSeries, kCurves> m_curves;
};

} // namespace trendchart
