/*
 * Hands date form and date text to the regional forms.
 */
#include "app/frame/userdate.h"

#include "platform/regionalforms.h"

QString UserDateFormat()
{
    return regional::shortDateFormat();
}

QString UserDateText(const QDate& date)
{
    return regional::shortDate(date);
}
