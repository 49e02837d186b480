#pragma once

// The parameter descriptor table's row and the breaker description and settings the parameter
// pages hand to the workbook export.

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

// What the parameter page hands to the workbook export: the breaker's description and settings.
struct ParamExportMembers {
    int16_t m_bg = 0;       // frame size
    int16_t m_polzahl = 0;  // poles
    double m_inenn = 0;     // rated current Iu in A
    QString m_nam;          // designation from the comment page
    QString m_typ;          // field of application
    QString m_norm;         // standard key: "IEC" or "UL/CSA"
    double m_ir = 0;
    double m_ii = 0;
    double m_isd = 0;
    int16_t m_tr = 0;
    int16_t m_tsd = 0;
    bool m_i2t = false;
};
