// The firmware progress window: the address line and bar per record, hidden after the end
// record; the demo progress and its early end by a click; bound to a data layer, the demo update.

#include "ixo/firmwarewindow.h"

#include "ixo/datalayerixo.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using ixo::FirmwareWindow;

TEST(FirmwareWindow, FollowsTheRecordsOfAnUpdate)
{
    ixo::FirmwareImage image;
    FirmwareWindow window;
    image.setProgress(&window);
    ASSERT_FALSE(image.read(":10000000000102030405060708090A0B0C0D0E0F78\n:0400100010111213A6\n:00000001FF\n").rejected());
    bool first = true;
    image.GetNextRecord(first);
    first = false;
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.addressLine(), QStringLiteral("Adr: 16"));
    EXPECT_EQ(window.progressValue(), 16);
    EXPECT_EQ(window.progressMaximum(), 20);
    image.GetNextRecord(first);
    image.GetNextRecord(first); // checksum record
    EXPECT_EQ(window.addressLine(), QStringLiteral("Adr: 20"));
    EXPECT_TRUE(window.isVisible());
    image.GetNextRecord(first); // end record
    EXPECT_FALSE(window.isVisible());
}

TEST(FirmwareWindow, DemoProgressRunsTo65535ThenCloses)
{
    FirmwareWindow window;
    window.startDemo();
    EXPECT_FALSE(window.demoRunning()); // only in demo mode
    window.setDemoMode(true);
    window.startDemo();
    QSignalSpy closed(&window, &FirmwareWindow::unloaded);
    int ticks = 0;
    while (window.demoRunning() && ticks < 2000) {
        window.demoTick();
        ++ticks;
    }
    // 1023 steps of 64 and a last one of 63.
    EXPECT_EQ(ticks, 1024);
    EXPECT_EQ(window.addressLine(), QStringLiteral("Adr: 65535"));
    EXPECT_EQ(window.progressValue(), window.progressMaximum());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window.isVisible());
}

TEST(FirmwareWindow, ClickEndsTheDemoAtOnce)
{
    FirmwareWindow window;
    window.setDemoMode(true);
    window.startDemo();
    QSignalSpy closed(&window, &FirmwareWindow::unloaded);
    window.demoTick();
    EXPECT_EQ(window.addressLine(), QStringLiteral("Adr: 64"));
    window.endDemo();
    EXPECT_EQ(window.addressLine(), QStringLiteral("Adr: 65535"));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window.demoRunning());
    window.endDemo(); // nothing more once ended
    EXPECT_EQ(closed.count(), 1);
}

TEST(FirmwareWindow, BoundToADataLayerItShowsAndEndsTheDemoUpdate)
{
    testsupport::MessageRecorder boxes; // the update question is answered OK
    CDataLayerIxo layer;
    FirmwareWindow window;
    ixo::bindProgressWindow(layer, window);
    layer.setDemoMode(true);
    EXPECT_TRUE(window.DemoMode());
    QSignalSpy ready(&layer, &CDataLayerIxo::OnFWDownloadReady);

    layer.Firmware_Update(FW_Delete, QString());
    ASSERT_TRUE(testsupport::waitUntil([&] { return layer.bDemoFWDeleted(); }, 60000));
    layer.Firmware_Update(FW_Update, QStringLiteral("ixo_130_fw.hex"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isVisible(); }, 60000));
    EXPECT_TRUE(window.demoRunning());
    // A click on the picture ends the progress at once, and with it the update.
    window.endDemo();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(ready.count(), 2);
    EXPECT_EQ(ready[1][0].value<FWUpdateMode>(), FW_Update);
    EXPECT_FALSE(layer.bDemoFWDeleted());
}
