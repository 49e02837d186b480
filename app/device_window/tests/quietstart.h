#pragma once

// The program's start without a person at the screen: no splash, the chooser answered with
// device mode `deviceMode` (1 breaker, 2 Ixo), the single-instance lock at `lockFile`. The
// end-to-end tests and the idle benchmark start the whole program so.

#include "app/frame/basmain.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/frame/programfolder.h"
#include "app/programstart.h"
#include "main_control/tests/fakes.h"
#include "platform/registry.h"

#include <QDir>
#include <QString>

namespace devicewindowtest {

// The program's settings as after an earlier run, kept in `folder`: its own store files, an
// export configuration, a fresh frame state and the program folder of the source tree, and no
// first-start demo mode.
inline void ranBeforeSettings(const QString& folder)
{
    const QDir dir(folder);
    RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("c.ini")), dir.filePath(QStringLiteral("u.ini")),
                                       dir.filePath(QStringLiteral("m.ini")));
    maincontroltest::setExportConfiguration({QStringLiteral("Software\\Kestavo\\Kestavo")});
    frmMain() = FrameState();
    setProgramFolder(QStringLiteral(KESTAVO_SOURCE_DATA_DIR));
    WriteRegString(HKEY_CURRENT_USER_IDX, QStringLiteral("Software\\Kestavo\\Kestavo"), QStringLiteral("Demomode"),
                   QStringLiteral("false"));
}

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
