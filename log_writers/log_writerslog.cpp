/*
 * Defines the logging category that the log-file writers' diagnostics go to.
 */
#include "log_writers/log_writerslog.h"

Q_LOGGING_CATEGORY(lcLogWriters, "kestavo.log_writers", QtWarningMsg)
