#pragma once

// The protection settings of the breaker on one link, held once: for each setting whether the
// breaker offers it, its position, its value, its reference, its amperes, its unit and its state,
// and the texts of its type's list by position.
// The data layer fills it from its records and the device database before each of its events
// reaches anyone (every cycle, an ended or new link, a loaded project, a rejected device) and it
// announces which settings changed. It is the one place that knows a setting: the pages' value
// rows and indicators, the trip curve and its legend, the trend chart's limit lines, the export
// values, the live data's current reference, the project writer (and so the printed page) and
// the current and event logs read it; none of them asks the device database or the records
// whether the breaker offers a setting, for its reference or unit, or whether the earth-fault
// module carries it. (The parameter page's scales label the type's whole lists, from the
// database: a scale belongs to the type, not to the setting reported.)
//
// A setting is available when the device connected now reported it (current) or the device of a
// link that ended did (last known), the breaker offers it (its type lists it; Idn and Tvdn also
// need the earth-fault module) and its position is one of its type's list. Anything else is not
// available: nothing shows, draws, prints, exports or logs a value for it, and nothing is worked
// out from it.

#include "interfaces/breakersetting.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

enum class SettingState {
    NotReported,  // no device reported it since the last link or rejection
    Current,      // the device connected now reported it
    LastKnown,    // the device of a link that ended reported it last
    OutsideList,  // reported at a position its type's list does not have
};

struct SettingFact {
    SettingState state = SettingState::NotReported;
    // The breaker offers the setting: its type lists it, and Idn and Tvdn need the earth-fault
    // module besides (an unidentified breaker offers none).
    bool offered = false;
    // The position as reported (255: none).
    uint8_t position = 255;
    // Currents: a multiple of the reference; Tr in s (0: switched off); Tsd and Tvdn in ms.
    float value = 0;
    // Currents: the reference (In, or the Ir setting; none for a time or a reference the program
    // does not know) and the value in amperes, where the reference is known (currentAmperes: In
    // for one relative to In; In and an available Ir for one relative to Ir).
    std::optional<SettingReference> reference;
    std::optional<double> amperes;
    // The unit of the amperes ("A") or of a time ("ms", "s"), as the type's list gives it.
    QString unit;

    bool available() const
    {
        return offered && (state == SettingState::Current || state == SettingState::LastKnown);
    }
    bool operator==(const SettingFact&) const = default;
};

// The value texts of the breaker type's lists, by setting and position, as the device database
// gives them: "undef" outside a list's range, empty where the list lacks the position or the type
// does not offer the setting.
struct SettingValueLists {
    std::array<std::array<QString, 256>, kSettingCount> texts;
};

class BreakerSettings : public QObject {
    Q_OBJECT
public:
    struct Values {
        std::array<SettingFact, kSettingCount> facts{};
        // The rated current In in A (0 while no breaker is identified).
        double ratedCurrent = 0;
        // The I2t setting and whether the type offers it.
        bool i2t = false;
        bool i2tOffered = false;
        // The breaker's type is known (its lists and In).
        bool typed = false;
        // The breaker carries the earth-fault module (its current Idn is measured).
        bool earthFaultModule = false;
        // Some device's settings are held: current or last known.
        bool held = false;
        bool lastKnown = false;
        // The records hold live data (a cycle, a loaded project); settings held without them were
        // set from outside a link.
        bool liveData = false;
        // The type's lists; one object for each type, so that comparing them compares the types.
        std::shared_ptr<const SettingValueLists> lists;
        // The I2t setting is known: the type offers it and some device's settings are held. Where
        // the type offers it and none are held it is not available, neither on nor off.
        bool i2tAvailable() const { return i2tOffered && held; }
        bool operator==(const Values&) const = default;
    };
    using QObject::QObject;

    const SettingFact& operator[](Setting s) const { return m_values.facts[size_t(settingIndex(s))]; }
    const Values& values() const { return m_values; }
    double ratedCurrent() const { return m_values.ratedCurrent; }
    bool i2t() const { return m_values.i2t; }
    bool i2tOffered() const { return m_values.i2tOffered; }
    bool i2tAvailable() const { return m_values.i2tAvailable(); }
    bool held() const { return m_values.held; }
    bool lastKnown() const { return m_values.lastKnown; }
    bool typed() const { return m_values.typed; }
    bool earthFaultModule() const { return m_values.earthFaultModule; }
    // Settings held without live data (a record set from outside a link): the surfaces leave what
    // they show as it is, greyed for the last known.
    bool heldWithoutLiveData() const { return m_values.held && !m_values.liveData; }
    // Whether currents relative to `reference` (Ir, or Idn for the earth-fault current) can be
    // given: not when the type offers the reference and it is not available. The one rule for
    // every page, the project file and the logs.
    bool relativeKnown(Setting reference) const
    {
        const SettingFact& f = (*this)[reference];
        return !f.offered || f.available();
    }
    // Ir as a factor of In for the trend chart's limit lines: NaN (no lines) where the type offers
    // Ir and it is not available, 0 where the type has no Ir setting (the lines then follow In).
    double limitLineIr() const;
    // The value of an available setting; none otherwise.
    std::optional<float> value(Setting s) const;
    // The amperes of an available current whose reference is known; none otherwise.
    std::optional<double> amperes(Setting s) const;
    // The text of `position` in the type's list of `s` (the records' value texts, whatever record
    // holds the position): "undef" outside the list's range, empty where the list lacks it or the
    // breaker does not offer the setting.
    QString positionText(Setting s, uint8_t position) const;

    // The values of the present records; announces `changed` with the settings that differ (and
    // with all of them when In, I2t, the module, the type's lists or the held or live-data state
    // changed).
    void update(const Values& values);

signals:
    // The settings that changed, as bits 1 << settingIndex(s); all bits when In, I2t, the module,
    // the type's lists or the held or live-data state changed.
    void changed(unsigned settings);

private:
    Values m_values;
};
