#include "app/frame/basmain.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/comports.h"
#include "app/frame/devicewindowplaceholder.h"
#include "app/frame/filedialogs.h"
#include "app/frame/framestate.h"
#include "app/frame/framelog.h"
#include "app/frame/frmmain.h"
#include "app/frame/frmprogmode.h"
#include "app/frame/frmstart.h"
#include "app/frame/languagetexts.h"
#include "app/project/projectfiles.h"
#include "platform/messageservice.h"
#include "platform/registry.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLockFile>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

struct KestavoProgram::Services {
    SystemComPorts ports;
    QtFileDialogs dialogs;
    std::unique_ptr<ProjectFiles> projectFiles;
};

KestavoProgram::KestavoProgram(Hooks hooks)
    : m_hooks(std::move(hooks))
    , m_services(std::make_unique<Services>())
{
}

KestavoProgram::~KestavoProgram()
{
    m_frame.reset();
    Release_Languages();
}

namespace {
// A folder that only this user can write: a real folder (no link), owned by the user, without
// write access for the group or others (made so when it is the user's own).
bool makePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

// Where the lock lies when the user has no runtime folder: below the user's cache folder, never in
// the shared temporary folder, where another user could take the name first.
QString privateLockFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(cache);
    const QString folder = cache + QStringLiteral("/kestavo");
    if (makePrivateFolder(folder))
        return folder;
    qCWarning(lcApp) << "the lock folder" << folder << "is not the user's own; the lock goes to the home folder";
    return QDir::homePath();
}
} // namespace

QString KestavoProgram::DefaultLockFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = privateLockFolder();
    return folder + QStringLiteral("/kestavo.lock");
}

bool KestavoProgram::anotherInstanceRuns()
{
    const QString path = m_hooks.lockFile.isEmpty() ? DefaultLockFile() : m_hooks.lockFile;
    m_lock = std::make_unique<QLockFile>(path);
    m_lock->setStaleLockTime(0);
    return !m_lock->tryLock(0);
}

void SeedFirstStartSettings()
{
    const QString key = frmMain().REGISTRY_SUBKEY();
    if (key.isEmpty() || RegistryStore::instance().keyExists(HKEY_CURRENT_USER_IDX, key))
        return;
    WriteRegString(HKEY_CURRENT_USER_IDX, key, QStringLiteral("Demomode"), QStringLiteral("true"));
}

bool KestavoProgram::Main()
{
    QElapsedTimer clock;
    clock.start();
    const auto timed = [&clock](const char* step) {
        qCDebug(lcStartup).nospace() << clock.restart() << " ms " << step;
    };
    FrameState& frame = frmMain();
    // 1-3. Branding variant, language texts, the program key.
    frame.setModel(0);
    // Without its texts the program cannot speak to the user: Get_Languages has said so.
    if (!Get_Languages())
        return false;
    timed("language texts");
    frame.setREGISTRY_SUBKEY(GetResText(8, QStringLiteral("Filename")));
    // A settings file that cannot be parsed is kept aside; the program starts from the defaults.
    const QString setAside = SetAsideUnreadableSettings(QDateTime::currentDateTime());
    SeedFirstStartSettings();
    // 4. Settings and language; then, in that language, where an unreadable settings file went.
    frame.GetRegSettings();
    SelectFrameLanguage();
    ReportSetAsideSettings(setAside);
    timed("settings");

    // 5. One instance only.
    if (anotherInstanceRuns()) {
        MsgBox(ProgramTitle() + QLatin1Char(' ') + GetResText(311), vb::vbCritical, ProgramTitle());
        return false;
    }

    // 6. The splash window, unless Ctrl or Shift is held.
    const Qt::KeyboardModifiers held =
        m_hooks.keyboardModifiers ? m_hooks.keyboardModifiers() : QGuiApplication::queryKeyboardModifiers();
    if (!(held & (Qt::ControlModifier | Qt::ShiftModifier))) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_hooks.showSplash) {
            m_hooks.showSplash();
        } else {
            frmStart splash;
            splash.exec();
        }
        QApplication::restoreOverrideCursor();
    }
    timed("splash window");

    // 7. The device mode; cancelling ends the program.
    bool chosen;
    if (m_hooks.showChooser) {
        chosen = m_hooks.showChooser();
    } else {
        frmProgMode chooser;
        chooser.exec();
        chosen = !chooser.bGoExit();
    }
    if (!chosen)
        return false;
    timed("device-mode chooser");

    // 8. The frame; its load hosts the device window.
    frmMainWindow::Services services;
    services.ports = &m_services->ports;
    services.dialogs = &m_services->dialogs;
    // Projects are read from and written to the objects of the device window the frame hosts.
    m_services->projectFiles = std::make_unique<ProjectFiles>(
        [this] { return DeviceWindowObjects(m_frame ? m_frame->deviceWindow() : nullptr); });
    services.projectFiles = m_services->projectFiles.get();
    m_frame = std::make_unique<frmMainWindow>(services);
    timed("frame window");
    m_frame->setDeviceWindow(m_hooks.makeDeviceWindow ? m_hooks.makeDeviceWindow(*m_frame)
                                                      : new DeviceWindowPlaceholder(*m_frame));
    timed("device window");
    m_frame->show();
    timed("frame load");
    return true;
}
