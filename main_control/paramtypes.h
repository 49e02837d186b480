#pragma once

// The parameter descriptor table's row.

#include <QString>
#include <cstdint>

// One row of the parameter descriptor table: a protection setting as every page addresses it.
struct ParamDescType {
    QString Depends;    // reference quantity of a current ("In", "Ir"); set per breaker type
    QString Unit;       // unit of a time ("ms", "s"); set per breaker type
    QString Symbol;     // symbol written on the controls
    QString ParamName;  // name in the device database
    int16_t TipIdVal = 0;     // tooltip text of the value box
    int16_t TipIdAbsVal = 0;  // tooltip text of the absolute-value box; 0 for a time
};
