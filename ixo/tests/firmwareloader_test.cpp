// The firmware update end to end: CComIxo on the slave end of a pseudo-terminal, the simulated
// bootloader on the master end, driven by the event loop.

#include "ixo/comixo.h"

#include "interfaces/textlookup.h"
#include "ixo/firmwareloader.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/simixoboot.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

using ixo::FirmwareLoader;
using testsupport::waitUntil;

namespace {

// Each lookup answers "t" followed by the number asked for. Monitor and box expectations such as
// "t24" or "t33\r\nt35" therefore name the resource numbers the loader requested.
struct LoaderTexts : ITextLookup {
    QString GetResourceText(const QString&, int number) override { return QStringLiteral("t%1").arg(number); }
};

// This counts how often the progress was started and finished, and keeps every address passed to
// advance in order.
struct CountedProgress : ixo::FirmwareProgress {
    int starts = 0;
    int finishes = 0;
    QList<int> addresses;
    void startProgress(int) override { ++starts; }
    void advance(int a) override { addresses << a; }
    void finishProgress() override { ++finishes; }
};

// The link is declared after the texts, progress and simulator objects whose pointers it receives
// in SetUp. Members are destroyed in reverse order, so the link goes first. The counters and lists
// persist across the loop iterations of one test, which is why the looping tests reset the ones
// they check.
class IxoFirmwareUpdate : public ::testing::Test {
protected:
    testsupport::MessageRecorder boxes;
    LoaderTexts texts;
    testsupport::SimIxoBootloader sim;
    CountedProgress progress;
    CComIxo link;
    QTemporaryDir dir;
    QList<LinkState> states;
    QStringList monitor;
    int updated = 0;
    int skipped = 0;

    // Every signal the update emits is collected here. The expectations compare whole sequences,
    // so an extra or reordered emission fails a test.
    void SetUp() override
    {
        link.setobKyrResText(&texts);
        link.setDevicePath(sim.devicePath());
        link.setProgress(&progress);
        QObject::connect(&link, &CComIxo::OnLinkState, [this](LinkState s) { states << s; });
        QObject::connect(&link, &CComIxo::TextToMonitor, [this](const QString& t) { monitor << t; });
        QObject::connect(&link, &CComIxo::OnFWUpdated, [this] { ++updated; });
        QObject::connect(&link, &CComIxo::OnFWUpdateSkipped, [this] { ++skipped; });
    }

    // The QFile closes when it leaves scope, so the content is flushed before the path reaches the
    // loader. A failed open only records a failure; the test still goes on.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    // Runs an update to its end (the port closed again).
    void update(const QString& path)
    {
        // The wait ends only once the link is down and the port is closed as well. The short spin
        // and showQueued then let boxes still queued at the end reach the recorder before boxTexts
        // reads it.
        link.setiCommMode(3);
        link.FW_Load(path);
        ASSERT_TRUE(waitUntil([&] { return !link.verbindung() && !link.portOpen(); }));
        testsupport::spin(20);
        MessageService::showQueued();
    }

    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto& m : boxes.messages())
            t << m.text;
        return t;
    }
};

// These are Intel HEX records: 16 data bytes at address 0, 4 data bytes at 0x0010, and the end
// record.
const QByteArray kTwoRecords = ":10000000000102030405060708090A0B0C0D0E0F78\n:0400100010111213A6\n:00000001FF\n";

} // namespace

TEST_F(IxoFirmwareUpdate, FullTranscriptAgainstTheBootloader)
{
    // The simulator splits its answers, so the loader must assemble each answer from more than one
    // read.
    sim.setSplitAnswers(true);
    update(writeFile(QStringLiteral("ixo_111_fw.hex"), kTwoRecords));
    EXPECT_TRUE(sim.echoed());
    // Between the last data record and the end record, the loader sends a 6-byte record at 0xFBFA
    // that is not in the file.
    const QList<QByteArray> expected = {
        FirmwareLoader::RecHello, FirmwareLoader::RecErase1, FirmwareLoader::RecErase2, FirmwareLoader::RecMode,
        FirmwareLoader::RecStart, ":10000000000102030405060708090A0B0C0D0E0F78", ":0400100010111213A6",
        ":06FBFA00000ADC7A2385FD", ":00000001FF", FirmwareLoader::RecClose, FirmwareLoader::RecCheck,
    };
    EXPECT_EQ(sim.records(), expected);
    EXPECT_TRUE(sim.imageChecks());
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(states, (QList<LinkState>{TryConnect, Online, Offline}));
    EXPECT_EQ(monitor, (QStringList{"t24", "t17", "t18", "t19", "t20", "t21", "t22", "t23", "t9", "t33"}));
    // The question first, then the end box.
    EXPECT_EQ(boxTexts(), (QStringList{"t33\r\nt35", "t9\r\nt33"}));
    EXPECT_EQ(progress.starts, 1);
    // These are the end addresses of the two data records: 0 + 16 = 16, and 0x10 + 4 = 20.
    EXPECT_EQ(progress.addresses, (QList<int>{16, 20}));
    EXPECT_EQ(progress.finishes, 1);
    EXPECT_FALSE(link.loader().active());
}

TEST_F(IxoFirmwareUpdate, VariantBootloaderByFileName)
{
    struct Case {
        const char* file;
        bool imageSent;
    };
    // Each case uses a fresh variant simulator with the link pointed at it. The counters and boxes
    // are reset, because the fixture is shared across iterations.
    for (const Case& c : {Case{"ixo_110_fw.hex", false}, Case{"ixo_121_fw.hex", false}, Case{"ixo_111_fw.hex", true}}) {
        SCOPED_TRACE(c.file);
        testsupport::SimIxoBootloader variant;
        variant.setVariant(true);
        link.setDevicePath(variant.devicePath());
        updated = skipped = 0;
        boxes.clear();
        update(writeFile(QString::fromLatin1(c.file), kTwoRecords));
        if (c.imageSent) {
            // Record 3, after hello and the two erases, is the mode record. The variant bootloader
            // gets its own mode record.
            EXPECT_EQ(variant.records().value(3), FirmwareLoader::RecModeVariant);
            EXPECT_TRUE(variant.imageChecks());
            EXPECT_EQ(updated, 1);
            EXPECT_EQ(skipped, 0);
        } else {
            // No data record: the close and check follow the second erase at once.
            EXPECT_EQ(variant.records(), (QList<QByteArray>{FirmwareLoader::RecHello, FirmwareLoader::RecErase1,
                                                            FirmwareLoader::RecErase2, FirmwareLoader::RecClose,
                                                            FirmwareLoader::RecCheck}));
            EXPECT_EQ(updated, 0);
            EXPECT_EQ(skipped, 1);
            EXPECT_EQ(boxTexts(), (QStringList{"t33\r\nt35", "t38", "t28\r\nt33"}));
        }
    }
}

TEST_F(IxoFirmwareUpdate, CheckRepeatedUpToThreeTimes)
{
    struct Case {
        int misses;
        int updates;
        int closesSent;
        QString lastBox;
    };
    // With two missed checks, the third try succeeds. With three, the update fails with "t8". In
    // both cases exactly three close/check pairs go out, which caps the repeats at three.
    for (const Case& c : {Case{2, 1, 3, "t9\r\nt33"}, Case{3, 0, 3, "t8"}}) {
        SCOPED_TRACE(c.misses);
        testsupport::SimIxoBootloader device;
        device.missChecks(c.misses);
        link.setDevicePath(device.devicePath());
        updated = 0;
        boxes.clear();
        // This file holds a single 4-byte data record at address 0 and the end record.
        update(writeFile(QStringLiteral("fw.hex"), ":0400000001020304F2\n:00000001FF\n"));
        EXPECT_EQ(device.records().count(FirmwareLoader::RecClose), c.closesSent);
        EXPECT_EQ(device.records().count(FirmwareLoader::RecCheck), c.closesSent);
        EXPECT_EQ(updated, c.updates);
        EXPECT_EQ(boxTexts().value(boxTexts().size() - 1), c.lastBox);
    }
}

TEST_F(IxoFirmwareUpdate, WrongAnswersFailWithTheirText)
{
    struct Case {
        int index; // record answered wrongly: 0 hello, 1 first erase, 2 second erase, 5 first data
        QByteArray answer;
        QString box;
        bool monitored;
    };
    // Index 5 is the first data record, because hello, the two erases, the mode and the start come
    // before it. In the "D7" case for the first erase, the failure text shows only in a box and
    // not on the monitor.
    const Case cases[] = {
        {0, "12.\r\n", "t4", true},
        {1, "12.\r\n", "t6", true},
        {1, "D7\r\n", "t5", false},
        {2, "D7.\r\n", "t6", true},
        {5, "?\r\n", "t5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.constData());
        testsupport::SimIxoBootloader device;
        device.answerRecordWith(c.index, c.answer);
        link.setDevicePath(device.devicePath());
        updated = 0;
        boxes.clear();
        monitor.clear();
        states.clear();
        update(writeFile(QStringLiteral("fw.hex"), kTwoRecords));
        // Nothing is sent after the record that was answered wrongly.
        EXPECT_EQ(device.records().size(), c.index + 1);
        EXPECT_EQ(updated, 0);
        // Box 0 is always the opening question, so the failure text is the second box.
        EXPECT_EQ(boxTexts().value(1), c.box);
        EXPECT_EQ(monitor.contains(c.box), c.monitored);
        EXPECT_EQ(states.value(states.size() - 1), Offline);
        EXPECT_FALSE(link.loader().active());
    }
}

// A device that still runs its firmware never starts its bootloader: after the echo's time-out
// the texts say that the firmware may have to be deleted first, not only that a cable may be
// loose.
TEST_F(IxoFirmwareUpdate, ABootloaderThatNeverStartsPointsToDeletingTheFirmwareFirst)
{
    sim.setRunningFirmware(true);
    link.setiCommMode(3);
    link.FW_Load(writeFile(QStringLiteral("fw.hex"), kTwoRecords));
    // The wait allows the full echo time-out plus 20 s for the error texts and for the port to
    // close.
    ASSERT_TRUE(waitUntil([&] { return !link.verbindung() && !link.portOpen(); }, FirmwareLoader::EchoMs + 20000));
    EXPECT_FALSE(sim.echoed());
    EXPECT_EQ(states.value(states.size() - 1), ComError);
    // This text list differs from the silent-device case only in its second entry: "t10801" here
    // against "t26" there.
    EXPECT_EQ(monitor.mid(monitor.size() - 6), (QStringList{"t28", "t10801", "t29", "t30", "t31", "t32"}));
    EXPECT_TRUE(link.loader().bootloaderNeverAnswered());
    EXPECT_EQ(updated, 0);
}

TEST_F(IxoFirmwareUpdate, SilentDeviceEndsInComErrorWithTheTimeoutTexts)
{
    sim.silentFrom(5); // the first data record's answer never comes (2 s)
    update(writeFile(QStringLiteral("fw.hex"), kTwoRecords));
    EXPECT_EQ(states.value(states.size() - 1), ComError);
    EXPECT_EQ(monitor.mid(monitor.size() - 6), (QStringList{"t28", "t26", "t29", "t30", "t31", "t32"}));
    EXPECT_FALSE(link.loader().bootloaderNeverAnswered());  // it did answer: the cable is to blame
    EXPECT_EQ(progress.finishes, 1); // the window is hidden
    EXPECT_EQ(updated, 0);
    // After a time-out, the link keeps the loader's later receive interval.
    EXPECT_EQ(link.receiveTimerInterval(), FirmwareLoader::TimeoutIntervalAfter);
}

TEST_F(IxoFirmwareUpdate, RejectedFileOrCancelSendsNothing)
{
    // Type 04 record: rejected before the port hears anything.
    update(writeFile(QStringLiteral("fw.hex"), ":0400000001020304F2\n:020000040001F9\n"));
    EXPECT_FALSE(sim.echoed());
    EXPECT_TRUE(sim.records().isEmpty());
    // The rejection box starts with text 11 followed by a line break. Only that start is compared.
    EXPECT_EQ(boxTexts().value(1).left(4), QStringLiteral("t11\r"));
    EXPECT_EQ(states, (QList<LinkState>{TryConnect, Offline}));

    // The user cancels the question: the port is not opened.
    boxes.clear();
    states.clear();
    monitor.clear();
    // The recorder answers the next question with Cancel, so the update stops before the port is
    // opened.
    boxes.answer(vb::vbCancel);
    update(writeFile(QStringLiteral("fw.hex"), kTwoRecords));
    EXPECT_FALSE(sim.echoed());
    // The monitor receives exactly one text, and that text is empty.
    EXPECT_EQ(monitor, QStringList{QString()});
    EXPECT_EQ(states, (QList<LinkState>{TryConnect, Offline}));

    // A missing file.
    boxes.clear();
    // The file does not exist, and the second box carries this title.
    update(dir.filePath(QStringLiteral("missing.hex")));
    EXPECT_FALSE(sim.echoed());
    EXPECT_EQ(boxes.messages().value(1).title, QStringLiteral("SendProgramm"));
}

TEST(IxoFirmwareFileName, VariantDigits)
{
    // Of the cases shown, names containing 110, 120 or 121 are refused. A name with 111, or plain
    // "ixo", is accepted.
    EXPECT_FALSE(FirmwareLoader::Check_FWFileName(QStringLiteral("ixo_110.hex")));
    EXPECT_FALSE(FirmwareLoader::Check_FWFileName(QStringLiteral("ixo_120.hex")));
    EXPECT_FALSE(FirmwareLoader::Check_FWFileName(QStringLiteral("ixo_121.hex")));
    EXPECT_TRUE(FirmwareLoader::Check_FWFileName(QStringLiteral("ixo_111.hex")));
    EXPECT_TRUE(FirmwareLoader::Check_FWFileName(QStringLiteral("ixo")));
}
