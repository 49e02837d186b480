// The data layer over a pseudo-terminal against the simulated trip unit, polled as the device
// window polls it.

#include "datalayerfixture.h"

#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/simtripunit.h"

#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

using namespace selvanetest;

namespace {

struct TripUnitTest : ::testing::Test {
    FakeDevInfo db;
    FakeTexts texts;
    testsupport::MessageRecorder boxes;
    testsupport::SimTripUnit sim;
    DataLayerProbe dl;
    QTimer poll;
    int tick = 0;
    QList<LinkState> states;
    QStringList messages;
    QStringList order;  // link states and messages as they were raised

    TripUnitTest()
    {
        dl.setDebugmessage(false);
        dl.setobKyrInfo(&db);
        dl.setobKyrResText(&texts);
        dl.setiLanguage(1);
        dl.setStartwert(32);
        QObject::connect(&dl, &CDataLayer::OnLinkState, [this](LinkState s) {
            states << s;
            order << QStringLiteral("state %1").arg(int(s));
        });
        QObject::connect(&dl, &CDataLayer::Message, [this](const QString& m) {
            messages << m;
            order << QStringLiteral("message");
        });

        sim.setIdentification(0x123456, 0x02, 0x08, 0x49, 0x00, 0x00);
        sim.setSettings({8, 1, 2, 3, 4, 0, 0, 1});
        sim.setCurrents(50, 52, 48, 0, 0);

        // The host's poll: every tick NewData, every second tick the clock and the send pages.
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            dl.NewData();
            if (++tick % 2 == 0) {
                dl.SetSendedaten(static_cast<int16_t>(QTime::currentTime().second()));
                dl.AktualisiereSendedaten();
            }
        });
    }
    ~TripUnitTest() override
    {
        poll.stop();
        dl.Unlink();
    }

    void linkOnline()
    {
        sim.start();
        dl.pCommunication()->setDevicePath(sim.devicePath());
        dl.Link();
        poll.start();
        ASSERT_TRUE(testsupport::waitUntil([&] { return dl.CommunicationRunning(); }, 60000));
        ASSERT_EQ(states.mid(0, 2), (QList<LinkState>{TryConnect, Online}));
        // The identification blocks are taken from their second delivery.
        ASSERT_TRUE(testsupport::waitUntil([&] { return dl.Empfangsdaten(14, 0) != 0; }, 60000));
        // The identification would fill this from block 14; the settings update echoes it.
        DeviceDataType dev = dl.DeviceData();
        dev.Seriennummer = 0x123456;
        dl.setDeviceData(dev);
    }

    QList<int> settingsBlocks() const
    {
        return {dl.Empfangsdaten(12, 1), dl.Empfangsdaten(12, 2), dl.Empfangsdaten(12, 3), dl.Empfangsdaten(12, 4),
                dl.Empfangsdaten(13, 1), dl.Empfangsdaten(13, 2), dl.Empfangsdaten(13, 3)};
    }
};

} // namespace

TEST_F(TripUnitTest, LinkSettingsUpdateAndTripCommand)
{
    linkOnline();
    EXPECT_EQ(dl.Empfangsdaten(14, 1), 0x12);
    EXPECT_EQ(dl.Empfangsdaten(15, 2), 0x49);
    EXPECT_EQ(dl.Empfangsdaten(0, 1), 50);

    // Settings update: pages 3 and 4 go out once, the update end is acknowledged and the trip unit
    // reports the new settings in its next cycles. It is handed over while no earlier update of
    // the poll is on the wire.
    const LSBlockProtocol& link = dl.pCommunication()->protocol();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !link.sendingNewPages() && !link.newPagesWaiting() && !link.updateEndPending(); }, 60000));
    dl.setNewParam(ParameterType{3, 2, 1, 4, 5, 6, 7, 1});
    dl.SendParamUpdate();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.updatesApplied() >= 1; }, 60000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return settingsBlocks() == QList<int>({3, 2, 1, 4, 5, 6, 7}); }, 60000));
    const auto pages = sim.receivedPages();
    EXPECT_EQ(pages[3], (testsupport::SimTripUnit::Row{0x13, 3, 2, 1, 4}));
    EXPECT_EQ(pages[4], (testsupport::SimTripUnit::Row{0x14, 5, 6, 7, 1}));
    EXPECT_EQ(pages[7], (testsupport::SimTripUnit::Row{0x17, 0x12, 0x34, 0x56, 0}));
    EXPECT_EQ(pages[6][3], QDate::currentDate().month());
    EXPECT_EQ(dl.NewParam(), ParameterType{});

    // The regular poll hands over pages without the marker: pages 3 and 4 are not sent again.
    sim.clearPageOrder();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.pageOrder().size() > 40; }, 60000));
    EXPECT_FALSE(sim.pageOrder().contains(3));
    EXPECT_FALSE(sim.pageOrder().contains(4));

    // Trip: the command replaces a page header, the trip unit acknowledges it and reports the trip.
    dl.SendCommandNew(SetToTrip);
    ASSERT_TRUE(testsupport::waitUntil([&] { return (dl.Empfangsdaten(10, 3) & 0x20) != 0; }, 60000));
    EXPECT_EQ(sim.commands(), QList<quint8>({0x35}));
    EXPECT_FALSE(link.commandPending());

    EXPECT_EQ(states, (QList<LinkState>{TryConnect, Online}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    EXPECT_EQ(boxes.count(), 0);

    dl.Unlink();
    EXPECT_EQ(states.last(), Offline);
}

TEST_F(TripUnitTest, AnUpdateTheTripUnitKeepsRefusingIsReported)
{
    linkOnline();
    const LSBlockProtocol& link = dl.pCommunication()->protocol();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !link.sendingNewPages() && !link.newPagesWaiting() && !link.updateEndPending(); }, 60000));
    sim.refuseNext(4);
    dl.setNewParam(ParameterType{3, 2, 1, 4, 5, 6, 7, 1});
    dl.SendParamUpdate();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !messages.isEmpty(); }, 60000));
    EXPECT_EQ(messages, QStringList({QStringLiteral("DL10500")}));
    EXPECT_EQ(sim.settings()[0], 8);  // the refused settings were not taken over
    EXPECT_FALSE(states.contains(ComError));
}

TEST_F(TripUnitTest, AnUnpluggedTripUnitIsAComErrorWithItsMessage)
{
    linkOnline();
    sim.unplug();
    ASSERT_TRUE(testsupport::waitUntil([&] { return states.contains(ComError); }, 60000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !messages.isEmpty(); }, 60000));
    EXPECT_EQ(messages.first(), "DL32\r\nDL34");
    // The host unlinks on the message that follows ComError: the state comes first.
    const int firstMessage = order.indexOf(QStringLiteral("message"));
    ASSERT_GT(firstMessage, 0);
    EXPECT_EQ(order[firstMessage - 1], QStringLiteral("state -1"));
}
