#pragma once

// The data layer's logging category (kestavo.breaker_data): warnings on by default, the rest
// through QT_LOGGING_RULES.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBreakerData)
