/*
 * Defines the data layer's logging category, with warnings enabled by default.
 */
#include "breaker_data/breaker_datalog.h"

Q_LOGGING_CATEGORY(lcBreakerData, "kestavo.breaker_data", QtWarningMsg)
