// The monitoring pages: live data and currents per changed block, the lamps of a trip by the Isd
// release, the current reference, the frame links; the diagnosis overview (status table, rows and
// their records, phase columns, tree check marks), the record page, and reading the store page by
// page with a data layer that reports the page it evaluated.

#include "main_control/datalayerbinding.h"
#include "main_control/diagnosispage.h"
#include "main_control/ledbar4control.h"
#include "main_control/livedatapage.h"
#include "main_control/marvent.h"
#include "main_control/tests/marventtestpeer.h"
#include "main_control/paramdescriptors.h"
#include "main_control/tests/fakes.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace maincontroltest;

struct MarventTestPeer::Monitoring {
    static void refresh(Marvent& c, bool force, std::initializer_list<int> blocks)
    {
        c.m_binding->m_bBlockChanged.fill(false);
        for (int b : blocks)
            c.m_binding->m_bBlockChanged[b] = true;
        c.page<LiveDataPage>()->UpdatePageActData(force);
    }
    static void Change_DependsIr(Marvent& c) { c.page<LiveDataPage>()->Change_DependsIr(); }
    static void UpdateMainDiag(Marvent& c) { c.page<DiagnosisPage>()->UpdateMainDiag(); }
    static void setMainDiagCleared(Marvent& c, bool v) { c.page<DiagnosisPage>()->m_bMainDiagCleared = v; }
    static bool mainDiagCleared(const Marvent& c) { return c.page<DiagnosisPage>()->m_bMainDiagCleared; }
    static void SetDiagHook(Marvent& c) { c.page<DiagnosisPage>()->SetDiagHook(); }
    static void InitDiagHook(Marvent& c) { c.page<DiagnosisPage>()->InitDiagHook(); }
    static qint64 statusPicture(const Marvent& c, int n) { return c.page<DiagnosisPage>()->m_diagStatusBmp[n - 1].cacheKey(); }
    static int16_t phaseTextBase(const Marvent& c) { return c.page<LiveDataPage>()->m_reference.phaseTextBase; }
    static void setParamDepends(Marvent& c, ParamRow row, const QString& depends, const QString& unit)
    {
        c.m_descriptors->m_ParamDesc[row].Depends = SettingReference::named(depends);
        c.m_descriptors->m_ParamDesc[row].Unit = unit;
    }
};
using MarventMonitoringPeer = MarventTestPeer::Monitoring;

namespace {

using Peer = MarventMonitoringPeer;

// Texts "K<n>"; the phase states read "OK" for code 0 and carry a bracketed reference otherwise.
// Every look-up is counted.
class MonitorTexts : public FakeTexts {
public:
    int lookups = 0;
    QString GetResourceText(const QString& objectName, int number) override
    {
        ++lookups;
        if (objectName == QLatin1String("KyrIxoControl")) {
            if (number == 250 || number == 579)
                return QStringLiteral("OK");
            if (number > 250 && number <= 254)
                return QStringLiteral("K%1 (ref)").arg(number);
        }
        return FakeTexts::GetResourceText(objectName, number);
    }
};

// The device database answers whether the type has an Ir setting; every type has I2t.
class IrLookup : public testsupport::NullDeviceLookup {
public:
    bool hasIr = true;
    QString GetType(const QString&, const QString& name) override
    {
        if (name == QLatin1String("I2T"))
            return QStringLiteral("x");
        return name == QLatin1String("Ir") && hasIr ? QStringLiteral("x") : QString();
    }
};

// The data layer reports the mode and page the test says it evaluated.
class PagedDataLayer : public FakeDataLayer {
public:
    void setReported(Betriebsart mode, int16_t page)
    {
        m_reportedMode = mode;
        m_reportedPage = page;
    }
};

StatusValType phases(const char* p1, const char* p2, const char* p3, const char* p4)
{
    StatusValType sv;
    sv.Phase1 = QLatin1String(p1);
    sv.Phase2 = QLatin1String(p2);
    sv.Phase3 = QLatin1String(p3);
    sv.Phase4 = QLatin1String(p4);
    return sv;
}

class MonitoringTest : public ::testing::Test {
protected:
    MonitoringTest()
    {
        control.setobKyrResText(&texts);
        layer.setobKyrInfo(&lookup);
        control.setpDataLayer(&layer);
        control.ChangeDevice(Marvent::DeviceBreaker);
        setPoles(3);
    }
    ~MonitoringTest() override { control.setobKyrResText(nullptr); }

    template <typename T>
    T* child(const QString& name)
    {
        T* w = control.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString phaseBox(int i) { return child<QLineEdit>(QStringLiteral("txtPhaseMsg_%1").arg(i))->text(); }
    int16_t lamp(const char* bar, int i) { return child<LEDBar4Control>(QLatin1String(bar))->GetLEDStatus(int16_t(i)); }
    QLabel* timeLine(int i) { return child<QLabel>(QStringLiteral("txtZeit_%1").arg(i)); }
    QString value(int row, const char* box = "txtParamVal")
    {
        return child<QWidget>(QStringLiteral("ctlParam_%1").arg(row))->findChild<QLineEdit*>(QLatin1String(box))->text();
    }
    bool unitShown(int row, const char* label)
    {
        return !child<QWidget>(QStringLiteral("ctlParam_%1").arg(row))->findChild<QLabel*>(QLatin1String(label))->isHidden();
    }
    QTreeWidget* grid() { return child<QTreeWidget>(QStringLiteral("SftTree1")); }
    QTreeWidget* tree() { return child<QTreeWidget>(QStringLiteral("Tree_Kyr")); }
    QTreeWidgetItem* treeItem(int index)
    {
        QTreeWidgetItemIterator it(tree());
        for (int i = 0; i < index; ++i)
            ++it;
        return *it;
    }
    void selectItem(int index) { tree()->setCurrentItem(treeItem(index)); }
    void setPoles(int poles)
    {
        DeviceDataType d = layer.DeviceData();
        d.Polzahl = int16_t(poles);
        d.Iu = 250;
        d.Seriennummer = 4711;
        layer.setDeviceData(d);
    }
    // Whether the breaker's type offers Ir; a record set again makes the settings home ask the
    // database anew, as a new breaker would.
    void offerIr(bool has)
    {
        lookup.hasIr = has;
        DeviceDataType d = layer.DeviceData();
        d.strBaugruppe = QStringLiteral("QK3");
        layer.setDeviceData(d);
        layer.setAktDaten(layer.AktDaten());
        layer.reportSettings();
    }
    // Currents base, base + 1, base + 2, base + 3 % and the earth fault base - 45 %.
    void setLive(const StatusValType& sv, bool present = true, float base = 50)
    {
        LS_DataType data;
        data.DatenVorhanden = present;
        data.Datum = QStringLiteral("2026-12-13");
        data.Uhrzeit = QStringLiteral("7:05:09");
        layer.setAktDaten(data);
        LS_DataValType v;
        v.IEff1rel = base;
        v.IEff1abs = 100;
        v.IEff2rel = base + 1;
        v.IEff3rel = base + 2;
        v.IEff4rel = base + 3;
        v.IdnEffrel = base - 45;
        v.Status_Val = sv;
        layer.setAktDatenVal(v);
    }
    static LS_DiagType record(const QString& date = QStringLiteral("2026-03-05"), const QString& time = QStringLiteral("8:09:10"))
    {
        LS_DiagType r;
        r.DatenVorhanden = true;
        r.Datum = date;
        r.Uhrzeit = time;
        return r;
    }
    void setStore(const QMap<int, std::pair<LS_DiagType, LS_DiagValType>>& records)
    {
        DiagnoseType d;
        DiagnoseValType v;
        for (auto it = records.begin(); it != records.end(); ++it) {
            d.Nr[it.key()] = it.value().first;
            v.Nr[it.key()] = it.value().second;
        }
        layer.setDiagnose(d);
        layer.setDiagnoseVal(v);
    }
    int rowRecord(int row) { return grid()->topLevelItem(row)->data(0, Qt::UserRole).toInt(); }
    qint64 rowPicture(int row) { return grid()->topLevelItem(row)->icon(0).cacheKey(); }

    testsupport::MessageRecorder messages;
    MonitorTexts texts;
    IrLookup lookup;
    PagedDataLayer layer;
    Marvent control;
};

// ---------------------------------------------------------------------------------------------
// Live data

TEST_F(MonitoringTest, WithoutDataAForcedRefreshShowsTheNoValueLookAndAnUnforcedOneResets)
{
    LS_DataValType empty;
    layer.setAktDatenVal(empty);
    Peer::refresh(control, true, {});
    EXPECT_TRUE(timeLine(0)->isHidden());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lamp("LEDBarAkt1", i), LEDBar4Control::Off) << i;
        EXPECT_EQ(lamp("LEDBarAkt3", i), LEDBar4Control::Off) << i;
    }
    // Nothing reported: no value, not the empty record's zeros.
    EXPECT_EQ(phaseBox(4), QStringLiteral("--"));
    EXPECT_EQ(child<KyrStromValControl>(QStringLiteral("ctlKyrStromVal_0"))->relativeText(), QStringLiteral("--"));

    // Some data shown, then an unforced refresh while the data layer reports none: the empty look.
    setLive(phases("1", "0", "0", "0"));
    Peer::refresh(control, true, {});
    EXPECT_FALSE(timeLine(0)->isHidden());
    setLive(phases("1", "0", "0", "0"), false);
    Peer::refresh(control, false, {0, 1, 2, 10, 11});
    EXPECT_TRUE(timeLine(0)->isHidden());
    EXPECT_EQ(phaseBox(4), QStringLiteral("--"));
    EXPECT_EQ(child<KyrStromValControl>(QStringLiteral("ctlKyrStromVal_0"))->relativeText(), QStringLiteral("--"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("txtBaugruppe"))->text(), QStringLiteral("---"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("txtSerialNo"))->text(), QStringLiteral("-"));
    EXPECT_EQ(value(0), QStringLiteral("--"));
    EXPECT_EQ(value(16), QStringLiteral("--"));
    EXPECT_EQ(messages.count(), 0);
}

// A new link shows none of the live values of the breaker before, also on a forced refresh (a
// page visit); an ended link keeps them, greyed as the last known, beside the time they were read.
TEST_F(MonitoringTest, ANewLinkShowsNoValueOfTheBreakerBeforeAndAnEndedLinkKeepsTheLastKnown)
{
    layer.setDemoMode(true);
    auto* text = child<KyrStromValControl>(QStringLiteral("ctlKyrStromVal_0"));
    auto* bar = child<KyrStromControl>(QStringLiteral("ctlKyrStrom_0"));
    setLive(phases("1", "0", "0", "0"));
    Peer::refresh(control, true, {});
    ASSERT_EQ(text->relativeText(), QStringLiteral("50.0 % Ir"));
    EXPECT_TRUE(text->isEnabled());
    EXPECT_TRUE(bar->isEnabled());

    layer.Unlink();
    EXPECT_EQ(layer.Reported().state(ReportedValues::Live), ValueState::LastKnown);
    EXPECT_EQ(text->relativeText(), QStringLiteral("50.0 % Ir"));
    EXPECT_FALSE(text->isEnabled());
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_FALSE(timeLine(0)->isHidden());
    Peer::refresh(control, true, {});
    EXPECT_EQ(text->relativeText(), QStringLiteral("50.0 % Ir"));
    EXPECT_FALSE(text->isEnabled());

    layer.Link();
    EXPECT_EQ(text->relativeText(), QStringLiteral("--"));
    for (bool force : {true, false}) {
        Peer::refresh(control, force, {0, 1, 2, 10, 11});
        EXPECT_EQ(text->relativeText(), QStringLiteral("--")) << force;
        EXPECT_EQ(phaseBox(4), QStringLiteral("--")) << force;
        EXPECT_TRUE(timeLine(0)->isHidden()) << force;
        EXPECT_TRUE(text->isEnabled()) << force;
    }
    layer.Unlink();
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MonitoringTest, AnUnforcedRefreshTouchesOnlyTheGroupsWhoseBlocksChanged)
{
    StatusValType sv = phases("1", "2", "3", "0");
    sv.Lastwng = true;
    struct Case {
        int block;
        bool l1;      // currents L1, L2
        bool l3;      // currents L3, N
        bool earth;
        bool lamps;
        bool phases;
    };
    const QList<Case> cases{
        {0, true, false, false, false, false}, {1, false, true, false, false, false},
        {2, false, false, true, false, false}, {10, false, false, false, true, false},
        {11, false, false, false, false, true}, {5, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        setLive(phases("0", "0", "0", "0"), true, 10);
        Peer::refresh(control, true, {});
        setLive(sv);
        Peer::refresh(control, false, {c.block});
        EXPECT_FALSE(timeLine(0)->isHidden());  // the time line on every refresh
        EXPECT_EQ(child<KyrStromControl>(QStringLiteral("ctlKyrStrom_1"))->relativeText() == QStringLiteral("51.0 % Ir"), c.l1);
        EXPECT_EQ(child<KyrStromValControl>(QStringLiteral("ctlKyrStromVal_3"))->relativeText() == QStringLiteral("53.0 % Ir"), c.l3);
        EXPECT_EQ(child<KyrStromValControl>(QStringLiteral("ctlKyrStromVal_4"))->relativeText() == QStringLiteral("5.0 % Idn"), c.earth);
        EXPECT_EQ(lamp("LEDBarAkt3", 0), c.lamps ? LEDBar4Control::Yellow : LEDBar4Control::Off);
        EXPECT_EQ(phaseBox(5), c.phases ? QStringLiteral("K252 (ref)") : QStringLiteral("OK"));
    }
    EXPECT_EQ(messages.count(), 0);
}

// A poll reports every block again while the values stay (as the demo data do): the boxes are
// left as they are, so a value the user selected to copy stays selected and nothing is redrawn;
// a value that changed shows at the next poll, in the boxes and the time line alike.
TEST_F(MonitoringTest, APollWithTheSameValuesLeavesTheBoxesAndAChangedValueShows)
{
    const std::initializer_list<int> every{0, 1, 2, 10, 11};
    setLive(phases("1", "0", "0", "0"));
    Peer::refresh(control, true, {});
    QLineEdit* current = child<KyrStromValControl>(QStringLiteral("ctlKyrStromVal_0"))->findChild<QLineEdit*>(
        QStringLiteral("txtStromwertRel"));
    QLineEdit* phase = child<QLineEdit>(QStringLiteral("txtPhaseMsg_4"));
    ASSERT_NE(current, nullptr);
    ASSERT_NE(phase, nullptr);
    ASSERT_EQ(current->text(), QStringLiteral("50.0 % Ir"));
    const QString shownTime = timeLine(0)->text();
    ASSERT_FALSE(shownTime.isEmpty());

    QSignalSpy currentChanges(current, &QLineEdit::textChanged);
    QSignalSpy phaseChanges(phase, &QLineEdit::textChanged);
    current->selectAll();
    phase->selectAll();
    for (int poll = 0; poll < 3; ++poll) {
        SCOPED_TRACE(poll);
        setLive(phases("1", "0", "0", "0"));
        Peer::refresh(control, false, every);
        EXPECT_TRUE(current->hasSelectedText());
        EXPECT_TRUE(phase->hasSelectedText());
        EXPECT_EQ(timeLine(0)->text(), shownTime);
    }
    EXPECT_EQ(currentChanges.count(), 0);
    EXPECT_EQ(phaseChanges.count(), 0);

    // New currents, phase state and time stamp: all of it shows.
    setLive(phases("2", "0", "0", "0"), true, 60);
    LS_DataType data = layer.AktDaten();
    data.Uhrzeit = QStringLiteral("7:05:10");
    layer.setAktDaten(data);
    Peer::refresh(control, false, every);
    EXPECT_EQ(current->text(), QStringLiteral("60.0 % Ir"));
    EXPECT_EQ(phaseBox(4), QStringLiteral("K252 (ref)"));
    EXPECT_NE(timeLine(0)->text(), shownTime);
    EXPECT_TRUE(timeLine(0)->text().contains(QStringLiteral("10"))) << timeLine(0)->text().toStdString();
    EXPECT_EQ(currentChanges.count(), 1);
    EXPECT_EQ(messages.count(), 0);
}

// The phase states are looked up only when they changed: polls that report the same states (every
// block again, as the demo breaker does) look up no text, while another state, an Ii trip, another
// number of poles, currents in percent of another setting and a spell without data show at the
// next poll.
TEST_F(MonitoringTest, OnlyChangedPhaseStatesAreLookedUpAgain)
{
    const std::initializer_list<int> every{0, 1, 2, 10, 11};
    setLive(phases("1", "0", "0", "0"));
    Peer::refresh(control, true, {});
    ASSERT_EQ(phaseBox(4), QStringLiteral("K251 (ref)"));
    const auto lookupsOverPolls = [&] {
        texts.lookups = 0;
        for (int poll = 0; poll < 3; ++poll)
            Peer::refresh(control, false, every);
        return texts.lookups;
    };
    EXPECT_EQ(lookupsOverPolls(), 0);

    StatusValType iiTrip = phases("0", "0", "0", "0");
    iiTrip.bIi = true;
    struct Step {
        const char* what;
        std::function<void()> change;
        QStringList boxes;  // L1, L2, L3, N
    };
    const Step steps[] = {
        // N is not shown on a three-pole breaker.
        {"another state", [&] { setLive(phases("2", "0", "0", "0")); }, {"K252 (ref)", "OK", "OK", "--"}},
        {"an Ii trip", [&] { setLive(iiTrip); }, {"--", "--", "--", "--"}},
        {"four poles", [&] { setPoles(4); }, {"--", "--", "--", "--"}},
        {"a state of N", [&] { setLive(phases("0", "0", "0", "3")); }, {"OK", "OK", "OK", "K253 (ref)"}},
        {"in percent of In",
         [&] {
             offerIr(false);
             Peer::Change_DependsIr(control);
         },
         {"OK", "OK", "OK", "K582"}},
        {"a spell without data",
         [&] {
             setLive(phases("0", "0", "0", "3"), false);
             Peer::refresh(control, false, every);
             setLive(phases("0", "0", "0", "3"));
         },
         {"OK", "OK", "OK", "K582"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        Peer::refresh(control, false, every);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(phaseBox(4 + i), step.boxes[i]) << i;
        EXPECT_EQ(lookupsOverPolls(), 0);
    }
    EXPECT_EQ(messages.count(), 0);
}

// The time line formats a stamp once; it shows the same stamp again after a spell without data,
// and in the new forms when the language or region changed under it.
TEST_F(MonitoringTest, TheTimeLineShowsAStampSeenBeforeAgainAndFollowsTheForms)
{
    const std::initializer_list<int> every{0, 1, 2, 10, 11};
    setLive(phases("1", "0", "0", "0"));
    Peer::refresh(control, true, {});
    const QString shownTime = timeLine(0)->text();
    ASSERT_FALSE(shownTime.isEmpty());

    setLive(phases("1", "0", "0", "0"), false);
    Peer::refresh(control, false, every);
    EXPECT_TRUE(timeLine(0)->isHidden());
    setLive(phases("1", "0", "0", "0"));
    Peer::refresh(control, false, every);
    EXPECT_FALSE(timeLine(0)->isHidden());
    EXPECT_EQ(timeLine(0)->text(), shownTime);

    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Peer::refresh(control, false, every);
    const QString germanTime = timeLine(0)->text();
    QLocale::setDefault(previous);
    EXPECT_NE(germanTime, shownTime);
    EXPECT_TRUE(germanTime.startsWith(QStringLiteral("07:05:09"))) << germanTime.toStdString();
    Peer::refresh(control, false, every);
    EXPECT_EQ(timeLine(0)->text(), shownTime);

    // A stamp with two-digit hours and the last second of a day; then one that is no date.
    LS_DataType data = layer.AktDaten();
    data.Uhrzeit = QStringLiteral("23:59:59");
    layer.setAktDaten(data);
    Peer::refresh(control, false, every);
    EXPECT_TRUE(timeLine(0)->text().startsWith(QStringLiteral("11:59:59"))) << timeLine(0)->text().toStdString();
    EXPECT_TRUE(timeLine(0)->text().endsWith(QStringLiteral("12/13/2026"))) << timeLine(0)->text().toStdString();
    data.Datum = QStringLiteral("2026-13-45");
    layer.setAktDaten(data);
    Peer::refresh(control, false, every);
    EXPECT_TRUE(timeLine(0)->isHidden());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MonitoringTest, PhaseBoxesShowDashesForAnIiTripAndKeepNOnAThreePoleBreaker)
{
    struct Case {
        int poles;
        StatusValType sv;
        bool ii;
        QStringList boxes;  // L1, L2, L3, N
    };
    const QList<Case> cases{
        {3, phases("0", "0", "0", "4"), true, {"--", "--", "--", "keep"}},
        {3, phases("0", "0", "0", "0"), false, {"OK", "OK", "OK", "keep"}},
        {3, phases("0", "4", "0", "0"), true, {"OK", "K254 (ref)", "OK", "keep"}},
        {4, phases("0", "0", "0", "0"), true, {"--", "--", "--", "--"}},
        {4, phases("0", "0", "0", "2"), true, {"OK", "OK", "OK", "K252 (ref)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxes.join(',').toStdString());
        setPoles(c.poles);
        child<QLineEdit>(QStringLiteral("txtPhaseMsg_7"))->setText(QStringLiteral("keep"));
        StatusValType sv = c.sv;
        sv.bIi = c.ii;
        setLive(sv);
        Peer::refresh(control, false, {11});
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(phaseBox(4 + i), c.boxes[i]) << i;
    }
}

TEST_F(MonitoringTest, AnIsdTripLightsItsLampAlsoWithI2tOn)
{
    // The data layer reports a trip by the Isd release in bI2T while the settings have I2t on.
    struct Case {
        bool bIsd;
        bool bI2T;
        bool i2tSetting;
        int16_t isdLamp;
        int16_t i2tLamp;
        QString status;
    };
    const int16_t red = LEDBar4Control::Red;
    const int16_t off = LEDBar4Control::Off;
    const QList<Case> cases{
        {false, false, false, off, off, QStringLiteral("OK")},
        {true, false, false, red, off, QStringLiteral("Trip Isd")},
        {false, true, true, red, red, QStringLiteral("Trip Isd")},
        {true, false, true, red, red, QStringLiteral("Trip Isd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString() + (c.bI2T ? " bI2T" : "") + (c.i2tSetting ? " I2t on" : ""));
        StatusValType sv = phases("0", "0", "0", "0");
        sv.bIsd = c.bIsd;
        sv.bI2T = c.bI2T;
        // Live page.
        setLive(sv);
        ParameterValType p;
        p.I2T = c.i2tSetting;
        layer.setAktParamVal(p);
        Peer::refresh(control, false, {10});
        EXPECT_EQ(lamp("LEDBarAkt1", 1), c.isdLamp);
        EXPECT_EQ(lamp("LEDBarAkt2", 0), c.i2tLamp);
        // Record page and overview: the record's own I2t setting.
        LS_DiagValType v;
        v.Status_Val = sv;
        v.Params_Val.I2T = c.i2tSetting;
        setStore({{2, {record(), v}}});
        selectItem(1);
        selectItem(11);
        EXPECT_EQ(lamp("LEDBarDiag1", 1), c.isdLamp);
        EXPECT_EQ(lamp("LEDBarDiag2", 0), c.i2tLamp);
        Peer::UpdateMainDiag(control);
        ASSERT_EQ(grid()->topLevelItemCount(), 1);
        EXPECT_EQ(grid()->topLevelItem(0)->text(0), c.status);
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MonitoringTest, TheCurrentReferenceFollowsTheIrSettingOfTheType)
{
    struct Case {
        bool hasIr;
        QString unit;
        int phaseBase;
        int loadWarnCaption;
        int lampTip;
        int barTip;
        int relativeTip;
    };
    const QList<Case> cases{
        {false, QStringLiteral("% In"), 579, 580, 584, 570, 560},
        {true, QStringLiteral("% Ir"), 250, 30, 388, 420, 407},
    };
    setLive(phases("0", "0", "0", "0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit.toStdString());
        offerIr(c.hasIr);
        Peer::Change_DependsIr(control);
        Peer::refresh(control, true, {});
        EXPECT_EQ(child<KyrStromValControl>(QStringLiteral("ctlKyrStromVal_1"))->relativeText(), QStringLiteral("51.0 ") + c.unit);
        EXPECT_EQ(child<KyrStromControl>(QStringLiteral("ctlKyrStrom_3"))->relativeText(), QStringLiteral("53.0 ") + c.unit);
        // The earth-fault current is always in percent of Idn, the setting it is relative to.
        EXPECT_EQ(child<KyrStromValControl>(QStringLiteral("ctlKyrStromVal_4"))->relativeText(), QStringLiteral("5.0 % Idn"));
        EXPECT_EQ(Peer::phaseTextBase(control), c.phaseBase);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(child<QLabel>(QStringLiteral("lblStat_%1").arg(10 + j))->text(), QStringLiteral("K%1").arg(c.loadWarnCaption + j));
            EXPECT_EQ(child<QLabel>(QStringLiteral("lblStat_%1").arg(27 + j))->text(), QStringLiteral("K%1").arg(c.loadWarnCaption + j));
            EXPECT_EQ(child<LEDBar4Control>(QStringLiteral("LEDBarAkt3"))->toolTipID(j), c.lampTip + j);
            EXPECT_EQ(child<LEDBar4Control>(QStringLiteral("LEDBarDiag3"))->toolTipID(j), c.lampTip + j);
        }
        EXPECT_EQ(child<QLabel>(QStringLiteral("lblStat_20"))->text(), QStringLiteral("K33"));
        EXPECT_EQ(child<LEDBar4Control>(QStringLiteral("LEDBarAkt3"))->toolTipID(3), 417);
        EXPECT_EQ(child<KyrStromControl>(QStringLiteral("ctlKyrStrom_2"))->toolTipText(), QStringLiteral("K%1").arg(c.barTip + 2));
        EXPECT_EQ(child<KyrStromValControl>(QStringLiteral("ctlKyrStromVal_0"))->toolTipText1(), QStringLiteral("K%1").arg(c.relativeTip));
        EXPECT_EQ(child<KyrStromValControl>(QStringLiteral("ctlKyrStromVal_0"))->toolTipText2(), QStringLiteral("K408"));
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MonitoringTest, FrameLinksOpenTheirPagesAndTheI2tBoxKeepsTheLiveSetting)
{
    struct Case {
        const char* frame;
        int item;  // -1: stays
    };
    for (const Case& c : {Case{"frmParameter_0", 4}, Case{"frmCurrent", 6}, Case{"frmParameter_1", -1}}) {
        SCOPED_TRACE(c.frame);
        selectItem(1);
        QTest::mouseClick(child<QWidget>(QLatin1String(c.frame)), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(control.aktItem(), c.item < 0 ? 1 : c.item);
        EXPECT_EQ(tree()->currentItem(), treeItem(c.item < 0 ? 1 : c.item));
    }

    // A breaker whose type offers I2t reported it switched on.
    DeviceDataType device = layer.DeviceData();
    device.strBaugruppe = QStringLiteral("QK2");
    layer.setDeviceData(device);
    ParameterValType p;
    p.I2T = true;
    layer.setAktParamVal(p);
    layer.reportSettings();
    auto* box = child<QCheckBox>(QStringLiteral("lblI2TVal_0"));
    box->setChecked(true);
    box->setChecked(false);
    EXPECT_TRUE(box->isChecked());
    setLive(phases("0", "0", "0", "0"), false);
    Peer::refresh(control, false, {});  // the reset unchecks it, the live setting puts it back
    EXPECT_TRUE(box->isChecked());
    p.I2T = false;
    layer.setAktParamVal(p);
    box->setChecked(false);
    box->setChecked(true);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MonitoringTest, ALanguageChangeRetextsThePhaseStatesAboveCodeZero)
{
    setPoles(3);
    setLive(phases("0", "1", "3", "2"));
    for (int i = 4; i <= 7; ++i)
        child<QLineEdit>(QStringLiteral("txtPhaseMsg_%1").arg(i))->setText(QStringLiteral("old"));
    control.ChangeLanguage(2);
    EXPECT_EQ(phaseBox(4), QStringLiteral("old"));  // code 0 left alone
    EXPECT_EQ(phaseBox(5), QStringLiteral("K251 (ref)"));
    EXPECT_EQ(phaseBox(6), QStringLiteral("K253 (ref)"));
    EXPECT_EQ(phaseBox(7), QStringLiteral("old"));  // three poles: N left alone
}

// ---------------------------------------------------------------------------------------------
// Diagnosis overview

TEST_F(MonitoringTest, TheOverviewStatusIsTheFirstMatchOfItsTable)
{
    struct Case {
        std::function<void(StatusValType&)> set;
        QString text;
        int picture;
    };
    const QList<Case> cases{
        {[](StatusValType&) {}, QStringLiteral("OK"), 1},
        {[](StatusValType& s) { s.bIi = s.Lastwng = true; }, QStringLiteral("Trip Ii"), 4},
        {[](StatusValType& s) { s.bIsd = s.bIr = true; }, QStringLiteral("Trip Isd"), 4},
        {[](StatusValType& s) { s.bIr = s.Com = true; }, QStringLiteral("Trip Ir"), 4},
        {[](StatusValType& s) { s.Com = s.bIdn = true; }, QStringLiteral("Trip Com"), 4},
        {[](StatusValType& s) { s.bIdn = s.HWErr = true; }, QStringLiteral("Trip Idn"), 4},
        {[](StatusValType& s) { s.HWErr = s.Temp = true; }, QStringLiteral("K35"), 4},
        {[](StatusValType& s) { s.Temp = s.Lastwng = true; }, QStringLiteral("Trip Temp"), 4},
        {[](StatusValType& s) { s.Lastwng = s.Ueberl1 = true; }, QStringLiteral("K30"), 2},
        {[](StatusValType& s) { s.Ueberl1 = s.Ueberl2 = true; }, QStringLiteral("K31"), 3},
        {[](StatusValType& s) { s.Ueberl2 = s.Unsymm = true; }, QStringLiteral("K32"), 3},
        {[](StatusValType& s) { s.Unsymm = true; }, QStringLiteral("K33"), 2},
    };
    offerIr(true);
    Peer::Change_DependsIr(control);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        LS_DiagValType v;
        v.Status_Val = phases("0", "0", "0", "0");
        c.set(v.Status_Val);
        setStore({{0, {record(), v}}});
        Peer::UpdateMainDiag(control);
        ASSERT_EQ(grid()->topLevelItemCount(), 1);
        EXPECT_EQ(grid()->topLevelItem(0)->text(0), c.text);
        EXPECT_EQ(rowPicture(0), Peer::statusPicture(control, c.picture));
    }
    // With currents in percent of In the warnings take their texts from 580; asymmetry keeps its own.
    offerIr(false);
    Peer::Change_DependsIr(control);
    for (const auto& [flag, text] : {std::pair{&StatusValType::Ueberl1, QStringLiteral("K581")},
                                      std::pair{&StatusValType::Unsymm, QStringLiteral("K33")}}) {
        LS_DiagValType v;
        v.Status_Val.*flag = true;
        setStore({{0, {record(), v}}});
        Peer::UpdateMainDiag(control);
        EXPECT_EQ(grid()->topLevelItem(0)->text(0), text);
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MonitoringTest, OverviewRowsNameTheirRecords)
{
    // No data layer: emptied and cleared.
    Peer::setMainDiagCleared(control, false);
    control.setpDataLayer(nullptr);
    Peer::UpdateMainDiag(control);
    EXPECT_EQ(grid()->topLevelItemCount(), 0);
    EXPECT_TRUE(Peer::mainDiagCleared(control));
    control.setpDataLayer(&layer);

    // An empty store gives no rows, whatever the state of the grid.
    setStore({});
    Peer::setMainDiagCleared(control, false);
    Peer::UpdateMainDiag(control);
    EXPECT_EQ(grid()->topLevelItemCount(), 0);

    LS_DiagValType tripIi;
    tripIi.Status_Val = phases("0", "0", "0", "0");
    tripIi.Status_Val.bIi = true;
    LS_DiagValType warning;
    warning.Status_Val = phases("1", "4", "0", "2");
    warning.Status_Val.Lastwng = true;
    setStore({{0, {record(), tripIi}}, {3, {record(QStringLiteral("no date")), warning}}});

    // While the store is read only records with data are listed; a row opens its own record.
    Peer::setMainDiagCleared(control, true);
    selectItem(8);
    Peer::UpdateMainDiag(control);
    ASSERT_EQ(grid()->topLevelItemCount(), 2);
    EXPECT_EQ(rowRecord(1), 3);
    QStringList row1;
    for (int c = 0; c < 7; ++c)
        row1 << grid()->topLevelItem(1)->text(c);
    // A date that does not read as one leaves time and date empty; phase texts are cut at " (".
    EXPECT_EQ(row1, (QStringList{"K30", "", "", "K251", "K254", "OK", ""}));
    QStringList row0;
    for (int c = 1; c < 7; ++c)
        row0 << grid()->topLevelItem(0)->text(c);
    EXPECT_FALSE(row0[0].isEmpty());
    EXPECT_FALSE(row0[1].isEmpty());
    EXPECT_EQ(row0.mid(2), (QStringList{"--", "--", "--", ""}));  // Ii trip, all OK: "--", N empty on 3 poles
    emit grid()->itemDoubleClicked(grid()->topLevelItem(1), 0);
    EXPECT_EQ(control.aktItem(), 12);
    EXPECT_EQ(tree()->currentItem(), treeItem(12));

    // After the store has been read every record has its row; an empty one shows picture 5 only.
    selectItem(8);
    Peer::setMainDiagCleared(control, false);
    setPoles(4);
    Peer::UpdateMainDiag(control);
    ASSERT_EQ(grid()->topLevelItemCount(), 10);
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(rowRecord(r), r);
    EXPECT_EQ(rowPicture(1), Peer::statusPicture(control, 5));
    for (int c = 0; c < 7; ++c)
        EXPECT_TRUE(grid()->topLevelItem(1)->text(c).isEmpty()) << c;
    EXPECT_EQ(grid()->topLevelItem(0)->text(6), QStringLiteral("--"));
    EXPECT_EQ(grid()->topLevelItem(3)->text(6), QStringLiteral("K252"));
    // Enter opens the record of the current row.
    grid()->setCurrentItem(grid()->topLevelItem(5));
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(control.aktItem(), 14);

    // The record items of the tree carry a check mark for records with data.
    Peer::SetDiagHook(control);
    for (int i = 9; i <= 18; ++i)
        EXPECT_EQ(treeItem(i)->icon(0).isNull(), i != 9 && i != 12) << i;
    Peer::InitDiagHook(control);
    for (int i = 9; i <= 18; ++i)
        EXPECT_TRUE(treeItem(i)->icon(0).isNull()) << i;
    // The marks follow the store on each refresh: back after clearing, and gone from a record
    // that lost its data while the others keep theirs.
    Peer::SetDiagHook(control);
    for (int i = 9; i <= 18; ++i)
        EXPECT_EQ(treeItem(i)->icon(0).isNull(), i != 9 && i != 12) << i;
    setStore({{3, {record(QStringLiteral("no date")), warning}}});
    Peer::SetDiagHook(control);
    for (int i = 9; i <= 18; ++i)
        EXPECT_EQ(treeItem(i)->icon(0).isNull(), i != 12) << i;
    EXPECT_EQ(messages.count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Record page

TEST_F(MonitoringTest, TheRecordPageShowsTheSettingsTheRecordWasTakenWith)
{
    LS_DiagValType v;
    v.Status_Val = phases("0", "1", "0", "3");
    v.Status_Val.Ueberl1 = true;
    v.Status_Val.Com = true;
    v.Params_Val.Ir = 0.8f;
    v.Params_Val.Ii = 2;
    v.Params_Val.Isd = 3;
    v.Params_Val.Idn = 0.5f;
    v.Params_Val.Tr = 0;
    v.Params_Val.Tsd = 100;
    v.Params_Val.Tvdn = 200;
    v.Params_Val.I2T = true;
    setStore({{4, {record(), v}}});
    Peer::setParamDepends(control, ParamRow::Ii, QStringLiteral("Ir"), QStringLiteral("A"));
    Peer::setParamDepends(control, ParamRow::Isd, QStringLiteral("In"), QStringLiteral("A"));
    Peer::setParamDepends(control, ParamRow::Ir, QStringLiteral("In"), QStringLiteral("A"));
    setPoles(3);
    selectItem(13);
    EXPECT_FALSE(timeLine(1)->isHidden());
    EXPECT_EQ(value(11), QStringLiteral("0.8"));
    EXPECT_EQ(value(11, "txtParamValAbs"), QStringLiteral("200 A"));
    EXPECT_EQ(value(8), QStringLiteral("2"));
    EXPECT_EQ(value(8, "txtParamValAbs"), QStringLiteral("400 A"));  // Ii refers to Ir: 2 x 0.8 x 250
    EXPECT_EQ(value(9, "txtParamValAbs"), QStringLiteral("750 A"));  // Isd refers to In: 3 x 250
    EXPECT_EQ(value(14), QStringLiteral("K112"));                    // Tr 0: text 112 without unit
    EXPECT_FALSE(unitShown(14, "lblUnit"));
    EXPECT_EQ(value(12), QStringLiteral("100"));
    EXPECT_TRUE(unitShown(12, "lblUnit"));
    EXPECT_EQ(value(13), QStringLiteral("200"));
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("lblI2TVal_1"))->isChecked());
    EXPECT_EQ(lamp("LEDBarDiag2", 1), LEDBar4Control::Red);
    EXPECT_EQ(lamp("LEDBarDiag3", 1), LEDBar4Control::Yellow);
    EXPECT_EQ(lamp("LEDBarDiag1", 0), LEDBar4Control::Off);
    EXPECT_EQ(phaseBox(1), QStringLiteral("K251 (ref)"));  // shown whole
    EXPECT_TRUE(child<QWidget>(QStringLiteral("frPhaseMsg_3"))->isHidden());
    setPoles(4);
    selectItem(12);
    selectItem(13);
    EXPECT_FALSE(child<QWidget>(QStringLiteral("frPhaseMsg_3"))->isHidden());
    EXPECT_EQ(phaseBox(3), QStringLiteral("K253 (ref)"));

    // A record without data: "--" with unit, lamps off, no time line.
    selectItem(14);
    EXPECT_TRUE(timeLine(1)->isHidden());
    EXPECT_EQ(value(8), QStringLiteral("--"));
    EXPECT_EQ(value(8, "txtParamValAbs"), QStringLiteral("--"));
    EXPECT_TRUE(unitShown(14, "lblUnit"));
    EXPECT_EQ(lamp("LEDBarDiag2", 1), LEDBar4Control::Off);
    EXPECT_EQ(phaseBox(0), QStringLiteral("--"));
    EXPECT_FALSE(child<QCheckBox>(QStringLiteral("lblI2TVal_1"))->isChecked());
    EXPECT_EQ(messages.count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Reading the store

class FetchTest : public MonitoringTest {
protected:
    FetchTest()
    {
        // A first cycle of this breaker, so its store is kept from now on.
        layer.setChangedBlocks({0});
        emit layer.OnDataChanged(true);
        emit layer.OnLinkState(Online);
        selectItem(8);
        QObject::connect(&control, &Marvent::PageSelect, &listening, [this](Betriebsart mode, int16_t page) {
            requests << qMakePair(int(mode), int(page));
            progress << control.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value();
        });
    }
    QPushButton* button() { return child<QPushButton>(QStringLiteral("cmdFetchDiag")); }
    QProgressBar* bar() { return child<QProgressBar>(QStringLiteral("ProgressBar1")); }
    // The data layer evaluates the page asked for last: records 2p and 2p + 1 (the second of page 4
    // empty), in the cycle in which the trip unit changed to it and in the next one.
    void evaluateAskedPage()
    {
        const auto [mode, page] = requests.last();
        layer.setReported(Betriebsart(mode), int16_t(page));
        if (mode == Diagnosemode) {
            DiagnoseType d = layer.Diagnose();
            DiagnoseValType v = layer.DiagnoseVal();
            for (int r : {2 * page, 2 * page + 1}) {
                d.Nr[r] = record();
                d.Nr[r].DatenVorhanden = r != 9;
                v.Nr[r].Status_Val = phases("0", "0", "0", "0");
                v.Nr[r].Status_Val.bIr = true;
            }
            layer.setDiagnose(d);
            layer.setDiagnoseVal(v);
            emit layer.OnDataChanged(true);
        }
        emit layer.OnDataChanged(true);
    }

    QList<QPair<int, int>> requests;
    QList<int> progress;
    QObject listening;  // ends with the test, before what its handler reaches
};

TEST_F(FetchTest, TheFivePagesAreAskedForInTurnAndTheEndIsShown)
{
    // An older record in the store is gone once the store has been read.
    setStore({{9, {record(), LS_DiagValType{}}}});
    QSignalSpy updates(&control, &Marvent::ParamUpdate);
    control.setDebugMode(true);
    QSignalSpy trace(&control, &Marvent::DebugPrint);
    QTest::mouseClick(button(), Qt::LeftButton);
    EXPECT_FALSE(button()->isEnabled());
    EXPECT_FALSE(bar()->isHidden());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(layer.Diagnose(), DiagnoseType{});

    selectItem(3);  // the user looks elsewhere meanwhile
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        evaluateAskedPage();
        // The overview fills up while it is read, whatever page is shown.
        EXPECT_EQ(grid()->topLevelItemCount(), std::min(2 * step + 2, 9));
        EXPECT_EQ(bar()->value(), (step + 1) * 20);
    }
    EXPECT_EQ(requests, (QList<QPair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 0}}));
    EXPECT_EQ(progress, (QList<int>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(updates.count(), 0);

    // Data mode again: the overview is shown again with a row for every record.
    evaluateAskedPage();
    EXPECT_EQ(requests.size(), 6);
    EXPECT_EQ(control.aktItem(), 8);
    EXPECT_EQ(tree()->currentItem(), treeItem(8));
    EXPECT_EQ(grid()->topLevelItemCount(), 10);
    EXPECT_EQ(rowPicture(9), Peer::statusPicture(control, 5));
    EXPECT_EQ(updates.count(), 1);
    EXPECT_TRUE(button()->isEnabled());
    EXPECT_TRUE(bar()->isHidden());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    for (int i = 9; i <= 17; ++i)
        EXPECT_FALSE(treeItem(i)->icon(0).isNull()) << i;
    EXPECT_TRUE(treeItem(18)->icon(0).isNull());
    QStringList fetchTrace;
    for (const auto& args : trace)
        if (args.at(0).toString().startsWith(QLatin1String("Diagnosen abrufen")))
            fetchTrace << args.at(0).toString();
    EXPECT_EQ(fetchTrace, (QStringList{"Diagnosen abrufen mSelectedPage=0", "Diagnosen abrufen mSelectedPage=1",
                                       "Diagnosen abrufen mSelectedPage=2", "Diagnosen abrufen mSelectedPage=3",
                                       "Diagnosen abrufen mSelectedPage=4", "Diagnosen abrufen beendet! ->Datamode"}));
    // Idle again: every change keeps the breaker in data mode page 0.
    evaluateAskedPage();
    EXPECT_EQ(requests.last(), qMakePair(0, 0));
    EXPECT_EQ(updates.count(), 2);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(FetchTest, AChangeFromAnotherPageDoesNotAdvance)
{
    QTest::mouseClick(button(), Qt::LeftButton);
    evaluateAskedPage();  // page 0
    ASSERT_EQ(requests.last(), qMakePair(1, 1));
    // Cycles still of page 0, or of data mode, before the trip unit reached page 1; then the cycle
    // in which it changed to page 1 (it may still carry page 0's blocks) and one of page 1 alone.
    const QList<QPair<Betriebsart, int>> cycles{{Diagnosemode, 0}, {Datamode, 1}, {Diagnosemode, 1}, {Diagnosemode, 0},
                                                {Diagnosemode, 1}, {Diagnosemode, 1}};
    for (int i = 0; i < cycles.size(); ++i) {
        SCOPED_TRACE(i);
        layer.setReported(cycles[i].first, int16_t(cycles[i].second));
        emit layer.OnDataChanged(true);
        const bool advanced = i == cycles.size() - 1;
        EXPECT_EQ(requests.last(), advanced ? qMakePair(1, 2) : qMakePair(1, 1));
        EXPECT_EQ(bar()->value(), advanced ? 40 : 20);
    }
    evaluateAskedPage();
    EXPECT_EQ(requests.last(), qMakePair(1, 3));
    EXPECT_EQ(grid()->topLevelItemCount(), 4);  // pages 0 and 2: the cycles above carried no records
    emit layer.OnLinkState(Offline);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FetchTest, TheDemoBreakerAnswersEachPageWithTheNextChange)
{
    // The demo data layer evaluates the page asked for itself and reports no diagnosis mode.
    layer.setDemoMode(true);
    layer.setReported(Datamode, 0);
    QTest::mouseClick(button(), Qt::LeftButton);
    for (int step = 0; step < 6; ++step)
        emit layer.OnDataChanged(true);
    EXPECT_EQ(requests, (QList<QPair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 0}}));
    EXPECT_TRUE(button()->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(FetchTest, ALinkLossStopsTheFetchAndKeepsWhatWasRead)
{
    for (LinkState state : {Offline, TryConnect, ComError}) {
        SCOPED_TRACE(int(state));
        emit layer.OnLinkState(Online);
        requests.clear();
        messages.clear();
        QSignalSpy updates(&control, &Marvent::ParamUpdate);
        QTest::mouseClick(button(), Qt::LeftButton);
        evaluateAskedPage();
        evaluateAskedPage();
        emit layer.OnLinkState(state);
        EXPECT_EQ(requests.last(), qMakePair(0, 0));
        EXPECT_EQ(updates.count(), 1);
        // The box comes from the event loop, after the step that ended the read.
        EXPECT_EQ(messages.count(), 0);
        ASSERT_TRUE(testsupport::waitUntil([&] { return messages.count() > 0; }, 5000));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].text, QStringLiteral("K244"));
        EXPECT_EQ(grid()->topLevelItemCount(), 4);
        EXPECT_TRUE(bar()->isHidden());
        EXPECT_FALSE(button()->isEnabled());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Nothing more happens on later changes but the idle requests.
        layer.setReported(Datamode, 0);
        emit layer.OnDataChanged(true);
        EXPECT_EQ(messages.count(), 1);
    }
}

// A unit that does not change to the mode or page of the read asked for (the data layer's word
// once the change's bound has passed): a running read ends as after a link loss (data mode asked
// for first, the controls unlocked, the records read so far kept), with the box that says why. A
// read whose records are all read but whose return to data mode the unit does not make ends on
// screen at once, without a box: no cycle would ever have ended it.
TEST_F(FetchTest, AUnitThatDoesNotChangeToTheModeAskedForEndsTheRead)
{
    QSignalSpy updates(&control, &Marvent::ParamUpdate);
    QTest::mouseClick(button(), Qt::LeftButton);
    evaluateAskedPage();
    evaluateAskedPage();
    ASSERT_EQ(requests.last(), qMakePair(1, 2));
    emit layer.changeNotMade();
    EXPECT_EQ(requests.last(), qMakePair(0, 0));
    EXPECT_EQ(updates.count(), 1);
    EXPECT_TRUE(button()->isEnabled());
    EXPECT_TRUE(bar()->isHidden());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(grid()->topLevelItemCount(), 4);
    ASSERT_TRUE(testsupport::waitUntil([&] { return messages.count() > 0; }, 5000));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("K245"));
    // No read: nothing happens.
    emit layer.changeNotMade();
    testsupport::spin(20);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(messages.count(), 1);

    // All five pages read; data mode asked for, which the unit never reports.
    messages.clear();
    updates.clear();
    QTest::mouseClick(button(), Qt::LeftButton);
    for (int step = 0; step < 5; ++step)
        evaluateAskedPage();
    ASSERT_EQ(requests.last(), qMakePair(0, 0));
    EXPECT_EQ(updates.count(), 0);
    EXPECT_FALSE(bar()->isHidden());
    emit layer.changeNotMade();
    EXPECT_EQ(updates.count(), 1);
    EXPECT_TRUE(bar()->isHidden());
    EXPECT_TRUE(button()->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(grid()->topLevelItemCount(), 10);
    testsupport::spin(20);
    EXPECT_EQ(messages.count(), 0);
}

} // namespace
