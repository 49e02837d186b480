/*
 * Fills the program's hooks with the default device window and project files, keeping any member
 * already set.
 */
#include "app/programstart.h"

#include "app/device_window/frmdialog.h"
#include "app/frame/frmmain.h"
#include "app/project/projectfiles.h"

KestavoProgram::Hooks ProgramHooks(KestavoProgram::Hooks hooks)
{
    if (!hooks.makeDeviceWindow)
        hooks.makeDeviceWindow = [](frmMainWindow& frame) -> IDeviceWindow* { return new frmDialog(frame); };
    if (!hooks.makeProjectFiles) {
        // hostedWindow is called each time the objects function runs, so the project files use
        // whichever window is hosted then.
        hooks.makeProjectFiles = [](std::function<IDeviceWindow*()> hostedWindow) -> std::unique_ptr<IProjectFiles> {
            return std::make_unique<ProjectFiles>(
                [hostedWindow = std::move(hostedWindow)] { return DeviceWindowObjects(hostedWindow()); });
        };
    }
    return hooks;
}
