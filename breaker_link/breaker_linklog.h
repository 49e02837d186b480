#pragma once

// Logging category of the serial link (switch on with QT_LOGGING_RULES="kestavo.breaker_link=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBreakerLink)
