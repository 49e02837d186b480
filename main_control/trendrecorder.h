#pragma once

// TrendRecorder: makes the trend recording. While a recording runs it samples the five currents
// every 500 ms (those read in the last two seconds; none while the unit is silent) into their
// collectors and, every sampling interval, appends one averaged point per
// curve the unit has to the recording (a gap where a collector gathered nothing), timed by the
// recording's clock. It knows the unit connected (the breaker the data layer holds), so a
// recording begins on it, takes it in when it is identified after the start, and while it records
// follows its curves and its Ir. A recording holds one unit: as soon as the data layer takes an
// identification of another unit, whatever the link did before, it ends before a current of that
// unit enters it; after two seconds without a reading (time enough to move a cable to the next
// breaker) it takes no current until the unit has been identified again. It stops before the recording's trend file could grow past
// what a trend file may be. The page shows the recording and passes the user's commands; the chart
// only draws it.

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

    // Starts a new recording on `unit`, timed from now: the first point at once, from the first
    // sample, then one every `samplingRate` seconds (none after the first for 0 or less). Started
    // while the link says "connecting", it waits for its unit as one the link interrupted.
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

    // The link went to connecting while a recording runs: no samples (gaps) until the unit is
    // back. Back online, the recording goes on once the unit has been identified again as the
    // recording's own. Until then the points are gaps.
    void linkInterrupted();
    void linkBack();
    bool interrupted() const { return m_interrupted; }

    // The breaker the data layer holds now; none without a type.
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
    // Whether the data layer took an identification since the last look that is not the
    // recording's unit: the recording then ends (otherUnitAnswered), and nothing is sampled.
    bool endedForOtherUnit();
    // A live reading that follows a silence longer than kStaleMs may be another unit's: the
    // recording then waits for the unit's next identification, as after a moment of reconnecting.
    void watchSilence();
    // Takes in the unit connected where it is the recording's (or the recording has none yet).
    bool takeInPresentUnit();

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
    bool m_interrupted = false;
    // Identifications the data layer had made when the link came back; none while it is away.
    std::optional<quint64> m_identificationsAtReturn;
    // Identifications the data layer had made at the last look for another unit.
    quint64 m_identificationsSeen = 0;
    // The steady-clock tick of the live reading looked at last.
    std::optional<qint64> m_lastReadTick;
    int m_tick = 0;
    int m_ticks = 0;
};
