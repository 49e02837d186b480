/*
 * Defines the Ixo log category, with only warnings and above enabled by default.
 */
#include "ixo/ixolog.h"

Q_LOGGING_CATEGORY(lcIxo, "kestavo.ixo", QtWarningMsg)
