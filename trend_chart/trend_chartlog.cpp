/*
 * Defines the trend chart's logging category, reporting warnings and above by default.
 */
#include "trend_chart/trend_chartlog.h"

Q_LOGGING_CATEGORY(lcTrendChart, "kestavo.trend_chart", QtWarningMsg)
