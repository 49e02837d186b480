#pragma once

// What one export writes: the breaker's description and its protection settings.

#include <QString>
#include <cstdint>
#include <optional>

struct BreakerExportValues {
    int16_t m_bg = 0;       // frame size
    QString m_typ;          // field of application
    int16_t m_polzahl = 0;  // poles
    QString m_norm;         // standard key: "IEC" or "UL/CSA"
    double m_inenn = 0;     // rated current Iu in A
    QString m_nam;          // designation from the comment page
    // The settings; none for a setting not available (its cell is left empty, as in an unused
    // column of the workbook).
    std::optional<double> m_ir;
    std::optional<double> m_isd;
    std::optional<double> m_ii;
    std::optional<double> m_tr;  // 0: switched off
    std::optional<double> m_tsd;
    // I2t on or off; none where the type offers I2t and its settings are not available.
    std::optional<bool> m_i2t = false;
    bool operator==(const BreakerExportValues&) const = default;
};
