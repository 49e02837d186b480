/*
 * Defines the controls' logging category, enabled from warnings upward by default.
 */
#include "param_controls/param_controlslog.h"

Q_LOGGING_CATEGORY(lcParamControls, "kestavo.param_controls", QtWarningMsg)
