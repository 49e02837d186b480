#include "breaker_data/reportedvalues.h"

#include "breaker_data/breakerrecords.h"

const std::array<QString, ReportedValues::SettingCount>& ReportedValues::settingNames()
{
    static const std::array<QString, SettingCount> names{QStringLiteral("Ir"),  QStringLiteral("Ii"),
                                                         QStringLiteral("Tr"),  QStringLiteral("Isd"),
                                                         QStringLiteral("Tsd"), QStringLiteral("Idn"),
                                                         QStringLiteral("Tvdn")};
    return names;
}

int ReportedValues::settingOf(const QString& name)
{
    const auto& names = settingNames();
    for (int n = 0; n < SettingCount; ++n)
        if (names[n] == name)
            return n;
    return -1;
}

uint8_t ReportedValues::positionOf(const ParameterType& p, int n)
{
    switch (n) {
    case 0: return p.Ir;
    case 1: return p.Ii;
    case 2: return p.Tr;
    case 3: return p.Isd;
    case 4: return p.Tsd;
    case 5: return p.Idn;
    case 6: return p.Tvdn;
    default: return Parameter_init;
    }
}

QStringList ReportedValues::settingsOutsideList() const
{
    QStringList out;
    for (int n = 0; n < SettingCount; ++n)
        if (!m_inList[n])
            out << settingNames()[n] + QStringLiteral(": ") + QString::number(m_positions[n]);
    return out;
}

void ReportedValues::reset(bool newLink)
{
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
        if (!inList[n] && !m_told[n]) {
            m_told[n] = true;
            news = true;
        }
    }
    return news;
}

void ReportedValues::liveReported(const QDateTime& at)
{
    m_states[Live] = ValueState::Current;
    m_liveReadAt = at;
}

void ReportedValues::liveCleared()
{
    m_states[Live] = ValueState::NotReported;
    m_liveReadAt = QDateTime();
}
