#pragma once

// The parameter descriptor table: one row per protection setting (paramtypes.h), as every page
// labels it: its database name, symbol, reference (currents) or unit (times) and tooltip texts,
// and the settings' database names. The table is data: the control sets it to its start rows,
// and adapts it to each breaker identity the data layer reports before the pages adapt their own
// rows, lamps and scales from it (the "breaker identified" step of the page walk, controlpage.h).

#include "main_control/paramtypes.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

struct DeviceDataType;
class BreakerSettings;

// What the pages adapt to once per breaker: its type, its firmware and whether it carries the
// earth-fault module (as the settings home says). Another breaker of the same identity is not
// adapted to again.
struct BreakerIdentity {
    QString type;
    QString firmware;
    bool earthFaultModule = false;
    static BreakerIdentity of(const DeviceDataType& device, const BreakerSettings& settings);
    bool operator==(const BreakerIdentity&) const = default;
};

class ParamDescriptors {
public:
    static constexpr int Rows = kSettingRowCount;

    ParamDescriptors();

    // The start rows and names (Init_ctlDefaultSettings); no row adapted to a breaker.
    void reset();
    const ParamDescType& paramDesc(ParamRow row) const { return m_ParamDesc[row]; }
    // Database name of a row's setting: the setting rows' names, "I2T".
    QString paramName(ParamRow row) const { return m_strParamName[size_t(rowIndex(row))]; }

    // --- Adapting to a breaker identity ---
    // Forgets which rows the last breaker showed (a new identity is being adapted to).
    void startAdapting()
    {
        m_rowShown = {};
        m_i2tShown.reset();
    }
    // Adapts the rows and I2t to the breaker the settings home holds: whether the breaker shows a
    // row's setting (it offers it) and, where it does, the row's reference and unit; whether it
    // offers I2t.
    void adapt(const BreakerSettings& settings);
    // Whether the breaker last adapted to shows row `row`; empty where that row was not adapted.
    std::optional<bool> rowShown(ParamRow row) const { return m_rowShown[row]; }
    // The rows adapted to the breaker that it shows, in row order.
    std::vector<ParamRow> rowsShown() const;
    // Whether the breaker last adapted to offers I2t; empty where that was not adapted.
    std::optional<bool> i2tShown() const { return m_i2tShown; }

private:
    friend struct MarventTestPeer;

    std::array<QString, kSettingRowCount + 1> m_strParamName;
    BySettingRow<ParamDescType> m_ParamDesc{};
    BySettingRow<std::optional<bool>> m_rowShown{};
    std::optional<bool> m_i2tShown;
};
