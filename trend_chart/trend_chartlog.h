#pragma once

// The logging category of the trend chart: kestavo.trend_chart (warnings on by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTrendChart)
