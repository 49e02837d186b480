/*
 * Converts the Ixo firmware version byte to and from its dotted text forms, either plain or
 * zero-padded to three digits per part.
 */
#include "ixo/ixoversion.h"

#include "platform/vb.h"

#include <QStringList>

namespace ixo {

QString FWByteToString(uint8_t version)
{
    return QStringLiteral("%1.%2.%3").arg(version >> 6).arg((version >> 3) & 7).arg(version & 7);
}

QString FWByteToFormatedString(uint8_t version)
{
    return QStringLiteral("%1.%2.%3")
        .arg(version >> 6, 3, 10, QLatin1Char('0'))
        .arg((version >> 3) & 7, 3, 10, QLatin1Char('0'))
        .arg(version & 7, 3, 10, QLatin1Char('0'));
}

std::optional<uint8_t> FWStringToByte(const QString& text)
{
    // An empty text maps to version 0, not to "no result".
    if (text.isEmpty())
        return uint8_t(0);
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return std::nullopt;
    const double a = vb::Val(parts[0]);
    const double b = vb::Val(parts[1]);
    const double c = vb::Val(parts.mid(2).join(QLatin1Char('.')));
    // Parts may exceed their bit widths because only the total is range-checked: "0.9.0" gives
    // 0·64 + 9·8 + 0 = 72.
    const double value = a * 64 + b * 8 + c;
    if (value < 0 || value > 255)
        return std::nullopt;
    return uint8_t(vb::roundHalfEven(value));
}

} // namespace ixo
