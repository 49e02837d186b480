// The frame's open, save, save-as, print and preview commands with a fake project-file module,
// and the temporary print files.

#include "frame_fixture.h"

#include "app/frame/framestate.h"
#include "app/frame/devicewindowplaceholder.h"
#include "app/frame/pageprinter.h"
#include "app/frame/pathtext.h"
#include "app/frame/programfolder.h"
#include "testsupport/boundedchild.h"
#include "testsupport/eventloop.h"
#include "testsupport/fakeprintserver.h"
#include "testsupport/fullfilesystem.h"
#include "testsupport/pipefile.h"
#include "platform/safefile.h"
#include "platform/printstep.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A home folder of the test's own (HOME and XDG_CONFIG_HOME), so the documents folder is known.
class TempHome {
public:
    explicit TempHome(const QString& root)
        : m_home(root + QStringLiteral("/home"))
        , m_oldHome(qgetenv("HOME"))
        , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        QDir().mkpath(m_home);
        qputenv("HOME", QFile::encodeName(m_home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home + QStringLiteral("/.config")));
    }
    ~TempHome()
    {
        qputenv("HOME", m_oldHome);
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    QString path() const { return m_home; }
    QString documents() const { return m_home + QStringLiteral("/Documents"); }

private:
    QString m_home;
    QByteArray m_oldHome, m_oldConfig;
};
} // namespace

// Open and save as start in the user's documents folder (the home folder when there is none), then
// in the folder the user last chose a file in, kept in the settings; never in the program folder.
TEST_F(FrameWindowTest, FileDialogsStartInTheDocumentsThenInTheLastUsedFolder)
{
    TempHome home(dir.filePath(QStringLiteral("user")));
    loadFrame(1);
    ASSERT_NE(ProgramFolder(), home.path());

    dialogs.answers.push_back(std::nullopt);
    frame->mnuLoad_Click();
    ASSERT_EQ(dialogs.opened.size(), 1);
    EXPECT_EQ(dialogs.opened[0].startFolder, home.path()) << "no documents folder yet";

    ASSERT_TRUE(QDir().mkpath(home.documents()));
    dialogs.answers.push_back(std::nullopt);
    frame->mnuSaveAs_Click();
    EXPECT_EQ(dialogs.saved[0].startFolder, home.documents());
    EXPECT_EQ(frame->FirmwareFolder(), home.path()) << "the firmware folder is the user's, taken at load";

    // A file chosen in a folder: the next dialogs start there, in this run and the next.
    const QString projects = dir.filePath(QStringLiteral("site/projects"));
    ASSERT_TRUE(QDir().mkpath(projects));
    dialogs.answers.push_back(projects + QStringLiteral("/plant.xml"));
    frame->mnuSaveAs_Click();
    EXPECT_EQ(userValue(QStringLiteral("Project_Folder")), projects);
    dialogs.answers.push_back(std::nullopt);
    frame->mnuLoad_Click();
    EXPECT_EQ(dialogs.opened.back().startFolder, projects);
    frame.reset();
    frmMain().setobKyrResText(&languages);
    frame = std::make_unique<frmMainWindow>(frmMainWindow::Services{&ports, &dialogs, &files});
    frame->setDeviceWindow(&device);
    loadFrame(1);
    dialogs.answers.push_back(std::nullopt);
    frame->mnuSaveAs_Click();
    EXPECT_EQ(dialogs.saved.back().startFolder, projects);

    // The remembered folder is gone: back to the documents folder.
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("site"))).removeRecursively());
    dialogs.answers.push_back(std::nullopt);
    frame->mnuLoad_Click();
    EXPECT_EQ(dialogs.opened.back().startFolder, home.documents());
    EXPECT_EQ(frame->FirmwareFolder(), home.documents());
}

TEST(PrintPageName, NeverTheProjectFileItself)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/p/a.xml", "/p/a.htm"},       {"/p/a.XML", "/p/a.htm"},         {"/p/a.Xml", "/p/a.htm"},
        {"/p/a", "/p/a.htm"},           {"/p/a.xml.bak", "/p/a.xml.bak.htm"}, {"/p/x.xmlfile", "/p/x.xmlfile.htm"},
        {"/p.xml/a.xml", "/p.xml/a.htm"},
    };
    for (const auto& [file, page] : cases) {
        EXPECT_EQ(PrintPageName(QString::fromLatin1(file)), QString::fromLatin1(page)) << file;
        EXPECT_NE(PrintPageName(QString::fromLatin1(file)), QString::fromLatin1(file));
    }
}

TEST_F(FrameWindowTest, SaveAsSetsTheFileStateOnlyAfterTheFileIsWritten)
{
    loadFrame(1);
    const QString file = dir.filePath(QStringLiteral("plant.xml"));

    // A failing write leaves every part of the file state as it was.
    files.writes = false;
    dialogs.answers.push_back(file);
    frame->mnuSaveAs_Click();
    EXPECT_FALSE(frmMain().SavedIntoXML());
    EXPECT_TRUE(frmMain().SaveFileName().isEmpty());
    EXPECT_TRUE(userValue(QStringLiteral("Kyr-Data")).isEmpty());
    EXPECT_FALSE(frame->item(QStringLiteral("mnuSave"))->isEnabled());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kestavo"));
    EXPECT_EQ(files.calls, QStringList{QStringLiteral("DatenSpeichern ") + file});
    // The dialog offered the mode's default name.
    ASSERT_EQ(dialogs.saved.size(), 1);
    EXPECT_EQ(dialogs.saved[0].fileName, QStringLiteral("KyrProject.xml"));
    EXPECT_EQ(dialogs.saved[0].defaultExt, QStringLiteral(".xml"));

    // A successful write: state, settings, print page, trend file, caption and save item.
    files.writes = true;
    files.calls.clear();
    dialogs.answers.push_back(file);
    frame->mnuSaveAs_Click();
    EXPECT_EQ(dialogs.saved[1].startFolder, dir.path());  // where the file was chosen before
    EXPECT_TRUE(frmMain().SavedIntoXML());
    EXPECT_EQ(frmMain().SaveFileName(), file);
    EXPECT_EQ(userValue(QStringLiteral("Kyr-Data")), file);
    EXPECT_EQ(files.calls, (QStringList{QStringLiteral("DatenSpeichern ") + file, QStringLiteral("Create_HTMLPage ") + file}));
    EXPECT_EQ(device.control.calls, QStringList{QStringLiteral("SaveTrend ") + file});
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("plant.htm"))));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kestavo ") + ShortenPath(file));
    EXPECT_TRUE(frame->item(QStringLiteral("mnuSave"))->isEnabled());
    EXPECT_EQ(frmMain().ProgramState(), 0);  // saving does not change the state
    EXPECT_EQ(messages.count(), 0);
}

// A breaker project whose trend file (a byte longer) would pass the longest path a file is opened
// by is not saved at all: the box names the trend file, and nothing is written. An Ixo project
// has no trend file: the same path saves.
TEST_F(FrameWindowTest, ASaveWhoseTrendFileWouldPassThePathLimitIsRefusedWhole)
{
    const QString folder = dir.path() + QLatin1Char('/');
    const QString file = folder + QString(int(SafeFile::LongestPath - QFile::encodeName(folder).size() - 4), QLatin1Char('p'))
        + QStringLiteral(".xml");
    ASSERT_EQ(QFile::encodeName(file).size(), SafeFile::LongestPath);
    loadFrame(1);
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        frmMain().setDeviceMode(mode);
        files.calls.clear();
        device.control.calls.clear();
        messages.clear();
        dialogs.answers.push_back(file);
        frame->mnuSaveAs_Click();
        if (mode == 1) {
            EXPECT_TRUE(files.calls.isEmpty());
            EXPECT_TRUE(device.control.calls.isEmpty());
            EXPECT_FALSE(frmMain().SavedIntoXML());
            ASSERT_EQ(messages.count(), 1);
            EXPECT_TRUE(messages.messages()[0].text.contains(device.control.TrendFileName(file)));
            // Nor does Save write it.
            frmMain().setSaveFileName(file);
            frmMain().setSavedIntoXML(true);
            frame->mnuSave_Click();
            EXPECT_TRUE(files.calls.isEmpty());
            EXPECT_EQ(messages.count(), 2);
        } else {
            EXPECT_EQ(files.calls.value(0), QStringLiteral("DatenSpeichern ") + file);
            EXPECT_EQ(messages.count(), 0);
        }
    }
}

TEST_F(FrameWindowTest, CancelledOrEmptySaveAsChangesNothing)
{
    loadFrame(2);
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>(QString())}) {
        dialogs.answers.push_back(answer);
        frame->mnuSaveAs_Click();
    }
    EXPECT_TRUE(files.calls.isEmpty());
    EXPECT_FALSE(frmMain().SavedIntoXML());
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(dialogs.saved[0].fileName, QStringLiteral("IxoProject.xml"));
    EXPECT_EQ(dialogs.saved[1].startFolder, dialogs.saved[0].startFolder);  // nothing was chosen
}

TEST_F(FrameWindowTest, OpenLoadsAProjectFileAndSetsTheFrameState)
{
    loadFrame(1);
    const QString folder = dir.filePath(QStringLiteral("a-rather-long-folder-name-for-projects/and-a-subfolder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/breaker-project-file.xml");
    touch(file);

    // A missing file: the message, nothing else.
    const QString missing = dir.filePath(QStringLiteral("gone.xml"));
    dialogs.answers.push_back(missing);
    frame->mnuLoad_Click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, missing + QStringLiteral(" En _200"));
    EXPECT_TRUE(files.calls.isEmpty());

    // The reader refuses: the state stays.
    files.reads = false;
    dialogs.answers.push_back(file);
    frame->mnuLoad_Click();
    EXPECT_EQ(files.calls, QStringList{QStringLiteral("DatenLaden %1 0").arg(file)});
    EXPECT_TRUE(frmMain().SaveFileName().isEmpty());
    EXPECT_EQ(frmMain().ProgramState(), 0);

    // Loaded: file name and setting, trend data, state 2 with its menus, shortened caption.
    files.reads = true;
    dialogs.answers.push_back(file);
    frame->mnuLoad_Click();
    EXPECT_EQ(frmMain().SaveFileName(), file);
    EXPECT_EQ(userValue(QStringLiteral("Kyr-Data")), file);
    EXPECT_EQ(device.control.calls, QStringList{QStringLiteral("LoadTrend ") + file});
    EXPECT_TRUE(frmMain().SavedIntoXML());
    EXPECT_EQ(frmMain().ProgramState(), 2);
    EXPECT_TRUE(frame->item(QStringLiteral("mnuSave"))->isEnabled());
    EXPECT_TRUE(frame->item(QStringLiteral("mnuDeviceMode"))->isEnabled());
    ASSERT_GT(file.size(), 60);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kestavo ") + ShortenPath(file));
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("...")));

    ASSERT_EQ(dialogs.opened.size(), 3);
    EXPECT_EQ(dialogs.opened[0].filterIndex, 2);
    EXPECT_EQ(dialogs.opened[1].startFolder, dir.path());  // where the missing file was chosen
    EXPECT_EQ(messages.count(), 1);

    // Cancelling changes nothing and says nothing.
    dialogs.answers.push_back(std::nullopt);
    frame->mnuLoad_Click();
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(frmMain().SaveFileName(), file);

    // Save writes to the same file again, with its print page and trend file.
    files.calls.clear();
    device.control.calls.clear();
    frame->mnuSave_Click();
    EXPECT_EQ(files.calls, (QStringList{QStringLiteral("DatenSpeichern ") + file, QStringLiteral("Create_HTMLPage ") + file}));
    EXPECT_EQ(device.control.calls, QStringList{QStringLiteral("SaveTrend ") + file});
}

// A folder or a pipe chosen: named as what it is, not as missing, and nothing is read (a pipe
// would keep the program waiting for a writer).
TEST_F(FrameWindowTest, OpenRefusesWhatIsNotARegularFile)
{
    loadFrame(1);
    const QString folder = dir.filePath(QStringLiteral("folder.xml"));
    ASSERT_TRUE(QDir().mkpath(folder));
    testsupport::PipeFile pipe(dir.filePath(QStringLiteral("pipe.xml")));
    ASSERT_TRUE(pipe.error().isEmpty()) << pipe.error().toStdString();
    for (const QString& chosen : {folder, pipe.path()}) {
        SCOPED_TRACE(chosen.toStdString());
        messages.clear();
        dialogs.answers.push_back(chosen);
        frame->mnuLoad_Click();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].text, QStringLiteral("En _10200(") + chosen + QStringLiteral("|%2)"));
        EXPECT_TRUE(files.calls.isEmpty());
        EXPECT_TRUE(frmMain().SaveFileName().isEmpty());
    }
    EXPECT_EQ(pipe.opened(), 0);
}

TEST_F(FrameWindowTest, OpenStopsWhenTheFileCannotBeLookedUp)
{
    loadFrame(1);
    // A name longer than the system takes: the reason with the warning icon, nothing else.
    dialogs.answers.push_back(dir.filePath(QString(300, QLatin1Char('n')) + QStringLiteral(".xml")));
    frame->mnuLoad_Click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
    EXPECT_EQ(messages.messages()[0].style & vb::vbExclamation, vb::vbExclamation);
    EXPECT_TRUE(files.calls.isEmpty());
    EXPECT_TRUE(frmMain().SaveFileName().isEmpty());
}

TEST_F(FrameWindowTest, PrintAndPreviewUseTemporaryFilesDeletedAtShutdown)
{
    loadFrame(2);
    frame->mnuPrint_Click();
    frame->mnuPrintPreview_Click();

    ASSERT_EQ(frame->tempFiles().size(), 2);  // each file listed once
    const QString xml = frame->tempFiles()[0];
    const QString page = frame->tempFiles()[1];
    EXPECT_EQ(QFileInfo(xml).fileName(), QStringLiteral("Print.xml"));
    EXPECT_EQ(page, PrintPageName(xml));
    EXPECT_TRUE(xml.startsWith(QDir::tempPath() + QLatin1Char('/')));
    EXPECT_FALSE(xml.startsWith(dir.path()));  // not the program folder
    EXPECT_TRUE(QFile::exists(xml));
    EXPECT_TRUE(QFile::exists(page));
    EXPECT_EQ(device.calls, (QStringList{QStringLiteral("Navigate %1 1").arg(page), QStringLiteral("Navigate %1 0").arg(page)}));
    EXPECT_TRUE(device.control.calls.filter(QStringLiteral("SaveTrend")).isEmpty());

    // A failed write stops before the page and the printing.
    files.writes = false;
    device.calls.clear();
    frame->mnuPrint_Click();
    EXPECT_TRUE(device.calls.isEmpty());

    // A page that was not made is never printed, not even the older one of that name.
    files.writes = true;
    files.makesPages = false;
    frame->mnuPrint_Click();
    EXPECT_TRUE(device.calls.isEmpty());
    EXPECT_TRUE(QFile::exists(page));

    frame->Delete_TempFiles();
    EXPECT_FALSE(QFile::exists(xml));
    EXPECT_FALSE(QFile::exists(page));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(xml).absolutePath()));
    EXPECT_TRUE(frame->tempFiles().isEmpty());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(FrameWindowTest, DeletingTemporaryFilesGoesOnPastOneThatCannotBeDeleted)
{
    loadFrame(1);
    files.writeFolderInstead = true;  // the first temporary "file" is a folder that stays
    frame->mnuPrintPreview_Click();
    ASSERT_EQ(frame->tempFiles().size(), 2);
    const QString stuck = frame->tempFiles()[0];
    const QString page = frame->tempFiles()[1];
    ASSERT_TRUE(QFile::exists(page));

    const QString folder = frame->tempFolderPath();
    ASSERT_EQ(QFileInfo(stuck).absolutePath(), folder);

    frame->close();  // the shutdown deletes them, and the private folder with what is left in it
    EXPECT_FALSE(QFile::exists(page));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(FrameWindowTest, PrintThatWroteNoPageLeavesNoFolderBehind)
{
    // A temporary folder of this test's own, so that only this frame's print folders are in it.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const auto restoreTmp = qScopeGuard([&] {
        if (savedTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    });
    ASSERT_EQ(QDir::tempPath(), QDir(temp.path()).canonicalPath());
    const auto newFolders = [&] {
        return QDir(temp.path()).entryList({QStringLiteral("kestavo-print-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    loadFrame(2);

    // The project file could not be written: no page, and no folder either.
    files.writes = false;
    frame->mnuPrint_Click();
    frame->mnuPrintPreview_Click();
    EXPECT_TRUE(frame->tempFiles().isEmpty());
    EXPECT_TRUE(frame->tempFolderPath().isEmpty());
    EXPECT_TRUE(newFolders().isEmpty()) << newFolders().join(u' ').toStdString();

    // A page was written: the folder exists until the frame closes.
    files.writes = true;
    frame->mnuPrintPreview_Click();
    ASSERT_EQ(newFolders().size(), 1);
    files.writes = false;
    frame->mnuPrint_Click();  // a later failure keeps the folder of the earlier page
    EXPECT_EQ(newFolders().size(), 1);
    frame->close();
    EXPECT_TRUE(newFolders().isEmpty()) << newFolders().join(u' ').toStdString();
    EXPECT_EQ(messages.count(), 0);
}

// With a temporary folder where no print folder can be made, File → Print and the preview say
// which folder and why, in the standard error box of the command, and leave nothing behind: a
// read-only file system (text 9403; the box said only "Error(75): Path/file access error"), and a
// full one (text 9401, the disk is full; the folder could be made but not its lock file, and the
// box said "Input/output error").
TEST_F(FrameWindowTest, PrintWithoutAWritableTemporaryFolderSaysWhichFolderAndWhy)
{
    struct Case {
        const char* name;
        bool readOnly;
        const char* cause;
    };
    loadFrame(2);
    for (const Case& c : {Case{"read-only", true, "_9403"}, Case{"full", false, "_9401"}}) {
        SCOPED_TRACE(c.name);
        testsupport::FullFileSystem temp(64);
        if (!temp.skipReason().isEmpty())
            GTEST_SKIP() << temp.skipReason().toStdString();
        if (c.readOnly)
            ASSERT_TRUE(temp.makeReadOnly());
        else
            temp.fill();
        const QStringList filled = temp.entries();
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path(QString())));
        const auto restoreTmp = qScopeGuard([&] {
            if (savedTmp.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", savedTmp);
        });
        const QString folder = QDir::tempPath();
        for (const char* command : {"mnuPrint_Click", "mnuPrintPreview_Click"}) {
            SCOPED_TRACE(command);
            messages.clear();
            if (QLatin1String(command) == QLatin1String("mnuPrint_Click"))
                frame->mnuPrint_Click();
            else
                frame->mnuPrintPreview_Click();
            ASSERT_EQ(messages.count(), 1);
            const testsupport::RecordedMessage& box = messages.messages().front();
            EXPECT_EQ(box.title, QLatin1String(command));
            EXPECT_TRUE(box.text.contains(folder)) << box.text.toStdString();
            EXPECT_TRUE(box.text.contains(QLatin1String(c.cause))) << box.text.toStdString();
            EXPECT_TRUE(frame->tempFiles().isEmpty());
        }
        EXPECT_EQ(temp.entries(), filled) << temp.entries().join(u' ').toStdString();
    }
}

// A job's print file lies in the program's private print folder while the print server has yet to
// take it, so that the end of the program (or the next start, after a killed run) removes it: it
// lay beside that folder, and stayed when the program ended while the server held the job. A print
// folder holding such a file is not removed as empty meanwhile.
TEST_F(FrameWindowTest, AJobsPrintFileLiesInThePrintFolderThatTheEndRemoves)
{
    const testsupport::FakePrintServer server({.delayMs = 0, .answered = -1, .holdJobs = true, .noJobNumber = false});
    ASSERT_FALSE(server.address().isEmpty());
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    loadFrame(2);
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 90, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        ::setenv("TMPDIR", QFile::encodeName(temp.path()).constData(), 1);
        const auto everything = [&] {
            QStringList names;
            QDirIterator it(temp.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                names << QDir(temp.path()).relativeFilePath(it.next());
            return names;
        };
        std::vector<printstep::Sending> sending;
        printstep::setDialogs({.print = [](QPrinter&, const printsystem::Known& known, printstep::Choice& choice) {
            choice.printer = known.printers.empty() ? QString() : known.printers.front().name;
            return !choice.printer.isEmpty();
        }, .preview = {}, .sending = [&](printstep::Sending s, const QString&) { sending.push_back(s); }});
        printsystem::ask();
        if (!testsupport::waitUntil([] { return printsystem::known().answer == printsystem::Answer::Printers; }, 60000))
            return 1;
        const printstep::Job job{QStringLiteral("curve"), nullptr, nullptr, QPageLayout::Landscape};
        // The job is on its way once the print returns; the server holds it.
        if (!printstep::print(job, [](QPrinter& printer) { QPainter(&printer).drawText(QPointF(100, 100), QStringLiteral("curve")); }))
            return 2;
        // Sent, and not taken: the server holds it.
        if (sending.empty() || sending.front() != printstep::Sending::Started ||
            std::count(sending.begin(), sending.end(), printstep::Sending::Taken) != 0)
            return 6;
        const QStringList held = everything();
        std::fprintf(stderr, "while held: %s\n", qPrintable(held.join(QLatin1Char(' '))));
        // One print folder, the job's file in it.
        if (held.filter(QStringLiteral("kestavo-job-")).size() != 1 || !held.filter(QStringLiteral("kestavo-job-")).front().startsWith(QStringLiteral("kestavo-print-")))
            return 3;
        // A print that wrote no page removes an empty print folder: this one is not empty.
        files.writes = false;
        frame->mnuPrint_Click();
        if (everything() != held)
            return 4;
        frame->close();
        std::fprintf(stderr, "after the end: %s\n", qPrintable(everything().join(QLatin1Char(' '))));
        return everything().isEmpty() ? 0 : 5;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << ", status " << end.code;
}

TEST_F(FrameWindowTest, PrintReachesThePrinterThroughTheDeviceWindow)
{
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("print.pdf"));
    printstep::setDialogs({.print = [&](QPrinter& printer, const printsystem::Known&, printstep::Choice&) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    }, .preview = {}, .sending = {}});
    frmMainWindow::Services services;
    services.projectFiles = &files;
    frmMainWindow window(services);
    window.setDeviceWindow(new DeviceWindowPlaceholder(window));
    frmMain().setDeviceMode(2);
    window.Init_Frame();

    window.mnuPrint_Click();
    printstep::setDialogs({});

    QFile result(pdf);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_TRUE(result.readAll().startsWith("%PDF"));
    ASSERT_EQ(window.tempFiles().size(), 2);
    EXPECT_TRUE(QFile::exists(window.tempFiles()[1]));
}
