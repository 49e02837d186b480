#pragma once

// What one export writes: the breaker's description and its protection settings.

#include <QString>
#include <cstdint>

struct BreakerExportValues {
    int16_t m_bg = 0;       // frame size
    QString m_typ;          // field of application
    int16_t m_polzahl = 0;  // poles
    QString m_norm;         // standard key: "IEC" or "UL/CSA"
    double m_inenn = 0;     // rated current Iu in A
    QString m_nam;          // designation from the comment page
    double m_ir = 0;
    double m_isd = 0;
    double m_ii = 0;
    double m_tr = 0;
    double m_tsd = 0;
    bool m_i2t = false;
    bool operator==(const BreakerExportValues&) const = default;
};
