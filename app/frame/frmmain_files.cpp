// The frame's file and print commands: open, save, save as, print and preview, and the temporary
// print files.

#include "app/frame/basglobalsandinits.h"
#include "app/frame/dialogfolders.h"
#include "app/frame/filedialogs.h"
#include "app/frame/framelog.h"
#include "app/frame/framestate.h"
#include "app/frame/frmmain.h"
#include "app/frame/pathtext.h"
#include "app/frame/programfolder.h"
#include "interfaces/devicewindow.h"
#include "interfaces/maincontrol.h"
#include "interfaces/projectfiles.h"
#include "platform/messageservice.h"
#include "platform/readablefile.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "platform/vb.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kOpenFilter = QStringLiteral("All Files (*.*)|*.*|XML Files (*.xml)|*.xml");
const QString kSaveFilter = QStringLiteral("XML Files (*.xml)|*.xml|All Files (*.*)|*.*");

IMainControl* mainControl(IDeviceWindow* window)
{
    return window ? window->KyrControl() : nullptr;
}

// Before a print or a save: the comment text typed and not applied is applied or left out as the
// user answers; false when the user cancels.
bool typedCommentSettled(IDeviceWindow* window)
{
    IMainControl* control = mainControl(window);
    return !control || control->ApplyTypedCommentFirst();
}
} // namespace

QString frmMainWindow::Get_DefaultFileName() const
{
    switch (frmMain().DeviceMode()) {
    case 1: return GetResText(13, QStringLiteral("Filename"));
    case 2: return GetResText(14, QStringLiteral("Filename"));
    default: return QString();
    }
}

void frmMainWindow::mnuLoad_Click()
{
    FrameState& frame = frmMain();
    try {
        FileDialogSetup setup;
        setup.fileName = frame.SaveFileName();
        setup.filter = kOpenFilter;
        setup.filterIndex = 2;
        setup.startFolder = ProjectDialogFolder();
        const std::optional<QString> chosen =
            m_services.dialogs ? m_services.dialogs->ShowOpen(this, setup) : std::nullopt;
        if (!chosen)
            return;  // cancelled: nothing to do, nothing to say
        const QString file = *chosen;
        RememberProjectFolder(file);

        // Missing, or a folder, a pipe or a device (there, but nothing a project can be read
        // from), or the lookup itself failed (an unreadable folder, a name too long).
        switch (const FileReadError refusal = readablefile::check(file, readablefile::NoLimit); refusal.cause) {
        case FileReadError::Cause::None:
            break;
        case FileReadError::Cause::NotFound:
            MsgBox(file + QLatin1Char(' ') + GetResText(200));
            return;
        case FileReadError::Cause::CannotRead:
            MsgBox(QString::fromLocal8Bit(std::strerror(refusal.systemError)), vb::vbExclamation);
            return;
        case FileReadError::Cause::NotRegular:
        case FileReadError::Cause::TooLarge:
            MsgBox(refusal.text(frame.obKyrResText()), vb::vbExclamation);
            return;
        }
        if (!m_services.projectFiles || !m_services.projectFiles->DatenLaden(file, false))
            return;
        frame.setSaveFileName(file);
        if (frame.DeviceMode() == 1)
            if (IMainControl* control = mainControl(m_deviceWindow))
                control->LoadTrend(frame.SaveFileName());
        frame.setSavedIntoXML(true);
        frame.setProgramState(2);
        Config_Menu();
        SetMainCaption(true, ShortenPath(frame.SaveFileName()));
    } catch (const vb::VbError& e) {
        if (e.number() != vb::ErrCancel)
            MsgBox(QString::number(e.number()) + QStringLiteral(": ") + e.description());
    }
}

namespace {
// Whether a breaker project's trend file can be saved and opened again beside it: its path, a
// byte or more longer than the project's, within the longest a file is opened by. Where it is not,
// the save is refused before anything is written, naming the trend file and the limit.
bool trendFileFits(IMainControl* control, const QString& project)
{
    if (!control)
        return true;
    const QString trendFile = control->TrendFileName(project);
    if (QFile::encodeName(trendFile).size() <= SafeFile::LongestPath)
        return true;
    ITextLookup* texts = frmMain().obKyrResText();
    MsgBox(savefailure::MessageText(texts, trendFile, SafeFile::PathTooLong), vb::vbCritical,
           savefailure::Title(texts, savefailure::Action::Project));
    return false;
}
} // namespace

void frmMainWindow::mnuSave_Click()
{
    FrameState& frame = frmMain();
    try {
        if (!m_services.projectFiles || !typedCommentSettled(m_deviceWindow))
            return;
        const QString file = frame.SaveFileName();
        if (frame.DeviceMode() == 1 && !trendFileFits(mainControl(m_deviceWindow), file))
            return;
        if (!m_services.projectFiles->DatenSpeichern(file))
            return;
        m_services.projectFiles->Create_HTMLPage(file);
        if (frame.DeviceMode() == 1)
            if (IMainControl* control = mainControl(m_deviceWindow))
                control->SaveTrend(file);
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("mnuSave_Click"), e.number(), e.description());
    }
}

void frmMainWindow::mnuSaveAs_Click()
{
    FrameState& frame = frmMain();
    try {
        if (!typedCommentSettled(m_deviceWindow))
            return;
        FileDialogSetup setup;
        setup.fileName = Get_DefaultFileName();
        setup.filter = kSaveFilter;
        setup.filterIndex = 1;
        setup.defaultExt = QStringLiteral(".xml");
        setup.startFolder = ProjectDialogFolder();
        const std::optional<QString> chosen =
            m_services.dialogs ? m_services.dialogs->ShowSave(this, setup) : std::nullopt;
        if (!chosen)
            return;  // cancelled: nothing to do, nothing to say
        const QString file = *chosen;
        if (file.isEmpty())
            return;
        RememberProjectFolder(file);

        // The file state changes only once the file is written.
        if (frame.DeviceMode() == 1 && !trendFileFits(mainControl(m_deviceWindow), file))
            return;
        if (!m_services.projectFiles || !m_services.projectFiles->DatenSpeichern(file))
            return;
        frame.setSavedIntoXML(true);
        frame.setSaveFileName(file);
        m_services.projectFiles->Create_HTMLPage(file);
        if (frame.DeviceMode() == 1)
            if (IMainControl* control = mainControl(m_deviceWindow))
                control->SaveTrend(file);
        SetMainCaption(true, ShortenPath(file));
        setSaveEnabled(true);
    } catch (const vb::VbError& e) {
        if (e.number() != vb::ErrCancel)
            MsgBox(QString::number(e.number()) + QStringLiteral(": ") + e.description() + QStringLiteral("\r\n"));
    }
}

void frmMainWindow::mnuPrint_Click()
{
    printCommand(1);
}

void frmMainWindow::mnuPrintPreview_Click()
{
    printCommand(0);
}

namespace {
// The private print folder: "kestavo-print-" and six letters or digits in the temporary folder,
// holding the lock file below while its copy of the program runs.
const QLatin1StringView kPrintFolderPrefix("kestavo-print-");
const QLatin1StringView kPrintFolderLock(".kestavo-print.lock");

bool isPrintFolderName(QStringView name)
{
    if (name.size() != kPrintFolderPrefix.size() + 6 || !name.startsWith(kPrintFolderPrefix))
        return false;
    for (const QChar c : name.mid(kPrintFolderPrefix.size()))
        if (!(c.unicode() < 0x80 && c.isLetterOrNumber()))
            return false;
    return true;
}
} // namespace

namespace {
// Why no folder can be made in `folder` now: the system's error number for a folder of the print
// folder's form made there (and removed at once where it could be made after all).
int folderFailure(const QString& folder)
{
    QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + kPrintFolderPrefix + QStringLiteral("XXXXXX"));
    if (const char* made = ::mkdtemp(name.data())) {
        ::rmdir(made);
        return EIO;
    }
    return errno;
}

int lockFailure(const QLockFile& lock)
{
    switch (lock.error()) {
    case QLockFile::PermissionError: return EACCES;
    case QLockFile::NoError: return 0;
    default: return EIO;
    }
}
} // namespace

QString frmMainWindow::tempFolder(int* error)
{
    if (!m_tempDir) {
        const QString temporary = QDir::tempPath();
        auto dir = std::make_unique<QTemporaryDir>(temporary + QLatin1Char('/') + kPrintFolderPrefix + QStringLiteral("XXXXXX"));
        if (!dir->isValid()) {
            if (error)
                *error = folderFailure(temporary);
            return QString();
        }
        // Removed by Delete_TempFiles (or by the print command that wrote nothing into it).
        dir->setAutoRemove(false);
        // Held while this copy runs: the start of a later copy removes the folder only when no
        // running copy holds it (a killed run's folder).
        auto lock = std::make_unique<QLockFile>(dir->filePath(kPrintFolderLock));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            if (error)
                *error = lockFailure(*lock);
            dir->remove();
            return QString();
        }
        m_tempLock = std::move(lock);
        m_tempDir = std::move(dir);
    }
    return m_tempDir->path();
}

namespace {
// Removes everything inside the open folder `dirFd`, through descriptors only: each subfolder is
// opened without following a link and emptied the same way, a link is removed as a link. True
// when the folder is empty afterwards.
bool emptyFolderAt(int dirFd, int depth = 0)
{
    if (depth > 16)
        return false;
    const int listFd = ::dup(dirFd);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    bool empty = true;
    while (const struct dirent* entry = ::readdir(list)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (::unlinkat(dirFd, name, 0) == 0)
            continue;
        if (errno != EISDIR && errno != EPERM) {
            empty = false;
            continue;
        }
        const int subFd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool emptied = subFd >= 0 && emptyFolderAt(subFd, depth + 1);
        if (subFd >= 0)
            ::close(subFd);
        if (!emptied || ::unlinkat(dirFd, name, AT_REMOVEDIR) != 0)
            empty = false;
    }
    ::closedir(list);
    return empty;
}
} // namespace

int frmMainWindow::removeLeftoverPrintFolders(const QString& tempFolder)
{
    const uid_t me = ::geteuid();
    int removed = 0;
    const QDir folder(tempFolder);
    const QStringList names = folder.entryList({kPrintFolderPrefix + QLatin1Char('*')},
                                               QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const int tempFd = ::open(QFile::encodeName(tempFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tempFd < 0)
        return 0;
    const auto closeTemp = qScopeGuard([tempFd] { ::close(tempFd); });
    for (const QString& name : names) {
        if (!isPrintFolderName(name))
            continue;
        // The folder is opened once, without following a link, and everything after works on
        // what was opened: what is checked is what is removed, whatever is put at its name
        // meanwhile.
        const QByteArray rawName = QFile::encodeName(name);
        const int fd = ::openat(tempFd, rawName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        const auto closeFolder = qScopeGuard([fd] { ::close(fd); });
        // Only a folder of the user's own, private as the program makes it.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me || (st.st_mode & 0077) != 0)
            continue;
        const dev_t device = st.st_dev;
        const ino_t inode = st.st_ino;
        // A folder without the lock file is not known to be left over: it stays.
        const QByteArray rawLock = QFile::encodeName(kPrintFolderLock);
        if (::fstatat(fd, rawLock.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // The lock is tried in the opened folder (its name through the descriptor).
        QLockFile lock(QStringLiteral("/proc/self/fd/%1/").arg(fd) + kPrintFolderLock);
        lock.setStaleLockTime(0);
        // Held by a running copy (a live process, or a copy on another computer that cannot be
        // asked): it stays.
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        // The folder itself goes by its name, only while that name still is the folder emptied.
        const bool emptied = emptyFolderAt(fd);
        if (emptied && ::fstatat(tempFd, rawName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device
            && st.st_ino == inode && ::unlinkat(tempFd, rawName.constData(), AT_REMOVEDIR) == 0)
            ++removed;
        else
            qCWarning(lcApp) << "a print folder a killed run left could not be removed:" << folder.filePath(name);
    }
    if (removed > 0)
        qCInfo(lcApp) << "removed" << removed << "print folders that killed runs left in" << tempFolder;
    return removed;
}

QString frmMainWindow::tempFolderPath() const
{
    return m_tempDir ? m_tempDir->path() : QString();
}

void frmMainWindow::removeEmptyTempFolder()
{
    // A print file a print server has yet to take keeps the folder (see printstep::setPrintFolder).
    const auto holdsOnlyItsLock = [this] {
        return QDir(m_tempDir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
               == QStringList{QString(kPrintFolderLock)};
    };
    if (m_tempDir && m_tempFiles.isEmpty() && holdsOnlyItsLock()) {
        m_tempLock.reset();
        m_tempDir->remove();
        m_tempDir.reset();
    }
}

namespace {
// Text of object "Rahmen": the temporary folder %1 takes no print folder, %2 the cause.
constexpr int kTextNoPrintFolder = 11322;
} // namespace

void frmMainWindow::printCommand(qint32 mode)
{
    const QString procedure = mode == 1 ? QStringLiteral("mnuPrint_Click") : QStringLiteral("mnuPrintPreview_Click");
    if (!typedCommentSettled(m_deviceWindow))
        return;
    // The private folder is made for the page about to be written; when no page came of it, it
    // goes again at once.
    const auto dropEmptyFolder = qScopeGuard([this] { removeEmptyTempFolder(); });
    try {
        int error = 0;
        const QString folder = tempFolder(&error);
        if (folder.isEmpty()) {
            // Which folder and why, as a save says it.
            const QString cause = savefailure::CauseText(frmMain().obKyrResText(), error);
            throw vb::VbError(savefailure::ErrorNumber(error),
                              GetResText(kTextNoPrintFolder, QStringLiteral("Rahmen")).arg(QDir::tempPath(), cause));
        }
        // Only the name of the configured print file is used: it always lies in our own folder.
        const QString file = folder + QLatin1Char('/') + QFileInfo(GetResText(15, QStringLiteral("Filename"))).fileName();
        if (!m_services.projectFiles || !m_services.projectFiles->DatenSpeichern(file, ProjectUse::Print))
            return;
        Add_TempFile(file);
        // A page that was not made has been reported; an older page of that name is never printed.
        if (!m_services.projectFiles->Create_HTMLPage(file, ProjectUse::Print))
            return;
        const QString page = PrintPageName(file);
        Add_TempFile(page);
        if (m_deviceWindow)
            m_deviceWindow->Navigate(page, mode);
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(procedure, e.number(), e.description());
    }
}

void frmMainWindow::Add_TempFile(const QString& name)
{
    if (!m_tempFiles.contains(name))
        m_tempFiles.append(name);
}

void frmMainWindow::Delete_TempFiles()
{
    // Every file is tried, whatever happened to the one before.
    for (const QString& name : std::as_const(m_tempFiles))
        if (!name.isEmpty() && !QFile::remove(name) && QFileInfo::exists(name))
            qCWarning(lcApp) << "temporary print file could not be deleted:" << name;
    m_tempFiles.clear();
    // The private print folder goes with whatever is left in it.
    if (m_tempDir) {
        m_tempLock.reset();
        if (!m_tempDir->remove())
            qCWarning(lcApp) << "temporary print folder could not be removed:" << m_tempDir->path();
        m_tempDir.reset();
    }
}
