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
#include "app/frame/instancelock.h"
#include "app/frame/languagetexts.h"
#include "app/frame/printfolders.h"
#include "interfaces/projectfiles.h"
#include "platform/messageservice.h"
#include "platform/registry.h"
#include "platform/savefailure.h"
#include "platform/terminationwatch.h"
#include "platform/userhome.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct KestavoProgram::Services {
    SystemComPorts ports;
    QtFileDialogs dialogs;
    std::unique_ptr<IProjectFiles> projectFiles;
};

KestavoProgram::KestavoProgram(Hooks hooks)
    : m_hooks(std::move(hooks))
    , m_services(std::make_unique<Services>())
{
}

KestavoProgram::~KestavoProgram()
{
    m_termination.reset();
    m_printFolderSweep.reset();
    // What the start wrote when the program ends without a frame (a second copy, the chooser
    // cancelled) goes to the file now.
    RegistryStore::instance().sync();
    m_frame.reset();
    Release_Languages();
}

namespace {
// Texts of object "Rahmen": no lock file in the folder ...; the program starts without the check.
constexpr int kTextNoLock = 10220;
constexpr int kTextStartsUnguarded = 10221;
// ... another copy runs on the computer %1 that shares the home; its lock file.
constexpr int kTextOtherComputer = 10222;
// Texts of object "Rahmen": the home folder's name is no UTF-8 text (%1); no home folder is set.
constexpr int kTextHomeNotText = 10755;
constexpr int kTextNoHome = 10756;
// HOME is a relative path (%1).
constexpr int kTextHomeRelative = 10942;
// ... and no lock file either, so the program starts without the check; no data folder either.
constexpr int kTextHomeNoLock = 10872;
constexpr int kTextHomeNoData = 10873;

// Text of object "Rahmen": the lock is kept only in a regular file; remove what stands there.
constexpr int kTextLockOnlyRegular = 10792;
// %1 is no lock file of the user's own (another user's, or with other names); left as it is.
constexpr int kTextLockNotOwn = 11040;

// Makes the folder and those above it that are missing, for the user alone (as the settings
// make theirs); 0 or the system's error.
int makeFolders(const QByteArray& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(path.constData(), &st) == 0)
        return 0;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0) {
        if (const int error = makeFolders(path.left(slash)); error != 0)
            return error;
    }
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}
} // namespace

QString KestavoProgram::DefaultLockFile(int* folderError)
{
    // Beside the settings it guards: every start that uses these settings finds the same lock,
    // whatever its runtime, temporary or cache folder (a desktop session and a remote shell may
    // name these otherwise), and it is never in the shared temporary folder, where another user
    // could take the name first.
    const QString settings = RegistryStore::instance().file(HKEY_CURRENT_USER_IDX);
    if (settings.isEmpty())
        return QString();  // no folder the program can name: the start runs without the lock
    const QString folder = QFileInfo(settings).path();
    if (const int error = makeFolders(QFile::encodeName(folder)); error != 0) {
        qCWarning(lcApp) << "the settings folder" << folder << "cannot be made:" << std::strerror(error);
        if (folderError)
            *folderError = error;
    }
    return folder + QStringLiteral("/kestavo.lock");
}

KestavoProgram::InstanceCheck KestavoProgram::checkSingleInstance()
{
    // Why the settings folder could not be made is why no lock can be made in it.
    int folderError = 0;
    const QString path = m_hooks.lockFile.isEmpty() ? DefaultLockFile(&folderError) : m_hooks.lockFile;
    if (path.isEmpty()) {
        // No home folder the program can name, so no folder for the lock. Said once: where the box
        // about the home has said it, not again.
        m_lock.reset();
        m_lockProblem.clear();
        if (m_noLockReported)
            return InstanceCheck::Unguarded;
        m_lockProblem = GetResText(kTextNoLock) + QStringLiteral("\r\n") + userhome::shownHome() + QStringLiteral("/.config/")
                        + QCoreApplication::applicationName()
                        + QStringLiteral("\r\n")
                        + userhome::causeText(frmMain().obKyrResText())
                        + QStringLiteral("\r\n") + GetResText(kTextStartsUnguarded);
        return InstanceCheck::Unguarded;
    }
    m_lock = std::make_unique<InstanceLock>(path);
    switch (m_lock->take()) {
    case InstanceLock::State::Held: return InstanceCheck::Alone;
    case InstanceLock::State::HeldElsewhere:
        // A copy on another computer sharing the home (NFS) cannot be asked whether it still runs:
        // the user is told which computer and which file.
        if (!m_lock->otherHost().isEmpty())
            m_otherHost = GetResText(kTextOtherComputer).arg(m_lock->otherHost()) + QStringLiteral("\r\n") + path;
        m_lock.reset();
        return InstanceCheck::AnotherRuns;
    case InstanceLock::State::Unusable: break;
    }
    // No lock can be had: the program runs without the guard, and says where and why.
    const QString folder = QFileInfo(path).absolutePath();
    const QString cause = m_lock->kind() != 0
        ? savefailure::NotRegularFileText(frmMain().obKyrResText(), path, m_lock->kind()) + QLatin1Char(' ')
              + GetResText(kTextLockOnlyRegular)
        : m_lock->notOwnLock() ? GetResText(kTextLockNotOwn).arg(path)
        : folderError != 0     ? savefailure::CauseText(frmMain().obKyrResText(), folderError)
                               : savefailure::CauseText(frmMain().obKyrResText(), m_lock->error());
    qCWarning(lcApp) << "no single-instance lock" << path << ":" << cause;
    m_lock.reset();
    m_lockProblem = GetResText(kTextNoLock) + QStringLiteral("\r\n") + folder + QStringLiteral("\r\n") + cause
                    + QStringLiteral("\r\n") + GetResText(kTextStartsUnguarded);
    return InstanceCheck::Unguarded;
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
    // The home folder before anything below it is used.
    const userhome::Problem home = userhome::settle();
    // The settings copies killed runs left in the temporary folder go first (their print folders
    // go once the window is up, see below).
    RegistryStore::removeLeftoverCopies(QDir::tempPath());
    const QString tempFolder = QDir::tempPath();
    // 1-3. Branding variant, language texts, the program key.
    frame.setModel(0);
    // Without its texts the program cannot speak to the user: Get_Languages has said so.
    if (!Get_Languages())
        return false;
    timed("language texts");
    frame.setREGISTRY_SUBKEY(GetResText(8, QStringLiteral("Filename")));
    if (home != userhome::Problem::None && RegistryStore::instance().file(HKEY_CURRENT_USER_IDX).isEmpty()) {
        // Said once, in place of a box at every setting that cannot be kept, with the other folders
        // below the home that cannot be used in this run.
        QString text = home == userhome::Problem::NotText       ? GetResText(kTextHomeNotText).arg(userhome::shownHome())
                       : home == userhome::Problem::NotAbsolute ? GetResText(kTextHomeRelative).arg(userhome::shownHome())
                                                                : GetResText(kTextNoHome);
        if (userhome::standardFolder(QStandardPaths::AppDataLocation).isEmpty())
            text += QStringLiteral("\r\n") + GetResText(kTextHomeNoData);
        m_noLockReported = m_hooks.lockFile.isEmpty() && DefaultLockFile().isEmpty();
        if (m_noLockReported)
            text += QStringLiteral("\r\n") + GetResText(kTextHomeNoLock);
        MsgBox(text, vb::vbExclamation, ProgramTitle());
        MarkSettingsWriteReported();
    }
    // A settings file that cannot be read (not parsed, far too large, a pipe) is kept aside; the
    // program starts from the defaults.
    const SetAsideSettings setAside = SetAsideUnreadableSettings(QDateTime::currentDateTime());
    SeedFirstStartSettings();
    // 4. Settings and language; then, in that language, where an unreadable settings file went.
    frame.GetRegSettings();
    SelectFrameLanguage();
    ReportSetAsideSettings(setAside);
    timed("settings");

    // 5. One instance only. Where no lock can be made the program runs without the guard.
    switch (checkSingleInstance()) {
    case InstanceCheck::Alone:
        break;
    case InstanceCheck::AnotherRuns:
        MsgBox(ProgramTitle() + QLatin1Char(' ') + GetResText(311)
                   + (m_otherHost.isEmpty() ? QString() : QStringLiteral("\r\n") + m_otherHost),
               vb::vbCritical, ProgramTitle());
        return false;
    case InstanceCheck::Unguarded:
        if (!m_lockProblem.isEmpty())
            MsgBox(m_lockProblem, vb::vbExclamation, ProgramTitle());
        break;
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
    if (m_hooks.makeProjectFiles)
        m_services->projectFiles =
            m_hooks.makeProjectFiles([this] { return m_frame ? m_frame->deviceWindow() : nullptr; });
    services.projectFiles = m_services->projectFiles.get();
    m_frame = std::make_unique<frmMainWindow>(services);
    timed("frame window");
    m_frame->setDeviceWindow(m_hooks.makeDeviceWindow ? m_hooks.makeDeviceWindow(*m_frame)
                                                      : new DeviceWindowPlaceholder(*m_frame));
    timed("device window");
    m_frame->show();
    timed("frame load");
    // A logout ends the program as closing the window does, without its questions. Every event
    // loop is left first (a box, the password or a file dialog open then returns as cancelled and
    // the code that opened it ends its step with everything still there); the end itself runs
    // once the main loop has returned (exec()).
    m_termination = std::make_unique<TerminationWatch>([] { QCoreApplication::exit(0); });
    // The print folders killed runs left go on a thread of their own once the event loop runs, so
    // that however many there are, the window is there at once and stays responsive.
    QTimer::singleShot(0, m_frame.get(), [this, tempFolder] {
        if (!m_printFolderSweep)
            m_printFolderSweep = std::make_unique<printfolders::Sweep>(tempFolder);
    });
    return true;
}

bool KestavoProgram::leftoverPrintFoldersSwept() const
{
    return m_printFolderSweep && m_printFolderSweep->finished();
}

int KestavoProgram::exec()
{
    const int result = QApplication::exec();
    End();
    return result;
}

void KestavoProgram::End()
{
    // Nothing more from outside while the program ends (a second SIGTERM now has its default
    // action: the watch has reset it).
    m_termination.reset();
    // A sweep still running stops after the entry at hand.
    m_printFolderSweep.reset();
    if (m_frame)
        m_frame->endWithoutQuestions();
    RegistryStore::instance().sync();
}
