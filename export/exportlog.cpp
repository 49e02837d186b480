/*
 * Export logging category, showing warnings and above by default.
 */
#include "export/exportlog.h"

Q_LOGGING_CATEGORY(lcExport, "kestavo.export", QtWarningMsg)
