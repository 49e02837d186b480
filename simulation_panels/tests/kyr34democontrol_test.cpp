/*
 * Tests of the Kyr34 demo panel, run against a simulated breaker whose device lookup, data layer
 * and message list the fixture provides. Each test builds a Panel, fills in fixed values, value
 * lists and current parameters, then opens the panel in the order SetKyrType then InitData, just
 * as a type change does. The results are checked through child widgets found by object name, with
 * index 0 or 1 for the two layouts. They are also checked through the demo parameter record and
 * its changed flag, and through the status lamp and its blink timer. The cases cover type checks,
 * label layout per frame size, fixed-value rules, the I2t switch, the step buttons and the lamp
 * rhythm.
 */
#include "simulation_panels/kyr34democontrol.h"
#include "simulation_panels/rotaryswitch.h"
#include "platform/twips.h"
#include "simulationfixture.h"
#include "testsupport/eventloop.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// A device whose settings are all free, with value lists of 13 (Ir) and 9 entries.
struct Panel : SimulatedBreaker {
    Kyr34DemoControl panel;
    QString type = QStringLiteral("LS-A4");

    // The panel gets the layer last, after the lookup is filled. The earth-fault module is set
    // both in the demo device record and in the layer's device data before that.
    Panel()
    {
        // Every setting starts free and typed by its own name; single tests override one entry
        // before opening.
        for (const char* n : {"Ir", "Isd", "Ii", "Tr", "Tsd", "Idn", "Tvdn", "I2T"}) {
            devices.fixValue[QString::fromLatin1(n)] = QStringLiteral("free");
            devices.type[QString::fromLatin1(n)] = QString::fromLatin1(n);
        }
        QStringList ir, nine;
        // Ir gets 13 entries, 0.4 to 1.0 in steps of 0.05, so its valid indices run 0 to 12.
        for (int i = 0; i <= 12; ++i)
            ir << QString::number(0.4 + 0.05 * i);
        // The other lists hold "2" to "10", nine entries with indices 0 to 8.
        for (int i = 0; i <= 8; ++i)
            nine << QString::number(i + 2);
        devices.values[QStringLiteral("Ir")] = ir;
        for (const char* n : {"Isd", "Ii", "Tr", "Tsd", "Idn", "Tvdn"})
            devices.values[QString::fromLatin1(n)] = nine;
        devices.devParam[QStringLiteral("Nennstrom")] = QStringLiteral("400");
        devices.devParam[QStringLiteral("Baugroesse")] = QStringLiteral("3");
        // Ii depends on In; this is what the caption "Ii/nxIn" checked below comes from.
        devices.depends[QStringLiteral("Ii")] = QStringLiteral("In");
        DeviceDataType dev = layer.demo().DemoDeviceData();
        dev.bMitIdnModul = true;
        layer.demo().setDemoDeviceData(dev);
        layer.setDeviceData(dev);
        panel.setPDataLayer(&layer);
    }
    // SetKyrType comes before InitData; calling open again stands for a type change on an open
    // panel.
    void open()
    {
        panel.SetKyrType(type);
        panel.InitData();
    }
    // A missing child fails the test with its object name.
    template <typename W>
    W* find(const QString& name) const
    {
        W* w = panel.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Object names take the form ctlParamIr_0 and btnIrmin_1; the second number picks the layout.
    RotarySwitch* knob(const char* n, int i) const { return find<RotarySwitch>(QStringLiteral("ctlParam%1_%2").arg(QLatin1String(n)).arg(i)); }
    QPushButton* button(const char* n, int i) const { return find<QPushButton>(QStringLiteral("btn%1_%2").arg(QLatin1String(n)).arg(i)); }
    // Read, change, write back: only the fields set by f differ from the layer's current
    // parameters.
    void setAktParam(const std::function<void(ParameterType&)>& f)
    {
        ParameterType p = layer.AktParam();
        f(p);
        layer.setAktParam(p);
    }
};

// The type is refused after a successful open. There is exactly one error message, and the type
// from before stays in place.
TEST(Kyr34DemoControl, EmptyTypeIsRefused)
{
    Panel p;
    p.open();
    QString empty;
    p.messages.clear();
    p.panel.SetKyrType(empty);
    ASSERT_EQ(p.messages.count(), 1);
    EXPECT_EQ(p.messages.messages().front().text, QStringLiteral("Fehler: strKyrType ist leer!"));
    EXPECT_EQ(p.panel.kyrType(), p.type);
}

TEST(Kyr34DemoControl, IdentificationAndFrameSizeLayout)
{
    // An empty frame size still gives the labels, with "HR" and no digit after it. Only "2" shows
    // the frame-size-2 layout.
    for (const char* frame : {"2", "3", ""}) {
        SCOPED_TRACE(frame);
        Panel p;
        p.devices.devParam[QStringLiteral("Baugroesse")] = QString::fromLatin1(frame);
        p.open();
        EXPECT_EQ(p.panel.frameSize2Shown(), QString::fromLatin1(frame) == QLatin1String("2"));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(p.find<QLabel>(QStringLiteral("lblNennstrom_%1").arg(i))->text(), QStringLiteral("In=400 A"));
            EXPECT_EQ(p.find<QLabel>(QStringLiteral("lblBaugroesse_%1").arg(i))->text(), QStringLiteral("HR") + frame);
            // Only the part from the dash onwards appears, so "LS-A4" shows "-A4".
            EXPECT_EQ(p.find<QLabel>(QStringLiteral("lblKyrType_%1").arg(i))->text(), QStringLiteral("-A4"));
        }
        EXPECT_EQ(p.find<QLabel>(QStringLiteral("lblIi_1"))->text(), QStringLiteral("Ii/nxIn"));
    }
}

TEST(Kyr34DemoControl, TypeWithoutDashIsFullySetUpWithEmptySuffix)
{
    // A type name without a "-": the suffix label stays empty and the panel is set up as for any
    // other type, in the layout of either frame size.
    struct Case { const char* type; const char* frame; };
    const Case cases[] = {
        {"QJ2 160A 3P", "2"},
        {"QP3 400A 4P EF", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Panel p;
        p.type = QString::fromLatin1(c.type);
        p.devices.devParam[QStringLiteral("Baugroesse")] = QString::fromLatin1(c.frame);
        // A fixed Isd of "4" hides its knob and writes 4. An empty fixed I2T writes parameter byte
        // 0, both checked below.
        p.devices.fixValue[QStringLiteral("Isd")] = QStringLiteral("4");
        p.devices.fixValue[QStringLiteral("I2T")] = QString();
        p.setAktParam([](ParameterType& a) { a.Ir = 3; });
        p.open();
        EXPECT_EQ(p.messages.count(), 0);
        EXPECT_EQ(p.panel.kyrType(), p.type);
        EXPECT_EQ(p.panel.frameSize2Shown(), QString::fromLatin1(c.frame) == QLatin1String("2"));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(p.find<QLabel>(QStringLiteral("lblNennstrom_%1").arg(i))->text(), QStringLiteral("In=400 A"));
            EXPECT_EQ(p.find<QLabel>(QStringLiteral("lblBaugroesse_%1").arg(i))->text(), QStringLiteral("HR") + c.frame);
            EXPECT_EQ(p.find<QLabel>(QStringLiteral("lblKyrType_%1").arg(i))->text(), QString());
            EXPECT_TRUE(p.knob("Isd", i)->isHidden());
            EXPECT_FALSE(p.knob("Ir", i)->isHidden());
            EXPECT_EQ(p.knob("Ir", i)->position(), 3);
        }
        // The steps after the labels ran: the fixed values were written, the captions set.
        EXPECT_EQ(p.layer.demo().DemoAktParam().Isd, 4);
        EXPECT_EQ(p.layer.demo().DemoAktParam().ParamByte, 0);
        EXPECT_TRUE(p.find<QWidget>(QStringLiteral("switchI2t"))->isHidden());
        EXPECT_EQ(p.find<QLabel>(QStringLiteral("lblIi_1"))->text(), QStringLiteral("Ii/nxIn"));
    }
}

// Each case sets the fixed value for Isd. The fields give, in order: whether its controls show,
// the value written, whether the plus buttons stay enabled, and whether an error box comes.
TEST(Kyr34DemoControl, FixedValueRules)
{
    struct Case { const char* fix; bool shown; int written; bool plusEnabled; bool box; };  // written -1: nothing
    // An empty fixed value writes the maximum, 6 here, and disables both plus buttons. "abc" and
    // "300" each give one error box, and the case stops there.
    const Case cases[] = {
        {"free", true, -1, true, false},
        {"fix", false, -1, true, false},
        {"4", false, 4, true, false},
        {"", false, 6, false, false},      // GetMax
        {"abc", false, -1, true, true},
        {"300", false, -1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fix);
        Panel p;
        p.devices.fixValue[QStringLiteral("Isd")] = QString::fromLatin1(c.fix);
        p.devices.maxValue[QStringLiteral("Isd")] = QStringLiteral("6");
        // Only SetKyrType runs here, without InitData, so these results come from setting the type
        // alone.
        p.panel.SetKyrType(p.type);
        EXPECT_EQ(p.messages.count(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_TRUE(p.messages.messages().front().text.endsWith(QStringLiteral(" Zeile: 1003")));
            continue;
        }
        EXPECT_EQ(!p.knob("Isd", 0)->isHidden(), c.shown);
        EXPECT_EQ(!p.button("Isdmin", 1)->isHidden(), c.shown);
        EXPECT_EQ(!p.find<QLabel>(QStringLiteral("lblIsdVal_0"))->isHidden(), c.shown);
        if (c.written >= 0) {
            EXPECT_EQ(p.layer.demo().DemoAktParam().Isd, c.written);
            EXPECT_EQ(p.panel.settingByte(Kyr34DemoControl::Isd), c.written);
        } else {
            // Parameter_init is what an untouched field of the demo record holds.
            EXPECT_EQ(p.layer.demo().DemoAktParam().Isd, Parameter_init);
        }
        EXPECT_EQ(p.button("Isdmax", 0)->isEnabled(), c.plusEnabled);
        EXPECT_EQ(p.button("Isdmax", 1)->isEnabled(), c.plusEnabled);
        // Writing a fixed value never marks the simulation data as changed, only user input does.
        EXPECT_FALSE(p.layer.demo().SimulationsDatenGeaendert());
    }
}

TEST(Kyr34DemoControl, I2tEntryAndEarthFaultModule)
{
    struct Case { const char* i2t; bool module; bool writes; bool i2tShown; bool idnShown; };
    // An empty I2T entry writes byte 0 and hides the switch. "free" shows it and writes nothing.
    // Without the module the Idn and tvdn knobs hide and Idn reads 0, even though Idn is 5.
    const Case cases[] = {
        {"", true, true, false, true},
        {"free", true, false, true, true},
        {"fix", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i2t << " " << c.module);
        Panel p;
        p.devices.fixValue[QStringLiteral("I2T")] = QString::fromLatin1(c.i2t);
        DeviceDataType dev = p.layer.demo().DemoDeviceData();
        dev.bMitIdnModul = c.module;
        p.layer.demo().setDemoDeviceData(dev);
        p.setAktParam([](ParameterType& a) { a.Idn = 5; a.Ir = 3; });
        p.open();
        EXPECT_EQ(p.layer.demo().DemoAktParam().ParamByte, c.writes ? 0 : Parameter_init);
        EXPECT_EQ(!p.find<QWidget>(QStringLiteral("switchI2t"))->isHidden(), c.i2tShown);
        EXPECT_EQ(!p.knob("Idn", 0)->isHidden(), c.idnShown);
        EXPECT_EQ(!p.knob("tvdn", 0)->isHidden(), c.idnShown);
        EXPECT_EQ(p.knob("Idn", 0)->position(), c.module ? 5 : 0);
        EXPECT_EQ(p.knob("Ir", 1)->position(), 3);
    }
}

// Each I2t button writes the parameter byte, 1 for on and 0 for off. It also moves the slide to
// its twips position, converted to pixels, and disables the pressed button.
TEST(Kyr34DemoControl, I2tButtonsMoveTheSlideAndWriteTheParameterByte)
{
    Panel p;
    p.open();
    auto* square = p.find<QWidget>(QStringLiteral("switchI2t"));
    QTest::mouseClick(p.find<QPushButton>(QStringLiteral("btnI2tOn")), Qt::LeftButton);
    EXPECT_EQ(p.layer.demo().DemoAktParam().ParamByte, 1);
    EXPECT_EQ(square->y(), twips::toPixels(Kyr34DemoControl::I2tOnTop));
    EXPECT_FALSE(p.find<QPushButton>(QStringLiteral("btnI2tOn"))->isEnabled());
    // Unlike fixed values, a click marks the simulation data changed.
    EXPECT_TRUE(p.layer.demo().SimulationsDatenGeaendert());
    QTest::mouseClick(p.find<QPushButton>(QStringLiteral("btnI2tOff")), Qt::LeftButton);
    EXPECT_EQ(p.layer.demo().DemoAktParam().ParamByte, 0);
    EXPECT_EQ(square->y(), twips::toPixels(Kyr34DemoControl::I2tOffTop));
}

TEST(Kyr34DemoControl, StepButtonsMoveBothLayoutsAndWriteOnce)
{
    // written -1 means the demo record keeps Parameter_init and the changed flag stays false.
    struct Case { const char* name; const char* button; int layout; int start; int end; int written; };  // written -1: nothing
    // At the ends nothing moves: Ir at 0 with Irmin, Ir at 12 with Irmax, tr at 8 with trmax. Both
    // layouts always end on the same position.
    const Case cases[] = {
        {"Ir", "Irmin", 0, 5, 4, 4},
        {"Ir", "Irmax", 1, 5, 6, 6},
        {"Ir", "Irmin", 0, 0, 0, -1},
        {"Ir", "Irmax", 1, 12, 12, -1},
        {"tr", "trmax", 0, 8, 8, -1},
        {"tr", "trmin", 1, 8, 7, 7},
        // An undefined setting (255) steps down to the highest valid index, not to 254.
        {"Ir", "Irmin", 0, 255, 12, 12},
        {"tsd", "tsdmin", 1, 255, 8, 8},
        {"tsd", "tsdmax", 0, 255, 255, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " " << c.start);
        Panel p;
        const bool ir = QString::fromLatin1(c.name) == QLatin1String("Ir");
        const bool tr = QString::fromLatin1(c.name) == QLatin1String("tr");
        p.setAktParam([&](ParameterType& a) {
            if (ir) a.Ir = static_cast<uint8_t>(c.start);
            else if (tr) a.Tr = static_cast<uint8_t>(c.start);
            else a.Tsd = static_cast<uint8_t>(c.start);
        });
        p.open();
        // The record and its flag are cleared after opening, so only the click can write. The
        // Parameter_init expectation relies on a default ParameterType holding that value.
        p.layer.demo().setDemoAktParam(ParameterType{});
        p.layer.demo().setSimulationsDatenGeaendert(false);
        QPushButton* b = p.button(c.button, c.layout);
        // The button is enabled by hand even where the panel disabled it at an end, so the click
        // tests the bound check itself.
        b->setEnabled(true);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(p.knob(c.name, 0)->position(), c.end);
        EXPECT_EQ(p.knob(c.name, 1)->position(), c.end);
        const ParameterType written = p.layer.demo().DemoAktParam();
        const uint8_t value = ir ? written.Ir : tr ? written.Tr : written.Tsd;
        EXPECT_EQ(value, c.written >= 0 ? c.written : Parameter_init);
        EXPECT_EQ(p.layer.demo().SimulationsDatenGeaendert(), c.written >= 0);
    }
}

// Tsd 1 stepped down reaches 0. The min buttons of both layouts turn off, and both labels show the
// text for index 0.
TEST(Kyr34DemoControl, StepButtonsFollowTheEnds)
{
    Panel p;
    p.setAktParam([](ParameterType& a) { a.Tsd = 1; });
    p.open();
    QTest::mouseClick(p.button("tsdmin", 0), Qt::LeftButton);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(p.button("tsdmin", i)->isEnabled());
        EXPECT_EQ(p.find<QLabel>(QStringLiteral("lbltsdVal_%1").arg(i))->text(), p.layer.TsdSetText(0));
    }
    // Stepping up on layout 1 re-enables min on layout 0 and writes index 1.
    QTest::mouseClick(p.button("tsdmax", 1), Qt::LeftButton);
    EXPECT_TRUE(p.button("tsdmin", 0)->isEnabled());
    EXPECT_EQ(p.panel.settingByte(Kyr34DemoControl::Tsd), 1);
    // A type change leaves the buttons of a free switch as they were.
    p.button("tsdmax", 0)->setEnabled(false);
    p.open();
    EXPECT_FALSE(p.button("tsdmax", 0)->isEnabled());
}

TEST(Kyr34DemoControl, StatusLampFollowsTheAlarms)
{
    // steady: the lamp is lit without blinking. blink: the timer interval in milliseconds.
    struct Case { bool load, over1, over2; bool steady; int blink; };  // blink 0: not blinking
    // The load warning wins over both overloads and gives a steady light. Overload 1 blinks at 500
    // ms with or without overload 2; overload 2 alone blinks at 250 ms; no alarm leaves the lamp
    // dark.
    const Case cases[] = {
        {true, false, false, true, 0},
        {true, true, true, true, 0},
        {false, true, false, false, 500},
        {false, true, true, false, 500},
        {false, false, true, false, 250},
        {false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.load << c.over1 << c.over2);
        Panel p;
        LS_DataType data;
        // The data are marked present before InitData, which reads them straight from the layer.
        data.DatenVorhanden = true;
        p.layer.setAktDaten(data);
        LS_DataValType val;
        val.Status_Val.Lastwng = c.load;
        val.Status_Val.Ueberl1 = c.over1;
        val.Status_Val.Ueberl2 = c.over2;
        p.layer.setAktDatenVal(val);
        p.open();  // InitData updates the lamp without an event
        EXPECT_EQ(p.panel.ledOn(), c.steady);
        EXPECT_EQ(p.panel.blinkTimer().isActive(), c.blink != 0);
        if (c.blink) {
            EXPECT_EQ(p.panel.blinkTimer().interval(), c.blink);
        }
    }
}

TEST(Kyr34DemoControl, BlinkingKeepsItsRhythmAndHoldsOutsideDataMode)
{
    Panel p;
    LS_DataType data;
    data.DatenVorhanden = true;
    p.layer.setAktDaten(data);
    LS_DataValType val;
    val.Status_Val.Ueberl1 = true;
    p.layer.setAktDatenVal(val);
    p.open();
    ASSERT_TRUE(p.panel.blinkTimer().isActive());
    // After 150 ms part of the period has gone. Sending the same overload again must not let the
    // remaining time grow back.
    QTest::qWait(150);
    const int remaining = p.panel.blinkTimer().remainingTime();
    emit p.layer.OnDataChanged(true);  // the same overload: the timer is not restarted
    EXPECT_LE(p.panel.blinkTimer().remainingTime(), remaining);
    const bool lit = p.panel.ledOn();
    // Waits up to 60 s for one toggle of the lamp, showing that the timer still drives it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return p.panel.ledOn() != lit; }, 60000));  // toggled once

    // Outside data mode a cleared overload changes nothing: the 500 ms rhythm holds.
    p.layer.setReportedMode(Diagnosemode);
    val.Status_Val.Ueberl1 = false;
    p.layer.setAktDatenVal(val);
    emit p.layer.OnDataChanged(true);
    EXPECT_TRUE(p.panel.blinkTimer().isActive());
    EXPECT_EQ(p.panel.blinkTimer().interval(), 500);

    // Back in data mode with overload 2 alone, the rhythm switches to 250 ms.
    p.layer.setReportedMode(Datamode);
    val.Status_Val.Ueberl2 = true;
    p.layer.setAktDatenVal(val);
    QElapsedTimer sinceChange;
    sinceChange.start();
    emit p.layer.OnDataChanged(true);
    EXPECT_EQ(p.panel.blinkTimer().interval(), 250);
    // The new rhythm starts its period at the change: what is left of it and the time since the
    // change (however long the machine held the test) make a whole period, less the 5 % a coarse
    // timer may take off.
    const int left = p.panel.blinkTimer().remainingTime();
    // With a 250 ms period the bound is 225 ms, for example 200 ms left plus 30 ms elapsed.
    EXPECT_GE(left + sinceChange.elapsed(), 250 * 9 / 10) << left;
}

} // namespace
