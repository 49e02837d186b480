/*
 * Keeps the breaker's monitoring state and writes a line whenever a logged part of it changes. The
 * Set methods fill m_present; Commit, once per tick, reads the clock at most once through
 * tickTime, asks the start/stop window whether to record, splits files at a change of day, and
 * lets CommitIfChanged compare m_present with m_last. HasChanged applies the per-category flags,
 * WriteLine holds back the first line until phase data has arrived, and appendLine builds the
 * cells in the order appendHeadline gives the headings.
 */
#include "log_writers/logeventfile.h"

using logwriters::appendNumber;
using logwriters::appendText;

LogEventFile::LogEventFile()
    : LogWriter("LogEventFile", "event log", QStringLiteral("KyrEvents_<date>_<time>_<nr>.csv"), 0)
{
    m_line.reserve(512);
}

LogEventFile::~LogEventFile() = default;

// Returns 0 when startRun refuses; otherwise the present state becomes the baseline for later
// comparisons before the first file opens.
int32_t LogEventFile::Activate()
{
    if (!startRun(m_clock.now()))
        return 0;
    StoreLastState();
    return openFirstFile();
}

void LogEventFile::SetTripReason(int32_t TripIi, int32_t TripIsd, int32_t TripIr, int32_t TripIdn, int32_t TripSelect,
                                 int32_t TripComm, int32_t TripTemp, int32_t TripError, int32_t TripMotor)
{
    m_present.trip = {TripIi != 0,   TripIsd != 0,  TripIr != 0,    TripIdn != 0,  TripSelect != 0,
                      TripComm != 0, TripTemp != 0, TripError != 0, TripMotor != 0};
}

void LogEventFile::SetWarning(int32_t LoadWarning, int32_t Overload1, int32_t Overload2, int32_t Asym,
                              int32_t PhaseAlarm, int32_t PowerOk)
{
    m_present.warning = {LoadWarning != 0, Overload1 != 0, Overload2 != 0, Asym != 0, PhaseAlarm != 0, PowerOk != 0};
}

// phase is 0 to 3 for L1, L2, L3 and N, as the four SetPhase wrappers pass it, and indexes
// m_present.phase directly.
void LogEventFile::setPhase(int phase, int32_t POK, int32_t PLoadWarning, int32_t POverload1, int32_t POverload2)
{
    m_present.phase[phase] = {POK != 0, PLoadWarning != 0, POverload1 != 0, POverload2 != 0};
}

void LogEventFile::SetPhase1(int32_t POK, int32_t PLoadWarning, int32_t POverload1, int32_t POverload2)
{
    setPhase(0, POK, PLoadWarning, POverload1, POverload2);
}

void LogEventFile::SetPhase2(int32_t POK, int32_t PLoadWarning, int32_t POverload1, int32_t POverload2)
{
    setPhase(1, POK, PLoadWarning, POverload1, POverload2);
}

void LogEventFile::SetPhase3(int32_t POK, int32_t PLoadWarning, int32_t POverload1, int32_t POverload2)
{
    setPhase(2, POK, PLoadWarning, POverload1, POverload2);
}

void LogEventFile::SetPhase4(int32_t POK, int32_t PLoadWarning, int32_t POverload1, int32_t POverload2)
{
    setPhase(3, POK, PLoadWarning, POverload1, POverload2);
}

void LogEventFile::SetPhaseTrip(int32_t P1, int32_t P2, int32_t P3, int32_t PN)
{
    m_present.phaseTrip = {P1 != 0, P2 != 0, P3 != 0, PN != 0};
}

// At most one of the three switch flags is set; any other position leaves all three clear, which
// the line shows as '-'.
void LogEventFile::SetSwitchPos(int32_t pos)
{
    m_present.switchOff = pos == 0;
    m_present.switchOn = pos == 1;
    m_present.switchTripped = pos == 2;
}

void LogEventFile::SetParam(const QString& sIR, const QString& sII, const QString& sTR, const QString& sISD,
                            const QString& sTSD, const QString& sIDN, const QString& sTVDN, const QString& sI2T)
{
    auto& p = m_present.param;
    p[0] = sIR;
    p[1] = sII;
    p[2] = sTR;
    p[3] = sISD;
    p[4] = sTSD;
    p[5] = sIDN;
    p[6] = sTVDN;
    p[7] = sI2T;
}

void LogEventFile::SetComState(int32_t b1, int32_t b2, int32_t b3)
{
    m_present.comm = {b1 != 0, b2 != 0, b3 != 0};
}

// Reads the clock on the first call after Commit clears m_haveTickTime and returns that time for
// the rest of the tick, so the window check, the day test and the written stamp agree.
const logwriters::LocalTime& LogEventFile::tickTime()
{
    if (!m_haveTickTime) {
        m_tickTime = m_clock.now();
        m_haveTickTime = true;
    }
    return m_tickTime;
}

void LogEventFile::Commit()
{
    if (!m_active)
        return;
    // One reading of the clock serves the whole tick.
    m_haveTickTime = false;
    const bool recording = m_direct || windowTick(
        tickTime(),
        [this] { StoreLastState(); },  // what happened before the window does not count as a change
        [this] { CommitIfChanged(); });
    if (m_dateSplit) {
        if (!recording)
            return;
        const qint64 today = tickTime().day();
        if (today == m_storedDay) {
            CommitIfChanged();
            return;
        }
        // The last changes go to the old file, then the next file begins.
        CommitIfChanged();
        if (!m_active)
            return;
        m_storedDay = today;
        OpenNewFile();
        // This call writes into the new file only if HasChanged answers true again, as it does
        // whenever m_lineNumber is 0; the state was already stored by the call before.
        CommitIfChanged();
        return;
    }
    if (recording)
        CommitIfChanged();
}

void LogEventFile::CommitIfChanged()
{
    // Writing can deactivate the writer; StoreLastState runs even when WriteLine held the line
    // back, so the next tick compares against this one.
    if (!m_active)
        return;
    if (HasChanged())
        WriteLine();
    StoreLastState();
}

bool LogEventFile::HasChanged() const
{
    // With no line written yet a line is always due.
    if (m_lineNumber == 0)
        return true;
    const State& a = m_present;
    const State& b = m_last;
    // Trip reasons are compared as a whole, all nine including TripSelect and TripError; the
    // PhaseAlarm and PowerOk warnings are never compared.
    if (m_bLogTrip && a.trip != b.trip)
        return true;
    if (m_bLogLoadwarning && a.warning[State::LoadWarning] != b.warning[State::LoadWarning])
        return true;
    if (m_bLogOverload1 && a.warning[State::Overload1] != b.warning[State::Overload1])
        return true;
    if (m_bLogOverload2 && a.warning[State::Overload2] != b.warning[State::Overload2])
        return true;
    if (m_bLogAsym && a.warning[State::Asym] != b.warning[State::Asym])
        return true;
    if (m_bLogPhaseState && (a.phase != b.phase || a.phaseTrip != b.phaseTrip))
        return true;
    if (m_bLogSWPos
        && (a.switchOn != b.switchOn || a.switchOff != b.switchOff || a.switchTripped != b.switchTripped))
        return true;
    if (m_bLogCommState && a.comm != b.comm)
        return true;
    if (m_bLogParamChange) {
        // A text that is or becomes empty never counts.
        for (size_t i = 0; i < a.param.size(); ++i) {
            // For example 100 to 120 counts, but 100 to empty or empty to 120 does not.
            if (!a.param[i].isEmpty() && !b.param[i].isEmpty() && a.param[i] != b.param[i])
                return true;
        }
    }
    return false;
}

void LogEventFile::WriteLine()
{
    // Until phase L1 reports a state (or has tripped) the breaker's data has not arrived.
    if (m_lineNumber == 0) {
        const auto& l1 = m_present.phase[0];
        if (!(l1[0] || l1[1] || l1[2] || l1[3] || m_present.phaseTrip[0]))
            return;
    }
    const logwriters::LocalTime& now = tickTime();
    // The day of each written line is what Commit's day split compares later ticks against.
    m_storedDay = now.day();
    writeLine(now);
}

void LogEventFile::appendHeadline(std::string& out) const
{
    // first suppresses the separator before the first cell. The headings follow appendLine's
    // cells: number, date, time, trip summary, four warnings, seven trip reasons, four phases,
    // eight parameters, the switch when its heading is set, then one or three communication
    // columns.
    bool first = true;
    auto cell = [&](const QString& heading) {
        if (!first)
            m_separator.appendTo(out);
        first = false;
        appendText(out, heading);
    };
    for (const QString* h : {&m_sNR, &m_sDate, &m_sTime, &m_sHTrip, &m_sHOverload2, &m_sHOverload1, &m_sHLoadwarning,
                             &m_sAsym, &m_sTripIr, &m_sTripIi, &m_sTripIsd, &m_sTripIdn, &m_sTripTemp, &m_sTripComm,
                             &m_sTripMotor})
        cell(*h);
    for (const QString& h : m_sP)
        cell(h);
    for (const QString& h : m_sParam)
        cell(h);
    if (!m_sSWPos.isEmpty())
        cell(m_sSWPos);
    cell(m_sComm[0]);
    if (m_bEnableIxoDPComm) {
        cell(m_sComm[1]);
        cell(m_sComm[2]);
    }
    out += "\r\n";
}

// With POK and POverload1 both set the word is the overload-1 word; with no flag and no phase trip
// the cell stays empty.
void LogEventFile::appendPhaseWord(std::string& out, int phase) const
{
    // The last set flag in this order wins; a phase trip shows over every state.
    const QString* word = nullptr;
    const auto& f = m_present.phase[phase];
    if (f[State::POK])
        word = &m_sOK;
    if (f[State::PLoadWarning])
        word = &m_sLoadwarning;
    if (f[State::POverload1])
        word = &m_sOverload1;
    if (f[State::POverload2])
        word = &m_sOverload2;
    if (m_present.phaseTrip[phase])
        word = &m_sTrip;
    if (word)
        appendText(out, *word);
}

std::string_view LogEventFile::line(const logwriters::LocalTime& now)
{
    // The returned view refers to m_line and holds until the next call; clearing keeps the
    // reserved capacity.
    m_line.clear();
    appendLine(m_line, now);
    return m_line;
}

void LogEventFile::appendLine(std::string& out, const logwriters::LocalTime& now)
{
    const State& s = m_present;
    auto sep = [&] { m_separator.appendTo(out); };
    auto flag = [&](bool set) {
        sep();
        appendText(out, set ? m_sTrue : m_sFalse);
    };
    appendNumber(out, m_lineNumber);
    sep();
    m_dateCell.append(out, m_dateFormat, now);
    sep();
    m_timeCell.append(out, m_timeFormat, now);
    // The trip summary is set by any of the nine trip flags, while only seven of them get their
    // own column.
    bool anyTrip = false;
    for (bool t : s.trip)
        anyTrip = anyTrip || t;
    flag(anyTrip);
    flag(s.warning[State::Overload2]);
    flag(s.warning[State::Overload1]);
    flag(s.warning[State::LoadWarning]);
    flag(s.warning[State::Asym]);
    for (State::Trip t : {State::TripIr, State::TripIi, State::TripIsd, State::TripIdn, State::TripTemp,
                          State::TripComm, State::TripMotor})
        flag(s.trip[t]);
    for (int p = 0; p < 4; ++p) {
        sep();
        appendPhaseWord(out, p);
    }
    for (const QString& param : s.param) {
        sep();
        appendText(out, param);
    }
    if (!m_sSWPos.isEmpty()) {
        sep();
        if (s.switchTripped)
            appendText(out, m_sTrip);
        else if (s.switchOff)
            appendText(out, m_sOff);
        else if (s.switchOn)
            appendText(out, m_sON);
        else
            out += '-';
    }
    if (!m_bEnableIxoDPComm) {
        sep();
        appendText(out, s.comm[0] ? m_sCommConnect : m_sCommDisconnect);
    } else {
        // b3 is checked first: the first cleared flag, from b3 down to b1, shows disconnected in
        // its own cell, unknown in the cells before it and connected in those after. For example
        // b1 = 1, b2 = 0, b3 = 1 gives unknown, disconnected, connected.
        const QString *c1, *c2, *c3;
        if (!s.comm[2]) {
            c1 = &m_sUnknown, c2 = &m_sUnknown, c3 = &m_sCommDisconnect;
        } else if (!s.comm[1]) {
            c1 = &m_sUnknown, c2 = &m_sCommDisconnect, c3 = &m_sCommConnect;
        } else if (!s.comm[0]) {
            c1 = &m_sCommDisconnect, c2 = &m_sCommConnect, c3 = &m_sCommConnect;
        } else {
            c1 = &m_sCommConnect, c2 = &m_sCommConnect, c3 = &m_sCommConnect;
        }
        for (const QString* c : {c1, c2, c3}) {
            sep();
            appendText(out, *c);
        }
    }
    out += "\r\n";
}
