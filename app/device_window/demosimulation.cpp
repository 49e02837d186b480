/*
 * Finds, creates, shows and removes the demo simulation window, a direct child of the device
 * window. Show makes it on first use from a SimulationHost that collects the window's data layer,
 * main control, texts, frame, program folder and help file. Close unloads it before deleting it.
 */
#include "app/device_window/demosimulation.h"

#include "app/device_window/device_windowlog.h"
#include "app/device_window/frmdialog.h"
#include "app/frame/framestate.h"
#include "app/frame/programfolder.h"
#include "app/project/frmsimulation.h"
#include "interfaces/framewindow.h"

namespace demosimulation {

frmSimulation* Find(frmDialog& window)
{
    // Only a direct child with this object name counts.
    return window.findChild<frmSimulation*>(QStringLiteral("frmSimulation"), Qt::FindDirectChildrenOnly);
}

frmSimulation* Show(frmDialog& window, IFrameWindow& frame)
{
    frmSimulation* simulation = Find(window);
    if (!simulation) {
        SimulationHost host;
        host.dataLayer = window.dataLayer();
        host.control = window.mainControl();
        host.texts = frmMain().obKyrResText();
        host.frame = frame.frameWidget();
        host.programFolder = ProgramFolder();
        // The help file is read on each call through a reference to the frame, so the frame must
        // outlive the simulation window.
        host.helpFile = [&frame] { return frame.HelpFile(); };
        simulation = new frmSimulation(host, &window);
    }
    simulation->show();
    simulation->ChangeLanguage();
    return simulation;
}

void Close(frmDialog& window)
{
    frmSimulation* simulation = Find(window);
    if (!simulation)
        return;
    // Unload runs while the window still exists, before it is hidden and deleted.
    simulation->Unload();
    simulation->hide();
    delete simulation;
}

}  // namespace demosimulation
