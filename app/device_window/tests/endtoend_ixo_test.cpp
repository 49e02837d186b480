// The whole program offscreen in Ixo mode against the simulated Ixo device and its bootloader on
// pseudo-terminals: the frame with its menus, the device window, the main control's Ixo pages
// and the Ixo data layer with its link, with the shipped language file and device database.

#include "main_control/tests/fakes.h"
#include "app/device_window/tests/answerfiledialog.h"
#include "app/device_window/tests/quietstart.h"
#include "app/device_window/tests/writtentext.h"
#include "app/device_window/frmdialog.h"
#include "app/project/projectfiles.h"
#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/frame/frmmain.h"
#include "app/frame/programfolder.h"
#include "app/programstart.h"
#include "ixo/comixo.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <random>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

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
        devicewindowtest::ranBeforeSettings(dir.path());

        // A device of firmware 1.3.0 with serial number 0x123456 and display language 1.
        sim.setVersions(2, 88);
        sim.setRow(0, {2, 88, 1, 0});
        sim.setRow(1, {3, 1, 0, 0});
        sim.setRow(2, {0, 0, 1, 0});
        sim.setRow(3, {5, 6, 7, 8});
        sim.setRow(4, {9, 7, 8, 1});
        sim.setRow(5, {0, 20, 1, 0});
        sim.setRow(6, {0, 0, 30, 45});
        sim.setRow(7, {11, 25, 3, 26});
        sim.setRow(8, {0, 0x12, 0x34, 0x56});
        sim.setRow(9, {1, 2, 3, 4});
        sim.setRow(10, {5, 6, 1, 2});
        sim.setRow(11, {3, 4, 5, 6});
        PortTable::instance().setPath(kPort2, sim.devicePath());

        program = std::make_unique<KestavoProgram>(devicewindowtest::quietStart(dir.filePath(QStringLiteral("lock")), 2));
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

    // Shows the page of the Ixo tree's item at this position (0 the root), as a click on it does.
    void selectItem(int index)
    {
        auto* tree = window->mainControl()->findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItemIterator it(tree);
        for (int i = 0; i < index && *it; ++i)
            ++it;
        ASSERT_NE(*it, nullptr) << index;
        tree->setCurrentItem(*it);
    }

    QLineEdit* serialBox() const { return window->mainControl()->findChild<QLineEdit*>(QStringLiteral("txtSNVal")); }

    // The action just started ends with the program ready again and exactly one box, given time to
    // show any box that comes late.
    void awaitOneBox(int waitMs = 60000)
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0 && frmMain().ProgramState() == 2; }, waitMs));
        testsupport::spin(300);
        ASSERT_EQ(boxes.count(), 1) << boxes.messages().last().text.toStdString();
    }

    // A download of serial number 4711 that the device ends after five rows, before it took them
    // over: one box.
    void downloadTheDeviceEndsEarly()
    {
        boxes.clear();
        serialBox()->setText(QStringLiteral("4711"));
        sim.setCycleRows(5);
        menu("mnuDownload");
        ASSERT_NO_FATAL_FAILURE(awaitOneBox());
    }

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

    // A device that reads back something else every time: the failure, never "written"; the
    // device took the rows over, and the box says so with what it read back.
    boxes.clear();
    sim.wrongReadBack(5, 3, 1, 13);
    menu("mnuDownload");
    ASSERT_NO_FATAL_FAILURE(awaitOneBox());
    EXPECT_EQ(boxes.messages()[0].style, vb::vbCritical);
    EXPECT_TRUE(boxes.messages()[0].text.startsWith(ixoText(10604))) << boxes.messages()[0].text.toStdString();
    EXPECT_TRUE(boxes.messages()[0].text.contains(GetResText(180, QStringLiteral("KyrIxoControl")) + QStringLiteral(": Soll: 5<> Ist: 13")));
    EXPECT_FALSE(boxShown(GetResText(307)));
    expectUsable();
}

// A program that was not scheduled for a while (a busy machine) wakes with its receive time limit
// passed and the device's answer already waiting in the port: the answer counts, and the upload and
// the download go through as on an idle machine. Each stall comes right after the link's first row
// byte went out, before the device read it, and lasts longer than a row may take.
TEST_F(IxoEndToEnd, AnAnswerThatWaitsWhileTheProgramIsStalledCounts)
{
    int stalls = 0;
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(&window->dataLayerIxo()->link(), &CComIxo::OnLinkState, &listening, [&](LinkState state) {
        if (state != Online)
            return;
        ++stalls;
        QThread::msleep(ixo::IxoExchange::RowMs + 300);
    });
    ASSERT_NO_FATAL_FAILURE(upload());
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(serialBox()->text(), QString::number(0x123456));

    boxes.clear();
    serialBox()->setText(QStringLiteral("4711"));
    menu("mnuDownload");
    ASSERT_NO_FATAL_FAILURE(awaitOneBox());
    EXPECT_EQ(boxes.messages()[0].text, GetResText(307));
    EXPECT_EQ(sim.takeOvers(), 1);
    EXPECT_EQ(sim.row(8), (testsupport::SimIxo::Data{0, 0, 0x12, 0x67}));
    EXPECT_EQ(sim.handshakes(), stalls);
    EXPECT_GE(stalls, 3);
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
        ASSERT_NO_FATAL_FAILURE(awaitOneBox());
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
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(bar, &QProgressBar::valueChanged, &listening, [&](int v) {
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

// The device ends the download before it took the rows over: the one box says that nothing was
// taken over, with no read-back rows; the device, the record and the pages keep what they held
// and what the user prepared; the next download sends what the user prepared, never zeros.
TEST_F(IxoEndToEnd, ADownloadTheDeviceEndsEarlyTakesNothingOverAndTheRetrySendsWhatWasPrepared)
{
    upload();
    const Ixo_ParameterType uploaded = window->dataLayerIxo()->AktIxoParam();
    const testsupport::SimIxo::Data changeover = sim.row(5);
    ASSERT_NO_FATAL_FAILURE(downloadTheDeviceEndsEarly());
    EXPECT_EQ(boxes.messages()[0].text, ixoText(10100));
    EXPECT_EQ(sim.takeOvers(), 0);
    EXPECT_EQ(sim.row(8), (testsupport::SimIxo::Data{0, 0x12, 0x34, 0x56}));
    EXPECT_TRUE(window->dataLayerIxo()->AktIxoParam() == uploaded);
    EXPECT_EQ(serialBox()->text(), QStringLiteral("4711"));
    expectUsable();

    boxes.clear();
    sim.setCycleRows(16);
    menu("mnuDownload");
    ASSERT_NO_FATAL_FAILURE(awaitOneBox());
    EXPECT_EQ(boxes.messages()[0].text, GetResText(307));
    EXPECT_EQ(sim.row(8), (testsupport::SimIxo::Data{0, 0, 0x12, 0x67}));
    EXPECT_EQ(sim.row(5), changeover);
    expectUsable();
}

// The device took the rows over ('0' after '6') but its read-back ends after five rows, one of
// them with another Ir: the box says that the settings were taken over and the read-back could not
// be completed, shows the row that differs, and names what was not read back instead of "Ist: 0".
// Nothing of the partial read-back reaches the record or the pages.
TEST_F(IxoEndToEnd, AReadBackTheDeviceEndsEarlyIsComparedAsFarAsItCameAndNeverShown)
{
    upload();
    const Ixo_ParameterType uploaded = window->dataLayerIxo()->AktIxoParam();
    boxes.clear();
    serialBox()->setText(QStringLiteral("4711"));
    sim.setReadBackRows(5);
    sim.wrongReadBack(100, 3, 1, 3);
    menu("mnuDownload");
    ASSERT_NO_FATAL_FAILURE(awaitOneBox());
    const QString text = boxes.messages()[0].text;
    EXPECT_TRUE(text.startsWith(ixoText(10605))) << text.toStdString();
    EXPECT_TRUE(text.contains(GetResText(180, QStringLiteral("KyrIxoControl")) + QStringLiteral(": Soll: 5<> Ist: 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(ixoText(10606))) << text.toStdString();
    EXPECT_TRUE(text.contains(GetResText(12, QStringLiteral("Druckvorlage")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Ist: 0"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Soll: 4711"))) << text.toStdString();
    EXPECT_EQ(sim.takeOvers(), 1);
    EXPECT_EQ(sim.row(8), (testsupport::SimIxo::Data{0, 0, 0x12, 0x67}));
    EXPECT_TRUE(window->dataLayerIxo()->AktIxoParam() == uploaded);
    EXPECT_EQ(serialBox()->text(), QStringLiteral("4711"));
    expectUsable();
}

// A download the device never confirms ends within the download's time limit with one box that
// says so and what to do, and the program is usable again: a device that takes the rows over
// without a word, and one whose row checks go bad once the download has begun.
TEST_F(IxoEndToEnd, ADownloadTheDeviceNeverConfirmsTakesOverEndsInTime)
{
    upload();
    boxes.clear();
    serialBox()->setText(QStringLiteral("4711"));
    sim.setTakeOverUnconfirmed(true);
    menu("mnuDownload");
    ASSERT_NO_FATAL_FAILURE(awaitOneBox(90000));
    EXPECT_EQ(boxes.messages()[0].text, ixoText(10607));
    EXPECT_EQ(boxes.messages()[0].style & 0xF0, vb::vbCritical);
    EXPECT_EQ(serialBox()->text(), QStringLiteral("4711"));
    expectUsable();
}

TEST_F(IxoEndToEnd, ADownloadWhoseRowChecksGoBadEndsInTime)
{
    upload();
    boxes.clear();
    // The version read before the rows goes well; from then on every row check is bad.
    auto listening = std::make_unique<QObject>();
    QObject::connect(&sim, &testsupport::SimIxo::cycleEnded, listening.get(), [&] { sim.badCheckNext(1 << 24); });
    menu("mnuDownload");
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0 && frmMain().ProgramState() == 2; }, 90000));
    listening.reset();
    testsupport::spin(300);
    ASSERT_EQ(boxes.count(), 1) << boxes.messages().last().text.toStdString();
    EXPECT_EQ(boxes.messages()[0].text, ixoText(10607));
    EXPECT_EQ(sim.takeOvers(), 0);
    expectUsable();
}

// A download that ended without a read-back is no longer pending: the next upload, of a device of
// another firmware band, is that device's own record. It brings the upload's one box, as the same
// upload does on its own, and no warning that the read-back's firmware differs from the prepared.
TEST_F(IxoEndToEnd, AnUploadAfterAFailedDownloadIsNoReadBack)
{
    upload();
    ASSERT_NO_FATAL_FAILURE(downloadTheDeviceEndsEarly());
    ASSERT_EQ(boxes.messages()[0].text, ixoText(10100));
    sim.setCycleRows(16);

    // Another device: firmware 1.2.0 (the prepared record's is 1.3.0), serial number 0x000102.
    sim.setVersions(2, 80);
    sim.setRow(0, {2, 80, 1, 0});
    sim.setRow(8, {0, 0x00, 0x01, 0x02});
    for (const char* step : {"after the failed download", "on its own"}) {
        SCOPED_TRACE(step);
        boxes.clear();
        upload();
        testsupport::spin(500);
        QStringList texts;
        for (const auto& m : boxes.messages())
            texts << m.text;
        EXPECT_EQ(texts, QStringList{GetResText(306)});
        EXPECT_EQ(serialBox()->text(), QString::number(0x000102));
        EXPECT_EQ(window->dataLayerIxo()->AktIxoParam().SWVersion, 80);
        expectUsable();
    }
}

// A record with a value outside its field's range is refused whole: one box names the field and
// the value, nothing is taken over, the pages keep what they showed.
TEST_F(IxoEndToEnd, AnUploadedRecordOutOfRangeIsRefusedWhole)
{
    upload();
    const Ixo_ParameterType shown = window->dataLayerIxo()->AktIxoParam();
    struct Case {
        int row;
        testsupport::SimIxo::Data data;
        QString name;
        QString value;
    };
    const Case cases[] = {
        {8, {0x80, 0x00, 0x00, 0x00}, GetResText(12, QStringLiteral("Druckvorlage")), QStringLiteral("2147483648")},
        {2, {0xFF, 0xFF, 0x01, 0x00}, GetResText(280, QStringLiteral("KyrIxoControl")), QStringLiteral("****")},
        {3, {250, 6, 7, 8}, GetResText(180, QStringLiteral("KyrIxoControl")), QStringLiteral("250")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const testsupport::SimIxo::Data before = sim.row(c.row);
        sim.setRow(c.row, c.data);
        boxes.clear();
        QTest::mouseClick(window->cmdConnect(), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(awaitOneBox());
        const QString text = boxes.messages()[0].text;
        EXPECT_TRUE(text.startsWith(ixoText(10600))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.name + QStringLiteral(": ") + c.value)) << text.toStdString();
        EXPECT_TRUE(window->dataLayerIxo()->AktIxoParam() == shown);
        EXPECT_EQ(serialBox()->text(), QString::number(0x123456));
        expectUsable();
        sim.setRow(c.row, before);
    }
}

// An upload that fails leaves the open project as it was: its name in the title, File → Save
// enabled. One that succeeds brings another record: the project is no longer that file's.
TEST_F(IxoEndToEnd, AFailedUploadLeavesTheOpenProjectAttached)
{
    upload();
    const QString file = dir.filePath(QStringLiteral("plant.xml"));
    ProjectFiles files([this] { return DeviceWindowObjects(window); });
    ASSERT_TRUE(files.DatenSpeichern(file));
    // As the frame's Open leaves it.
    frmMain().setSaveFileName(file);
    frmMain().setSavedIntoXML(true);
    frame->SetMainCaption(true, file);
    frame->Config_Menu();
    ASSERT_TRUE(frame->item(QStringLiteral("mnuSave"))->isEnabled());
    const QString title = frame->windowTitle();
    ASSERT_TRUE(title.contains(QStringLiteral("plant.xml")));

    for (int rows : {5, -1}) {
        SCOPED_TRACE(rows);
        boxes.clear();
        if (rows >= 0)
            sim.setCycleRows(rows);
        else
            sim.setSilent(true);
        QTest::mouseClick(window->cmdConnect(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0 && frmMain().ProgramState() == 2; }, 60000));
        testsupport::spin(300);
        EXPECT_EQ(frame->windowTitle(), title);
        EXPECT_TRUE(frmMain().SavedIntoXML());
        EXPECT_TRUE(frame->item(QStringLiteral("mnuSave"))->isEnabled());
        sim.setCycleRows(16);
        sim.setSilent(false);
    }

    boxes.clear();
    upload();
    EXPECT_FALSE(frame->windowTitle().contains(QStringLiteral("plant.xml")));
    EXPECT_FALSE(frame->item(QStringLiteral("mnuSave"))->isEnabled());
}

// The Ixo sequence in one run: an upload, a download the device ends early, a download, a
// download the device takes over without confirming it, one it reads back with another value, and
// the upload of a record out of range.
// Between the steps the Ixo pages are visited at random and the language changes. After each step,
// and again after the visits, the pages, a saved project and its print page show the record the
// device sent, or, where a download did not go through, what the user prepared for it, never
// values nobody entered; the device holds only what was sent to it; the project opened after the
// first upload stays attached through every failure; and each step says in the language chosen
// what happened. The visits are drawn from a fixed seed, printed with every failure;
// KESTAVO_SEQUENCE_SEED=<seed> runs the sequence with another one.
TEST_F(IxoEndToEnd, TheIxoSequenceTellsTheTruthAfterEveryStep)
{
    const QByteArray givenSeed = qgetenv("KESTAVO_SEQUENCE_SEED");
    const uint32_t seed = givenSeed.isEmpty() ? 20261215u : givenSeed.toUInt();
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (KESTAVO_SEQUENCE_SEED=" << seed << " runs it again)");
    std::mt19937 random(seed);

    ProjectFiles files([this] { return DeviceWindowObjects(window); });
    int saves = 0;
    // The serial number the pages, a saved project and its print page show, the serial number the
    // device holds (its row 8), and the project opened after the first upload still attached.
    const auto expectShown = [&](const QString& serial, const testsupport::SimIxo::Data& deviceSerial, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(serialBox()->text(), serial);
        const QString saved = dir.filePath(QStringLiteral("check %1.xml").arg(++saves));
        ASSERT_TRUE(files.DatenSpeichern(saved));
        EXPECT_TRUE(testsupport::writtenText(saved).contains(QStringLiteral("Seriennummer=\"%1\"").arg(serial)));
        ASSERT_TRUE(files.Create_HTMLPage(saved));
        EXPECT_TRUE(testsupport::writtenText(PrintPageName(saved)).contains(QStringLiteral(">%1<").arg(serial)));
        // No value nobody entered: no serial number 0, no changeover time 0.
        EXPECT_FALSE(testsupport::writtenText(saved).contains(QStringLiteral("Seriennummer=\"0\"")));
        EXPECT_FALSE(testsupport::writtenText(saved).contains(QStringLiteral("Umschaltzeit=\"0\"")));
        EXPECT_EQ(sim.row(8), deviceSerial);
        EXPECT_EQ(sim.row(5)[1], 20);
        if (saves > 1) {
            EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("site.xml")));
            EXPECT_TRUE(frame->item(QStringLiteral("mnuSave"))->isEnabled());
        }
    };
    int pageCount = 0;
    if (auto* tree = window->mainControl()->findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr")))
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            ++pageCount;
    ASSERT_GT(pageCount, 1);
    // One to four page visits with a language switch before, between or after them; nothing of it
    // raises a box.
    const auto wander = [&](const char* step) {
        SCOPED_TRACE(step);
        const int visits = 1 + int(random() % 4);
        const int switchAt = int(random() % (visits + 1));
        for (int i = 0; i <= visits; ++i) {
            if (i == switchAt) {
                QAction* a = frame->item(QStringLiteral("mnuLanguages_%1").arg(1 + random() % 2));
                ASSERT_NE(a, nullptr);
                ASSERT_TRUE(a->isEnabled());
                a->trigger();
                testsupport::spin(50);
            }
            if (i < visits) {
                selectItem(int(random() % pageCount));
                testsupport::spin(20);
            }
        }
        testsupport::spin(50);
        ASSERT_EQ(boxes.count(), 0) << boxes.messages()[0].text.toStdString();
    };
    const auto oneBox = [&](int waitMs) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0 && frmMain().ProgramState() == 2; }, waitMs));
        testsupport::spin(300);
        EXPECT_EQ(boxes.count(), 1) << (boxes.count() ? boxes.messages().last().text.toStdString() : std::string());
        const QString text = boxes.count() ? boxes.messages()[0].text : QString();
        boxes.clear();
        return text;
    };
    const testsupport::SimIxo::Data first{0, 0x12, 0x34, 0x56}, serial4711{0, 0, 0x12, 0x67}, serial815{0, 0, 0x03, 0x2F};

    // 1. Upload: the device's record everywhere; the project saved from it is the open one. The
    // device's clock is not the PC's.
    sim.setRow(6, {0, 0, 57, 41});
    sim.setRow(7, {10, 15, 12, 26});
    wander("start");
    upload();
    boxes.clear();
    expectShown(QString::number(0x123456), first, "upload");
    const QString project = dir.filePath(QStringLiteral("site.xml"));
    ASSERT_TRUE(files.DatenSpeichern(project));
    frmMain().setSaveFileName(project);
    frmMain().setSavedIntoXML(true);
    frame->SetMainCaption(true, project);
    frame->Config_Menu();
    wander("after the upload");
    expectShown(QString::number(0x123456), first, "upload, pages visited");

    // 2. A download the device ends before taking it over: the device keeps its record, the pages
    // what the user prepared.
    const Ixo_ParameterType uploaded = window->dataLayerIxo()->AktIxoParam();
    serialBox()->setText(QStringLiteral("4711"));
    sim.setCycleRows(5);
    menu("mnuDownload");
    EXPECT_EQ(oneBox(60000), ixoText(10100));
    EXPECT_EQ(sim.takeOvers(), 0);
    EXPECT_TRUE(window->dataLayerIxo()->AktIxoParam() == uploaded);
    expectShown(QStringLiteral("4711"), first, "early-ended download");
    expectUsable();
    wander("after the early-ended download");
    expectShown(QStringLiteral("4711"), first, "early-ended download, pages visited");

    // 3. The download again: the device holds it, the read-back shows it.
    sim.setCycleRows(16);
    menu("mnuDownload");
    EXPECT_EQ(oneBox(60000), GetResText(307));
    EXPECT_EQ(sim.takeOvers(), 1);
    EXPECT_EQ(window->dataLayerIxo()->AktIxoParam().Seriennr_Start, 4711);
    expectShown(QStringLiteral("4711"), serial4711, "download");
    expectUsable();
    wander("after the download");
    expectShown(QStringLiteral("4711"), serial4711, "download, pages visited");

    // 4. A download the device takes over without confirming it: one box that says so, within the
    // download's time limit; the pages keep what was prepared.
    serialBox()->setText(QStringLiteral("815"));
    sim.setTakeOverUnconfirmed(true);
    menu("mnuDownload");
    EXPECT_EQ(oneBox(90000), ixoText(10607));
    EXPECT_EQ(window->dataLayerIxo()->AktIxoParam().Seriennr_Start, 4711);
    expectShown(QStringLiteral("815"), serial815, "unconfirmed download");
    expectUsable();
    wander("after the unconfirmed download");
    expectShown(QStringLiteral("815"), serial815, "unconfirmed download, pages visited");
    sim.setTakeOverUnconfirmed(false);

    // 5. A download the device takes over and reads back with another value: the box says what
    // differs; the pages keep what was prepared.
    sim.wrongReadBack(100, 3, 1, 3);
    menu("mnuDownload");
    const QString differs = oneBox(60000);
    EXPECT_TRUE(differs.startsWith(ixoText(10604))) << differs.toStdString();
    expectShown(QStringLiteral("815"), serial815, "wrong read-back");
    expectUsable();
    wander("after the wrong read-back");

    // 6. The upload of a record out of range (password 65535): refused whole, nothing changes,
    // not even the device's clock line.
    const Ixo_ParameterType before = window->dataLayerIxo()->AktIxoParam();
    const auto clockLine = [&] {
        const auto* line = window->mainControl()->findChild<QLabel*>(QStringLiteral("txtZeit_2"));
        return line ? line->text() : QStringLiteral("(no clock line)");
    };
    const QString clockBefore = clockLine();
    sim.setRow(2, {0xFF, 0xFF, 0, 0});
    QTest::mouseClick(window->cmdConnect(), Qt::LeftButton);
    const QString refusal = oneBox(60000);
    EXPECT_TRUE(refusal.startsWith(ixoText(10600))) << refusal.toStdString();
    EXPECT_TRUE(window->dataLayerIxo()->AktIxoParam() == before);
    EXPECT_EQ(clockLine(), clockBefore);
    expectShown(QStringLiteral("815"), serial815, "refused upload");
    expectUsable();
    wander("after the refused upload");
    expectShown(QStringLiteral("815"), serial815, "refused upload, pages visited");
    EXPECT_EQ(clockLine(), clockBefore);
}

// An Ixo project saved or opened, then printed after nothing but a switch of the program's
// language, is not "changed since": its file holds texts of the program's language (the comments,
// the display language's name, the input and output names the motor function fixes), and none of
// them is a change of the project. A change the user makes is.
TEST_F(IxoEndToEnd, APrintAfterASwitchOfTheProgramsLanguageSaysNoChange)
{
    upload();
    for (int item = 1; item <= 6; ++item) {
        selectItem(item);
        testsupport::spin(20);
    }
    ProjectFiles files([this] { return DeviceWindowObjects(window); });
    const QString file = dir.filePath(QStringLiteral("ixo project.xml"));
    const QString print = dir.filePath(QStringLiteral("print.xml"));
    // The heading of the print page, as the frame's print makes it.
    const auto printed = [&] {
        EXPECT_TRUE(files.DatenSpeichern(print, ProjectUse::Print));
        EXPECT_TRUE(files.Create_HTMLPage(print, ProjectUse::Print));
        const QString page = testsupport::writtenText(PrintPageName(print));
        const qsizetype at = page.indexOf(QStringLiteral("<p>"));
        return page.mid(at, page.indexOf(QStringLiteral("</p>"), at) - at);
    };
    const auto changed = [&] {
        const QString heading = printed();
        for (const QString& text : {GetResText(10810, QStringLiteral("Druckvorlage")), QStringLiteral("changed since"),
                                    QStringLiteral("seitdem geändert")})
            if (heading.contains(text))
                return true;
        return false;
    };
    struct Step {
        const char* what;
        std::function<void()> run;
        bool changes;
    };
    const Step steps[] = {
        {"saved in English", [&] {
             frame->mnuLanguages_Click(1);
             ASSERT_TRUE(files.DatenSpeichern(file));
             frmMain().setSaveFileName(file);
             frmMain().setSavedIntoXML(true);
         }, false},
        {"the language switched to German", [&] { frame->mnuLanguages_Click(2); }, false},
        {"opened in German", [&] { ASSERT_TRUE(files.DatenLaden(file, false)); }, false},
        {"the language switched to English", [&] { frame->mnuLanguages_Click(1); }, false},
        {"a changed serial number", [&] { serialBox()->setText(QStringLiteral("4711")); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(step.run());
        for (int item = 1; item <= 6; ++item) {
            selectItem(item);
            testsupport::spin(20);
        }
        EXPECT_EQ(changed(), step.changes) << printed().toStdString();
    }
    frame->mnuLanguages_Click(1);
}

// An Ixo project of firmware 1.3.0 (five display languages) whose display language is empty
// opens through File → Open with language 5, the empty sixth entry: the settings page chooses no
// language of the list, and the print and the next Save As keep the empty name, in English and
// in German.
TEST_F(IxoEndToEnd, AProjectWithAnEmptyDisplayLanguageOpensWithTheEmptySixthEntry)
{
    upload();
    auto* languages = window->mainControl()->findChild<QComboBox*>(QStringLiteral("cmbSprache"));
    ASSERT_NE(languages, nullptr);
    ASSERT_EQ(languages->count(), 5);
    const QString saved = dir.filePath(QStringLiteral("saved.xml"));
    devicewindowtest::answerFileDialog(saved);
    menu("mnuSaveAs");
    QString text = testsupport::writtenText(saved);
    ASSERT_TRUE(text.contains(QStringLiteral("Sprache=\"German\""))) << text.toStdString();
    const QString emptied = dir.filePath(QStringLiteral("empty language.xml"));
    {
        text.replace(QStringLiteral("Sprache=\"German\""), QStringLiteral("Sprache=\"\""));
        QFile f(emptied);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8().replace("encoding=\"UTF-16\"", "encoding=\"UTF-8\""));
    }
    ProjectFiles files([this] { return DeviceWindowObjects(window); });
    for (int language : {1, 2}) {
        SCOPED_TRACE(language == 1 ? "English" : "German");
        frame->mnuLanguages_Click(language);
        boxes.clear();
        devicewindowtest::answerFileDialog(emptied);
        menu("mnuLoad");
        ASSERT_EQ(frmMain().SaveFileName(), emptied);
        for (int item = 1; item <= 6; ++item) {
            selectItem(item);
            testsupport::spin(20);
        }
        EXPECT_EQ(window->dataLayerIxo()->AktIxoParam().LanguageID, 5);
        EXPECT_EQ(languages->currentIndex(), -1) << languages->currentText().toStdString();
        const QString print = dir.filePath(QStringLiteral("print.xml"));
        ASSERT_TRUE(files.DatenSpeichern(print, ProjectUse::Print));
        EXPECT_TRUE(testsupport::writtenText(print).contains(QStringLiteral("Sprache=\"\"")));
        const QString again = dir.filePath(QStringLiteral("again %1.xml").arg(language));
        devicewindowtest::answerFileDialog(again);
        menu("mnuSaveAs");
        EXPECT_TRUE(testsupport::writtenText(again).contains(QStringLiteral("Sprache=\"\"")))
            << testsupport::writtenText(again).toStdString();
        for (const auto& m : boxes.messages())
            ADD_FAILURE() << "box: " << m.text.toStdString();
    }
    frame->mnuLanguages_Click(1);
}

namespace {

// Writes `saved` again as `into`, each replacement (a pattern and its text) made; UTF-8 as the
// tests write their files.
void rewriteProject(const QString& saved, const QString& into, const QList<std::pair<QString, QString>>& replacements)
{
    QString text = testsupport::writtenText(saved);
    for (const auto& [pattern, replacement] : replacements) {
        const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
        ASSERT_TRUE(re.match(text).hasMatch()) << pattern.toStdString();
        text.replace(re, replacement);
    }
    QFile f(into);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8().replace("encoding=\"UTF-16\"", "encoding=\"UTF-8\""));
}

} // namespace

// A record whose display language is none of the firmware's list shows no language; File →
// Download then says so, naming the setting, and sends the device nothing at all until the user
// chooses a language; then the chosen one goes out. Firmware 1.3.0 (five languages), opened from
// a project with an empty language name (language 5, which the device's band would take as 1), and
// 1.2.6 (four languages), uploaded with language 4 and then opened from its project.
TEST_F(IxoEndToEnd, ADownloadSendsNothingWhileTheDisplayLanguageShowsNoChoice)
{
    struct Case {
        quint8 firmware;
        quint8 deviceLanguage;
        int languages;
    };
    auto* languages = window->mainControl()->findChild<QComboBox*>(QStringLiteral("cmbSprache"));
    ASSERT_NE(languages, nullptr);
    const auto expectRefused = [&](quint8 firmware, quint8 deviceLanguage) {
        ASSERT_EQ(languages->currentIndex(), -1);
        boxes.clear();
        const QByteArray sent = sim.received();
        const int takeOvers = sim.takeOvers();
        serialBox()->setText(QStringLiteral("4711"));
        menu("mnuDownload");
        ASSERT_NO_FATAL_FAILURE(awaitOneBox(10000));
        QString expected = GetResText(11450, QStringLiteral("KyrIxoControl"));
        expected.replace(QStringLiteral("%1"), GetResText(70, QStringLiteral("KyrIxoControl")));
        EXPECT_EQ(boxes.messages()[0].text, expected);
        EXPECT_EQ(sim.received(), sent);
        EXPECT_EQ(sim.takeOvers(), takeOvers);
        EXPECT_EQ(sim.row(0), (testsupport::SimIxo::Data{2, firmware, deviceLanguage, 0}));
        EXPECT_EQ(sim.row(8), (testsupport::SimIxo::Data{0, 0x12, 0x34, 0x56}));
        expectUsable();
    };
    for (const Case& c : {Case{88, 1, 5}, Case{86, 4, 4}}) {
        SCOPED_TRACE(c.firmware);
        sim.setVersions(2, c.firmware);
        sim.setRow(0, {2, c.firmware, c.deviceLanguage, 0});
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(upload());
        ASSERT_EQ(languages->count(), c.languages);
        if (c.deviceLanguage >= c.languages) {
            SCOPED_TRACE("uploaded");
            ASSERT_NO_FATAL_FAILURE(expectRefused(c.firmware, c.deviceLanguage));
        }
        const QString saved = dir.filePath(QStringLiteral("saved %1.xml").arg(c.firmware));
        devicewindowtest::answerFileDialog(saved);
        menu("mnuSaveAs");
        const QString emptied = dir.filePath(QStringLiteral("no language %1.xml").arg(c.firmware));
        ASSERT_NO_FATAL_FAILURE(rewriteProject(saved, emptied, {{QStringLiteral("Sprache=\"[^\"]*\""), QStringLiteral("Sprache=\"\"")}}));
        devicewindowtest::answerFileDialog(emptied);
        menu("mnuLoad");
        ASSERT_EQ(frmMain().SaveFileName(), emptied);
        {
            SCOPED_TRACE("opened");
            ASSERT_NO_FATAL_FAILURE(expectRefused(c.firmware, c.deviceLanguage));
        }

        // The user chooses the third language: that one goes out.
        languages->setCurrentIndex(2);
        boxes.clear();
        menu("mnuDownload");
        ASSERT_NO_FATAL_FAILURE(awaitOneBox());
        EXPECT_EQ(boxes.messages()[0].text, GetResText(307));
        EXPECT_EQ(sim.row(0)[2], 2);
        EXPECT_EQ(sim.row(8), (testsupport::SimIxo::Data{0, 0, 0x12, 0x67}));
        sim.setRow(8, {0, 0x12, 0x34, 0x56});
        expectUsable();
    }
}

// The control's Ixo record takes an uploaded record whole, field for field as the device sent it,
// whatever the pages' sliders can show: every field after the first upload, and after a second
// upload whose settings partly repeat what the sliders already show and whose I2t byte carries
// more than the I2t bit.
TEST_F(IxoEndToEnd, AnUploadedRecordReachesTheControlsRecordWhole)
{
    ASSERT_NO_FATAL_FAILURE(upload());
    const auto expectWhole = [&] {
        const Ixo_ParameterType home = window->mainControl()->ixoParam();
        const Ixo_ParameterType device = window->dataLayerIxo()->AktIxoParam();
        EXPECT_TRUE(home == device) << "home IR " << int(home.IR) << " II " << int(home.II) << " ParamByte "
                                    << int(home.ParamByte) << " language " << int(home.LanguageID) << " version "
                                    << int(home.SWVersion);
    };
    expectWhole();
    EXPECT_EQ(window->mainControl()->ixoParam().IR, 5);
    EXPECT_EQ(window->mainControl()->ixoParam().LanguageID, 1);

    // Ir, Ii and Tr as before, Isd and Tsd moved; the I2t byte with a second bit.
    sim.setRow(3, {5, 6, 7, 2});
    sim.setRow(4, {3, 7, 8, 3});
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(upload());
    expectWhole();
    EXPECT_EQ(window->mainControl()->ixoParam().ISD, 2);
    EXPECT_EQ(window->mainControl()->ixoParam().ParamByte, 3);
}

// A project opened through File → Open reaches the control's Ixo record field for field as the
// file gives it, with a breaker type chosen that lacks Isd and Idn, an Ii beyond the type's list
// (and beyond its slider), and when the same project is opened again after a Save As. The pages
// and the saved project show the type's rules: Ii limited to the top of its list, Isd and Idn left
// out.
TEST_F(IxoEndToEnd, AnOpenedProjectReachesTheControlsRecordWhole)
{
    ASSERT_NO_FATAL_FAILURE(upload());
    const QString saved = dir.filePath(QStringLiteral("saved.xml"));
    devicewindowtest::answerFileDialog(saved);
    menu("mnuSaveAs");
    const QString typed = dir.filePath(QStringLiteral("typed.xml"));
    const QString parameters = QStringLiteral(
        "<Parameter>\n<Ir Idx=\"4\"/>\n<Ii Idx=\"12\"/>\n<Isd Idx=\"3\"/>\n<Idn Idx=\"2\"/>\n<Tr Idx=\"6\"/>\n"
        "<Tsd Idx=\"5\"/>\n<Tvdn Idx=\"7\"/>\n<I2T Wert=\"1\"/>\n</Parameter>");
    ASSERT_NO_FATAL_FAILURE(rewriteProject(saved, typed,
                                           {{QStringLiteral("Baugroesse=\"[^\"]*\""), QStringLiteral("Baugroesse=\"QK2 63A-QK\"")},
                                            {QStringLiteral("<Parameter>.*</Parameter>"), parameters}}));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QString again = dir.filePath(QStringLiteral("again %1.xml").arg(round));
        boxes.clear();
        devicewindowtest::answerFileDialog(typed);
        menu("mnuLoad");
        ASSERT_EQ(frmMain().SaveFileName(), typed);
        const Ixo_ParameterType home = window->mainControl()->ixoParam();
        EXPECT_TRUE(home == window->dataLayerIxo()->AktIxoParam());
        EXPECT_EQ(home.IR, 4);
        EXPECT_EQ(home.II, 12);
        EXPECT_EQ(home.ISD, 3);
        EXPECT_EQ(home.IDN, 2);
        EXPECT_EQ(home.TR, 6);
        EXPECT_EQ(home.TSD, 5);
        EXPECT_EQ(home.TVDN, 7);
        for (const auto& m : boxes.messages())
            ADD_FAILURE() << "box: " << m.text.toStdString();

        devicewindowtest::answerFileDialog(again);
        menu("mnuSaveAs");
        const QString text = testsupport::writtenText(again);
        EXPECT_TRUE(text.contains(QStringLiteral("<Ii Idx=\"8\""))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("<Ir Idx=\"4\"")));
        EXPECT_FALSE(text.contains(QStringLiteral("<Isd ")));
        EXPECT_FALSE(text.contains(QStringLiteral("<Idn ")));
    }
}
