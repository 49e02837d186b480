// The simulation windows of demo mode against a real data layer in demo mode: the device list,
// serial numbers, the device record built for a type, an empty list, a trip driven through the
// data layer with a stepped clock, the trip-unit window and the demo data file on unload.

#include "demofixture.h"

#include "simulation_panels/kyr34democontrol.h"
#include "simulation_panels/stromdemocontrol.h"
#include "simulation_panels/stromdemocore.h"
#include "app/frame/languagetexts.h"
#include "main_control/ledbar4control.h"
#include "testsupport/textfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <functional>
#include <QSignalSpy>
#include <memory>

namespace {

constexpr int32_t kBase = frmSimulation::SerialNumberBase;

class SimulationWindowTest : public DemoProjectTest {
protected:
    void TearDown() override
    {
        window.reset();
        DemoProjectTest::TearDown();
    }

    // A demo data file beside the program for a simulated breaker of this type.
    void shipDemoFile(const QString& type, bool idnModule = false)
    {
        CDataLayer source;
        source.setobKyrInfo(&db);
        DeviceDataType d;
        d.strBaugruppe = type;
        d.VersionLS_SW = QStringLiteral("1.2.0");
        d.Polzahl = static_cast<int16_t>(db.GetDevParam(type, QStringLiteral("Pole")).toInt());
        d.Iu = 160;
        d.bMitIdnModul = idnModule;
        source.setDeviceData(d);
        CommentType none;
        project::DemoDataObjects o;
        o.breaker = {&source, &db, &control};
        o.comments = &none;
        ASSERT_TRUE(project::SaveDefaultData(path(QStringLiteral("program/Filename 19")), o));
    }

    frmSimulation& open()
    {
        window = std::make_unique<frmSimulation>(simulationHost());
        window->show();
        window->ChangeLanguage();
        return *window;
    }

    QStringList entries() const
    {
        QStringList list;
        for (int i = 0; i < window->lstTypen()->count(); ++i)
            list << window->lstTypen()->itemText(i);
        return list;
    }

    std::unique_ptr<frmSimulation> window;
};

} // namespace

TEST_F(SimulationWindowTest, ListsTheDemoTypesAndNumbersThemByTheirFirstMatch)
{
    shipDemoFile(QStringLiteral("QJ2 160A-QJ-AX"));
    frmSimulation& w = open();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("QJ2 160A-QJ-A"), QStringLiteral("QJ2 160A-QJ-AX"),
                                      QStringLiteral("QPX3 400A 4P-EF"), QStringLiteral("ZZ 63A-1"),
                                      QStringLiteral("QK2 100A-QK-Bad")}));
    // The file's type is selected, and its record carries the window's serial number.
    EXPECT_EQ(w.lstTypen()->currentIndex(), 1);
    EXPECT_EQ(dl.demo().DemoDeviceData().Seriennummer, kBase + 2);

    struct Case {
        const char* type;
        int32_t serial;
    };
    const Case cases[] = {
        {"QJ2 160A-QJ-A", kBase + 1},    // also contained in the second entry: the first wins
        {"QJ2 160A-QJ-AX", kBase + 2},
        {"QPX3 400A 4P-EF", kBase + 3},
        {"63A", kBase + 4},              // part of a name
        {"QW9 9A 3P-0", kBase + 5},      // in no entry: the number of entries
        {"", kBase + 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.GetSN(QLatin1String(c.type)), c.serial) << c.type;
}

TEST_F(SimulationWindowTest, FileTypeOutsideTheListShowsEntryZeroAndKeepsTheFilesRecord)
{
    shipDemoFile(QStringLiteral("QW9 9A 3P-0"));  // in the database, not offered for demo mode
    frmSimulation& w = open();
    EXPECT_EQ(w.lstTypen()->currentIndex(), 0);
    EXPECT_EQ(w.demoType(), QStringLiteral("QW9 9A 3P-0"));
    EXPECT_EQ(dl.demo().DemoDeviceData().strBaugruppe, QStringLiteral("QW9 9A 3P-0"));
    EXPECT_EQ(dl.demo().DemoDeviceData().Seriennummer, kBase + 5);
    EXPECT_FALSE(w.chkErdschluss()->isEnabled());  // that type has no earth-fault setting
}

TEST_F(SimulationWindowTest, PickingATypeBuildsItsDeviceRecordAndEmptiesTheDiagnosis)
{
    shipDemoFile(QStringLiteral("QJ2 160A-QJ-A"));
    frmSimulation& w = open();
    struct Case {
        const char* type;
        const char* function;
        int16_t poles;
        int16_t rated;
        bool earthFaultBox;
    };
    const Case cases[] = {
        {"QPX3 400A 4P-EF", "3", 4, 400, true},  // "QPX" counts as "QP"
        {"ZZ 63A-1", "-1", 3, 63, false},
        {"QJ2 160A-QJ-AX", "1", 3, 160, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        DiagnoseType diag;
        diag.Nr[2].DatenVorhanden = true;
        dl.demo().setDemoDiagnose(diag);
        w.lstTypen()->setCurrentText(QLatin1String(c.type));
        const DeviceDataType d = dl.demo().DemoDeviceData();
        EXPECT_EQ(d.strBaugruppe, QLatin1String(c.type));
        EXPECT_EQ(d.strGeraetetyp, QLatin1String(c.function));
        EXPECT_EQ(d.Polzahl, c.poles);
        EXPECT_EQ(d.Iu, c.rated);
        EXPECT_EQ(d.Seriennummer, w.GetSN(QLatin1String(c.type)));
        EXPECT_EQ(d.VersionLS_SW, QStringLiteral("1.0.0"));
        EXPECT_EQ(d.strGeraet, QStringLiteral("IEC 60947-2"));
        EXPECT_EQ(d.ModulTyp, QStringLiteral("0"));
        EXPECT_FALSE(d.bMitIdnModul);
        EXPECT_EQ(w.chkErdschluss()->isEnabled(), c.earthFaultBox);
        EXPECT_EQ(dl.demo().DemoDiagnose(), DiagnoseType{});
    }

    // The earth-fault option on the device that has the setting.
    w.lstTypen()->setCurrentText(QStringLiteral("QPX3 400A 4P-EF"));
    w.chkErdschluss()->setChecked(true);
    EXPECT_TRUE(dl.demo().DemoDeviceData().bMitIdnModul);
    EXPECT_TRUE(dl.demo().DemoDeviceData().bMitModul);
    EXPECT_EQ(dl.demo().DemoDeviceData().ModulTyp, QStringLiteral("1"));
    // A type without it clears and disables the box.
    w.lstTypen()->setCurrentText(QStringLiteral("QJ2 160A-QJ-A"));
    EXPECT_FALSE(w.chkErdschluss()->isChecked());
    EXPECT_FALSE(dl.demo().DemoDeviceData().bMitIdnModul);
    EXPECT_EQ(messages.count(), 0);

    // A rated current that is no 16-bit number: a box, and the previous record stays.
    const DeviceDataType before = dl.demo().DemoDeviceData();
    w.lstTypen()->setCurrentText(QStringLiteral("QK2 100A-QK-Bad"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.messages()[0].title.contains(QStringLiteral("SetDemoDeviceData")));
    EXPECT_EQ(dl.demo().DemoDeviceData(), before);
}

TEST_F(SimulationWindowTest, WithoutDemoFileTheShownTypeIsALiveBreakerAndAPickReplacesIt)
{
    frmSimulation& w = open();  // no demo data file anywhere
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.messages()[0].text.contains(QStringLiteral("Filename 19")));
    messages.clear();
    EXPECT_EQ(w.demoType(), QStringLiteral("QJ2 160A-QJ-A"));
    EXPECT_EQ(dl.demo().DemoDeviceData().strBaugruppe, QStringLiteral("QJ2 160A-QJ-A"));
    EXPECT_EQ(dl.demo().DemoDeviceData().Seriennummer, kBase + 1);
    const LS_DataType live = dl.demo().DemoAktDaten();
    EXPECT_TRUE(live.DatenVorhanden);
    EXPECT_EQ(live.Datum, QStringLiteral("2026-03-04"));
    EXPECT_EQ(live.Uhrzeit, QStringLiteral("05:06:07"));

    dl.Link();
    dl.NewData();
    ASSERT_TRUE(dl.CommunicationRunning());
    EXPECT_TRUE(dl.AktDaten().DatenVorhanden);
    w.lstTypen()->setCurrentText(QStringLiteral("QPX3 400A 4P-EF"));
    dl.NewData();
    EXPECT_EQ(dl.DeviceData().strBaugruppe, QStringLiteral("QPX3 400A 4P-EF"));
    EXPECT_EQ(dl.DeviceData().Iu, 400);
    EXPECT_TRUE(dl.AktDaten().DatenVorhanden);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(SimulationWindowTest, EmptyTypeListSaysSoAndTheWindowStaysUsable)
{
    db.LoadData(dataPath(QStringLiteral("devices.xml")));  // offers no demo type
    shipDemoFile(QStringLiteral("LS4"));
    frmSimulation& w = open();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(w.lstTypen()->count(), 0);
    EXPECT_FALSE(w.lstTypen()->isVisible());
    EXPECT_TRUE(w.lblNoTypes()->isVisible());
    EXPECT_EQ(w.lblNoTypes()->text(), QStringLiteral("Rahmen 760"));
    EXPECT_FALSE(w.btnSimulTripUnit()->isEnabled());
    // The file's device is simulated, and the earth-fault option still reacts.
    EXPECT_EQ(dl.demo().DemoDeviceData().strBaugruppe, QStringLiteral("LS4"));
    ASSERT_TRUE(w.chkErdschluss()->isEnabled());
    w.chkErdschluss()->setChecked(true);
    EXPECT_TRUE(dl.demo().DemoDeviceData().bMitIdnModul);
    EXPECT_EQ(dl.demo().DemoDeviceData().Seriennummer, kBase);
}

TEST_F(SimulationWindowTest, TripOnThePanelReachesTheLiveDataThroughTheDataLayer)
{
    shipDemoFile(QStringLiteral("QJ2 160A-QJ-A"));
    frmSimulation& w = open();
    StromDemoCore& core = w.ctlSimulation()->core();
    QSignalSpy changes(&dl, &CDataLayer::OnDataChanged);
    dl.Link();
    dl.NewData();  // the first poll takes the simulated breaker over
    ASSERT_TRUE(dl.CommunicationRunning());
    EXPECT_EQ(dl.DeviceData().strBaugruppe, QStringLiteral("QJ2 160A-QJ-A"));
    EXPECT_EQ(dl.DeviceData().Seriennummer, kBase + 1);

    core.moveSlider(StromDemoCore::SliderMax - 60);
    clock.advance(StromDemoCore::PollInterval);
    core.processDueTimers();
    dl.NewData();
    EXPECT_FLOAT_EQ(dl.AktDatenVal().IEff1rel, 60);
    EXPECT_FALSE(dl.AktDatenVal().Status_Val.bIi);

    core.clickKurzschl();
    clock.advance(1);
    core.processDueTimers();
    dl.NewData();
    EXPECT_TRUE(dl.AktDatenVal().Status_Val.bIi);
    EXPECT_FLOAT_EQ(dl.AktDatenVal().IEff1rel, 0);
    EXPECT_TRUE(core.tripped());

    // A second later the breaker is still open and the trip still shown.
    clock.advance(StromDemoCore::ReturnAfterTrip);
    core.processDueTimers();
    dl.NewData();
    EXPECT_TRUE(dl.AktDatenVal().Status_Val.bIi);
    EXPECT_TRUE(core.tripped());
    EXPECT_GE(changes.count(), 4);

    // The trip command goes to the simulator in demo mode.
    core.clickReset();
    dl.SendCommandNew(SetToTrip);
    dl.NewData();
    EXPECT_TRUE(dl.AktDatenVal().Status_Val.Com);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(SimulationWindowTest, TripUnitWindowFollowsTheTypeAndUnloadWritesTheFileAndClosesIt)
{
    shipDemoFile(QStringLiteral("QJ2 160A-QJ-A"));
    frmSimulation& w = open();
    w.btnSimulTripUnit()->click();
    frmSimulTripUnit* unit = w.tripUnitWindow();
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(w.IsSimulTripUnitActive());
    EXPECT_FALSE(w.btnSimulTripUnit()->isEnabled());
    EXPECT_EQ(unit->ctlSimulTripUnit()->kyrType(), QStringLiteral("QJ2 160A-QJ-A"));
    EXPECT_EQ(unit->windowTitle(), QStringLiteral("Rahmen 323 KyrIxoControl 36"));
    w.lstTypen()->setCurrentText(QStringLiteral("QPX3 400A 4P-EF"));
    EXPECT_EQ(unit->ctlSimulTripUnit()->kyrType(), QStringLiteral("QPX3 400A 4P-EF"));

    // Closed by the user: the button comes back.
    unit->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.IsSimulTripUnitActive());
    EXPECT_TRUE(w.btnSimulTripUnit()->isEnabled());

    // The user cannot close the simulation window; the unload writes the file, closes the
    // trip-unit window and runs once.
    w.btnSimulTripUnit()->click();
    QPointer<frmSimulTripUnit> again = w.tripUnitWindow();
    dl.Link();
    dl.NewData();  // the poll presents the chosen device as the breaker's identification
    w.close();
    EXPECT_TRUE(w.isVisible());
    w.Unload();
    w.Unload();
    EXPECT_TRUE(again.isNull());
    const QString written = unicodeText(w.demoFileWritePath());
    EXPECT_TRUE(written.contains(QStringLiteral("Baugroesse=\"QPX3 400A 4P-EF\"")));
    EXPECT_TRUE(written.contains(QStringLiteral("Seriennr=\"%1\"").arg(kBase + 3)));
    EXPECT_EQ(messages.count(), 0);
    // The next opening reads what was written, not the file beside the program.
    window.reset();
    frmSimulation& next = open();
    EXPECT_EQ(next.demoType(), QStringLiteral("QPX3 400A 4P-EF"));
}

// The file name comes from the language file: only its last part is used, in the user's data
// folder, so a name that climbs out of the folder or names folders of its own writes nothing
// outside and makes no folder.
TEST_F(SimulationWindowTest, DemoFileNameFromTheLanguageFileStaysInTheDataFolder)
{
    const QString folder = path(QStringLiteral("home/user/data"));
    ASSERT_TRUE(QDir().mkpath(folder));
    project::setDemoDataWriteFolder(folder);
    struct Case {
        const char* name;
        const char* written;    // inside the data folder
        const char* untouched;  // where the name points, from the temporary folder
    };
    const Case cases[] = {
        {"../../.bashrc", ".bashrc", "home/.bashrc"},
        {"sub/deeper/KyrDemo.xml", "KyrDemo.xml", "home/user/data/sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        texts.replaced[{QStringLiteral("Filename"), 19}] = QString::fromUtf8(c.name);
        frmSimulation& w = open();
        messages.clear();
        dl.Link();
        dl.NewData();
        w.Unload();
        EXPECT_EQ(w.demoFileWritePath(), folder + QLatin1Char('/') + QLatin1String(c.written));
        EXPECT_TRUE(unicodeText(folder + QLatin1Char('/') + QLatin1String(c.written)).contains(QStringLiteral("Baugroesse=")));
        EXPECT_FALSE(QFileInfo::exists(path(QString::fromUtf8(c.untouched))));
        EXPECT_EQ(messages.count(), 0);
        window.reset();
    }
}

TEST_F(SimulationWindowTest, PicturesOfBothWindows)
{
    shipDemoFile(QStringLiteral("QPX3 400A 4P-EF"), true);
    frmSimulation& w = open();
    w.btnSimulTripUnit()->click();
    const QString folder = QDir::temp().filePath(QStringLiteral("kestavo-pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QPixmap simulation = w.grab();
    const QPixmap unit = w.tripUnitWindow()->grab();
    EXPECT_TRUE(simulation.save(folder + QStringLiteral("/frmSimulation.png")));
    EXPECT_TRUE(unit.save(folder + QStringLiteral("/frmSimulTripUnit.png")));
    // Every control lies inside its window.
    for (QWidget* child : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) {
            EXPECT_TRUE(w.rect().contains(child->geometry())) << child->objectName().toStdString();
        }
    EXPECT_TRUE(w.chkErdschluss()->isChecked());
}

namespace {

// The shipped texts of one language, as the frame holds them.
struct ShippedLanguage {
    explicit ShippedLanguage(const char* id)
    {
        texts.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrResourceText.xml"));
        texts.GetSupportedLanguages();
        texts.SelectLanguage2(QString::fromLatin1(id));
    }
    ResourceTextObject texts;
};

} // namespace

// Every caption, label and value of both simulation windows fits its control in both languages,
// for every demo type of the shipped database (each with its own front panel), at the largest
// load current and after a trip.
TEST_F(SimulationWindowTest, TextsFitInBothLanguagesForEveryDemoType)
{
    // The shipped demo data file beside the program.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDemo.xml"), path(QStringLiteral("program/KyrDemo.xml"))));
    KyrDevInfo shippedDb;
    shippedDb.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
    dl.setobKyrInfo(&shippedDb);
    for (const char* language : {"1033", "1031"}) {
        SCOPED_TRACE(language);
        ShippedLanguage shipped(language);
        frmMain().setobKyrResText(&shipped.texts);
        window.reset();
        SimulationHost host = simulationHost();
        host.texts = &shipped.texts;
        window = std::make_unique<frmSimulation>(host);
        frmSimulation& w = *window;
        w.show();
        w.ChangeLanguage();
        w.btnSimulTripUnit()->click();
        ASSERT_NE(w.tripUnitWindow(), nullptr);
        w.tripUnitWindow()->ChangeLanguage();
        ASSERT_GT(w.lstTypen()->count(), 0);
        QStringList cuts;
        auto check = [&](const char* state) {
            QCoreApplication::processEvents();
            for (QWidget* window : {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.tripUnitWindow())})
                for (const QString& cut : testsupport::cutTexts(window))
                    cuts << QStringLiteral("%1, %2: %3").arg(w.lstTypen()->currentText(), QLatin1String(state), cut);
        };
        for (int i = 0; i < w.lstTypen()->count(); ++i) {
            w.lstTypen()->setCurrentIndex(i);
            StromDemoCore& core = w.ctlSimulation()->core();
            core.moveSlider(0);  // the slider's top: the largest load current
            check("largest current");
            core.clickKurzschl();
            clock.advance(1);
            core.processDueTimers();
            check("tripped");
            core.clickReset();
        }
        cuts.removeDuplicates();
        EXPECT_TRUE(cuts.isEmpty()) << cuts.join(QLatin1Char('\n')).toStdString();
        for (const auto& m : messages.messages())
            ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
        messages.clear();
        window.reset();
        frmMain().setobKyrResText(&texts);
    }
    EXPECT_EQ(messages.count(), 0);
}

// The simulation window stands beside the frame, clear of its navigation tree, wherever the frame
// stands and the screen leaves room; with no room on either side it keeps clear of the tree.
TEST_F(SimulationWindowTest, OpensBesideTheFrameClearOfItsTree)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QWidget frame;
    auto* tree = new QTreeWidget(&frame);
    tree->setGeometry(0, 0, 160, 300);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, 60000));

    struct Case {
        const char* where;
        int left;          // the frame's left edge in the screen's area
        int width;         // the frame's width
        bool roomBeside;   // the screen leaves room left or right of the frame
    };
    const int own = [&] {
        SimulationHost host;
        host.dataLayer = &dl;
        host.programFolder = path(QStringLiteral("program"));
        frmSimulation probe(host);
        return probe.frameGeometry().width();
    }();
    const Case cases[] = {
        {"at the left edge", 0, area.width() - own - 20, true},
        {"centred, narrow", (area.width() - 300) / 2, 300, true},
        {"at the right edge", own + 20, area.width() - own - 20, true},
        {"centred, wide", 20, area.width() - 40, false},
        {"as wide as the screen", 0, area.width(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        frame.setGeometry(area.left() + c.left, area.top() + 40, c.width, 400);
        QCoreApplication::processEvents();
        window.reset();
        SimulationHost host = simulationHost();
        host.frame = &frame;
        window = std::make_unique<frmSimulation>(host);
        window->show();
        QCoreApplication::processEvents();
        const QRect placed = window->frameGeometry();
        const QRect treeOnScreen(tree->mapToGlobal(QPoint(0, 0)), tree->size());
        EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
        EXPECT_FALSE(placed.intersects(treeOnScreen)) << placed.x() << " over the tree at " << treeOnScreen.x();
        if (c.roomBeside) {
            EXPECT_FALSE(placed.intersects(frame.frameGeometry())) << placed.x() << " over the frame at " << frame.x();
        }
        EXPECT_EQ(placed.top(), frame.frameGeometry().top());
    }
    window.reset();
}

// A trip on the simulator lights its trip lamp on the live-data page and keeps it lit, with the
// phases shown tripped, until the breaker is switched on again; the polls of the simulator and of
// the data layer go on meanwhile.
TEST_F(SimulationWindowTest, TripLampStaysLitOnTheLivePageUntilTheReset)
{
    shipDemoFile(QStringLiteral("QJ2 160A-QJ-A"));
    control.setpDataLayer(&dl);
    control.ChangeDevice(Marvent::DeviceBreaker);
    frmSimulation& w = open();
    StromDemoCore& core = w.ctlSimulation()->core();
    dl.Link();
    dl.NewData();
    ASSERT_TRUE(dl.CommunicationRunning());
    auto* trips = control.findChild<LEDBar4Control*>(QStringLiteral("LEDBarAkt1"));
    auto* moreTrips = control.findChild<LEDBar4Control*>(QStringLiteral("LEDBarAkt2"));
    ASSERT_NE(trips, nullptr);
    ASSERT_NE(moreTrips, nullptr);
    // The device window's demo poll: the data layer every 500 ms, the simulator's own every 250.
    auto run = [&](int ms) {
        for (int t = 0; t < ms; t += 250) {
            clock.advance(250);
            core.processDueTimers();
            if ((t / 250) % 2 == 1)
                dl.NewData();
        }
    };
    core.moveSlider(StromDemoCore::SliderMax - 60);
    run(1000);
    EXPECT_EQ(trips->GetLEDStatus(0), LEDBar4Control::Off);

    struct Case {
        const char* what;
        std::function<void()> trip;
        LEDBar4Control* bar;
        int16_t lamp;
    };
    const Case cases[] = {
        {"instantaneous", [&] { core.clickKurzschl(); }, trips, 0},
        {"trip command", [&] { dl.SendCommandNew(SetToTrip); }, moreTrips, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.trip();
        for (int second = 1; second <= 5; ++second) {
            run(1000);
            EXPECT_TRUE(core.tripped());
            EXPECT_EQ(c.bar->GetLEDStatus(c.lamp), LEDBar4Control::Red) << second << " s after the trip";
            EXPECT_EQ(dl.AktDatenVal().Status_Val.Phase1, QStringLiteral("4")) << second << " s after the trip";
        }
        // Switched on again, the lamp goes out with the next evaluation.
        core.clickReset();
        core.moveSlider(StromDemoCore::SliderMax - 60);
        run(1000);
        EXPECT_EQ(c.bar->GetLEDStatus(c.lamp), LEDBar4Control::Off);
    }
    EXPECT_EQ(messages.count(), 0);
    control.setpDataLayer(nullptr);
}
