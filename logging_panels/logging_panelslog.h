#pragma once

// Logging category of the logging settings panels (switch on with QT_LOGGING_RULES="kestavo.logging_panels=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLoggingPanels)
