#pragma once

// The one date form of the printed page, its header included: the user's short date form
// (regional settings) with the year in four digits.

#include <QDate>
#include <QString>

QString UserDateFormat();
QString UserDateText(const QDate& date);
