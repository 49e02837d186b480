// Demo mode in the device window: connect shows the simulation window with the demo data file's
// breaker, disconnect unloads it and the state comes back on the next connect.

#include "dwfixture.h"

#include "app/device_window/demosimulation.h"
#include "app/project/frmsimulation.h"
#include "breaker_data/cdatalayer.h"
#include "main_control/marvent.h"
#include "param_controls/kyrstromvalcontrol.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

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

TEST_F(DeviceWindowTest, WithoutAReadableDemoFileThePickedTypeIsSimulated)
{
    // The demo data file missing, or one in the user's folder that does not parse.
    struct Case {
        const char* name;
        const char* userFileText;  // nullptr: no file anywhere
    };
    const Case cases[] = {
        {"NoDemo.xml", nullptr},
        {"KyrDemo.xml", "<Kyr><unclosed>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        texts.set(QStringLiteral("Filename"), 19, QLatin1String(c.name));
        const QString userFile = dir.filePath(QStringLiteral("userdata/") + QLatin1String(c.name));
        if (c.userFileText) {
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("userdata"))));
            QFile f(userFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.userFileText);
        }
        boxes.clear();
        frmDialog& w = load();
        frmMain().setDemomode(true);
        w.obDataLayer()->setDemoMode(true);
        w.Connect();
        frmSimulation* simulation = demosimulation::Find(w);
        ASSERT_NE(simulation, nullptr);
        // One box that names the file.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.messages()[0].text.contains(QLatin1String(c.name))) << boxes.messages()[0].text.toStdString();
        boxes.clear();

        // The type the list shows is simulated from the start.
        ASSERT_GE(simulation->lstTypen()->count(), 2);
        EXPECT_EQ(simulation->demoType(), simulation->lstTypen()->currentText());
        w.DataPolling();
        ASSERT_TRUE(w.dataLayer()->CommunicationRunning());
        EXPECT_EQ(w.dataLayer()->DeviceData().strBaugruppe, simulation->lstTypen()->currentText());

        // Another type picked: the identification and the live pages show that breaker.
        const int other = simulation->lstTypen()->currentIndex() == 0 ? 1 : 0;
        simulation->lstTypen()->setCurrentIndex(other);
        const QString chosen = simulation->lstTypen()->itemText(other);
        for (int i = 0; i < 2; ++i)
            w.DataPolling();
        const CDataLayer& dl = *w.dataLayer();
        EXPECT_EQ(dl.DeviceData().strBaugruppe, chosen);
        EXPECT_TRUE(dl.AktDaten().DatenVorhanden);
        Marvent* control = w.mainControl();
        const auto text = [&](const char* name) {
            auto* box = control->findChild<QLineEdit*>(QLatin1String(name));
            return box ? box->text() : QString();
        };
        EXPECT_EQ(text("txtBaugruppe"), chosen);
        EXPECT_EQ(text("txtIn"), QString::number(dl.DeviceData().Iu) + QStringLiteral(" A"));
        EXPECT_EQ(text("txtSerialNo"), QString::number(simulation->GetSN(chosen)));

        auto* tree = control->findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
        ASSERT_NE(tree, nullptr);
        {
            // The iterator must go before the window that owns the tree.
            QTreeWidgetItemIterator it(tree);
            for (int i = 0; i < 3 && *it; ++i)
                ++it;
            tree->setCurrentItem(*it);
        }
        w.DataPolling();
        auto* current = control->findChild<KyrStromValControl*>(QStringLiteral("ctlKyrStromVal_0"));
        ASSERT_NE(current, nullptr);
        EXPECT_TRUE(current->absoluteText().endsWith(QStringLiteral(" A"))) << current->absoluteText().toStdString();
        auto* time = control->findChild<QLabel*>(QStringLiteral("txtZeit_0"));
        ASSERT_NE(time, nullptr);
        EXPECT_FALSE(time->text().isEmpty());
        EXPECT_EQ(boxes.count(), 0);

        w.Disconnect();
        w.Form_Unload();
        window.reset();
        QFile::remove(userFile);
    }
}
