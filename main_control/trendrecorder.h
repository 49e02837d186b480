#pragma once

// TrendRecorder: makes the trend recording. While a recording runs it samples the five currents
// every 500 ms into their collectors and, every sampling interval, appends one averaged point per
// curve the unit has to the recording (a gap where a collector gathered nothing), timed by the
// recording's clock. Which unit is behind the port, and whether the currents held are read from
// it now, is the data layer's word (CDataLayer::unitIdentity, liveCurrent); the recorder follows
// it and keeps no rule of its own. A recording belongs to the unit the data layer names as it
// starts (the one identified, or the one awaited again after the link restarted); one started
// before any unit is identified belongs to the first unit identified after it, and holds no point
// before: its clock and its first point begin with that identification. It samples only currents
// the data layer calls current while the unit identified is the recording's (gaps while the unit
// is awaited or reports no currents), and as soon as the data layer names another unit it ends
// before a current of that unit enters it. While it records it follows its unit's curves and Ir.
// It stops before the recording's trend file could grow past what a trend file may be. The page
// shows the recording and passes the user's commands; the chart only draws it.

#include "main_control/clscollectvals.h"
#include "main_control/pagecontext.h"
#include "trend_chart/trendfile.h"
#include "trend_chart/trendrecording.h"

#include <QObject>
#include <array>
#include <memory>
#include <optional>

class QTimer;

class TrendRecorder : public QObject {
    Q_OBJECT
public:
    TrendRecorder(PageContext& ctx, std::shared_ptr<trendchart::TrendRecording> recording);
    ~TrendRecorder() override;
    // Makes the sampling timers ("TimerAddCurrent", "TimerSamplingRate") as children of `parent`.
    void makeTimers(QObject* parent);

    // The curves shown (bit c: curve c) and whether they share one time column, as the page hands
    // them over whenever they change: the trend file the recording would be saved as now, whose
    // size bounds the recording, keeps those curves.
    void setShownCurves(uint8_t shown, bool sharedTime);
    // The trend file the recording is saved as with these curves shown: the breaker named where
    // the recording is another's than the one the data layer holds.
    trendchart::RecordingLayout fileLayout(uint8_t shown, bool sharedTime) const;
    // The breaker the recording was made on, when that is not the breaker the data layer holds
    // now (whose project a save writes); none while the recording holds no points.
    std::optional<trendchart::RecordingSource> otherBreakersRecording() const;
    // A recording stops before its trend file could pass this many bytes.
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    qint64 maxBytes() const { return m_maxBytes; }

    // Starts a new recording with `unit`'s setup on the unit the data layer names behind the port,
    // timed from now: the first point at once, from the first sample, then one every
    // `samplingRate` seconds (none after the first for 0 or less). With no unit identified since
    // the link began, the recording waits for the first one, and its time and first point begin
    // with that identification.
    void start(const trendchart::RecordedUnit& unit, int samplingRate);
    // Ends the recording; the samples gathered since the last point are not written.
    void stop();
    bool running() const { return m_running; }
    // Empties the recording and every collector.
    void clear();

    // The present currents are valid for sampling while the data layer holds data; refreshed
    // with the data that follow a link coming up (due) and with every cycle while recording.
    void snapshotDue() { m_snapshotDue = true; }
    void cycleShown();
    // The data layer's word on the unit behind the port changed: a running recording without a
    // unit takes the first one identified, and one of another unit ends (otherUnitAnswered).
    void followIdentity();

    // The breaker the data layer holds now (the connected one, or the project's); none without a
    // type.
    std::optional<trendchart::RecordingSource> presentBreaker() const;
    // The breaker the data layer holds now as a recording starts on it: its In and Ir (none
    // while it is not identified), its curves, with this scale mode and interval. The one place
    // that works out which curves a breaker has.
    trendchart::RecordedUnit presentUnit(bool relative, int samplingRate) const;
    // The settings of the breaker connected changed: its own running recording takes its Ir and
    // In (its limit lines follow); a recording of another unit keeps its own. Returns whether the
    // recording's unit changed.
    bool followSettings();

    // The timers' ticks: one sample per collector; one tick of the sampling interval.
    void sampleTick();
    void intervalTick();
    // The collector of curve c.
    const clsCollectVals& collector(int c) const { return m_collectors[std::size_t(c)]; }

signals:
    // Points were appended to the recording.
    void pointWritten();
    // The unit the recording was made on changed (identified after the start, its curves or Ir).
    void unitChanged();
    // The recording stopped at the largest trend file it may make.
    void full();
    // The recording stopped: the data layer identified another unit than the recording's.
    void otherUnitAnswered();

private:
    void writePoint();
    // Follows a change of the unit behind the port since the last look; true when the recording
    // ended for another unit.
    bool endedForOtherUnit();
    // The unit the data layer names behind the port (identified, or awaited again); none while
    // no unit has been identified since the link began.
    std::optional<trendchart::RecordingSource> namedUnit() const;
    // The unit identified behind the port now; none while none is, or while it is awaited again.
    std::optional<trendchart::RecordingSource> identifiedUnit() const;
    // Whether the currents the data layer holds are read now from the recording's unit.
    bool readingItsUnit() const;
    // A recording started before any unit was identified becomes `unit`'s: its clock starts now,
    // with its first point.
    void takeFirstUnit(const trendchart::RecordingSource& unit);
    // The curves of the recording's unit follow what it reports while it is identified.
    bool followUnitsCurves();

    PageContext& m_ctx;
    std::shared_ptr<trendchart::TrendRecording> m_recording;
    // The curves shown and the shared time column, as the page handed them over last.
    uint8_t m_shownCurves = 0x1f;
    bool m_sharedTime = false;
    qint64 m_maxBytes;
    QTimer* m_sampleTimer = nullptr;
    QTimer* m_intervalTimer = nullptr;
    // Collectors of curves 0..4: I1, I2, I3, IN, Ig.
    std::array<clsCollectVals, trendchart::kFileCurves> m_collectors;
    bool m_running = false;
    bool m_writingPoint = false;
    bool m_snapshotValid = false;
    bool m_snapshotDue = false;
    // The number of the data layer's word on the unit behind the port looked at last.
    quint64 m_identitySeen = 0;
    int m_tick = 0;
    int m_ticks = 0;
};
