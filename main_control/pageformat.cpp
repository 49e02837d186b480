/*
 * Builds the display strings several pages share: currents with their unit, regional dates and
 * times, clock lines read back from stored date and time texts, changeover times and setting
 * values. The words for a setting switched off come from the language texts, so they follow the
 * language in force when each text is built.
 */
#include "main_control/pageformat.h"

#include "breaker_data/breakersettings.h"

#include "interfaces/devicelookup.h"
#include "main_control/controltexts.h"
#include "platform/regionalforms.h"
#include "platform/vb.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace pageformat {

QString amperes(double value, const QString& unit)
{
    // Rounds to hundredths before converting, halves to the even digit: 0.125 gives 12.5, which
    // rounds to 12, so the text reads 0.12 before the unit.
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
    // The forms the data layers and the demo write (2026-12-13, 07:05:09) are read directly; any
    // other through the general date reading (which converts local time, a look at the zone file
    // each).
    QDate day = date.size() == 10 ? QDate::fromString(date, Qt::ISODate) : QDate();
    // A text of another length, or a ten-character one that is not ISO, goes through the general
    // reading; a date that reading rejects empties the whole line.
    if (!day.isValid()) {
        if (!vb::IsDate(date))
            return QString();
        day = vb::CDate(date).date();
    }
    QTime clock = time.size() == 8 ? QTime::fromString(time, Qt::ISODate) : QTime();
    // The time follows the same path: an eight-character ISO time first, the general reading
    // otherwise, and an empty line when neither reads it.
    if (!clock.isValid()) {
        if (!vb::IsDate(time))
            return QString();
        clock = vb::CDate(time).time();
    }
    return longTime(clock) + QStringLiteral("   ") + shortDate(day);
}

QString changeoverTime(int tenths)
{
    // For example, 15 tenths gives 1.5 and 7 tenths gives 0.7, the 0 of the format keeping the
    // leading digit.
    return vb::Format(tenths / 10.0, QStringLiteral("#0.0"));
}

namespace {

// The words for a setting switched off.
QString switchedOffText()
{
    return controltexts::GetText(112);
}

QString withUnit(const QString& value, const QString& unit)
{
    return unit.isEmpty() ? value : value + QStringLiteral(" ") + unit;
}

} // namespace

bool isSwitchedOff(const QString& value)
{
    // The comparison is exact, so any other spelling counts as an ordinary value.
    return value == QLatin1String("o.Bi.");
}

QString settingText(const QString& value, const QString& unit)
{
    return isSwitchedOff(value) ? switchedOffText() : withUnit(ShownValue(value), unit);
}

QString trText(int seconds, const QString& unit)
{
    return seconds == 0 ? switchedOffText() : withUnit(QString::number(seconds), unit);
}

QString settingValueText(const SettingFact& fact, Setting s)
{
    // Current settings keep their fraction; Tr goes through trText, so 0 reads as switched off;
    // every other setting is cut to a whole number.
    if (!fact.available())
        return QStringLiteral("--");
    if (isCurrentSetting(s))
        return vb::SingleToText(fact.value);
    if (s == Setting::Tr)
        return trText(int(fact.value));
    return QString::number(int(fact.value));
}

QString settingAmperesText(const SettingFact& fact)
{
    if (!fact.available() || !fact.amperes)
        return QStringLiteral("--");
    return amperes(*fact.amperes, fact.unit);
}

} // namespace pageformat
