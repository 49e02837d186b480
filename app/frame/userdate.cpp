#include "app/frame/userdate.h"

#include <QLocale>

QString UserDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString UserDateText(const QDate& date)
{
    return QLocale().toString(date, UserDateFormat());
}
