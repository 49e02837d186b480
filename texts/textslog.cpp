/*
 * Defines the texts logging category, with messages below warning level off by default.
 */
#include "texts/textslog.h"

Q_LOGGING_CATEGORY(lcTexts, "kestavo.texts", QtWarningMsg)
