#pragma once

// Logging category of the simulation panels (switch on with QT_LOGGING_RULES="kestavo.simulation_panels=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSimulationPanels)
