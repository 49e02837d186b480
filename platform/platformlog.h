#pragma once

// Logging category of the platform layer (switch on with QT_LOGGING_RULES="kestavo.platform=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
