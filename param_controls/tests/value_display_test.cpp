// The value and current displays: texts in the local number format, the current bar, pointer
// and overload arrow, the modes of the value row and the kept tooltip text numbers.

#include "param_controls/kyrparamvalcontrol.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Switches the default locale for one test.
class LocaleScope {
public:
    // m_previous is default-constructed before this body runs, so it holds the default locale in
    // force before the switch, and the destructor puts that locale back.
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

// One row of the parameterised test: the relative and absolute inputs, then the texts, bar value,
// pointer position and overload arrow expected after Set_Value.
struct StromCase {
    const char* name;
    float rel, abs;
    const char* relText;
    const char* absText;
    int bar, pointer;
    bool arrow;
};

// In every row the pointer is 150 minus the bar (37 gives 113, 99 gives 51). The bar is the
// relative value cut to a whole number and held at 150 (37.9 gives 37, 99.999 gives 99). Only a
// value above 150 shows the arrow. A negative or NaN relative value shows the empty texts whatever
// the absolute value is.
const StromCase kStromCases[] = {
    {"NoValue", -1.0f, 0.0f, "---------", "- A", 0, 150, false},
    {"Zero", 0.0f, 0.0f, "0.0 % Ir", "0.0 A", 0, 150, false},
    {"Fraction", 37.9f, 100.0f, "37.9 % Ir", "100.0 A", 37, 113, false},
    {"TwoDecimals", 7.25f, 12.3f, "7.25 % Ir", "12.3 A", 7, 143, false},
    {"RoundsUpTo100", 99.999f, 0.0f, "100.0 % Ir", "0.0 A", 99, 51, false},
    {"FullScale", 150.0f, 630.0f, "150.0 % Ir", "630.0 A", 150, 0, false},
    {"Overload", 150.5f, 632.1f, "150.5 % Ir", "632.1 A", 150, 0, true},
    {"NotANumberIsNoValue", std::numeric_limits<float>::quiet_NaN(), 5.0f, "---------", "- A", 0, 150, false},
};

// GoogleTest calls this to name a case in failure messages instead of printing its bytes.
void PrintTo(const StromCase& c, std::ostream* os) { *os << c.name; }

// Each row of kStromCases becomes one run of the single TEST_P below.
class PelmoraStromDisplay : public ::testing::TestWithParam<StromCase> {};

TEST_P(PelmoraStromDisplay, TextsBarPointerAndArrow)
{
    const StromCase& c = GetParam();
    KyrStromControl ctl;
    // Start from an overload so that every case shows its own state.
    ctl.Set_Value(200.0f, 900.0f);
    // The second call has to replace every part of the overload state: text, bar, pointer and
    // arrow.
    ctl.Set_Value(c.rel, c.abs);
    EXPECT_EQ(ctl.relativeText(), QString::fromUtf8(c.relText));
    EXPECT_EQ(ctl.absoluteText(), QString::fromUtf8(c.absText));
    EXPECT_EQ(ctl.barValue(), c.bar);
    EXPECT_EQ(ctl.pointerPosition(), c.pointer);
    EXPECT_EQ(ctl.overloadShown(), c.arrow);
}

// The row's name becomes the test's suffix, so names must stay unique and contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PelmoraStromDisplay, ::testing::ValuesIn(kStromCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A fresh control starts in the no-value state. Its index label starts as "x eff".
TEST(PelmoraKyrStromControl, StartsEmptyAndInitControlNewSetsIndexAndUnits)
{
    KyrStromControl ctl;
    EXPECT_EQ(ctl.relativeText(), QStringLiteral("---------"));
    EXPECT_EQ(ctl.absoluteText(), QStringLiteral("- A"));
    EXPECT_EQ(ctl.barValue(), 0);
    EXPECT_EQ(ctl.pointerPosition(), 150);
    EXPECT_FALSE(ctl.overloadShown());
    EXPECT_EQ(ctl.indexText(), QStringLiteral("x eff"));

    // An overload is set before the new set-up, so the test can check that Init_ControlNew clears
    // the arrow and the shown value as well as changing the units.
    ctl.Set_Value(160.0f, 10.0f);
    ctl.Init_ControlNew(QStringLiteral("N eff"), QStringLiteral("% In"), QStringLiteral("kA"));
    EXPECT_EQ(ctl.indexText(), QStringLiteral("N eff"));
    EXPECT_EQ(ctl.absoluteText(), QStringLiteral("- kA"));
    EXPECT_FALSE(ctl.overloadShown());
    ctl.Set_Value(12.5f, 0.25f);
    EXPECT_EQ(ctl.relativeText(), QStringLiteral("12.5 % In"));
    EXPECT_EQ(ctl.absoluteText(), QStringLiteral("0.25 kA"));

    // The first form of the set-up changes nothing.
    ctl.Init_Control(QStringLiteral("3 eff"));
    EXPECT_EQ(ctl.indexText(), QStringLiteral("N eff"));
    EXPECT_EQ(ctl.relativeText(), QStringLiteral("12.5 % In"));
}

TEST(PelmoraKyrStromControl, GermanLocaleWritesADecimalComma)
{
    // Declared before the controls, so the locale is restored only after they are destroyed.
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    KyrStromControl strom;
    strom.Set_Value(37.9f, 1234.5f);
    EXPECT_EQ(strom.relativeText(), QStringLiteral("37,9 % Ir"));
    // No digit grouping.
    EXPECT_EQ(strom.absoluteText(), QStringLiteral("1234,5 A"));

    KyrStromValControl val;
    // Checks that zero, not just a fraction, is written with the comma.
    val.Set_Value(0.0f, 0.0f);
    EXPECT_EQ(val.relativeText(), QStringLiteral("0,0 % Ir"));
    EXPECT_EQ(val.absoluteText(), QStringLiteral("0,0 A"));
}

// The text control's empty relative text is "--", shorter than the bar control's nine dashes.
TEST(PelmoraKyrStromValControl, EmptyStateValuesAndTextNumbers)
{
    KyrStromValControl ctl;
    EXPECT_EQ(ctl.relativeText(), QStringLiteral("--"));
    EXPECT_EQ(ctl.absoluteText(), QStringLiteral("- A"));
    // Before Init_Control no tooltip number is kept, so every ask gives 0.
    EXPECT_EQ(ctl.Get_ToolTipID(1), 0);

    // The first two arguments are the tooltip numbers; the rest are the index, the relative unit
    // and the absolute unit.
    ctl.Init_Control(41, 42, QStringLiteral("2 eff"), QStringLiteral("%"), QStringLiteral("kA"));
    EXPECT_EQ(ctl.findChild<QLabel*>("lblIeffInd")->text(), QStringLiteral("2 eff"));
    EXPECT_EQ(ctl.absoluteText(), QStringLiteral("- kA"));
    ctl.Set_Value(0.0f, 0.0f);
    EXPECT_EQ(ctl.relativeText(), QStringLiteral("0.0 %"));
    EXPECT_EQ(ctl.absoluteText(), QStringLiteral("0.0 kA"));
    // A negative relative value empties both texts even though the absolute value is valid.
    ctl.Set_Value(-0.5f, 3.0f);
    EXPECT_EQ(ctl.relativeText(), QStringLiteral("--"));
    EXPECT_EQ(ctl.absoluteText(), QStringLiteral("- kA"));

    // Index 1 gives the first number; 0, 2 and 7 all give the second.
    EXPECT_EQ(ctl.Get_ToolTipID(1), 41);
    EXPECT_EQ(ctl.Get_ToolTipID(2), 42);
    EXPECT_EQ(ctl.Get_ToolTipID(0), 42);
    EXPECT_EQ(ctl.Get_ToolTipID(7), 42);
}

// A poll that brings the shown pair again leaves the texts as they are; a new pair, a new number
// format or new units show, and a dragged pointer goes back to the value.
TEST(PelmoraKyrStromControl, RepeatedValuesKeepTheTextsAndEveryChangeShows)
{
    KyrStromControl bar;
    KyrStromValControl text;
    // Feeds the same pair to both controls, so each step checks both kinds of display together.
    auto both = [&](float rel, float abs) {
        bar.Set_Value(rel, abs);
        text.Set_Value(rel, abs);
    };
    both(37.9f, 100.0f);
    // The same pair a second time must leave the texts unchanged.
    both(37.9f, 100.0f);
    EXPECT_EQ(bar.relativeText(), QStringLiteral("37.9 % Ir"));
    EXPECT_EQ(text.absoluteText(), QStringLiteral("100.0 A"));

    // Dragging the pointer away changes only the slider; the repeated pair below must still move
    // it back to 113, even though its texts do not change.
    bar.findChild<QSlider*>(QStringLiteral("sliderIeff"))->setValue(10);
    both(37.9f, 100.0f);
    EXPECT_EQ(bar.pointerPosition(), 113);

    both(38.0f, 100.0f);
    EXPECT_EQ(bar.relativeText(), QStringLiteral("38.0 % Ir"));
    EXPECT_EQ(text.relativeText(), QStringLiteral("38.0 % Ir"));
    both(38.0f, 101.0f);
    EXPECT_EQ(bar.absoluteText(), QStringLiteral("101.0 A"));
    EXPECT_EQ(text.absoluteText(), QStringLiteral("101.0 A"));
    // A no-value pair in between must not stop the following pair from showing again.
    both(-1.0f, 0.0f);
    EXPECT_EQ(bar.relativeText(), QStringLiteral("---------"));
    EXPECT_EQ(text.relativeText(), QStringLiteral("--"));
    both(38.0f, 101.0f);
    EXPECT_EQ(text.relativeText(), QStringLiteral("38.0 % Ir"));
    {
        LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
        // The pair is the same as the last one, but the new number format must still be written.
        both(38.0f, 101.0f);
        EXPECT_EQ(bar.relativeText(), QStringLiteral("38,0 % Ir"));
        EXPECT_EQ(text.absoluteText(), QStringLiteral("101,0 A"));
    }
    // After the scope ends, the previous locale's format must return for the same pair.
    both(38.0f, 101.0f);
    EXPECT_EQ(bar.relativeText(), QStringLiteral("38.0 % Ir"));

    // New units: the same pair shows in them.
    bar.Init_ControlNew(QStringLiteral("N eff"), QStringLiteral("% In"), QStringLiteral("kA"));
    // The text control takes the tooltip numbers in the same call as the units.
    text.Init_Control(1, 2, QStringLiteral("N eff"), QStringLiteral("% In"), QStringLiteral("kA"));
    both(38.0f, 101.0f);
    EXPECT_EQ(bar.relativeText(), QStringLiteral("38.0 % In"));
    EXPECT_EQ(text.absoluteText(), QStringLiteral("101.0 kA"));
}

// ---------------------------------------------------------------------------------------------

bool shown(const QWidget& parent, const char* name)
{
    // Uses isHidden rather than isVisible, because the control is never shown on screen and
    // isVisible would be false for every child. A missing name dereferences a null pointer.
    return !parent.findChild<QWidget*>(QString::fromLatin1(name))->isHidden();
}

TEST(PelmoraKyrParamValControl, PlainModeShowsTheUnitAndIgnoresTheAbsoluteValue)
{
    // Without Init_Control the control starts in plain mode.
    KyrParamValControl ctl;
    EXPECT_FALSE(ctl.isCurrentMode());
    EXPECT_EQ(ctl.findChild<QWidget*>("frParamVal")->width(), 105);  // 1575 twips
    EXPECT_FALSE(shown(ctl, "txtParamValAbs"));
    EXPECT_FALSE(shown(ctl, "lblParam_0"));
    EXPECT_TRUE(shown(ctl, "lblParam_1"));

    // The expectations show the first character going to lblParam_1 and the rest to the index
    // label.
    ctl.Set_Labels(QStringLiteral("tr"), QStringLiteral("s"));
    EXPECT_EQ(ctl.findChild<QLabel*>("lblParam_1")->text(), QStringLiteral("t"));
    EXPECT_EQ(ctl.findChild<QLabel*>("lblParamIndex")->text(), QStringLiteral("r"));
    EXPECT_EQ(ctl.findChild<QLabel*>("lblUnit")->text(), QStringLiteral("s"));

    ctl.Show_Unit(true);
    EXPECT_TRUE(shown(ctl, "lblUnit"));
    EXPECT_FALSE(shown(ctl, "lblDepends"));
    EXPECT_FALSE(shown(ctl, "lblDependsIndex"));

    // In plain mode the absolute text is never taken; the box keeps "---".
    ctl.Set_Value(QStringLiteral("12"), QStringLiteral("999 A"));
    EXPECT_EQ(ctl.findChild<QLineEdit*>("txtParamVal")->text(), QStringLiteral("12"));
    EXPECT_EQ(ctl.findChild<QLineEdit*>("txtParamValAbs")->text(), QStringLiteral("---"));
}

TEST(PelmoraKyrParamValControl, CurrentModeShowsReferenceAndAbsoluteValue)
{
    KyrParamValControl ctl;
    // The third argument switches the row to current mode: it is wider and shows the absolute box.
    ctl.Init_Control(101, 102, true);
    EXPECT_TRUE(ctl.isCurrentMode());
    EXPECT_EQ(ctl.findChild<QWidget*>("frParamVal")->width(), 185);  // 2775 twips
    EXPECT_TRUE(shown(ctl, "txtParamValAbs"));
    EXPECT_EQ(ctl.findChild<QWidget*>("txtParamValAbs")->x(), 112);  // 1680 twips
    EXPECT_TRUE(shown(ctl, "lblParam_0"));
    EXPECT_FALSE(shown(ctl, "lblParam_1"));

    ctl.Set_Labels(QStringLiteral("Ir"), QStringLiteral("In"));
    // In current mode the first string goes to lblParam_0 and the index label, and the second
    // string fills the "× I" and "n" dependency labels.
    EXPECT_EQ(ctl.findChild<QLabel*>("lblParam_0")->text(), QStringLiteral("I"));
    EXPECT_EQ(ctl.findChild<QLabel*>("lblDepends")->text(), QStringLiteral("× I"));
    EXPECT_EQ(ctl.findChild<QLabel*>("lblDependsIndex")->text(), QStringLiteral("n"));
    ctl.Show_Unit(true);
    EXPECT_TRUE(shown(ctl, "lblDepends"));
    EXPECT_TRUE(shown(ctl, "lblDependsIndex"));
    EXPECT_FALSE(shown(ctl, "lblUnit"));
    ctl.Show_Unit(false);
    EXPECT_FALSE(shown(ctl, "lblDepends"));

    ctl.Set_Value(QStringLiteral("0.8"), QStringLiteral("504 A"));
    EXPECT_EQ(ctl.findChild<QLineEdit*>("txtParamValAbs")->text(), QStringLiteral("504 A"));
    // An empty absolute string leaves the previous absolute text in place.
    ctl.Set_Value(QStringLiteral("0.9"), QString());
    EXPECT_EQ(ctl.findChild<QLineEdit*>("txtParamVal")->text(), QStringLiteral("0.9"));
    EXPECT_EQ(ctl.findChild<QLineEdit*>("txtParamValAbs")->text(), QStringLiteral("504 A"));
}

TEST(PelmoraKyrParamValControl, ToolTipIdsFollowTheModes)
{
    KyrParamValControl plain;
    plain.Init_Control(7, 8, false);
    EXPECT_EQ(plain.Get_ToolTipID(TooltipParamVal), 7);
    // Plain mode keeps no number for the absolute box.
    EXPECT_EQ(plain.Get_ToolTipID(TooltipParamAbsVal), 0);

    KyrParamValControl switched;
    switched.Init_Control(1, 2, true);
    // Switching back to plain mode hides the absolute box and moves it to x 0, but keeps its
    // earlier tooltip number.
    switched.Init_Control(5, 6, false);
    EXPECT_EQ(switched.Get_ToolTipID(1), 5);
    // The number from the earlier current-mode set-up stays; any other number asks for that box.
    EXPECT_EQ(switched.Get_ToolTipID(2), 2);
    EXPECT_EQ(switched.Get_ToolTipID(3), 2);
    EXPECT_FALSE(shown(switched, "txtParamValAbs"));
    EXPECT_EQ(switched.findChild<QWidget*>("txtParamValAbs")->x(), 0);
}

} // namespace
