#pragma once

// The frame's own settings steps at the start; the registry functions themselves are the
// platform's.

#include "platform/regfunctions.h"

#include <QDateTime>
#include <QString>

// At the start: a current user's settings file that cannot be parsed is renamed to
// "<file>.broken-<yyyy-MM-ddTHHmm>" and the settings start from their defaults. Returns where the
// file went; empty when it was fine, missing, unreadable or could not be renamed.
QString SetAsideUnreadableSettings(const QDateTime& now);
// Says where the file went (text 340 and the new name); nothing when movedTo is empty.
void ReportSetAsideSettings(const QString& movedTo);
