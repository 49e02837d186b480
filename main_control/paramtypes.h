#pragma once

// The parameter descriptor table's row.

#include "interfaces/breakersetting.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

// One row of the parameter descriptor table: a protection setting as every page addresses it.
struct ParamDescType {
    // Reference of a current (In, or the Ir setting); none for a time or a reference the program
    // does not know. Set per breaker type.
    std::optional<SettingReference> Depends;
    QString Unit;       // unit of a time ("ms", "s"); set per breaker type
    QString Symbol;     // symbol written on the controls
    QString ParamName;  // name in the device database
    int16_t TipIdVal = 0;     // tooltip text of the value box
    int16_t TipIdAbsVal = 0;  // tooltip text of the absolute-value box; 0 for a time

    // The reference as the labels write it ("In", "Ir"); empty where there is none.
    QString dependsName() const { return Depends ? Depends->name() : QString(); }
};

// The rows of the descriptor table: the currents up to Ir, the times after it. The seven setting
// rows are the settings' own; the I2t setting follows them with a database name and a box, but no
// row of its own. A row's number (rowIndex) places its controls and names its widgets.
enum class ParamRow : int { Ii, Isd, Idn, Ir, Tsd, Tvdn, Tr, I2t };

constexpr int kSettingRowCount = 7;

constexpr int rowIndex(ParamRow row)
{
    return int(row);
}

// The one table between the setting rows and the settings, in row order.
constexpr std::array<std::pair<ParamRow, Setting>, kSettingRowCount> kRowSettings{{{ParamRow::Ii, Setting::Ii},
                                                                                  {ParamRow::Isd, Setting::Isd},
                                                                                  {ParamRow::Idn, Setting::Idn},
                                                                                  {ParamRow::Ir, Setting::Ir},
                                                                                  {ParamRow::Tsd, Setting::Tsd},
                                                                                  {ParamRow::Tvdn, Setting::Tvdn},
                                                                                  {ParamRow::Tr, Setting::Tr}}};

// The setting rows in row order.
constexpr std::array<ParamRow, kSettingRowCount> kSettingRows{ParamRow::Ii,  ParamRow::Isd,  ParamRow::Idn, ParamRow::Ir,
                                                              ParamRow::Tsd, ParamRow::Tvdn, ParamRow::Tr};

// The setting row `row` shows (a setting row, not I2t).
constexpr Setting settingOfRow(ParamRow row)
{
    return kRowSettings[size_t(rowIndex(row))].second;
}

// The row that shows setting `s`.
constexpr ParamRow rowOfSetting(Setting s)
{
    for (const auto& [row, setting] : kRowSettings)
        if (setting == s)
            return row;
    return ParamRow::I2t;
}

// The row numbered `index` (0..I2t); none for another number, as a control's index may carry.
constexpr std::optional<ParamRow> rowAt(int index)
{
    if (index < 0 || index > rowIndex(ParamRow::I2t))
        return std::nullopt;
    return ParamRow(index);
}

// The setting row numbered `index`; none for I2t or another number.
constexpr std::optional<ParamRow> settingRowAt(int index)
{
    if (index < 0 || index >= kSettingRowCount)
        return std::nullopt;
    return ParamRow(index);
}

static_assert(rowOfSetting(Setting::Tr) == ParamRow::Tr && settingOfRow(ParamRow::Idn) == Setting::Idn);

// Every setting row but Ir: the parameter pages give Ir a control of its own.
constexpr std::array<ParamRow, 6> kRowsBesideIr{ParamRow::Ii,  ParamRow::Isd,  ParamRow::Idn,
                                                ParamRow::Tsd, ParamRow::Tvdn, ParamRow::Tr};

// A current (labelled with its reference) rather than a time (labelled with its unit).
constexpr bool isCurrentRow(ParamRow row)
{
    return row != ParamRow::I2t && isCurrentSetting(settingOfRow(row));
}

// A setting of the earth-fault module (Idn, Tvdn).
constexpr bool isEarthFaultRow(ParamRow row)
{
    return row != ParamRow::I2t && isEarthFaultSetting(settingOfRow(row));
}

// An array with one entry per setting row, indexed by the row.
template <typename T>
struct BySettingRow {
    std::array<T, kSettingRowCount> items{};

    T& operator[](ParamRow row) { return items[size_t(rowIndex(row))]; }
    const T& operator[](ParamRow row) const { return items[size_t(rowIndex(row))]; }
    auto begin() { return items.begin(); }
    auto end() { return items.end(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
};
