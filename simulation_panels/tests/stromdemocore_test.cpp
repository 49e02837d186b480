/*
 * Tests for the current-simulation core without its widgets, driven through the simulated breaker.
 * The Simulator fixture moves the slider, steps the manual clock 1 ms at a time and reads what the
 * core writes back into the demo data. That written data is the state, the phase texts, the
 * currents and the diagnosis ring of ten records, with the newest first. The tests cover the load
 * bands and the overload trip delay, asymmetry and earth fault, and the instantaneous, short-time
 * and command trips with reset. They also check what the 250 ms poll evaluates and tells the view.
 */
#include "simulation_panels/stromdemocore.h"
#include "simulationfixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

using namespace simtest;

// Declared in the global namespace beside QString, where argument-dependent lookup finds it, so
// gtest prints failing QString values as quoted text.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// InitData is left to each test, so devices, parameters and live data can be changed first.
struct Simulator : SimulatedBreaker {
    StromDemoCore core;
    Simulator() { core.setPDataLayer(&layer); }

    void init() { core.InitData(); }
    // The slider is inverted: a percentage p sits at position SliderMax - p.
    void load(int percent) { core.moveSlider(StromDemoCore::SliderMax - percent); }
    // Steps the clock in 1 ms steps and runs the due timers after each.
    void run(int ms)
    {
        // Because the due timers run after every single millisecond, a timer due at tick t fires
        // in exactly the step that reaches t, so deadlines are checked to the millisecond.
        for (int i = 0; i < ms; ++i) {
            clock.advance(1);
            core.processDueTimers();
        }
    }
    StatusValType live() const { return layer.demo().DemoAktDatenVal().Status_Val; }
    QStringList phases() const
    {
        const StatusValType s = live();
        return {s.Phase1, s.Phase2, s.Phase3, s.Phase4};
    }
    int entries() const
    {
        int n = 0;
        // Counts the slots of the ten-slot ring that hold data, whatever their order.
        for (int i = 0; i < 10; ++i)
            n += layer.demo().DemoDiagnose().Nr[i].DatenVorhanden ? 1 : 0;
        return n;
    }
    // Index 0 is the newest record, as the ring test shows.
    LS_DiagValType entry(int i) const { return layer.demo().DemoDiagnoseVal().Nr[i]; }
    static QStringList phases(const StatusValType& s) { return {s.Phase1, s.Phase2, s.Phase3, s.Phase4}; }
};

// Four copies of one text, one for each phase field Phase1 to Phase4.
const QStringList kAll(const char* t) { return {QString::fromLatin1(t), QString::fromLatin1(t), QString::fromLatin1(t), QString::fromLatin1(t)}; }

// ---------------------------------------------------------------- bands and the trip timer

TEST(StromDemoCore, BandsSetStatePhaseTextsAndTripDelay)
{
    // percent is the slider load, state and text are the expected band, and timer and interval
    // give the trip timer expected to be running. For example, 115 % lies in the overload 1 band
    // with 3 × 10 s = 30000 ms.
    struct Case { int percent; int state; const char* text; bool timer; int interval; };
    // Tr = 10 s: 3 * tr from 111 %, tr from 121 %.
    const Case cases[] = {
        {0, Status_Strom, "0", false, 0},      {70, Status_Strom, "0", false, 0},
        {71, Status_Lastw, "1", false, 0},     {100, Status_Lastw, "1", false, 0},
        {101, Status_Uebl1, "2", false, 0},    {110, Status_Uebl1, "2", false, 0},
        {111, Status_Uebl1, "2", true, 30000}, {120, Status_Uebl1, "2", true, 30000},
        {121, Status_Uebl2, "3", true, 10000}, {200, Status_Uebl2, "3", true, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        Simulator sim;
        sim.init();
        // Each case starts with a move to 5 %, so even 0 % is reached by a real move away from a
        // known load.
        sim.load(5);
        sim.load(c.percent);
        EXPECT_EQ(sim.core.GetState(), c.state);
        // Under a symmetric load the first three phases show the band's text and the fourth stays
        // "0".
        EXPECT_EQ(sim.phases(), (QStringList{c.text, c.text, c.text, "0"}));
        EXPECT_EQ(sim.core.tripTimerRunning(), c.timer);
        if (c.timer) {
            EXPECT_EQ(sim.core.tripTimerInterval(), c.interval);
        }
        for (int phase = 1; phase <= 3; ++phase)
            EXPECT_FLOAT_EQ(sim.layer.demoCurrent(phase), c.percent);
        EXPECT_TRUE(sim.layer.demo().SimulationsDatenGeaendert());
    }
}

TEST(StromDemoCore, OverloadTripsWhenTheDelayRunsOutUnderThePoll)
{
    // The Tr index selects from the fixture's table: 0 is 10 s, 1 is 30 s, and 2 is "o.Bi.".
    struct Case { uint8_t trIndex; int percent; int tripAt; };  // tripAt -1: never
    const Case cases[] = {
        {0, 111, 30000},
        {0, 121, 10000},
        {1, 111, 65535},  // 3 * 30 s cut to 65535 ms
        {1, 150, 30000},
        {2, 121, -1},     // Tr "o.Bi." is 0 s: an interval of 0 never fires
        {2, 115, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.trIndex) << " " << c.percent);
        Simulator sim;
        sim.setTr(c.trIndex);
        sim.init();
        // No time passes before the load, so the trip timer starts at tick 0 and the trip is due
        // exactly at tripAt.
        sim.load(c.percent);
        if (c.tripAt < 0) {
            sim.run(70000);
            EXPECT_FALSE(sim.core.tripped());
            continue;
        }
        // One millisecond short of the deadline the breaker is still on; the next millisecond
        // trips it, which shows the deadline is exact.
        sim.run(c.tripAt - 1);
        EXPECT_FALSE(sim.core.tripped());
        sim.run(1);
        EXPECT_TRUE(sim.core.tripped());
        EXPECT_EQ(sim.core.GetState(), Status_Ir);
        EXPECT_TRUE(sim.live().bIr);
        EXPECT_EQ(sim.phases(), kAll("4"));
        // After an overload trip all five currents read zero, the reset button appears and the
        // slider is locked.
        EXPECT_EQ(sim.core.currents(), (std::array<int16_t, 5>{0, 0, 0, 0, 0}));
        EXPECT_TRUE(sim.core.view().resetVisible);
        EXPECT_FALSE(sim.core.view().sliderEnabled);
    }
}

TEST(StromDemoCore, MovingWithinABandKeepsTheDelayAnotherBandRestartsIt)
{
    {
        // 115 % and 118 % both lie in overload 1 (111..120 %), so the timer started at 0 keeps
        // running: 20000 + 9999 ms do not trip it, and one more millisecond reaches 30000.
        SCOPED_TRACE("115 then 118: the running 30 s go on");
        Simulator sim;
        sim.init();
        sim.load(115);
        sim.run(20000);
        sim.load(118);
        sim.run(9999);
        EXPECT_FALSE(sim.core.tripped());
        sim.run(1);
        EXPECT_TRUE(sim.core.tripped());
    }
    {
        // 125 % is overload 2, so a fresh 10 s delay starts at tick 25000, and the 25000 ms
        // already run count for nothing.
        SCOPED_TRACE("115 then 125: tr starts afresh");
        Simulator sim;
        sim.init();
        sim.load(115);
        sim.run(25000);
        sim.load(125);
        sim.run(9999);
        EXPECT_FALSE(sim.core.tripped());
        sim.run(1);
        EXPECT_TRUE(sim.core.tripped());
    }
    {
        // 105 % is still overload 1 but below 111 %, where no delay runs, so the timer stops and
        // 40 s later the state is still overload 1.
        SCOPED_TRACE("115 then 105: stopped");
        Simulator sim;
        sim.init();
        sim.load(115);
        sim.run(20000);
        sim.load(105);
        EXPECT_FALSE(sim.core.tripTimerRunning());
        sim.run(40000);
        EXPECT_FALSE(sim.core.tripped());
        EXPECT_EQ(sim.core.GetState(), Status_Uebl1);
    }
}

TEST(StromDemoCore, ChangedTrReachesTheRunningDelayThroughThePoll)
{
    Simulator sim;
    // The poll runs on the 250 ms grid from tick 0, so one poll lands at 1000 and the next at
    // 1250, which is the first to see Tr = 30 s. The delay restarts there, at the current tick:
    // (1250 - 1000) % 250 = 0 ms have run, so all 30000 ms remain.
    sim.init();
    sim.load(125);
    EXPECT_EQ(sim.core.tripTimerInterval(), 10000);
    sim.run(1000);
    sim.setTr(1);
    sim.run(250);
    EXPECT_EQ(sim.core.tripTimerInterval(), 30000);
    EXPECT_EQ(sim.core.tripTimerRemaining(), 30000 - (1250 - 1000) % 250);
}

// ---------------------------------------------------------------- asymmetry and earth fault

TEST(StromDemoCore, AsymmetricLoadSplitsThePhases)
{
    // device is the database answer for "Asymmetrie". The phases split as half, full, one and a
    // half and half again: for 60 % that gives 30, 60, 90 and 30. Phase 3 at 90 % is in the load
    // warning band and is the only one showing "1". At 1 % no split shows.
    struct Case { const char* device; int percent; std::array<int16_t, 5> currents; int state; QStringList texts; bool alarm; };
    const Case cases[] = {
        {"", 60, {30, 60, 90, 30, 0}, Status_Lastw, {"0", "0", "1", "0"}, false},
        {"", 1, {1, 1, 1, 0, 0}, Status_Strom, {"0", "0", "0", "0"}, false},
        {"yes", 1, {1, 1, 1, 0, 0}, Status_Strom, {"0", "0", "0", "0"}, false},
        {"yes", 40, {20, 40, 60, 20, 0}, Status_Unsym, {"0", "0", "0", "0"}, true},
        {"", 40, {20, 40, 60, 20, 0}, Status_Strom, {"0", "0", "0", "0"}, false},
        {"yes", 48, {24, 48, 72, 24, 0}, Status_Lastw, {"0", "0", "1", "0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " " << c.percent);
        Simulator sim;
        sim.devices.devParam[QStringLiteral("Asymmetrie")] = QString::fromLatin1(c.device);
        sim.init();
        // The load is put at 10 % before the box is ticked, so ticking it evaluates an ordinary
        // load first.
        sim.load(10);
        sim.core.setUnsymmChecked(true);
        EXPECT_TRUE(sim.layer.demo().DemoAktParamVal().Asym);
        sim.load(c.percent);
        EXPECT_EQ(sim.core.currents(), c.currents);
        EXPECT_EQ(sim.core.GetState(), c.state);
        EXPECT_EQ(sim.phases(), c.texts);
        // The asymmetry alarm, both as a status flag and as bit 0x10 of AlarmStatus, needs the
        // device's "yes": at 40 % the state becomes Status_Unsym only then. At 48 % phase 3
        // reaches 72 %, so the load warning wins the state and the alarm stays on.
        EXPECT_EQ(sim.live().Unsymm, c.alarm);
        EXPECT_EQ((sim.layer.demo().DemoAktDaten().Status.AlarmStatus & 0x10) != 0, c.alarm);
        for (int phase = 1; phase <= 4; ++phase)
            EXPECT_FLOAT_EQ(sim.layer.demoCurrent(phase), c.currents[phase - 1]);
    }
}

TEST(StromDemoCore, EarthFaultIsATenthRoundedHalfToEvenAndNeverChangesTheState)
{
    // The earth-fault current is the load divided by ten, rounded half to even. 25 gives 2.5, then
    // 2; 35 gives 3.5, then 4; 15 gives 1.5, then 2; 44 gives 4.4, then 4.
    const std::pair<int, int16_t> cases[] = {{25, 2}, {35, 4}, {15, 2}, {44, 4}, {0, 0}, {200, 20}};
    for (const auto& [percent, earth] : cases) {
        SCOPED_TRACE(percent);
        Simulator sim;
        sim.init();
        sim.load(percent);
        const int state = sim.core.GetState();
        sim.core.setIdnChecked(true);
        EXPECT_EQ(sim.core.currents()[4], earth);
        EXPECT_FLOAT_EQ(sim.layer.demoCurrent(5), earth);
        EXPECT_EQ(sim.core.GetState(), state);
        sim.core.setIdnChecked(false);
        // Unticking the box sets the fifth demo current back to 0.
        EXPECT_FLOAT_EQ(sim.layer.demoCurrent(5), 0);
    }
}

TEST(StromDemoCore, PollUnticksEarthFaultWithoutTheModule)
{
    // The fixture's device does not enable the earth-fault module, so the first poll at 250 ms
    // unticks and disables the box and zeroes the fifth current.
    Simulator sim;
    sim.init();
    sim.load(50);
    sim.core.setIdnChecked(true);
    sim.run(250);
    EXPECT_FALSE(sim.core.view().idnEnabled);
    EXPECT_FALSE(sim.core.view().idnChecked);
    EXPECT_FLOAT_EQ(sim.layer.demoCurrent(5), 0);
}

// The simulation window opens the panel again after the user changes the simulated device's
// earth-fault module, before any poll: the earth-fault current follows the simulated device, not
// the breaker the data layer showed last.
TEST(StromDemoCore, OpeningFollowsTheSimulatedDevicesEarthFaultModule)
{
    // The data layer's shown device gets the opposite module flag, so an enabled box can only
    // follow the simulated device.
    for (bool module : {true, false}) {
        SCOPED_TRACE(module);
        Simulator sim;
        DeviceDataType simulated = sim.layer.demo().DemoDeviceData();
        simulated.bMitIdnModul = module;
        sim.layer.demo().setDemoDeviceData(simulated);
        DeviceDataType shown = simulated;
        shown.bMitIdnModul = !module;
        sim.layer.setDeviceData(shown);
        sim.init();
        EXPECT_EQ(sim.core.view().idnEnabled, module);
    }
}

// ---------------------------------------------------------------- short circuits

TEST(StromDemoCore, InstantaneousShortCircuitTripsAfterOneMillisecond)
{
    Simulator sim;
    sim.init();
    sim.load(50);
    // The click only arms a 1 ms timer; the trip happens at the next millisecond, not at the
    // click.
    sim.core.clickKurzschl();
    EXPECT_FALSE(sim.core.tripped());
    sim.run(1);
    EXPECT_TRUE(sim.core.tripped());
    EXPECT_EQ(sim.core.GetState(), Status_Ii);
    EXPECT_TRUE(sim.live().bIi);
    EXPECT_EQ(sim.phases(), kAll("4"));
    EXPECT_EQ(sim.core.currents(), (std::array<int16_t, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(sim.core.view().sliderPosition, StromDemoCore::SliderMax);
    EXPECT_TRUE(sim.core.view().tripFrameShown);
    EXPECT_TRUE(sim.core.view().resetVisible);
    EXPECT_FALSE(sim.core.view().kurzschlEnabled);
    EXPECT_FALSE(sim.core.view().verzKurzschlEnabled);
}

// An evaluation between the click and the 1 ms expiry (the poll, a slider move) used to stop the
// trip timer (up to 110 %) or replace it by the overload delay (from 111 %).
TEST(StromDemoCore, EvaluationRightAfterTheInstantaneousShortCircuitDoesNotCancelIt)
{
    // The loads cover no band timer (50 %), overload 1 without a delay (105 %), and the 30 s (115
    // %) and 10 s (130 %) delays. Running to tick 249 makes the poll at 250 fall inside the 1 ms
    // window after the click.
    for (int percent : {50, 105, 115, 130}) {
        SCOPED_TRACE(percent);
        Simulator sim;
        sim.init();
        sim.load(percent);
        sim.run(249);
        sim.core.clickKurzschl();
        sim.load(percent);
        sim.setTr(1);  // a changed Tr makes the poll evaluate at once
        sim.run(1);
        EXPECT_TRUE(sim.core.tripped());
        EXPECT_EQ(sim.core.GetState(), Status_Ii);
        EXPECT_TRUE(sim.live().bIi);
    }
}

TEST(StromDemoCore, ShortTimeShortCircuitWaitsTsdAndSuspendsTheEvaluation)
{
    struct Case { uint8_t tsdIndex; int delay; };
    // Tsd index 0 reads 0 ms in the fixture and yet gives a 20 ms timer; index 1 gives its 100 ms.
    for (const Case c : {Case{0, 20}, Case{1, 100}}) {
        SCOPED_TRACE(c.delay);
        Simulator sim;
        sim.setTsd(c.tsdIndex);
        sim.init();
        sim.load(50);
        sim.core.clickVerzKurzschl();
        EXPECT_EQ(sim.core.GetState(), Status_Isd);
        EXPECT_EQ(sim.core.isdTimerInterval(), c.delay);
        // While the short-time trip is pending the core does not evaluate slider moves, so phase 2
        // keeps the 50 it had.
        sim.load(150);  // suspended while the short circuit is pending
        EXPECT_EQ(sim.core.currents()[1], 50);
        sim.run(c.delay - 1);
        EXPECT_FALSE(sim.core.tripped());
        sim.run(1);
        EXPECT_TRUE(sim.core.tripped());
        EXPECT_TRUE(sim.live().bIsd);
        EXPECT_EQ(sim.phases(), kAll("4"));
        // The breaker stays tripped; the live state returns to normal after 1000 ms.
        sim.run(999);
        // 999 ms after the trip the live state still shows Isd; at 1000 ms it returns to normal,
        // while the breaker itself stays tripped.
        EXPECT_EQ(sim.core.GetState(), Status_Isd);
        sim.run(1);
        EXPECT_EQ(sim.core.GetState(), Status_Strom);
        EXPECT_FALSE(sim.live().bIsd);
        EXPECT_EQ(sim.phases(), kAll("0"));
        EXPECT_TRUE(sim.core.tripped());
    }
}

// While the poll evaluates the tripped breaker, its trip state stays until the reset; only the
// suspended evaluation after a short-time short circuit lets it return after a second.
TEST(StromDemoCore, TripStateStaysUntilTheResetWhileThePollEvaluates)
{
    Simulator sim;
    sim.init();
    sim.load(50);
    sim.core.clickKurzschl();
    sim.run(1);
    sim.run(5000);  // the poll lands here twenty times
    EXPECT_EQ(sim.core.GetState(), Status_Ii);
    EXPECT_TRUE(sim.live().bIi);
    EXPECT_EQ(sim.phases(), kAll("4"));
    EXPECT_TRUE(sim.core.tripped());

    // The reset alone does not bring the state back; the slider move after it evaluates the load
    // and restores normal.
    sim.core.clickReset();
    sim.load(50);
    EXPECT_EQ(sim.core.GetState(), Status_Strom);
    EXPECT_FALSE(sim.live().bIi);
    EXPECT_EQ(sim.phases(), kAll("0"));
}

TEST(StromDemoCore, TripCommandAndResetSwitchOnWithoutRecord)
{
    Simulator sim;
    sim.init();
    sim.load(50);
    // The data layer's trip command trips at once, with no timer, and sets the Com flag.
    emit sim.layer.OnTripCommandDemo();
    EXPECT_TRUE(sim.core.tripped());
    EXPECT_EQ(sim.core.GetState(), Status_Com);
    EXPECT_TRUE(sim.live().Com);
    EXPECT_EQ(sim.phases(), kAll("4"));
    const int records = sim.entries();
    // The changed flag is cleared first, so the check after the reset shows that the reset itself
    // sets it.
    sim.layer.demo().setSimulationsDatenGeaendert(false);
    sim.core.clickReset();
    EXPECT_FALSE(sim.core.tripped());
    EXPECT_FALSE(sim.core.view().tripFrameShown);
    EXPECT_FALSE(sim.core.view().resetVisible);
    EXPECT_TRUE(sim.core.view().sliderEnabled);
    EXPECT_TRUE(sim.layer.demo().SimulationsDatenGeaendert());
    // Two seconds of polls after the reset leave phase 2 at zero and add no diagnosis record.
    sim.run(2000);
    EXPECT_EQ(sim.core.currents()[1], 0);
    EXPECT_EQ(sim.entries(), records);
}

TEST(StromDemoCore, InitDataSwitchesATrippedBreakerOnAndRestoresTheLoad)
{
    Simulator sim;
    sim.init();
    sim.load(85);
    sim.core.clickKurzschl();
    sim.run(1);
    LS_DataValType live = sim.layer.demo().DemoAktDatenVal();
    // InitData takes the load back from the live IEff2rel, rounded half to even.
    live.IEff2rel = 90.5f;  // halves to even: 90
    sim.layer.demo().setDemoAktDatenVal(live);
    sim.init();
    EXPECT_FALSE(sim.core.tripped());
    EXPECT_EQ(sim.core.currents()[1], 90);
    // The restored 90 % puts the slider at SliderMax - 90, switches the breaker on and is in the
    // load warning band.
    EXPECT_EQ(sim.core.view().sliderPosition, StromDemoCore::SliderMax - 90);
    EXPECT_EQ(sim.core.GetState(), Status_Lastw);
}

TEST(StromDemoCore, CurrentDisplayAndOverRange)
{
    struct Case { int percent; double bar; bool over; QString amperes; };
    const QString dp = QLocale().decimalPoint();
    // The amperes are the percentage of Ir × Iu, here 1.0 × 400 A, so 1 % gives 4.0 A and 151 %
    // gives 604.0 A. The bar stops at 150 and sets overRange beyond it, and 0 % shows BarMinimum.
    // The decimal point comes from the current default locale.
    const Case cases[] = {
        {0, StromDemoCore::BarMinimum, false, "0" + dp + "0 A"},
        {1, 1, false, "4" + dp + "0 A"},
        {150, 150, false, "600" + dp + "0 A"},
        {151, 150, true, "604" + dp + "0 A"},
        {200, 150, true, "800" + dp + "0 A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        Simulator sim;
        sim.init();
        sim.load(c.percent);
        EXPECT_DOUBLE_EQ(sim.core.view().bar, c.bar);
        EXPECT_EQ(sim.core.view().overRange, c.over);
        EXPECT_EQ(sim.core.view().currentAmperes, c.amperes);
        EXPECT_EQ(sim.core.view().currentRelative, QString::number(c.percent) + dp + "0 % Ir");
    }
}

TEST(StromDemoCore, TheDisplayFollowsTheSettingTheRatedCurrentAndTheNumberFormsUnderThePoll)
{
    // The default locale is saved and set back at the end, because the test changes it for the
    // whole process.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    Simulator sim;
    sim.init();
    sim.load(50);
    EXPECT_EQ(sim.core.view().currentAmperes, QStringLiteral("200.0 A"));
    struct Step { const char* name; std::function<void()> change; QString amperes, relative; };
    // Ir index 1 is 0.5, so 50 % of 0.5 × 400 A gives 100.0 A. With Iu at 800 and Ir still 0.5,
    // the result is 200.0 A again. Each change reaches the display through one poll interval, not
    // through a slider move.
    const Step steps[] = {
        {"nothing changed", [] {}, "200.0 A", "50.0 % Ir"},
        {"Ir 0.5", [&] {
             ParameterType p = sim.layer.demo().DemoAktParam();
             p.Ir = 1;
             sim.layer.demo().setDemoAktParam(p);
         }, "100.0 A", "50.0 % Ir"},
        {"rated current 800 A", [&] {
             DeviceDataType d = sim.layer.demo().DemoDeviceData();
             d.Iu = 800;
             sim.layer.demo().setDemoDeviceData(d);
         }, "200.0 A", "50.0 % Ir"},
        {"German number forms", [] { QLocale::setDefault(QLocale(QStringLiteral("de_DE"))); }, "200,0 A", "50,0 % Ir"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        sim.run(StromDemoCore::PollInterval);
        EXPECT_EQ(sim.core.view().currentAmperes, step.amperes);
        EXPECT_EQ(sim.core.view().currentRelative, step.relative);
    }
    QLocale::setDefault(before);
}

TEST(StromDemoCore, InertWithoutInitDataAndBoxWithoutDataLayer)
{
    // env installs the manual clock and the message recorder. The core is never given the data
    // layer.
    SimulatedBreaker env;
    StromDemoCore core;
    core.moveSlider(50);
    core.setUnsymmChecked(true);
    // Before InitData, slider moves and the asymmetry box change nothing: the state stays
    // Status_Ok and no poll runs.
    EXPECT_EQ(core.GetState(), Status_Ok);
    EXPECT_FALSE(core.pollRunning());
    core.InitData();
    // Without a data layer, InitData raises exactly one message box, titled "InitData", and leaves
    // the core uninitialized. Demo texts then read "?".
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.messages().front().title, QStringLiteral("InitData"));
    EXPECT_FALSE(core.initialized());
    EXPECT_EQ(core.GetDemoText(3), QStringLiteral("?"));
}

// ---------------------------------------------------------------- the diagnosis ring

TEST(StromDemoCore, LoadWarningAndReturnMakeOneRecordEach)
{
    Simulator sim;
    sim.init();
    sim.load(50);
    EXPECT_EQ(sim.entries(), 0);
    // Moving to 85 % makes one load-warning record. The four polls in the next second evaluate the
    // same state and add none.
    sim.load(85);
    sim.run(1000);  // the poll evaluates the same state again: no further records
    ASSERT_EQ(sim.entries(), 1);
    EXPECT_TRUE(sim.entry(0).Status_Val.Lastwng);
    EXPECT_EQ(Simulator::phases(sim.entry(0).Status_Val), (QStringList{"1", "1", "1", "0"}));
    // The return to normal is recorded with every status flag off and all phases "0", pushing the
    // load warning to index 1.
    sim.load(50);
    ASSERT_EQ(sim.entries(), 2);
    const StatusValType back = sim.entry(0).Status_Val;
    EXPECT_FALSE(back.Lastwng || back.Ueberl1 || back.Ueberl2 || back.bIr || back.Unsymm);
    EXPECT_EQ(Simulator::phases(back), kAll("0"));
    EXPECT_TRUE(sim.entry(1).Status_Val.Lastwng);
}

TEST(StromDemoCore, ReturnToNormalWithAnEmptyMemoryAddsNoRecord)
{
    Simulator sim;
    LS_DataValType live;
    // The live data already hold 85 % before InitData, so the core starts in the load warning
    // without having recorded it.
    live.IEff2rel = 85;
    sim.layer.demo().setDemoAktDatenVal(live);
    sim.init();
    EXPECT_EQ(sim.core.GetState(), Status_Lastw);
    sim.run(500);
    EXPECT_EQ(sim.entries(), 0);
    // The ring is empty, so the return to normal adds no record, but the saved state still becomes
    // Status_Strom.
    sim.load(50);
    EXPECT_EQ(sim.entries(), 0);
    EXPECT_EQ(sim.core.savedState(), Status_Strom);
}

TEST(StromDemoCore, OverloadTripRecordsCarryTheOverloadLevel)
{
    for (const char* use : {"", "QK"}) {
        SCOPED_TRACE(use);
        Simulator sim;
        // With the database answering "QK" for "Einsatzbereich", the overload trip writes an extra
        // record with HWErr. 115 % with Tr 10 s trips after 3 × 10 s = 30000 ms.
        sim.devices.devParam[QStringLiteral("Einsatzbereich")] = QString::fromLatin1(use);
        sim.init();
        sim.load(115);
        sim.run(30000);
        ASSERT_TRUE(sim.core.tripped());
        const bool motor = QString::fromLatin1(use) == QLatin1String("QK");
        ASSERT_EQ(sim.entries(), motor ? 3 : 2);
        // Newest first: the trip carries bIr together with the overload level Ueberl1 and "4" on
        // every phase. For "QK" the HWErr record without bIr comes next, and then the overload
        // record with "2" on phases 1 to 3.
        const StatusValType trip = sim.entry(0).Status_Val;
        EXPECT_TRUE(trip.bIr);
        EXPECT_TRUE(trip.Ueberl1);
        EXPECT_EQ(trip.HWErr, motor);
        EXPECT_EQ(Simulator::phases(trip), kAll("4"));
        if (motor) {
            EXPECT_TRUE(sim.entry(1).Status_Val.HWErr);
            EXPECT_TRUE(sim.entry(1).Status_Val.Ueberl1);
            EXPECT_FALSE(sim.entry(1).Status_Val.bIr);
        }
        const StatusValType overload = sim.entry(motor ? 2 : 1).Status_Val;
        EXPECT_TRUE(overload.Ueberl1);
        EXPECT_EQ(Simulator::phases(overload), (QStringList{"2", "2", "2", "0"}));
        // The return to normal after the trip and the reset add nothing.
        sim.run(2000);
        sim.core.clickReset();
        EXPECT_EQ(sim.entries(), motor ? 3 : 2);
    }
}

TEST(StromDemoCore, ShortCircuitRecords)
{
    struct Case { const char* name; std::function<void(Simulator&)> trip; bool StatusValType::*flag; const char* text; };
    // Each case trips from 85 %, leaving the load-warning record behind the trip's. Tsd index 0
    // gives the 20 ms of the short-time run. The instantaneous and command trips record "0" on
    // every phase; the short-time trip records "4".
    const Case cases[] = {
        {"instantaneous", [](Simulator& s) { s.core.clickKurzschl(); s.run(1); }, &StatusValType::bIi, "0"},
        {"short-time", [](Simulator& s) { s.core.clickVerzKurzschl(); s.run(20); }, &StatusValType::bIsd, "4"},
        {"command", [](Simulator& s) { emit s.layer.OnTripCommandDemo(); }, &StatusValType::Com, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Simulator sim;
        sim.init();
        sim.load(85);
        c.trip(sim);
        ASSERT_EQ(sim.entries(), 2);
        EXPECT_TRUE(sim.entry(0).Status_Val.*c.flag);
        EXPECT_FALSE(sim.entry(0).Status_Val.Lastwng);
        EXPECT_EQ(Simulator::phases(sim.entry(0).Status_Val), kAll(c.text));
    }
}

TEST(StromDemoCore, RingKeepsTheTenNewestInOrder)
{
    Simulator sim;
    sim.init();
    sim.load(50);
    // Twelve records, one second apart: load warning and overload 1 by turns.
    for (int i = 0; i < 12; ++i) {
        sim.clock.advance(1000);
        sim.load(i % 2 == 0 ? 85 : 105);
    }
    EXPECT_EQ(sim.entries(), 10);
    const DiagnoseType diag = sim.layer.demo().DemoDiagnose();
    const QDateTime newest = sim.clock.now();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Entry i was made i seconds before the newest; record 11 (i = 0) was an overload.
        const QDateTime made = newest.addSecs(-i);
        EXPECT_EQ(diag.Nr[i].Datum, made.date().toString("yyyy-MM-dd"));
        EXPECT_EQ(diag.Nr[i].Uhrzeit, made.time().toString("HH:mm:ss"));
        // The last loop pass (i = 11) went to 105 %, so even ring indices hold overload 1 and odd
        // ones the load warning.
        EXPECT_EQ(sim.entry(i).Status_Val.Ueberl1, i % 2 == 0);
        EXPECT_EQ(sim.entry(i).Status_Val.Lastwng, i % 2 == 1);
        // Each record also holds the parameters active when it was made.
        EXPECT_EQ(diag.Nr[i].Params, sim.layer.AktParam());
    }
    // The live data's stamp is in the same fixed forms.
    EXPECT_EQ(sim.layer.demo().DemoAktDaten().Datum, newest.date().toString("yyyy-MM-dd"));
    EXPECT_EQ(sim.layer.demo().DemoAktDaten().Uhrzeit, newest.time().toString("HH:mm:ss"));
}

// The live data carry the second of the newest evaluation: several in one second keep it, the
// next second shows, and so does the same time of day on the next day.
TEST(StromDemoCore, TheLiveStampFollowsTheSecondAndTheDay)
{
    Simulator sim;
    sim.init();
    sim.load(50);
    auto expectStamp = [&](const QDateTime& at) {
        EXPECT_EQ(sim.layer.demo().DemoAktDaten().Datum, at.date().toString("yyyy-MM-dd"));
        EXPECT_EQ(sim.layer.demo().DemoAktDaten().Uhrzeit, at.time().toString("HH:mm:ss"));
    };
    const struct {
        const char* name;
        qint64 stepMs;
    } steps[] = {{"same second", 0}, {"next second", 1000}, {"a few ms", 3}, {"next day", 24 * 3600 * 1000},
                 {"a minute", 60 * 1000}};
    int load = 50;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        sim.clock.advance(step.stepMs);
        sim.load(++load);
        expectStamp(sim.clock.now());
    }
}

TEST(StromDemoCore, AsymmetryMarksEveryNewRecord)
{
    Simulator sim;
    sim.devices.devParam[QStringLiteral("Asymmetrie")] = QStringLiteral("yes");
    sim.init();
    sim.core.setUnsymmChecked(true);
    // With asymmetry phase 3 carries 1.5 × the load: 60 % gives 90 %, a load warning, and 90 %
    // gives 135 %, overload 2, whose delay is Tr = 10 s.
    sim.load(60);   // load warning from phase 3
    sim.load(90);   // overload 2 from phase 3 (135 %)
    ASSERT_EQ(sim.entries(), 2);
    EXPECT_TRUE(sim.entry(0).Status_Val.Ueberl2);
    EXPECT_TRUE(sim.entry(0).Status_Val.Unsymm);
    EXPECT_TRUE(sim.entry(1).Status_Val.Lastwng);
    EXPECT_TRUE(sim.entry(1).Status_Val.Unsymm);
    // The overload trip with asymmetry: only phase 3 reads "4".
    sim.run(10000);
    ASSERT_TRUE(sim.core.tripped());
    EXPECT_EQ(sim.phases()[2], QStringLiteral("4"));
    EXPECT_EQ(Simulator::phases(sim.entry(0).Status_Val), (QStringList{"0", "1", "4", "0"}));
}

} // namespace

// ---------------------------------------------------------------- idle polls

// The poll evaluates every 250 ms, and nearly always nothing shown changed: the view is told
// only when it changed, and every change is told.
TEST(StromDemoCore, ThePollTellsTheViewOnlyWhenItChanged)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    Simulator sim;
    DeviceDataType module = sim.layer.demo().DemoDeviceData();
    // The module is switched on so the earth-fault box can be ticked in a later step.
    module.bMitIdnModul = true;
    sim.layer.demo().setDemoDeviceData(module);
    sim.init();
    sim.load(50);
    QSignalSpy told(&sim.core, &StromDemoCore::viewChanged);
    // Four idle polls after the load must emit nothing.
    sim.run(4 * StromDemoCore::PollInterval);
    EXPECT_EQ(told.count(), 0) << "idle polls told an unchanged view";

    struct Step {
        const char* name;
        std::function<void()> change;
        bool shows;
        std::function<bool()> shown;
    };
    // Each step makes one change, runs one poll interval, then checks that viewChanged came
    // exactly when the change shows, and that four more polls stay silent. At 60 % with Ir 0.5 the
    // display reads 0.6 × 0.5 × 400 = 120.0 A. After the database answers 0.25 for Ir index 1, it
    // reads 60.0 A.
    const Step steps[] = {
        {"the same load again", [&] { sim.load(50); }, false, [&] { return sim.core.view().currentRelative == "50.0 % Ir"; }},
        {"another load", [&] { sim.load(60); }, true, [&] { return sim.core.view().currentRelative == "60.0 % Ir"; }},
        {"Ir 0.5 under the poll", [&] {
             ParameterType p = sim.layer.demo().DemoAktParam();
             p.Ir = 1;
             sim.layer.demo().setDemoAktParam(p);
         }, true, [&] { return sim.core.view().currentAmperes == "120.0 A"; }},
        {"the database answers otherwise", [&] {
             sim.devices.values[QStringLiteral("Ir")][1] = QStringLiteral("0.25");
             sim.devices.answersChanged();
         },
         true, [&] { return sim.core.view().currentAmperes == "60.0 A"; }},
        {"the earth-fault box ticked", [&] { sim.core.setIdnChecked(true); }, true, [&] { return sim.core.view().idnChecked; }},
        {"the module gone under the poll", [&] {
             DeviceDataType d = sim.layer.demo().DemoDeviceData();
             d.bMitIdnModul = false;
             sim.layer.demo().setDemoDeviceData(d);
         }, true, [&] { return !sim.core.view().idnChecked && !sim.core.view().idnEnabled; }},
        {"the Isd setting fixed away under the poll", [&] { sim.devices.fixValue.erase(QStringLiteral("Isd")); }, true,
         [&] { return !sim.core.view().verzKurzschlEnabled; }},
        {"a short circuit", [&] { sim.core.clickKurzschl(); }, true, [&] { return sim.core.view().tripFrameShown; }},
        {"switched on again", [&] { sim.core.clickReset(); }, true, [&] { return !sim.core.view().tripFrameShown; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        told.clear();
        step.change();
        sim.run(StromDemoCore::PollInterval);
        EXPECT_EQ(told.count() > 0, step.shows);
        EXPECT_TRUE(step.shown());
        told.clear();
        sim.run(4 * StromDemoCore::PollInterval);
        EXPECT_EQ(told.count(), 0) << "idle polls after the change told an unchanged view";
    }
    // None of the steps raised a message box.
    EXPECT_EQ(sim.messages.count(), 0);
    QLocale::setDefault(before);
}

// A changed Tr delay is evaluated once in the poll that finds it, as any other poll evaluates.
TEST(StromDemoCore, APollEvaluatesOnceAlsoWhenTrChanged)
{
    Simulator sim;
    sim.init();
    sim.load(50);
    // One poll first, so the counting starts from the steady state.
    sim.run(StromDemoCore::PollInterval);
    // Every GetDevParam call for "Asymmetrie" is counted, so the count grows with each evaluation
    // that asks the database.
    const auto asked = [&] { return sim.devices.devParamAsked[QStringLiteral("Asymmetrie")]; };
    int before = asked();
    sim.run(4 * StromDemoCore::PollInterval);
    const int unchanged = asked() - before;
    ASSERT_GT(unchanged, 0);
    before = asked();
    sim.setTr(1);
    sim.run(4 * StromDemoCore::PollInterval);
    // Four polls after a Tr change ask exactly as often as four unchanged polls, so the poll that
    // finds the new Tr evaluates once.
    EXPECT_EQ(asked() - before, unchanged);
}
