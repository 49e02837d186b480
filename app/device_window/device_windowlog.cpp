/*
 * Defines the device window's logging category, showing warnings and above by default.
 */
#include "app/device_window/device_windowlog.h"

Q_LOGGING_CATEGORY(lcDeviceWindow, "kestavo.device_window", QtWarningMsg)
