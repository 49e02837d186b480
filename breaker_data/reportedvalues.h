#pragma once

// What the connected trip unit (or the demo breaker) reported, held once with the state of each
// value: its identification, its protection settings and its live values. The values themselves
// are the data layer's records (DeviceData, AktParam/AktParamVal, AktDaten/AktDatenVal); this is
// the one place that says whether they belong to the device connected now, to the device of a
// link that ended, or to nobody. The settings home (BreakerSettings) takes each setting's state
// and whether its position is in its list from here, and the values worked out of the settings
// read that too; the live-data page and the project writer (and so the printed page) ask here
// whether live values are held before they show or write them.
//
// A new link and a rejected device reset every value to not reported; an ended link marks what
// was current as last known; the evaluation of a cycle marks what it took over as current.

#include "interfaces/breakersetting.h"

#include <QtGlobal>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

enum class ValueState {
    NotReported,  // no device reported it since the last link or rejection
    Current,      // the device connected now reported it
    LastKnown,    // the device of a link that ended reported it last
};

class ReportedValues {
public:
    // The groups of values a device reports.
    enum Group { Identification = 0, Settings = 1, Live = 2 };
    // The protection settings, counted as the kind Setting counts them.
    static constexpr int SettingCount = kSettingCount;

    ValueState state(Group g) const { return m_states[g]; }
    // Whether the group holds values of a device (current or last known).
    bool has(Group g) const { return m_states[g] != ValueState::NotReported; }
    bool lastKnown(Group g) const { return m_states[g] == ValueState::LastKnown; }
    // When the live values were read last, on the steady clock (Clock::tickCount); none while none
    // were read from a device (none, or a record set from outside a link).
    std::optional<qint64> liveReadTick() const { return m_liveReadTick; }

    // Whether the reported position of setting `n` (or `s`) is one of its type's list. A position
    // outside the list is no value: nothing shows, prints or exports it, and nothing is worked out
    // from it.
    bool settingInList(int n) const { return n < 0 || n >= SettingCount || m_inList[n]; }
    bool settingInList(Setting s) const { return settingInList(settingIndex(s)); }
    // The settings reported outside their list, as "name: position".
    QStringList settingsOutsideList() const;

    // A new link or a rejected device: nothing reported. A new link also forgets which settings
    // outside their lists the user was told of.
    void reset(bool newLink);
    // The link ended: what was current is last known.
    void markLastKnown();
    // The identification of the device connected now.
    void identificationReported();
    // The settings of the device connected now, with whether each position is in its list and the
    // positions themselves. True when a setting is outside its list that was not before (since
    // the last reset): the caller tells the user once.
    bool settingsReported(const std::array<bool, SettingCount>& inList, const std::array<uint8_t, SettingCount>& positions);
    // The live values of the device connected now, read at `tick` (Clock::tickCount; none for a
    // record set from outside a link).
    void liveReported(std::optional<qint64> tick);
    // The unit connected now reports no live values for now (it reports its stored trip records,
    // or its next cycle is overdue): those held are its last known.
    void liveNotRead();
    // A record set from outside a link (a project file, the demo data, a test) without live
    // values: the group holds none.
    void liveCleared();
    // A record set from outside a link without reported settings (a project file whose reported
    // block holds no value): the group holds none.
    void settingsCleared();

    bool operator==(const ReportedValues&) const = default;

private:
    std::array<ValueState, 3> m_states{ValueState::NotReported, ValueState::NotReported, ValueState::NotReported};
    std::array<bool, SettingCount> m_inList{true, true, true, true, true, true, true};
    std::array<uint8_t, SettingCount> m_positions{};
    std::array<bool, SettingCount> m_told{};
    std::optional<qint64> m_liveReadTick;
};
