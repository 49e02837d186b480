#pragma once

// The one date form of the printed page, its header included: the short date form of the
// program's locale (its language, with the user's regional forms where the system speaks it)
// with the year in four digits.

#include <QDate>
#include <QString>

QString UserDateFormat();
QString UserDateText(const QDate& date);
