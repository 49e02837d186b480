/*
 * Simulates a breaker's currents, states and trips for the panel, and writes the results into the
 * data layer's demo records. Slider and checkbox input runs currentEvaluation, which derives the
 * phase currents; ChangeCurrent and Check_Overload then pick a state and a trip delay. Four
 * stepped timers (trip delay, Isd delay, return after a trip, poll) end in Strom_Kurzschluss or
 * tripWaitExpired, and Reset runs Strom_Ein. Most steps run inside guarded, which turns exceptions
 * into a logged error box, and changed tells the panel about View updates. setPDataLayer must come
 * before InitData, which starts the poll.
 */
#include "simulation_panels/stromdemocore.h"
#include "interfaces/breakersetting.h"

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "interfaces/textlookup.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/vb.h"
#include "simulation_panels/simulation_panelslog.h"
#include "simulation_panels/steppedtimers.h"

#include <QLocale>
#include <QScopedValueRollback>

namespace {

// This is the text section passed to lookupText for every caption and tooltip number.
const QString kDemoControl = QStringLiteral("DemoControl");

// These four states count as trips. SaveNewDiagnosis uses this check to write no new record for
// the return to normal after a trip.
bool isTripState(int s)
{
    return s == Status_Ii || s == Status_Isd || s == Status_Ir || s == Status_Com;
}

} // namespace

// Slots 0 to 4 hold the texts "0" to "4". Slot 4 marks tripped phases and slot 0 marks cleared
// ones in the diagnosis records.
StromDemoCore::StromDemoCore(QObject* parent) : QObject(parent)
{
    for (int i = 0; i < 5; ++i)
        m_strPhaseStatus[i] = QString::number(i);
    m_timers = new SteppedTimers(this);
    // Timer handlers have no caller that could show a box: errors end them and are logged.
    auto handler = [this](const char* name, void (StromDemoCore::*fn)()) {
        return [this, name, fn] {
            try {
                (this->*fn)();
            } catch (const std::exception& e) {
                qCWarning(lcSimulationPanels) << name << "failed:" << e.what();
            }
        };
    };
    m_waitTimer = m_timers->add(handler("WaitTimer", &StromDemoCore::tripTimerExpired));
    m_isdTimer = m_timers->add(handler("IsdTimer", &StromDemoCore::isdTimerExpired));
    m_tripWaitTimer = m_timers->add(handler("TripWaitTimer", &StromDemoCore::tripWaitExpired));
    m_pollTimer = m_timers->add(handler("TimerPollParams", &StromDemoCore::poll));
    // Starts from a stopped trip timer.
    ActivateTripTimer(0, false);
}

StromDemoCore::~StromDemoCore()
{
    // Stops the poll before the timers object, a child of this, is destroyed with the core.
    m_timers->stop(m_pollTimer);
}

// m_toldView starts empty, so the first call always emits. After that, a View equal to the last
// one told, as in a poll that changes nothing, emits nothing.
void StromDemoCore::changed()
{
    if (m_toldView && *m_toldView == m_view)
        return;
    m_toldView = m_view;
    emit viewChanged();
}

// Any std::exception thrown by fn is turned by vb::errorReport into a number and a description,
// logged, and shown with procedure and line. If showing the box fails, that is only logged.
// Nothing propagates, so a caller goes on with its next step.
void StromDemoCore::guarded(const char* procedure, const std::function<void()>& fn, int line)
{
    auto report = [procedure, line](int number, const QString& description) {
        qCWarning(lcSimulationPanels) << procedure << "error" << number << description;
        try {
            MessageService::instance().showError(QString::fromLatin1(procedure), number, description, line);
        } catch (const std::exception& e) {
            qCWarning(lcSimulationPanels) << procedure << "could not show its error box:" << e.what();
        }
    };
    try {
        fn();
    } catch (const std::exception& e) {
        const vb::ErrorReport caught = vb::errorReport(e);
        report(caught.number, caught.description);
    }
}

// Every access to the simulated data goes through this check. Before setPDataLayer, it throws the
// standard object-not-set error, which guarded reports.
CDataLayer& StromDemoCore::layer() const
{
    if (!m_obDataLayer)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *m_obDataLayer;
}

QString StromDemoCore::deviceType() const
{
    return layer().demo().DemoDeviceData().strBaugruppe;
}

static IDeviceLookup& database(CDataLayer& dl)
{
    if (!dl.obKyrInfo())
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *dl.obKyrInfo();
}

// Removes every connection from the old layer to this core, so a replaced layer's trip commands no
// longer arrive. The direct connection runs onTripCommandDemo inside the layer's emit.
void StromDemoCore::setPDataLayer(CDataLayer* dl)
{
    if (m_obDataLayer)
        disconnect(m_obDataLayer, nullptr, this, nullptr);
    m_obDataLayer = dl;
    if (dl)
        connect(dl, &CDataLayer::OnTripCommandDemo, this, &StromDemoCore::onTripCommandDemo, Qt::DirectConnection);
}

QString StromDemoCore::GetDemoText(int n) const
{
    return lookupText(m_obKyrResText, kDemoControl, n);
}

bool StromDemoCore::tripTimerRunning() const { return m_timers->running(m_waitTimer); }
qint64 StromDemoCore::tripTimerRemaining() const { return m_timers->remaining(m_waitTimer); }
bool StromDemoCore::isdTimerRunning() const { return m_timers->running(m_isdTimer); }
int StromDemoCore::isdTimerInterval() const { return m_timers->interval(m_isdTimer); }
bool StromDemoCore::tripWaitTimerRunning() const { return m_timers->running(m_tripWaitTimer); }
bool StromDemoCore::pollRunning() const { return m_timers->running(m_pollTimer); }

void StromDemoCore::processDueTimers()
{
    m_timers->processDue();
}

void StromDemoCore::setSimulationChanged()
{
    layer().demo().setSimulationsDatenGeaendert(true);
}

bool StromDemoCore::asymmetryDevice()
{
    return database(layer()).GetDevParam(deviceType(), QStringLiteral("Asymmetrie")) == QLatin1String("yes");
}

// --- Getters of the simulated settings ---

int32_t StromDemoCore::GetTrTime()
{
    // Takes the Tr setting value times 1000. For example, a TrSet of 10 gives 10000 as the
    // interval used by ActivateTripTimer.
    return static_cast<int32_t>(layer().TrSet(layer().demo().DemoAktParam().Tr)) * 1000;
}

int16_t StromDemoCore::GetTsdTime()
{
    return layer().TsdSet(layer().demo().DemoAktParam().Tsd);
}

float StromDemoCore::GetIrSet()
{
    return layer().IrSet(layer().demo().DemoAktParam().Ir);
}

int16_t StromDemoCore::GetIu()
{
    return layer().demo().DemoDeviceData().Iu;
}

// Maps a percent current to a phase-status text: 71 to 100 gives "1", 101 to 120 gives "2", above
// 120 gives "3", and anything else, including 70 and below or negative values, gives "0". For
// example, 105 gives "2".
QString StromDemoCore::GetPhaseStatus(int value)
{
    if (value >= 71 && value <= 100)
        return QStringLiteral("1");
    if (value >= 101 && value <= 120)
        return QStringLiteral("2");
    if (value > 120)
        return QStringLiteral("3");
    return QStringLiteral("0");
}

void StromDemoCore::SetPhaseStatus(int phase, int value)
{
    StatusValType& s = m_AktDatenVal.Status_Val;
    QString* texts[4] = {&s.Phase1, &s.Phase2, &s.Phase3, &s.Phase4};
    // Phases outside 1 to 4, such as 5, which holds the Idn current, are ignored.
    if (phase >= 1 && phase <= 4)
        *texts[phase - 1] = GetPhaseStatus(value);
}

int16_t StromDemoCore::GetMaxPhaseCurrent() const
{
    // Phase 4 is left out, so in the asymmetric split phase 3 is always the largest.
    return std::max({m_iIEff1, m_iIEff2, m_iIEff3});
}

// --- The evaluation ---

void StromDemoCore::currentEvaluation()
{
    guarded("slChangeCurrent_Scroll", [&] {
        // Returns before InitData, and throughout a pending short-time short circuit, so the
        // current cannot replace its state.
        if (!m_bInitialized || m_iState == Status_Isd)
            return;
        // A pending instantaneous short circuit is shielded like a pending short-time one: an
        // evaluation (the poll, the slider) before the 1 ms trip timer runs out would otherwise
        // stop it or replace it by an overload delay, and the short circuit would not trip.
        if (m_iState == Status_Ii && !m_bTripped && tripTimerRunning())
            return;
        // For example, a current of 100 splits asymmetrically into 50, 100, 150 and 50. With 101,
        // the integer half is 50, giving 51, 101, 151 and 50.
        const int current = SliderMax - m_view.sliderPosition;
        const int d = current / 2;
        if (m_bUnsymm) {
            m_iIEff1 = static_cast<int16_t>(current - d);
            m_iIEff2 = static_cast<int16_t>(current);
            m_iIEff3 = static_cast<int16_t>(current + d);
            m_iIEff4 = static_cast<int16_t>(d);
        } else {
            m_iIEff1 = m_iIEff2 = m_iIEff3 = static_cast<int16_t>(current);
            m_iIEff4 = 0;
        }
        // The Idn current is a tenth of the current, rounded by CInt, or 0 when its box is
        // unchecked.
        m_iIdnEff = m_view.idnChecked ? vb::CInt(current / 10.0) : int16_t(0);
        // Every phase is checked against the same maximum, and only the phase equal to it sets the
        // state, so the largest phase decides.
        ChangeCurrent(1, m_iIEff1);
        ChangeCurrent(2, m_iIEff2);
        ChangeCurrent(3, m_iIEff3);
        ChangeCurrent(4, m_iIEff4);
        ChangeCurrent(5, m_iIdnEff);
    });
}

void StromDemoCore::ChangeCurrent(int16_t phase, int16_t value)
{
    // Phase 2 also drives the display. Phases 1 to 4 are checked and written, phase 3 also settles
    // the asymmetry alarm, and phase 5 is only written.
    guarded("ChangeCurrent", [&] {
        if (phase == 2)
            Update_Stromanzeige(value);
        if (phase >= 1 && phase <= 4) {
            Check_Overload(phase, value, GetMaxPhaseCurrent());
            layer().demo().SetDemoStroeme(phase, static_cast<float>(value));
            setSimulationChanged();
        }
        if (phase == 3) {
            // The alarm is wanted only when the device lists "Asymmetrie" as "yes", the asymmetric
            // split is chosen, and the middle current exceeds 1.
            const bool wanted = asymmetryDevice() && m_bUnsymm && m_iIEff2 > 1;
            StatusValType& s = m_AktDatenVal.Status_Val;
            // The flag and the alarm bit are kept in step: entering the asymmetry state sets the
            // flag already (SetState), and the bit must follow it.
            const bool alarmed = s.Unsymm && (m_AktDaten.Status.AlarmStatus & 0x10) != 0;
            const bool partly = s.Unsymm || (m_AktDaten.Status.AlarmStatus & 0x10) != 0;
            // If only the flag is set, for example by SetState, the bit is added. If the alarm is
            // no longer wanted and either of the two is set, both are cleared.
            if (wanted && !alarmed) {
                m_AktDaten.Status.AlarmStatus |= 0x10;
                s.Unsymm = true;
                setSimulationChanged();
            } else if (!wanted && partly) {
                // The mask 0xEF clears bit 0x10 alone and keeps the other alarm bits.
                m_AktDaten.Status.AlarmStatus &= 0xEF;
                s.Unsymm = false;
                setSimulationChanged();
            }
        }
        if (phase == 5) {
            layer().demo().SetDemoStroeme(5, static_cast<float>(value));
            setSimulationChanged();
        }
    });
}

void StromDemoCore::Check_Overload(int16_t phase, int16_t v, int16_t vmax)
{
    // Only a current equal to the maximum changes the state and the trip timer; every phase gets
    // its own status. While tripped, currents below 70 do not count. For example, a Tr value of
    // 10000 gives 30000 for 111 to 120 percent and 10000 for 121 percent and above, both capped by
    // MaxTripInterval.
    guarded("Check_Overload", [&] {
        const bool counts = !m_bTripped || v >= 70;
        const bool top = v == vmax;
        if (v >= 71 && v <= 100) {
            if (top) {
                SetState(Status_Lastw);
                ActivateTripTimer(0, false);
            }
            SetPhaseStatus(phase, v);
        } else if (v >= 101 && v <= 110) {
            if (top) {
                SetState(Status_Uebl1);
                ActivateTripTimer(0, false);
            }
            SetPhaseStatus(phase, v);
        } else if (v >= 111 && v <= 120) {
            if (top) {
                SetState(Status_Uebl1);
                // If the delay is already running with the same interval, ActivateTripTimer leaves
                // it running, so repeated polls do not restart it.
                ActivateTripTimer(3 * GetTrTime(), true);
            }
            SetPhaseStatus(phase, v);
        } else if (v >= 121) {
            if (top) {
                SetState(Status_Uebl2);
                ActivateTripTimer(GetTrTime(), true);
            }
            SetPhaseStatus(phase, v);
        } else {
            if (top) {
                ActivateTripTimer(0, false);
                if (counts)
                    SetState(asymmetryDevice() && m_bUnsymm && v > 1 ? Status_Unsym : Status_Strom);
                else
                    // Every evaluation of the tripped breaker gives the return delay afresh:
                    // while the poll evaluates (every 250 ms) the trip state, its cause and the
                    // tripped phases stay until the breaker is switched on again. Only where
                    // the evaluation is suspended (a short-time short circuit) does the live
                    // state return to normal one second after the trip.
                    m_timers->start(m_tripWaitTimer, ReturnAfterTrip);
            }
            if (counts)
                SetPhaseStatus(phase, v);
        }
        // The live records are written on every call. A counting current may add a diagnosis
        // record. Otherwise the state is remembered as saved, so a later SaveNewDiagnosis sees no
        // change.
        stampLiveData();
        writeLiveRecords();
        if (counts)
            SaveNewDiagnosis();
        else
            m_iSavedState = m_iState;
    });
}

void StromDemoCore::stampLiveData()
{
    // Each evaluation stamps the live data, several in one second: the texts are formatted
    // when the second changed (or the record was replaced since). The second is told from the
    // clock's count since 1970, which needs no conversion to local time.
    const qint64 ms = Clock::instance().msecsSinceEpoch();
    // Rounds down for times before 1970 too. For example, -1 ms gives (-1-999)/1000, which is -1,
    // not 0.
    const qint64 epochSecond = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    // This is the cheap test on the epoch second. The second test compares the local date and
    // whole second, so the texts are formatted only when one of those differs, or when the record
    // was replaced.
    if (epochSecond == m_stamp.epochSecond && m_AktDaten.Datum == m_stamp.date && m_AktDaten.Uhrzeit == m_stamp.time)
        return;
    const QDateTime now = Clock::instance().now();
    const QTime time = now.time();
    const QTime second(time.hour(), time.minute(), time.second());
    if (now.date() == m_stamp.day && second == m_stamp.second && m_AktDaten.Datum == m_stamp.date &&
        m_AktDaten.Uhrzeit == m_stamp.time)
        return;
    m_stamp = {now.date(), second, now.date().toString(QStringLiteral("yyyy-MM-dd")),
               second.toString(QStringLiteral("HH:mm:ss")), epochSecond};
    m_AktDaten.Datum = m_stamp.date;
    m_AktDaten.Uhrzeit = m_stamp.time;
}

void StromDemoCore::writeLiveRecords()
{
    // Both live records are written on every call, the value record first.
    layer().demo().setDemoAktDatenVal(m_AktDatenVal);
    layer().demo().setDemoAktDaten(m_AktDaten);
}

void StromDemoCore::SetState(int s)
{
    // Setting the same state again is a no-op, so the flags set by ChangeCurrent, such as Unsymm,
    // survive repeated evaluations.
    if (s == m_iState)
        return;
    m_iState = s;
    StatusValType& v = m_AktDatenVal.Status_Val;
    v.bIi = v.bIsd = v.bIr = v.Com = false;
    // HWErr is kept only when it is already set and the new state is Status_Ir, the step
    // tripTimerExpired takes right after Status_Motor.
    if (!(v.HWErr && s == Status_Ir))
        v.HWErr = false;
    // While tripped, the warning and overload flags stay, so the trip's cause remains visible
    // until the breaker is switched on again.
    if (!m_bTripped)
        v.Lastwng = v.Ueberl1 = v.Ueberl2 = v.Unsymm = false;
    switch (s) {
    case Status_Ii: v.bIi = true; break;
    case Status_Isd: v.bIsd = true; break;
    case Status_Ir: v.bIr = true; break;
    case Status_Com: v.Com = true; break;
    case Status_Lastw: v.Lastwng = true; break;
    case Status_Uebl1: v.Ueberl1 = true; break;
    case Status_Uebl2: v.Ueberl2 = true; break;
    case Status_Unsym: v.Unsymm = true; break;
    case Status_Motor: v.HWErr = true; break;
    default: break;
    }
}

void StromDemoCore::ActivateTripTimer(int32_t interval, bool enable)
{
    guarded("ActivateTripTimer", [&] {
        // Intervals above MaxTripInterval are capped before the comparison with the running one.
        if (interval > MaxTripInterval)
            interval = MaxTripInterval;
        const bool running = m_timers->enabled(m_waitTimer);
        if (running && enable) {
            if (interval == m_lTripInterval)
                return;  // the running delay goes on
            m_lTripInterval = interval;
            m_timers->start(m_waitTimer, interval);
        } else if (enable) {
            m_lTripInterval = interval;
            // An interval of 0 never fires: a Tr delay of 0 does not trip on overload.
            m_timers->start(m_waitTimer, interval);
        } else {
            // When enable is false, the delay stops whatever interval is given.
            m_timers->stop(m_waitTimer);
        }
    });
}

// --- Short circuits, trips and switching on ---

void StromDemoCore::clickKurzschl()
{
    // The click is ignored while the View has the button disabled, for example after a trip.
    if (!m_view.kurzschlEnabled)
        return;
    SetState(Status_Ii);
    // A 1-tick delay. The check in currentEvaluation keeps the poll from stopping it before it
    // runs out.
    ActivateTripTimer(1, true);
}

void StromDemoCore::clickVerzKurzschl()
{
    if (!m_view.verzKurzschlEnabled)
        return;
    try {
        // Reads Tsd before changing state, so a failing lookup leaves the state unchanged;
        // failures here are only logged. A Tsd of 0 uses IsdFallback instead.
        const int16_t t = GetTsdTime();
        SetState(Status_Isd);
        m_timers->start(m_isdTimer, t == 0 ? IsdFallback : t);
    } catch (const std::exception& e) {
        qCWarning(lcSimulationPanels) << "btnverzKurzschl failed:" << e.what();
    }
}

void StromDemoCore::onTripCommandDemo()
{
    // The data layer's trip command trips at once, under Status_Com, without a delay.
    guarded("m_obDataLayer_OnTripCommandDemo", [&] {
        SetState(Status_Com);
        Strom_Kurzschluss();
        setSimulationChanged();
    }, 0);
}

void StromDemoCore::tripTimerExpired()
{
    m_timers->stop(m_waitTimer);
    m_timers->stop(m_isdTimer);
    if (m_iState == Status_Uebl1 || m_iState == Status_Uebl2) {
        // For overload states only: on a device whose "Einsatzbereich" is "QK", the breaker first
        // trips in Status_Motor, then moves to Status_Ir, keeping HWErr. The second
        // Strom_Kurzschluss then records the Ir trip.
        if (database(layer()).GetDevParam(deviceType(), QStringLiteral("Einsatzbereich")) == QLatin1String("QK")) {
            SetState(Status_Motor);
            Strom_Kurzschluss();
            setSimulationChanged();
        }
        SetState(Status_Ir);
    }
    Strom_Kurzschluss();
    setSimulationChanged();
}

void StromDemoCore::isdTimerExpired()
{
    // The Isd trip ends both delays, so an overload delay still running cannot trip a second time.
    m_timers->stop(m_isdTimer);
    m_timers->stop(m_waitTimer);
    Strom_Kurzschluss();
    setSimulationChanged();
}

void StromDemoCore::Strom_Kurzschluss()
{
    // m_bTripped is set before SaveNewDiagnosis, so the record is written with the tripped state.
    // Currents stay unchanged in Status_Motor.
    guarded("Strom_Kurzschluss", [&] {
        m_bTripped = true;
        SaveNewDiagnosis();
        ShowSwitchState(1);
        if (m_iState != Status_Motor)
            m_iIEff1 = m_iIEff2 = m_iIEff3 = m_iIEff4 = m_iIdnEff = 0;
        m_view.sliderPosition = SliderMax;
        StatusValType& s = m_AktDatenVal.Status_Val;
        if (m_iState == Status_Ir && m_bUnsymm) {
            // An overload trip with the asymmetric split marks only phase 3 as tripped; every
            // other trip marks all four phases.
            s.Phase3 = m_strPhaseStatus[4];
        } else {
            s.Phase1 = s.Phase2 = s.Phase3 = s.Phase4 = m_strPhaseStatus[4];
        }
        // With every current at 0 while tripped, Check_Overload starts the return delay instead of
        // changing the state.
        ChangeCurrent(3, 0);
        ChangeCurrent(2, 0);
        ChangeCurrent(1, 0);
        ChangeCurrent(4, 0);
        ChangeCurrent(5, 0);
        m_view.sliderEnabled = false;
        m_view.kurzschlEnabled = false;
        m_view.verzKurzschlEnabled = false;
        m_view.resetVisible = true;
    });
    // changed runs outside guarded, so the panel is told of the View even when a step failed.
    changed();
}

// One second after a trip where evaluation is suspended, the live state returns to Status_Strom
// with every phase at status "0". No diagnosis record is written for this.
void StromDemoCore::tripWaitExpired()
{
    m_timers->stop(m_tripWaitTimer);
    SetState(Status_Strom);
    for (int phase = 1; phase <= 4; ++phase)
        SetPhaseStatus(phase, 0);
    stampLiveData();
    writeLiveRecords();
    setSimulationChanged();
}

void StromDemoCore::Strom_Ein()
{
    guarded("Strom_Ein", [&] {
        // SaveNewDiagnosis reads the flag: switching on makes no diagnosis record.
        QScopedValueRollback<bool> switching(m_bSwitchingOn, true);
        // Marks the present state as saved, so the next evaluation does not record the switch-on
        // as a change.
        m_iSavedState = m_iState;
        ShowSwitchState(2);
        m_view.sliderEnabled = true;
        m_view.kurzschlEnabled = true;
        // The delayed short-circuit button is enabled only when the device database has a fixed
        // Isd value for this device type.
        m_view.verzKurzschlEnabled = !database(layer()).GetFixValue(deviceType(), settingName(Setting::Isd)).isEmpty();
        m_view.resetVisible = false;
        m_bTripped = false;
    });
    changed();
}

void StromDemoCore::clickReset()
{
    if (!m_view.resetVisible)
        return;
    Strom_Ein();
    try {
        setSimulationChanged();
    } catch (const std::exception& e) {
        qCWarning(lcSimulationPanels) << "btnReset failed:" << e.what();
    }
}

void StromDemoCore::ShowSwitchState(int n)
{
    // Values 0 and 2 show the on frame and 1 shows the trip frame; any other value leaves the View
    // unchanged.
    if (n == 0 || n == 2)
        m_view.tripFrameShown = false;
    else if (n == 1)
        m_view.tripFrameShown = true;
}

void StromDemoCore::Update_Stromanzeige(int16_t value)
{
    guarded("Update_Stromanzeige", [&] {
        // The poll shows the same current every 250 ms: the display is worked out again (a
        // device-database look-up and two numbers to text) only when what it shows from changed.
        CDataLayer& dl = layer();
        const IDeviceLookup* db = dl.obKyrInfo();
        // The key covers everything the texts depend on: the current, the Ir setting, the device,
        // the database and its revision, Iu and the locale.
        Display shown{value, dl.demo().DemoAktParam().Ir, dl.DeviceData().strBaugruppe, db,
                      db ? db->answersRevision() : 0, GetIu(), QLocale()};
        if (m_display && *m_display == shown)
            return;
        // The key is cleared before computing and stored only at the end, so a failed computation
        // leaves no key and the next call computes again.
        m_display.reset();
        // For example, a value of 50, an Ir setting of 0.8 and an Iu of 630 give 50/100 × 0.8 ×
        // 630, which is 252.0 A.
        const double amperes = value / 100.0 * GetIrSet() * shown.iu;
        m_view.currentAmperes = vb::Format(amperes, QStringLiteral("##0.0")) + QStringLiteral(" A");
        m_view.currentRelative = vb::Format(value, QStringLiteral("##0.0")) + QStringLiteral(" % Ir");
        m_view.sliderText = m_view.currentRelative;
        // Above BarMaximum the bar stays full and the arrow shows. Below 1 the bar is at
        // BarMinimum, the empty bar.
        if (value > BarMaximum) {
            m_view.bar = BarMaximum;
            m_view.overRange = true;
        } else if (value >= 1) {
            m_view.bar = value;
            m_view.overRange = false;
        } else {
            m_view.bar = BarMinimum;
            m_view.overRange = false;
        }
        m_display = std::move(shown);
    });
    changed();
}

// --- The user's input ---

void StromDemoCore::moveSlider(int position)
{
    // Ignored while the slider is disabled, which is the case after a trip until Reset.
    if (!m_view.sliderEnabled)
        return;
    m_view.sliderPosition = std::clamp(position, 0, SliderMax);
    currentEvaluation();
    changed();
}

void StromDemoCore::setChecked(bool& box, bool checked, const char* name, void (StromDemoCore::*click)())
{
    // The click runs only when the box actually changes. Its failures are logged, and the View is
    // reported in every case.
    if (box == checked)
        return;
    box = checked;
    try {
        (this->*click)();
    } catch (const std::exception& e) {
        qCWarning(lcSimulationPanels) << name << "failed:" << e.what();
    }
    changed();
}

void StromDemoCore::setUnsymmChecked(bool checked)
{
    setChecked(m_view.unsymmChecked, checked, "chkUnsymm", &StromDemoCore::unsymmClick);
}

void StromDemoCore::unsymmClick()
{
    // Before InitData, only the local parameter copy changes and the data layer is not touched.
    if (m_bInitialized)
        m_AktParamVal = layer().demo().DemoAktParamVal();
    m_bUnsymm = m_view.unsymmChecked;
    m_AktParamVal.Asym = m_view.unsymmChecked;
    if (m_bInitialized)
        layer().demo().setDemoAktParamVal(m_AktParamVal);
    currentEvaluation();
}

void StromDemoCore::setIdnChecked(bool checked)
{
    setChecked(m_view.idnChecked, checked, "chkIdn", &StromDemoCore::idnClick);
}

void StromDemoCore::idnClick()
{
    // Before InitData there are no currents to derive from, so the click does nothing.
    if (!m_bInitialized)
        return;
    // The earth-fault current is only reported; it never trips.
    m_iIdnEff = m_view.idnChecked ? vb::CInt(m_iIEff2 / 10.0) : int16_t(0);
    ChangeCurrent(5, m_iIdnEff);
}

void StromDemoCore::poll()
{
    // Skipped while Strom_Ein runs, so the poll cannot evaluate halfway through switching on.
    if (m_bSwitchingOn)
        return;
    CDataLayer& dl = layer();
    if (database(dl).GetFixValue(deviceType(), settingName(Setting::Isd)).isEmpty())
        m_view.verzKurzschlEnabled = false;
    else
        m_view.verzKurzschlEnabled = !m_bTripped;
    if (dl.demo().DemoDeviceData().bMitIdnModul) {
        m_view.idnEnabled = true;
    } else {
        m_view.idnEnabled = false;
        // Without the module, the box is also unchecked, which clears the Idn current through
        // idnClick.
        setIdnChecked(false);
    }
    // One evaluation with everything the simulated breaker holds now: a changed Tr delay reaches
    // a running overload delay through it.
    currentEvaluation();
    changed();
}

// --- Loading ---

void StromDemoCore::InitData()
{
    // The checkboxes are set while m_bInitialized is still false, so their clicks neither write to
    // the data layer nor evaluate. The records, currents and switch-on follow, and only then do
    // the flag and the poll start.
    guarded("InitData", [&] {
        CDataLayer& dl = layer();
        IDeviceLookup& db = database(dl);
        const QString typ = deviceType();
        m_view.verzKurzschlEnabled = !db.GetType(typ, settingName(Setting::Isd)).isEmpty();
        setIdnChecked(false);
        // The simulated device's module: the window opens the panel again after the user changed
        // it, before the data layer shows the simulated device.
        m_view.idnEnabled = dl.demo().DemoDeviceData().bMitIdnModul;
        m_view.unsymmEnabled = true;
        setUnsymmChecked(dl.demo().DemoAktParamVal().Asym);
        m_bUnsymm = m_view.unsymmChecked;
        m_Diagnose = dl.demo().DemoDiagnose();
        m_DiagnoseVal = dl.demo().DemoDiagnoseVal();
        m_AktDaten = dl.demo().DemoAktDaten();
        m_AktDatenVal = dl.demo().DemoAktDatenVal();
        m_AktParamVal = dl.demo().DemoAktParamVal();
        m_iSavedState = m_iState;
        RestoreCurrents();
        ShowSwitchState(0);
        Strom_Ein();
        m_bInitialized = true;
        m_timers->startOnGrid(m_pollTimer, PollInterval);
    });
    changed();
}

void StromDemoCore::RestoreCurrents()
{
    // The current comes back from the stored relative current of phase 2, rounded by CInt, and is
    // split like the slider's.
    const int current = vb::CInt(m_AktDatenVal.IEff2rel);
    const int d = current / 2;
    if (m_bUnsymm) {
        m_iIEff1 = static_cast<int16_t>(current - d);
        m_iIEff2 = static_cast<int16_t>(current);
        m_iIEff3 = static_cast<int16_t>(current + d);
        m_iIEff4 = static_cast<int16_t>(d);
    } else {
        m_iIEff1 = m_iIEff2 = m_iIEff3 = static_cast<int16_t>(current);
        m_iIEff4 = 0;
    }
    m_iIdnEff = 0;
    // These checks run before m_bInitialized is set, so SaveNewDiagnosis returns at once and no
    // record is written for the restore.
    Check_Overload(1, m_iIEff1, GetMaxPhaseCurrent());
    Check_Overload(2, m_iIEff2, GetMaxPhaseCurrent());
    Check_Overload(3, m_iIEff3, GetMaxPhaseCurrent());
    Check_Overload(4, m_iIEff4, GetMaxPhaseCurrent());
    Update_Stromanzeige(static_cast<int16_t>(current));
    // The slider shows the restored current; the position is clamped to 0 to SliderMax.
    m_view.sliderPosition = std::clamp(SliderMax - current, 0, SliderMax);
}

// --- The simulated diagnosis records ---

void StromDemoCore::ResetDiagnoseStatus(int index)
{
    // Only the ten record slots, 0 to 9, are valid; any other index throws the standard
    // out-of-range error.
    if (index < 0 || index > 9)
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    StatusValType& s = m_DiagnoseVal.Nr[index].Status_Val;
    s.bIi = s.bI2T = s.bIsd = s.Com = s.bIr = false;
    s.Lastwng = s.Ueberl1 = s.Ueberl2 = s.Unsymm = s.HWErr = false;
    s.Phase1 = s.Phase2 = s.Phase3 = s.Phase4 = m_strPhaseStatus[0];
}

void StromDemoCore::SaveNewDiagnosis()
{
    guarded("SaveNewDiagnosis", [&] {
        if (m_bSwitchingOn) {
            m_iSavedState = m_iState;
            return;
        }
        // Nothing is recorded for a normal state whose phase-3 current exceeds 70, before
        // InitData, for an unchanged state, or while a write is already running.
        if ((m_iState == Status_Strom && m_iIEff3 > 70) || !m_bInitialized || m_iState == m_iSavedState || m_bSaving)
            return;
        CDataLayer& dl = layer();
        // A second write started from inside this one (through the data layer) is kept out.
        QScopedValueRollback<bool> saving(m_bSaving, true);
        if (m_iState == Status_Ok || m_iState == Status_Strom) {
            // A return to normal is not recorded when there is no record yet or when it follows a
            // trip; the records are only written back unchanged.
            if (!m_Diagnose.Nr[0].DatenVorhanden || isTripState(m_iSavedState)) {
                m_iSavedState = m_iState;
                dl.demo().setDemoDiagnoseVal(m_DiagnoseVal);
                dl.demo().setDemoDiagnose(m_Diagnose);
                return;
            }
        }
        m_iSavedState = m_iState;
        // Shifts slots 0 to 8 into 1 to 9, so the oldest record, in slot 9, is dropped and slot 0
        // takes the new one.
        for (int i = 9; i >= 1; --i) {
            m_Diagnose.Nr[i] = m_Diagnose.Nr[i - 1];
            m_DiagnoseVal.Nr[i] = m_DiagnoseVal.Nr[i - 1];
        }
        LS_DiagType& entry = m_Diagnose.Nr[0];
        const QDateTime now = Clock::instance().now();
        entry.DatenVorhanden = true;
        // Kept in the fixed forms so the record reads the same under every region; the pages
        // show it in the user's regional forms.
        entry.Datum = now.date().toString(QStringLiteral("yyyy-MM-dd"));
        entry.Uhrzeit = now.time().toString(QStringLiteral("HH:mm:ss"));
        entry.Params = dl.AktParam();
        ResetDiagnoseStatus(0);
        m_DiagnoseVal.Nr[0].Params_Val = dl.AktParamVal();

        StatusValType& s = m_DiagnoseVal.Nr[0].Status_Val;
        // previous is the record just moved into slot 1, so the overload flags of the state before
        // the trip carry over into the trip's record.
        const StatusValType& previous = m_DiagnoseVal.Nr[1].Status_Val;
        auto fromCurrents = [&] {
            s.Phase1 = GetPhaseStatus(m_iIEff1);
            s.Phase2 = GetPhaseStatus(m_iIEff2);
            s.Phase3 = GetPhaseStatus(m_iIEff3);
            s.Phase4 = GetPhaseStatus(m_iIEff4);
        };
        auto overloadTrip = [&] {
            if (m_bUnsymm) {
                fromCurrents();
                s.Phase3 = m_strPhaseStatus[4];
            } else {
                s.Phase1 = s.Phase2 = s.Phase3 = s.Phase4 = m_strPhaseStatus[4];
            }
        };
        switch (m_iState) {
        case Status_Ii: s.bIi = true; break;
        case Status_Isd:
            s.bIsd = true;
            s.Phase1 = s.Phase2 = s.Phase3 = s.Phase4 = m_strPhaseStatus[4];
            break;
        case Status_Ir:
            s.bIr = true;
            s.Ueberl1 = previous.Ueberl1;
            s.Ueberl2 = previous.Ueberl2;
            s.HWErr = previous.HWErr;
            overloadTrip();
            break;
        case Status_Com: s.Com = true; break;
        case Status_Strom: fromCurrents(); break;
        case Status_Lastw: s.Lastwng = true; fromCurrents(); break;
        case Status_Uebl1: s.Ueberl1 = true; fromCurrents(); break;
        case Status_Uebl2: s.Ueberl2 = true; fromCurrents(); break;
        case Status_Motor:
            s.HWErr = true;
            s.Ueberl1 = previous.Ueberl1;
            s.Ueberl2 = previous.Ueberl2;
            overloadTrip();
            break;
        default: break;
        }
        // The asymmetry flag uses the same condition as the live alarm in ChangeCurrent, whatever
        // the state.
        if (asymmetryDevice() && m_bUnsymm && m_iIEff2 > 1)
            s.Unsymm = true;
        dl.demo().setDemoDiagnoseVal(m_DiagnoseVal);
        dl.demo().setDemoDiagnose(m_Diagnose);
    });
}
