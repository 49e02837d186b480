// The Ixo setting sliders: bar geometry in twips, the "n.def." position, fixed values, the slider
// notifications and the parameter captions.

#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"
#include "testsupport/messagerecorder.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One row of the bar table: the index given to Set_ParamValue, what the caller's variable holds
// afterwards, and the bar and slider that result.
struct BarCase {
    const char* name;
    bool ir;             // IxoIrControl or IxoParamControl
    qint16 index;
    qint16 clamped;      // what the caller's variable reads afterwards
    int top, height;     // bar in twips
    bool hatched;
    int sliderValue;
};

// The bar's bottom is always 2945 twips. The height is the index times the step: 163 twips for Ir
// (12 → 1956) and 236 for Param (8 → 1888). The top index, 13 or 9, draws the full 2120-twip scale
// hatched. The slider runs inverted, with value = top − index: Ir 12 → 1, Param 1 → 8.
const BarCase kBarCases[] = {
    {"Ir12", true, 12, 12, 989, 1956, false, 1},
    {"Ir0", true, 0, 0, 2945, 0, false, 13},
    {"Ir13NotDefined", true, 13, 13, 825, 2120, true, 0},
    {"Ir15ClampsTo13", true, 15, 13, 825, 2120, true, 0},
    {"Param8", false, 8, 8, 1057, 1888, false, 1},
    {"Param1", false, 1, 1, 2709, 236, false, 8},
    {"Param9NotDefined", false, 9, 9, 825, 2120, true, 0},
    {"Param20ClampsTo9", false, 20, 9, 825, 2120, true, 0},
};

// Makes gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class PelmoraIxoBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(PelmoraIxoBar, IndexGivesBarAndSliderPosition)
{
    const BarCase& c = GetParam();
    IxoIrControl ir;
    IxoParamControl param;
    // Both controls are built each time, and the case picks which one goes through the shared
    // IxoSliderControl interface.
    IxoSliderControl& ctl = c.ir ? static_cast<IxoSliderControl&>(ir) : param;
    qint16 v = c.index;
    ctl.Set_ParamValue(v);
    // Set_ParamValue writes back through the reference: 15 for Ir and 20 for Param come back
    // clamped to 13 and 9.
    EXPECT_EQ(v, c.clamped);
    EXPECT_EQ(ctl.barRectTwips(), QRect(405, c.top, 60, c.height));
    EXPECT_EQ(ctl.barHatched(), c.hatched);
    EXPECT_EQ(ctl.slider()->value(), c.sliderValue);
    // The bar always stands on the same bottom edge.
    EXPECT_EQ(ctl.barRectTwips().top() + ctl.barRectTwips().height(), 2945);
}

// Names each instance after its case, so that a failure reads as
// PelmoraIxoBar/Cases.Ir15ClampsTo13.
INSTANTIATE_TEST_SUITE_P(Cases, PelmoraIxoBar, ::testing::ValuesIn(kBarCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After "n.def.", a negative index leaves the full bar and the slider at 0 but takes away the
// hatching.
TEST(PelmoraIxoSlider, NegativeIndexKeepsBarAndSliderButClearsHatch)
{
    IxoIrControl ctl;
    ctl.Set_ParamValue(13);
    ctl.Set_ParamValue(-1);
    EXPECT_EQ(ctl.barRectTwips(), QRect(405, 825, 60, 2120));
    EXPECT_EQ(ctl.slider()->value(), 0);
    EXPECT_FALSE(ctl.barHatched());
}

// Ir reports the top as 15 and not 13. A report comes only when the index actually changes,
// whether from code or from the slider.
TEST(PelmoraIxoSlider, ChangesReportTheIndexWithTheIrTopAs15)
{
    IxoIrControl ir;
    ir.Set_ParamValue(0);
    QSignalSpy irSpy(&ir, &IxoIrControl::OnParamChanged);
    // The spy is attached only after the start value 0, so that only this change counts.
    ir.Set_ParamValue(15);
    ASSERT_EQ(irSpy.count(), 1);
    EXPECT_EQ(irSpy.at(0).at(0).value<qint16>(), 15);
    // The user steps one down from "n.def." with the keyboard.
    QTest::keyClick(ir.slider(), Qt::Key_Down);
    ASSERT_EQ(irSpy.count(), 2);
    // Down moves the slider from 0 to 1, and with 13 − 1 that is index 12.
    EXPECT_EQ(irSpy.at(1).at(0).value<qint16>(), 12);
    // Showing the same index again moves nothing and reports nothing.
    ir.Set_ParamValue(12);
    EXPECT_EQ(irSpy.count(), 2);

    IxoParamControl param;
    param.Set_ParamValue(3);
    QSignalSpy paramSpy(&param, &IxoParamControl::OnParamChanged);
    param.Set_ParamValue(9);
    ASSERT_EQ(paramSpy.count(), 1);
    EXPECT_EQ(paramSpy.at(0).at(0).value<qint16>(), 9);
    // Dragging reports every position on the way, before the value is taken.
    param.slider()->setSliderDown(true);
    param.slider()->setSliderPosition(5);
    ASSERT_EQ(paramSpy.count(), 2);
    EXPECT_EQ(paramSpy.at(1).at(0).value<qint16>(), 4);
    param.slider()->setSliderDown(false);
    ASSERT_EQ(paramSpy.count(), 3);
    EXPECT_EQ(paramSpy.at(2).at(0).value<qint16>(), 4);
}

// A fixed value disables the slider and freezes bar and slider. Set_ParamValue has an effect again
// only after Set_ParamFixValue(-1).
TEST(PelmoraIxoSlider, FixedValueIgnoresSetParamValueUntilReleased)
{
    IxoParamControl ctl;
    qint16 fixed = 5;
    ctl.Set_ParamFixValue(fixed);
    EXPECT_TRUE(ctl.isFixed());
    EXPECT_FALSE(ctl.slider()->isEnabled());
    // 5 steps of 236 twips put the top at 2945 − 1180 = 1765.
    EXPECT_EQ(ctl.barRectTwips(), QRect(405, 2945 - 5 * 236, 60, 5 * 236));

    ctl.Set_ParamValue(2);
    // The slider still shows 9 − 5 = 4 and not 9 − 2.
    EXPECT_EQ(ctl.slider()->value(), 9 - 5);
    EXPECT_EQ(ctl.barRectTwips().height(), 5 * 236);

    ctl.Set_ParamFixValue(-1);
    EXPECT_FALSE(ctl.isFixed());
    EXPECT_TRUE(ctl.slider()->isEnabled());
    ctl.Set_ParamValue(2);
    EXPECT_EQ(ctl.slider()->value(), 9 - 2);
    EXPECT_EQ(ctl.barRectTwips().height(), 2 * 236);

    // A fixed value above the top is clamped for the caller as well.
    qint16 high = 30;
    ctl.Set_ParamFixValue(high);
    // The fixed value is clamped to 9 and written back into the caller's variable, and 9 is the
    // hatched "n.def." bar.
    EXPECT_EQ(high, 9);
    EXPECT_TRUE(ctl.barHatched());
}

// How many pixels of the bar's place in the control's picture have the colour.
int barPixels(IxoSliderControl& ctl, const QColor& colour)
{
    // Turns the bar's twip rectangle into pixels and counts only exact colour matches, so edge
    // pixels of other shades do not count.
    const QRect bar = pelmora::twipsRect(ctl.barRectTwips());
    const QImage picture = ctl.grab().toImage();
    int n = 0;
    for (int y = bar.top(); y <= bar.bottom(); ++y)
        for (int x = bar.left(); x <= bar.right(); ++x)
            n += picture.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

// The page's legend says a grey setting is fixed by the breaker type: a fixed setting's bar is
// grey, a free one's green, hatched or solid.
TEST(PelmoraIxoSlider, AFixedSettingIsDrawnGreyAndAFreeOneGreen)
{
    const QColor green = IxoSliderControl::barColour();
    const QColor grey = IxoSliderControl::fixedBarColour();
    ASSERT_NE(green, grey);
    struct Case {
        const char* what;
        qint16 index;
    };
    // Both a solid index and the hatched "n.def." bar go through free, fixed, released and
    // re-initialised. Each time the bar must be entirely one of the two colours.
    for (const Case c : {Case{"index", 5}, Case{"n.def.", 9}}) {
        SCOPED_TRACE(c.what);
        IxoParamControl ctl;
        auto expectColour = [&](const QColor& colour, const QColor& not_) {
            EXPECT_GT(barPixels(ctl, colour), 0);
            EXPECT_EQ(barPixels(ctl, not_), 0);
        };
        ctl.Set_ParamValue(qint16(c.index));
        expectColour(green, grey);
        qint16 fixed = c.index;
        ctl.Set_ParamFixValue(fixed);
        expectColour(grey, green);
        // Released, the same index is free again.
        ctl.Set_ParamFixValue(-1);
        expectColour(green, grey);
        // A new parameter clears the fixed state, and its grey with it.
        ctl.Set_ParamFixValue(fixed);
        // Init_Param after a fixed value leaves the control free, so the next Set_ParamValue draws
        // green.
        ctl.Init_Param(4);
        ctl.Set_ParamValue(qint16(c.index));
        expectColour(green, grey);
    }
    IxoIrControl ir;
    // The Ir control takes a fixed value without an Init_Param call and still draws grey.
    ir.Set_ParamFixValue(12);
    EXPECT_GT(barPixels(ir, grey), 0);
    EXPECT_EQ(barPixels(ir, green), 0);
}

TEST(PelmoraIxoSlider, InitParamRefusesUnknownNumbersAndKeepsTheParameter)
{
    // The recorder captures the message boxes the control raises, so the test can check their text
    // and style.
    testsupport::MessageRecorder recorder;
    IxoParamControl ctl;
    ctl.Init_Param(4);
    ctl.Set_ParamAbsValue(QStringLiteral("120 ms"));
    // Numbers 3, 7 and -1 are refused. Each one raises exactly one OK-only message and leaves
    // parameter 4 and its absolute-value label untouched.
    for (qint16 bad : {qint16(3), qint16(7), qint16(-1)}) {
        recorder.clear();
        ctl.Init_Param(bad);
        ASSERT_EQ(recorder.count(), 1) << bad;
        EXPECT_EQ(recorder.messages().at(0).text,
                  QStringLiteral("Parameternummer %1 ausserhalb des g\u00fcltigen Bereichs!").arg(bad));
        EXPECT_EQ(recorder.messages().at(0).style, vb::vbOKOnly);
        EXPECT_EQ(ctl.param(), 4);
        EXPECT_EQ(ctl.findChild<QLabel*>("lblParamAbs")->text(), QStringLiteral("120 ms"));
    }
}

TEST(PelmoraIxoSlider, InitParamShowsOnlyTheIndexCaptionOfTheNewParameter)
{
    IxoParamControl ctl;
    // The control is shown because isVisible() is false for any child of a hidden widget.
    ctl.show();
    qint16 fixed = 3;
    ctl.Set_ParamFixValue(fixed);
    ctl.Set_ParamCaption(false);
    // Init_Param(6) drops the fixed state and re-enables the slider. It resets the absolute value
    // to "---" and switches to the index view, even though a caption view was chosen before.
    ctl.Init_Param(6);
    EXPECT_TRUE(ctl.showsIndex());
    EXPECT_FALSE(ctl.isFixed());
    EXPECT_TRUE(ctl.slider()->isEnabled());
    EXPECT_EQ(ctl.findChild<QLabel*>("lblParamAbs")->text(), QStringLiteral("---"));
    // Parameter 3 is not checked, because that number is refused by Init_Param.
    for (int n : {0, 1, 2, 4, 5, 6}) {
        EXPECT_EQ(ctl.findChild<QWidget*>(QStringLiteral("frParamInd_%1").arg(n))->isVisible(), n == 6) << n;
        EXPECT_FALSE(ctl.findChild<QWidget*>(QStringLiteral("frParamTyp_%1").arg(n))->isVisible()) << n;
    }
    // Set_ParamCaption(false) after Init_Param swaps the index frame of parameter 6 for its type
    // frame.
    ctl.Set_ParamCaption(false);
    EXPECT_TRUE(ctl.findChild<QWidget*>("frParamTyp_6")->isVisible());
    EXPECT_FALSE(ctl.findChild<QWidget*>("frParamInd_6")->isVisible());
}

// One Set_Labels case: the control, the caption view, the two strings and the label texts expected
// afterwards, looked up by object name.
struct LabelCase {
    const char* name;
    int param;           // -1: IxoIrControl
    bool showIndex;
    const char* strParam;
    const char* strDepends;
    // objectName -> expected text
    std::vector<std::pair<const char*, const char*>> expected;
};

TEST(PelmoraIxoSlider, SetLabelsFillsTheLabelsOfTheShownView)
{
    const LabelCase cases[] = {
        {"IrSymbol", -1, false, "Ir", "In", {{"lblParam_0", "I"}, {"lblParamIndex_0", "r"}, {"lblDepends", "I"}, {"lblDependsIndex", "n"}}},
        {"IrIndex", -1, true, "Ir", "[Ind.]", {{"lblParam_1", "I"}, {"lblParamIndex_1", "r"}, {"lblInd", "[Ind.]"}}},
        {"IsdSymbol", 1, false, "Isd", "Ir", {{"lblParam_1", "I"}, {"lblParamIndex_1", "sd"}, {"lblDepends_1", "I"}, {"lblDependsIndex_1", "r"}}},
        {"TsdSymbolUnit", 4, false, "tsd", "ms", {{"lblParam_4", "t"}, {"lblParamIndex_4", "sd"}, {"lblUnit_4", "[ms]"}}},
        {"TvdnIndex", 5, true, "tvdn", "Index", {{"lblParam_13", "t"}, {"lblParamIndex_13", "vdn"}, {"lblInd_5", "Index"}}},
    };
    for (const LabelCase& c : cases) {
        IxoIrControl ir;
        IxoParamControl param;
        // Both controls are rebuilt each iteration. Only the IxoParamControl needs Init_Param
        // before its labels exist.
        IxoSliderControl* ctl = &ir;
        if (c.param >= 0) {
            param.Init_Param(static_cast<qint16>(c.param));
            ctl = &param;
        }
        ctl->Set_ParamCaption(c.showIndex);
        ctl->Set_Labels(QString::fromUtf8(c.strParam), QString::fromUtf8(c.strDepends));
        for (const auto& [name, text] : c.expected) {
            auto* label = ctl->findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr) << c.name << " " << name;
            EXPECT_EQ(label->text(), QString::fromUtf8(text)) << c.name << " " << name;
        }
    }
}

TEST(PelmoraIxoSlider, ScaleLabelsRange)
{
    IxoIrControl ir;
    IxoParamControl param;
    ir.Set_ScaleLabels(8, QStringLiteral("x"));
    // The Ir scale has no label 8, so the call has nothing to fill and no label by that name
    // exists.
    EXPECT_EQ(ir.findChild<QLabel*>("lblScale_8"), nullptr);
    param.Set_ScaleLabels(8, QStringLiteral("1.6"));
    EXPECT_EQ(param.findChild<QLabel*>("lblScale_8")->text(), QStringLiteral("1.6"));
    ir.Set_ScaleLabels(7, QStringLiteral("n.def."));
    EXPECT_EQ(ir.findChild<QLabel*>("lblScale_7")->text(), QStringLiteral("n.def."));
}

TEST(PelmoraIxoSlider, RangesAndSelection)
{
    IxoIrControl ir;
    IxoParamControl param;
    // Both ends start at -5, which shows that GetSliderRange overwrites them.
    qint16 lo = -5, hi = -5;
    ir.GetSliderRange(lo, hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(qint16(0), qint16(13)));
    param.GetSliderRange(lo, hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(qint16(0), qint16(9)));

    ir.Set_SelectRange(true);
    ir.Set_Range(4);
    EXPECT_TRUE(ir.slider()->selectRange());
    // With range 4 on the 0..13 Ir slider, the selection starts at 13 − 4 = 9 and is 4 long.
    EXPECT_EQ(ir.slider()->selStart(), 9);
    EXPECT_EQ(ir.slider()->selLength(), 4);
    // A range beyond the slider is refused and the old one stays.
    ir.Set_Range(20);
    EXPECT_EQ(ir.slider()->selStart(), 9);
    EXPECT_EQ(ir.slider()->selLength(), 4);
}

} // namespace
