#pragma once

// Logging category of the Ixo link (switch on with QT_LOGGING_RULES="kestavo.ixo=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcIxo)
