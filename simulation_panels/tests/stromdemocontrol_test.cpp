/*
 * Tests for the current-simulation panel widget, run over the simulated breaker from
 * simulationfixture.h. The Window fixture wires the panel to the demo data layer and to a text
 * lookup that returns the object name and the number. The tests then reach the panel's children by
 * object name. They check that captions and tooltips appear only once ChangeLanguage runs. They
 * also drive the slider, the asymmetry box and the buttons, stepping the manual clock by hand so
 * the 1 ms short-circuit timer can be run to its trip.
 */
#include "param_controls/tooltipclass.h"
#include "simulation_panels/stromdemocontrol.h"
#include "simulation_panels/stromdemocore.h"
#include "simulationfixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// Base and members are built in order: the breaker's layer and devices exist before the panel is
// wired to them, and the panel, declared last, is destroyed before the texts and the layer it
// points at.
struct Window : SimulatedBreaker {
    Texts texts;
    StromDemoControl control;
    Window()
    {
        control.setPDataLayer(&layer);
        control.setObKyrResText(&texts);
    }
    template <typename W>
    W* find(const char* name) const
    {
        // findChild searches all descendants by object name; a missing widget is recorded as a
        // failure naming it, and the null pointer is returned as is.
        W* w = control.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

TEST(StromDemoControl, CaptionsAndTooltipsComeWithChangeLanguage)
{
    Window w;
    // Before ChangeLanguage the caption still reads "?" and no tooltip object exists yet.
    EXPECT_EQ(w.find<QGroupBox>("frKurzschluss")->title(), QStringLiteral("?"));
    EXPECT_EQ(w.control.toolTips(), nullptr);
    w.control.ChangeLanguage();
    // Texts answers with the object name, a space and the number, so each expected caption
    // "DemoControl n" shows the resource number n the panel asks for under the name "DemoControl".
    const std::pair<const char*, int> captions[] = {{"lblZustandON", 2}, {"lblZustandTrip", 3}, {"lbl_Kurzschl", 5}, {"lbl_verzKurzschl", 6}};
    for (const auto& [name, n] : captions)
        EXPECT_EQ(w.find<QLabel>(name)->text(), QStringLiteral("DemoControl %1").arg(n)) << name;
    EXPECT_EQ(w.find<QGroupBox>("frKyrTrip")->title(), QStringLiteral("DemoControl 1"));
    EXPECT_EQ(w.find<QGroupBox>("frSelectionI")->title(), QStringLiteral("DemoControl 8"));
    EXPECT_EQ(w.find<QCheckBox>("chkIdn")->text(), QStringLiteral("DemoControl 10"));
    const pelmora::ToolTipClass* tips = w.control.toolTips();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->toolCount(), 7);
    EXPECT_EQ(tips->initialDelay(), 200);
    EXPECT_EQ(tips->autoPopDelay(), 10000);
    EXPECT_EQ(tips->toolText(w.find<QPushButton>("btnverzKurzschl")), QStringLiteral("DemoControl 14"));
    EXPECT_EQ(tips->toolText(w.find<QSlider>("slChangeCurrent")), QStringLiteral("DemoControl 15"));
    EXPECT_EQ(tips->toolText(w.find<QCheckBox>("chkIdn")), QStringLiteral("DemoControl 17"));
}

TEST(StromDemoControl, UserDrivesTheSimulatorThroughThePanel)
{
    Window w;
    w.control.InitData();
    w.control.show();
    auto* slider = w.find<QSlider>("slChangeCurrent");
    // The slider runs upside down: position SliderMax - 85 means 85 %, which falls in the 71..100
    // % band of the load warning.
    slider->setValue(StromDemoCore::SliderMax - 85);  // as a drag does
    EXPECT_EQ(w.control.core().GetState(), Status_Lastw);
    EXPECT_TRUE(w.find<QLabel>("lblIeffrel")->text().startsWith(QStringLiteral("85")));

    w.find<QCheckBox>("chkUnsymm")->click();
    // With asymmetry the third phase carries one and a half times the load: 85 × 1.5 = 127.5, read
    // back as 127.
    EXPECT_EQ(w.control.core().currents()[2], 127);

    QTest::mouseClick(w.find<QPushButton>("btnKurzschl"), Qt::LeftButton);
    // The short-circuit click only starts a 1 ms timer; the clock is advanced by hand and the due
    // timers are run so that it trips.
    w.clock.advance(1);
    w.control.core().processDueTimers();
    EXPECT_TRUE(w.find<QGroupBox>("frKyrTrip")->isVisible());
    EXPECT_FALSE(w.find<QGroupBox>("frKyrON")->isVisible());
    EXPECT_FALSE(slider->isEnabled());
    // On the trip the slider is set back to SliderMax, which is 0 %, and locked.
    EXPECT_EQ(slider->value(), StromDemoCore::SliderMax);

    QTest::mouseClick(w.find<QPushButton>("btnReset"), Qt::LeftButton);
    EXPECT_TRUE(w.find<QGroupBox>("frKyrON")->isVisible());
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_FALSE(w.find<QPushButton>("btnReset")->isVisible());
}

} // namespace
