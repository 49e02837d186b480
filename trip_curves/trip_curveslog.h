#pragma once

// The logging category of the trip-curve chart: kestavo.trip_curves (warnings on by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTripCurves)
