// The program's start: single instance, splash skipped with Ctrl or Shift, the device-mode
// chooser, and the frame in the chosen mode.

#include "fixture.h"
#include "frame_fixture.h"

#include "app/frame/basmain.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/frame/frmmain.h"
#include "app/frame/frmoptionen.h"
#include "platform/qtmessageservice.h"
#include "app/frame/printfolders.h"
#include "app/frame/programfolder.h"
#include "app/project/demodatafile.h"
#include "export/userworkbook.h"
#include "interfaces/devicelookup.h"
#include "interfaces/devicewindow.h"
#include "platform/registry.h"
#include "testsupport/eventloop.h"
#include "testsupport/fullfilesystem.h"

#include <QCoreApplication>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <map>
#include <string>
#include <QLockFile>
#include <QMap>
#include <QScopeGuard>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <functional>
#include <initializer_list>
#include <dirent.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sys/wait.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <unistd.h>

namespace {
class StartupTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        frmMain().setobKyrResText(nullptr);
        setProgramFolder(QStringLiteral(KESTAVO_SOURCE_DATA_DIR));
        hooks.lockFile = dir.filePath(QStringLiteral("kestavo.lock"));
        hooks.keyboardModifiers = [this] { return held; };
        hooks.showSplash = [this] { steps << QStringLiteral("splash"); };
        hooks.showChooser = [this] {
            steps << QStringLiteral("chooser");
            if (chooseMode)
                frmMain().setDeviceMode(chooseMode);
            return chooseMode != 0;
        };
    }
    void TearDown() override
    {
        setProgramFolder(QString());
        FrameTest::TearDown();
    }

    // The box of a start without the single-instance check: the lock's folder and why.
    static QString unguardedBox(const QString& folder, const QString& cause)
    {
        return QStringLiteral("The program cannot tell whether another copy of it is running: its lock file cannot be "
                              "written in the folder:\r\n")
               + folder + QStringLiteral("\r\n") + cause
               + QStringLiteral("\r\nThe program starts without this check. Start no second copy while this one runs.");
    }

    KestavoProgram::Hooks hooks;
    Qt::KeyboardModifiers held = Qt::NoModifier;
    int chooseMode = 1;
    QStringList steps;
};
} // namespace

TEST_F(StartupTest, SecondInstanceIsRefusedBeforeAnyWindow)
{
    QLockFile first(hooks.lockFile);
    ASSERT_TRUE(first.tryLock(0));

    KestavoProgram program(hooks);
    EXPECT_FALSE(program.Main());
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(program.frame(), nullptr);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Kestavo is already running."));
    EXPECT_EQ(messages.messages()[0].style, vb::vbCritical);
    EXPECT_TRUE(first.isLocked());
}

TEST_F(StartupTest, CtrlOrShiftSkipsTheSplash)
{
    struct Case {
        Qt::KeyboardModifiers held;
        QStringList steps;
    };
    const Case cases[] = {
        {Qt::NoModifier, {QStringLiteral("splash"), QStringLiteral("chooser")}},
        {Qt::ShiftModifier, {QStringLiteral("chooser")}},
        {Qt::ControlModifier, {QStringLiteral("chooser")}},
        {Qt::AltModifier, {QStringLiteral("splash"), QStringLiteral("chooser")}},
    };
    for (const Case& c : cases) {
        steps.clear();
        held = c.held;
        chooseMode = 0;
        KestavoProgram program(hooks);
        EXPECT_FALSE(program.Main());
        EXPECT_EQ(steps, c.steps) << int(c.held);
    }
}

TEST_F(StartupTest, CancelledChooserEndsWithoutFrameButSettingsWereRead)
{
    chooseMode = 0;
    KestavoProgram program(hooks);
    EXPECT_FALSE(program.Main());
    EXPECT_EQ(program.frame(), nullptr);
    EXPECT_EQ(messages.count(), 0);
    RegistryStore::instance().sync();
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("Language")), QStringLiteral("1033"));
}

// A language file that gives no texts is said once, in both languages, with the file and the
// cause; the program ends before any window, as it cannot speak to the user without its texts.
TEST_F(StartupTest, ALanguageFileWithoutTextsIsSaidOnceAndEndsTheProgram)
{
    struct Case {
        const char* name;
        QByteArray content;
        const char* cause;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "line 1: Document is empty"},
        {"damaged", "<KyrResources><Obj name=\"Rahmen\">", "line 1: Premature end of data"},
        {"another file", "<KyrDevices fileversion=\"1.2.10\"/>", "the file holds no texts"},
        {"an empty language list",
         "<KyrResources><SupportedLanguages/><Obj name=\"Filename\"><Res name=\"8\"><Text lang=\"1033\" text=\"K\"/>"
         "</Res></Obj></KyrResources>",
         "The language file names no usable language (its language list is empty).\r\n"
         "Die Sprachdatei nennt keine verwendbare Sprache"},
        {"texts the start needs missing",
         "<KyrResources><SupportedLanguages><Language number=\"1033\" name=\"English\"/></SupportedLanguages>"
         "<Obj name=\"Filename\"><Res name=\"8\"><Text lang=\"1033\" text=\"K\"/></Res></Obj>"
         "<Obj name=\"Rahmen\"><Res name=\"52\"><Text lang=\"1033\" text=\"Choose\"/></Res></Obj></KyrResources>",
         "The language file lacks texts the program needs to start: Rahmen 209 (1033), Rahmen 210 (1033), "
         "Rahmen 311 (1033).\r\nDer Sprachdatei fehlen Texte"},
    };
    const QString folder = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(folder));
    setProgramFolder(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        steps.clear();
        QFile file(folder + QStringLiteral("/KyrResourceText.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        KestavoProgram program(hooks);
        EXPECT_FALSE(program.Main());
        EXPECT_TRUE(steps.isEmpty());
        EXPECT_EQ(program.frame(), nullptr);
        EXPECT_EQ(frmMain().obKyrResText(), nullptr);
        ASSERT_EQ(messages.count(), 1);
        const auto& box = messages.messages()[0];
        EXPECT_EQ(box.title, QStringLiteral("Kestavo"));
        EXPECT_EQ(box.style, vb::vbCritical);
        EXPECT_TRUE(box.text.startsWith(file.fileName() + QStringLiteral("\r\n") + QString::fromUtf8(c.cause)))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("Kestavo cannot run without its texts and ends now.")));
        EXPECT_TRUE(box.text.contains(QStringLiteral("Kestavo kann ohne seine Texte nicht laufen")));
    }
}

TEST_F(StartupTest, FirstStartShowsTheFrameInDemoModeWithTheShippedTexts)
{
    chooseMode = 2;
    KestavoProgram program(hooks);
    ASSERT_TRUE(program.Main());
    frmMainWindow* frame = program.frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kestavo"));
    EXPECT_EQ(frame->item(QStringLiteral("mnuFile"))->text(), QStringLiteral("&File"));
    EXPECT_TRUE(frame->item(QStringLiteral("mnuModeIxo"))->isChecked());
    EXPECT_TRUE(frame->item(QStringLiteral("mnuUpload"))->isVisible());
    EXPECT_TRUE(frame->item(QStringLiteral("mnuDemomode"))->isChecked());
    EXPECT_EQ(frame->panel(2)->text(), QStringLiteral("Ixo device: offline"));
    EXPECT_EQ(frame->panel(3)->text(), QStringLiteral("Demo Mode"));
    ASSERT_NE(frame->deviceWindow()->obKyrDevInfo(), nullptr);
    EXPECT_FALSE(frame->deviceWindow()->obKyrDevInfo()->GetFileVersion().isEmpty());
    RegistryStore::instance().sync();
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("Demomode")), QStringLiteral("true"));
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("PortNr")).isEmpty(), false);
}

// Every menu caption follows the language: an item whose English and German captions are equal is
// a name that does not change with the language, and no caption of one language shows in the other.
TEST_F(StartupTest, EveryMenuIsInTheSelectedLanguage)
{
    KestavoProgram program(hooks);
    ASSERT_TRUE(program.Main());
    frmMainWindow* frame = program.frame();
    ASSERT_NE(frame, nullptr);
    const auto captions = [frame] {
        std::map<QString, QString> out;
        for (QAction* a : frame->findChildren<QAction*>())
            if (!a->objectName().isEmpty() && !a->isSeparator() && !a->text().isEmpty())
                out[a->objectName()] = a->text();
        return out;
    };
    frame->mnuLanguages_Click(1);
    ASSERT_EQ(frmMain().LanguageID(), 1033);
    const std::map<QString, QString> english = captions();
    frame->mnuLanguages_Click(2);
    ASSERT_EQ(frmMain().LanguageID(), 1031);
    const std::map<QString, QString> german = captions();

    // Names, not words: device kinds, languages, the help menu's mark and the port names.
    const QRegularExpression sameInEvery(QStringLiteral("^(mnuModeKyr|mnuModeIxo|mnuLanguages_\\d+|mnuHelpMain|mnuPorts_\\d+)$"));
    ASSERT_GT(english.size(), 30u);
    EXPECT_EQ(english.at(QStringLiteral("mnuOptionen")), QStringLiteral("&Options..."));
    EXPECT_EQ(german.at(QStringLiteral("mnuOptionen")), QStringLiteral("&Optionen..."));
    QSet<QString> germanCaptions;
    for (const auto& [name, caption] : german)
        germanCaptions.insert(caption);
    for (const auto& [name, caption] : english) {
        if (sameInEvery.match(name).hasMatch())
            continue;
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(german.count(name));
        EXPECT_NE(caption, german.at(name)) << "the same caption in English and German";
        EXPECT_FALSE(germanCaptions.contains(caption)) << caption.toStdString() << " shows in the German menus";
    }
}

TEST_F(StartupTest, LaterStartKeepsDemoModeOff)
{
    ASSERT_TRUE(RegistryStore::instance().createKey(HKEY_CURRENT_USER_IDX, kKey));
    ASSERT_TRUE(RegistryStore::instance().writeString(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("Demomode"),
                                                      QStringLiteral("false")));
    KestavoProgram program(hooks);
    ASSERT_TRUE(program.Main());
    EXPECT_FALSE(frmMain().Demomode());
    EXPECT_TRUE(program.frame()->panel(3)->text().isEmpty());
    EXPECT_EQ(program.frame()->panel(2)->text(), QStringLiteral("Trip unit: offline"));
}

TEST_F(StartupTest, LockLeftByAnEndedProgramDoesNotBlockTheStart)
{
    // A program that took the lock and ended without giving it back.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(hooks.lockFile);
        lock.setStaleLockTime(0);
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(hooks.lockFile));

    KestavoProgram program(hooks);
    EXPECT_TRUE(program.Main());
    EXPECT_EQ(messages.count(), 0);
}

namespace {
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Environment variables restored as they were when the test ends.
class KeptEnvironment {
public:
    explicit KeptEnvironment(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_saved[name] = qgetenv(name);
    }
    ~KeptEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name.c_str());
            else
                qputenv(name.c_str(), value);
        }
    }

private:
    std::map<std::string, QByteArray> m_saved;
};

// The variables that choose the lock's folder.
class LockFolderEnvironment : public KeptEnvironment {
public:
    LockFolderEnvironment() : KeptEnvironment({"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "HOME"}) {}
};

// The home and the folders below it.
class HomeEnvironment : public KeptEnvironment {
public:
    HomeEnvironment() : KeptEnvironment({"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {}
};

// The settings in their standard place, below the test's home, for as long as it lives; then
// the test's own files again (before the home is set back, so nothing reaches the real one).
class StandardSettingsFiles {
public:
    explicit StandardSettingsFiles(const QTemporaryDir& dir) : m_dir(dir)
    {
        RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("classes.ini")), QString(),
                                           dir.filePath(QStringLiteral("machine.ini")));
    }
    ~StandardSettingsFiles()
    {
        RegistryStore::instance().setFiles(m_dir.filePath(QStringLiteral("classes.ini")),
                                           m_dir.filePath(QStringLiteral("user.ini")),
                                           m_dir.filePath(QStringLiteral("machine.ini")));
    }

private:
    const QTemporaryDir& m_dir;
};

// The folder of the user's settings file.
QString settingsFolder()
{
    return QFileInfo(RegistryStore::instance().file(HKEY_CURRENT_USER_IDX)).path();
}
} // namespace

// The lock lies beside the settings it guards, in their folder (made, private, where it is not
// there yet), whatever the runtime, temporary and cache folders: never in the shared temporary
// folder, where another user could take its name first, nor in the cache folder, which another
// session may name otherwise.
TEST_F(StartupTest, TheLockLiesBesideTheSettingsWhateverTheRuntimeTemporaryAndCacheFolders)
{
    const LockFolderEnvironment restore;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    const QString cache = dir.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkpath(temp) && QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    const StandardSettingsFiles settings(dir);
    // The runtime folder the system would make in the temporary folder is taken (here by a file).
    QFile taken(temp + QStringLiteral("/runtime-") + QFileInfo(dir.path()).owner());
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    QFile shared(temp + QStringLiteral("/kestavo.lock"));  // left there by someone else
    ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
    shared.close();
    ASSERT_TRUE(settingsFolder().startsWith(home + QLatin1Char('/')));

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const QString lock = KestavoProgram::DefaultLockFile();
        EXPECT_EQ(lock, settingsFolder() + QStringLiteral("/kestavo.lock"));
        const QFileInfo folder(settingsFolder());
        EXPECT_TRUE(folder.isDir());
        EXPECT_EQ(folder.permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadGroup | QFile::ReadOther),
                  QFile::Permissions());
        EXPECT_EQ(folder.ownerId(), ::geteuid());
    }
    hooks.lockFile.clear();
    KestavoProgram standard(hooks);
    ASSERT_TRUE(standard.Main());
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(QFileInfo(KestavoProgram::DefaultLockFile()).isFile());
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("kestavo.lock"), taken.fileName().section(QLatin1Char('/'), -1)}));
    EXPECT_FALSE(QFileInfo::exists(cache + QStringLiteral("/kestavo")));
}

// One copy per home: two sessions of the user on one home (a desktop session and a remote shell)
// have runtime folders of their own, and may name other cache folders, but share the settings,
// demo data and logs, so the second start is refused whatever its runtime and cache folders.
// Nothing goes to the runtime, temporary or cache folders. A copy on another computer sharing the
// home is named with its lock file.
TEST_F(StartupTest, TwoStartsOnOneHomeWithDifferentRuntimeFoldersAreOneCopy)
{
    const LockFolderEnvironment restore;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    const QString runtimeA = dir.filePath(QStringLiteral("run-a"));
    const QString runtimeB = dir.filePath(QStringLiteral("run-b"));
    const QString cacheB = dir.filePath(QStringLiteral("cache-b"));
    for (const QString& folder : {home, temp, runtimeA, runtimeB, cacheB}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    qputenv("HOME", QFile::encodeName(home));
    qputenv("TMPDIR", QFile::encodeName(temp));
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    const StandardSettingsFiles settings(dir);
    hooks.lockFile.clear();

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeA));
    const QString lock = KestavoProgram::DefaultLockFile();
    EXPECT_EQ(lock, settingsFolder() + QStringLiteral("/kestavo.lock"));
    EXPECT_TRUE(lock.startsWith(home + QLatin1Char('/')));
    KestavoProgram first(hooks);
    ASSERT_TRUE(first.Main());
    EXPECT_EQ(messages.count(), 0);

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeB));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheB));
    EXPECT_EQ(KestavoProgram::DefaultLockFile(), lock);
    steps.clear();
    KestavoProgram second(hooks);
    EXPECT_FALSE(second.Main());
    EXPECT_TRUE(steps.isEmpty());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Kestavo is already running."));
    for (const QString& folder : {runtimeA, runtimeB, temp, cacheB}) {
        EXPECT_TRUE(QDir(folder).isEmpty()) << folder.toStdString();
    }

    // A lock that another computer sharing the home (NFS) holds: that copy cannot be asked, so the
    // start is refused with the computer and the file to remove should it no longer run.
    const QString otherHome = dir.filePath(QStringLiteral("home2"));
    qputenv("HOME", QFile::encodeName(otherHome));
    const QString otherLock = settingsFolder() + QStringLiteral("/kestavo.lock");
    ASSERT_TRUE(otherLock.startsWith(otherHome + QLatin1Char('/')));
    ASSERT_TRUE(QDir().mkpath(settingsFolder()));
    {
        QFile held(otherLock);
        ASSERT_TRUE(held.open(QIODevice::WriteOnly));
        held.write("1\nKestavo\nplant-pc-07\n\n");
    }
    messages.clear();
    KestavoProgram third(hooks);
    EXPECT_FALSE(third.Main());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text,
              QStringLiteral("Kestavo is already running.\r\nIt runs on the computer plant-pc-07, which shares this home "
                             "folder. If it no longer runs there, remove its lock file:\r\n")
                  + otherLock);
}

// Only a lock that a running copy holds refuses the start. Where no lock file can be made, the box
// names the folder and the cause, and the program starts without the guard.
TEST_F(StartupTest, ALockFolderThatCannotBeWrittenIsNamedAndTheProgramStartsWithoutTheGuard)
{
    testsupport::FullFileSystem readOnly;
    testsupport::FullFileSystem full;
    const QString notAFolder = dir.filePath(QStringLiteral("a-file"));
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    struct Case {
        const char* name;
        QString folder;
        QString cause;
        QString skip;  // why this case cannot run here
    };
    const Case cases[] = {
        {"missing folder", dir.filePath(QStringLiteral("gone")), QString::fromLocal8Bit(std::strerror(ENOENT)) + u'.', {}},
        {"a file in the folder's place", notAFolder, QString::fromLocal8Bit(std::strerror(ENOTDIR)) + u'.', {}},
        {"read-only file system", readOnly.path(QString()).chopped(1), QStringLiteral("The file system is read-only."),
         !readOnly.skipReason().isEmpty() ? readOnly.skipReason()
         : readOnly.makeReadOnly()        ? QString()
                                          : QStringLiteral("the file system could not be made read-only")},
        {"full file system", full.path(QString()).chopped(1), QStringLiteral("The disk is full."), full.skipReason()},
        {"folder without write permission", locked, QStringLiteral("You have no permission to write there."),
         ::geteuid() == 0 ? QStringLiteral("root writes into any folder") : QString()},
    };
    full.fill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.skip.isEmpty()) {
            std::cout << "case not run here (" << c.name << ")" << ": " << c.skip.toStdString() << std::endl;
            continue;
        }
        messages.clear();
        steps.clear();
        frmMain() = FrameState();
        hooks.lockFile = c.folder + QStringLiteral("/kestavo.lock");
        KestavoProgram program(hooks);
        ASSERT_TRUE(program.Main());
        EXPECT_EQ(steps, (QStringList{QStringLiteral("splash"), QStringLiteral("chooser")}));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].text, unguardedBox(c.folder, c.cause));
        EXPECT_EQ(messages.messages()[0].style, vb::vbExclamation);
        EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Kestavo"));
    }
}

// The lock is opened without waiting and without following a link. What stands at its name and is
// no regular file (a pipe, a link, whether it names something or not, a folder) is named in the
// box with what it is, and left as it is; the program starts without the check. The start never
// opens a pipe there, so it never waits on one.
TEST_F(StartupTest, ALockThatIsNoRegularFileIsNamedAndTheStartNeverWaitsOnIt)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    enum class Kind { Pipe, DanglingLink, LinkToAFile, Folder };
    struct Case {
        const char* what;
        Kind kind;
        const char* shown;
    };
    const Case cases[] = {
        {"a pipe", Kind::Pipe, "a named pipe"},
        {"a link to nothing", Kind::DanglingLink, "a symbolic link"},
        {"a link to a file", Kind::LinkToAFile, "a symbolic link"},
        {"a folder", Kind::Folder, "a folder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        steps.clear();
        frmMain() = FrameState();
        const QString folder = dir.filePath(QStringLiteral("lock-%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        hooks.lockFile = folder + QStringLiteral("/kestavo.lock");
        const QByteArray lock = QFile::encodeName(hooks.lockFile);
        switch (c.kind) {
        case Kind::Pipe: ASSERT_EQ(::mkfifo(lock.constData(), 0600), 0); break;
        case Kind::DanglingLink: ASSERT_EQ(::symlink("nowhere", lock.constData()), 0); break;
        case Kind::LinkToAFile: ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), lock.constData()), 0); break;
        case Kind::Folder: ASSERT_TRUE(QDir().mkdir(hooks.lockFile)); break;
        }
        struct stat before {};
        ASSERT_EQ(::lstat(lock.constData(), &before), 0);
        // Whatever opens the pipe to read it waits there for a writer: one comes along, lets it
        // go on and tells.
        std::atomic<bool> started{false};
        std::atomic<bool> waitedOnThePipe{false};
        std::thread writer;
        if (c.kind == Kind::Pipe) {
            writer = std::thread([&] {
                while (!started) {
                    if (const int fd = ::open(lock.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
                        waitedOnThePipe = true;
                        ::close(fd);
                    }
                    ::usleep(20000);
                }
            });
        }
        {
            KestavoProgram program(hooks);
            const bool shown = program.Main();
            started = true;
            if (writer.joinable())
                writer.join();
            EXPECT_FALSE(waitedOnThePipe);
            EXPECT_TRUE(shown);
            EXPECT_EQ(steps, (QStringList{QStringLiteral("splash"), QStringLiteral("chooser")}));
            ASSERT_EQ(messages.count(), 1);
            EXPECT_EQ(messages.messages()[0].text,
                      unguardedBox(folder, hooks.lockFile + QStringLiteral(" is not a regular file but ")
                                               + QString::fromLatin1(c.shown)
                                               + QStringLiteral(". The program keeps its lock only in a regular file: "
                                                                "remove it, and the next start makes the lock file anew.")));
            EXPECT_EQ(messages.messages()[0].style, vb::vbExclamation);
        }
        struct stat after {};
        ASSERT_EQ(::lstat(lock.constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(fileBytes(elsewhere), QByteArray("kept"));
    }
}

// A lock file that names no process (cut short on a full disk, or damaged) is no running copy
// once it is older than a copy needs to write it; a fresh one may be a copy starting right now.
TEST_F(StartupTest, ALockFileThatNamesNoProcessIsNoRunningCopy)
{
    struct Case {
        const char* name;
        QByteArray content;
        int ageSeconds;
        bool starts;
    };
    const Case cases[] = {
        {"empty, a minute old", QByteArray(), 60, true},
        {"garbage, an hour old", QByteArray("\x01\x02 not a lock\n"), 3600, true},
        {"empty, just written", QByteArray(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        frmMain() = FrameState();
        {
            QFile lock(hooks.lockFile);
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
            lock.write(c.content);
            lock.close();
            ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
            ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
        }
        KestavoProgram program(hooks);
        EXPECT_EQ(program.Main(), c.starts);
        if (c.starts) {
            EXPECT_EQ(messages.count(), 0);
        } else {
            ASSERT_EQ(messages.count(), 1);
            EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Kestavo is already running."));
        }
    }
}

// A settings file far larger than any real one is set aside like one that cannot be parsed: kept
// under its new name, the user told where and why, and the program starts from its defaults.
TEST_F(StartupTest, AFarTooLargeSettingsFileIsSetAsideAndTheProgramStartsFromItsDefaults)
{
    const QString file = dir.filePath(QStringLiteral("user.ini"));
    RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("classes.ini")), file, dir.filePath(QStringLiteral("machine.ini")));
    QByteArray bytes = "[software]\nkestavo\\kestavo\\v_language=s:1031\nkestavo\\kestavo\\v_demomode=s:false\n";
    for (int i = 0; bytes.size() <= RegistryStore::MaxFileBytes; ++i)
        bytes += "kestavo\\kestavo\\filler\\v_key" + QByteArray::number(i) + "=s:a value of some length\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    KestavoProgram program(hooks);
    ASSERT_TRUE(program.Main());
    ASSERT_EQ(messages.count(), 1);
    const QStringList lines = messages.messages()[0].text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << messages.messages()[0].text.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("The settings file could not be read."))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(file + QStringLiteral(".broken-"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("The file is larger than 1 MB, far more than such a file holds, and is not read."));
    EXPECT_EQ(fileBytes(lines[1]), bytes) << "the file is kept as it was";
    // The defaults: English, and demo mode as at a first start; the new file is small.
    EXPECT_EQ(frmMain().LanguageID(), 1033);
    EXPECT_TRUE(frmMain().Demomode());
    RegistryStore::instance().sync();
    EXPECT_LT(QFileInfo(file).size(), 4096);
}

TEST_F(StartupTest, UnparseableSettingsAreMovedAsideAndSaidOnce)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"line without =", "[software]\nkestavo\\kestavo\\v_language=s:1031\nno equals sign here\n"},
        {"unterminated section", "[software\nkestavo\\kestavo\\v_language=s:1031\n"},
        {"NUL byte", QByteArray("[software]\nkestavo\\kestavo\\v_demomode=s:false\n") + QByteArray(1, '\0') + "\n"},
        {"garbage", QByteArray("\x7f\x45\x4c\x46\x02\x01\x01\x00\xff\xfe\r\n\x00garbage", 18)},
    };
    const QString file = dir.filePath(QStringLiteral("user.ini"));
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        for (const QString& old : QDir(dir.path()).entryList({QStringLiteral("user.ini*")}, QDir::Files))
            QFile::remove(dir.filePath(old));
        RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("classes.ini")), file,
                                           dir.filePath(QStringLiteral("machine.ini")));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        messages.clear();
        frmMain() = FrameState();
        KestavoProgram program(hooks);
        ASSERT_TRUE(program.Main());

        // One box, in the language of the defaults, naming where the old file went.
        ASSERT_EQ(messages.count(), 1) << messages.messages()[0].text.toStdString();
        const QStringList lines = messages.messages()[0].text.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("The settings file could not be read."))) << lines[0].toStdString();
        const QString moved = lines[1];
        EXPECT_TRUE(QRegularExpression(QStringLiteral("/user\\.ini\\.broken-\\d{4}-\\d\\d-\\d\\dT\\d{4}$"))
                        .match(moved).hasMatch()) << moved.toStdString();
        EXPECT_EQ(fileBytes(moved), bytes) << "the unreadable file is kept as it was";

        // The program runs from the defaults (a first start: demo mode) and saves to a new file.
        EXPECT_TRUE(frmMain().Demomode());
        EXPECT_EQ(frmMain().LanguageID(), 1033);
        EXPECT_EQ(RegistryStore::instance().checkFile(HKEY_CURRENT_USER_IDX), RegistryStore::FileCheck::Readable);
        program.frame()->mnuDemomode_Click();
        program.frame()->mnuLanguages_Click(2);
        EXPECT_EQ(messages.count(), 1) << "later changes are saved without a word";
        RegistryStore::instance().sync();
        EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("Demomode")), QStringLiteral("false"));
        EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("Language")), QStringLiteral("1031"));
        program.frame()->mnuLanguages_Click(1);
    }
}

TEST_F(StartupTest, UnwritableSettingsAreSaidOncePerRun)
{
    // A folder where the settings file should be: no write can replace it, not even as root.
    const QString file = dir.filePath(QStringLiteral("user.ini"));
    ASSERT_TRUE(QDir().mkpath(file));

    KestavoProgram program(hooks);
    ASSERT_TRUE(program.Main());
    // Said when the start's settings are written, once the event loop turns.
    ASSERT_TRUE(testsupport::waitUntil([this] { return messages.count() > 0; }));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text,
              QStringLiteral("The settings cannot be saved. Changes apply only until the program ends. Settings file:\r\n")
                  + file + QStringLiteral("\r\n") + QString::fromLocal8Bit(std::strerror(EISDIR)) + u'.');
    EXPECT_EQ(messages.messages()[0].style, vb::vbExclamation);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Saving the settings"));

    // Later changes: no more boxes; they hold for this run.
    const bool demo = frmMain().Demomode();
    program.frame()->mnuDemomode_Click();
    program.frame()->mnuLanguages_Click(2);
    program.frame()->mnuLanguages_Click(1);
    EXPECT_FALSE(RegistryStore::instance().sync());
    testsupport::spin(50);
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(frmMain().Demomode(), !demo);
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("Demomode")),
              demo ? QStringLiteral("false") : QStringLiteral("true"));
    EXPECT_TRUE(QFileInfo(file).isDir()) << "nothing was moved or replaced";
}

// A logout (SIGTERM) ends the program as closing the window does, without any question (here the
// device window would refuse a close: a link is open): the device window ends its links and logs,
// the frame unloads and the event loop ends. What killed runs left in the temporary folder under
// the program's names is gone after the start; anything else there stays.
TEST_F(StartupTest, ALogoutEndsTheProgramAsClosingTheWindowDoesWithoutQuestions)
{
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp + QStringLiteral("/kestavo-settings-Ab12Cd")));
    ASSERT_TRUE(QDir().mkpath(tmp + QStringLiteral("/kestavo-settings-Other1")));
    const auto put = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[software]\n");
    };
    put(tmp + QStringLiteral("/kestavo-settings-Ab12Cd/hive.ini"));
    put(tmp + QStringLiteral("/kestavo-settings-check-Xy12Zz.ini"));
    put(tmp + QStringLiteral("/kestavo-settings-Other1/notes.txt"));
    put(tmp + QStringLiteral("/kestavo-settings-keep.ini"));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const auto restore = qScopeGuard([&] {
        if (oldTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
    });

    FakeDeviceWindow device;
    device.refuse = true;
    hooks.makeDeviceWindow = [&device](frmMainWindow&) { return &device; };
    KestavoProgram program(hooks);
    ASSERT_TRUE(program.Main());
    QStringList left = QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("kestavo-settings-Other1"), QStringLiteral("kestavo-settings-keep.ini")}));
    messages.clear();
    // The test's timers go with it: one left pending would fire in a later test's event loop (the
    // next run of a repeated test, or a child process forked meanwhile).
    const QObject scope;
    QTimer::singleShot(0, &scope, [] { ::raise(SIGTERM); });
    QTimer::singleShot(60000, &scope, [] { QCoreApplication::exit(1); });  // never reached when it works
    EXPECT_EQ(program.exec(), 0);
    EXPECT_TRUE(device.calls.contains(QStringLiteral("Form_EndWithoutQuestions"))) << device.calls.join(u',').toStdString();
    EXPECT_TRUE(device.calls.contains(QStringLiteral("Form_Unload")));
    EXPECT_EQ(messages.count(), 0) << "nothing is asked";
    EXPECT_FALSE(program.frame()->isVisible());
}

// Print folders a killed run left in the temporary folder (the page, the project and its settings)
// go once the window is up, without holding it (2,000 of them held the start for over 20 s, a disk
// sync for each); a folder a running copy holds stays, and so does anything not of the program's
// own form.
TEST_F(StartupTest, PrintFoldersOfKilledRunsGoOnceTheWindowIsUpAndHeldOnesStay)
{
    const LockFolderEnvironment restore;
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const auto folder = [&tmp](const char* name, bool withFiles) {
        const QString path = tmp + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (withFiles) {
            for (const char* file : {"KestavoPrint.xml", "KestavoPrint.htm", "KestavoPrint.ini"}) {
                QFile f(path + QLatin1Char('/') + QLatin1String(file));
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("x");
            }
            EXPECT_TRUE(QDir().mkpath(path + QStringLiteral("/sub/deeper")));
        }
        return path;
    };
    // Left by killed runs: a lock that names a process that has ended, as this program writes it
    // and as QLockFile does.
    const QString killed = folder("kestavo-print-Ab12Cd", true);
    const QString killedQt = folder("kestavo-print-Qt12Lk", true);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        printfolders::Lock lock;
        QLockFile qtLock(killedQt + QStringLiteral("/.kestavo-print.lock"));
        const bool taken = lock.take(killed) == 0 && qtLock.tryLock(0);
        _exit(taken ? 0 : 1);  // no destructor runs: the lock files stay, as a killed run leaves them
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Held by running copies (this process), as this program holds it and as QLockFile does.
    const QString held = folder("kestavo-print-Xy34Zw", true);
    printfolders::Lock holder;
    ASSERT_EQ(holder.take(held), 0);
    const QString heldQt = folder("kestavo-print-Qt56Zw", true);
    QLockFile qtHolder(heldQt + QStringLiteral("/.kestavo-print.lock"));
    ASSERT_TRUE(qtHolder.tryLock(0));
    // Without the program's mark, of another form, or open to others: not known as its own.
    folder("kestavo-print-NoLock", true);
    folder("kestavo-print-toolong1", true);
    const QString open = folder("kestavo-print-Open12", true);
    ASSERT_TRUE(QFile::copy(killed + QStringLiteral("/.kestavo-print.lock"), open + QStringLiteral("/.kestavo-print.lock")));
    ASSERT_TRUE(QFile::setPermissions(open, QFile::Permissions(0x7777)));
    const auto left = [&tmp] {
        QStringList names = QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.sort();
        return names;
    };
    const QStringList before = left();

    KestavoProgram program(hooks);
    ASSERT_TRUE(program.Main());
    EXPECT_EQ(left(), before) << "the window is shown before any folder is touched";
    ASSERT_TRUE(testsupport::waitUntil([&program] { return program.leftoverPrintFoldersSwept(); }));
    EXPECT_EQ(left(), (QStringList{QStringLiteral("kestavo-print-NoLock"), QStringLiteral("kestavo-print-Open12"),
                                   QStringLiteral("kestavo-print-Qt56Zw"), QStringLiteral("kestavo-print-Xy34Zw"),
                                   QStringLiteral("kestavo-print-toolong1")}));
    for (const QString& kept : {held, heldQt})
        EXPECT_EQ(QDir(kept).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 5)
            << qPrintable(kept) << ": a held folder is untouched";
}

// A folder the sweep does not finish (a file in it that cannot be removed; the program ending
// meanwhile stops it the same way) keeps its lock file, so a later start still knows it as left
// over and removes it: the lock went first, and the folder stayed for good.
TEST(PrintFolderSweep, AFolderNotFinishedKeepsItsLockAndGoesLater)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString leftover = dir.filePath(QStringLiteral("kestavo-print-Ab12Cd"));
    ASSERT_TRUE(QDir().mkpath(leftover));
    ASSERT_TRUE(QFile::setPermissions(leftover, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(leftover + QStringLiteral("/.kestavo-print.lock"));
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Files before and after the stuck one in the folder's own order.
    for (int i = 0; i < 50; ++i) {
        QFile f(leftover + QStringLiteral("/page%1.htm").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QByteArray stuck = QFile::encodeName(leftover + QStringLiteral("/page25.htm"));
    const int stuckFd = ::open(stuck.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(stuckFd, 0);
    int flags = 0;
    const bool immutable = ::ioctl(stuckFd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ::ioctl(stuckFd, FS_IOC_SETFLAGS, &flags) == 0);
    const auto release = qScopeGuard([&] {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(stuckFd, FS_IOC_SETFLAGS, &flags);
        ::close(stuckFd);
    });
    if (!immutable)
        GTEST_SKIP() << "no file here can be made one that cannot be removed: " << std::strerror(errno);

    EXPECT_EQ(printfolders::removeLeftovers(dir.path()), 0);
    EXPECT_TRUE(QFileInfo::exists(leftover + QStringLiteral("/.kestavo-print.lock")));
    flags &= ~FS_IMMUTABLE_FL;
    ASSERT_EQ(::ioctl(stuckFd, FS_IOC_SETFLAGS, &flags), 0);
    EXPECT_EQ(printfolders::removeLeftovers(dir.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

// The sweep removes the folder it checked, never what stands at its name a moment later: while
// it runs, a killed run's print folder is again and again moved aside and a link to another
// folder (holding a lock file of the same form) put in its place. The other folder keeps every
// file, whenever the swap falls.
TEST(PrintFolderSweep, RemovesTheFolderItCheckedNotWhatIsPutAtItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString leftover = tmp + QStringLiteral("/kestavo-print-Ab12Cd");
    const QString aside = tmp + QStringLiteral("/aside");
    const auto makeFile = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    ASSERT_TRUE(makeFile(other + QStringLiteral("/precious.xml")));
    // The lock file of a run that has ended, as a killed run leaves it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(other + QStringLiteral("/.kestavo-print.lock"));
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QFile staleLockFile(other + QStringLiteral("/.kestavo-print.lock"));
    ASSERT_TRUE(staleLockFile.open(QIODevice::ReadOnly));
    const QByteArray staleLock = staleLockFile.readAll();
    staleLockFile.close();
    const QByteArray leftoverRaw = QFile::encodeName(leftover);
    const QByteArray asideRaw = QFile::encodeName(aside);
    const QByteArray otherRaw = QFile::encodeName(other);

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) {
            if (::rename(leftoverRaw.constData(), asideRaw.constData()) != 0)
                continue;
            if (::symlink(otherRaw.constData(), leftoverRaw.constData()) == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                ::unlink(leftoverRaw.constData());
            }
            ::rename(asideRaw.constData(), leftoverRaw.constData());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    QElapsedTimer clock;
    clock.start();
    int sweeps = 0;
    while (clock.elapsed() < 3000 && QFileInfo::exists(other + QStringLiteral("/precious.xml"))) {
        // A killed run's folder: private, with an unheld lock file and a page.
        if (!QFileInfo::exists(aside) && ::mkdir(leftoverRaw.constData(), 0700) == 0) {
            QFile lock(leftover + QStringLiteral("/.kestavo-print.lock"));
            if (lock.open(QIODevice::WriteOnly))
                lock.write(staleLock);
            lock.close();
            makeFile(leftover + QStringLiteral("/KestavoPrint.htm"));
        }
        printfolders::removeLeftovers(tmp);
        ++sweeps;
    }
    stop = true;
    swapper.join();
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/precious.xml"))) << "after " << sweeps << " sweeps";
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/.kestavo-print.lock")));
}

// A logout while a box or a dialog is open (a message box, the password dialog, a file dialog, a
// download's box): the box's event loop is left and the box returns as cancelled, the code that
// opened it ends its step with the frame and the device window still there, and only then, once
// the main event loop has returned, does the program end: once, settings written, nothing asked.
TEST_F(StartupTest, ALogoutWhileABoxOrDialogIsOpenEndsOnceTheOpenerHasReturned)
{
    QtMessageService realBoxes;
    struct Case {
        const char* name;
        std::function<void(frmMainWindow&)> open;
    };
    const Case cases[] = {
        {"message box", [](frmMainWindow&) { MsgBox(QStringLiteral("Disconnect first?"), vb::vbYesNo, ProgramTitle()); }},
        {"password dialog", [](frmMainWindow& frame) { PasswordCommand(&frame); }},
        {"file dialog", [](frmMainWindow& frame) { frame.mnuLoad_Click(); }},
        {"download's box",
         [](frmMainWindow& frame) { frame.item(QStringLiteral("mnuDownload"))->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmMain() = FrameState();
        FakeDeviceWindow device;
        device.downloadBox = [] { MsgBox(QStringLiteral("Download the record?"), vb::vbOKCancel, ProgramTitle()); };
        hooks.makeDeviceWindow = [&device](frmMainWindow&) { return &device; };
        KestavoProgram program(hooks);
        ASSERT_TRUE(program.Main());
        MessageService* recorder = MessageService::install(&realBoxes);
        const auto back = qScopeGuard([recorder] { MessageService::install(recorder); });
        bool frameThereAfterwards = false;
        int boxesOpen = 0;
        // The case's timers go with it: one left pending would fire in a later case's or test's
        // event loop (the next run of a repeated test, or a child process forked meanwhile).
        const QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            // SIGTERM arrives while the box's own event loop runs.
            QTimer::singleShot(300, &scope, [&boxesOpen] {
                boxesOpen = QApplication::activeModalWidget() != nullptr ? 1 : 0;
                ::raise(SIGTERM);
            });
            c.open(*program.frame());
            device.calls << QStringLiteral("opener returned");
            frameThereAfterwards = program.frame()->panel(2) != nullptr && frmMain().obKyrResText() != nullptr;
        });
        QTimer::singleShot(60000, &scope, [] { QCoreApplication::exit(1); });  // never reached when it works
        EXPECT_EQ(program.exec(), 0);
        EXPECT_EQ(boxesOpen, 1) << "the box was open when the signal came";
        EXPECT_TRUE(frameThereAfterwards) << "the opener went on with the frame loaded";
        EXPECT_EQ(device.calls.count(QStringLiteral("Form_EndWithoutQuestions")), 1) << device.calls.join(u',').toStdString();
        const qsizetype returned = device.calls.indexOf(QStringLiteral("opener returned"));
        ASSERT_GE(returned, 0) << device.calls.join(u',').toStdString();
        EXPECT_GT(device.calls.indexOf(QStringLiteral("Form_EndWithoutQuestions")), returned);
        EXPECT_FALSE(program.frame()->isVisible());
        EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("Language")), QStringLiteral("1033"));
    }
}

// A home whose name is no UTF-8 text: no folder the program derives from it (settings, demo data,
// the export's workbook copy, the lock) is made under the name read wrongly beside it, and the
// start says so in one box, naming the folders that cannot be used.
TEST_F(StartupTest, AHomeWhoseNameIsNoTextGetsNoFolderBesideItAndOneBox)
{
    const LockFolderEnvironment restore;
    const HomeEnvironment restoreHome;
    const QByteArray parent = QFile::encodeName(dir.filePath(QStringLiteral("users")));
    const QByteArray home = parent + "/j\xf6rg";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(parent)));
    ASSERT_EQ(::mkdir(home.constData(), 0700), 0);
    // The temporary folder's removal cannot name the home (Qt lists no name that is no text).
    const auto removeHome = qScopeGuard([&home] { ::rmdir(home.constData()); });
    qputenv("HOME", home);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qunsetenv(name);
    const QString shown = QFile::decodeName(parent) + QStringLiteral("/j\\xf6rg");

    // The settings in their standard place: they have no file.
    RegistryStore::instance().setFiles(QString(), QString(), dir.filePath(QStringLiteral("machine.ini")));
    // Each folder below the home: none the program could write.
    struct Case {
        const char* name;
        std::function<QString()> folder;
    };
    const Case cases[] = {
        {"data folder for demo data", [] { return project::DemoDataWriteFolder(); }},
        {"export workbook copy", [] { return UserWorkbookFolder(); }},
        {"lock folder", [] { return KestavoProgram::DefaultLockFile(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.folder(), QString());
    }

    // The start: the settings have no file, and one box names the home, the data and the lock.
    messages.clear();
    frmMain() = FrameState();
    hooks.lockFile.clear();
    {
        KestavoProgram program(hooks);
        ASSERT_TRUE(program.Main());
    }
    ASSERT_EQ(messages.count(), 1);
    const QString text = messages.messages()[0].text;
    EXPECT_TRUE(text.contains(shown)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Demo data and the export's default workbook are not saved"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("whether another copy of it is running"))) << text.toStdString();

    // The demo data's save is refused with the folder and why.
    messages.clear();
    EXPECT_FALSE(project::DemoDataFolderUsable());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.messages()[0].text.startsWith(QStringLiteral("The folder ") + shown + QStringLiteral("/.local/share/")))
        << messages.messages()[0].text.toStdString();

    // Nothing beside the home, nothing made in it.
    // Listed by bytes: Qt's listing cannot name what is no text.
    const auto entries = [](const QByteArray& folder) {
        QList<QByteArray> names;
        if (DIR* d = ::opendir(folder.constData())) {
            while (const dirent* e = ::readdir(d)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names << QByteArray(e->d_name);
            }
            ::closedir(d);
        }
        return names;
    };
    EXPECT_EQ(entries(parent), QList<QByteArray>{QByteArray("j\xf6rg")});
    EXPECT_EQ(entries(home), QList<QByteArray>());
}

// A relative HOME ("relhome") names no folder of the user's: it would mean a folder below whatever
// folder the program was started in. It is no usable home: nothing is made below the working
// folder, and the start says so in one box that names HOME and the cause, with the settings, the
// data and the lock that go without it; no box blames a name that is no text or a missing file.
TEST_F(StartupTest, ARelativeHomeIsNoHomeAndTheStartNamesTheCause)
{
    const LockFolderEnvironment restore;
    const HomeEnvironment restoreHome;
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    const auto back = qScopeGuard([&started] { QDir::setCurrent(started); });
    qputenv("HOME", "relhome");
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qunsetenv(name);

    RegistryStore::instance().setFiles(QString(), QString(), dir.filePath(QStringLiteral("machine.ini")));
    EXPECT_EQ(RegistryStore::instance().file(HKEY_CURRENT_USER_IDX), QString());
    EXPECT_EQ(project::DemoDataWriteFolder(), QString());
    EXPECT_EQ(UserWorkbookFolder(), QString());
    EXPECT_EQ(KestavoProgram::DefaultLockFile(), QString());

    messages.clear();
    frmMain() = FrameState();
    hooks.lockFile.clear();
    {
        KestavoProgram program(hooks);
        ASSERT_TRUE(program.Main());
        WriteRegString(HKEY_CURRENT_USER_IDX, frmMain().REGISTRY_SUBKEY(), QStringLiteral("Demomode"), QStringLiteral("false"));
    }
    ASSERT_EQ(messages.count(), 1) << messages.messages().constLast().text.toStdString();
    const QString text = messages.messages()[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("HOME=relhome"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("relative path"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Settings are not kept in this run"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Demo data and the export's default workbook are not saved"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("whether another copy of it is running"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("UTF-8"))) << text.toStdString();

    // The demo data's save is refused with the folder and the same cause.
    messages.clear();
    EXPECT_FALSE(project::DemoDataFolderUsable());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.messages()[0].text.startsWith(QStringLiteral("The folder relhome/.local/share/")))
        << messages.messages()[0].text.toStdString();
    EXPECT_TRUE(messages.messages()[0].text.contains(QStringLiteral("HOME=relhome")));
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A regular file at the lock's name that is no lock of the user's own: one with a second name (a
// hard link to the user's .bashrc, which anyone who may write into the settings folder can make)
// is never taken over, however old its record: it is named, left byte for byte as it was, and the
// program starts without the check.
TEST_F(StartupTest, ALockFileWithAnotherNameIsNamedAndLeftAsItIs)
{
    const QString bashrc = dir.filePath(QStringLiteral("bashrc"));
    const QByteArray text = "export PATH=$HOME/bin:$PATH\n";
    {
        QFile f(bashrc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const QString folder = dir.filePath(QStringLiteral("settings"));
    ASSERT_TRUE(QDir().mkpath(folder));
    hooks.lockFile = folder + QStringLiteral("/kestavo.lock");
    const QByteArray lock = QFile::encodeName(hooks.lockFile);
    ASSERT_EQ(::link(QFile::encodeName(bashrc).constData(), lock.constData()), 0);
    // Older than a record a copy may be writing right now.
    const struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock.constData(), old, 0), 0);
    {
        KestavoProgram program(hooks);
        ASSERT_TRUE(program.Main());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].text,
                  unguardedBox(folder, hooks.lockFile
                                           + QStringLiteral(" is no lock file of your own: it belongs to another user or "
                                                            "has further names (hard links), so it may be another file. "
                                                            "It is left as it is. Remove it, and the next start makes the "
                                                            "lock file anew.")));
    }
    EXPECT_EQ(fileBytes(bashrc), text);
    EXPECT_TRUE(QFileInfo::exists(hooks.lockFile)) << "left where it was";
}

// A settings folder that cannot be made: the lock's box names why (the folder's own failure), not
// the missing folder that failure leaves.
TEST_F(StartupTest, ASettingsFolderThatCannotBeMadeIsNamedWithItsCause)
{
    // A read-only file system: no folder can be made on it, not even by root.
    testsupport::FullFileSystem readOnly;
    if (!readOnly.skipReason().isEmpty())
        GTEST_SKIP() << readOnly.skipReason().toStdString();
    ASSERT_TRUE(readOnly.makeReadOnly());
    const QString folder = readOnly.path(QStringLiteral("Kestavo"));
    RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("classes.ini")), folder + QStringLiteral("/user.ini"),
                                       dir.filePath(QStringLiteral("machine.ini")));
    // The store leaves the read-only file system while it is there: the settings it could not
    // write would make their folder where it was once it is gone.
    const auto leave = qScopeGuard([this] {
        RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("classes.ini")), dir.filePath(QStringLiteral("user.ini")),
                                           dir.filePath(QStringLiteral("machine.ini")));
    });
    hooks.lockFile.clear();
    KestavoProgram program(hooks);
    ASSERT_TRUE(program.Main());
    ASSERT_GE(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, unguardedBox(folder, QStringLiteral("The file system is read-only.")));
}

// A change that would take the settings file past the 1 MiB the program reads is not written, and
// the box names that limit.
TEST_F(StartupTest, ASettingsChangePastTheLimitNamesTheLimit)
{
    const QString file = dir.filePath(QStringLiteral("user.ini"));
    RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("classes.ini")), file, dir.filePath(QStringLiteral("machine.ini")));
    QByteArray bytes = "[software]\nkestavo\\kestavo\\v_language=s:1033\nkestavo\\kestavo\\v_demomode=s:false\n";
    const QByteArray line = "kestavo\\kestavo\\filler\\v_key00000=s:a value of some length\n";
    for (int i = 0; bytes.size() + 2 * line.size() <= RegistryStore::MaxFileBytes - 4096; ++i)
        bytes += "kestavo\\kestavo\\filler\\v_key" + QByteArray::number(i).rightJustified(5, '0') + "=s:a value of some length\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    KestavoProgram program(hooks);
    ASSERT_TRUE(program.Main());
    RegistryStore::instance().sync();
    messages.clear();
    const QByteArray before = fileBytes(file);
    WriteRegString(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("Large"), QString(8192, QLatin1Char('x')));
    ASSERT_TRUE(testsupport::waitUntil([this] { return messages.count() > 0; }));
    EXPECT_EQ(messages.messages()[0].text,
              QStringLiteral("The settings cannot be saved. Changes apply only until the program ends. Settings file:\r\n")
                  + file
                  + QStringLiteral("\r\nThe change would make the settings file larger than 1 MiB (1048576 bytes), the "
                                   "most the program reads. It was not written; the file stays as it was."));
    EXPECT_EQ(fileBytes(file), before);
}
