/*
 * Implements the recording's clock, the scale worked out from a recording's unit, and the
 * TrendRecording members. start empties every curve and the unit before taking the new unit and
 * starting the clock, so no point of an earlier recording survives. append checks the curve, the
 * value and the time before TrendSeries stores the point, because TrendSeries leaves those checks
 * to its caller.
 */
#include "trend_chart/trendrecording.h"

#include "platform/clock.h"
#include "platform/vb.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace trendchart {

double RecordingClock::start(const Clock& clock)
{
    // The offset from UTC is read once here and kept for the whole recording, so a change of
    // summer time later does not move the points.
    m_utcMs = clock.msecsSinceEpoch();
    m_ticks = clock.tickCount();
    m_offsetSeconds = clock.now().offsetFromUtc();
    return dayNumber();
}

double RecordingClock::now(const Clock& clock)
{
    const qint64 ticks = clock.tickCount();
    // The time moves on by the ticks that passed, or jumps to the wall clock where that is ahead.
    // With 1000 ms last given and 500 ticks since, a wall clock set back to 900 gives 1500, and
    // one at 5000 gives 5000.
    m_utcMs = std::max(m_utcMs + std::max<qint64>(0, ticks - m_ticks), clock.msecsSinceEpoch());
    m_ticks = ticks;
    return dayNumber();
}

double RecordingClock::dayNumber() const
{
    // Whole seconds of local time; day 0 is 30 Dec 1899, 25569 days before 1 Jan 1970.
    constexpr qint64 kEpochDay = 25569;
    constexpr qint64 kSecondsPerDay = 86400;
    // Rounds toward minus infinity: floorDiv(-1500, 1000) is -2, so a time before 1970 still has a
    // day fraction from 0 up to 1.
    const auto floorDiv = [](qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    const qint64 seconds = floorDiv(m_utcMs, 1000) + m_offsetSeconds;
    const qint64 day = floorDiv(seconds, kSecondsPerDay);
    // With m_utcMs 0 and an offset of 3600 s, seconds is 3600 and day is 0, giving 25569 +
    // 3600/86400 = 25569.0417.
    return double(kEpochDay + day) + double(seconds - day * kSecondsPerDay) / double(kSecondsPerDay);
}

RecordingScale scaleFor(bool relative, int ratedCurrent, double irFactor)
{
    constexpr double kNoLine = std::numeric_limits<double>::quiet_NaN();
    RecordingScale s;
    const bool irKnown = !std::isnan(irFactor);
    if (relative) {
        s.axisMax = 1500;
        s.visibleMax = 150;
        s.auxLine1 = irKnown ? 70 : kNoLine;
        s.auxLine2 = irKnown ? 100 : kNoLine;
        return s;
    }
    const bool inKnown = ratedCurrent > 0;
    const double in = inKnown ? double(ratedCurrent) : 100.0;
    const double f = irFactor < 0.1 ? 1.0 : irFactor;
    s.axisMax = 15.0 * in;
    s.visibleMax = 1.5 * in;
    s.auxLine1 = irKnown && inKnown ? in * 0.7 * f : kNoLine;
    s.auxLine2 = irKnown && inKnown ? in * f : kNoLine;
    return s;
}

void TrendRecording::start(const RecordedUnit& unit, const Clock& clock)
{
    clear();
    m_unit = unit;
    m_clock.start(clock);
}

void TrendRecording::clear()
{
    for (TrendSeries& s : m_curves)
        s.clear();
    m_unit = RecordedUnit{};
}

bool TrendRecording::curveOffered(int c) const
{
    return c >= 0 && c < kCurves && (m_unit.setup.curves & (1u << c)) != 0;
}

CurveSet TrendRecording::curveSet()
{
    CurveSet set{};
    for (int c = 0; c < kCurves; ++c)
        set[std::size_t(c)] = &m_curves[std::size_t(c)];
    return set;
}

bool TrendRecording::hasPoints() const
{
    return std::any_of(m_curves.begin(), m_curves.end(), [](const TrendSeries& s) { return !s.empty(); });
}

std::size_t TrendRecording::memoryBytes() const
{
    std::size_t bytes = 0;
    for (const TrendSeries& s : m_curves)
        bytes += s.memoryBytes();
    return bytes;
}

void TrendRecording::append(int c, int64_t ms, double value)
{
    if (c < 0 || c >= kCurves)
        throw vb::VbError::standard(9);
    // NaN passes as a gap; a finite value beyond the float range is refused, since the cast to
    // float could not hold it.
    if (std::isinf(value) || (!std::isnan(value) && std::fabs(value) > std::numeric_limits<float>::max()))
        throw vb::VbError::standard(6);
    TrendSeries& s = m_curves[std::size_t(c)];
    if (s.size() >= TrendSeries::kMaxPoints)
        throw vb::VbError::standard(7);
    // A point before the last one is refused: taken at the last time it would stand where it was
    // not measured.
    if (!s.empty() && ms < s.lastMs())
        throw vb::VbError(5, QStringLiteral("The point's time lies before the last point of curve %1").arg(c));
    s.append(ms, static_cast<float>(value));
}

float TrendRecording::sampleValue(std::optional<double> value)
{
    if (!value || !std::isfinite(*value) || std::fabs(*value) > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::quiet_NaN();
    return float(*value);
}

} // namespace trendchart
