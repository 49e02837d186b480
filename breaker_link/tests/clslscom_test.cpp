// The link end to end: clsLSCom on the slave end of a pseudo-terminal, the simulated trip unit
// on the master end, driven by the event loop with generous deadlines.

#include "breaker_link/clslscom.h"

#include "interfaces/textlookup.h"
#include "platform/serialport.h"
#include "platform/vb.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/simtripunit.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <array>
#include <functional>
#include <vector>

using testsupport::SimTripUnit;
using testsupport::waitUntil;

namespace {

struct Texts : ITextLookup {
    QString GetResourceText(const QString& object, int number) override
    {
        return QStringLiteral("%1 text %2").arg(object).arg(number);
    }
};

class LinkTest : public ::testing::Test {
protected:
    testsupport::MessageRecorder boxes;
    Texts texts;
    SimTripUnit sim;
    clsLSCom link;
    QList<ComState> states;
    QList<LSBlockMatrix> cycles;
    int commandAcks = 0;
    QList<bool> updateAcks;
    QList<quint8> dropped;
    QList<bool> droppedRefused;  // for each dropped command: refused (else not confirmed)

    void SetUp() override
    {
        sim.setReplyTimeoutMs(250);
        QObject::connect(&link, &clsLSCom::OnCommState2, [this](ComState s) { states << s; });
        QObject::connect(&link, &clsLSCom::Datenuebernahme, [this](LSBlockMatrix& m) { cycles << m; });
        QObject::connect(&link, &clsLSCom::KommandoErteilt, [this](bool ok) { commandAcks += ok ? 1 : 0; });
        QObject::connect(&link, &clsLSCom::DatenUebergeben, [this](bool ok) { updateAcks << ok; });
        QObject::connect(&link, &clsLSCom::KommandoVerworfen, [this](quint8 c, bool refused) {
            dropped << c;
            droppedRefused << refused;
        });
        link.setDevicePath(sim.devicePath());
        link.setPortNr(3);
    }

    void TearDown() override { link.setCommState(false); }

    void startLink()
    {
        link.InitialisiereSendeBuffer();
        link.setCommState(true);
        ASSERT_EQ(states, QList<ComState>{comPortOpen});
        sim.start();
    }

    // Waits for n more cycles delivered to the owner.
    bool moreCycles(int n)
    {
        const int target = cycles.size() + n;
        return waitUntil([&] { return cycles.size() >= target; });
    }

    int opens() const { return int(states.count(comPortOpen)); }
};

TEST_F(LinkTest, HandshakeThenCyclesDeliverEveryBlockWithCheckAndEcho)
{
    sim.setIdentification(0x123456, 0x05, 0x2A, 0x49, 0x12, 0x21);
    sim.setCurrents(100, 200, 300, 0, 7);
    sim.setStatusBytes({0xFF, 0x00, 0xFF, 0xFF});  // 0xFF must pass the port untouched
    EXPECT_FALSE(link.CommState());
    startLink();
    ASSERT_TRUE(moreCycles(2));
    EXPECT_TRUE(link.CommState());
    EXPECT_EQ(sim.handshakes(), 1);
    EXPECT_EQ(sim.blocksRejected(), 0) << "every check byte was echoed";

    const LSBlockMatrix& m = cycles.last();
    for (int b = 0; b < 16; ++b)
        EXPECT_EQ(m[b][0], SimTripUnit::header(b)) << "block " << b;
    EXPECT_EQ(m[0], (LSBlockRow{0x80, 100, 0, 200, 0}));
    EXPECT_EQ(m[14], (LSBlockRow{0x8E, 0x12, 0x34, 0x56, 0x05}));
    EXPECT_EQ(m[11], (LSBlockRow{0x8B, 0xFF, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(m[15], (LSBlockRow{0x8F, 0x2A, 0x49, 0x12, 0x21}));
    EXPECT_EQ(opens(), 1) << "no re-initialisation";
}

// A clean line to units that keep their own order and selection of blocks, with new pages handed
// over in every cycle (the update end cuts a block in): every block the unit sent whole goes up in
// its cycle, whether the unit begins a cut block again or gives it up, and none is refused.
TEST_F(LinkTest, EveryBlockAUnitSendsGoesUpWhateverItsOrderOrPattern)
{
    using Script = std::function<void(SimTripUnit&)>;
    const std::pair<const char*, Script> cases[] = {
        {"14 and 15 first, then 0 to 13", [](SimTripUnit& s) { s.setCycleBlocks({14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}); }},
        {"what changes fast first", [](SimTripUnit& s) { s.setCycleBlocks({0, 1, 2, 10, 11, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15}); }},
        {"block 11 in every second cycle", [](SimTripUnit& s) { s.sendOnlyEvery({11}, 2); }},
        {"8 left out in one cycle, 9 in the next", [](SimTripUnit& s) {
             s.setCyclePatterns({{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}});
         }},
        {"the block an update end cut given up", [](SimTripUnit& s) { s.setGiveUpCutBlock(true); }},
        {"given up, fast blocks first, 11 every second cycle", [](SimTripUnit& s) {
             s.setGiveUpCutBlock(true);
             s.setCycleBlocks({0, 1, 2, 10, 11, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15});
             s.sendOnlyEvery({11}, 2);
         }},
    };
    for (const auto& [name, script] : cases) {
        SCOPED_TRACE(name);
        SimTripUnit unit;
        unit.setReplyTimeoutMs(250);
        script(unit);
        clsLSCom l;
        int refused = 0;
        std::array<int, 16> taken{};
        QStringList lost;
        int delivered = 0;
        LSPageMatrix pages{};
        for (int p = 0; p < 8; ++p)
            pages[p] = {quint8(0x10 + p), 0, 0, 0, 0};
        QObject::connect(&l, &clsLSCom::BloeckeVerworfen, [&](int n) { refused += n; });
        QObject::connect(&l, &clsLSCom::Datenuebernahme, [&](LSBlockMatrix& m) {
            ++delivered;
            for (int n = 0; n < 16; ++n) {
                taken[n] += m[n][0] != 0 ? 1 : 0;
                // The unit has its echo of every block of this cycle: each went up.
                if (taken[n] != unit.blocksEchoed(n))
                    lost << QStringLiteral("cycle %1 block %2").arg(delivered).arg(n);
            }
            ++pages[5][1];
            l.AktualisiereSendedaten(pages);
        });
        l.setDevicePath(unit.devicePath());
        l.setCommState(true);
        unit.start();
        ASSERT_TRUE(waitUntil([&] { return delivered >= 16; }));
        l.setCommState(false);
        EXPECT_EQ(refused, 0);
        EXPECT_TRUE(lost.isEmpty()) << lost.join(QStringLiteral(", ")).toStdString();
        EXPECT_GE(unit.updateEnds(), 8) << "update ends cut blocks in";
        EXPECT_EQ(unit.handshakes(), 1);
        EXPECT_EQ(unit.blocksRejected(), 0);
    }
}

TEST_F(LinkTest, PagesRotateZeroOneTwoFiveSixSeven)
{
    startLink();
    ASSERT_TRUE(moreCycles(2));
    const QList<int> order = sim.pageOrder().mid(0, 18);
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 5, 6, 7, 0, 1, 2, 5, 6, 7, 0, 1, 2, 5, 6, 7}));
    EXPECT_EQ(sim.receivedPages()[6], (SimTripUnit::Row{0x16, 0, 0, 0, 0}));
}

TEST_F(LinkTest, SettingsUpdateSendsPagesThreeAndFourThenEndsTheUpdate)
{
    sim.setSettings({1, 1, 1, 1, 1, 1, 1, 0});
    startLink();
    ASSERT_TRUE(moreCycles(1));

    LSPageMatrix pages{};
    for (int p = 0; p < 8; ++p)
        pages[p] = {quint8(0x10 + p), 0, 0, 0, 0};
    pages[3] = {0x13, 4, 5, 6, 7};
    pages[4] = {0x14, 2, 3, 1, 3};
    pages[6] = {0x16, 12, 24, 12, 26};
    pages[7] = {0x17, 0x12, 0x34, 0x56, ParamsChangedWithSW};
    sim.clearPageOrder();
    link.AktualisiereSendedaten(pages);
    EXPECT_EQ(pages[7][4], ParamsNotChanged);

    ASSERT_TRUE(waitUntil([&] { return !updateAcks.isEmpty(); }));
    EXPECT_EQ(updateAcks, QList<bool>{true});
    EXPECT_EQ(sim.updatesApplied(), 1);
    EXPECT_EQ(sim.settings(), (SimTripUnit::Settings{4, 5, 6, 7, 2, 3, 1, 3}));
    EXPECT_EQ(sim.pageOrder().count(3), 1);
    EXPECT_EQ(sim.pageOrder().count(4), 1);
    EXPECT_EQ(sim.receivedPages()[6], (SimTripUnit::Row{0x16, 12, 24, 12, 26}));
    EXPECT_EQ(sim.receivedPages()[7], (SimTripUnit::Row{0x17, 0x12, 0x34, 0x56, 0})) << "the marker never goes on the wire";

    // The trip unit reports the new settings in its next cycles; pages 3 and 4 do not come again.
    ASSERT_TRUE(moreCycles(2));
    EXPECT_EQ(cycles.last()[12], (LSBlockRow{0x8C, 4, 5, 6, 7}));
    EXPECT_EQ(cycles.last()[13][1], 2);
    EXPECT_EQ(sim.pageOrder().count(3), 1);
    EXPECT_EQ(updateAcks.size(), 1);
    EXPECT_EQ(opens(), 1);
}

TEST_F(LinkTest, TripCommandIsAcknowledgedAndReportedInTheNextCycle)
{
    startLink();
    ASSERT_TRUE(moreCycles(1));
    EXPECT_EQ(cycles.last()[10][3] & 0x20, 0);
    link.SendeKommando(0x35);
    ASSERT_TRUE(waitUntil([&] { return commandAcks == 1; }));
    EXPECT_EQ(sim.commands(), QList<quint8>{0x35});
    ASSERT_TRUE(moreCycles(2));
    EXPECT_EQ(cycles.last()[10][3] & 0x20, 0x20);
    EXPECT_EQ(commandAcks, 1);
    EXPECT_TRUE(dropped.isEmpty());
}

TEST_F(LinkTest, ModeAndPageCommandsSwitchToDiagnosisPages)
{
    sim.setDiagnosisBlock(2, 0, {8, 3, 1, 7});
    startLink();
    ASSERT_TRUE(moreCycles(1));
    // Start diagnosis mode; the page command follows from the acknowledgement handler.
    QObject::connect(&link, &clsLSCom::KommandoErteilt, [&](bool) {
        if (sim.mode() == 1 && sim.diagnosisPage() != 2)
            link.SendeKommando(0x26);
    });
    link.SendeKommando(0x28);
    ASSERT_TRUE(waitUntil([&] { return commandAcks == 2; }));
    ASSERT_TRUE(moreCycles(2));
    EXPECT_EQ(cycles.last()[13][4] & 0xF0, 0x10 | (2 << 5));
    EXPECT_EQ(cycles.last()[0], (LSBlockRow{0x80, 8, 3, 1, 7}));
}

TEST_F(LinkTest, RefusedCommandIsResentUntilAcknowledged)
{
    startLink();
    ASSERT_TRUE(moreCycles(1));
    sim.refuseNext(3);
    link.SendeKommando(0x35);
    ASSERT_TRUE(waitUntil([&] { return commandAcks == 1; }));
    EXPECT_EQ(sim.commands(), (QList<quint8>{0x35, 0x35, 0x35, 0x35}));
    ASSERT_TRUE(moreCycles(1));
    EXPECT_EQ(opens(), 1) << "three refusals do not re-initialise";

    // Stray refusals of earlier commands do not count against a later one.
    sim.refuseNext(3);
    link.SendeKommando(0x35);
    ASSERT_TRUE(waitUntil([&] { return commandAcks == 2; }));
    EXPECT_EQ(opens(), 1);
    EXPECT_TRUE(dropped.isEmpty());
}

TEST_F(LinkTest, CommandRefusedTooOftenIsReportedAndTheLinkRecovers)
{
    startLink();
    ASSERT_TRUE(moreCycles(1));
    sim.refuseNext(4);
    link.SendeKommando(0x35);
    ASSERT_TRUE(waitUntil([&] { return !dropped.isEmpty(); }));
    EXPECT_EQ(dropped, QList<quint8>{0x35});
    EXPECT_EQ(droppedRefused, QList<bool>{true});
    EXPECT_EQ(opens(), 2) << "re-initialised: port closed and opened again";
    EXPECT_EQ(commandAcks, 0);
    // The trip unit starts over and cycles flow again.
    ASSERT_TRUE(moreCycles(1));
    EXPECT_EQ(sim.handshakes(), 2);
}

TEST_F(LinkTest, WatchdogReinitialisesASilentLink)
{
    startLink();
    ASSERT_TRUE(moreCycles(1));
    sim.setSilent(true);
    ASSERT_TRUE(waitUntil([&] { return opens() == 2; }));
    EXPECT_FALSE(link.CommState()) << "back in state 0, waiting for the trip unit";
    EXPECT_EQ(link.protocol().state(), LSBlockProtocol::WaitConnect);
    sim.setSilent(false);
    ASSERT_TRUE(moreCycles(1));
    EXPECT_EQ(sim.handshakes(), 2);
    EXPECT_TRUE(link.CommState());
}

TEST_F(LinkTest, WatchdogIsArmedAfterEachAnswerAndItsExpiryReinitialises)
{
    startLink();
    ASSERT_TRUE(moreCycles(1));
    EXPECT_TRUE(link.watchdogActive());
    EXPECT_EQ(link.watchdogInterval(), 500);
    // The expiry, without waiting for it.
    link.watchdogExpired();
    EXPECT_EQ(opens(), 2);
    EXPECT_EQ(link.protocol().state(), LSBlockProtocol::WaitConnect);
    EXPECT_FALSE(link.watchdogActive()) << "armed again only by the next answer";
    ASSERT_TRUE(waitUntil([&] { return sim.handshakes() == 2; }));
    ASSERT_TRUE(moreCycles(1));
}

// The program stalls (a loaded machine does not schedule it) for longer than the reply limit
// right after the link has sent its answer to a cycle: the trip unit's reply, sent or due
// meanwhile, still counts, and the link stays online without a restart.
TEST_F(LinkTest, AReplyThatWaitsWhileTheProgramIsStalledCounts)
{
    sim.setReplyTimeoutMs(5000);  // the trip unit itself rides out the stall
    startLink();
    ASSERT_TRUE(moreCycles(1));
    int stalls = 0;
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(&link, &clsLSCom::Datenuebernahme, &listening, [&](LSBlockMatrix&) {
        if (stalls < 3) {
            ++stalls;
            QThread::msleep(LSBlockProtocol::ReplyTimeoutMs + 300);
        }
    });
    ASSERT_TRUE(moreCycles(5));
    EXPECT_EQ(stalls, 3);
    EXPECT_EQ(opens(), 1) << "no restart";
    EXPECT_EQ(sim.handshakes(), 1);
    EXPECT_TRUE(link.CommState());
}

// A restart in the middle of a cycle hands up nothing of that cycle, and the start of a new link
// nothing of the link before.
TEST_F(LinkTest, ARestartHandsUpNothingOfTheCycleItCutsShort)
{
    startLink();
    ASSERT_TRUE(moreCycles(1));
    // Some blocks of the next cycle are in.
    ASSERT_TRUE(waitUntil([&] { return link.protocol().cycleData()[5][0] != 0 && link.protocol().cycleData()[15][0] == 0; }));
    sim.setSilent(true);
    const int before = int(cycles.size());
    link.watchdogExpired();
    EXPECT_EQ(cycles.size(), before);
    EXPECT_EQ(opens(), 2);

    // Blocks of a link that was stopped do not reach the next one.
    sim.setSilent(false);
    ASSERT_TRUE(waitUntil([&] { return link.protocol().cycleData()[5][0] != 0 && link.protocol().cycleData()[15][0] == 0; }));
    link.setCommState(false);
    sim.setSilent(true);
    const int stopped = int(cycles.size());
    link.setCommState(true);
    testsupport::spin(50);
    EXPECT_EQ(cycles.size(), stopped);
}

TEST_F(LinkTest, FaultsTheLinkRidesOutWithoutReinitialising)
{
    startLink();
    ASSERT_TRUE(moreCycles(1));

    auto missingHeaders = [](const LSBlockMatrix& m) {
        int n = 0;
        for (const auto& row : m)
            n += row[0] == 0 ? 1 : 0;
        return n;
    };

    int refused = 0;
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(&link, &clsLSCom::BloeckeVerworfen, &listening, [&](int count) { refused += count; });
    // A bad check byte: its cycle goes up without that block and its neighbours (the block before
    // and the two that pass after it: the bytes may have been out of step there), the next cycles
    // go up complete.
    int from = cycles.size();
    sim.badCheckNext(1);
    ASSERT_TRUE(waitUntil([&] { return sim.blocksRejected() == 1; }));
    ASSERT_TRUE(moreCycles(2));
    EXPECT_GE(refused, 2);
    EXPECT_LE(refused, 4);
    QList<int> missing;
    for (const auto& c : cycles.mid(from))
        missing << missingHeaders(c);
    EXPECT_EQ(missing.count(0), missing.size() - 1) << "one cycle lost blocks";
    EXPECT_EQ(*std::max_element(missing.cbegin(), missing.cend()), refused);

    // Garbage between blocks: the blocks it upsets are dropped, then cycles are complete again.
    sim.injectGarbage(QByteArray::fromHex("55aa5a"));
    ASSERT_TRUE(moreCycles(3));
    EXPECT_EQ(missingHeaders(cycles.last()), 0);

    // Answers slower than usual but inside the watchdog time.
    sim.slowNext(3, 300);
    ASSERT_TRUE(moreCycles(2));
    EXPECT_EQ(missingHeaders(cycles.last()), 0);

    EXPECT_EQ(opens(), 1) << "no re-initialisation";
    EXPECT_EQ(sim.handshakes(), 1);
}

TEST_F(LinkTest, SixConnectBytesRestartTheLink)
{
    startLink();
    ASSERT_TRUE(moreCycles(1));
    sim.sendRestartBlock();
    ASSERT_TRUE(waitUntil([&] { return sim.handshakes() == 2; }));
    EXPECT_EQ(opens(), 2);
    ASSERT_TRUE(moreCycles(1));
}

TEST_F(LinkTest, UnplugReportsOnceAndReconnectWorks)
{
    startLink();
    ASSERT_TRUE(moreCycles(1));
    sim.unplug();
    ASSERT_TRUE(waitUntil([&] { return states.contains(comPortError); }));
    testsupport::spin(1200);  // longer than the watchdog: nothing more happens
    EXPECT_EQ(states.count(comPortError), 1);
    EXPECT_FALSE(link.portOpen());
    EXPECT_FALSE(link.watchdogActive());

    sim.replug();
    link.setDevicePath(sim.devicePath());
    const int before = opens();
    link.setCommState(true);
    EXPECT_EQ(opens(), before + 1);
    ASSERT_TRUE(moreCycles(2));
}

TEST_F(LinkTest, BoxesAskedForInsideAStepAreShownAfterItInOrder)
{
    // A handler of the data layer shows boxes from inside a received cycle. A modal box there
    // would run an event loop under the half-finished step; the boxes are queued, shown after
    // the step in the order they were asked for, and the exchange goes on while one is open.
    struct StepRecorder : testsupport::MessageRecorder {
        SimTripUnit* sim = nullptr;
        QList<bool> shownInStep;
        int cyclesWhileOpen = 0;

    protected:
        int showBox(const QString& prompt, int style, const QString& title) override
        {
            shownInStep << MessageService::inStep();
            const int before = sim->cycles();
            testsupport::waitUntil([&] { return sim->cycles() > before; }, 60000);
            cyclesWhileOpen += sim->cycles() - before;
            return MessageRecorder::showBox(prompt, style, title);
        }
    } recorder;
    recorder.sim = &sim;

    QList<int> answersInStep;
    int recordedInStep = -1;
    QObject listening;
    QObject::connect(&link, &clsLSCom::Datenuebernahme, &listening, [&](LSBlockMatrix&) {
        if (!answersInStep.isEmpty())
            return;
        answersInStep << MsgBox(QStringLiteral("first"), vb::vbYesNo | vb::vbDefaultButton2, QStringLiteral("A"));
        MessageService::instance().showError(QStringLiteral("B"), 11, QStringLiteral("second"));
        answersInStep << MsgBox(QStringLiteral("third"), vb::vbOKCancel, QStringLiteral("C"));
        recordedInStep = recorder.count();
    });
    startLink();
    ASSERT_TRUE(waitUntil([&] { return recorder.count() == 3; }));
    EXPECT_EQ(recordedInStep, 0) << "nothing shown inside the step";
    EXPECT_EQ(answersInStep, (QList<int>{vb::vbNo, vb::vbOK})) << "a queued box answers with its default button";
    EXPECT_EQ(recorder.shownInStep, (QList<bool>{false, false, false}));
    QStringList order;
    for (const auto& m : recorder.messages())
        order << m.title + QLatin1Char(':') + m.text;
    EXPECT_EQ(order, (QStringList{QStringLiteral("A:first"), QStringLiteral("B:Error(11): second"), QStringLiteral("C:third")}));
    EXPECT_GT(recorder.cyclesWhileOpen, 0) << "the trip unit is served while a box is open";
    EXPECT_EQ(MessageService::queuedBoxes(), 0);
    EXPECT_EQ(opens(), 1);
}

TEST_F(LinkTest, ReplyWatchdogNeverFiresBeforeItsInterval)
{
    // A trip unit answering late but inside the 500 ms is served: the watchdog must not fire
    // early. Each run arms it with a handshake byte and times its expiry (the re-open).
    link.setCommState(true);
    QList<qint64> elapsed;
    for (int run = 0; run < 5; ++run) {
        const int before = opens();
        // Timed from before the byte that arms the watchdog, so the measured time is never shorter
        // than the watchdog's own.
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(link.processInput(QByteArray(1, char(LSBlockProtocol::ByteConnect))), QByteArray(1, char(LSBlockProtocol::ByteConnectReply)));
        ASSERT_TRUE(waitUntil([&] { return opens() == before + 1; }));
        elapsed << timer.elapsed();
    }
    for (qint64 ms : elapsed)
        EXPECT_GE(ms, LSBlockProtocol::ReplyTimeoutMs) << ::testing::PrintToString(elapsed);
}

TEST_F(LinkTest, ParityErrorAbandonsTheBlockDiscardsWaitingBytesAndWaitsLonger)
{
    // A pseudo-terminal cannot make parity errors; the port is handed the driver's mark for one
    // (0xFF 0x00 x) as if it had been read, and raises its parity event on the open pty.
    QStringList traces;
    QObject listening;
    QObject::connect(&link, &clsLSCom::Trace, &listening, [&](const QString& t) { traces << t; });
    link.setCommState(true);
    // Handshake and the first two bytes of a block; the trip unit (not started) stays quiet.
    link.processInput(QByteArray::fromHex("010a8001"));
    ASSERT_EQ(link.protocol().state(), LSBlockProtocol::Blocks);
    ASSERT_EQ(link.protocol().byteIndex(), 2);
    traces.clear();

    QElapsedTimer timer;
    timer.start();
    link.port().receiveMarkedBytes(QByteArray::fromHex("ff004102"));
    EXPECT_EQ(link.protocol().byteIndex(), 0) << "the block in progress is given up";
    EXPECT_EQ(link.protocol().state(), LSBlockProtocol::Blocks);
    EXPECT_TRUE(traces.contains(QStringLiteral("clsLSCom() -> AlarmEmpfangen() -> Aufruf")));
    EXPECT_TRUE(traces.contains(QStringLiteral("clsLSCom() -> ExitAlarm"))) << "waiting bytes were discarded";
    for (const QString& t : traces)
        EXPECT_FALSE(t.startsWith(QStringLiteral("Byte= "))) << "a discarded byte was evaluated: " << t.toStdString();
    EXPECT_EQ(link.port().InBufferCount(), 0);
    EXPECT_TRUE(link.watchdogActive());
    EXPECT_EQ(link.watchdogInterval(), LSBlockProtocol::ParityTimeoutMs);

    // Nothing more comes: the longer watchdog re-initialises, never before its interval.
    ASSERT_TRUE(waitUntil([&] { return opens() == 2; }));
    EXPECT_GE(timer.elapsed(), LSBlockProtocol::ParityTimeoutMs);
    EXPECT_EQ(link.protocol().state(), LSBlockProtocol::WaitConnect);

    // With the trip unit talking, a parity error costs at most the block it hit.
    sim.start();
    ASSERT_TRUE(moreCycles(1));
    link.port().receiveMarkedBytes(QByteArray::fromHex("ff0041"));
    ASSERT_TRUE(moreCycles(3));
    EXPECT_EQ(opens(), 2) << "the link rides the parity error out";
}

TEST_F(LinkTest, CommandLostWithTheLineIsReportedAsNotConfirmedNotAsRefused)
{
    startLink();
    ASSERT_TRUE(moreCycles(1));

    struct Case {
        const char* name;
        std::function<void()> loseTheLine;
    };
    const Case cases[] = {
        {"watchdog", [] {}},
        {"unplug", [&] { sim.unplug(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dropped.clear();
        droppedRefused.clear();
        sim.setSilent(true);
        testsupport::spin(50);  // bytes already on the line are answered first
        link.SendeKommando(0x35);
        c.loseTheLine();
        ASSERT_TRUE(waitUntil([&] { return !dropped.isEmpty(); }));
        EXPECT_EQ(dropped, QList<quint8>{0x35});
        EXPECT_EQ(droppedRefused, QList<bool>{false});
        EXPECT_TRUE(sim.commands().isEmpty()) << "the trip unit never saw it";
        EXPECT_EQ(commandAcks, 0);
    }
}

// What a link left pending when it ended (a command queued after its line was lost, a settings
// update on the wire when it was stopped) belongs to that link: a new link, here to another trip
// unit, starts without it and reports nothing of it.
TEST_F(LinkTest, ANewLinkStartsWithoutWhatTheEndedLinkLeftPending)
{
    startLink();
    ASSERT_TRUE(moreCycles(1));
    sim.unplug();
    ASSERT_TRUE(waitUntil([&] { return states.contains(comPortError); }));
    link.SendeKommando(0x26);  // queued on the dead link
    link.setCommState(false);

    testsupport::SimTripUnit next;
    next.setReplyTimeoutMs(250);
    link.setDevicePath(next.devicePath());
    states.clear();
    link.InitialisiereSendeBuffer();
    link.setCommState(true);
    ASSERT_EQ(states, QList<ComState>{comPortOpen});
    next.start();
    const int before = int(cycles.size());
    ASSERT_TRUE(waitUntil([&] { return cycles.size() >= before + 3; }));
    EXPECT_TRUE(dropped.isEmpty()) << "a command of the ended link was reported";
    EXPECT_TRUE(updateAcks.isEmpty());
    EXPECT_TRUE(next.commands().isEmpty()) << "a command of the ended link went to the new trip unit";
    EXPECT_EQ(next.mode(), 0);
    EXPECT_FALSE(link.protocol().commandPending());

    // The new link reports its own losses as before.
    next.setSilent(true);
    testsupport::spin(50);
    link.SendeKommando(0x35);
    ASSERT_TRUE(waitUntil([&] { return !dropped.isEmpty(); }));
    EXPECT_EQ(dropped, QList<quint8>{0x35});
    EXPECT_EQ(droppedRefused, QList<bool>{false});
}

TEST_F(LinkTest, StopFromInsideAHandlerClosesAtOnce)
{
    QObject::connect(&link, &clsLSCom::Datenuebernahme, [&](LSBlockMatrix&) { link.setCommState(false); });
    startLink();
    ASSERT_TRUE(waitUntil([&] { return states.contains(comPortClose); }));
    testsupport::spin(800);
    EXPECT_EQ(states, (QList<ComState>{comPortOpen, comPortClose}));
    EXPECT_FALSE(link.portOpen());
    EXPECT_EQ(cycles.size(), 1);
}

TEST_F(LinkTest, StartRules)
{
    // A port held by another program, or one whose device is missing: the box names the port, its
    // device and the reason; the owner hears comPortError.
    link.setobKyrResText(&texts);
    {
        SerialPort other;
        other.setDevicePath(sim.devicePath());
        other.setPortOpen(true);
        link.setCommState(true);
        EXPECT_EQ(states, QList<ComState>{comPortError});
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Kyr-Uvo-Soft"));
        EXPECT_EQ(boxes.messages()[0].text,
                  QStringLiteral("COM3 (%1): Tessik text 9301\r\nTessik text 9302").arg(sim.devicePath()));
    }
    states.clear();
    const QString missing = sim.devicePath() + QStringLiteral("-unplugged");
    link.setDevicePath(missing);
    link.setCommState(true);
    EXPECT_EQ(states, QList<ComState>{comPortError});
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.messages()[1].text, QStringLiteral("COM3 (%1): Tessik text 9300").arg(missing));
    link.setDevicePath(sim.devicePath());
    states.clear();
    link.setCommState(true);
    EXPECT_EQ(states, QList<ComState>{comPortOpen});
    link.setCommState(true);  // already open: nothing happens
    EXPECT_EQ(states, QList<ComState>{comPortOpen});
    link.setCommState(false);
    EXPECT_EQ(states, (QList<ComState>{comPortOpen, comPortClose}));
}

TEST_F(LinkTest, StartForgetsTheSettingsRequestOfTheLastConnection)
{
    sim.setSettings({1, 1, 1, 1, 1, 1, 1, 0});
    LSPageMatrix pages{};
    for (int p = 0; p < 8; ++p)
        pages[p] = {quint8(0x10 + p), 0, 0, 0, 0};
    pages[3] = {0x13, 4, 5, 6, 7};
    pages[4] = {0x14, 2, 3, 1, 3};
    pages[7][4] = ParamsChangedWithSW;

    // Settings handed over, then the link is stopped before they went out.
    link.setCommState(true);
    link.AktualisiereSendedaten(pages);
    link.setCommState(false);

    // After the next start only pages without the marker are handed over: pages 3 and 4 stay
    // off the wire and the trip unit keeps its settings.
    link.setCommState(true);
    link.AktualisiereSendedaten(pages);
    sim.start();
    ASSERT_TRUE(waitUntil([&] { return !updateAcks.isEmpty(); }));
    ASSERT_TRUE(moreCycles(1));
    EXPECT_EQ(sim.pageOrder().count(3), 0);
    EXPECT_EQ(sim.pageOrder().count(4), 0);
    EXPECT_EQ(sim.settings(), (SimTripUnit::Settings{1, 1, 1, 1, 1, 1, 1, 0}));
}

TEST_F(LinkTest, TracesGoOutOnlyWhileSwitchedOn)
{
    QStringList traces;
    QStringList received;
    QObject listening;  // ends the connections with this test's locals
    QObject::connect(&link, &clsLSCom::Trace, &listening, [&](const QString& t) { traces << t; });
    QObject::connect(&link, &clsLSCom::TraceSenden, &listening, [&](const QString& t) { received << t; });
    link.setDebugmessage(false);
    startLink();
    ASSERT_TRUE(moreCycles(1));
    EXPECT_TRUE(traces.isEmpty());
    EXPECT_TRUE(received.isEmpty());

    link.setDebugmessage(true);
    ASSERT_TRUE(moreCycles(1));
    EXPECT_TRUE(traces.contains(QStringLiteral("DataToUser")));
    EXPECT_TRUE(traces.contains(QStringLiteral("clsLSCom() -> SendByte(Zeichen() As Byte) -> Aufruf")));
    EXPECT_GE(received.size(), 16);
    EXPECT_EQ(received.size() % 16, 0) << "one line per received block of each cycle";
}

} // namespace
