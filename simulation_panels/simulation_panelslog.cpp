/*
 * Defines the panels' logging category, which logs warnings and above by default.
 */
#include "simulation_panels/simulation_panelslog.h"

Q_LOGGING_CATEGORY(lcSimulationPanels, "kestavo.simulation_panels", QtWarningMsg)
