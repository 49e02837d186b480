/*
 * Defines the panels' logging category, which shows warnings and above by default.
 */
#include "logging_panels/logging_panelslog.h"

Q_LOGGING_CATEGORY(lcLoggingPanels, "kestavo.logging_panels", QtWarningMsg)
