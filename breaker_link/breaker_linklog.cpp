/*
 * Defines the serial link's logging category, where only warnings and more severe messages are
 * enabled by default.
 */
#include "breaker_link/breaker_linklog.h"

Q_LOGGING_CATEGORY(lcBreakerLink, "kestavo.breaker_link", QtWarningMsg)
