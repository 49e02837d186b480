/*
 * Defines the main control's logging category; by default only warnings and more severe messages
 * are logged.
 */
#include "main_control/main_controllog.h"

Q_LOGGING_CATEGORY(lcMainControl, "kestavo.main_control", QtWarningMsg)
