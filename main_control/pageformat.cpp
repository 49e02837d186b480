#include "main_control/pageformat.h"

#include "platform/vb.h"

#include <QLocale>
#include <QTime>

namespace pageformat {

QString amperes(double value, const QString& unit)
{
    return vb::CStr(vb::roundHalfEven(value * 100.0) / 100.0) + QStringLiteral(" ") + unit;
}

QString longTime(const QTime& time)
{
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return QLocale::system().toString(time, format.trimmed());
}

} // namespace pageformat
