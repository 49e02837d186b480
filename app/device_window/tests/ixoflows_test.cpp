// The device window in Ixo mode against the real Ixo data layer and main control: link states,
// the messages of a transfer's end, and the firmware update and delete flows, in demo mode (the
// data layer's timers on a hand-stepped clock) and against a port that is not there. Every way a
// firmware flow ends must leave the frame's menus and the window's buttons usable.

#include "dwfixture.h"

#include "app/frame/basregistry.h"
#include "app/frame/programfolder.h"
#include "ixo/clocktimer.h"
#include "ixo/datalayerixo.h"
#include "ixo/firmwarewindow.h"
#include "main_control/marvent.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "testsupport/eventloop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace dwtest;

namespace {

const QString D = QStringLiteral("DataLayerIxo");

class IxoFlows : public DeviceWindowTest {
protected:
    void SetUp() override
    {
        DeviceWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        previousClock = Clock::install(&clock);
        texts.set(QStringLiteral("Filename"), 18, QStringLiteral("IxoDemo.xml"));
        // A program folder of the test's own, with the shipped device database.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"), dir.filePath(QStringLiteral("KyrDevInfo.xml"))));
        texts.set(QStringLiteral("Filename"), 17, QStringLiteral("1.2"));
        // And the animation of the firmware progress window, under a name of the test's own.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/IxoFirmware.gif"), dir.filePath(QStringLiteral("moving.gif"))));
        texts.set(QStringLiteral("Filename"), 12, QStringLiteral("moving.gif"));
        frmMain().setDeviceMode(2);
        frmMain().setComPort2(77);  // no such port
        load(dir.filePath(QStringLiteral("KyrDevInfo.xml")));
        layer = window->dataLayerIxo();
        ASSERT_NE(layer, nullptr);
        window->passwordPrompt = [this] {
            ++passwordAsked;
            return passwordAnswer;
        };
        window->firmwareFileDialog = [this](const FileDialogSetup& setup) -> std::optional<QString> {
            lastDialog = setup;
            ++dialogsShown;
            return chosenFile;
        };
        QObject::connect(layer, &IIxoDataLayer::OnLinkState, [this](LinkState s) { states << s; });
    }

    void TearDown() override
    {
        testsupport::spin(0);
        DeviceWindowTest::TearDown();
        Clock::install(previousClock);
    }

    void demo(bool on)
    {
        frmMain().setDemomode(on);
        window->obDataLayerIxo()->setDemoMode(on);
    }

    // Steps the program clock and lets the data layer's timers fire.
    void advance(int ms)
    {
        clock.advance(ms);
        layer->rcvTimer().processDue();
        layer->WaitTimer().processDue();
        QCoreApplication::processEvents();
    }

    // Waits until the window's own timers (Timer1 100 ms, Timer2 200 ms) have fired and lets queued calls run.
    void settle()
    {
        ASSERT_TRUE(testsupport::waitUntil([&] {
            QCoreApplication::processEvents();
            return !window->timer1().isActive() && !window->timer2().isActive();
        }, 60000));
        QCoreApplication::processEvents();
    }

    QString hexFile(const QByteArray& content = ":0400000001020304F2\n:00000001FF\n")
    {
        const QString path = dir.filePath(QStringLiteral("fw.hex"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }

    // The window is usable again: no transfer state, both buttons on, the menus reconfigured
    // after the state was cleared.
    void expectUsable(int configMenuBefore)
    {
        EXPECT_FALSE(frmMain().bFW_Update());
        EXPECT_TRUE(window->cmdConnect()->isEnabled());
        EXPECT_TRUE(window->cmdDisconnect()->isEnabled());
        EXPECT_GT(frame.configMenu, configMenuBefore);
        EXPECT_NE(frmMain().ProgramState(), 3);
    }

    ManualClock clock;
    Clock* previousClock = nullptr;
    CDataLayerIxo* layer = nullptr;
    QList<LinkState> states;
    bool passwordAnswer = true;
    int passwordAsked = 0;
    std::optional<QString> chosenFile;
    FileDialogSetup lastDialog;
    int dialogsShown = 0;
};

}  // namespace

TEST_F(IxoFlows, TheInitialRecordHasTheNewestSupportedFirmwareAndUndefinedSettings)
{
    EXPECT_EQ(window->GetNewestIxoVersion(), QStringLiteral("1.3.0"));
    const Ixo_ParameterType p = layer->AktIxoParam();
    EXPECT_EQ(p.SWVersion, 88);
    EXPECT_EQ(p.IR, 15);
    for (uint8_t v : {p.II, p.ISD, p.IDN, p.TR, p.TSD, p.TVDN})
        EXPECT_EQ(v, 9);
    // The main control and the frame see the same data layer.
    EXPECT_EQ(window->mainControl()->pDataLayerIxo(), layer);
    frmMain().setDemomode(true);
    window->obDataLayerIxo()->setDemoMode(true);
    EXPECT_TRUE(layer->DemoMode());
    EXPECT_EQ(window->obDataLayerIxo()->obKyrResText(), &texts);
}

TEST_F(IxoFlows, LinkStatesDriveStatusProgramStateAndButtons)
{
    struct Case {
        LinkState state;
        int statusMode;
        int text;
        int programState;
        bool buttonsOn;  // after the report, starting from the other setting
    };
    const Case cases[] = {
        {TryConnect, 4, 77, 3, false},
        {Online, 2, 75, 1, false},  // unchanged: still off from TryConnect
        {Offline, 3, 76, 2, true},
        {Online, 2, 75, 1, true},   // unchanged: still on from Offline
        {ComError, 5, 78, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const int menus = frame.configMenu;
        emit layer->OnLinkState(c.state);
        EXPECT_EQ(frame.status.value(c.statusMode), QStringLiteral("Rahmen %1").arg(c.text));
        EXPECT_EQ(frmMain().ProgramState(), c.programState);
        EXPECT_EQ(window->cmdConnect()->isEnabled(), c.buttonsOn);
        EXPECT_EQ(window->cmdDisconnect()->isEnabled(), c.buttonsOn);
        EXPECT_EQ(frame.configMenu, menus + 1);
    }
    // The COM error is told once, 100 ms later, and resets the data layer to Offline.
    EXPECT_TRUE(window->timer1().isActive());
    EXPECT_EQ(boxes.count(), 0);
    settle();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Rahmen 79\r\nRahmen 80\r\nRahmen 83"));
    EXPECT_EQ(boxes.messages()[0].style, vb::vbCritical);
    EXPECT_EQ(states.last(), Offline);
    EXPECT_EQ(frmMain().ProgramState(), 2);
}

TEST_F(IxoFlows, DemoUploadAndDownloadReportTheirResultAndUseTheDemoDataFile)
{
    demo(true);
    // Demo downloads write the demo data file into the user's data folder (the test's).
    const QString demoFile = dir.filePath(QStringLiteral("userdata/IxoDemo.xml"));

    // Before the first demo download the upload reads the file shipped beside the program.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/IxoDemo.xml"), dir.filePath(QStringLiteral("IxoDemo.xml"))));
    window->Upload();
    EXPECT_EQ(states, QList<LinkState>{Online});
    EXPECT_EQ(layer->AktIxoParam().IR, 4);
    advance(CDataLayerIxo::DemoReplyMs);
    EXPECT_EQ(states.last(), Offline);
    settle();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Rahmen 306"));

    // A download takes the pages' record as the device's and saves it as the demo data file.
    boxes.clear();
    auto* serial = window->mainControl()->findChild<QLineEdit*>(QStringLiteral("txtSNVal"));
    ASSERT_NE(serial, nullptr);
    serial->setText(QStringLiteral("4711"));
    window->Download();
    for (int ms : {CDataLayerIxo::DemoShortMs, CDataLayerIxo::DemoShortMs, CDataLayerIxo::DemoReplyMs})
        advance(ms);
    EXPECT_EQ(layer->AktIxoParam().Seriennr_Start, 4711);
    ASSERT_TRUE(QFile::exists(demoFile));
    EXPECT_EQ(states.last(), Offline);
    settle();
    ASSERT_EQ(boxes.count(), 1) << boxes.messages()[0].text.toStdString();
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Rahmen 307"));

    // The next upload brings the demo file's record back.
    boxes.clear();
    Ixo_ParameterType other = layer->AktIxoParam();
    other.Seriennr_Start = 1;
    layer->setAktIxoParam(other);
    window->Upload();
    EXPECT_EQ(layer->AktIxoParam().Seriennr_Start, 4711);
    EXPECT_EQ(window->ixoAction(), 0);
}

// A demo download the demo device does not take (its firmware deleted) changes nothing that is
// shown: the device's record, with its clock, stays the data layer's, so that the clock line on
// the settings page, shown again by a language switch or by an upload that is refused, still
// says the device's time and not the PC's time the download was prepared with. Nor does it
// become the demo data file the next upload reads.
TEST_F(IxoFlows, ADemoDownloadTheDeviceDoesNotTakeChangesNothingShown)
{
    demo(true);
    const QString demoFile = dir.filePath(QStringLiteral("userdata/IxoDemo.xml"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/IxoDemo.xml"), dir.filePath(QStringLiteral("IxoDemo.xml"))));
    window->Upload();
    advance(CDataLayerIxo::DemoReplyMs);
    settle();
    boxes.clear();
    const auto* line = window->mainControl()->findChild<QLabel*>(QStringLiteral("txtZeit_2"));
    ASSERT_NE(line, nullptr);
    const QString deviceClock = line->text();
    ASSERT_FALSE(deviceClock.isEmpty());
    const Ixo_ParameterType device = layer->AktIxoParam();

    boxes.answer(vb::vbYes);
    window->Firmware_Update(FW_Delete);
    for (int i = 0; i < 2; ++i) {
        advance(CDataLayerIxo::DemoShortMs);
        settle();
    }
    ASSERT_TRUE(layer->bDemoFWDeleted());
    boxes.clear();

    auto* serial = window->mainControl()->findChild<QLineEdit*>(QStringLiteral("txtSNVal"));
    ASSERT_NE(serial, nullptr);
    serial->setText(QStringLiteral("4711"));
    window->Download();
    for (int i = 0; i < 3 && states.last() != ComError; ++i)
        advance(CDataLayerIxo::DemoNoDeviceMs);
    EXPECT_EQ(states.last(), ComError);
    settle();
    // The box says why: the demo device has no firmware; no cable or port is to blame.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("DataLayerIxo 10740"));
    EXPECT_FALSE(QFile::exists(demoFile));
    EXPECT_TRUE(layer->AktIxoParam() == device);
    EXPECT_EQ(line->text(), deviceClock);
    for (int16_t language : {2, 1}) {
        window->mainControl()->ChangeLanguage(language);
        EXPECT_EQ(line->text(), deviceClock) << language;
        EXPECT_EQ(serial->text(), QStringLiteral("4711")) << language;
    }
}

// A demo data file that does not load is named with the reason in a box, and the upload neither
// starts nor reports success: neither a broken file of the user's nor a missing one.
TEST_F(IxoFlows, ADemoFileThatDoesNotLoadIsReportedAndNoUploadFollows)
{
    demo(true);
    const QString userFile = dir.filePath(QStringLiteral("userdata/IxoDemo.xml"));
    struct Case {
        const char* name;
        QByteArray content;  // empty: no file at all
    };
    const Case cases[] = {
        {"cut off", QByteArray("<?xml version=\"1.0\"?><Ixo vers=\"100\"><Identifikation")},
        {"not XML", QByteArray("\x00\x01garbage", 9)},
        {"missing everywhere", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(userFile);
        if (!c.content.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("userdata"))));
            QFile f(userFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        const QString expectedPath = c.content.isEmpty() ? dir.filePath(QStringLiteral("IxoDemo.xml")) : userFile;
        const Ixo_ParameterType before = layer->AktIxoParam();
        boxes.clear();
        states.clear();
        window->Upload();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.messages()[0].style, vb::vbCritical);
        EXPECT_TRUE(boxes.messages()[0].text.endsWith(QStringLiteral("\r\n") + expectedPath))
            << boxes.messages()[0].text.toStdString();
        EXPECT_FALSE(boxes.messages()[0].text.startsWith(QStringLiteral("\r\n"))) << "the reason comes first";
        for (int i = 0; i < 3; ++i)
            advance(CDataLayerIxo::DemoReplyMs);
        settle();
        EXPECT_TRUE(states.isEmpty());
        EXPECT_EQ(boxes.count(), 1) << "no success is reported";
        EXPECT_EQ(layer->AktIxoParam().IR, before.IR);
        EXPECT_NE(frmMain().ProgramState(), 3);
        EXPECT_TRUE(window->cmdConnect()->isEnabled());
    }
}

TEST_F(IxoFlows, ARefusedPasswordOrRefusedPageSettingsDownloadNothing)
{
    demo(true);
    frmMain().setPassword(QStringLiteral("stored"));
    passwordAnswer = false;
    window->Download();
    EXPECT_EQ(passwordAsked, 1);
    EXPECT_TRUE(states.isEmpty());

    // The pages refuse a serial number that is no number; they say why themselves.
    passwordAnswer = true;
    window->mainControl()->findChild<QLineEdit*>(QStringLiteral("txtSNVal"))->setText(QStringLiteral("x1"));
    window->Download();
    EXPECT_EQ(passwordAsked, 2);
    EXPECT_TRUE(states.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("userdata/IxoDemo.xml"))));
    EXPECT_GE(boxes.count(), 1);
}

TEST_F(IxoFlows, AFailedReadBackIsNoSuccess)
{
    // Real mode: the link writes again after a read-back that differs; only a checked one is
    // reported as written.
    window->mainControl()->findChild<QLineEdit*>(QStringLiteral("txtSNVal"))->setText(QStringLiteral("12"));
    struct Case {
        bool ok;
        bool told;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.ok);
        boxes.clear();
        window->Download();  // no port: the link says so and goes offline
        settle();
        boxes.clear();
        ASSERT_EQ(window->ixoAction(), 1);
        layer->setDownload_ok(c.ok);
        emit layer->OnDataReceived();
        settle();
        EXPECT_EQ(boxes.count(), c.told ? 1 : 0);
        if (c.told) {
            EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Rahmen 307"));
        }
    }
}

TEST_F(IxoFlows, FirmwareUpdateEndsLeaveTheWindowUsable)
{
    struct Case {
        const char* name;
        bool demoMode;
        bool password;         // the password entry is right
        bool fileChosen;
        bool fileExists;
        int questionAnswer;    // answer to the update question
        int stepMs;            // demo time to let pass after the start
        bool started;          // bFW_Update was set on the way
        QStringList boxTexts;  // parts of the boxes, in order
    };
    const Case cases[] = {
        {"wrong password", false, false, true, true, vb::vbOK, 0, false, {}},
        {"dialog cancelled", false, true, false, true, vb::vbOK, 0, false, {}},
        {"file missing", false, true, true, false, vb::vbOK, 0, false, {QStringLiteral("missing.hex Rahmen 200")}},
        {"question cancelled", false, true, true, true, vb::vbCancel, 0, true, {QStringLiteral("DataLayerIxo 35")}},
        {"port missing", false, true, true, true, vb::vbOK, 0, true,
         {QStringLiteral("DataLayerIxo 35"), QStringLiteral("COM77")}},
        {"demo: question cancelled", true, true, true, true, vb::vbCancel, 0, true, {QStringLiteral("DataLayerIxo 35")}},
        {"demo: no bootloader", true, true, true, true, vb::vbOK, CDataLayerIxo::DemoNoDeviceMs, true,
         {QStringLiteral("DataLayerIxo 35"), QStringLiteral("DataLayerIxo 10800")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        demo(c.demoMode);
        boxes.clear();
        frmMain().setPassword(QStringLiteral("stored"));
        passwordAnswer = c.password;
        const int dialogs = dialogsShown;
        chosenFile = c.fileChosen ? std::optional<QString>(c.fileExists ? hexFile() : dir.filePath(QStringLiteral("missing.hex")))
                                  : std::nullopt;
        if (c.started)
            boxes.answer(c.questionAnswer);
        bool sawUpdateState = false;
        auto watch = std::make_unique<QObject>();  // ends with this case, before what its handler reaches
        QObject::connect(layer, &IIxoDataLayer::OnLinkState, watch.get(),
                         [&](LinkState) { sawUpdateState = sawUpdateState || frmMain().bFW_Update(); });
        const int menus = frame.configMenu;
        window->Firmware_Update(FW_Update);
        if (c.stepMs)
            advance(c.stepMs);
        settle();
        watch.reset();
        EXPECT_EQ(dialogsShown - dialogs, c.password ? 1 : 0);
        EXPECT_EQ(sawUpdateState, c.started);
        ASSERT_EQ(boxes.count(), c.boxTexts.size());
        for (int i = 0; i < c.boxTexts.size(); ++i)
            EXPECT_TRUE(boxes.messages()[i].text.contains(c.boxTexts[i])) << boxes.messages()[i].text.toStdString();
        if (c.started)
            expectUsable(menus);
        else
            EXPECT_FALSE(frmMain().bFW_Update());
    }
    // The chosen file is remembered for the next dialog.
    EXPECT_EQ(frmMain().HexFileName(), hexFile());
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER_IDX, frmMain().REGISTRY_SUBKEY(), QStringLiteral("Ixo-FW")), hexFile());
    EXPECT_EQ(lastDialog.filterIndex, 2);
    EXPECT_EQ(lastDialog.fileName, hexFile());
}

TEST_F(IxoFlows, AFileNameWithoutFolderOpensTheDialogInTheFirmwareFolder)
{
    frmMain().setHexFileName(QStringLiteral("Ixo.hex"));
    window->Firmware_Update(FW_Update);
    EXPECT_EQ(lastDialog.startFolder, frame.FirmwareFolder());
    EXPECT_EQ(lastDialog.filter, QStringLiteral("All Files (*.*)|*.*|HEX Files (*.hex)|*.hex"));
    frmMain().setHexFileName(dir.filePath(QStringLiteral("Ixo.hex")));
    lastDialog = {};
    lastDialog.startFolder = QStringLiteral("untouched");
    window->Firmware_Update(FW_Update);
    EXPECT_EQ(lastDialog.startFolder, QString());
    // The remembered file's folder is gone: the firmware folder again.
    frmMain().setHexFileName(dir.filePath(QStringLiteral("gone/Ixo.hex")));
    lastDialog = {};
    window->Firmware_Update(FW_Update);
    EXPECT_EQ(lastDialog.startFolder, frame.FirmwareFolder());
}

TEST_F(IxoFlows, DemoDeleteAsksThePasswordFirstAndConfirmsWithTheVersionThenAnUpdateEndsWithItsMessage)
{
    demo(true);
    frmMain().setPassword(QStringLiteral("stored"));
    const int menus = frame.configMenu;

    // Declined after the version read: nothing is deleted.
    boxes.answer(vb::vbNo);
    window->Firmware_Update(FW_Delete);
    EXPECT_EQ(passwordAsked, 1);
    EXPECT_EQ(boxes.count(), 0);
    advance(CDataLayerIxo::DemoShortMs);
    settle();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Rahmen 201 1.3.0 Rahmen 202\r\nRahmen 203"));
    EXPECT_EQ(boxes.messages()[0].style, vb::vbYesNo | vb::vbDefaultButton2 | vb::vbExclamation);
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Rahmen 17"));
    EXPECT_FALSE(frmMain().bFW_Version());
    EXPECT_FALSE(frmMain().bFW_Update());
    EXPECT_FALSE(layer->bDemoFWDeleted());

    // Confirmed: the password is asked in the first pass only.
    boxes.clear();
    boxes.answer(vb::vbYes);
    window->Firmware_Update(FW_Delete);
    advance(CDataLayerIxo::DemoShortMs);
    settle();
    EXPECT_EQ(passwordAsked, 2);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(frmMain().bFW_Update());
    EXPECT_FALSE(window->cmdConnect()->isEnabled());
    advance(CDataLayerIxo::DemoShortMs);
    settle();
    EXPECT_TRUE(layer->bDemoFWDeleted());
    expectUsable(menus);

    // The update of the deleted firmware runs the progress window; its end is told 200 ms later.
    boxes.clear();
    chosenFile = hexFile();
    boxes.answer(vb::vbOK);
    window->Firmware_Update(FW_Update);
    EXPECT_TRUE(frmMain().bFW_Update());
    advance(CDataLayerIxo::DemoShortMs);
    auto* progress = window->findChild<ixo::FirmwareWindow*>(QStringLiteral("frmComIxo"));
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(progress->demoRunning());
    EXPECT_TRUE(frmMain().bFW_Update());
    // The animation named by the program folder and the file-name text plays during the update.
    EXPECT_TRUE(progress->animationPlaying());
    EXPECT_EQ(progress->animationFile(), dir.filePath(QStringLiteral("moving.gif")));
    progress->endDemo();
    EXPECT_FALSE(progress->animationPlaying());
    EXPECT_FALSE(frmMain().bFW_Update());
    EXPECT_TRUE(window->timer2().isActive());
    settle();
    ASSERT_EQ(boxes.count(), 2);  // the question, then the end
    EXPECT_EQ(boxes.messages()[1].text, QStringLiteral("DataLayerIxo 9\r\nDataLayerIxo 33"));
    EXPECT_EQ(boxes.messages()[1].style, vb::vbInformation);
    EXPECT_FALSE(layer->bDemoFWDeleted());
    expectUsable(menus);
}

TEST_F(IxoFlows, EndReportsOfTheDataLayer)
{
    // Start a delete that stays running (demo: the end comes from the wait timer), then end it
    // the ways the data layer can.
    demo(true);
    struct Case {
        const char* name;
        std::function<void(CDataLayerIxo&)> end;
        bool stillRunning;
        bool timer2;
    };
    const Case cases[] = {
        {"delete done", [](CDataLayerIxo& l) { emit l.OnFWDownloadReady(FW_Delete); }, false, false},
        {"update done", [](CDataLayerIxo& l) { emit l.OnFWDownloadReady(FW_Update); }, false, true},
        {"image skipped", [](CDataLayerIxo& l) { emit l.OnFWUpdateSkipped(); }, false, false},
        {"another value", [](CDataLayerIxo& l) { emit l.OnFWDownloadReady(static_cast<FWUpdateMode>(7)); }, true, false},
        {"link lost", [](CDataLayerIxo& l) { emit l.OnLinkState(ComError); }, false, false},
        {"retry of the delete", [](CDataLayerIxo& l) {
             emit l.OnLinkState(Offline);
             emit l.OnLinkState(TryConnect);
         }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmMain().setbFW_Version(true);
        boxes.answer(vb::vbYes);
        window->Firmware_Update(FW_Delete);
        ASSERT_TRUE(frmMain().bFW_Update());
        c.end(*layer);
        QCoreApplication::processEvents();
        EXPECT_EQ(frmMain().bFW_Update(), c.stillRunning);
        EXPECT_EQ(window->timer2().isActive(), c.timer2);
        // Let the demo's own end pass before the next case.
        advance(CDataLayerIxo::DemoShortMs);
        settle();
        EXPECT_FALSE(frmMain().bFW_Update());
        boxes.clear();
    }
}
