/*
 * Defines the platform logging category; by default only warnings and worse are logged.
 */
#include "platform/platformlog.h"

Q_LOGGING_CATEGORY(lcPlatform, "kestavo.platform", QtWarningMsg)
