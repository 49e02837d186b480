/*
 * Defines the chart's logging category, with warnings and above enabled by default.
 */
#include "trip_curves/trip_curveslog.h"

Q_LOGGING_CATEGORY(lcTripCurves, "kestavo.trip_curves", QtWarningMsg)
