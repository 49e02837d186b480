// The frame's Save As, Open and Save commands in the program's own wiring: the project files read
// and write the breaker data layer and main control of the device window the frame hosts.

#include "app/frame/filedialogs.h"
#include "app/frame/frmmain.h"
#include "app/frame/basglobalsandinits.h"
#include "app/frame/programfolder.h"
#include "interfaces/devicewindow.h"
#include "platform/registry.h"
#include "platform/savefailure.h"
#include "projectfixture.h"
#include "testsupport/boundedchild.h"
#include "testsupport/longtrendfile.h"
#include "testsupport/sharedfolder.h"
#include "trend_chart/trendfile.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <unistd.h>

#include <deque>

namespace {

// A device window whose main control holds the test's data layer; everything else does nothing.
class DeviceWindowStandIn : public IDeviceWindow {
public:
    DeviceWindowStandIn(Marvent& control, IDeviceLookup& db)
        : m_control(control), m_db(db)
    {
    }
    QWidget* widget() override { return nullptr; }
    void Form_Load() override {}
    bool Form_QueryUnload() override { return true; }
    void Form_Unload() override {}
    void Connect() override {}
    void Disconnect() override {}
    void Upload() override {}
    void Download() override {}
    void SendCommand(qint32) override {}
    void Change_Mode() override {}
    void Change_Language() override {}
    void Firmware_Update(qint32) override {}
    void ShowEventProtocol() override {}
    void ShowCurrentProtocol() override {}
    IFrameDataLayer* obDataLayer() override { return nullptr; }
    IFrameDataLayerIxo* obDataLayerIxo() override { return nullptr; }
    IDeviceLookup* obKyrDevInfo() override { return &m_db; }
    IMainControl* KyrControl() override { return &m_control; }
    void Navigate(const QString&, qint32) override {}

private:
    Marvent& m_control;
    IDeviceLookup& m_db;
};

class ScriptedDialogs : public IFileDialogs {
public:
    std::deque<QString> answers;
    std::optional<QString> ShowOpen(QWidget*, const FileDialogSetup&) override { return next(); }
    std::optional<QString> ShowSave(QWidget*, const FileDialogSetup&) override { return next(); }

private:
    std::optional<QString> next()
    {
        if (answers.empty())
            return std::nullopt;
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

} // namespace

class FrameCommandsTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        RegistryStore::instance().setFiles(path(QStringLiteral("classes.ini")), path(QStringLiteral("user.ini")),
                                           path(QStringLiteral("machine.ini")));
        frmMain().setREGISTRY_SUBKEY(QStringLiteral("Software\\Kestavo\\Kestavo"));
        setProgramFolder(dir.path());
        // The print page made after every save: the shipped stylesheet and replacement files
        // under the names the test texts give them.
        frmMain().setstrStylesheet(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/Kyr.xsl"));
        QFile::copy(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrPrintDate.txt"), path(QStringLiteral("Filename 10")));
        QFile::copy(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrPrintNumber.txt"), path(QStringLiteral("Filename 21")));
        control.setpDataLayer(&dl);
        control.ChangeDevice(Marvent::DeviceBreaker);
    }
    void TearDown() override
    {
        setProgramFolder(QString());
        frmMain().setstrStylesheet(QString());
        RegistryStore::instance().sync();
        ProjectTest::TearDown();
    }

    // The frame window in the program's own wiring: its file dialogs answer from `dialogs`, its
    // project files reach the objects of a device window that holds the test's main control.
    struct Frame {
        explicit Frame(FrameCommandsTest& test)
            : window(test.control, test.db), programFiles([this, &test] {
                  // In Ixo mode the test's Ixo data stand for the window's Ixo data layer.
                  ProjectFiles::Objects o = DeviceWindowObjects(&window);
                  if (!o.ixo.ixo) {
                      o.ixo.ixo = &test.ixo;
                      o.ixo.prepareDownload = nullptr;
                  }
                  return o;
              }),
              main(services())
        {
            main.setDeviceWindow(&window);
        }
        // The print folder of the frame's prints goes with it, as at the program's end.
        ~Frame() { main.Delete_TempFiles(); }
        frmMainWindow::Services services()
        {
            frmMainWindow::Services s;
            s.dialogs = &dialogs;
            s.projectFiles = &programFiles;
            return s;
        }
        // The frame's Save As and Open, the file dialog answering with `file`, and its Save.
        void saveAs(const QString& file)
        {
            dialogs.answers.push_back(file);
            main.mnuSaveAs_Click();
        }
        void open(const QString& file)
        {
            dialogs.answers.push_back(file);
            main.mnuLoad_Click();
        }
        void save() { main.mnuSave_Click(); }
        ScriptedDialogs dialogs;
        DeviceWindowStandIn window;
        ProjectFiles programFiles;
        frmMainWindow main;
    };
};

TEST_F(FrameCommandsTest, SaveAsOpenAndSaveGoThroughTheDeviceWindowsObjects)
{
    Frame frame(*this);
    const QString file = path(QStringLiteral("project.xml"));
    fillThreePole();
    frame.saveAs(file);
    EXPECT_EQ(unicodeText(file), golden(QStringLiteral("breaker3.xml")));
    EXPECT_EQ(frmMain().SaveFileName(), file);
    EXPECT_TRUE(unicodeText(path(QStringLiteral("project.htm"))).contains(QStringLiteral("Feeder 7")));

    // Other data in the data layer; opening the project brings the saved data back.
    fillFourPole();
    frame.open(file);
    EXPECT_EQ(dl.DeviceData().strBaugruppe, QStringLiteral("LS3"));
    EXPECT_EQ(dl.Comments().Autor, QStringLiteral("M. Keller"));
    EXPECT_FALSE(control.bRelativeTrendValues());
    EXPECT_EQ(frmMain().ProgramState(), 2);

    // Save writes the same project again, only the time stamp moves on.
    clock.advance(60 * 1000);
    frame.save();
    EXPECT_EQ(withoutStamp(unicodeText(file)), withoutStamp(golden(QStringLiteral("breaker3.xml"))));
    EXPECT_NE(unicodeText(file), golden(QStringLiteral("breaker3.xml")));
    for (const auto& m : messages.messages())
        ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
}

// A trend file far larger than any recording makes beside a project: the project opens all the
// same, and one box names the trend file and its size; nothing of the trend file is read. Opened
// in a child whose memory may grow by far less than the trend file holds.
TEST_F(FrameCommandsTest, AProjectOpensBesideATrendFileFarTooLarge)
{
    texts.replaced[{QStringLiteral("Rahmen"), 10201}] = QStringLiteral("%1 is larger than %2");
    Frame frame(*this);
    const QString file = path(QStringLiteral("project.xml"));
    fillThreePole();
    frame.saveAs(file);
    ASSERT_EQ(frmMain().SaveFileName(), file);

    // Curve 0's time and value columns, a point a second, one value past the limit; the values
    // are a hole in the file.
    const QString trend = path(QStringLiteral("project.trnd"));
    ASSERT_TRUE(testsupport::WriteLongTrendFile(trend, quint32((trendchart::kMaxFileBytes - 72) / 4 + 1)));
    ASSERT_GT(QFileInfo(trend).size(), trendchart::kMaxFileBytes);

    fillFourPole();
    frmMain().setSaveFileName(QString());
    messages.clear();
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(64, 120, [&] {
        frame.open(file);
        const bool opened = dl.DeviceData().strBaugruppe == QLatin1String("LS3") && frmMain().SaveFileName() == file
            && frmMain().ProgramState() == 2;
        const bool said = messages.count() == 1 && messages.messages()[0].text.startsWith(trend + QStringLiteral(" is larger than 128 MB"));
        if (opened && said)
            return 0;
        std::fprintf(stderr, "opened %d, boxes %d\n", int(opened), int(messages.count()));
        for (const auto& m : messages.messages())
            std::fprintf(stderr, "%s: %s\n", qPrintable(m.title), qPrintable(m.text.left(300)));
        return 1;
    });
    EXPECT_TRUE(end.ok()) << "exit " << end.code << ", signal " << end.signal;
}

namespace {
// The tree item of the comment page in breaker mode: the title, the identification, the comment.
constexpr int kCommentItem = 2;

void showTreeItem(Marvent& control, int index)
{
    auto* tree = control.findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItemIterator it(tree);
    for (int i = 0; i < index && *it; ++i)
        ++it;
    ASSERT_NE(*it, nullptr);
    tree->setCurrentItem(nullptr);
    tree->setCurrentItem(*it);
}
} // namespace

// A user information of 30,000 one-character lines (59,999 characters as the comment page counts
// them) typed and applied, saved, opened again, saved again and previewed, in one run: the page
// shows it as typed after the open, the second save takes it and writes the same bytes, and the
// preview prints it. A preview that cannot be made (a user information longer than a project keeps,
// from a file written elsewhere) says so as the print's own box, naming none of its files and
// nothing of a save.
TEST_F(FrameCommandsTest, ALongMultiLineCommentReadsBackAsTypedThroughSaveOpenSaveAndPreview)
{
    Frame frame(*this);
    fillThreePole();
    showTreeItem(control, kCommentItem);
    auto* info = control.findChild<QPlainTextEdit*>(QStringLiteral("txtUserInfo"));
    ASSERT_NE(info, nullptr);
    QStringList lines;
    for (int i = 0; i < 30000; ++i)
        lines << QString(QChar(u'a' + i % 26));
    const QString typed = lines.join(QLatin1Char('\n'));
    ASSERT_EQ(typed.size(), 59999);
    info->setPlainText(typed);
    control.findChild<QPushButton*>(QStringLiteral("cmdApplyComment"))->click();
    ASSERT_EQ(messages.count(), 0) << messages.messages()[0].text.toStdString();

    const QString file = path(QStringLiteral("comment.xml"));
    frame.saveAs(file);
    ASSERT_EQ(messages.count(), 0) << messages.messages()[0].text.toStdString();
    const QByteArray first = bytes(file);

    // Something else on the page; the open brings the comment back as it was typed.
    info->setPlainText(QStringLiteral("other"));
    control.findChild<QPushButton*>(QStringLiteral("cmdApplyComment"))->click();
    frame.open(file);
    ASSERT_EQ(messages.count(), 0) << messages.messages()[0].text.toStdString();
    showTreeItem(control, 1);
    showTreeItem(control, kCommentItem);
    EXPECT_TRUE(info->toPlainText() == typed) << info->toPlainText().size() << " characters shown";

    // Saved again: taken, and not a byte more than before.
    clock.advance(60 * 1000);
    frame.save();
    EXPECT_EQ(messages.count(), 0) << messages.messages()[0].text.toStdString();
    EXPECT_EQ(bytes(file).size(), first.size());
    EXPECT_TRUE(withoutStamp(unicodeText(file)) == withoutStamp(QString::fromUtf16(reinterpret_cast<const char16_t*>(first.constData() + 2),
                                                                                   (first.size() - 2) / 2)));

    // The preview prints every line.
    frame.main.mnuPrintPreview_Click();
    EXPECT_EQ(messages.count(), 0) << messages.messages()[0].text.toStdString();
    EXPECT_EQ(frame.main.tempFiles().size(), 2);
    if (frame.main.tempFiles().size() == 2) {
        EXPECT_GE(unicodeText(frame.main.tempFiles()[1]).count(QStringLiteral("<br")), 29999);
    }

    // A user information longer than a project keeps, as a file written elsewhere brings it.
    // (The texts with their file names and numbers in sight.)
    texts.replaced[{QStringLiteral("Rahmen"), 10721}] = QStringLiteral("project %1 not saved: %2 characters, more than %3");
    texts.replaced[{QStringLiteral("Rahmen"), 10782}] = QStringLiteral("%1 characters, more than %2");
    CommentType c = dl.Comments();
    c.Benutzerinformation = QString(kMaxUserInformation + 1, QLatin1Char('w'));
    dl.setComments(c);
    const QString folder = frame.main.tempFolderPath();
    for (auto command : {&frmMainWindow::mnuPrintPreview_Click, &frmMainWindow::mnuPrint_Click}) {
        messages.clear();
        (frame.main.*command)();
        ASSERT_EQ(messages.count(), 1);
        const auto& box = messages.messages()[0];
        EXPECT_NE(box.title, savefailure::Title(&texts, savefailure::Action::Project));
        EXPECT_NE(box.title, savefailure::Title(&texts, savefailure::Action::PrintPage));
        EXPECT_EQ(box.title, GetResText(10780));
        EXPECT_FALSE(!folder.isEmpty() && box.text.contains(folder)) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(GetResText(15, QStringLiteral("Filename")))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QString::number(kMaxUserInformation + 1))) << box.text.toStdString();
    }
}

// A print names the time the project's file was saved, not the moment of printing, and says when
// the project has changed since, never after a mere switch of the program's language (an Ixo
// project names its display language in the program's language); a project never saved prints
// "Not saved". Both device modes.
TEST_F(FrameCommandsTest, APrintNamesTheTimeItsFileWasSavedAndWhetherTheProjectChangedSince)
{
    const QString savedOn = GetResText(742, QStringLiteral("Druckvorlage"));
    const QString notSaved = GetResText(10802, QStringLiteral("Druckvorlage"));
    const QString changed = GetResText(10810, QStringLiteral("Druckvorlage"));
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "breaker" : "Ixo");
        frmMain().setDeviceMode(mode);
        frmMain().setSavedIntoXML(false);
        frmMain().setSaveFileName(QString());
        Frame frame(*this);
        fillThreePole();
        fillIxo(0x50, true);
        const auto heading = [&] {
            frame.main.mnuPrintPreview_Click();
            EXPECT_EQ(messages.count(), 0) << messages.messages()[0].text.toStdString();
            messages.clear();
            if (frame.main.tempFiles().size() != 2)
                return QStringLiteral("<no page>");
            const QString page = unicodeText(frame.main.tempFiles()[1]);
            const qsizetype at = page.indexOf(QStringLiteral("<p>"));
            return page.mid(at, page.indexOf(QStringLiteral("</p>"), at) - at).simplified();
        };
        const auto changeProject = [&](const QString& author) {
            if (mode == 1) {
                CommentType c = dl.Comments();
                c.Autor = author;
                dl.setComments(c);
            } else {
                ixo.comments.Autor = author;
            }
        };

        EXPECT_TRUE(heading().contains(notSaved));

        clock.advance(1000);
        const QString file = path(QStringLiteral("stamped %1.xml").arg(mode));
        const QString stamp = clock.now().time().toString(QStringLiteral("HH:mm:ss"));
        frame.saveAs(file);
        ASSERT_TRUE(frmMain().SavedIntoXML());
        clock.advance(9000);
        const QString later = clock.now().time().toString(QStringLiteral("HH:mm:ss"));
        QString h = heading();
        EXPECT_TRUE(h.contains(savedOn) && h.contains(stamp)) << h.toStdString();
        EXPECT_FALSE(h.contains(later)) << h.toStdString();
        EXPECT_FALSE(h.contains(changed)) << h.toStdString();

        // The program speaks another language, before the print and before a file is opened.
        const std::array<QString, 6> english = ixo.languages;
        const auto switchLanguage = [&](const QString& mark) {
            for (QString& name : ixo.languages)
                name = mark + name;
        };
        switchLanguage(QStringLiteral("de:"));
        h = heading();
        EXPECT_FALSE(h.contains(changed)) << "after a switch of the program's language: " << h.toStdString();
        frame.open(file);
        switchLanguage(QStringLiteral("fr:"));
        h = heading();
        EXPECT_FALSE(h.contains(changed)) << "opened, then the language switched: " << h.toStdString();
        ixo.languages = english;

        // Changed: still the time of the save, and that the project changed since.
        changeProject(QStringLiteral("Someone else"));
        clock.advance(5000);
        h = heading();
        EXPECT_TRUE(h.contains(stamp) && h.contains(changed)) << h.toStdString();

        // Saved again: the new time, no change.
        const QString second = clock.now().time().toString(QStringLiteral("HH:mm:ss"));
        frame.save();
        clock.advance(7000);
        h = heading();
        EXPECT_TRUE(h.contains(second) && !h.contains(changed)) << h.toStdString();

        // Changed and opened again: the time the file names, no change.
        changeProject(QStringLiteral("A third"));
        clock.advance(3000);
        frame.open(file);
        clock.advance(4000);
        h = heading();
        EXPECT_TRUE(h.contains(second) && !h.contains(changed)) << h.toStdString();
        changeProject(QStringLiteral("A fourth"));
        h = heading();
        EXPECT_TRUE(h.contains(second) && h.contains(changed)) << h.toStdString();
        frame.main.Delete_TempFiles();
        for (const auto& m : messages.messages())
            ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
        messages.clear();
    }
}

// Links another user planted in a shared project folder (sticky, writable by all): File → Save
// writes the project the user named, but neither the print page nor the trend file through a link
// to one of the user's own files, and never makes the file a dangling link names. Each refusal is
// a box that names the link and where it points; the user's files are as they were.
TEST_F(FrameCommandsTest, ASaveWritesNothingThroughALinkAnotherUserPlanted)
{
    const testsupport::SharedFolder folder;
    if (!folder.skipReason().isEmpty())
        GTEST_SKIP() << folder.skipReason().toStdString();
    texts.replaced[{QStringLiteral("Rahmen"), 10940}] = QStringLiteral("not followed: %1 -> %2");
    texts.replaced[{QStringLiteral("Rahmen"), 10941}] = QStringLiteral("to nothing: %1 -> %2");
    const QString bashrc = folder.home(QStringLiteral(".bashrc"));
    {
        QFile f(bashrc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own");
    }
    ASSERT_TRUE(QDir().mkpath(folder.home(QStringLiteral(".config"))));
    const QString desktop = folder.home(QStringLiteral(".config/planted.desktop"));
    const QString page = folder.plant(QStringLiteral("Plant.htm"), bashrc);
    const QString trend = folder.plant(QStringLiteral("Plant.trnd"), bashrc);
    const QString other = folder.plant(QStringLiteral("Other.htm"), desktop);
    ASSERT_FALSE(page.isEmpty() || trend.isEmpty() || other.isEmpty());

    Frame frame(*this);
    fillThreePole();
    const QString plant = folder.shared(QStringLiteral("Plant.xml"));
    frame.saveAs(plant);
    EXPECT_EQ(unicodeText(plant), golden(QStringLiteral("breaker3.xml")));
    EXPECT_EQ(frmMain().SaveFileName(), plant);
    frame.save();
    EXPECT_EQ(bytes(bashrc), QByteArray("the user's own"));
    // Per save one box for the print page and one for the trend file (the trend page speaks
    // English here: the test gives the main control no texts).
    ASSERT_EQ(messages.count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& m = messages.messages()[i];
        if (i % 2 == 0) {
            EXPECT_EQ(m.title, QStringLiteral("Rahmen 9413"));
            EXPECT_TRUE(m.text.contains(QStringLiteral("not followed: %1 -> %2").arg(page, bashrc))) << m.text.toStdString();
        } else {
            EXPECT_EQ(m.title, QStringLiteral("Saving the trend file"));
            EXPECT_TRUE(m.text.contains(QStringLiteral("%1 is a symbolic link to %2 that another user made").arg(trend, bashrc)))
                << m.text.toStdString();
        }
    }

    // Saving Other.xml makes no file where another user's link points; nor where a link of the
    // user's own points to nothing.
    const QString own = folder.plant(QStringLiteral("Own.htm"), desktop, ::geteuid());
    ASSERT_FALSE(own.isEmpty());
    const struct {
        const char* project;
        QString link;
        const char* cause;
    } cases[] = {
        {"Other.xml", other, "not followed"},
        {"Own.xml", own, "to nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        messages.clear();
        const QString project = folder.shared(QString::fromLatin1(c.project));
        frame.saveAs(project);
        EXPECT_EQ(unicodeText(project), golden(QStringLiteral("breaker3.xml")));
        EXPECT_EQ(QDir(folder.home(QStringLiteral(".config"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.messages()[0].text.contains(QStringLiteral("%1: %2 -> %3").arg(QLatin1String(c.cause), c.link, desktop)))
            << messages.messages()[0].text.toStdString();
    }
}

// Another user's link on the path, through File → Save As. In a sticky shared folder a folder
// link another user made (shared/proj -> the user's docs) leads the save nowhere: nothing lands in
// the folder it names. In an open folder another user owns (0777, not sticky) the project is
// saved, but the print page beside it is not written through another user's link out of that
// folder to the user's own .bashrc. Each refusal is a box that names the link and where it points.
TEST_F(FrameCommandsTest, ASaveWritesNothingThroughAnotherUsersLinkOnThePathOrOutOfItsFolder)
{
    const testsupport::SharedFolder folder;
    if (!folder.skipReason().isEmpty())
        GTEST_SKIP() << folder.skipReason().toStdString();
    texts.replaced[{QStringLiteral("Rahmen"), 10940}] = QStringLiteral("not followed: %1 -> %2");
    texts.replaced[{QStringLiteral("Rahmen"), 10793}] = QStringLiteral("leads out: %1 -> %2");
    const QString bashrc = folder.home(QStringLiteral(".bashrc"));
    {
        QFile f(bashrc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own");
    }
    const QString docs = folder.home(QStringLiteral("docs"));
    ASSERT_TRUE(QDir().mkpath(docs));
    const QString proj = folder.plant(QStringLiteral("proj"), docs);
    ASSERT_FALSE(proj.isEmpty());

    Frame frame(*this);
    fillThreePole();
    frame.saveAs(proj + QStringLiteral("/P.xml"));
    EXPECT_EQ(QDir(docs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.messages()[0].text.contains(QStringLiteral("not followed: %1 -> %2").arg(proj, docs)))
        << messages.messages()[0].text.toStdString();

    ASSERT_TRUE(folder.giveFolderTo(testsupport::SharedFolder::kOtherUser) && folder.makeNotSticky());
    const QString page = folder.plant(QStringLiteral("Plant.htm"), bashrc);
    ASSERT_FALSE(page.isEmpty());
    messages.clear();
    const QString plant = folder.shared(QStringLiteral("Plant.xml"));
    frame.saveAs(plant);
    EXPECT_EQ(unicodeText(plant), golden(QStringLiteral("breaker3.xml")));
    EXPECT_EQ(bytes(bashrc), QByteArray("the user's own"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Rahmen 9413"));
    EXPECT_TRUE(messages.messages()[0].text.contains(QStringLiteral("leads out: %1 -> %2").arg(page, bashrc)))
        << messages.messages()[0].text.toStdString();
}
