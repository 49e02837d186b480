#pragma once

// The one date form of the printed page, its header included: the numeric date of the user's
// region with the year in four digits (regionalforms.h).

#include <QDate>
#include <QString>

QString UserDateFormat();
QString UserDateText(const QDate& date);
