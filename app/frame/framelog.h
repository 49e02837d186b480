#pragma once

// The frame's logging category ("kestavo.app"; warnings only unless QT_LOGGING_RULES says more).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

// Logs the exception being handled (call it inside a catch block) as swallowed by `step`.
void logSwallowedException(const char* step);
