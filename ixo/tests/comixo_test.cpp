// The Ixo link end to end: CComIxo on the slave end of a pseudo-terminal, the simulated Ixo
// device on the master end, the row maps as the link's owner, driven by the event loop.

#include "ixo/comixo.h"

#include "fakeixodb.h"
#include "interfaces/textlookup.h"
#include "ixo/ixorowmaps.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/numberedtexts.h"
#include "testsupport/simixo.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <memory>

using testsupport::SimIxo;
using testsupport::waitUntil;

namespace {

class IxoLink : public ::testing::Test {
protected:
    testsupport::MessageRecorder boxes;
    testsupport::NumberedTexts texts;
    FakeIxoDb db;
    SimIxo sim;
    ixo::IxoRowMaps maps;
    CComIxo link;
    QList<LinkState> states;
    QStringList monitor;
    int copies = 0;
    int linkDataReceived = 0;
    int deleted = 0;

    void SetUp() override
    {
        maps.setDevices(&db);
        maps.setTexts(&texts);
        link.setobDataLayerIxo(&maps);
        link.setobKyrResText(&texts);
        link.setDevicePath(sim.devicePath());
        QObject::connect(&link, &CComIxo::OnLinkState, [this](LinkState s) { states << s; });
        QObject::connect(&link, &CComIxo::TextToMonitor, [this](const QString& t) { monitor << t; });
        QObject::connect(&link, &CComIxo::OnDataReceived, [this] { ++linkDataReceived; });
        QObject::connect(&link, &CComIxo::OnFWDeleted, [this] { ++deleted; });
        QObject::connect(&maps, &ixo::IxoRowMaps::OnDataReceived, [this] { ++copies; });

        // A device of version 1.3.0 with a full record.
        sim.setVersions(2, 88);
        sim.setRow(0, {2, 88, 1, 0});
        sim.setRow(1, {3, 1, 0, 0});
        sim.setRow(2, {0x04, 0xD2, 1, 0});
        sim.setRow(3, {5, 6, 7, 8});
        sim.setRow(4, {9, 10, 11, 1});
        sim.setRow(5, {0, 20, 1, 0});
        sim.setRow(6, {0, 0, 30, 45});
        sim.setRow(7, {11, 25, 3, 26});
        sim.setRow(8, {0, 0x12, 0x34, 0x56});
        sim.setRow(9, {41, 2, 3, 4});
        sim.setRow(10, {5, 6, 1, 2});
        sim.setRow(11, {3, 4, 5, 6});
    }

    bool idle() const { return !link.verbindung() && !link.portOpen(); }

    void upload(int mode = 2)
    {
        link.setiCommMode(mode);
        link.UploadData();
        ASSERT_TRUE(waitUntil([&] { return idle(); }));
        testsupport::spin(20);
        MessageService::showQueued();
    }

    // A download of NewIxoParam to the device whose version is known.
    void download()
    {
        maps.SWVersion = maps.NewIxoParam.SWVersion;
        ASSERT_TRUE(maps.LadeNeueIxoParameter(link.sendTable()));
        link.setiCommMode(1);
        link.DownloadData();
        ASSERT_TRUE(waitUntil([&] { return idle(); }, 3 * testsupport::kWaitLimitMs));
        testsupport::spin(20);
        MessageService::showQueued();
    }

    Ixo_ParameterType record() const
    {
        Ixo_ParameterType p;
        p.SWVersion = 88;
        p.HWVersion = 2;
        p.ProfibusProfil = 4;
        p.Passwort = 77;
        p.IR = 12;
        p.TSD = 3;
        p.Umschaltzeit = 40;
        p.Motorfunktion = 99;
        p.Ausgangbedingung = {1, 2, 3, 4, 5, 6};
        p.Zeile = {6, 5, 4, 3, 2, 1};
        p.Seriennr_Start = 654321;
        p.Jahr = 26, p.Monat = 6, p.Tag = 1, p.Stunden = 12, p.Minuten = 0, p.Sekunden = 0;
        return p;
    }
};

} // namespace

TEST_F(IxoLink, UploadAsTheDeviceAnswers)
{
    struct Case {
        const char* name;
        std::function<void(SimIxo&)> script;
    };
    const Case cases[] = {
        {"byte by byte", [](SimIxo&) {}},
        {"in bursts", [](SimIxo& s) { s.setBursts(true); }},
        {"with bad checks", [](SimIxo& s) { s.badCheckNext(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        copies = 0;
        maps.AktIxoParam = Ixo_ParameterType{};
        c.script(sim);
        upload();
        EXPECT_EQ(states, (QList<LinkState>{TryConnect, Online, Offline}));
        EXPECT_EQ(copies, 1);
        const Ixo_ParameterType& a = maps.AktIxoParam;
        EXPECT_EQ(a.HWVersion, 2);
        EXPECT_EQ(a.SWVersion, 88);
        EXPECT_EQ(a.Passwort, 1234);
        EXPECT_EQ(a.IR, 5);
        EXPECT_EQ(a.Umschaltzeit, 20);
        EXPECT_EQ(a.Motorfunktion, 101);
        EXPECT_EQ(a.Ausgangbedingung, (std::array<uint8_t, 6>{101, 2, 3, 4, 5, 6}));
        EXPECT_EQ(a.Zeile, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(a.Seriennr_Start, 1193046);
        EXPECT_FALSE(link.uploadGuardRunning());
        EXPECT_FALSE(link.receiveTimerRunning());
        EXPECT_TRUE(monitor.isEmpty());
        EXPECT_EQ(boxes.count(), 0);
    }
}

TEST_F(IxoLink, VersionReadReportsAfterThePortClosed)
{
    bool closedFirst = false;
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(&link, &CComIxo::OnDataReceived, &listening, [&] { closedFirst = !link.portOpen(); });
    upload(5);
    EXPECT_EQ(linkDataReceived, 1);
    EXPECT_TRUE(closedFirst);
    EXPECT_EQ(maps.SWVersion, 88);
    EXPECT_TRUE(maps.bFWVersionKnown);
    EXPECT_EQ(copies, 0);
}

TEST_F(IxoLink, AnUploadWhileTheLinkIsBusyDoesNothing)
{
    link.setiCommMode(2);
    link.UploadData();
    link.UploadData();
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(sim.handshakes(), 1);
    EXPECT_EQ(copies, 1);
}

TEST_F(IxoLink, DownloadTakenOverAndVerified)
{
    maps.NewIxoParam = record();
    download();
    EXPECT_EQ(sim.takeOvers(), 1);
    EXPECT_TRUE(maps.Download_ok()) << maps.strFehlerListe.toStdString();
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(sim.row(3)[0], 12);
    EXPECT_EQ(sim.row(8), (SimIxo::Data{0, 0x09, 0xFB, 0xF1}));
    EXPECT_EQ(maps.AktIxoParam.ProfibusProfil, 4);
    EXPECT_EQ(states, (QList<LinkState>{TryConnect, Online, Offline}));
    EXPECT_TRUE(monitor.isEmpty());
}

TEST_F(IxoLink, DownloadWithFiveReadBackPasses)
{
    const struct {
        int wrongPasses;
        int copies;
        bool ok;
    } cases[] = {{2, 3, true}, {4, 5, true}, {5, 5, false}, {9, 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wrongPasses);
        copies = 0;
        monitor.clear();
        maps.NewIxoParam = record();
        sim.wrongReadBack(c.wrongPasses, 3, 1, 14);  // IR read back as 14
        download();
        EXPECT_EQ(copies, c.copies);
        EXPECT_EQ(maps.Download_ok(), c.ok);
        EXPECT_EQ(sim.takeOvers() > 0, true);
        if (c.ok) {
            EXPECT_TRUE(monitor.isEmpty());
        } else {
            EXPECT_EQ(monitor, QStringList{QStringLiteral("3")});
            EXPECT_EQ(maps.strFehlerListe, QStringLiteral("KyrIxoControl 180: Soll: 12<> Ist: 14"));
        }
        EXPECT_FALSE(link.portOpen());
    }
}

TEST_F(IxoLink, ARefusedTakeOverIsAskedForAgain)
{
    sim.refuseTakeOver(2);
    maps.NewIxoParam = record();
    download();
    EXPECT_EQ(sim.takeOvers(), 1);
    EXPECT_TRUE(maps.Download_ok());
    const QByteArray sent = sim.received();
    const qsizetype six = sent.indexOf('6');
    ASSERT_GE(six, 0);
    EXPECT_EQ(sent.mid(six, 4), QByteArray("6??\x10"));
}

TEST_F(IxoLink, TheDeviceClockRunsOnDuringTheDownload)
{
    maps.NewIxoParam = record();
    maps.NewIxoParam.Stunden = 23, maps.NewIxoParam.Minuten = 59, maps.NewIxoParam.Sekunden = 59;
    sim.setClockAdvance(1);
    download();
    EXPECT_TRUE(maps.Download_ok()) << maps.strFehlerListe.toStdString();
    EXPECT_EQ(maps.AktIxoParam.Stunden, 0);
    EXPECT_EQ(maps.AktIxoParam.Tag, 2);
    EXPECT_EQ(copies, 1);
}

TEST_F(IxoLink, ADeviceFallingSilentEndsInComError)
{
    sim.silentAfterRows(3);
    link.setiCommMode(2);
    link.UploadData();
    EXPECT_TRUE(link.uploadGuardRunning());
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(states, (QList<LinkState>{TryConnect, Online, TryConnect, TryConnect, TryConnect, ComError}));
    EXPECT_EQ(copies, 0);
    EXPECT_TRUE(sim.received().endsWith(QByteArray(3, '\x07')));
    EXPECT_FALSE(link.uploadGuardRunning());
}

// A device that answers late but within the wait must not be given up early: every receive wait
// of a silent device lasts at least its interval (5 s for the first answer, then 1 s per restart).
TEST_F(IxoLink, NoWaitForTheDeviceEndsEarly)
{
    sim.setSilent(true);
    QElapsedTimer clock;
    QList<qint64> at;
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(&link, &CComIxo::OnLinkState, &listening, [&](LinkState s) {
        if (s == TryConnect || s == ComError)
            at << clock.elapsed();
    });
    // Start where a coarse timer (which may move its expiry by 5 %) would round the 5 s wait down
    // to the full second.
    ASSERT_TRUE(waitUntil(
        [] {
            QElapsedTimer now;
            now.start();
            const qint64 ms = now.msecsSinceReference() % 1000;
            return ms >= 300 && ms < 400;
        },
        60000));
    link.setiCommMode(2);
    clock.start();
    link.UploadData();
    const qint64 started = at.size(); // the port is tried before the first wait
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 60000));
    ASSERT_EQ(states.last(), ComError);
    // The first wait, then three restarts of 1 s each; each event comes before its next wait starts.
    ASSERT_EQ(at.size() - started, 4);
    const qint64 waits[] = {ixo::IxoExchange::FirstWaitMs, ixo::IxoExchange::HandshakeMs, ixo::IxoExchange::HandshakeMs,
                            ixo::IxoExchange::HandshakeMs};
    qint64 from = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(at[started + i] - from, waits[i]);
        from = at[started + i];
    }
}

TEST_F(IxoLink, AnUnpluggedDeviceEndsInOneComError)
{
    sim.silentAfterRows(3);
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(&link, &CComIxo::OnLinkState, &listening, [&](LinkState s) {
        if (s == TryConnect && states.contains(Online) && link.portOpen())
            sim.unplug();
    });
    maps.NewIxoParam = record();
    maps.SWVersion = 88;
    ASSERT_TRUE(maps.LadeNeueIxoParameter(link.sendTable()));
    link.setiCommMode(1);
    link.DownloadData();
    // The whole download runs under its time limit.
    EXPECT_TRUE(link.uploadGuardRunning());
    EXPECT_EQ(link.guardInterval(), CComIxo::DownloadGuardMs);
    ASSERT_TRUE(waitUntil([&] { return idle() && !states.isEmpty() && states.last() == ComError; }));
    EXPECT_EQ(states.count(ComError), 1);
    EXPECT_EQ(states.count(Offline), 0);
    EXPECT_EQ(copies, 0);
}

// An operation its time limit ends leaves the device between rows, so the next one's handshake
// reaches it: a device left in the middle of a row takes each 0x07 for a row byte, and the next
// download ended in "no answer" after its three restarts although the device answered all along.
// The limit is made to pass just after the device answered the PC's n-th byte: within the
// handshake, at each place of a row, and about the last row before the take-over request.
TEST_F(IxoLink, AnOperationItsTimeLimitEndsLeavesTheDeviceReadyForTheNext)
{
    const struct {
        int mode;  // of the operation ended: 2 upload, 1 download
        int bytes; // the device had answered when the limit passed
    } cases[] = {{1, 1}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 95}, {1, 96}, {1, 97}, {1, 98}, {2, 4}, {2, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", limit after byte " << c.bytes);
        maps.NewIxoParam = record();
        maps.SWVersion = maps.NewIxoParam.SWVersion;
        ASSERT_TRUE(maps.LadeNeueIxoParameter(link.sendTable()));
        // A device that takes the rows over without a word keeps a download going until its limit.
        sim.setTakeOverUnconfirmed(true);
        const qsizetype before = sim.received().size();
        bool expired = false;
        // After the device's own handling of the bytes: its answer is on its way.
        auto cut = std::make_unique<QObject>();  // ends with this case, before what its handler reaches
        QObject::connect(sim.pty(), &testsupport::PtyPair::readyRead, cut.get(), [&] {
            if (!expired && sim.received().size() - before >= c.bytes) {
                expired = true;
                link.expireGuard();
            }
        });
        monitor.clear();
        link.setiCommMode(c.mode);
        if (c.mode == 1)
            link.DownloadData();
        else
            link.UploadData();
        ASSERT_TRUE(waitUntil([&] { return idle(); }, 60000));
        cut.reset();
        // The device answers the last byte the PC sent before it closed; the answer waits at
        // the port for the next operation.
        sim.pty()->receiveNow();
        EXPECT_TRUE(expired);
        EXPECT_EQ(monitor, QStringList{QStringLiteral("3")});
        sim.setTakeOverUnconfirmed(false);

        states.clear();
        monitor.clear();
        copies = 0;
        maps.NewIxoParam.IR = 13;
        ASSERT_TRUE(maps.LadeNeueIxoParameter(link.sendTable()));
        const int takeOvers = sim.takeOvers();
        download();
        EXPECT_EQ(states, (QList<LinkState>{TryConnect, Online, Offline}));
        EXPECT_TRUE(monitor.isEmpty()) << monitor.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(maps.Download_ok()) << maps.strFehlerListe.toStdString();
        EXPECT_EQ(sim.takeOvers(), takeOvers + 1);
        EXPECT_EQ(sim.row(3)[0], 13);
    }
}

TEST_F(IxoLink, DeleteReachesTheDeviceBeforeThePortCloses)
{
    link.setiCommMode(4);
    link.setm_killBootloader(1);
    link.FW_Delete();
    ASSERT_TRUE(waitUntil([&] { return deleted == 1 && sim.firmwareDeleted(); }));
    EXPECT_EQ(sim.received(), QByteArray("\x07\x0A\x39\x38", 4));
    EXPECT_FALSE(link.portOpen());
    EXPECT_EQ(states, (QList<LinkState>{TryConnect, Online, Offline}));
}

// A device that never answers the delete but keeps sending something else (a byte every 50 ms,
// sooner than any receive wait ends): the delete is given up DeleteGuardMs after it began, tried
// once more, and then ends in a link error with its texts; the port is closed. (Each byte started
// the receive wait again: the delete ran for as long as the bytes came, the buttons locked.)
TEST_F(IxoLink, ADeleteTheDeviceNeverAnswersEndsWhateverItSends)
{
    sim.setSilent(true);
    QTimer chatter;
    QObject::connect(&chatter, &QTimer::timeout, [&] { sim.pty()->writeMaster(QByteArray(1, '\x55')); });
    chatter.start(50);
    QElapsedTimer took;
    took.start();
    link.setiCommMode(4);
    link.setm_killBootloader(1);
    link.FW_Delete();
    ASSERT_TRUE(waitUntil([&] { return states.contains(ComError); }, 3 * CComIxo::DeleteGuardMs));
    chatter.stop();
    EXPECT_GE(took.elapsed(), 2 * CComIxo::DeleteGuardMs - 100);
    EXPECT_EQ(states.last(), ComError);
    EXPECT_EQ(monitor.mid(monitor.size() - 3), (QStringList{"DataLayerIxo 25", "DataLayerIxo 26", "DataLayerIxo 27"}));
    EXPECT_EQ(deleted, 0);
    EXPECT_FALSE(link.portOpen());
}

TEST_F(IxoLink, AMissingPortIsReportedAndNothingStarts)
{
    link.setDevicePath(QStringLiteral("/dev/kestavo-no-such-port"));
    link.setiPortNr(4);
    link.setiCommMode(2);
    link.UploadData();
    MessageService::showQueued();
    EXPECT_EQ(states, QList<LinkState>{Offline});
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("COM4 (/dev/kestavo-no-such-port): Tessik 9300"));
    EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Kyr-Uvo-Soft"));
    EXPECT_FALSE(link.verbindung());
}

TEST(IxoLinkTexts, OnlyTheExactTextThreeIsAFailure)
{
    EXPECT_TRUE(CComIxo::isFailureText(QStringLiteral("3")));
    for (const char* t : {"30", "3 rows read", " 3", "", "13"})
        EXPECT_FALSE(CComIxo::isFailureText(QLatin1String(t))) << t;
}

