#pragma once

// The parameter descriptor table's row.

#include "interfaces/breakersetting.h"

#include <QString>
#include <array>
#include <cstdint>

// One row of the parameter descriptor table: a protection setting as every page addresses it.
struct ParamDescType {
    QString Depends;    // reference quantity of a current (In, or the Ir setting); set per breaker type
    QString Unit;       // unit of a time ("ms", "s"); set per breaker type
    QString Symbol;     // symbol written on the controls
    QString ParamName;  // name in the device database
    int16_t TipIdVal = 0;     // tooltip text of the value box
    int16_t TipIdAbsVal = 0;  // tooltip text of the absolute-value box; 0 for a time
};

// The rows of the descriptor table: the currents up to Ir, the times after it. The I2t setting
// follows them as setting 7: a database name and a box, but no row of its own.
enum ParamRow : int { kRowIi, kRowIsd, kRowIdn, kRowIr, kRowTsd, kRowTvdn, kRowTr, kRowI2t };

// The setting descriptor row `row` shows (row < kRowI2t).
constexpr Setting settingOfRow(int row)
{
    constexpr std::array<Setting, kRowI2t> settings{Setting::Ii,  Setting::Isd,  Setting::Idn, Setting::Ir,
                                                    Setting::Tsd, Setting::Tvdn, Setting::Tr};
    return settings[size_t(row)];
}

// Every row but Ir: the parameter pages give Ir a control of its own.
constexpr std::array<int, 6> kRowsBesideIr{kRowIi, kRowIsd, kRowIdn, kRowTsd, kRowTvdn, kRowTr};

// A current (labelled with its reference) rather than a time (labelled with its unit).
constexpr bool isCurrentRow(int row)
{
    return row <= kRowIr;
}

// A setting of the earth-fault module (Idn, Tvdn).
constexpr bool isEarthFaultRow(int row)
{
    return row == kRowIdn || row == kRowTvdn;
}
