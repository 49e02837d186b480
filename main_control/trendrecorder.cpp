#include "main_control/trendrecorder.h"

#include "breaker_data/cdatalayer.h"
#include "interfaces/breakersetting.h"
#include "interfaces/devicelookup.h"
#include "main_control/main_controllog.h"
#include "main_control/trendrules.h"
#include "platform/clock.h"
#include "breaker_data/unitidentity.h"

#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kRecordedCurves = trendchart::kFileCurves;
constexpr int kSampleIntervalMs = 500;
constexpr double kMsPerDay = 86'400'000.0;
// The most one point of every curve can add to the trend file: a time run in the time column and
// a time run and a value in the value column of each of the five curves.
constexpr qint64 kMaxBytesPerPoint = kRecordedCurves * (20 + 20 + 4);

} // namespace

TrendRecorder::TrendRecorder(PageContext& ctx, std::shared_ptr<trendchart::TrendRecording> recording)
    : m_ctx(ctx), m_recording(std::move(recording)), m_maxBytes(trendchart::kMaxRecordingBytes)
{
    const std::array<QString, kRecordedCurves> names{QStringLiteral("I1"), QStringLiteral("I2"), QStringLiteral("I3"),
                                             QStringLiteral("IN"), QStringLiteral("Ig")};
    for (int c = 0; c < kRecordedCurves; ++c)
        m_collectors[std::size_t(c)].setName(names[std::size_t(c)]);
}

TrendRecorder::~TrendRecorder() = default;

void TrendRecorder::makeTimers(QObject* parent)
{
    m_sampleTimer = new QTimer(parent);
    m_sampleTimer->setObjectName(QStringLiteral("TimerAddCurrent"));
    m_sampleTimer->setInterval(kSampleIntervalMs);
    connect(m_sampleTimer, &QTimer::timeout, this, [this] { sampleTick(); });
    m_intervalTimer = new QTimer(parent);
    m_intervalTimer->setObjectName(QStringLiteral("TimerSamplingRate"));
    connect(m_intervalTimer, &QTimer::timeout, this, [this] { intervalTick(); });
}

void TrendRecorder::setShownCurves(uint8_t shown, bool sharedTime)
{
    m_shownCurves = shown;
    m_sharedTime = sharedTime;
}

trendchart::RecordingLayout TrendRecorder::fileLayout(uint8_t shown, bool sharedTime) const
{
    return trendchart::RecordingLayout{shown, sharedTime, otherBreakersRecording()};
}

std::optional<trendchart::RecordingSource> TrendRecorder::otherBreakersRecording() const
{
    const std::optional<trendchart::RecordingSource>& source = m_recording->unit().source;
    if (!source || !m_recording->hasPoints() || presentBreaker() == source)
        return std::nullopt;
    return source;
}

void TrendRecorder::start(const trendchart::RecordedUnit& unit, int samplingRate)
{
    clear();
    CDataLayer* layer = m_ctx.dataLayer();
    m_identitySeen = layer ? layer->unitIdentity().number : 0;
    // The unit the data layer names behind the port, whatever the link state: one awaited again
    // goes on once it is identified again; none yet, the first one identified.
    trendchart::RecordedUnit recorded = unit;
    recorded.source = namedUnit();
    m_recording->start(recorded, Clock::instance());
    m_running = true;
    m_sampleTimer->start();
    int interval = 0;
    m_ctx.guarded(QStringLiteral("GetSamplingRate"), [&] {
        const trendrules::SamplingTimer t = trendrules::samplingTimer(samplingRate);
        m_ticks = t.ticks;
        interval = t.intervalMs;
    });
    m_tick = 0;
    // An interval of 0 never fires (a zero-time timer would fire continuously).
    m_intervalTimer->stop();
    if (interval > 0) {
        m_intervalTimer->setInterval(interval);
        m_intervalTimer->start();
    }
    // The first point at once, from the first sample (of a recording with a unit).
    sampleTick();
    writePoint();
}

void TrendRecorder::stop()
{
    if (m_intervalTimer)
        m_intervalTimer->stop();
    if (m_sampleTimer)
        m_sampleTimer->stop();
    m_running = false;
}

void TrendRecorder::clear()
{
    for (clsCollectVals& c : m_collectors)
        c.ResetVals();
    m_recording->clear();
}

std::optional<trendchart::RecordingSource> TrendRecorder::namedUnit() const
{
    const CDataLayer* layer = m_ctx.dataLayer();
    if (!layer || layer->unitIdentity().state == UnitIdentity::State::None)
        return std::nullopt;
    return trendchart::RecordingSource{layer->unitIdentity().type, layer->unitIdentity().serial};
}

std::optional<trendchart::RecordingSource> TrendRecorder::identifiedUnit() const
{
    const CDataLayer* layer = m_ctx.dataLayer();
    return layer && layer->unitIdentity().identified() ? namedUnit() : std::nullopt;
}

bool TrendRecorder::readingItsUnit() const
{
    const std::optional<trendchart::RecordingSource>& source = m_recording->unit().source;
    return source && m_ctx.dataLayer() && m_ctx.dataLayer()->liveCurrent() && identifiedUnit() == source;
}

void TrendRecorder::followIdentity()
{
    endedForOtherUnit();
}

bool TrendRecorder::endedForOtherUnit()
{
    CDataLayer* layer = m_ctx.dataLayer();
    if (!m_running || !layer || layer->unitIdentity().number == m_identitySeen)
        return false;
    m_identitySeen = layer->unitIdentity().number;
    const std::optional<trendchart::RecordingSource> present = identifiedUnit();
    if (!present)
        return false;
    const std::optional<trendchart::RecordingSource>& source = m_recording->unit().source;
    if (!source) {
        takeFirstUnit(*present);
        return false;
    }
    if (*source == *present)
        return false;
    qCInfo(lcMainControl) << "trend recording stopped: another trip unit was identified";
    stop();
    emit otherUnitAnswered();
    return true;
}

void TrendRecorder::takeFirstUnit(const trendchart::RecordingSource& unit)
{
    qCInfo(lcMainControl) << "trend recording started before the identification is" << unit.type << unit.serial << "'s";
    trendchart::RecordedUnit recorded = presentUnit(m_recording->relative(), m_recording->samplingRate());
    recorded.source = unit;
    // Its time begins with its unit: nothing was recorded before.
    m_recording->start(recorded, Clock::instance());
    for (clsCollectVals& c : m_collectors)
        c.ResetVals();
    m_tick = 0;
    if (m_intervalTimer->isActive())
        m_intervalTimer->start();
    m_sampleTimer->start();
    // The currents of the cycle that identified it are the first sample.
    m_snapshotValid = m_ctx.dataLayer()->AktDaten().DatenVorhanden;
    sampleTick();
    writePoint();
    emit unitChanged();
}

void TrendRecorder::cycleShown()
{
    if (!m_running && !m_snapshotDue)
        return;
    if (endedForOtherUnit())
        return;
    m_snapshotDue = false;
    m_ctx.trace(QStringLiteral("Update_StromSnapshot()-Methode"));
    if (m_ctx.dataLayer())
        m_snapshotValid = m_ctx.dataLayer()->AktDaten().DatenVorhanden;
}

void TrendRecorder::sampleTick()
{
    // The currents of a cycle the page was not shown (a diagnosis record took it) are looked at
    // here first: another unit's never enter the recording.
    if (!m_ctx.dataLayer() || endedForOtherUnit())
        return;
    // Only the recording's unit's currents, read from it now (no wall clock is read).
    if (!m_snapshotValid || !m_ctx.dataLayer()->AktDaten().DatenVorhanden || !readingItsUnit())
        return;
    const LS_DataValType v = m_ctx.dataLayer()->AktDatenVal();
    const bool relative = m_recording->relative();
    const std::array<float, kRecordedCurves> samples =
        relative ? std::array<float, kRecordedCurves>{v.IEff1rel, v.IEff2rel, v.IEff3rel, v.IEff4rel, v.IdnEffrel}
                 : std::array<float, kRecordedCurves>{v.IEff1abs, v.IEff2abs, v.IEff3abs, v.IEff4abs, v.IdnEffabs};
    // A current in percent of a setting that is not available has no value: its collector gathers
    // nothing, and the point becomes a gap.
    const BreakerSettings& home = m_ctx.dataLayer()->settings();
    const bool irKnown = !relative || home.relativeKnown(Setting::Ir);
    const bool idnKnown = !relative || home.relativeKnown(Setting::Idn);
    // Every collector gathers, shown or not; a hidden curve's collector keeps only its sum.
    for (int c = 0; c < kRecordedCurves; ++c)
        if (c < 4 ? irKnown : idnKnown)
            m_collectors[std::size_t(c)].AddNewVal(double(samples[std::size_t(c)]));
}

void TrendRecorder::intervalTick()
{
    if (m_writingPoint || endedForOtherUnit())
        return;
    ++m_tick;
    if (m_tick >= m_ticks) {
        writePoint();
        m_tick = 0;
    }
}

void TrendRecorder::writePoint()
{
    // A recording waiting for its unit holds no point.
    if (!m_recording->unit().source)
        return;
    // An error box below runs a nested event loop in which the sampling timer keeps ticking;
    // those ticks must not write a second point meanwhile.
    const QScopedValueRollback<bool> writing(m_writingPoint, true);
    // A recording ends before its trend file could grow past what a trend file may be (days of
    // points every second); what it recorded stays.
    const trendchart::RecordingLayout layout = fileLayout(m_shownCurves, m_sharedTime);
    if (trendchart::recordingBytes(*m_recording, layout) + kMaxBytesPerPoint > m_maxBytes) {
        qCWarning(lcMainControl) << "trend recording stopped: its trend file would pass" << m_maxBytes << "bytes";
        stop();
        emit full();
        return;
    }
    m_ctx.guarded(QStringLiteral("UpdateStromtrends"), [&] {
        const int64_t ms = std::llround(m_recording->clock().now(Clock::instance()) * kMsPerDay);
        const bool changed = followUnitsCurves();
        // A collector without samples gives a gap; a curve the breaker lacks keeps gathering.
        for (int c = 0; c < kRecordedCurves; ++c) {
            if (!m_recording->curveOffered(c))
                continue;
            clsCollectVals& collector = m_collectors[std::size_t(c)];
            const double average = collector.GetAverage();
            collector.ResetVals();
            m_recording->append(c, ms, average >= 0 ? average : std::numeric_limits<double>::quiet_NaN());
        }
        emit pointWritten();
        if (changed)
            emit unitChanged();
    });
}

bool TrendRecorder::followUnitsCurves()
{
    // While the recording's unit is the one identified behind the port, the curves it has follow
    // what it reports.
    const std::optional<trendchart::RecordingSource> present = identifiedUnit();
    if (!present || m_recording->unit().source != present)
        return false;
    trendchart::RecordedUnit unit = m_recording->unit();
    unit.setup.curves = presentUnit(unit.setup.relative, unit.setup.samplingRate).setup.curves;
    if (unit == m_recording->unit())
        return false;
    m_recording->setUnit(unit);
    return true;
}

bool TrendRecorder::followSettings()
{
    const std::optional<trendchart::RecordingSource> present = identifiedUnit();
    if (!m_running || !present || m_recording->unit().source != present)
        return false;
    trendchart::RecordedUnit unit = m_recording->unit();
    const trendchart::RecordedUnit now = presentUnit(unit.setup.relative, unit.setup.samplingRate);
    unit.setup.ratedCurrent = now.setup.ratedCurrent;
    unit.setup.irFactor = now.setup.irFactor;
    if (unit == m_recording->unit())
        return false;
    m_recording->setUnit(unit);
    return true;
}

std::optional<trendchart::RecordingSource> TrendRecorder::presentBreaker() const
{
    if (!m_ctx.dataLayer())
        return std::nullopt;
    const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
    if (device.strBaugruppe.isEmpty())
        return std::nullopt;
    return trendchart::RecordingSource{device.strBaugruppe, device.Seriennummer};
}

trendchart::RecordedUnit TrendRecorder::presentUnit(bool relative, int samplingRate) const
{
    trendchart::RecordedUnit unit;
    unit.source = presentBreaker();
    unit.setup.relative = relative;
    unit.setup.samplingRate = uint16_t(std::clamp(samplingRate, trendchart::kUnitMinSamplingRate, trendchart::kUnitMaxSamplingRate));
    if (!m_ctx.dataLayer())
        return unit;
    const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
    const BreakerSettings& home = m_ctx.dataLayer()->settings();
    // A unit not yet identified has no In and no Ir: no limit line is drawn from them.
    if (!home.typed())
        return unit;
    unit.setup.ratedCurrent = int32_t(std::clamp<double>(std::round(home.ratedCurrent()), 0, trendchart::kMaxRatedCurrent));
    unit.setup.irFactor = float(home.limitLineIr());
    // I1 to I3 always; IN on a four-pole breaker, Ig with the earth-fault module.
    const bool four = m_ctx.kyrInfo().GetDevParam(device.strBaugruppe, QStringLiteral("Pole")) == QLatin1String("4");
    const bool idn = home[Setting::Idn].offered;
    unit.setup.curves = uint8_t(trendchart::kPhaseCurves | (four ? 0x08 : 0) | (idn ? 0x10 : 0));
    return unit;
}
