// The trend page: recording with its sampling interval, shown curves and legend, scales, the
// settings and their checks, trend files beside a project file, the chart's language, printing.

#include "breaker_data/protocolblocks.h"
#include "interfaces/resourcetext.h"
#include "main_control/breakerparampage.h"
#include "main_control/controltexts.h"
#include "main_control/marvent.h"
#include "main_control/tests/marventtestpeer.h"
#include "main_control/tests/fakes.h"
#include "main_control/trendpage.h"
#include "main_control/trendprintout.h"
#include "main_control/trendrules.h"
#include "platform/printstep.h"
#include "platform/clock.h"
#include "platform/regionalforms.h"
#include "platform/regfunctions.h"
#include "platform/registry.h"
#include "testsupport/boundedchild.h"
#include "testsupport/fullfilesystem.h"
#include "testsupport/longtrendfile.h"
#include "testsupport/loopbacklistener.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/trendsample.h"
#include "trend_chart/trendchart.h"
#include "trend_chart/trendrecording.h"
#include "trend_chart/trendfile.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <ctime>
#include <utility>

using namespace maincontroltest;

struct MarventTestPeer::Trend {
    static void showSettings(Marvent& c) { c.page<BreakerParamPage>()->UpdatePageParam(); }
    static void InitPageTrends(Marvent& c, bool first) { c.page<TrendPage>()->InitPageTrends(first); }
    static void sampleTick(Marvent& c) { c.page<TrendPage>()->m_recorder.sampleTick(); }
    static void intervalTick(Marvent& c) { c.page<TrendPage>()->m_recorder.intervalTick(); }
    static void Set_TrendCurves(Marvent& c) { c.page<TrendPage>()->Set_TrendCurves(true); }
    static const clsCollectVals& collector(Marvent& c, int curve) { return c.page<TrendPage>()->m_recorder.collector(curve); }
    static void setRecordingLimit(Marvent& c, qint64 bytes) { c.page<TrendPage>()->m_recorder.setMaxBytes(bytes); }
    static void PrintTextAt(QPainter& p, const QString& text, int x, int y, int mode) { TrendPrintout::PrintTextAt(p, text, x, y, mode); }
};
using MarventTrendPeer = MarventTestPeer::Trend;

namespace {

const QString kTrendSettingsKey = QStringLiteral("Software\\Test\\Kestavo");

// The user turns the mouse wheel (positive: away from the user) or double-clicks on value scale a.
void wheelOnScale(Trend& chart, int notches, int a = 0)
{
    const QPoint at = chart.ValueScaleRect(a).center();
    QWheelEvent e(at, chart.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &e);
}
void doubleClickOnScale(Trend& chart, int a = 0)
{
    const QPoint at = chart.ValueScaleRect(a).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, chart.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &e);
    }
}

// The language-text object: "K<n>" for the control's texts, the settings key, two languages.
class TrendTexts : public IResourceText {
public:
    QString GetResourceText(const QString& objectName, int number) override
    {
        if (objectName == QLatin1String("Filename") && number == 8)
            return kTrendSettingsKey;
        if (objectName == QLatin1String("Rahmen"))
            return QStringLiteral("R%1").arg(number);
        return objectName == QLatin1String("KyrIxoControl") ? QStringLiteral("K%1").arg(number) : QString();
    }
    void LoadData(const QString&) override {}
    int GetSupportedLanguages() override { return 2; }
    QString GetLanguageName(int) override { return {}; }
    QString GetLanguageID(int n) override { return n == 2 ? QStringLiteral("1031") : QStringLiteral("1033"); }
    void SelectLanguage2(const QString&) override {}
};

// The language texts above with one text of one object in its own words.
class TrendTextsWith : public TrendTexts {
public:
    TrendTextsWith(QString objectName, int number, QString text)
        : m_objectName(std::move(objectName)), m_number(number), m_text(std::move(text))
    {
    }
    QString GetResourceText(const QString& objectName, int number) override
    {
        return objectName == m_objectName && number == m_number ? m_text : TrendTexts::GetResourceText(objectName, number);
    }

private:
    QString m_objectName;
    int m_number;
    QString m_text;
};

// The device database answers the number of poles and whether the type has an earth-fault setting.
class TrendLookup : public testsupport::NullDeviceLookup {
public:
    QString poles = QStringLiteral("3");
    bool idn = false;
    QString GetDevParam(const QString&, const QString& key) override
    {
        return key == QLatin1String("Pole") ? poles : QString();
    }
    QString GetType(const QString&, const QString& name) override
    {
        if (name == settingName(Setting::Ir))
            return QStringLiteral("x");
        return name == QLatin1String("Idn") && idn ? QStringLiteral("x") : QString();
    }
};

class MainControlTrends : public ::testing::Test {
protected:
    struct TextsSet {
        explicit TextsSet(ITextLookup* t) { controltexts::Set_ResTextObject(t); }
        ~TextsSet() { controltexts::Set_ResTextObject(nullptr); }
    };

    MainControlTrends()
    {
        RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("cr.ini")), dir.filePath(QStringLiteral("cu.ini")),
                                           dir.filePath(QStringLiteral("lm.ini")));
        setExportConfiguration({kTrendSettingsKey});
        previousClock = Clock::install(&clock);
        layer.setobKyrInfo(&lookup);
        setDevice(250, 0.8f, false);
        setCurrents(10, 20, 30, 40, 50, true);
        control = std::make_unique<Marvent>();
        control->setpDataLayer(&layer);
        chart = chartOf(*control);
    }
    ~MainControlTrends() override
    {
        control.reset();
        Clock::install(previousClock);
    }

    void setDevice(int16_t in, float ir, bool idnModule, bool asym = false, const QString& type = QStringLiteral("K250"))
    {
        DeviceDataType d = layer.DeviceData();
        d.strBaugruppe = type;
        d.Iu = in;
        d.bMitIdnModul = idnModule;
        d.Seriennummer = 4711;
        layer.setDeviceData(d);
        // The breaker reported its settings; Ir outside its list (NaN) where the test says so, held
        // as no value.
        ParameterValType p;
        p.Ir = std::isnan(ir) ? 0.0f : ir;
        p.Asym = asym;
        layer.setAktParamVal(p);
        if (std::isnan(ir))
            layer.reportSettings({Setting::Ir});
        else
            layer.reportSettings();
        layer.identify();
    }
    // Relative currents are the absolute ones plus 1000, so the mode in use shows in the points.
    void setCurrents(float i1, float i2, float i3, float in, float ig, bool valid)
    {
        LS_DataValType v;
        v.IEff1abs = i1, v.IEff2abs = i2, v.IEff3abs = i3, v.IEff4abs = in, v.IdnEffabs = ig;
        v.IEff1rel = i1 + 1000, v.IEff2rel = i2 + 1000, v.IEff3rel = i3 + 1000, v.IEff4rel = in + 1000, v.IdnEffrel = ig + 1000;
        layer.setAktDatenVal(v);
        LS_DataType d;
        d.DatenVorhanden = valid;
        layer.setAktDaten(d);
    }
    // First show, link online, a data change that validates the snapshot.
    void goOnline()
    {
        MarventTrendPeer::InitPageTrends(*control, true);
        control->ChangeDevice(Marvent::DeviceBreaker);
        emit layer.OnLinkState(Online);
        emit layer.OnDataChanged(true);
    }
    void start()
    {
        clock.advance(1000);
        button("btnActivate")->click();
    }
    QPushButton* button(const char* name) { return control->findChild<QPushButton*>(QLatin1String(name)); }
    QTimer* timer(const char* name) { return control->findChild<QTimer*>(QLatin1String(name)); }
    QComboBox* rateBox() { return control->findChild<QComboBox*>(QStringLiteral("cmbSamplingRate")); }
    QRadioButton* option(int i) { return control->findChild<QRadioButton*>(QStringLiteral("optScaleValue_%1").arg(i)); }
    QString setting(const char* name) { return ReadRegValue(HKEY_CURRENT_USER_IDX, kTrendSettingsKey, QLatin1String(name)); }
    void writeSetting(const char* name, const QString& v) { WriteRegString(HKEY_CURRENT_USER_IDX, kTrendSettingsKey, QLatin1String(name), v); }
    // The last point's value of curve c, as the extents of a curve of one point show it.
    double onlyValue(int c)
    {
        double x1 = 0, x2 = 0, y1 = -99, y2 = -99;
        EXPECT_TRUE(chart->CurveExtents(c, x1, x2, y1, y2)) << c;
        EXPECT_EQ(y1, y2) << c;
        return y1;
    }
    // The boxes shown so far, for a failure's message.
    std::string said()
    {
        QStringList all;
        for (const auto& m : messages.messages())
            all << m.title + QStringLiteral(": ") + m.text;
        return all.join(QStringLiteral(" | ")).toStdString();
    }
    // Another main control on the same data layer, its trend page shown for the first time.
    std::unique_ptr<Marvent> freshControl()
    {
        auto c = std::make_unique<Marvent>();
        c->setpDataLayer(&layer);
        MarventTrendPeer::InitPageTrends(*c, true);
        return c;
    }
    static Trend* chartOf(const Marvent& c) { return c.findChild<Trend*>(QStringLiteral("Trend1")); }
    // Enabled states of activate, stop, set, print.
    // The breaker connecting and not yet identified: no type, no rated current.
    void setUnidentified()
    {
        DeviceDataType d = layer.DeviceData();
        d.strBaugruppe.clear();
        d.Iu = 0;
        d.iGeraetetyp = Geraetetype_undef;
        layer.setDeviceData(d);
        layer.reportSettings();
    }
    std::array<bool, 4> buttons()
    {
        return {button("btnActivate")->isEnabled(), button("btnStop")->isEnabled(), button("btnSet")->isEnabled(),
                button("btnPrintTrends")->isEnabled()};
    }

    QTemporaryDir dir;
    ManualClock clock;
    Clock* previousClock = nullptr;
    testsupport::MessageRecorder messages;
    TrendTexts texts;
    TextsSet textsSet{&texts};
    TrendLookup lookup;
    FakeDataLayer layer;
    std::unique_ptr<Marvent> control;
    Trend* chart = nullptr;
};

TEST_F(MainControlTrends, RecordingWritesOneAveragedPointPerIntervalAndGapsWithoutData)
{
    goOnline();
    EXPECT_EQ(buttons(), (std::array<bool, 4>{true, false, false, false}));
    QSignalSpy display(control.get(), &Marvent::OnTrendsDisplay);
    start();
    ASSERT_EQ(display.count(), 1);
    EXPECT_TRUE(display[0][0].toBool());
    EXPECT_EQ(buttons(), (std::array<bool, 4>{false, true, false, true}));
    EXPECT_FALSE(option(0)->isEnabled());
    EXPECT_FALSE(rateBox()->isEnabled());
    EXPECT_TRUE(timer("TimerAddCurrent")->isActive());
    EXPECT_EQ(timer("TimerAddCurrent")->interval(), 500);
    EXPECT_EQ(timer("TimerSamplingRate")->interval(), 1000);
    // The first point at once, from the first sample (relative values by default).
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(chart->PointCount(c), 1) << c;
    EXPECT_DOUBLE_EQ(onlyValue(0), 1010);

    // Two samples, then the point: their average.
    chart->recording()->curve(0).clear();
    setCurrents(10, 20, 30, 40, 50, true);
    MarventTrendPeer::sampleTick(*control);
    setCurrents(11, 20, 30, 40, 50, true);
    MarventTrendPeer::sampleTick(*control);
    clock.advance(1000);
    MarventTrendPeer::intervalTick(*control);
    EXPECT_DOUBLE_EQ(onlyValue(0), 1010.5);

    // No valid data: the snapshot follows the next change; no samples, a gap (no value at its time).
    setCurrents(1, 2, 3, 4, 5, false);
    emit layer.OnDataChanged(true);
    MarventTrendPeer::sampleTick(*control);
    clock.advance(1000);
    MarventTrendPeer::intervalTick(*control);
    EXPECT_EQ(chart->PointCount(0), 2);
    EXPECT_EQ(chart->PointCount(1), 3);
    EXPECT_TRUE(std::isnan(chart->recording()->curve(0).valueAt(1)));
    EXPECT_TRUE(std::isnan(chart->recording()->curve(1).valueAt(2)));
    EXPECT_DOUBLE_EQ(onlyValue(0), 1010.5);  // the extents pass over the gap

    display.clear();
    button("btnStop")->click();
    ASSERT_EQ(display.count(), 1);
    EXPECT_FALSE(display[0][0].toBool());
    EXPECT_EQ(buttons(), (std::array<bool, 4>{true, false, false, true}));
    EXPECT_FALSE(timer("TimerAddCurrent")->isActive());
    EXPECT_FALSE(timer("TimerSamplingRate")->isActive());
    EXPECT_TRUE(option(0)->isEnabled());
    EXPECT_TRUE(rateBox()->isEnabled());
    EXPECT_EQ(messages.count(), 0) << said();
}

// Whether the currents held are fresh is the data layer's word, never a clock of the recorder's:
// a reading stays the unit's of now whatever the wall clock does, until the unit's next cycle is
// overdue on the steady clock (after 5 s at the most, for a unit whose pace is not known yet), and
// a sample reads no wall clock (each time-zone look-up costs a file read). Once the link restarts
// by itself (the unit fell silent) the currents held are its last known: no sample until the
// recording's unit is identified again; another unit identified ends the recording, and none of
// its currents is sampled.
TEST_F(MainControlTrends, CurrentsGoStaleWhenTheDataLayerSaysSoNotByAClock)
{
    struct CountingClock : ManualClock {
        using ManualClock::ManualClock;
        QDateTime now() const override
        {
            ++walls;
            return ManualClock::now();
        }
        mutable int walls = 0;
    } counting(clock.now());
    Clock::install(&counting);
    const auto restore = qScopeGuard([&] { Clock::install(&clock); });
    goOnline();
    start();
    setCurrents(10, 20, 30, 40, 50, true);
    layer.liveReadNow();
    const QDateTime readAt = counting.now();
    const auto samplesAfter = [&](const std::function<void()>& step) {
        const int64_t before = MarventTrendPeer::collector(*control, 0).sampleCount();
        step();
        counting.walls = 0;
        MarventTrendPeer::sampleTick(*control);
        EXPECT_EQ(counting.walls, 0) << "a sample read the wall clock";
        return MarventTrendPeer::collector(*control, 0).sampleCount() - before;
    };
    EXPECT_EQ(samplesAfter([] {}), 1);
    EXPECT_EQ(samplesAfter([&] { counting.setNow(readAt.addSecs(3600)); }), 1) << "the wall clock set on an hour";
    EXPECT_EQ(samplesAfter([&] { counting.setNow(readAt.addSecs(-3600)); }), 1) << "the wall clock set back an hour";
    EXPECT_EQ(samplesAfter([&] { counting.advance(1500); }), 1) << "read 1.5 s before";
    EXPECT_EQ(samplesAfter([&] { counting.advance(3500); }), 1) << "5 s since the unit's last cycle taken";
    EXPECT_EQ(samplesAfter([&] { counting.advance(1); }), 0) << "its next cycle overdue";
    EXPECT_EQ(samplesAfter([&] { layer.liveReadNow(); }), 1) << "its next cycle taken";
    EXPECT_EQ(samplesAfter([&] { layer.linkRestarted(); }), 0) << "the link restarted";
    EXPECT_EQ(samplesAfter([&] { layer.liveReadNow(); }), 0) << "read, the unit not identified again";
    EXPECT_EQ(samplesAfter([&] { layer.identify(); }), 1) << "the recording's unit identified again";
    EXPECT_TRUE(button("btnStop")->isEnabled());

    layer.linkRestarted();
    layer.setSerialNumber(4712);
    EXPECT_EQ(samplesAfter([&] { layer.identify(); }), 0) << "another unit identified";
    EXPECT_FALSE(button("btnStop")->isEnabled()) << "still recording, on another unit";
    EXPECT_EQ(chart->recording()->unit().source->serial, 4711);
    EXPECT_EQ(messages.count(), 0) << said();
}

// A recording stopped before its unit was ever identified holds no point: it has nothing to
// print, as while it ran (no empty chart under a unit nobody reported).
TEST_F(MainControlTrends, ARecordingStoppedBeforeItsUnitWasIdentifiedHasNothingToPrint)
{
    goOnline();
    layer.noUnitIdentified();
    start();
    MarventTrendPeer::sampleTick(*control);
    clock.advance(1000);
    MarventTrendPeer::intervalTick(*control);
    ASSERT_EQ(chart->PointCount(0), 0);
    EXPECT_FALSE(button("btnPrintTrends")->isEnabled());
    button("btnStop")->click();
    EXPECT_TRUE(button("btnActivate")->isEnabled());
    EXPECT_FALSE(button("btnPrintTrends")->isEnabled());
}

// A recording started before any unit is identified behind the port belongs to the first unit
// identified after it: until then it holds no point and has nothing to print; with the
// identification its first point comes at once, from that unit's currents, under that unit.
TEST_F(MainControlTrends, ARecordingStartedBeforeAnyIdentificationIsTheFirstIdentifiedUnits)
{
    goOnline();
    control->setbRelativeTrendValues(false);
    layer.noUnitIdentified();
    start();
    EXPECT_TRUE(button("btnStop")->isEnabled());
    EXPECT_FALSE(button("btnPrintTrends")->isEnabled());
    for (int i = 0; i < 3; ++i) {
        MarventTrendPeer::sampleTick(*control);
        clock.advance(1000);
        MarventTrendPeer::intervalTick(*control);
    }
    EXPECT_EQ(chart->PointCount(0), 0);
    EXPECT_FALSE(chart->recording()->unit().source);

    layer.identify();
    ASSERT_EQ(chart->PointCount(0), 1);
    EXPECT_DOUBLE_EQ(chart->recording()->curve(0).valueAt(0), 10);
    ASSERT_TRUE(chart->recording()->unit().source);
    EXPECT_EQ(*chart->recording()->unit().source, (trendchart::RecordingSource{QStringLiteral("K250"), 4711}));
    EXPECT_EQ(chart->recording()->unit().setup.ratedCurrent, 250);
    EXPECT_TRUE(button("btnPrintTrends")->isEnabled());
    EXPECT_TRUE(button("btnStop")->isEnabled());
    MarventTrendPeer::sampleTick(*control);
    clock.advance(1000);
    MarventTrendPeer::intervalTick(*control);
    EXPECT_EQ(chart->PointCount(0), 2);
    EXPECT_EQ(messages.count(), 0) << said();
}

TEST_F(MainControlTrends, LongIntervalsCountOneSecondTicks)
{
    struct Case {
        int seconds;
        int intervalMs;
        int ticksPerPoint;
    };
    const std::array<Case, 4> cases{{{1, 1000, 1}, {65, 65000, 1}, {66, 1000, 66}, {3600, 1000, 3600}}};
    goOnline();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        control->setiSamplingRate(c.seconds);
        messages.answer(vb::vbOK);  // the question before a new recording
        start();
        EXPECT_EQ(timer("TimerSamplingRate")->interval(), c.intervalMs);
        EXPECT_EQ(chart->PointCount(0), 1);
        for (int t = 1; t < c.ticksPerPoint; ++t)
            MarventTrendPeer::intervalTick(*control);
        EXPECT_EQ(chart->PointCount(0), 1);
        MarventTrendPeer::sampleTick(*control);
        clock.advance(1000);
        MarventTrendPeer::intervalTick(*control);
        EXPECT_EQ(chart->PointCount(0), 2);
        button("btnStop")->click();
    }
}

TEST_F(MainControlTrends, StartingOverRecordedPointsAsksFirst)
{
    goOnline();
    start();
    button("btnStop")->click();
    ASSERT_EQ(chart->PointCount(0), 1);

    messages.answer(vb::vbCancel);
    start();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("K643\r\nK645"));
    EXPECT_EQ(messages.messages()[0].style, vb::vbOKCancel);
    EXPECT_EQ(chart->PointCount(0), 1);
    EXPECT_FALSE(timer("TimerAddCurrent")->isActive());
    EXPECT_EQ(buttons(), (std::array<bool, 4>{true, false, false, true}));

    // OK: the old points go, the new recording starts with its first point.
    testsupport::addTrendSample(*chart, chart->WindowEnd() + 1, {{0, 5}});
    messages.answer(vb::vbOK);
    start();
    EXPECT_EQ(chart->PointCount(0), 1);
    EXPECT_TRUE(timer("TimerAddCurrent")->isActive());
}

TEST_F(MainControlTrends, CurvesAndLegendFollowPolesAndEarthFaultModule)
{
    struct Case {
        const char* poles;
        bool idnParam;
        bool idnModule;
        bool curve3, curve4;
    };
    const std::array<Case, 5> cases{{
        {"4", true, true, true, true},
        {"4", true, false, true, false},
        {"3", true, true, false, true},
        {"3", false, true, false, false},  // a module without the type's setting
        {"3", true, false, false, false},
    }};
    int leftEnd = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.poles) + (c.idnParam ? " param" : "") + (c.idnModule ? " module" : ""));
        lookup.poles = QLatin1String(c.poles);
        lookup.idn = c.idnParam;
        // The lookup's answers stand for another type: the settings home keeps a type's answers.
        setDevice(250, 0.8f, c.idnModule, false, QStringLiteral("K250-%1").arg(&c - cases.data()));
        MarventTrendPeer::Set_TrendCurves(*control);
        EXPECT_EQ(chart->CurveVisible(3), c.curve3);
        EXPECT_EQ(chart->CurveEnabled(3), c.curve3);
        EXPECT_EQ(chart->CurveVisible(4), c.curve4);
        // The legend's labels of the shown curves, side by side from one left end, in the
        // chart's text size, inside the chart in the free line above its chart area.
        const std::array<bool, 3> shown{true, c.curve3, c.curve4};
        const QRect plot = chart->PlotRect();
        int lastRight = -1;
        for (int i = 0; i < 3; ++i) {
            auto* l = control->findChild<QLabel*>(QStringLiteral("lblLegendeTrends1_%1").arg(i));
            ASSERT_EQ(!l->isHidden(), shown[i]) << i;
            if (!shown[i])
                continue;
            EXPECT_EQ(l->font().pointSizeF(), chart->font().pointSizeF()) << i;
            EXPECT_GE(l->width(), l->sizeHint().width()) << i;
            EXPECT_GE(l->height(), l->sizeHint().height()) << i;
            EXPECT_GT(l->x(), lastRight) << i;
            const QRect inChart(l->mapTo(chart, QPoint(0, 0)), l->size());
            EXPECT_TRUE(chart->rect().contains(inChart)) << i;
            EXPECT_LE(inChart.bottom(), plot.top()) << i;
            EXPECT_GE(inChart.left(), plot.left()) << i;
            EXPECT_LE(inChart.right(), plot.right()) << i;
            if (i == 0) {
                if (leftEnd < 0)
                    leftEnd = l->x();
                EXPECT_EQ(l->x(), leftEnd);
            }
            lastRight = l->geometry().right();
        }
    }
    EXPECT_EQ(messages.count(), 0) << said();
}

TEST_F(MainControlTrends, AHiddenCurvesCollectorGathersUntilItsCurveIsShown)
{
    goOnline();
    start();
    // Three-pole: no point for IN, its collector keeps gathering (only a sum and a count).
    for (int i = 0; i < 1000; ++i)
        MarventTrendPeer::sampleTick(*control);
    clock.advance(1000);
    MarventTrendPeer::intervalTick(*control);
    EXPECT_FALSE(chart->CurveVisible(3));
    EXPECT_EQ(chart->PointCount(3), 0);
    EXPECT_EQ(MarventTrendPeer::collector(*control, 3).sampleCount(), 1001);
    EXPECT_EQ(MarventTrendPeer::collector(*control, 0).sampleCount(), 0);
    // Four-pole from now on: its point is the average of everything gathered.
    lookup.poles = QStringLiteral("4");
    clock.advance(1000);
    MarventTrendPeer::intervalTick(*control);
    EXPECT_TRUE(chart->CurveVisible(3));
    EXPECT_DOUBLE_EQ(onlyValue(3), 1040);
    EXPECT_EQ(MarventTrendPeer::collector(*control, 3).sampleCount(), 0);
}

TEST_F(MainControlTrends, ScalesAndLimitLinesForEachModeUseTheRealRatedCurrent)
{
    const float kIrNotAvailable = std::numeric_limits<float>::quiet_NaN();
    const double kNoLine = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        bool relative;
        int16_t in;
        float ir;
        double max, visibleMax, line1, line2;
    };
    const std::array<Case, 6> cases{{
        {true, 250, 0.8f, 1500, 150, 70, 100},
        {false, 40, 1.0f, 600, 60, 28, 40},        // a small breaker keeps its own In
        {false, 40, 0.05f, 600, 60, 28, 40},       // an Ir factor below 0.1 counts as 1
        {false, 2500, 1.0f, 37500, 3750, 1750, 2500},  // beyond 16 bits
        {false, 160, kIrNotAvailable, 2400, 240, kNoLine, kNoLine},  // Ir outside its list: no lines
        {true, 160, kIrNotAvailable, 1500, 150, kNoLine, kNoLine},   // in percent of that Ir too
    }};
    MarventTrendPeer::InitPageTrends(*control, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        setDevice(c.in, c.ir, false);
        control->setbRelativeTrendValues(c.relative);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(chart->AxisRangeMin(a), 0);
            EXPECT_DOUBLE_EQ(chart->AxisRangeMax(a), c.max);
            EXPECT_EQ(chart->AxisStep(a), 1);
            EXPECT_EQ(chart->AxisVisibleMin(a), 0);
            EXPECT_DOUBLE_EQ(chart->AxisVisibleMax(a), c.visibleMax);
        }
        for (int curve = 0; curve < 5; ++curve) {
            for (const auto& [line, expected] : {std::pair{chart->CurveAuxLine1(curve), c.line1},
                                                 std::pair{chart->CurveAuxLine2(curve), c.line2}}) {
                if (std::isnan(expected))
                    EXPECT_TRUE(std::isnan(line)) << line;
                else
                    EXPECT_NEAR(line, expected, 1e-3);
            }
        }
        // The parameter page hands the same lines to the chart.
        setCurrents(10, 10, 10, 0, 0, true);
        MarventTrendPeer::showSettings(*control);
        if (!c.relative) {
            if (std::isnan(c.line2))
                EXPECT_TRUE(std::isnan(chart->CurveAuxLine2(0))) << chart->CurveAuxLine2(0);
            else
                EXPECT_NEAR(chart->CurveAuxLine2(0), c.line2, 1e-3);
        }
        EXPECT_EQ(chart->AxisTitle(0), c.relative ? QStringLiteral("K616") : QStringLiteral("K613"));
        EXPECT_EQ(option(c.relative ? 1 : 0)->isChecked(), true);
        EXPECT_FALSE(button("btnSet")->isEnabled());  // set by code: no change of the user's
    }
    // The chart's language from the language identifier, its time-axis title.
    control->ChangeDevice(Marvent::DeviceBreaker);
    control->ChangeLanguage(2);
    EXPECT_EQ(chart->UserLanguage(), 7);
    EXPECT_EQ(chart->TimeAxisTitle(), QStringLiteral("K640"));
    control->ChangeLanguage(1);
    EXPECT_EQ(chart->UserLanguage(), 9);
    EXPECT_EQ(messages.count(), 0) << said();
}

// Without a recording the scale and limit lines are the settings home's at every step, so a new
// link whose Ir is not (yet) available draws no lines of the breaker before. A recording keeps its
// own scale and lines whatever the settings do next, and the Print button prints it online too.
TEST_F(MainControlTrends, WithoutARecordingTheLinesFollowTheSettingsARecordingKeepsItsOwn)
{
    goOnline();
    control->setbRelativeTrendValues(false);
    setDevice(250, 0.8f, false);
    EXPECT_NEAR(chart->CurveAuxLine2(0), 200, 1e-3);
    setDevice(160, std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_TRUE(std::isnan(chart->CurveAuxLine2(0))) << chart->CurveAuxLine2(0);
    EXPECT_DOUBLE_EQ(chart->AxisRangeMax(0), 2400);

    setDevice(250, 0.8f, false);
    start();
    clock.advance(1000);
    MarventTrendPeer::intervalTick(*control);
    button("btnStop")->click();
    ASSERT_GE(chart->PointCount(0), 1);
    for (const float ir : {1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        setDevice(160, ir, false);
        EXPECT_NEAR(chart->CurveAuxLine1(0), 140, 1e-3);
        EXPECT_NEAR(chart->CurveAuxLine2(0), 200, 1e-3);
        EXPECT_DOUBLE_EQ(chart->AxisRangeMax(0), 3750);
    }
    emit layer.OnLinkState(Online);
    EXPECT_TRUE(button("btnPrintTrends")->isEnabled());
    EXPECT_EQ(messages.count(), 0) << said();
}

// A limit line is drawn only where its value is known: not for a breaker that is not identified
// yet (its In is not known, so the lines would lie at 0 A), in either mode.
TEST_F(MainControlTrends, ABreakerNotYetIdentifiedHasNoLimitLines)
{
    goOnline();
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative);
        control->setbRelativeTrendValues(relative);
        setUnidentified();
        ASSERT_FALSE(layer.settings().typed());
        for (int c = 0; c < 5; ++c) {
            EXPECT_TRUE(std::isnan(chart->CurveAuxLine1(c))) << c << ": " << chart->CurveAuxLine1(c);
            EXPECT_TRUE(std::isnan(chart->CurveAuxLine2(c))) << c << ": " << chart->CurveAuxLine2(c);
        }
        EXPECT_GT(chart->AxisVisibleMax(0), 0);
        // Identified, the lines are the breaker's.
        setDevice(250, 0.8f, false);
        EXPECT_NEAR(chart->CurveAuxLine2(0), relative ? 100 : 200, 1e-3);
    }
    EXPECT_EQ(messages.count(), 0) << said();
}

// The connected breaker's own running recording follows its settings: an Ir changed while it
// records moves the limit lines. Stopped, the recording keeps the lines it ended with.
TEST_F(MainControlTrends, ARunningRecordingsLimitLinesFollowItsBreakersIr)
{
    goOnline();
    control->setbRelativeTrendValues(false);
    setDevice(250, 0.8f, false);
    start();
    EXPECT_NEAR(chart->CurveAuxLine2(0), 200, 1e-3);
    setDevice(250, 0.5f, false);
    for (int c = 0; c < 5; ++c) {
        EXPECT_NEAR(chart->CurveAuxLine1(c), 87.5, 1e-3) << c;
        EXPECT_NEAR(chart->CurveAuxLine2(c), 125, 1e-3) << c;
    }
    // Its Ir no longer available: no lines rather than the old ones.
    setDevice(250, std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_TRUE(std::isnan(chart->CurveAuxLine2(0))) << chart->CurveAuxLine2(0);
    setDevice(250, 0.5f, false);
    button("btnStop")->click();
    setDevice(250, 1.0f, false);
    EXPECT_NEAR(chart->CurveAuxLine2(0), 125, 1e-3);
    EXPECT_EQ(messages.count(), 0) << said();
}

// Before anything is recorded the time axis shows the minute from now, not the calendar's day zero.
// The user zooms a value scale out to the full range and back with a double click to the range the
// page set; a change of the scale mode sets the page's range again. The scales say how in their
// tooltip, in the language of the texts.
TEST_F(MainControlTrends, TheUserZoomsTheScalesWithinTheFullRangeAndBack)
{
    goOnline();
    ASSERT_EQ(chart->AxisRangeMax(0), 1500);
    ASSERT_EQ(chart->AxisVisibleMax(0), 150);
    EXPECT_EQ(chart->ValueScaleTip(), QStringLiteral("K9900"));
    wheelOnScale(*chart, -40);
    EXPECT_EQ(chart->AxisVisibleMin(0), 0);
    EXPECT_EQ(chart->AxisVisibleMax(0), 1500);
    doubleClickOnScale(*chart);
    EXPECT_EQ(chart->AxisVisibleMin(0), 0);
    EXPECT_EQ(chart->AxisVisibleMax(0), 150);

    wheelOnScale(*chart, -40);
    control->setbRelativeTrendValues(false);
    EXPECT_EQ(chart->AxisVisibleMin(0), 0);
    EXPECT_DOUBLE_EQ(chart->AxisVisibleMax(0), 1.5 * 250);
    wheelOnScale(*chart, -40);
    EXPECT_DOUBLE_EQ(chart->AxisVisibleMax(0), 15 * 250);
    EXPECT_EQ(messages.count(), 0) << said();
}

TEST_F(MainControlTrends, TheFirstShowPlacesTheTimeWindowAtNow)
{
    MarventTrendPeer::InitPageTrends(*control, true);
    const QDateTime now = Clock::instance().now();
    const double today = Trend::TimeValue(now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                                          now.time().minute(), now.time().second(), now.time().msec());
    EXPECT_NEAR(chart->WindowStart(), today, 1e-6);
    EXPECT_NEAR(chart->WindowEnd() - chart->WindowStart(), 60.0 / 86400.0, 1e-6);
    EXPECT_EQ(messages.count(), 0) << said();
}

TEST_F(MainControlTrends, StoredSettingsAreReadAtTheFirstShowAndHeldInRange)
{
    struct Case {
        const char* mode;
        const char* rate;
        bool relative;
        int kept;
        const char* shown;
    };
    const std::array<Case, 7> cases{{
        {"ABS", "", false, 1, "1"},
        {"abs", "2.5", true, 2, "2.5"},
        {"REL", "15", true, 15, "15"},
        {"", "0", true, 1, "1"},
        {"x", "-30", true, 1, "1"},
        {"ABS", "99999", false, 3600, "3600"},
        {"ABS", "1e999", false, 3600, "3600"},  // beyond the number range
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + "/" + c.rate);
        writeSetting("TrendValues", QLatin1String(c.mode));
        writeSetting("SamplingRate", QLatin1String(c.rate));
        const auto fresh = freshControl();
        EXPECT_EQ(fresh->bRelativeTrendValues(), c.relative);
        EXPECT_EQ(fresh->iSamplingRate(), c.kept);
        EXPECT_EQ(fresh->findChild<QComboBox*>(QStringLiteral("cmbSamplingRate"))->currentText(), QLatin1String(c.shown));
        EXPECT_EQ(fresh->findChild<QComboBox*>(QStringLiteral("cmbSamplingRate"))->count(), 9);
    }
    EXPECT_EQ(messages.count(), 0) << said();
}

TEST_F(MainControlTrends, SettingsAreTakenOverOnlyThroughTheButtonAndChecked)
{
    goOnline();
    start();
    button("btnStop")->click();
    ASSERT_EQ(chart->PointCount(0), 1);

    // A scale change with points present asks; Cancel puts the option back and keeps the points.
    option(0)->click();
    EXPECT_TRUE(button("btnSet")->isEnabled());
    messages.answer(vb::vbCancel);
    button("btnSet")->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("K643\r\nK646"));
    EXPECT_TRUE(option(1)->isChecked());
    EXPECT_TRUE(control->bRelativeTrendValues());
    EXPECT_EQ(chart->PointCount(0), 1);
    EXPECT_EQ(setting("TrendValues"), QString());

    // OK: absolute, all points deleted, the mode stored.
    option(0)->click();
    messages.answer(vb::vbOK);
    button("btnSet")->click();
    EXPECT_FALSE(control->bRelativeTrendValues());
    EXPECT_EQ(chart->PointCount(0), 0);
    EXPECT_EQ(setting("TrendValues"), QStringLiteral("ABS"));
    EXPECT_FALSE(button("btnSet")->isEnabled());

    // Intervals outside 1 to 3600 s, or no number, are refused with text 619.
    for (const char* typed : {"0", "3601", "word", "40000", "-5", "1e300"}) {
        SCOPED_TRACE(typed);
        messages.clear();
        rateBox()->setEditText(QLatin1String(typed));
        EXPECT_TRUE(button("btnSet")->isEnabled());
        button("btnSet")->click();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].text, QStringLiteral("K619"));
        EXPECT_EQ(messages.messages()[0].style, vb::vbCritical);
        EXPECT_EQ(control->iSamplingRate(), 1);
        EXPECT_TRUE(button("btnSet")->isEnabled());
    }
    EXPECT_EQ(setting("SamplingRate"), QString());

    messages.clear();
    rateBox()->setEditText(QStringLiteral("300"));
    button("btnSet")->click();
    EXPECT_EQ(messages.count(), 0) << said();
    EXPECT_EQ(control->iSamplingRate(), 300);
    EXPECT_EQ(setting("SamplingRate"), QStringLiteral("300"));
    EXPECT_FALSE(button("btnSet")->isEnabled());
}

TEST_F(MainControlTrends, ALinkChangeEndsTheRecording)
{
    goOnline();
    start();
    QSignalSpy display(control.get(), &Marvent::OnTrendsDisplay);
    emit layer.OnLinkState(Offline);
    ASSERT_EQ(display.count(), 1);
    EXPECT_FALSE(timer("TimerSamplingRate")->isActive());
    EXPECT_FALSE(timer("TimerAddCurrent")->isActive());
    // Offline: nothing to start; the recorded points can be printed.
    EXPECT_EQ(buttons(), (std::array<bool, 4>{false, false, false, true}));
}

// ---------------------------------------------------------------------------------------------
// Trend files

class MainControlTrendFiles : public MainControlTrends {
protected:
    QString path(const char* name) { return dir.filePath(QLatin1String(name)); }
    static void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Three points per phase curve, the later ones higher.
    void record()
    {
        goOnline();
        start();
        for (float v : {15.f, 25.f}) {
            setCurrents(v, v + 1, v + 2, 0, 0, true);
            MarventTrendPeer::sampleTick(*control);
            clock.advance(1000);
            MarventTrendPeer::intervalTick(*control);
        }
        button("btnStop")->click();
    }
    // Online, a recording of two points on every curve, stopped.
    void recordTwoPoints()
    {
        goOnline();
        start();
        setCurrents(10, 11, 12, 13, 14, true);
        MarventTrendPeer::sampleTick(*control);
        clock.advance(1000);
        MarventTrendPeer::intervalTick(*control);
        button("btnStop")->click();
    }
    // The trend file beside `project` loaded into another main control on the same data layer;
    // with `chooseCurves`, the curves are chosen for the device as it stands before.
    std::unique_ptr<Marvent> loadedElsewhere(const QString& project, bool chooseCurves = false)
    {
        auto other = freshControl();
        if (chooseCurves)
            MarventTrendPeer::Set_TrendCurves(*other);
        other->LoadTrend(project);
        return other;
    }
};

TEST_F(MainControlTrendFiles, SavedTrendsLoadBackBesideTheProjectWithTheirWindowAndRange)
{
    const QString project = path("plant.xml");
    writeFile(project, "<project/>");
    record();
    ASSERT_EQ(chart->PointCount(0), 3);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    chart->CurveExtents(0, x1, x2, y1, y2);
    control->SaveTrend(project);
    EXPECT_EQ(readFile(project), QByteArray("<project/>"));
    ASSERT_TRUE(QFile::exists(path("plant.trnd")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left

    const auto other = freshControl();
    auto* loaded = chartOf(*other);
    other->setiSamplingRate(30);
    other->setbRelativeTrendValues(false);
    other->LoadTrend(project);
    EXPECT_EQ(messages.count(), 0) << said();
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(loaded->PointCount(c), 3) << c;
    EXPECT_DOUBLE_EQ(loaded->WindowStart(), x1);
    EXPECT_DOUBLE_EQ(loaded->WindowEnd(), x2);
    // Lowest of the phase curves (I1's first point, 1010) to the highest (I3's first, 1030), with a
    // twentieth of that span as margin.
    EXPECT_DOUBLE_EQ(loaded->AxisVisibleMin(0), 1009);
    EXPECT_DOUBLE_EQ(loaded->AxisVisibleMax(0), 1031);
    EXPECT_FALSE(loaded->LockUpdate());
    EXPECT_TRUE(other->findChild<QPushButton*>(QStringLiteral("btnPrintTrends"))->isEnabled());
    EXPECT_FALSE(other->findChild<QPushButton*>(QStringLiteral("btnActivate"))->isEnabled());
    // The settings in force become the stored defaults.
    EXPECT_EQ(setting("SamplingRate"), QStringLiteral("30"));
    EXPECT_EQ(setting("TrendValues"), QStringLiteral("ABS"));
}

// A trend of constant currents loads into a range around them, not onto the frame line where it
// could not be seen; zooming and a double click return to that range.
TEST_F(MainControlTrendFiles, AConstantTrendLoadsInSight)
{
    setCurrents(20, 20, 20, 0, 0, true);
    goOnline();
    start();
    for (int i = 0; i < 3; ++i) {
        MarventTrendPeer::sampleTick(*control);
        clock.advance(1000);
        MarventTrendPeer::intervalTick(*control);
    }
    button("btnStop")->click();
    ASSERT_EQ(chart->PointCount(0), 4);
    control->SaveTrend(path("plant.xml"));

    const auto other = loadedElsewhere(path("plant.xml"));
    EXPECT_EQ(messages.count(), 0) << said();
    auto* loaded = chartOf(*other);
    EXPECT_DOUBLE_EQ(loaded->AxisVisibleMin(0), 1020 - 51);
    EXPECT_DOUBLE_EQ(loaded->AxisVisibleMax(0), 1020 + 51);
    // I3 is drawn over I1 and I2, along the middle of the chart.
    const QImage shown = loaded->grab().toImage();
    const QRect scale = loaded->ValueScaleRect(0);
    int onMiddle = 0;
    for (int y = scale.center().y() - 2; y <= scale.center().y() + 2; ++y)
        for (int x = 0; x < shown.width(); ++x)
            onMiddle += shown.pixelColor(x, y) == Trend::CurveColor(2);
    EXPECT_GT(onMiddle, 100);

    wheelOnScale(*loaded, -3);
    EXPECT_GT(loaded->AxisVisibleMax(0) - loaded->AxisVisibleMin(0), 102 * 1.9);
    doubleClickOnScale(*loaded);
    EXPECT_DOUBLE_EQ(loaded->AxisVisibleMin(0), 969);
    EXPECT_DOUBLE_EQ(loaded->AxisVisibleMax(0), 1071);
}

TEST_F(MainControlTrendFiles, TheNameWithUnderscoreIsTriedFirstAndABadFileIsReported)
{
    record();
    const QString project = path("plant.xml");
    control->SaveTrend(path("other.xml"));
    ASSERT_TRUE(QFile::rename(path("other.trnd"), path("plant.xml_trnd")));
    writeFile(path("plant.trnd"), "not a trend file");

    const auto first = loadedElsewhere(project);
    EXPECT_EQ(chartOf(*first)->PointCount(0), 3);
    EXPECT_EQ(messages.count(), 0) << said();

    // No trend file at all: nothing happens, nothing is said.
    const auto none = loadedElsewhere(path("missing.xml"));
    EXPECT_EQ(chartOf(*none)->PointCount(0), 0);
    EXPECT_EQ(messages.count(), 0) << said();

    // A file the chart cannot use: one box that names the file and what is wrong with it, in the
    // user's words; the curves as they were.
    struct TrendFileTexts : FakeTexts {
        QString GetResourceText(const QString& objectName, int number) override
        {
            switch (number) {
            case 10340: return QStringLiteral("unread %1: %2");
            case 10343: return QStringLiteral("no column at %1");
            case 10347: return QStringLiteral("reserved byte at %1 is %2");
            case 11020: return QStringLiteral("unit column at %1 gives %3 as %2");
            case 11021: return QStringLiteral("In");
            case 11024: return QStringLiteral("curves");
            case 11027: return QStringLiteral("none");
            case 11028: return QStringLiteral("point %2 at %1 holds %3");
            case 11150: return QStringLiteral("run %2 at %1 at one time");
            case 11151: return QStringLiteral("%2 points at %1 not at the times of %3");
            case 11400: return QStringLiteral("%2 twice at %1");
            case 11401: return QStringLiteral("unit column twice at %1, first at %2");
            case 11402: return QStringLiteral("source column twice at %1, first at %2");
            case 11403: return QStringLiteral("source column at %1 not first");
            case 11404: return QStringLiteral("unit column at %1 after the curve column at %2");
            default: return FakeTexts::GetResourceText(objectName, number);
            }
        }
    } texts;
    TextsSet textsSet(&texts);
    QByteArray reserved = readFile(path("plant.xml_trnd"));
    ASSERT_GT(reserved.size(), 16);
    reserved[7] = 2;
    ASSERT_TRUE(QFile::remove(path("plant.xml_trnd")));
    struct Case {
        const char* what;
        QString file;
        QByteArray bytes;  // of the file
        QString cause;
    };
    // A unit column and the columns of I1 with these values.
    const auto unitFile = [](uint8_t curves, std::vector<float> values) {
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        trendchart::RecordingSetup setup;
        setup.curves = curves;
        trendchart::writeUnitColumn(file, setup);
        trendchart::TrendSeries s;
        for (std::size_t i = 0; i < values.size(); ++i)
            s.append(int64_t(i) * 1000, values[i]);
        trendchart::writeTimeColumn(file, 0, s);
        trendchart::writeValueColumn(file, 0, s);
        return file.data();
    };
    // A unit column, a time column of I1 with these times and a value column of I1 with these.
    const auto series = [](int points, int64_t stepMs) {
        trendchart::TrendSeries s;
        for (int i = 0; i < points; ++i)
            s.append(int64_t(i) * stepMs, 50);
        return s;
    };
    const auto columnsFile = [](uint8_t curves, const trendchart::TrendSeries& times, const trendchart::TrendSeries& values) {
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        trendchart::RecordingSetup setup;
        setup.curves = curves;
        trendchart::writeUnitColumn(file, setup);
        trendchart::writeTimeColumn(file, 0, times);
        trendchart::writeValueColumn(file, 0, values);
        return file.data();
    };
    // A source column naming a breaker of type "QP3" (19 bytes).
    const auto sourceColumn = [] {
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        trendchart::writeSourceColumn(file, {QStringLiteral("QP3"), 7});
        return file.data();
    };
    const Case cases[] = {
        {"no trend file", path("plant.trnd"), "not a trend file", QStringLiteral("no column at 0")},
        {"reserved byte not 0", path("plant.xml_trnd"), reserved, QStringLiteral("reserved byte at 0 is 2")},
        // Values no breaker has: the field named with its value, the point with its current.
        {"a unit flagging no curve", path("plant.trnd"), unitFile(0, {50, 60}), QStringLiteral("unit column at 0 gives none as curves")},
        {"a current of 1e8 A", path("plant.trnd"), unitFile(0x07, {50, 1e8f}), QStringLiteral("point 2 at 60 holds 100000000")},
        {"the largest float", path("plant.trnd"), unitFile(0x07, {std::numeric_limits<float>::max()}),
         QStringLiteral("point 1 at 60 holds 3.40282347e+38")},
        // Negative currents, in A or in percent: no breaker carries them (a negative zero is 0).
        {"a current of -1 A", path("plant.trnd"), unitFile(0x07, {-0.0f, -1}), QStringLiteral("point 2 at 60 holds -1")},
        {"a current of -10,000,000 A", path("plant.trnd"), unitFile(0x07, {5, 6, -1e7f}), QStringLiteral("point 3 at 60 holds -10000000")},
        // Times no recording has: a time column of five points beside a value column of three, and
        // three points at one time (two may share a second of the recording's clock).
        {"a time column of 5 points beside values of 3", path("plant.trnd"), columnsFile(0x07, series(5, 1000), series(3, 1000)),
         QStringLiteral("3 points at 60 not at the times of 24")},
        {"a time step of 0", path("plant.trnd"), columnsFile(0x07, series(3, 0), series(3, 0)),
         QStringLiteral("run 1 at 24 at one time")},
        // A curve given twice is named.
        {"two value columns of I1", path("plant.trnd"),
         columnsFile(0x07, series(3, 1000), series(3, 1000)) + columnsFile(0x07, series(3, 1000), series(3, 1000)).mid(24 + 36),
         QStringLiteral("I1 twice at 108")},
        // So is a second unit column: the first one stands.
        {"two unit columns", path("plant.trnd"),
         columnsFile(0x07, series(3, 1000), series(3, 1000)) + columnsFile(0x1f, series(3, 1000), series(3, 1000)).left(24),
         QStringLiteral("unit column twice at 108, first at 0")},
        // The source column stands first and the unit column next, each once: one elsewhere is
        // named, never read as the project's own breaker's recording.
        {"a unit column, then a source column", path("plant.trnd"),
         columnsFile(0x07, series(3, 1000), series(3, 1000)).left(24) + sourceColumn()
             + columnsFile(0x07, series(3, 1000), series(3, 1000)).mid(24),
         QStringLiteral("source column at 24 not first")},
        {"two source columns", path("plant.trnd"), sourceColumn() + sourceColumn() + columnsFile(0x07, series(3, 1000), series(3, 1000)),
         QStringLiteral("source column twice at 19, first at 0")},
        {"a unit column after I1's time column", path("plant.trnd"),
         columnsFile(0x07, series(3, 1000), series(3, 1000)).mid(24, 36) + columnsFile(0x07, series(3, 1000), series(3, 1000)).left(24)
             + columnsFile(0x07, series(3, 1000), series(3, 1000)).mid(60),
         QStringLiteral("unit column at 36 after the curve column at 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        QFile::remove(path("plant.xml_trnd"));
        writeFile(c.file, c.bytes);
        const auto bad = loadedElsewhere(project);
        EXPECT_EQ(chartOf(*bad)->PointCount(0), 0);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Kestavo"));
        EXPECT_EQ(messages.messages()[0].text, QStringLiteral("unread %1: %2").arg(c.file, c.cause))
            << messages.messages()[0].text.toStdString();
    }
}

TEST_F(MainControlTrendFiles, ColumnsReturnToTheirCurvesWhateverCurvesAreShown)
{
    lookup.poles = QStringLiteral("4");
    lookup.idn = true;
    setDevice(250, 0.8f, true);
    MarventTrendPeer::Set_TrendCurves(*control);
    recordTwoPoints();
    ASSERT_EQ(chart->PointCount(4), 2);
    // Saved with IN hidden by the user: the file holds I1, I2, I3 and Ig.
    chart->setCurveVisible(3, false);
    control->SaveTrend(path("plant.xml"));

    // Loaded with IN shown: Ig's values stay Ig's, IN stays empty.
    lookup.poles = QStringLiteral("4");
    const auto other = loadedElsewhere(path("plant.xml"), true);
    auto* loaded = chartOf(*other);
    EXPECT_EQ(loaded->PointCount(3), 0);
    ASSERT_EQ(loaded->PointCount(4), 2);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    loaded->CurveExtents(4, x1, x2, y1, y2);
    EXPECT_DOUBLE_EQ(y2, 1050);  // Ig's first point; IN's were 1040 and 1013
    EXPECT_EQ(messages.count(), 0) << said();
}

// What the chart shows and what the recording has agree, and the trend file keeps the curves
// shown: written, read and written again, a trend file is the same file byte for byte. A page
// without a breaker shows the three phase curves its recording has; a four-pole breaker with the
// earth-fault module with IN hidden by the user keeps I1 to I3 and Ig.
TEST_F(MainControlTrendFiles, ATrendFileReadAndWrittenAgainIsTheSameFile)
{
    struct Case {
        const char* name;
        bool breaker;
        int hidden;  // the curve the user hid before saving; -1: none
        std::array<bool, 5> shown;
    };
    const Case cases[] = {
        {"no breaker", false, -1, {true, true, true, false, false}},
        {"four poles, earth fault, IN hidden", true, 3, {true, true, true, false, true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        lookup.poles = QStringLiteral("4");
        lookup.idn = true;
        if (k.breaker)
            setDevice(250, 0.8f, true);
        else
            setUnidentified();
        recordTwoPoints();
        if (k.hidden >= 0)
            chart->setCurveVisible(k.hidden, false);
        const QString first = path("first.xml");
        control->SaveTrend(first);
        const QByteArray written = readFile(path("first.trnd"));
        ASSERT_FALSE(written.isEmpty());

        const auto other = loadedElsewhere(first);
        auto* loaded = chartOf(*other);
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(loaded->CurveVisible(c), k.shown[std::size_t(c)]) << c;
            EXPECT_EQ(loaded->PointCount(c), k.shown[std::size_t(c)] ? 2 : 0) << c;
            if (!k.breaker) {
                EXPECT_EQ(chart->CurveVisible(c), k.shown[std::size_t(c)]) << c;
            }
        }
        other->SaveTrend(path("second.xml"));
        EXPECT_EQ(readFile(path("second.trnd")), written);
        EXPECT_EQ(messages.count(), 0) << said();
        control->setbRelativeTrendValues(true);  // clears the recording for the next case
    }
}

TEST_F(MainControlTrendFiles, SavingNeverTouchesTheProjectAndReportsAFileItCannotWrite)
{
    record();
    QDir(dir.path()).mkdir(QStringLiteral("old.xml"));
    const std::array<std::pair<const char*, const char*>, 4> cases{{
        {"PLANT.XML", "PLANT.trnd"},
        {"plant", "plant.trnd"},
        {"old.xml/plant.xml", "old.xml/plant.trnd"},
        {"plant.trnd.xml", "plant.trnd.trnd"},
    }};
    for (const auto& [project, trend] : cases) {
        SCOPED_TRACE(project);
        writeFile(path(project), "<project/>");
        control->SaveTrend(path(project));
        EXPECT_EQ(readFile(path(project)), QByteArray("<project/>"));
        EXPECT_TRUE(QFile::exists(path(trend)));
    }
    EXPECT_EQ(messages.count(), 0) << said();

    // A folder where the trend file belongs: said in the error box, the folder stays.
    QDir(dir.path()).mkdir(QStringLiteral("blocked.trnd"));
    control->SaveTrend(path("blocked.xml"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("R9412"));
    EXPECT_TRUE(messages.messages()[0].text.startsWith(QStringLiteral("R9400\r\n") + path("blocked.trnd") + QStringLiteral("\r\n")))
        << said();
    EXPECT_TRUE(QFileInfo(path("blocked.trnd")).isDir());

    // A trend file that is the project file itself (through a link) is not written over it.
    messages.clear();
    writeFile(path("linked.xml"), "<project/>");
    ASSERT_TRUE(QFile::link(path("linked.xml"), path("linked.trnd")));
    control->SaveTrend(path("linked.xml"));
    EXPECT_EQ(readFile(path("linked.xml")), QByteArray("<project/>"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("R9412"));
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("K10725"));
}

// Every project name the file system takes has its trend file beside it, and a load finds it by
// the same rule: "<name>.trnd" wherever that fits the folder's longest name, else a shorter name
// of its own; the name with "_trnd" that a load tries first is tried only where it fits. Names up
// to the longest (255 bytes), of two-byte characters, and two long names alike but for their end.
TEST_F(MainControlTrendFiles, EveryProjectNameThatSavesHasItsTrendSavedAndLoadedBack)
{
    record();
    const QString p = QStringLiteral("p");
    const struct {
        QString name;
        const char* trend;  // the trend file's name where it is the usual one
    } cases[] = {
        {p.repeated(247) + QStringLiteral(".xml"), ".trnd"},  // 251 bytes: "_trnd" does not fit
        {p.repeated(250) + QStringLiteral(".xml"), ".trnd"},  // 254: ".trnd" just fits
        {p.repeated(251) + QStringLiteral(".xml"), nullptr},  // 255
        {p.repeated(250) + QStringLiteral("q.xml"), nullptr}, // 255, alike but for its end
        {p.repeated(255), nullptr},                           // 255 without ".xml"
        {QString(125, QChar(0xE4)) + QStringLiteral("a.xml"), nullptr},  // 255 bytes, 131 characters
    };
    QSet<QString> trendFiles;
    for (const auto& c : cases) {
        SCOPED_TRACE(QFile::encodeName(c.name).size());
        const QString project = dir.filePath(c.name);
        writeFile(project, "<project/>");  // the file system takes the name
        messages.clear();
        control->SaveTrend(project);
        EXPECT_EQ(messages.count(), 0) << said();
        EXPECT_EQ(readFile(project), QByteArray("<project/>"));
        const QString trend = trendrules::trendFileName(project);
        EXPECT_TRUE(QFileInfo(trend).isFile()) << trend.toStdString();
        if (c.trend) {
            EXPECT_EQ(trend, project.chopped(4) + QLatin1String(c.trend));
        }
        trendFiles.insert(trend);
        const auto other = loadedElsewhere(project);
        EXPECT_EQ(messages.count(), 0) << said();
        EXPECT_EQ(chartOf(*other)->PointCount(0), 3);
    }
    EXPECT_EQ(trendFiles.size(), std::size(cases));
    const QStringList hidden = QDir(dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(hidden, QStringList()) << "no temporary left";
}

// A full disk: the trend file saved before stays byte for byte, nothing is left beside it, and
// the box names the file and the cause, as a project save does: whether the disk fills while the
// columns are written (a long trend) or when the last of them goes to disk (a short one).
TEST_F(MainControlTrendFiles, FullDiskKeepsTheOldTrendFileAndNamesTheCause)
{
    testsupport::FullFileSystem fs;
    if (!fs.skipReason().isEmpty())
        GTEST_SKIP() << fs.skipReason().toStdString();
    record();
    const QByteArray old("the trend file saved before");
    const QString trend = fs.put(QStringLiteral("plant.trnd"), old);
    fs.fill();
    for (const int added : {0, 100000}) {
        SCOPED_TRACE(added);
        // Points a second apart after the recorded ones: far more bytes than are written at once.
        double t = 0, x2 = 0, y1 = 0, y2 = 0;
        chart->CurveExtents(0, t, x2, y1, y2);
        for (int i = 0; i < added; ++i)
            testsupport::addTrendSample(*chart, x2 + (i + 1) / 86400.0, {{0, i % 100}, {1, i % 100}, {2, i % 100}});
        messages.clear();
        control->SaveTrend(fs.path(QStringLiteral("plant.xml")));
        EXPECT_EQ(fs.bytes(trend), old);
        EXPECT_EQ(fs.entries(), (QStringList{QStringLiteral("filler"), QStringLiteral("plant.trnd")}));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].title, QStringLiteral("R9412"));
        EXPECT_EQ(messages.messages()[0].text, QStringLiteral("R9400\r\n") + trend + QStringLiteral("\r\nR9401\r\nR9406")) << said();
    }
}

// A trend file far larger than any recording makes is refused before anything of it is read, in
// a box that names the file; the trend shown stays. Read in a child whose memory may grow by far
// less than the file holds.
TEST_F(MainControlTrendFiles, ATrendFileFarLargerThanAnyRecordingIsRefusedUnread)
{
    TrendTextsWith limitTexts(QStringLiteral("Rahmen"), 10201, QStringLiteral("%1 larger than %2"));
    TextsSet textsSet(&limitTexts);
    record();
    const QString trend = path("plant.trnd");
    // One value past the limit.
    ASSERT_TRUE(testsupport::WriteLongTrendFile(trend, quint32((trendchart::kMaxFileBytes - 72) / 4 + 1)));
    ASSERT_EQ(QFileInfo(trend).size(), trendchart::kMaxFileBytes + 4);

    const testsupport::ChildEnd end = testsupport::RunBoundedChild(64, 120, [&] {
        control->LoadTrend(path("plant.xml"));
        const bool refused = messages.count() == 1
            && messages.messages()[0].text == trend + QStringLiteral(" larger than 128 MB") && chart->PointCount(0) == 3;
        if (!refused)
            std::fprintf(stderr, "points %d, boxes: %s\n", chart->PointCount(0), said().c_str());
        return refused ? 0 : 1;
    });
    EXPECT_TRUE(end.ok()) << "exit " << end.code << ", signal " << end.signal;
}

// A recording ends before its trend file could pass the most a recording may take, and says so;
// what it recorded stays, is saved and loads again. Regular or not, every point counts. The file
// is the one of the curves shown: curves the user hides while recording leave room for more points.
TEST_F(MainControlTrendFiles, ARecordingStopsBeforeItsTrendFileGrowsTooLarge)
{
    constexpr qint64 kLimit = 4096;
    struct Case {
        const char* what;
        int hidden;  // bit c: the user hides curve c while recording
        int fewestPoints;
    };
    const Case cases[] = {{"every curve shown", 0, 20}, {"IN and Ig hidden by the user", 0x18, 40}};
    lookup.poles = QStringLiteral("4");
    lookup.idn = true;
    setDevice(250, 0.8f, true);
    MarventTrendPeer::Set_TrendCurves(*control);
    MarventTrendPeer::setRecordingLimit(*control, kLimit);
    goOnline();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        messages.clear();
        messages.answer(vb::vbOK);  // the question before a new recording over the last one
        start();
        messages.clear();
        for (int c = 0; c < 5; ++c)
            if ((k.hidden >> c) & 1)
                chart->findChild<QToolButton*>(QStringLiteral("curveButton_%1").arg(c))->click();
        QSignalSpy display(control.get(), &Marvent::OnTrendsDisplay);
        int points = 1;
        for (int i = 0; i < 1000 && timer("TimerSamplingRate")->isActive(); ++i) {
            MarventTrendPeer::sampleTick(*control);
            clock.advance(i % 3 == 0 ? 2000 : 1000);  // a time run every few points
            MarventTrendPeer::intervalTick(*control);
            points = chart->PointCount(0);
        }
        EXPECT_FALSE(timer("TimerSamplingRate")->isActive());
        EXPECT_FALSE(timer("TimerAddCurrent")->isActive());
        EXPECT_EQ(buttons(), (std::array<bool, 4>{true, false, false, true}));
        ASSERT_EQ(display.count(), 1);
        EXPECT_FALSE(display[0][0].toBool());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].text, QStringLiteral("K10723"));
        EXPECT_GT(points, k.fewestPoints);

        control->SaveTrend(path("plant.xml"));
        const qint64 size = QFileInfo(path("plant.trnd")).size();
        EXPECT_LE(size, kLimit);
        EXPECT_GT(size, kLimit - 400);  // the last point taken was the last that fitted
        const auto other = loadedElsewhere(path("plant.xml"), true);
        auto* loaded = chartOf(*other);
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(loaded->PointCount(c), (k.hidden >> c) & 1 ? 0 : points) << c;
        EXPECT_EQ(messages.count(), 1) << said();
    }
}

// A recording stays the breaker's it was made on. Kept when another breaker (3 poles, no earth
// fault) is identified, it is headed with its own breaker and serial number; a save beside the
// other breaker's project names its breaker in the trend file and keeps every curve recorded, also
// those the other breaker does not show; opened again it is that breaker's. A recording of the
// project's own breaker, and a trend file of today's form, name no other breaker and are written
// as they always were.
// A long breaker type keeps the heading in its place: the type is cut short, the serial number
// after it stays whole, and the heading reaches no further left than its place allows.
TEST_F(MainControlTrendFiles, ALongTypeIsCutShortInTheHeadingAndTheSerialNumberStays)
{
    TrendTextsWith headingTexts(QStringLiteral("KyrIxoControl"), 10790, QStringLiteral("Recorded on %1, serial no. %2"));
    TextsSet textsSet(&headingTexts);
    const QString longType = QStringLiteral("K250 ") + QString(120, QLatin1Char('W'));
    setDevice(250, 0.8f, false, false, longType);
    record();
    layer.setSerialNumber(99);
    control->ChangeLanguage(1);  // the identification shown again
    auto* label = control->findChild<QLabel*>(QStringLiteral("lblKyrTyp_8"));
    ASSERT_FALSE(label->isHidden());
    const QString text = label->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Recorded on K250 W"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(", serial no. 4711"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width());
    EXPECT_GE(label->x(), 0);
    EXPECT_LE(label->geometry().right(), label->parentWidget()->width());
}

TEST_F(MainControlTrendFiles, AnotherBreakersRecordingIsHeadedSavedAndOpenedAsThatBreakers)
{
    TrendTextsWith headingTexts(QStringLiteral("KyrIxoControl"), 10790, QStringLiteral("on %1 no. %2"));
    TextsSet textsSet(&headingTexts);
    auto heading = [](const Marvent& c) {
        auto* l = c.findChild<QLabel*>(QStringLiteral("lblKyrTyp_8"));
        return l->isHidden() ? QStringLiteral("<hidden>") : l->text();
    };
    auto startsWithSource = [&](const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return trendchart::readSourceColumn(f);
    };
    // Recorded on K250, serial 4711, with four poles and an earth-fault module.
    lookup.poles = QStringLiteral("4");
    lookup.idn = true;
    setDevice(250, 0.8f, true);
    MarventTrendPeer::Set_TrendCurves(*control);
    record();
    ASSERT_EQ(chart->PointCount(3), 3);
    ASSERT_EQ(chart->PointCount(4), 3);
    control->ChangeLanguage(1);  // the identification shown
    EXPECT_EQ(heading(*control), QStringLiteral("K250"));
    control->SaveTrend(path("own.xml"));
    EXPECT_FALSE(startsWithSource(path("own.trnd")).has_value());

    // Another breaker identified: the recording stays, headed as K250's.
    DeviceDataType other = layer.DeviceData();
    other.strBaugruppe = QStringLiteral("K160");
    other.Seriennummer = 99;
    other.bMitIdnModul = false;
    layer.setDeviceData(other);
    lookup.poles = QStringLiteral("3");
    lookup.idn = false;
    MarventTrendPeer::Set_TrendCurves(*control);
    control->ChangeLanguage(1);  // the identification shown again
    EXPECT_EQ(chart->PointCount(0), 3);
    EXPECT_EQ(heading(*control), QStringLiteral("on K250 no. 4711"));

    // Saved beside K160's project: the file names K250 and holds all five curves.
    control->SaveTrend(path("other.xml"));
    const auto source = startsWithSource(path("other.trnd"));
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(*source, (trendchart::RecordingSource{QStringLiteral("K250"), 4711}));
    const auto opened = loadedElsewhere(path("other.xml"), true);
    opened->ChangeDevice(Marvent::DeviceBreaker);
    opened->ChangeLanguage(1);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(chartOf(*opened)->PointCount(c), 3) << c;
    EXPECT_EQ(heading(*opened), QStringLiteral("on K250 no. 4711"));
    // Saved again from there: the same file.
    opened->SaveTrend(path("again.xml"));
    EXPECT_EQ(readFile(path("again.trnd")), readFile(path("other.trnd")));
    // The same with a time column of each curve's own: all five curves, in the window recorded.
    chart->setIdenticalXData(false);
    control->SaveTrend(path("separate.xml"));
    const auto separate = freshControl();
    MarventTrendPeer::Set_TrendCurves(*separate);
    chartOf(*separate)->setIdenticalXData(false);
    separate->LoadTrend(path("separate.xml"));
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(chartOf(*separate)->PointCount(c), 3) << c;
    EXPECT_DOUBLE_EQ(chartOf(*separate)->WindowEnd(), chartOf(*opened)->WindowEnd());

    // The file of K250's own project, opened while K160 is the breaker: the project's file names
    // no breaker, so it is the project's breaker's, and so is its heading.
    const auto own = loadedElsewhere(path("own.xml"), true);
    own->ChangeDevice(Marvent::DeviceBreaker);
    own->ChangeLanguage(1);
    EXPECT_EQ(chartOf(*own)->PointCount(0), 3);
    EXPECT_EQ(heading(*own), QStringLiteral("K160"));
    EXPECT_EQ(messages.count(), 0) << said();
}

// The heading is fitted to its place only when what it names changed: the polls of a unit whose
// identification stays leave it as it is (no text looked up, nothing measured), while another
// unit, the recording's own unit coming back and a language change head it anew.
TEST_F(MainControlTrendFiles, TheHeadingIsFittedAgainOnlyWhenWhatItNamesChanged)
{
    // "Recorded on %1, serial no. %2" in the words of the language chosen last, its look-ups
    // counted.
    struct HeadingTexts : TrendTexts {
        QString GetResourceText(const QString& objectName, int number) override
        {
            if (objectName == QLatin1String("KyrIxoControl") && number == 10790) {
                ++lookups;
                return words + QStringLiteral("on %1 no. %2");
            }
            return TrendTexts::GetResourceText(objectName, number);
        }
        int lookups = 0;
        QString words;
    } headingTexts;
    TextsSet textsSet(&headingTexts);
    const auto heading = [&] {
        auto* l = control->findChild<QLabel*>(QStringLiteral("lblKyrTyp_8"));
        return l->isHidden() ? QStringLiteral("<hidden>") : l->text();
    };
    const auto poll = [&] {
        layer.setChangedBlocks({kBlockCurrentsL1L2});
        emit layer.OnDataChanged(true);
    };
    record();
    poll();
    ASSERT_EQ(heading(), QStringLiteral("K250"));

    // Another unit identified: the recording is headed as K250's, once.
    DeviceDataType other = layer.DeviceData();
    other.strBaugruppe = QStringLiteral("K160");
    other.Seriennummer = 99;
    layer.setDeviceData(other);
    headingTexts.lookups = 0;
    poll();
    EXPECT_EQ(heading(), QStringLiteral("on K250 no. 4711"));
    EXPECT_EQ(headingTexts.lookups, 1);
    for (int i = 0; i < 5; ++i)
        poll();
    EXPECT_EQ(headingTexts.lookups, 1);

    // Another language words it anew.
    headingTexts.words = QStringLiteral("de: ");
    control->ChangeLanguage(2);
    EXPECT_EQ(heading(), QStringLiteral("de: on K250 no. 4711"));

    // Another unit of the same type: still K250's recording. Then K250 itself back: its type.
    other.strBaugruppe = QStringLiteral("K250");
    layer.setDeviceData(other);
    poll();
    EXPECT_EQ(heading(), QStringLiteral("de: on K250 no. 4711"));
    other.Seriennummer = 4711;
    layer.setDeviceData(other);
    poll();
    EXPECT_EQ(heading(), QStringLiteral("K250"));
    EXPECT_EQ(messages.count(), 0) << said();
}

// The program's clock set back while a recording runs, by an hour (a time correction) and by a
// day (a wrong date put right): no point goes back in time or stacks on the one before. The
// points lie a second apart as they were taken, in one time run; the trend file holds them so and
// opens again as recorded, and saved again it is the same file.
TEST_F(MainControlTrendFiles, AClockSetBackDuringARecordingKeepsTheTimesTrueAndIncreasing)
{
    const QString project = path("plant.xml");
    goOnline();
    start();
    double first = 0, last = 0, y1 = 0, y2 = 0;
    ASSERT_TRUE(chart->CurveExtents(0, first, last, y1, y2));
    const struct {
        const char* what;
        qint64 backSeconds;
    } steps[] = {{"an hour back", 3600}, {"a day back", 86400}};
    int points = 1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        clock.setNow(clock.now().addSecs(-step.backSeconds));
        for (int i = 0; i < 3; ++i) {
            MarventTrendPeer::sampleTick(*control);
            clock.advance(1000);
            MarventTrendPeer::intervalTick(*control);
            ++points;
        }
    }
    button("btnStop")->click();
    ASSERT_EQ(chart->PointCount(0), points);
    EXPECT_EQ(messages.count(), 0) << said();

    // In the file: one run of points a second apart from the first.
    control->SaveTrend(project);
    const auto curveInFile = [&](const QString& file) {
        trendchart::TrendSeries s;
        trendchart::TrendSeries unused;
        trendchart::CurveSet set{&s, &unused, &unused, &unused, &unused};
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        trendchart::readValueColumn(f, 0, set);
        return s;
    };
    const trendchart::TrendSeries saved = curveInFile(path("plant.trnd"));
    ASSERT_EQ(int(saved.size()), points);
    const qint64 startMs = std::llround(first * 86'400'000.0);
    for (int i = 0; i < points; ++i)
        EXPECT_EQ(saved.timeAt(std::size_t(i)), startMs + 1000 * i) << i;
    EXPECT_EQ(saved.runs().size(), 1u);

    // Opened again: as recorded, from the first point to the last.
    const QByteArray bytes = readFile(path("plant.trnd"));
    const auto other = loadedElsewhere(project, true);
    auto* loaded = chartOf(*other);
    EXPECT_EQ(loaded->PointCount(0), points);
    double x1 = 0, x2 = 0;
    ASSERT_TRUE(loaded->CurveExtents(0, x1, x2, y1, y2));
    EXPECT_EQ(std::llround(x1 * 86'400'000.0), startMs);
    EXPECT_EQ(std::llround(x2 * 86'400'000.0), startMs + 1000 * (points - 1));
    other->SaveTrend(path("again.xml"));
    EXPECT_EQ(readFile(path("again.trnd")), bytes);
    EXPECT_EQ(messages.count(), 0) << said();
}

// At the end of summer time the local clock goes back an hour: a recording that runs through it
// goes on in the time it started in, a second a point, and saved and opened again it is so.
TEST_F(MainControlTrendFiles, AtTheEndOfSummerTimeTheRecordingRunsOnInTheTimeItStartedIn)
{
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")))
        GTEST_SKIP() << "the time zone data for Europe/Berlin is needed (Debian package tzdata)";
    const QByteArray previousZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const auto restoreZone = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", previousZone);
        else
            qunsetenv("TZ");
        tzset();
    });
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // 25 October 2026: at 03:00 summer time the clocks go back to 02:00.
    clock.setNow(QDateTime(QDate(2026, 10, 25), QTime(1, 59, 57)));
    ASSERT_EQ(clock.now().offsetFromUtc(), 7200);
    goOnline();
    start();  // a second later: 01:59:58
    const QDateTime first = clock.now();
    const std::array<qint64, 4> advances{3600'000, 1000, 1000, 1000};  // 02:59:58, 02:59:59, 02:00:00, 02:00:01
    for (const qint64 ms : advances) {
        MarventTrendPeer::sampleTick(*control);
        clock.advance(ms);
        MarventTrendPeer::intervalTick(*control);
    }
    button("btnStop")->click();
    ASSERT_EQ(clock.now().offsetFromUtc(), 3600);
    ASSERT_EQ(clock.now().time(), QTime(2, 0, 1));
    ASSERT_EQ(chart->PointCount(0), 5);

    control->SaveTrend(path("plant.xml"));
    const auto other = loadedElsewhere(path("plant.xml"), true);
    QFile f(path("plant.trnd"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    trendchart::TrendSeries s;
    trendchart::TrendSeries unused;
    trendchart::readValueColumn(f, 0, {&s, &unused, &unused, &unused, &unused});
    ASSERT_EQ(s.size(), 5u);
    // In the summer time the recording started in: 01:59:58, 02:59:58, 02:59:59, 03:00:00, 03:00:01.
    const qint64 startMs = std::llround(Trend::TimeValue(2026, 10, 25, 1, 59, 58) * 86'400'000.0);
    const std::array<qint64, 5> seconds{0, 3600, 3601, 3602, 3603};
    for (std::size_t i = 0; i < seconds.size(); ++i)
        EXPECT_EQ(s.timeAt(i), startMs + 1000 * seconds[i]) << i;
    EXPECT_EQ(first.time(), QTime(1, 59, 58));
    EXPECT_EQ(chartOf(*other)->PointCount(0), 5);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    ASSERT_TRUE(chartOf(*other)->CurveExtents(0, x1, x2, y1, y2));
    EXPECT_EQ(std::llround(x2 * 86'400'000.0), startMs + 3603'000);
    EXPECT_EQ(messages.count(), 0) << said();
}

// ---------------------------------------------------------------------------------------------
// Printing

class MainControlTrendPrint : public MainControlTrendFiles {
protected:
    ~MainControlTrendPrint() override { printstep::setDialogs({}); }
    // The dialog's answer: print to this PDF file with this many copies, or cancel; cancel when it
    // comes back in the same print.
    void printTo(const QString& file, int copies, bool accept = true)
    {
        printstep::setDialogs({.print = [=](QPrinter& printer, const printsystem::Known&, printstep::Choice& choice) {
            // Back in the same print after a box: cancelled.
            if (choice.made)
                return false;
            choice.made = true;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            choice.copies = copies;
            return accept;
        }, .preview = {}, .sending = {}});
    }
};

TEST_F(MainControlTrendPrint, EachCopyIsOneLandscapePageAndTheChartIsGivenBack)
{
    record();
    chart->setTrendBackColor(QColor(10, 20, 30));
    const QString pdf = path("trends.pdf");
    printTo(pdf, 3);
    button("btnPrintTrends")->click();
    EXPECT_EQ(messages.count(), 0) << said();
    const QByteArray bytes = readFile(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    const QRegularExpressionMatch page =
        QRegularExpression(QStringLiteral(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])")).match(QString::fromLatin1(bytes));
    ASSERT_TRUE(page.hasMatch());
    EXPECT_GT(page.captured(1).toDouble(), page.captured(2).toDouble());  // landscape
    EXPECT_EQ(chart->TrendBackColor(), QColor(10, 20, 30));
    EXPECT_FALSE(chart->LockUpdate());
    EXPECT_TRUE(chart->CurveButtons());

    // Cancelled: nothing printed, nothing said.
    QFile::remove(pdf);
    printTo(pdf, 1, false);
    button("btnPrintTrends")->click();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(messages.count(), 0) << said();
}

TEST_F(MainControlTrendPrint, APrinterThatFailsIsReportedAndTheChartRestored)
{
    record();
    chart->setTrendBackColor(QColor(10, 20, 30));
    printTo(path("no/such/folder/trends.pdf"), 1);
    button("btnPrintTrends")->click();
    // The print step says it, naming the file: a print to a file is a save.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.messages()[0].text.contains(path("no/such/folder/trends.pdf"))) << said();
    EXPECT_EQ(chart->TrendBackColor(), QColor(10, 20, 30));
    EXPECT_FALSE(chart->LockUpdate());
}

// A long breaker type is cut short in the printed title, which ends before the print date; the
// serial number is printed in full on the line below.
TEST_F(MainControlTrendPrint, ALongTypeIsCutShortInThePrintedTitle)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    TrendTextsWith titleTexts(QStringLiteral("KyrIxoControl"), 637, QStringLiteral("Trends of <Kyr-type>"));
    TextsSet textsSet(&titleTexts);
    const QString longType = QStringLiteral("K250 ") + QString(120, QLatin1Char('W'));
    setDevice(250, 0.8f, false, false, longType);
    record();
    const QString pdf = path("long.pdf");
    printTo(pdf, 1);
    button("btnPrintTrends")->click();
    EXPECT_EQ(messages.count(), 0) << said();
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const QString title = lines[0].trimmed();
    EXPECT_TRUE(title.startsWith(QStringLiteral("Trends of K250 W"))) << title.toStdString();
    EXPECT_TRUE(title.contains(QChar(0x2026))) << title.toStdString();
    EXPECT_FALSE(title.contains(QString(120, QLatin1Char('W')))) << title.toStdString();
    EXPECT_TRUE(title.contains(regional::dateTime(Clock::instance().now()).left(10))) << title.toStdString();
    EXPECT_TRUE(lines.join(QLatin1Char(' ')).contains(QStringLiteral("4711")));
}

// With a print server that takes the connection and never answers, printing the trends never
// holds the window: the dialog opens at once offering a PDF file (no box), and the trends go to it.
TEST_F(MainControlTrendPrint, APrintServerThatDoesNotAnswerNeverHoldsThePrint)
{
    record();
    const QString pdf = path("silent.pdf");
    const testsupport::ChildEnd end = testsupport::RunWithSilentPrintServer([&] {
        QPrinter::OutputFormat format = QPrinter::NativeFormat;
        printstep::setDialogs({.print = [&](QPrinter& printer, const printsystem::Known&, printstep::Choice&) {
            format = printer.outputFormat();
            printer.setOutputFileName(pdf);
            return true;
        }, .preview = {}, .sending = {}});
        button("btnPrintTrends")->click();
        if (format != QPrinter::PdfFormat || !readFile(pdf).startsWith("%PDF"))
            return 1;
        return messages.count() != 0 ? 2 : 0;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: held past its time), status " << end.code;
}

// The printout shows the value range shown on the screen: recorded currents above 1000 % lie far
// above the page's 0 … 150 %; zoomed out, the scale printed reaches 1000, and back at the page's
// range it does not.
TEST_F(MainControlTrendPrint, ThePrintoutShowsTheRangeShownOnTheScreen)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    // In amperes (15 to 27 A): the range set, 0 to 1.5 x In, takes in every point as it is.
    writeSetting("TrendValues", QStringLiteral("ABS"));
    record();
    ASSERT_EQ(chart->AxisVisibleMax(0), 375);
    const auto printedWords = [&](const QString& pdf) {
        printTo(pdf, 1);
        button("btnPrintTrends")->click();
        QProcess p;
        p.start(tool, {pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(120000));
        return QString::fromUtf8(p.readAllStandardOutput()).split(QRegularExpression(QStringLiteral("\\s+")));
    };
    wheelOnScale(*chart, -40);
    ASSERT_EQ(chart->AxisVisibleMax(0), 3750);
    const QStringList zoomedOut = printedWords(path("zoomed.pdf"));
    EXPECT_TRUE(zoomedOut.contains(QStringLiteral("1000"))) << zoomedOut.join(' ').toStdString();
    EXPECT_EQ(chart->AxisVisibleMax(0), 3750);  // printing keeps the view

    doubleClickOnScale(*chart);
    const QStringList asSet = printedWords(path("set.pdf"));
    EXPECT_TRUE(asSet.contains(QStringLiteral("100"))) << asSet.join(' ').toStdString();
    EXPECT_FALSE(asSet.contains(QStringLiteral("1000"))) << asSet.join(' ').toStdString();
    EXPECT_EQ(messages.count(), 0) << said();
}

// The time axis writes its dates in the program's language, as every other date of the program.
TEST_F(MainControlTrendPrint, TheTimeAxisWritesDatesInTheProgramsLanguage)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    const QLocale previous;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    record();
    struct Case {
        QLocale locale;
        const char* date;    // the recording's day on the time axis
        const char* other;   // the same day in the other language's form
    };
    const Case cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "1/1/2026", "01.01.2026"},
                          {QLocale(QLocale::German, QLocale::Germany), "01.01.2026", "1/1/2026"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        QLocale::setDefault(c.locale);
        const QString pdf = path("dates.pdf");
        QFile::remove(pdf);  // the case before printed it: no question to replace it
        printTo(pdf, 1);
        button("btnPrintTrends")->click();
        QProcess p;
        p.start(tool, {pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QStringList words = QString::fromUtf8(p.readAllStandardOutput()).split(QRegularExpression(QStringLiteral("\\s+")));
        EXPECT_TRUE(words.contains(QLatin1String(c.date))) << words.join(' ').toStdString();
        EXPECT_FALSE(words.contains(QLatin1String(c.other))) << words.join(' ').toStdString();
    }
    EXPECT_EQ(messages.count(), 0) << said();
}

TEST(MainControlTrendPrintText, EachModePlacesTheTextAroundItsPoint)
{
    // 144 dpi: ten twips to the pixel. The point is at (1000, 400) pixels.
    const auto ink = [](int mode, double* tw, double* th) {
        QImage image(2000, 800, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(144 / 0.0254 + 0.5));
        image.setDotsPerMeterY(int(144 / 0.0254 + 0.5));
        image.fill(Qt::white);
        QPainter p(&image);
        QFont f = p.font();
        f.setPointSize(12);
        p.setFont(f);
        const QString text = QStringLiteral("HHHH");
        const QFontMetricsF m(p.font(), &image);
        *tw = m.horizontalAdvance(text);
        *th = m.height();
        MarventTrendPeer::PrintTextAt(p, text, 10000, 4000, mode);
        p.end();
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    double tw = 0, th = 0;
    const QRect m0 = ink(0, &tw, &th);
    const QRect m1 = ink(1, &tw, &th);
    const QRect m2 = ink(2, &tw, &th);
    const QRect m3 = ink(3, &tw, &th);
    const QRect other = ink(9, &tw, &th);
    ASSERT_FALSE(m0.isEmpty());
    const int slack = 6;  // side bearings of the glyphs; the modes lie tens of pixels apart
    EXPECT_NEAR(m0.left(), 1000, slack);                        // starts at x
    EXPECT_NEAR(m2.right(), 1000, slack);                       // ends at x
    EXPECT_NEAR(m1.center().x(), 1000, slack);                  // centred on x
    EXPECT_NEAR(m3.center().x(), 1000, slack);
    EXPECT_NEAR(other.left(), 1000 + tw / 2, slack);            // half its width to the right
    EXPECT_EQ(m2.top(), m0.top());                              // both half a line lower
    EXPECT_NEAR(m0.top() - m1.top(), th / 2, 1);
    EXPECT_NEAR(m1.top() - m3.top(), th, 1);                    // mode 3 ends at y
    EXPECT_EQ(other.top(), m0.top());
}

// The type a trend file names its breaker with is text, whatever it holds: a tag stays as it
// stands (an <img> made the heading read the file it names at every paint, and one naming a
// device blocked the window), a right-to-left mark cannot turn "on …, no. …" around the serial
// number, and a NUL is left out.
TEST_F(MainControlTrendFiles, TheTypeATrendFileNamesIsHeadedAsText)
{
    TrendTextsWith headingTexts(QStringLiteral("KyrIxoControl"), 10790, QStringLiteral("on %1 no. %2"));
    TextsSet textsSet(&headingTexts);
    // A picture far taller than a heading: were it drawn, the heading would grow with it.
    const QString picture = path("tall.png");
    QImage tall(10, 400, QImage::Format_RGB32);
    tall.fill(Qt::red);
    ASSERT_TRUE(tall.save(picture));
    const QString tag = QStringLiteral("<img src=\"%1\">").arg(picture);

    setDevice(250, 0.8f, true);
    record();
    control->SaveTrend(path("own.xml"));
    QFile file(path("other.trnd"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    trendchart::writeSourceColumn(file, {tag + QStringLiteral("\u200FK") + QChar(0) + QStringLiteral("250"), 4711});
    file.write(readFile(path("own.trnd")));
    file.close();

    const auto opened = loadedElsewhere(path("other.xml"), true);
    opened->ChangeDevice(Marvent::DeviceBreaker);
    opened->ChangeLanguage(1);
    EXPECT_EQ(messages.count(), 0) << said();
    auto* heading = opened->findChild<QLabel*>(QStringLiteral("lblKyrTyp_8"));
    ASSERT_FALSE(heading->isHidden());
    // As plain text; a type too long for the heading's place is cut short before the serial number.
    const QString whole = QStringLiteral("on %1\uFFFDK250 no. 4711").arg(tag);
    const QString shown = heading->text();
    if (shown != whole) {
        const QString cut = QChar(0x2026) + QStringLiteral(" no. 4711");
        ASSERT_TRUE(shown.endsWith(cut)) << shown.toStdString();
        EXPECT_TRUE(whole.startsWith(shown.left(shown.size() - cut.size()))) << shown.toStdString();
    }
    EXPECT_EQ(heading->textFormat(), Qt::PlainText);
    EXPECT_LT(heading->sizeHint().height(), 100);
}

} // namespace
