/*
 * Keeps, for the identification, settings and live records, whether their values are current, last
 * known or not reported. It also keeps which settings lie outside their list, with their
 * positions, and which of those were already announced, so that each one is announced only once
 * per link.
 */
#include "breaker_data/reportedvalues.h"


QStringList ReportedValues::settingsOutsideList() const
{
    QStringList out;
    for (int n = 0; n < SettingCount; ++n)
        if (!m_inList[n])
            out << settingName(kAllSettings[size_t(n)]) + QStringLiteral(": ") + QString::number(m_positions[n]);
    return out;
}

void ReportedValues::reset(bool newLink)
{
    // The announced marks survive a reset on the same link, so a setting outside its list is not
    // announced again.
    const std::array<bool, SettingCount> told = m_told;
    *this = ReportedValues{};
    if (!newLink)
        m_told = told;
}

void ReportedValues::markLastKnown()
{
    for (ValueState& s : m_states)
        if (s == ValueState::Current)
            s = ValueState::LastKnown;
}

void ReportedValues::identificationReported()
{
    m_states[Identification] = ValueState::Current;
}

bool ReportedValues::settingsReported(const std::array<bool, SettingCount>& inList, const std::array<uint8_t, SettingCount>& positions)
{
    m_states[Settings] = ValueState::Current;
    m_inList = inList;
    m_positions = positions;
    bool news = false;
    for (int n = 0; n < SettingCount; ++n) {
        // News is true only on the first report of a setting outside its list; a later report of
        // the same setting adds nothing.
        if (!inList[n] && !m_told[n]) {
            m_told[n] = true;
            news = true;
        }
    }
    return news;
}

void ReportedValues::liveReported(std::optional<qint64> tick)
{
    m_states[Live] = ValueState::Current;
    m_liveReadTick = tick;
}

void ReportedValues::liveNotRead()
{
    // Values never reported stay NotReported; only current values fall back to last known.
    if (m_states[Live] == ValueState::Current)
        m_states[Live] = ValueState::LastKnown;
}

void ReportedValues::settingsCleared()
{
    m_states[Settings] = ValueState::NotReported;
    // After a clear, every setting counts as inside its list again, so settingsOutsideList is
    // empty.
    m_inList.fill(true);
    m_positions = {};
}

void ReportedValues::liveCleared()
{
    m_states[Live] = ValueState::NotReported;
    m_liveReadTick.reset();
}
