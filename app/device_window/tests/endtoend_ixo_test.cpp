// The whole program offscreen in Ixo mode against the simulated Ixo device and its bootloader on
// pseudo-terminals: the frame with its menus, the device window, the main control's Ixo pages
// and the Ixo data layer with its link, with the shipped language file and device database.

#include "main_control/tests/fakes.h"
#include "app/device_window/frmdialog.h"
#include "app/project/projectfiles.h"
#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/frame/frmmain.h"
#include "app/frame/programfolder.h"
#include "app/programstart.h"
#include "ixo/datalayerixo.h"
#include "ixo/firmwarewindow.h"
#include "main_control/marvent.h"
#include "platform/registry.h"
#include "platform/serialport.h"
#include "platform/vb.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/simixo.h"
#include "testsupport/simixoboot.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kPort2 = 11;
const QString kTitle = QStringLiteral("Kyr-Uvo-Soft");

QString comErrorText()
{
    return GetResText(79) + QStringLiteral("\r\n") + GetResText(80) + QStringLiteral("\r\n") + GetResText(83);
}

QString ixoText(int n)
{
    return GetResText(n, QStringLiteral("DataLayerIxo"));
}

// A HEX file of count data records of 16 bytes from address 0, and the end record.
QByteArray hexImage(int count)
{
    QByteArray text;
    for (int r = 0; r < count; ++r) {
        const int address = r * 16;
        QByteArray record;
        record.append(char(16)).append(char(address >> 8)).append(char(address & 0xFF)).append(char(0));
        for (int i = 0; i < 16; ++i)
            record.append(char((r + i) & 0xFF));
        int sum = 0;
        for (char c : record)
            sum += uint8_t(c);
        record.append(char((0x100 - (sum & 0xFF)) & 0xFF));
        text += ':' + record.toHex().toUpper() + '\n';
    }
    return text + ":00000001FF\n";
}

class IxoEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("c.ini")), dir.filePath(QStringLiteral("u.ini")),
                                           dir.filePath(QStringLiteral("m.ini")));
        maincontroltest::setExportConfiguration({QStringLiteral("Software\\Kestavo\\Kestavo")});
        frmMain() = FrameState();
        setProgramFolder(QStringLiteral(KESTAVO_SOURCE_DATA_DIR));
        WriteRegString(HKEY_CURRENT_USER_IDX, QStringLiteral("Software\\Kestavo\\Kestavo"), QStringLiteral("Demomode"),
                       QStringLiteral("false"));

        // A device of firmware 1.3.0 with serial number 0x123456 and display language 1.
        sim.setVersions(2, 88);
        sim.setRow(0, {2, 88, 1, 0});
        sim.setRow(1, {3, 1, 0, 0});
        sim.setRow(2, {0, 0, 1, 0});
        sim.setRow(3, {5, 6, 7, 8});
        sim.setRow(4, {9, 10, 11, 1});
        sim.setRow(5, {0, 20, 1, 0});
        sim.setRow(6, {0, 0, 30, 45});
        sim.setRow(7, {11, 25, 3, 26});
        sim.setRow(8, {0, 0x12, 0x34, 0x56});
        sim.setRow(9, {1, 2, 3, 4});
        sim.setRow(10, {5, 6, 1, 2});
        sim.setRow(11, {3, 4, 5, 6});
        PortTable::instance().setPath(kPort2, sim.devicePath());

        KestavoProgram::Hooks hooks;
        hooks.lockFile = dir.filePath(QStringLiteral("lock"));
        hooks.showSplash = [] {};
        hooks.showChooser = [] {
            frmMain().setDeviceMode(2);
            return true;
        };
        program = std::make_unique<KestavoProgram>(ProgramHooks(hooks));
        ASSERT_TRUE(program->Main());
        frame = program->frame();
        window = dynamic_cast<frmDialog*>(frame->deviceWindow());
        ASSERT_NE(window, nullptr);
        testsupport::spin(50);
        frmMain().setComPort2(kPort2);
        window->firmwareFileDialog = [this](const FileDialogSetup&) -> std::optional<QString> { return firmwareFile; };
        ASSERT_EQ(boxes.count(), 0) << boxes.messages()[0].text.toStdString();
    }

    void TearDown() override
    {
        program.reset();
        setProgramFolder(QString());
        frmMain() = FrameState();
        RegistryStore::instance().sync();
    }

    void menu(const char* name)
    {
        QAction* a = frame->item(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }

    // The frame and the window let the user start the next action.
    void expectUsable()
    {
        EXPECT_FALSE(frmMain().bFW_Update());
        EXPECT_EQ(frmMain().ProgramState(), 2);
        for (const char* name : {"mnuFile", "mnuDestSystem", "mnuSettings", "mnuUpload", "mnuDownload", "mnuFWUpdate",
                                 "mnuFWDelete", "mnuDeviceMode", "mnuPortSettings", "mnuLanguage"})
            EXPECT_TRUE(frame->item(QLatin1String(name))->isEnabled()) << name;
        EXPECT_TRUE(window->cmdConnect()->isEnabled());
        EXPECT_TRUE(window->cmdDisconnect()->isEnabled());
    }

    bool boxShown(const QString& text) const
    {
        for (const auto& m : boxes.messages())
            if (m.text == text)
                return true;
        return false;
    }

    QLineEdit* serialBox() const { return window->mainControl()->findChild<QLineEdit*>(QStringLiteral("txtSNVal")); }

    void upload()
    {
        QTest::mouseClick(window->cmdConnect(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return boxShown(GetResText(306)); }, 60000));
    }

    QTemporaryDir dir;
    testsupport::MessageRecorder boxes;
    testsupport::SimIxo sim;
    std::unique_ptr<KestavoProgram> program;
    frmMainWindow* frame = nullptr;
    frmDialog* window = nullptr;
    std::optional<QString> firmwareFile;
};

}  // namespace

TEST_F(IxoEndToEnd, UploadShowsTheDeviceAndDownloadIsReadBackAndChecked)
{
    EXPECT_EQ(window->cmdConnect()->text().remove(QLatin1Char('&')), GetResText(64).remove(QLatin1Char('_')));
    upload();
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(serialBox()->text(), QString::number(0x123456));
    EXPECT_EQ(window->dataLayerIxo()->AktIxoParam().IR, 5);
    expectUsable();

    // A new serial number goes to the device; the read-back is checked before it is reported.
    boxes.clear();
    serialBox()->setText(QStringLiteral("4711"));
    menu("mnuDownload");
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0; }, 60000));
    testsupport::spin(300);
    ASSERT_EQ(boxes.count(), 1) << boxes.messages()[0].text.toStdString();
    EXPECT_EQ(boxes.messages()[0].text, GetResText(307));
    EXPECT_EQ(sim.takeOvers(), 1);
    EXPECT_EQ(sim.row(8), (testsupport::SimIxo::Data{0, 0, 0x12, 0x67}));
    EXPECT_TRUE(window->dataLayerIxo()->Download_ok());
    expectUsable();

    // A device that reads back something else every time: the failure, never "written".
    boxes.clear();
    sim.wrongReadBack(5, 3, 1, 13);
    menu("mnuDownload");
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0 && frmMain().ProgramState() == 2; }, 60000));
    testsupport::spin(300);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].style, vb::vbCritical);
    EXPECT_TRUE(boxes.messages()[0].text.startsWith(ixoText(3))) << boxes.messages()[0].text.toStdString();
    EXPECT_FALSE(boxShown(GetResText(307)));
    expectUsable();
}

// A device that ends its record after one or after five rows: no success, the pages keep what
// they showed, and the one box says that the device ended the transfer early.
TEST_F(IxoEndToEnd, AnUploadTheDeviceEndsEarlyChangesNothing)
{
    upload();
    auto* password = window->mainControl()->findChild<QLineEdit*>(QStringLiteral("txtPasswortVal_0"));
    ASSERT_NE(password, nullptr);
    const QString passwordShown = password->text();
    const Ixo_ParameterType shown = window->dataLayerIxo()->AktIxoParam();
    for (int rows : {1, 5}) {
        SCOPED_TRACE(rows);
        sim.setRow(8, {0, 0, 0, 1});  // another serial number, in a row that never arrives
        sim.setCycleRows(rows);
        boxes.clear();
        QTest::mouseClick(window->cmdConnect(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0 && frmMain().ProgramState() == 2; }, 60000));
        testsupport::spin(300);
        ASSERT_EQ(boxes.count(), 1) << boxes.messages().last().text.toStdString();
        EXPECT_EQ(boxes.messages()[0].text, ixoText(10100));
        EXPECT_EQ(boxes.messages()[0].style & 0xF0, vb::vbCritical);
        EXPECT_TRUE(window->dataLayerIxo()->AktIxoParam() == shown);
        EXPECT_EQ(serialBox()->text(), QString::number(0x123456));
        EXPECT_EQ(password->text(), passwordShown);
        expectUsable();
    }
}

TEST_F(IxoEndToEnd, UnpluggedDuringAnUploadOneMessageAndTheWindowStaysUsable)
{
    sim.silentAfterRows(4);
    QTest::mouseClick(window->cmdConnect(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 1; }, 60000));
    sim.unplug();
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0 && frmMain().ProgramState() == 2; }, 60000));
    testsupport::spin(500);
    ASSERT_EQ(boxes.count(), 1) << boxes.messages()[1].text.toStdString();
    EXPECT_EQ(boxes.messages()[0].style, vb::vbCritical);
    EXPECT_EQ(boxes.messages()[0].text, comErrorText());
    expectUsable();
}

TEST_F(IxoEndToEnd, FirmwareDeleteThenUpdateFromAHexFileWithProgress)
{
    // Delete from the firmware page's button: the version is read first, then the user
    // confirms it.
    boxes.answer(vb::vbYes);
    auto* deleteButton = window->mainControl()->findChild<QPushButton*>(QStringLiteral("CmdFWDelete"));
    ASSERT_NE(deleteButton, nullptr);
    deleteButton->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.firmwareDeleted() && frmMain().ProgramState() == 2; }, 60000));
    testsupport::spin(300);
    ASSERT_GE(boxes.count(), 1);
    EXPECT_TRUE(boxes.messages()[0].text.contains(QStringLiteral(" 1.3.0 "))) << boxes.messages()[0].text.toStdString();
    expectUsable();

    // The device now answers as its bootloader.
    testsupport::SimIxoBootloader boot;
    PortTable::instance().setPath(kPort2, boot.devicePath());
    const QString hex = dir.filePath(QStringLiteral("ixo_130.hex"));
    {
        QFile f(hex);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hexImage(256));
    }
    firmwareFile = hex;
    boxes.clear();
    boxes.answer(vb::vbOK);  // the update question
    auto* progress = window->findChild<ixo::FirmwareWindow*>(QStringLiteral("frmComIxo"));
    ASSERT_NE(progress, nullptr);
    // Every value the bar takes, recorded as it is set (polling would miss steps on a busy machine).
    auto* bar = progress->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    QList<int> seen;
    // The shipped animation plays at every step of the bar.
    const QString animation = QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/IxoFirmware.gif");
    int animated = 0;
    QObject::connect(bar, &QProgressBar::valueChanged, progress, [&](int v) {
        if (progress->isVisible()) {
            seen << v;
            if (progress->animationPlaying() && progress->animationFile() == animation)
                ++animated;
        }
    });
    menu("mnuFWUpdate");
    EXPECT_TRUE(frmMain().bFW_Update());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !frmMain().bFW_Update(); }, 60000));
    testsupport::spin(300);
    EXPECT_TRUE(boot.imageChecks());
    EXPECT_GT(seen.size(), 3) << "the progress bar moved " << seen.size() << " times";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(animated, seen.size());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(progress->animationPlaying());
    EXPECT_TRUE(boxShown(ixoText(9) + QStringLiteral("\r\n") + ixoText(33)));
    EXPECT_EQ(frmMain().HexFileName(), hex);
    expectUsable();
}

TEST_F(IxoEndToEnd, ACancelledOrFailedUpdateLeavesTheMenusUsable)
{
    testsupport::SimIxoBootloader boot;
    PortTable::instance().setPath(kPort2, boot.devicePath());
    const QString hex = dir.filePath(QStringLiteral("ixo_130.hex"));
    {
        QFile f(hex);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hexImage(4));
    }
    firmwareFile = hex;

    // Cancelled at the question: nothing sent, nothing locked.
    boxes.answer(vb::vbCancel);
    menu("mnuFWUpdate");
    testsupport::spin(200);
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boot.records().isEmpty());
    expectUsable();

    // A bootloader that stops answering: one message for the failure, then usable again.
    boxes.clear();
    boot.silentFrom(0);
    boxes.answer(vb::vbOK);
    menu("mnuFWUpdate");
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 1 && frmMain().ProgramState() == 2; }, 60000));
    testsupport::spin(300);
    ASSERT_EQ(boxes.count(), 2) << boxes.messages().last().text.toStdString();
    EXPECT_EQ(boxes.messages()[1].text, comErrorText());
    EXPECT_FALSE(boxShown(ixoText(9) + QStringLiteral("\r\n") + ixoText(33)));
    auto* progress = window->findChild<ixo::FirmwareWindow*>(QStringLiteral("frmComIxo"));
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(progress->animationPlaying());
    expectUsable();
}

TEST_F(IxoEndToEnd, AnIxoProjectSavedFromTheDeviceOpensAgain)
{
    // The frame's Save As and Open reach the window's Ixo data layer and main control.
    upload();
    const QString file = dir.filePath(QStringLiteral("ixo project.xml"));
    ProjectFiles files([this] { return DeviceWindowObjects(window); });
    boxes.clear();
    ASSERT_TRUE(files.DatenSpeichern(file));
    EXPECT_EQ(files.GetProjectFirmwareVersion(file), QStringLiteral("1.3.0"));

    serialBox()->setText(QStringLiteral("4711"));
    Ixo_ParameterType other = window->dataLayerIxo()->AktIxoParam();
    other.Seriennr_Start = 4711;
    other.IR = 1;
    window->dataLayerIxo()->setAktIxoParam(other);
    ASSERT_TRUE(files.DatenLaden(file, false));
    for (const auto& m : boxes.messages())
        EXPECT_EQ(m.style & vb::vbCritical, 0) << m.text.toStdString();
    EXPECT_EQ(window->dataLayerIxo()->AktIxoParam().IR, 5);
    EXPECT_EQ(serialBox()->text(), QString::number(0x123456));
    expectUsable();
}
