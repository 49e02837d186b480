#include "main_control/pageformat.h"

#include "platform/regionalforms.h"
#include "platform/vb.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace pageformat {

QString amperes(double value, const QString& unit)
{
    return vb::CStr(vb::roundHalfEven(value * 100.0) / 100.0) + QStringLiteral(" ") + unit;
}

QString longTime(const QTime& time)
{
    return regional::longTime(time);
}

QString shortDate(const QDate& date)
{
    return regional::shortDate(date);
}

QString longDate(const QDate& date)
{
    return regional::longDate(date);
}

QString clockLine(const QString& date, const QString& time)
{
    if (!vb::IsDate(date) || !vb::IsDate(time))
        return QString();
    return longTime(vb::CDate(time).time()) + QStringLiteral("   ") + shortDate(vb::CDate(date).date());
}

QString changeoverTime(int tenths)
{
    return vb::Format(tenths / 10.0, QStringLiteral("#0.0"));
}

} // namespace pageformat
