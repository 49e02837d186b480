#pragma once

// The frame's own settings steps at the start; the registry functions themselves are the
// platform's.

#include "platform/regfunctions.h"

#include <QDateTime>
#include <QString>

// A settings file set aside at the start: where it went, and why when the reason is not simply
// that it cannot be parsed.
struct SetAsideSettings {
    QString movedTo;  // empty: nothing was set aside
    QString cause;    // the cause in the user's words; empty for a file that cannot be parsed
};

// At the start: a current user's settings file that cannot be parsed, that is far larger than any
// settings file or that is no regular file (a pipe) is renamed to
// "<file>.broken-<yyyy-MM-ddTHHmm>" and the settings start from their defaults. Says where the
// file went; nothing when it was fine, missing, unreadable or could not be renamed.
SetAsideSettings SetAsideUnreadableSettings(const QDateTime& now);
// Says where the file went (text 340, the new name and the cause); nothing when nothing was set
// aside.
void ReportSetAsideSettings(const SetAsideSettings& setAside);
