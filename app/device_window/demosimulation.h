#pragma once

// The simulation window of demo mode as the device window uses it: shown by the connect in demo
// mode before the data layer's link starts, unloaded by the disconnect after the link stopped.

class frmDialog;
class frmSimulation;
class IFrameWindow;

namespace demosimulation {

// Shows the device window's simulation window (made on first use: it reads the demo data file
// into the data layer's demo records) and sets its texts.
frmSimulation* Show(frmDialog& window, IFrameWindow& frame);
// Unloads the simulation window (it writes the demo data file) and removes it; nothing when none
// is shown.
void Close(frmDialog& window);
// The simulation window shown, or nullptr.
frmSimulation* Find(frmDialog& window);

}  // namespace demosimulation
