#pragma once

// Value forms more than one page shows.

#include <QString>

struct SettingFact;
enum class Setting : int;
class QDate;
class QTime;

namespace pageformat {

// An absolute current: two decimals at most, halves to the even digit, then the unit.
QString amperes(double value, const QString& unit);
// Dates and times in the program's locale (the language it speaks): the long time form without a
// time-zone part (a stored time has none), the short and the long date form.
QString longTime(const QTime& time);
QString shortDate(const QDate& date);
QString longDate(const QDate& date);
// A clock line of the pages: the time (long form) and the date of the texts date and time, three
// blanks between; "" unless both are a date or time.
QString clockLine(const QString& date, const QString& time);
// The motor changeover time, held in tenths of a second, in seconds with one decimal.
QString changeoverTime(int tenths);
// A setting switched off: the device database's value "o.Bi." (Tr only).
bool isSwitchedOff(const QString& value);
// A setting's device-database value as the pages show it: switched off in the words of the
// present language; another value with the language's decimal sign and, given one, its unit.
QString settingText(const QString& value, const QString& unit = QString());
// Tr as read from the device, in seconds, as the pages show it: 0 is switched off; another value
// with, given one, its unit.
QString trText(int seconds, const QString& unit = QString());
// A setting of the breaker's settings as the value rows and indicators show it: its value (a
// multiple of the reference, Tr "off" or in s, a time in ms) and its amperes with their unit;
// "--" for a setting not available, and for amperes whose reference is not available.
QString settingValueText(const SettingFact& fact, Setting s);
QString settingAmperesText(const SettingFact& fact);
// A setting byte of the Ixo record.
inline bool isByte(int v)
{
    return v >= 0 && v <= 255;
}

} // namespace pageformat
