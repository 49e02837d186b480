// Demo mode of the Ixo data layer: no port; each operation raises the events of a real run after
// fixed delays. The program clock is stepped by hand and every event is logged with the time it
// came at.

#include "ixo/datalayerixo.h"

#include "fakeixodb.h"
#include "interfaces/textlookup.h"
#include "platform/clock.h"
#include "platform/vb.h"
#include "ixo/clocktimer.h"
#include "ixo/comixo.h"
#include "testsupport/messagerecorder.h"
#include "texts/resourcetext.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <memory>

namespace {

// Answers every lookup with "t" and the text number, whatever the section, so log lines and box
// texts name the texts the data layer asked for, as "text t14" for text 14.
struct DemoTexts : ITextLookup {
    QString GetResourceText(const QString&, int number) override
    {
        // Text 33 ends in "!", which the update question leaves out.
        return number == 33 ? QStringLiteral("t33!") : QStringLiteral("t%1").arg(number);
    }
};

// A progress window that does no progress work: setDemoMode only records its flag, and startDemo
// calls shown, which renew points at a "window" log entry; shown must be set before a demo update
// reaches startDemo, because an empty std::function throws when called.
struct Window : ixo::FirmwareProgressWindow {
    std::function<void()> shown;
    bool demo = false;
    void startProgress(int) override {}
    void advance(int) override {}
    void finishProgress() override {}
    void setDemoMode(bool on) override { demo = on; }
    void startDemo() override { shown(); }
};

// Every test here runs on a manual clock, so the data layer's timers fire only inside run(), and
// each logged event carries the milliseconds since the last restart().
class IxoDemo : public ::testing::Test {
protected:
    testsupport::MessageRecorder boxes;
    DemoTexts texts;
    FakeIxoDb db;
    ManualClock clock;
    Clock* previous = nullptr;
    Window window;
    std::unique_ptr<CDataLayerIxo> dl;
    QStringList log;
    // Tick count at the last restart(); note() subtracts it, so "1500 data" means 1500 ms after
    // the operation began.
    qint64 start = 0;

    void SetUp() override
    {
        previous = Clock::install(&clock);
        renew();
    }
    // A new data layer in demo mode, its events logged.
    void renew()
    {
        // Replacing the pointer destroys the earlier data layer and the connections made to it, so
        // each case logs only the events of its own layer.
        dl = std::make_unique<CDataLayerIxo>();
        dl->setobKyrResText(&texts);
        dl->setobKyrInfo(&db);
        dl->setDevicePath(QStringLiteral("/dev/kestavo-no-such-port")); // nothing may open it
        dl->setProgressWindow(&window);
        dl->setDemoMode(true);
        // SWVersion 88 is the byte FWByteToString shows as "1.3.0", the version the range test
        // holds against its minimum of "1.4.0".
        Ixo_ParameterType p;
        p.SWVersion = 88;
        dl->setNewIxoParam(p);
        window.shown = [this] { note("window"); };
        auto state = [](LinkState s) {
            switch (s) {
            case Offline: return "Offline";
            case TryConnect: return "TryConnect";
            case Online: return "Online";
            default: return "ComError";
            }
        };
        QObject::connect(dl.get(), &IIxoDataLayer::OnDataReceived, [this] { note("data"); });
        QObject::connect(dl.get(), &IIxoDataLayer::OnLinkState, [this, state](LinkState s) { note(state(s)); });
        QObject::connect(dl.get(), &IIxoDataLayer::TextToMonitor, [this](const QString& t) { note("text " + t); });
        QObject::connect(dl.get(), &CDataLayerIxo::OnFWDownloadReady,
                         [this](FWUpdateMode m) { note(m == FW_Update ? "ready update" : "ready delete"); });
        QObject::connect(dl.get(), &CDataLayerIxo::OnFWVersReceived, [this] { note("version"); });
        QObject::connect(dl.get(), &CDataLayerIxo::OnFWUpdateSkipped, [this] { note("skipped"); });
    }
    void TearDown() override
    {
        // The text object is shared by all data layers, as the members test shows through the
        // static obKyrResText, so it is cleared before the fixture's texts, or a test's local text
        // object, are gone.
        dl->setobKyrResText(nullptr);
        Clock::install(previous);
    }

    void note(const QString& event) { log << QStringLiteral("%1 %2").arg(clock.tickCount() - start).arg(event); }

    // Steps the clock in 10 ms steps, letting due timers fire after each.
    void run(int ms)
    {
        // Timers are checked only after each 10 ms step, so a timer due at 500 ms fires when the
        // clock reaches 500 and every logged time is a multiple of 10; run(5000) makes 500 steps.
        for (int t = 0; t < ms; t += 10) {
            clock.advance(10);
            dl->rcvTimer().processDue();
            dl->WaitTimer().processDue();
        }
    }
    // Starts the log's time anew.
    void restart()
    {
        log.clear();
        boxes.clear();
        start = clock.tickCount();
    }
    void deleteFirmware()
    {
        // The demo delete logs its last events at 500 ms, as the delete case shows; 600 ms lets
        // that step pass before the deleted state is asserted.
        dl->Firmware_Update(FW_Delete, QString());
        run(600);
        ASSERT_TRUE(dl->bDemoFWDeleted());
    }
    bool timersIdle() { return !dl->rcvTimer().running() && !dl->WaitTimer().running(); }
};

} // namespace

// Each case gets a fresh data layer, an optional demo delete, then the version flag, then a
// restart, so the log starts at the operation; 5000 ms covers the latest expected event at 3000.
TEST_F(IxoDemo, OperationsRaiseTheirEventsAfterTheirDelays)
{
    struct Case {
        const char* name;
        bool deleted;      // a demo delete first
        // Written into rowMaps().bFWVersionKnown: when false, a download first makes a version
        // step of its own, which the log shows as an extra TryConnect and Online, with data coming
        // 1000 ms later.
        bool versionKnown;
        std::function<void(CDataLayerIxo&)> op;
        QStringList events;
    };
    const auto upload = [](CDataLayerIxo& d) { d.Upload_Data(); };
    const auto versionRead = [](CDataLayerIxo& d) { d.Upload_FWVersion(); };
    const auto download = [](CDataLayerIxo& d) { d.Download_Data(); };
    const auto remove = [](CDataLayerIxo& d) { d.Firmware_Update(FW_Delete, QString()); };
    const auto update = [](CDataLayerIxo& d) { d.Firmware_Update(FW_Update, QStringLiteral("ixo_130_fw.hex")); };
    // Worked example: a download with the version not yet read is Online at 0, TryConnect at 500
    // and Online again at 1000, and its data comes 1500 ms later at 2500; an upload, or a download
    // with the version read, takes the same 1500 ms from 0.
    const Case cases[] = {
        {"upload", false, false, upload, {"0 Online", "1500 data", "1500 Offline"}},
        {"version read", false, false, versionRead, {"0 Online", "500 Offline", "500 version"}},
        {"download, version not read", false, false, download,
         {"0 Online", "500 TryConnect", "1000 Online", "2500 data", "2500 Offline"}},
        {"download, version read", false, true, download, {"0 Online", "1500 data", "1500 Offline"}},
        {"delete", false, false, remove,
         {"0 text t14", "0 TryConnect", "0 Online", "500 text t15", "500 text t16", "500 ready delete", "500 Offline"}},
        {"update, firmware present", false, false, update,
         {"0 TryConnect", "0 text t13", "0 text t24", "3000 text t28", "3000 text t10800", "3000 ComError"}},
        {"update after a delete", true, false, update,
         {"0 TryConnect", "0 text t13", "0 text t24", "0 Online", "0 text t17", "0 text t18", "0 text t19", "0 text t20",
          "0 text t21", "500 window", "500 text t22", "500 text t23"}},
        {"upload after a delete", true, false, upload, {"0 TryConnect", "3000 ComError"}},
        {"version read after a delete", true, false, versionRead, {"0 TryConnect", "3000 ComError"}},
        {"download after a delete", true, false, download, {"0 TryConnect", "3000 ComError"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        if (c.deleted)
            deleteFirmware();
        // Set after the delete, since a firmware delete clears the flag, as the delete test of the
        // end-to-end tests checks.
        dl->rowMaps().bFWVersionKnown = c.versionKnown;
        restart();
        c.op(*dl);
        run(5000);
        EXPECT_EQ(log, c.events);
        // Known causes: the update the demo device refuses for its firmware, and any request to
        // the demo device without firmware.
        const bool refused = c.events.contains(QStringLiteral("3000 text t10800"));
        const bool noFirmware = c.deleted && c.events.last() == QStringLiteral("3000 ComError");
        // The cause joins its texts with CR LF, as "t28\r\nt10800" for the refused update whose
        // texts t28 and t10800 are logged at 3000; a request to the device without firmware gives
        // t10740, every other case an empty cause.
        EXPECT_EQ(dl->ComErrorCause(), refused      ? QStringLiteral("t28\r\nt10800")
                                       : noFirmware ? QStringLiteral("t10740")
                                                    : QString());
        EXPECT_TRUE(timersIdle());
        EXPECT_FALSE(dl->link().portOpen());
    }
}

// Cancelling logs an empty monitor text before Offline and leaves the firmware deleted, yet the
// file name is still kept; answered OK, the update runs on until the window closes.
TEST_F(IxoDemo, TheUpdateQuestionAndItsAnswers)
{
    deleteFirmware();
    restart();
    // Set before the call, because Firmware_Update shows its question within the call; the
    // language test counts the box with no run() in between.
    boxes.answer(vb::vbCancel);
    dl->Firmware_Update(FW_Update, QStringLiteral("ixo_130_fw.hex"));
    run(4000);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("t33\r\nt35"));
    EXPECT_EQ(boxes.messages()[0].style, vb::vbOKCancel | vb::vbExclamation);
    EXPECT_EQ(log, (QStringList{"0 TryConnect", "0 text t13", "0 text ", "0 Offline"}));
    EXPECT_TRUE(dl->bDemoFWDeleted());
    EXPECT_EQ(dl->FirmwareFile(), QStringLiteral("ixo_130_fw.hex"));

    // Answered OK: the window's own progress ends the update when it closes.
    restart();
    dl->Firmware_Update(FW_Update, QStringLiteral("ixo_130_fw.hex"));
    run(600);
    EXPECT_TRUE(window.demo);
    ASSERT_TRUE(log.contains("500 window"));
    restart();
    // Closing the window is what ends this update: Offline, texts 9 and 33 (now with its "!"),
    // then the update's end, all at once, after which the device counts as having firmware again.
    dl->MyForm_Unload();
    EXPECT_EQ(log, (QStringList{"0 Offline", "0 text t9", "0 text t33!", "0 ready update"}));
    EXPECT_FALSE(dl->bDemoFWDeleted());

    // A closing window outside an update changes nothing.
    restart();
    dl->Upload_Data();
    dl->MyForm_Unload();
    EXPECT_EQ(log, QStringList{"0 Online"});
}

// With the shipped texts the question reads in order in both languages: what to do once the update
// has ended, then the question; and the closing report names the result, then the same advice.
TEST_F(IxoDemo, TheUpdateBoxesReadInOrderInBothLanguages)
{
    struct Case {
        const char* language;
        const char* question;
        const char* done;
    };
    const Case cases[] = {
        {"1033",
         "When the firmware update has ended, switch the device off and on again.\r\nReplace the device's firmware now?",
         "The firmware was updated.\r\nWhen the firmware update has ended, switch the device off and on again."},
        {"1031",
         "Schalten Sie das Gerät nach dem Ende des Firmware-Updates aus und wieder ein.\r\n"
         "Die Firmware des Geräts jetzt ersetzen?",
         "Die Firmware wurde aktualisiert.\r\n"
         "Schalten Sie das Gerät nach dem Ende des Firmware-Updates aus und wieder ein."},
    };
    // Loads the texts shipped with the program; the check of two languages stops the test early
    // when the loaded file does not hold both.
    CResourceText shipped;
    shipped.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrResourceText.xml"));
    ASSERT_EQ(shipped.GetSupportedLanguages(), 2);
    dl->setobKyrResText(&shipped);
    deleteFirmware();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        shipped.SelectLanguage2(QString::fromLatin1(c.language));
        restart();
        // No run() is needed: the question is counted right after the call and the unload follows
        // at once, so every logged time is 0.
        dl->Firmware_Update(FW_Update, QStringLiteral("ixo_130_fw.hex"));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.messages()[0].text, QString::fromUtf8(c.question));
        EXPECT_EQ(dl->FirmwareFile(), QStringLiteral("ixo_130_fw.hex"));
        restart();
        dl->MyForm_Unload();
        const QString done = QString::fromUtf8(c.done);
        // The report's two CR LF separated lines reach the monitor as two texts, between Offline
        // and the update's end.
        const QStringList lines = done.split(QStringLiteral("\r\n"));
        EXPECT_EQ(log, (QStringList{"0 Offline", "0 text " + lines[0], "0 text " + lines[1], "0 ready update"}));
    }
}

// Without a window nothing waits for a close, so the four events that the unload gives in the
// question test come on their own at 500 ms.
TEST_F(IxoDemo, WithoutAProgressWindowTheUpdateEndsAtOnce)
{
    dl->setProgressWindow(nullptr);
    deleteFirmware();
    restart();
    dl->Firmware_Update(FW_Update, QStringLiteral("ixo_130_fw.hex"));
    run(600);
    EXPECT_EQ(log.mid(log.size() - 4), (QStringList{"500 Offline", "500 text t9", "500 text t33!", "500 ready update"}));
    EXPECT_FALSE(dl->bDemoFWDeleted());
}

TEST_F(IxoDemo, AVersionOutsideTheRangeIsRefused)
{
    db.minVersion = QStringLiteral("1.4.0"); // the record to write has 1.3.0
    struct Case {
        bool versionKnown;
        QStringList events;
    };
    // Known version: the check is made at once and logs only Offline at 0; unknown: the version
    // step runs first, then Offline at 1000 with no write. The second case sets the flag back to
    // false because the refusal leaves it true.
    for (const Case& c : {Case{true, {"0 Offline"}}, Case{false, {"0 Online", "500 TryConnect", "1000 Offline"}}}) {
        SCOPED_TRACE(c.versionKnown);
        dl->rowMaps().bFWVersionKnown = c.versionKnown;
        restart();
        dl->Download_Data();
        run(3000);
        EXPECT_EQ(log, c.events);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("t34"));
        EXPECT_TRUE(dl->bFWVersionKnown());
        EXPECT_TRUE(timersIdle());
    }
}

// Upload_FWVersion alone leaves the flag false; the download's own version step sets it by 600 ms,
// and by the end of the next 3000 ms it is false again and the download is not marked ok.
TEST_F(IxoDemo, OnlyTheDownloadsOwnVersionStepMakesTheVersionKnown)
{
    dl->Upload_FWVersion();
    run(1000);
    EXPECT_FALSE(dl->bFWVersionKnown());
    dl->Download_Data();
    run(600);
    EXPECT_TRUE(dl->bFWVersionKnown());
    run(3000);
    EXPECT_FALSE(dl->bFWVersionKnown());
    EXPECT_FALSE(dl->Download_ok());
}

TEST_F(IxoDemo, StartTextsWhileTracing)
{
    // With debug messages on, each operation emits a trace as it starts; the five are started back
    // to back without run(), so the list holds what the calls themselves emit.
    dl->setDebugMessage(true);
    QStringList traces;
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(dl.get(), &CDataLayerIxo::DebugPrint, &listening, [&](const QString& t) { traces << t; });
    dl->Upload_Data();
    dl->Upload_FWVersion();
    dl->Download_Data();
    dl->Firmware_Update(FW_Delete, QString());
    boxes.answer(vb::vbCancel);
    dl->Firmware_Update(FW_Update, QStringLiteral("x.hex"));
    EXPECT_EQ(traces, (QStringList{"Starte Datenupload", "Starte Upload Firmwareversion", "Starte Datendownload",
                                   "Starte Firmware löschen", "Starte Firmwareupdate"}));
}
