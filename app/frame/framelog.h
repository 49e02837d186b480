#pragma once

// The frame's logging category ("kestavo.app"; warnings only unless QT_LOGGING_RULES says more).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
// The time each step of the start takes ("kestavo.app.startup"; on with
// QT_LOGGING_RULES="kestavo.app.startup.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// Logs the exception being handled (call it inside a catch block) as swallowed by `step`.
void logSwallowedException(const char* step);
