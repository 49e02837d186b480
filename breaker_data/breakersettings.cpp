/*
 * Answers questions about the breaker's protection settings from one held Values record, and
 * announces each new record as a mask of the settings that changed. value and amperes give a
 * setting only while its fact is available, positionText reads the type's shared text lists, and
 * limitLineIr relies on relativeKnown for Ir. update compares the record field by field before it
 * replaces the held one.
 */
#include "breaker_data/breakersettings.h"

#include <limits>

std::optional<float> BreakerSettings::value(Setting s) const
{
    const SettingFact& f = (*this)[s];
    return f.available() ? std::optional<float>(f.value) : std::nullopt;
}

std::optional<double> BreakerSettings::amperes(Setting s) const
{
    const SettingFact& f = (*this)[s];
    return f.available() ? f.amperes : std::nullopt;
}

QString BreakerSettings::positionText(Setting s, uint8_t position) const
{
    if (!m_values.lists || !(*this)[s].offered)
        return QString();
    // The row is chosen by settingIndex; a uint8_t position always falls inside the 256-entry row.
    return m_values.lists->texts[size_t(settingIndex(s))][position];
}

double BreakerSettings::limitLineIr() const
{
    if (!relativeKnown(Setting::Ir))
        return std::numeric_limits<double>::quiet_NaN();
    // Where the type does not offer Ir, relativeKnown holds but value is empty, so 0 is returned.
    return double(value(Setting::Ir).value_or(0.0f));
}

void BreakerSettings::update(const Values& values)
{
    // An identical record emits no changed signal.
    if (values == m_values)
        return;
    unsigned bits = 0;
    const bool whole = values.ratedCurrent != m_values.ratedCurrent || values.typed != m_values.typed || values.i2t != m_values.i2t ||
                       values.i2tOffered != m_values.i2tOffered || values.held != m_values.held ||
                       values.lastKnown != m_values.lastKnown || values.earthFaultModule != m_values.earthFaultModule ||
                       values.liveData != m_values.liveData || values.lists != m_values.lists;
    for (Setting s : kAllSettings) {
        const size_t n = size_t(settingIndex(s));
        // A differing shared field marks every setting; otherwise only differing facts count, e.g.
        // index 3 sets bit 8.
        if (whole || values.facts[n] != m_values.facts[n])
            bits |= 1u << n;
    }
    m_values = values;
    emit changed(bits);
}
