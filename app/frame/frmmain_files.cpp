// The frame's file and print commands: open, save, save as, print and preview, and the temporary
// print files.

#include "app/frame/basglobalsandinits.h"
#include "app/frame/dialogfolders.h"
#include "app/frame/filedialogs.h"
#include "app/frame/framelog.h"
#include "app/frame/framestate.h"
#include "app/frame/frmmain.h"
#include "app/frame/pathtext.h"
#include "app/frame/printfolders.h"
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
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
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

QString frmMainWindow::tempFolder(int* error)
{
    if (m_tempDir.isEmpty()) {
        // Made for the user alone; removed by Delete_TempFiles (or by the print command that wrote
        // nothing into it).
        QByteArray name = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + printfolders::kPrefix + QStringLiteral("XXXXXX"));
        if (!::mkdtemp(name.data())) {
            if (error)
                *error = errno;
            return QString();
        }
        const QString folder = QFile::decodeName(name);
        // Held while this copy runs: the start of a later copy removes the folder only when no
        // running copy holds it (a killed run's folder).
        auto lock = std::make_unique<printfolders::Lock>();
        if (const int failed = lock->take(folder); failed != 0) {
            if (error)
                *error = failed;
            ::rmdir(name.constData());
            return QString();
        }
        m_tempLock = std::move(lock);
        m_tempDir = folder;
    }
    return m_tempDir;
}

QString frmMainWindow::tempFolderPath() const
{
    return m_tempDir;
}

void frmMainWindow::removeEmptyTempFolder()
{
    // A print file a print server has yet to take keeps the folder (see printstep::setPrintFolder).
    const auto holdsOnlyItsLock = [this] {
        return QDir(m_tempDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
               == QStringList{QString(printfolders::kLockName)};
    };
    if (!m_tempDir.isEmpty() && m_tempFiles.isEmpty() && holdsOnlyItsLock()) {
        m_tempLock.reset();
        QDir(m_tempDir).removeRecursively();
        m_tempDir.clear();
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
    if (!m_tempDir.isEmpty()) {
        m_tempLock.reset();
        if (!QDir(m_tempDir).removeRecursively())
            qCWarning(lcApp) << "temporary print folder could not be removed:" << m_tempDir;
        m_tempDir.clear();
    }
}
