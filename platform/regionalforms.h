#pragma once

// The one rule for dates, times and numbers that the whole program follows:
//
// - numbers and the numeric forms of dates and times are those of the user's region (the
//   system's locale): a German engineer reads "12.03.2026" and "0,8", a British one
//   "12/03/2026" and "0.8", whatever language the program speaks;
// - names and words (months, days) are in the program's language;
// - where the system gives no region (the C or POSIX locale), the conventions of the program's
//   language, with dates in a form that cannot be misread: ISO 8601 (2026-03-12) where a
//   numeric form is needed, day, month name and four-digit year where a long one is;
// - years always have four digits.
//
// Select() makes the numbers locale the application's default QLocale, so every QLocale() and
// the language semantics module (vb.h) follow it. Before the first Select(), or once the default
// QLocale was set otherwise, the default QLocale serves for numbers and names alike.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace regional {

// The program speaks language; system is the system's locale (its region, or C when it has none).
void Select(QLocale::Language language, const QLocale& system);
// The same with the system's locale (QLocale::system(), or the one set below).
void Select(QLocale::Language language);
// Stands in for the system's locale from now on (tests run in a region of their choosing).
void SetSystem(const QLocale& system);

// Numbers and numeric date and time forms.
QLocale numbers();
// Month and day names, AM/PM texts.
QLocale names();
// False when the system gives no region (C or POSIX): the program language's forms then.
bool hasRegion();

// Patterns (QLocale/QDateTime syntax).
QString shortDateFormat();  // numeric, four-digit year; ISO 8601 without a region
QString longDateFormat();   // with the month's name and a four-digit year
QString longTimeFormat();   // with seconds, without a time zone
QString shortTimeFormat();  // without seconds

QString shortDate(const QDate& date);
QString longDate(const QDate& date);
QString longTime(const QTime& time);
QString shortTime(const QTime& time);
// Short date, a blank and the long time.
QString dateTime(const QDateTime& moment);

// Reads a date or a time written in the forms above (invalid when it does not read).
QDate readDate(const QString& text);
QTime readTime(const QString& text);

} // namespace regional
