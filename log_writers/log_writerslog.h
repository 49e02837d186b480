#pragma once

// Logging category of the log-file writers (switch on with QT_LOGGING_RULES="kestavo.log_writers=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLogWriters)
