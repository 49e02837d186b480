// Link states over a stepped poll, the receive cycle, send pages and commands.

#include "datalayerfixture.h"

#include "platform/clock.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/pty.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

using namespace selvanetest;

namespace {

// The data layer linked to a silent pseudo-terminal; every link state and message is logged.
struct LinkTest : ::testing::Test {
    FakeDevInfo db;
    FakeTexts texts;
    testsupport::MessageRecorder boxes;
    testsupport::PtyPair pty;
    DataLayerProbe dl;
    QStringList events;

    LinkTest()
    {
        dl.setDebugmessage(false);
        dl.setobKyrInfo(&db);
        dl.setobKyrResText(&texts);
        dl.setiLanguage(1);
        dl.pCommunication()->setDevicePath(pty.slavePath());
        QObject::connect(&dl, &CDataLayer::OnLinkState, [this](LinkState s) { events << QStringLiteral("state %1").arg(int(s)); });
        QObject::connect(&dl, &CDataLayer::Message, [this](const QString& m) { events << QStringLiteral("message ") + m; });
    }
    ~LinkTest() override { dl.Unlink(); }

    // A cycle as the trip unit sends it again and again: taken whole (what changes rarely waits for
    // a second delivery that agrees).
    void cycle()
    {
        dl.mSchnittstelle_Datenuebernahme(DataLayerProbe::cycle({0, 13}));
        dl.mSchnittstelle_Datenuebernahme(DataLayerProbe::cycle({0, 13}));
    }

    // Runs silent poll ticks and returns the 1-based ticks at which something was raised.
    QMap<int, QStringList> silentTicks(int count)
    {
        QMap<int, QStringList> raised;
        for (int tick = 1; tick <= count; ++tick) {
            events.clear();
            dl.NewData();
            if (!events.isEmpty())
                raised[tick] = events;
        }
        return raised;
    }
};

const QString kTryConnect = QStringLiteral("state 1");
const QString kOnline = QStringLiteral("state 2");
const QString kComError = QStringLiteral("state -1");
const QString kOffline = QStringLiteral("state 0");
const QString kNeverRunningMessage = QStringLiteral("message DL33\r\nDL3 DL35");
const QString kLostMessage = QStringLiteral("message DL32\r\nDL34");

} // namespace

TEST_F(LinkTest, WithoutACycleTheTwelfthTickIsComErrorAndNothingBefore)
{
    dl.Link();
    EXPECT_EQ(events, QStringList({kTryConnect}));
    const auto raised = silentTicks(40);
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised.firstKey(), 12);
    EXPECT_EQ(raised.first(), QStringList({kComError, kNeverRunningMessage}));
}

TEST_F(LinkTest, CyclesThatStopGiveTryConnectThenComError)
{
    dl.Link();
    events.clear();
    cycle();
    EXPECT_EQ(events, QStringList({kOnline}));
    EXPECT_TRUE(dl.CommunicationRunning());
    QSignalSpy changed(&dl, &CDataLayer::OnDataChanged);
    dl.NewData();
    EXPECT_EQ(changed.count(), 1);

    const auto raised = silentTicks(40);
    ASSERT_EQ(raised.size(), 2);
    EXPECT_EQ(raised.value(6), QStringList({kTryConnect}));
    EXPECT_EQ(raised.value(12), QStringList({kComError, kLostMessage}));
}

TEST_F(LinkTest, ACycleAfterTryConnectIsOnlineAgainAndRestartsTheCountdowns)
{
    dl.Link();
    cycle();
    dl.NewData();
    EXPECT_EQ(silentTicks(7).keys(), QList<int>({6}));
    events.clear();
    cycle();
    EXPECT_EQ(events, QStringList({kOnline}));
    dl.NewData();
    const auto raised = silentTicks(12);
    EXPECT_EQ(raised.keys(), QList<int>({6, 12}));
}

TEST_F(LinkTest, LongSilenceDoesNotWrapTheCountdowns)
{
    dl.Link();
    cycle();
    dl.NewData();
    const auto raised = silentTicks(70000);
    EXPECT_EQ(raised.keys(), QList<int>({6, 12}));
}

TEST_F(LinkTest, StartValuesAtTheEdgesOfSixteenBits)
{
    struct Case { int16_t startwert; QList<int> ticks; int run; };
    const Case cases[] = {
        {0, {}, 200},                  // never reaches either countdown
        {20000, {20000, 32767}, 40000}, // twice the start value held at the highest 16-bit value
    };
    for (const Case& c : cases) {
        dl.setStartwert(c.startwert);
        dl.Link();
        cycle();
        dl.NewData();
        EXPECT_EQ(silentTicks(c.run).keys(), c.ticks) << c.startwert;
        dl.Unlink();
    }
}

TEST_F(LinkTest, PollDoesNothingWhenNotLinked)
{
    dl.NewData();
    dl.Link();
    dl.Unlink();
    events.clear();
    EXPECT_TRUE(silentTicks(30).isEmpty());
}

TEST_F(LinkTest, APortThatCannotOpenIsOffline)
{
    dl.pCommunication()->setDevicePath(QStringLiteral("/nonexistent/tty-selvane"));
    dl.Link();
    EXPECT_EQ(events, QStringList({kTryConnect, kOffline}));
    events.clear();
    EXPECT_TRUE(silentTicks(30).isEmpty());
}

TEST_F(LinkTest, ACycleWithoutBlocksIsNoCycle)
{
    dl.Link();
    events.clear();
    dl.mSchnittstelle_Datenuebernahme(CDataLayer::ReceiveMatrix{});
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(dl.CommunicationRunning());
}

TEST_F(LinkTest, BlockFlagsAccumulateUntilIdentifiedThenUntilTheNextEvaluation)
{
    dl.Link();
    bool any = false;
    CDataLayer::BlockFlags flags{};
    auto flagged = [&] {
        dl.IsBlockChanged(any, flags);
        QList<int> blocks;
        for (int b = 0; b < 16; ++b)
            if (flags[b])
                blocks << b;
        return blocks;
    };
    // Block 14 is taken from its second delivery (the first cycle, of a unit not yet known, is
    // not taken at all).
    dl.mSchnittstelle_Datenuebernahme(DataLayerProbe::cycle({0, 14}));
    dl.mSchnittstelle_Datenuebernahme(DataLayerProbe::cycle({0, 14}));
    dl.mSchnittstelle_Datenuebernahme(DataLayerProbe::cycle({1}));
    EXPECT_EQ(flagged(), QList<int>({0, 1, 14}));
    EXPECT_TRUE(any);
    EXPECT_EQ(dl.Empfangsdaten(14, 1), 14);

    // Identified: the flags are those of the cycles since the last evaluation, every one of them
    // (two cycles between two polls: the first one's blocks are evaluated as well).
    dl.set_m_bIdentificationData(true);
    dl.NewData();
    dl.set_m_bIdentificationData(true);
    dl.mSchnittstelle_Datenuebernahme(DataLayerProbe::cycle({5}));
    dl.mSchnittstelle_Datenuebernahme(DataLayerProbe::cycle({6}));
    EXPECT_EQ(flagged(), QList<int>({5, 6}));
    EXPECT_EQ(dl.Empfangsdaten(0, 0), 0x80);  // rows not in the cycle keep their bytes
}

// ---------------------------------------------------------------------------------------------
// Send pages

namespace {

// A clock that moves on by one millisecond each time it is read.
class SteppingClock : public Clock {
public:
    explicit SteppingClock(const QDateTime& start) : m_now(start) {}
    qint64 tickCount() const override { return 0; }
    QDateTime now() const override
    {
        const QDateTime t = m_now;
        m_now = m_now.addMSecs(1);
        return t;
    }

private:
    mutable QDateTime m_now;
};

struct ClockGuard {
    explicit ClockGuard(Clock* c) : previous(Clock::install(c)) {}
    ~ClockGuard() { Clock::install(previous); }
    Clock* previous;
};

QList<int> page(const DataLayerProbe& dl, int p)
{
    QList<int> bytes;
    for (int b = 0; b <= 4; ++b)
        bytes << dl.Sendedaten(p, b);
    return bytes;
}

} // namespace

TEST_F(LinkTest, ClockPagesComeFromOneReading)
{
    // The last millisecond of a year: a second reading would be in the next minute, hour and year.
    SteppingClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)));
    ClockGuard guard(&clock);
    dl.Link();
    dl.SetSendedaten(59);
    EXPECT_EQ(page(dl, 5), QList<int>({0x15, 0, 0, 59, 59}));
    EXPECT_EQ(page(dl, 6), QList<int>({0x16, 23, 31, 12, 26}));

    dl.SetSendedaten(300);  // no byte: reported, pages unchanged
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].title, "SetSendedaten");
    EXPECT_EQ(page(dl, 5), QList<int>({0x15, 0, 0, 59, 59}));
}

TEST_F(LinkTest, SettingsUpdateFillsThePagesAndHandsThemOverOnlyWhileRunning)
{
    SteppingClock clock(QDateTime(QDate(2009, 7, 4), QTime(9, 59, 59, 999)));
    ClockGuard guard(&clock);
    dl.Link();
    DeviceDataType dev = dl.DeviceData();
    dev.Seriennummer = 0x123456;
    dl.setDeviceData(dev);
    for (int p = 0; p <= 2; ++p)
        dl.setSendedaten(p, 2, 0xAA);
    ParameterType p{1, 2, 3, 4, 5, 6, 7, 3};
    dl.setNewParam(p);

    dl.SendParamUpdate();
    EXPECT_EQ(page(dl, 0), QList<int>({0x10, 0, 0, 0, 0}));
    EXPECT_EQ(page(dl, 2), QList<int>({0x12, 0, 0, 0, 0}));
    EXPECT_EQ(page(dl, 3), QList<int>({0x13, 1, 2, 3, 4}));
    EXPECT_EQ(page(dl, 4), QList<int>({0x14, 5, 6, 7, 3}));
    EXPECT_EQ(page(dl, 5), QList<int>({0x15, 0, 0, 59, 59}));
    EXPECT_EQ(page(dl, 6), QList<int>({0x16, 9, 4, 7, 9}));
    EXPECT_EQ(page(dl, 7), QList<int>({0x17, 0x12, 0x34, 0x56, 99}));  // not running: kept
    EXPECT_EQ(dl.NewParam(), ParameterType{});
    EXPECT_FALSE(dl.pCommunication()->protocol().newPagesWaiting());

    cycle();
    dl.setNewParam(p);
    dl.SendParamUpdate();
    const LSBlockProtocol& link = dl.pCommunication()->protocol();
    EXPECT_TRUE(link.newPagesWaiting());
    EXPECT_TRUE(link.parameterPagesRequested());
    EXPECT_EQ(dl.Sendedaten(7, 4), 0);  // the marker is consumed by the hand-over
    EXPECT_EQ(link.newSendPages()[3], (LSBlockRow{0x13, 1, 2, 3, 4}));
    EXPECT_EQ(link.newSendPages()[7], (LSBlockRow{0x17, 0x12, 0x34, 0x56, 0}));
}

TEST_F(LinkTest, PollSendHandsOverOnlyWhileRunning)
{
    dl.Link();
    dl.AktualisiereSendedaten();
    EXPECT_FALSE(dl.pCommunication()->protocol().newPagesWaiting());
    cycle();
    dl.AktualisiereSendedaten();
    EXPECT_TRUE(dl.pCommunication()->protocol().newPagesWaiting());
}

TEST_F(LinkTest, MatrixIndicesOutsideTheRangeAreRefused)
{
    dl.setSendedaten(8, 0, 5);
    EXPECT_EQ(dl.Sendedaten(8, 0), 0);
    EXPECT_EQ(dl.Empfangsdaten(0, 5), 0);
    ASSERT_EQ(boxes.count(), 3);
    EXPECT_EQ(boxes.messages()[0].title, "Sendedaten");
    EXPECT_EQ(boxes.messages()[0].text, "Parameters are out of Range (0 To 7, 0 To 4)");
    EXPECT_EQ(boxes.messages()[2].title, "Empfangsdaten");
    EXPECT_EQ(boxes.messages()[2].text, "Parameters are out of Range (0 To 15, 0 To 4)");
}

// ---------------------------------------------------------------------------------------------
// Mode and page requests between a cycle and the poll step

namespace {

// Only the firmware of the simulated trip unit (1.1.1) is supported.
class FirmwareDevInfo : public FakeDevInfo {
public:
    bool CheckParamFWVersion(const QString&, const QString& version) override { return version == QLatin1String("1.1.1"); }
};

// A full cycle of the QK2 trip unit reporting the given block 13 mode byte.
CDataLayer::ReceiveMatrix tripUnitCycle(uint8_t modeByte)
{
    CDataLayer::ReceiveMatrix m{};
    for (int b = 0; b < 16; ++b)
        m[b] = {static_cast<uint8_t>(0x80 | b), static_cast<uint8_t>(10 + b), 1, 2, 3};
    m[12] = {0x8C, 8, 1, 2, 3};
    m[13] = {0x8D, 4, 0, 0, modeByte};
    m[14] = {0x8E, 1, 2, 3, 2};     // serial 66051, transformer 2
    m[15] = {0x8F, 8, 0x49, 0, 0};  // type 8, firmware 1.1.1
    return m;
}

} // namespace

// A cycle that arrived before a new mode or page was requested is not evaluated as blocks of
// the new page: its rows are gone, and so must be its block flags.
TEST(PageRequest, ACycleStoredBeforeTheRequestIsNotDecodedFromTheClearedMatrix)
{
    struct Case {
        const char* name;
        uint8_t reported;  // block 13 byte 4
        Betriebsart mode;
        int16_t page;
        uint8_t command;
    };
    const Case cases[] = {
        {"data mode to diagnosis", 0x00, Diagnosemode, 0, CDataLayer::CmdStartDiagnosis},
        {"diagnosis page 1 to page 2", 0x10 | 1 << 5, Diagnosemode, 2, 0x26},
        {"diagnosis page 3 to data mode", 0x10 | 3 << 5, Datamode, 0, CDataLayer::CmdLeaveDiagnosis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareDevInfo db;
        FakeTexts texts;
        testsupport::MessageRecorder boxes;
        testsupport::PtyPair pty;
        QStringList messages;
        DataLayerProbe dl;
        dl.setDebugmessage(false);
        dl.setobKyrInfo(&db);
        dl.setobKyrResText(&texts);
        dl.setiLanguage(1);
        dl.pCommunication()->setDevicePath(pty.slavePath());
        QObject listening;  // ends before what its handler reaches
        QObject::connect(&dl, &CDataLayer::Message, &listening, [&](const QString& m) { messages << m; });
        QSignalSpy changed(&dl, &CDataLayer::OnDataChanged);

        // The trip unit is where it was asked to be, and its cycle has been evaluated.
        dl.Link();
        dl.SendPageCommand(c.reported & 0x10 ? Diagnosemode : Datamode, static_cast<int16_t>(c.reported >> 5));
        dl.mSchnittstelle_Datenuebernahme(tripUnitCycle(c.reported));
        dl.mSchnittstelle_Datenuebernahme(tripUnitCycle(c.reported));
        dl.NewData();
        ASSERT_EQ(changed.count(), 1);
        ASSERT_EQ(dl.DeviceData().strBaugruppe, "QK2 160A-QK");
        const ParameterType settings = dl.AktParam();
        const LS_DataType live = dl.AktDaten();
        const DiagnoseType diagnosis = dl.Diagnose();

        // The next cycle is stored, then the host asks for another mode or page before its poll.
        dl.mSchnittstelle_Datenuebernahme(tripUnitCycle(c.reported));
        dl.SendPageCommand(c.mode, c.page);
        dl.NewData();

        EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
        EXPECT_TRUE(dl.pCommunication()->portOpen());
        EXPECT_EQ(dl.pCommunication()->protocol().pendingCommand(), c.command);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(dl.AktParam(), settings);
        EXPECT_EQ(dl.AktDaten(), live);
        EXPECT_EQ(dl.Diagnose(), diagnosis);
        bool any = true;
        CDataLayer::BlockFlags flags{};
        dl.IsBlockChanged(any, flags);
        EXPECT_FALSE(any);
        EXPECT_EQ(flags, CDataLayer::BlockFlags{});
        dl.Unlink();
    }
}

TEST(SwitchCommands, PagesByTripUnitTypeFrameAndModule)
{
    struct Case {
        CommandNew command;
        int16_t type;
        int16_t frame;
        bool idn;
        QList<int> page3;
        QList<int> page4;
        bool marker;
    };
    // Switch positions Ir 1, Ii 2, Tr 3, Isd 4, Tsd 5, Idn 6, Tvdn 7, ParamByte 3; pages start at 9.
    const Case cases[] = {
        {SetSwitchValues, 1, 2, false, {0x13, 1, 2, 3, 4}, {0x14, 5, 9, 9, 9}, true},
        {SetSwitchValues, 0, 3, true, {0x13, 1, 2, 9, 4}, {0x14, 5, 6, 7, 3}, true},
        {SetSwitchValues, 5, 4, false, {0x13, 1, 2, 3, 4}, {0x14, 5, 9, 9, 3}, true},
        {SetSwitchValues, 4, 3, true, {0x13, 9, 9, 9, 9}, {0x14, 9, 6, 7, 9}, false},
        {SetSwitchValues, 4, 3, false, {0x13, 9, 9, 9, 9}, {0x14, 9, 9, 9, 9}, false},
        {SetMinValues, 2, 3, true, {0x13, 0, 0, 0, 0}, {0x14, 0, 0, 0, 1}, true},
        {SetMinValues, 0, 2, false, {0x13, 0, 0, 9, 0}, {0x14, 0, 9, 9, 9}, true},
    };
    testsupport::MessageRecorder boxes;
    for (const Case& c : cases) {
        DataLayerProbe dl;
        dl.setDebugmessage(false);
        for (int p = 3; p <= 4; ++p)
            for (int b = 1; b <= 4; ++b)
                dl.setSendedaten(p, b, 9);
        for (int p = 0; p < 8; ++p)
            dl.setSendedaten(p, 0, static_cast<uint8_t>(0x10 + p));
        DeviceDataType dev;
        dev.iGeraetetyp = c.type;
        dev.Baugroesse = c.frame;
        dev.bMitIdnModul = c.idn;
        dl.setDeviceData(dev);
        LS_DataType live;
        live.HW = ParameterType{1, 2, 3, 4, 5, 6, 7, 3};
        dl.setAktDaten(live);

        dl.SendCommandNew(c.command);  // handed over even without a running link
        const LSBlockProtocol& link = dl.pCommunication()->protocol();
        const auto row = [](const LSBlockRow& r) { return QList<int>(r.begin(), r.end()); };
        EXPECT_TRUE(link.newPagesWaiting());
        EXPECT_EQ(row(link.newSendPages()[3]), c.page3) << c.command << " type " << c.type;
        EXPECT_EQ(row(link.newSendPages()[4]), c.page4) << c.command << " type " << c.type;
        EXPECT_EQ(link.parameterPagesRequested(), c.marker) << c.command << " type " << c.type;
        EXPECT_EQ(dl.Sendedaten(7, 4), 0);
    }
    EXPECT_EQ(boxes.count(), 0);
}

TEST(TripCommand, GoesToTheLinkOrToTheSimulation)
{
    DataLayerProbe dl;
    dl.setDebugmessage(false);
    QSignalSpy demoTrip(&dl, &CDataLayer::OnTripCommandDemo);
    dl.SendCommandNew(SetToTrip);
    EXPECT_TRUE(dl.pCommunication()->protocol().commandPending());
    EXPECT_EQ(dl.pCommunication()->protocol().pendingCommand(), 0x35);
    EXPECT_EQ(demoTrip.count(), 0);

    DataLayerProbe demo;
    demo.setDebugmessage(false);
    demo.setDemoMode(true);
    QSignalSpy demoTrip2(&demo, &CDataLayer::OnTripCommandDemo);
    demo.SendCommandNew(SetToTrip);
    demo.SendCommandNew(SetSwitchValues);
    demo.SendCommandNew(SetMinValues);
    EXPECT_EQ(demoTrip2.count(), 1);
    EXPECT_FALSE(demo.pCommunication()->protocol().commandPending());
    EXPECT_FALSE(demo.pCommunication()->protocol().newPagesWaiting());
}

TEST(PageCommand, SelectsThePageCommandAndFollowsAnAcknowledgement)
{
    DataLayerProbe dl;
    dl.setDebugmessage(false);
    dl.setEmpfangsdaten(3, 1, 7);
    dl.SendPageCommand(Diagnosemode, 2);
    EXPECT_EQ(dl.mPageCommand, 0x26);
    EXPECT_EQ(dl.Empfangsdaten(3, 1), 0);  // another mode than reported: matrix cleared

    dl.SendPageCommand(Datamode, 7);
    EXPECT_EQ(dl.mPageCommand, 0x26);

    dl.SendPageCommand(Datamode, 0);
    dl.setEmpfangsdaten(3, 1, 7);
    dl.SendPageCommand(Datamode, 0);  // what the breaker reports: matrix kept
    EXPECT_EQ(dl.Empfangsdaten(3, 1), 7);
    EXPECT_EQ(dl.mPageCommand, 0x24);

    // An acknowledged command is followed by the page command while the page still differs.
    dl.SendPageCommand(Diagnosemode, 3);
    dl.mSchnittstelle_KommandoErteilt(true);
    EXPECT_EQ(dl.m_reportedPage, 3);
    EXPECT_EQ(dl.pCommunication()->protocol().pendingCommand(), 0x27);
    EXPECT_EQ(dl.Datensatznr(), 3);
}
