#pragma once

// Value forms more than one page shows.

#include <QString>

class QTime;

namespace pageformat {

// An absolute current: two decimals at most, halves to the even digit, then the unit.
QString amperes(double value, const QString& unit);
// The locale's long time form without a time-zone part (a stored time has none).
QString longTime(const QTime& time);
// A setting byte of the Ixo record.
inline bool isByte(int v)
{
    return v >= 0 && v <= 255;
}

} // namespace pageformat
