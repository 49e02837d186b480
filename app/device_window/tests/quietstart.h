#pragma once

// The program's start without a person at the screen: no splash, the chooser answered with
// device mode `deviceMode` (1 breaker, 2 Ixo), the single-instance lock at `lockFile`. The
// end-to-end tests and the idle benchmark start the whole program so.

#include "app/frame/basmain.h"
#include "app/frame/framestate.h"
#include "app/programstart.h"

#include <QString>

namespace devicewindowtest {

inline KestavoProgram::Hooks quietStart(const QString& lockFile, int deviceMode)
{
    KestavoProgram::Hooks hooks;
    hooks.lockFile = lockFile;
    hooks.showSplash = [] {};
    hooks.showChooser = [deviceMode] {
        frmMain().setDeviceMode(deviceMode);
        return true;
    };
    return ProgramHooks(hooks);
}

} // namespace devicewindowtest
