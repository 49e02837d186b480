/*
 * Defines the device database's logging category, showing only warnings and worse by default.
 */
#include "device_db/device_dblog.h"

Q_LOGGING_CATEGORY(lcDeviceDb, "kestavo.device_db", QtWarningMsg)
