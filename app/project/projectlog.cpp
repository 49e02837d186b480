/*
 * Defines the project log category; by default only warnings and above are output.
 */
#include "app/project/projectlog.h"

Q_LOGGING_CATEGORY(lcProject, "kestavo.project", QtWarningMsg)
