// Demo mode in the device window: connect shows the simulation window with the demo data file's
// breaker, disconnect unloads it and the state comes back on the next connect.

#include "dwfixture.h"

#include "app/device_window/demosimulation.h"
#include "app/project/frmsimulation.h"
#include "breaker_data/cdatalayer.h"

#include <QComboBox>
#include <QFile>

using namespace dwtest;

TEST_F(DeviceWindowTest, DemoConnectShowsTheSimulationAndDisconnectKeepsItsState)
{
    frmDialog& w = load();
    frmMain().setDemomode(true);
    w.obDataLayer()->setDemoMode(true);
    w.Connect();
    frmSimulation* simulation = demosimulation::Find(w);
    ASSERT_NE(simulation, nullptr);
    EXPECT_TRUE(simulation->isVisible());
    EXPECT_EQ(simulation->windowTitle(), QStringLiteral("Rahmen 323"));
    for (int i = 0; i < 2; ++i)
        w.DataPolling();
    EXPECT_EQ(boxes.count(), 0);
    ASSERT_TRUE(w.dataLayer()->CommunicationRunning());
    // The shipped file's breaker is presented as the trip unit.
    const QString shipped = w.dataLayer()->DeviceData().strBaugruppe;
    EXPECT_FALSE(shipped.isEmpty());
    EXPECT_EQ(shipped, simulation->demoType());

    // Another type, then disconnect: the window goes, and the file in the user's folder keeps it.
    const int other = simulation->lstTypen()->currentIndex() == 0 ? 1 : 0;
    simulation->lstTypen()->setCurrentIndex(other);
    const QString chosen = simulation->lstTypen()->itemText(other);
    w.DataPolling();
    w.Disconnect();
    EXPECT_EQ(demosimulation::Find(w), nullptr);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("userdata/KyrDemo.xml"))));

    w.Connect();
    ASSERT_NE(demosimulation::Find(w), nullptr);
    EXPECT_EQ(demosimulation::Find(w)->demoType(), chosen);
    EXPECT_EQ(boxes.count(), 0);
    w.Disconnect();
}
