// The frame's Save As, Open and Save commands in the program's own wiring: the project files read
// and write the breaker data layer and main control of the device window the frame hosts.

#include "app/frame/filedialogs.h"
#include "app/frame/frmmain.h"
#include "app/frame/programfolder.h"
#include "interfaces/devicewindow.h"
#include "platform/registry.h"
#include "projectfixture.h"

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
};

TEST_F(FrameCommandsTest, SaveAsOpenAndSaveGoThroughTheDeviceWindowsObjects)
{
    ScriptedDialogs dialogs;
    DeviceWindowStandIn window(control, db);
    frmMainWindow::Services services;
    services.dialogs = &dialogs;
    ProjectFiles programFiles([&] { return DeviceWindowObjects(&window); });
    services.projectFiles = &programFiles;
    frmMainWindow frame(services);
    frame.setDeviceWindow(&window);

    fillThreePole();
    const QString file = path(QStringLiteral("project.xml"));
    dialogs.answers.push_back(file);
    frame.mnuSaveAs_Click();
    EXPECT_EQ(unicodeText(file), golden(QStringLiteral("breaker3.xml")));
    EXPECT_EQ(frmMain().SaveFileName(), file);
    EXPECT_TRUE(unicodeText(path(QStringLiteral("project.htm"))).contains(QStringLiteral("Feeder 7")));

    // Other data in the data layer; opening the project brings the saved data back.
    fillFourPole();
    dialogs.answers.push_back(file);
    frame.mnuLoad_Click();
    EXPECT_EQ(dl.DeviceData().strBaugruppe, QStringLiteral("LS3"));
    EXPECT_EQ(dl.Comments().Autor, QStringLiteral("M. Keller"));
    EXPECT_FALSE(control.bRelativeTrendValues());
    EXPECT_EQ(frmMain().ProgramState(), 2);

    // Save writes the same project again, only the time stamp moves on.
    clock.advance(60 * 1000);
    frame.mnuSave_Click();
    EXPECT_EQ(withoutStamp(unicodeText(file)), withoutStamp(golden(QStringLiteral("breaker3.xml"))));
    EXPECT_NE(unicodeText(file), golden(QStringLiteral("breaker3.xml")));
    for (const auto& m : messages.messages())
        ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
}
