#pragma once

// What the two log feeds hand the log writers every 250 ms, worked out from the breaker data
// layer's records and its settings home: the event writer's state (link, settings, phases, trip
// reasons, warnings) and one sample of the current writer.

#include "app/device_window/logsettings.h"
#include "breaker_data/breakerrecords.h"
#include "breaker_data/breakersettings.h"

#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class LogCurrentFile;
class LogEventFile;

namespace logfeeds {

// The data layer's state at one tick.
struct FeedInput {
    bool communicationRunning = false;
    bool isOnline = false;     // the link reported Online
    bool dataPresent = false;  // live data have been received
    // The data layer's word: the unit answers, whether the link restarted meanwhile or not
    // (CDataLayer::unitAnswers), and the live values are read from it now
    // (CDataLayer::liveCurrent).
    bool unitAnswers = false;
    bool liveCurrent = false;
    DeviceDataType device;
    LS_DataValType values;
    // The settings home's facts: the settings, I2t and the earth-fault module.
    BreakerSettings::Values settings;
    // The relative currents' references (Ir, Idn) are available (see BreakerSettings).
    bool irRelative = true;
    bool idnRelative = true;
};

struct EventState {
    int32_t comState = 0;                              // -1 communicating, 0 not
    std::array<QString, 8> params;                     // Ir, Ii, Tr, Isd, Tsd, Idn, Tvdn, I2T
    std::array<std::array<int32_t, 4>, 4> phases{};    // L1..N: OK, load warning, overload 1, overload 2
    std::array<int32_t, 4> phaseTrip{};                // P1, P2, P3, PN
    std::array<int32_t, 9> tripReason{};               // SetTripReason's arguments
    std::array<int32_t, 6> warning{};                  // SetWarning's arguments
    bool operator==(const EventState&) const = default;
};

struct CurrentSample {
    std::array<int32_t, 5> abs{};  // L1, L2, L3, N, IDN
    std::array<int32_t, 5> rel{};
    bool valid = false;
    bool operator==(const CurrentSample&) const = default;
};

// The event writer's state. Settings not available are empty; setting values are written so that
// the log's separator cannot split them.
EventState BuildEventState(const FeedInput& in, const QString& separator, const logsettings::TextFn& text);
// Hands the state to the writer and commits it.
void ApplyEventState(const EventState& s, LogEventFile& writer);

// The event feed's builder for one writer: every tick (250 ms) brings the same settings nearly
// always, so the setting cells (a number to text each) are worked out again only when the
// settings, the separator, the number forms or the texts changed; the rest of the state is read
// anew each time.
class EventFeed {
public:
    EventState build(const FeedInput& in, const QString& separator, const logsettings::TextFn& text);
    // How often the setting cells were worked out (a test sees that an unchanged tick does not).
    int settingBuilds() const { return m_settingBuilds; }

private:
    struct SettingsKey {
        BreakerSettings::Values settings;
        QString separator;
        QLocale numbers;
        QString trOffText, i2tText;
        bool operator==(const SettingsKey&) const = default;
    };
    std::optional<SettingsKey> m_key;
    std::array<QString, 8> m_params;
    int m_settingBuilds = 0;
};

CurrentSample BuildCurrentSample(const FeedInput& in);
void ApplyCurrentSample(const CurrentSample& s, LogCurrentFile& writer);

}  // namespace logfeeds
