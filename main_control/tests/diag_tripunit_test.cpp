// End to end: the real breaker data layer on a pseudo-terminal against the simulated trip unit,
// driven by a host poll as the device window drives it. The main control reads the diagnosis store
// page by page through the host, and the overview, the tree and the record pages show it; the
// live-data page shows the trip unit's currents before and after.

#include "main_control/ledbar4control.h"
#include "main_control/marvent.h"
#include "main_control/tests/fakes.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/simtripunit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include "param_controls/kyrstromvalcontrol.h"

using namespace maincontroltest;
using testsupport::SimTripUnit;

namespace {

// One breaker: type byte 8 with transformer code 2 is "QK2 160A-QK", I2t available.
class OneBreakerLookup : public testsupport::NullDeviceLookup {
public:
    // Choice lists per parameter, picked by index in GetValue; settings index 1 gives Ir "0.45",
    // Ii "3", Isd "2", Tr "2" and Tsd "50", as the record-2 checks expect.
    QMap<QString, QStringList> values{
        {QStringLiteral("Ir"), {"0.4", "0.45", "0.5", "0.55", "0.6", "0.65", "0.7", "0.75", "0.8", "0.85", "0.9", "0.95", "1"}},
        {QStringLiteral("Ii"), {"2", "3", "4", "5", "6", "7", "8", "10", "12"}},
        {QStringLiteral("Isd"), {"1.5", "2", "2.5", "3", "4", "5", "6", "8", "10"}},
        {QStringLiteral("Idn"), {"0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
        {QStringLiteral("Tr"), {"o.Bi.", "2", "4", "6", "10", "12.5", "15", "20", "30"}},
        {QStringLiteral("Tsd"), {"0", "50", "100", "150", "200", "250", "300", "400", "500"}},
        {QStringLiteral("Tvdn"), {"0", "100", "200", "300", "400", "500", "600", "700", "800"}},
    };
    // Each relative parameter's reference: Ir and Ii scale by In, Isd by Ir, so Isd index 1 reads
    // 2 × 0.45 × 160 = 144 A.
    QMap<QString, QString> depends{{QStringLiteral("Ir"), QStringLiteral("In")}, {QStringLiteral("Ii"), QStringLiteral("In")},
                                   {QStringLiteral("Isd"), QStringLiteral("Ir")}};
    // Units only for the parameters shown with an absolute value; Idn and Tvdn have none here.
    QMap<QString, QString> units{{QStringLiteral("Ir"), QStringLiteral("A")}, {QStringLiteral("Ii"), QStringLiteral("A")},
                                 {QStringLiteral("Isd"), QStringLiteral("A")}, {QStringLiteral("Tr"), QStringLiteral("s")},
                                 {QStringLiteral("Tsd"), QStringLiteral("ms")}};
    // Both currents are 160, the basis for 72 A from Ir 0.45 and 480 A from Ii 3.
    QMap<QString, QString> device{{QStringLiteral("Nennstrom"), QStringLiteral("160")},
                                  {QStringLiteral("Wandlerstrom"), QStringLiteral("160")},
                                  {QStringLiteral("Pole"), QStringLiteral("3")},
                                  {QStringLiteral("Norm"), QStringLiteral("IEC 60947-2")}};

    // An unknown name or an index outside the list yields an empty string, since QMap::value and
    // QStringList::value return defaults; a non-numeric index converts to 0 and picks the first
    // entry.
    QString GetValue(const QString&, const QString& name, const QString& index) override
    {
        return values.value(name).value(index.toInt());
    }
    QString GetType(const QString&, const QString& name) override
    {
        // A non-empty type only for parameters that have a unit and for I2T; every other name
        // reports no type.
        return (units.contains(name) || name == QLatin1String("I2T")) ? QStringLiteral("x") : QString();
    }
    QString GetDepends(const QString&, const QString& name) override { return depends.value(name); }
    QString GetUnit(const QString&, const QString& name) override { return units.value(name); }
    QString GetDevParam(const QString&, const QString& name) override { return device.value(name); }
    // Only this one key resolves to a type string; any other key gives an empty string.
    QString GetDevTypeStr(const QString& key) override
    {
        return key == QLatin1String("QK2-160-3P") ? QStringLiteral("QK2 160A-QK") : QString();
    }
    // Every parameter passes the firmware-version check, whatever versions are asked about.
    bool CheckParamFWVersion(const QString&, const QString&) override { return true; }
    QString GetMinVersion(const QString& key) override
    {
        // Answers only the type-8 and transformer-2 keys named in the class comment; anything else
        // is empty.
        return key == QLatin1String("typ_8") ? QStringLiteral("QK2-#-3P") : key == QLatin1String("wandler_2") ? QStringLiteral("160") : QString();
    }
    QString GetMaxVersion(const QString& key) override
    {
        return key == QLatin1String("typ_8") ? QStringLiteral("-") : key == QLatin1String("wandler_2") ? QStringLiteral("2") : QString();
    }
};

// Texts "K<n>"; phase state 0 reads "OK".
class Texts : public FakeTexts {
public:
    QString GetResourceText(const QString& objectName, int number) override
    {
        // Text 250 of this object is the phase-state text; every other request falls through to
        // the base class's "K<n>" text, which is where K254 and K32 in the checks come from.
        if (objectName == QLatin1String("KyrIxoControl") && number == 250)
            return QStringLiteral("OK");
        return FakeTexts::GetResourceText(objectName, number);
    }
};

// Diagnosis page p: record 2p (date 20(20+p)-(p+1)-(10+p), trip status bit p, settings index p) and
// record 2p + 1 (an Ir trip with phase L1 tripped); the second record of page 4 is empty.
void presentDiagnosisPages(SimTripUnit& sim)
{
    // Five pages, 0 to 4, each given 11 blocks of four bytes; two records per page make the ten
    // overview rows the test waits for.
    for (int p = 0; p <= 4; ++p) {
        const quint8 q = quint8(p);
        // For p = 1 this block is {21, 2, 11, 2}, which the overview shows as 2/11/2021 for record
        // 2.
        sim.setDiagnosisBlock(p, 0, {quint8(20 + p), quint8(p + 1), quint8(10 + p), quint8(p + 1)});
        sim.setDiagnosisBlock(p, 1, {quint8(2 * p), quint8(3 * p), quint8(1 << p), q});
        sim.setDiagnosisBlock(p, 2, {0, 0, 0, 0});
        sim.setDiagnosisBlock(p, 3, {q, q, q, q});
        sim.setDiagnosisBlock(p, 4, {q, 1, 2, 3});
        sim.setDiagnosisBlock(p, 5, {quint8(p == 4 ? 255 : 30 + p), 6, 7, 8});
        sim.setDiagnosisBlock(p, 6, {9, 10, 0x04, 0});
        sim.setDiagnosisBlock(p, 7, {0, 0x01, 0, 0});
        sim.setDiagnosisBlock(p, 8, {quint8(p + 1), 0, 0, 0});
        sim.setDiagnosisBlock(p, 9, {0, 0, 0, 2});
        sim.setDiagnosisBlock(p, 10, {quint8(40 + p), 0, 0, 0});
    }
}

class DiagnosisFromTheTripUnit : public ::testing::Test {
protected:
    DiagnosisFromTheTripUnit()
    {
        // The layer gets its lookup, texts and settings before the control is given the layer, and
        // ChangeDevice then selects the breaker pages.
        layer.setDebugmessage(false);
        layer.setobKyrInfo(&lookup);
        layer.setobKyrResText(&texts);
        layer.setiLanguage(1);
        layer.setStartwert(32);
        control.setobKyrResText(&texts);
        control.setpDataLayer(&layer);
        control.ChangeDevice(Marvent::DeviceBreaker);
        // The host passes the control's page requests on while the trip unit answers, and polls.
        QObject::connect(&control, &Marvent::PageSelect, [this](Betriebsart mode, int16_t page) {
            // Requests made while the link is down are dropped, not queued.
            if (layer.CommunicationRunning())
                layer.SendPageCommand(mode, page);
        });
        // Every 20 ms tick lets the layer take in what has arrived; sending happens only on some
        // ticks.
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            layer.NewData();
            // Sends on every 2nd tick (40 ms) in data mode and every 4th (80 ms) otherwise,
            // counted on one shared tick.
            const int every = layer.Mode() == Datamode ? 2 : 4;
            if (++tick % every == 0) {
                // The current wall-clock second, 0 to 59, is what goes out.
                layer.SetSendedaten(static_cast<int16_t>(QTime::currentTime().second()));
                layer.AktualisiereSendedaten();
            }
        });

        // Identification, settings, currents and clock are set before the test starts the
        // simulator, so its first answers already carry them.
        sim.setIdentification(66051, 0x02, 0x08, 0x49, 0x00, 0x00);
        sim.setSettings({8, 1, 2, 3, 4, 0, 0, 1});  // I2t on
        sim.setCurrents(50, 52, 48, 0, 7);
        sim.setClock(2026, 12, 13, 7, 5, 9);
        presentDiagnosisPages(sim);
    }
    ~DiagnosisFromTheTripUnit() override
    {
        // The timer stops before Unlink, so no tick calls NewData on a layer being unlinked.
        poll.stop();
        layer.Unlink();
        // The control lets go of the texts before the members are destroyed.
        control.setobKyrResText(nullptr);
    }

    // Finds a child by object name anywhere under the control, or null; the callers dereference
    // the result without a check.
    template <typename T>
    T* child(const QString& name) { return control.findChild<T*>(name); }
    QTreeWidget* grid() { return child<QTreeWidget>(QStringLiteral("SftTree1")); }
    // Steps through the tree in iterator order from the first item; record r sits at 9 + r, so
    // record 2 is item 11.
    QTreeWidgetItem* treeItem(int index)
    {
        QTreeWidgetItemIterator it(child<QTreeWidget>(QStringLiteral("Tree_Kyr")));
        for (int i = 0; i < index; ++i)
            ++it;
        return *it;
    }
    void selectItem(int index) { child<QTreeWidget>(QStringLiteral("Tree_Kyr"))->setCurrentItem(treeItem(index)); }
    // Reads the relative value of a row by default; pass "txtParamValAbs" for the absolute one,
    // e.g. "72 A" beside "0.45".
    QString value(int row, const char* box = "txtParamVal")
    {
        return child<QWidget>(QStringLiteral("ctlParam_%1").arg(row))->findChild<QLineEdit*>(QLatin1String(box))->text();
    }
    // The absolute text of the first live-current display: "80.0 A" for the currents set up,
    // "160.0 A" once the first current is 100.
    QString liveCurrent() { return child<KyrStromValControl>(QStringLiteral("ctlKyrStromVal_0"))->absoluteText(); }

    // Declared first, so it is destroyed last and catches message boxes from every other member.
    testsupport::MessageRecorder messages;
    OneBreakerLookup lookup;
    Texts texts;
    SimTripUnit sim;
    // Declared before the control, which holds a pointer to it, so the control is destroyed first.
    CDataLayer layer;
    Marvent control;
    // Declared last, so it is destroyed first.
    QTimer poll;
    int tick = 0;
};

TEST_F(DiagnosisFromTheTripUnit, TheFivePagesAreReadAndShown)
{
    // The simulator starts before the layer's communication is pointed at its device path and
    // linked; the poll starts only after Link.
    sim.start();
    layer.pCommunication()->setDevicePath(sim.devicePath());
    layer.Link();
    poll.start();
    // Waits up to 60 s for an online link and a first data set.
    ASSERT_TRUE(testsupport::waitUntil([&] { return control.linkState(0) == Online && layer.AktDaten().DatenVorhanden; }, 60000));
    // Tree item 3 is the page with the live-current display.
    selectItem(3);
    ASSERT_TRUE(testsupport::waitUntil([&] { return liveCurrent() == QStringLiteral("80.0 A"); }, 60000)) << liveCurrent().toStdString();

    // Item 8 is the diagnosis overview with the fetch button; the spy starts here, so it counts
    // only updates from the fetch.
    selectItem(8);
    QSignalSpy updates(&control, &Marvent::ParamUpdate);
    QList<QPair<int, int>> requests;
    QObject listening;  // ends with this test, before what its handler reaches
    // A second listener whose context object disconnects it when this test ends.
    QObject::connect(&control, &Marvent::PageSelect, &listening, [&](Betriebsart mode, int16_t page) {
        // Keeps every diagnosis request, but other requests only until a (0, 0) has been recorded,
        // so repeated returns to page 0 collapse into one entry.
        if (mode == Diagnosemode || requests.isEmpty() || requests.last() != qMakePair(0, 0))
            requests << qMakePair(int(mode), int(page));
    });
    auto* button = child<QPushButton>(QStringLiteral("cmdFetchDiag"));
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // Done when the button is enabled again and the grid holds ten rows, five pages × two records;
    // on failure the message shows how far the fetch got.
    ASSERT_TRUE(testsupport::waitUntil([&] { return button->isEnabled() && grid()->topLevelItemCount() == 10; }, 60000))
        << "pages asked for " << requests.size() << ", trip unit mode " << sim.mode() << " page " << sim.diagnosisPage();
    // Pages 0 to 4, in order and once each, then a single (0, 0) request.
    EXPECT_EQ(requests, (QList<QPair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 0}}));
    EXPECT_GE(updates.count(), 1);
    EXPECT_TRUE(child<QProgressBar>(QStringLiteral("ProgressBar1"))->isHidden());
    // After the fetch the trip unit is back in mode 0.
    EXPECT_EQ(sim.mode(), 0);

    // Overview: one row per record, in record order; the empty record 9 only has its picture.
    const QStringList statuses{"Trip Ii", "Trip Ir", "Trip Isd", "Trip Ir", "Trip Ir", "Trip Ir", "Trip Idn", "Trip Ir", "K32", ""};
    for (int r = 0; r < 10; ++r) {
        SCOPED_TRACE(r);
        QTreeWidgetItem* row = grid()->topLevelItem(r);
        // Each row carries its record number as user data.
        EXPECT_EQ(row->data(0, Qt::UserRole).toInt(), r);
        EXPECT_EQ(row->text(0), statuses[r]);
        // Odd records are the Ir trips with L1 tripped; record 9 is odd but empty, so it shows
        // nothing there.
        if (r % 2 == 1 && r != 9) {
            EXPECT_EQ(row->text(3), QStringLiteral("K254"));  // L1 tripped
        }
        EXPECT_EQ(row->text(2).isEmpty(), r == 9);
        // Record r's tree item is 9 + r; only the empty record's item has no icon.
        EXPECT_EQ(treeItem(9 + r)->icon(0).isNull(), r == 9);
    }
    // The user's (here US) numeric date with a four-digit year.
    EXPECT_EQ(grid()->topLevelItem(2)->text(2), QStringLiteral("2/11/2021"));
    EXPECT_EQ(grid()->topLevelItem(0)->text(3), QStringLiteral("--"));  // Ii trip with every phase OK

    // Record 2 (page 1): a trip by Isd with I2t on, with the settings of index 1 and I2t.
    emit grid()->itemDoubleClicked(grid()->topLevelItem(2), 0);
    // Double-clicking record 2 moves the tree to its page, item 9 + 2 = 11.
    EXPECT_EQ(control.aktItem(), 11);
    EXPECT_FALSE(child<QLabel>(QStringLiteral("txtZeit_1"))->isHidden());
    // The time label ends with three spaces and the same date as the overview.
    EXPECT_TRUE(child<QLabel>(QStringLiteral("txtZeit_1"))->text().endsWith(QStringLiteral("   2/11/2021")));
    EXPECT_EQ(child<LEDBar4Control>(QStringLiteral("LEDBarDiag1"))->GetLEDStatus(1), LEDBar4Control::Red);
    EXPECT_EQ(child<LEDBar4Control>(QStringLiteral("LEDBarDiag2"))->GetLEDStatus(0), LEDBar4Control::Red);
    // The settings index is 1 throughout: Ir "0.45" gives 0.45 × 160 = 72 A.
    EXPECT_EQ(value(11), QStringLiteral("0.45"));
    EXPECT_EQ(value(11, "txtParamValAbs"), QStringLiteral("72 A"));
    // Ii index 1 is "3", and 3 × 160 = 480 A.
    EXPECT_EQ(value(8), QStringLiteral("3"));
    EXPECT_EQ(value(8, "txtParamValAbs"), QStringLiteral("480 A"));
    EXPECT_EQ(value(9, "txtParamValAbs"), QStringLiteral("144 A"));  // Isd of Ir: 2 x 0.45 x 160
    // Tr and Tsd at index 1 are "2" and "50".
    EXPECT_EQ(value(14), QStringLiteral("2"));
    EXPECT_EQ(value(12), QStringLiteral("50"));
    // The I2t box is checked, as the record's settings have it.
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("lblI2TVal_1"))->isChecked());

    // Record 9 is empty: its page shows nothing.
    emit grid()->itemDoubleClicked(grid()->topLevelItem(9), 0);
    // Record 9 is item 9 + 9 = 18.
    EXPECT_EQ(control.aktItem(), 18);
    EXPECT_TRUE(child<QLabel>(QStringLiteral("txtZeit_1"))->isHidden());
    // The empty record hides the time label and shows "--" in place of values.
    EXPECT_EQ(value(8), QStringLiteral("--"));

    // The live data flow again.
    sim.setCurrents(100, 0, 0, 0, 0);
    // Back on the live page, the new currents arrive through the same running poll.
    selectItem(3);
    EXPECT_TRUE(testsupport::waitUntil([&] { return liveCurrent() == QStringLiteral("160.0 A"); }, 60000)) << liveCurrent().toStdString();
    // The whole run raised no message box.
    EXPECT_EQ(messages.count(), 0);
}

} // namespace
