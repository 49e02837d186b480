// The Kyr setting indicators and the I2t box.

#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Frame names in the order of the param() numbers: "Tsd" is 4 and "Ii" is 0.
const char* const kBadgeFrames[6] = {"frIi", "frIsd", "frIdn", "frTr", "frTsd", "frTvdn"};

// Uses isHidden() and not isVisible(), because the control is never shown and isVisible() would be
// false for every frame.
std::vector<bool> badgesShown(const KyrParamControl& ctl)
{
    std::vector<bool> shown;
    for (const char* name : kBadgeFrames)
        shown.push_back(!ctl.findChild<QWidget*>(QString::fromLatin1(name))->isHidden());
    return shown;
}

TEST(PelmoraKyrParamControl, InitParamChoosesOneBadgeByExactName)
{
    KyrParamControl ctl;
    // A new control has no parameter, shows no badge, an empty bar and "---".
    EXPECT_EQ(ctl.param(), -1);
    EXPECT_EQ(badgesShown(ctl), std::vector<bool>(6, false));
    EXPECT_EQ(ctl.barValue(), 0);
    EXPECT_EQ(ctl.valueText(), QStringLiteral("---"));

    ctl.Set_ParamValue(5, QStringLiteral("200 ms"));
    // Choosing a parameter also clears the earlier value 5 and its text.
    ctl.Init_Param(QStringLiteral("Tsd"));
    EXPECT_EQ(ctl.param(), 4);
    EXPECT_EQ(badgesShown(ctl), (std::vector<bool>{false, false, false, false, true, false}));
    EXPECT_EQ(ctl.barValue(), 0);
    EXPECT_EQ(ctl.valueText(), QStringLiteral("---"));

    // A second choice shows only the new badge, not both at the same place.
    ctl.Init_Param(QStringLiteral("Ii"));
    EXPECT_EQ(ctl.param(), 0);
    EXPECT_EQ(badgesShown(ctl), (std::vector<bool>{true, false, false, false, false, false}));

    // Only the exact, case-sensitive name matches. Lowercase "tsd" clears the parameter and every
    // badge.
    ctl.Init_Param(QStringLiteral("tsd"));
    EXPECT_EQ(ctl.param(), -1);
    EXPECT_EQ(badgesShown(ctl), std::vector<bool>(6, false));
}

// One Set_ParamValue case: the value and text given after a start of bar 3 and "start", and the
// bar and text that should result.
struct StepCase {
    const char* name;
    bool ir;
    qint16 value;
    const char* text;
    int barAfter;
    const char* textAfter;
};

// Each case starts from bar 3 and "start".
const StepCase kStepCases[] = {
    {"IrInRange", true, 12, "1000 A", 12, "1000 A"},
    {"IrAboveRangeEmptyTextKeepsBoth", true, 13, "", 3, "start"},
    {"IrNegativeKeepsBarShowsText", true, -1, "400 A", 3, "400 A"},
    {"ParamInRange", false, 8, "10 x In", 8, "10 x In"},
    {"ParamAboveRangeEmptyTextResets", false, 9, "", 0, "---"},
    {"ParamNegativeResetsBar", false, -1, "x", 0, "x"},
};

TEST(PelmoraKyrStepControl, SetParamValueInAndOutOfRange)
{
    for (const StepCase& c : kStepCases) {
        KyrIrControl ir;
        KyrParamControl param;
        // Both controls are rebuilt each iteration, so no case inherits another's state.
        KyrStepControl& ctl = c.ir ? static_cast<KyrStepControl&>(ir) : param;
        ctl.Set_ParamValue(3, QStringLiteral("start"));
        ctl.Set_ParamValue(c.value, QString::fromUtf8(c.text));
        EXPECT_EQ(ctl.barValue(), c.barAfter) << c.name;
        EXPECT_EQ(ctl.valueText(), QString::fromUtf8(c.textAfter)) << c.name;
    }
}

TEST(PelmoraKyrStepControl, ScaleRangeAndLabels)
{
    KyrIrControl ir;
    KyrParamControl param;
    // Both ends start at -1, which shows that GetScaleRange overwrites them.
    qint16 lo = -1, hi = -1;
    ir.GetScaleRange(lo, hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(qint16(0), qint16(6)));
    param.GetScaleRange(lo, hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(qint16(0), qint16(8)));

    // The Ir scale stops at 6, so there is no label 7 to fill.
    ir.Set_ScaleLabels(7, QStringLiteral("99"));
    EXPECT_EQ(ir.findChild<QLabel*>("lblScale_7"), nullptr);
    param.Set_ScaleLabels(8, QStringLiteral("99"));
    EXPECT_EQ(param.findChild<QLabel*>("lblScale_8")->text(), QStringLiteral("99"));

    // The label shows any text as given: numbers, words, a decimal comma, hex too long for a number.
    const char* const shown[] = {"1.0", "0", "Aus", "0,4", "&H10000000000000003"};
    // Fills Ir scale labels 1 to 5 with the five texts.
    for (int i = 0; i < 5; ++i) {
        ir.Set_ScaleLabels(static_cast<qint16>(i + 1), QString::fromLatin1(shown[i]));
        EXPECT_EQ(ir.findChild<QLabel*>(QStringLiteral("lblScale_%1").arg(i + 1))->text(), QString::fromLatin1(shown[i]));
    }
}

TEST(PelmoraKyrStepControl, SetLabelsSplitsSymbolAndReference)
{
    KyrIrControl ir;
    ir.Set_Labels(QStringLiteral("Ir"), QStringLiteral("In"));
    EXPECT_EQ(ir.findChild<QLabel*>("lblParam")->text(), QStringLiteral("I"));
    EXPECT_EQ(ir.findChild<QLabel*>("lblParamIndex")->text(), QStringLiteral("r"));
    EXPECT_EQ(ir.findChild<QLabel*>("lblDepends")->text(), QStringLiteral("I"));
    EXPECT_EQ(ir.findChild<QLabel*>("lblDependsIndex")->text(), QStringLiteral("n"));

    KyrParamControl param;
    // Without a chosen parameter, lblParam_3 keeps its built-in "t".
    param.Set_Labels(QStringLiteral("zz"), QStringLiteral("zz"));  // no parameter yet: nothing changes
    EXPECT_EQ(param.findChild<QLabel*>("lblParam_3")->text(), QStringLiteral("t"));
    param.Init_Param(QStringLiteral("Tr"));
    param.Set_Labels(QStringLiteral("tr"), QStringLiteral("s"));
    EXPECT_EQ(param.findChild<QLabel*>("lblParam_3")->text(), QStringLiteral("t"));
    EXPECT_EQ(param.findChild<QLabel*>("lblParamIndex_3")->text(), QStringLiteral("r"));
    // For a time parameter, the second string is a unit and is shown bracketed as "[s]".
    EXPECT_EQ(param.findChild<QLabel*>("lblDepends_3")->text(), QStringLiteral("[s]"));

    KyrParamControl isd;
    isd.Init_Param(QStringLiteral("Isd"));
    isd.Set_Labels(QStringLiteral("Isd"), QStringLiteral("Ir"));
    EXPECT_EQ(isd.findChild<QLabel*>("lblParamIndex_1")->text(), QStringLiteral("sd"));
    EXPECT_EQ(isd.findChild<QLabel*>("lblDepends_1")->text(), QStringLiteral("I"));
    EXPECT_EQ(isd.findChild<QLabel*>("lblDependsIndex_1")->text(), QStringLiteral("r"));
    // Empty strings clear both the symbol and the reference labels.
    isd.Set_Labels(QString(), QString());
    EXPECT_EQ(isd.findChild<QLabel*>("lblParam_1")->text(), QString());
    EXPECT_EQ(isd.findChild<QLabel*>("lblDependsIndex_1")->text(), QString());
}

// ---------------------------------------------------------------------------------------------

struct I2tStep {
    // Which call the step makes, and what it expects afterwards. Init and Set use arg, while Click
    // ignores it.
    enum Call { Init, Set, Click } call;
    qint16 arg;
    bool editable;       // after the step
    Qt::CheckState box;  // after the step
    // The values reported by OnParamChanged during this step only: 0 for unchecked, 1 for checked,
    // 2 for partly checked.
    std::vector<int> events;
};

struct I2tCase {
    const char* name;
    std::vector<I2tStep> steps;
};

TEST(PelmoraKyrI2tControl, EventsOnlyWhenEditableAndTheStateChanges)
{
    using S = I2tStep;
    // Init 10/11/12 make the box editable, unchecked/checked/partly checked. Init 1/2 make it
    // read-only, checked/partly checked, and any other Init value changes nothing. Set 0 or 2
    // gives unchecked or partly checked, and any other Set value makes the box read-only and
    // unchecked. A report comes only when the box is editable and its state changes. User clicks
    // go partly checked → unchecked → checked.
    const I2tCase cases[] = {
        {"EditableCheckThenUserClears",
         {{S::Init, 11, true, Qt::Checked, {1}}, {S::Click, 0, true, Qt::Unchecked, {0}}}},
        {"SameStateRaisesNothing",
         {{S::Init, 10, true, Qt::Unchecked, {}}, {S::Set, 0, true, Qt::Unchecked, {}}, {S::Set, 2, true, Qt::PartiallyChecked, {2}}}},
        {"ReadOnlyFromEditableRaisesNothing",
         {{S::Init, 11, true, Qt::Checked, {1}}, {S::Init, 2, false, Qt::PartiallyChecked, {}}}},
        {"OtherInitValuesChangeNothing",
         {{S::Init, 11, true, Qt::Checked, {1}}, {S::Init, 5, true, Qt::Checked, {}}, {S::Init, -1, true, Qt::Checked, {}}}},
        {"SetOutsideMakesReadOnlyClearedWithoutEvent",
         {{S::Init, 11, true, Qt::Checked, {1}}, {S::Set, 3, false, Qt::Unchecked, {}}}},
        {"ReadOnlySetRaisesNothing",
         {{S::Init, 1, false, Qt::Checked, {}}, {S::Set, 0, false, Qt::Unchecked, {}}, {S::Set, 2, false, Qt::PartiallyChecked, {}}}},
        {"UserClickOnGreyClears",
         {{S::Init, 12, true, Qt::PartiallyChecked, {2}}, {S::Click, 0, true, Qt::Unchecked, {0}}, {S::Click, 0, true, Qt::Checked, {1}}}},
    };
    for (const I2tCase& c : cases) {
        KyrI2tControl ctl;
        QSignalSpy spy(&ctl, &KyrI2tControl::OnParamChanged);
        int stepNo = 0;
        for (const I2tStep& s : c.steps) {
            // Clearing before each step keeps every step's event list to its own calls.
            spy.clear();
            if (s.call == S::Init)
                ctl.Init_Param(s.arg);
            else if (s.call == S::Set)
                ctl.Set_ParamValue(s.arg);
            else
                QTest::mouseClick(ctl.checkBox(), Qt::LeftButton, {}, QPoint(6, ctl.checkBox()->height() / 2));
            std::vector<int> events;
            for (const auto& args : spy)
                events.push_back(args.at(0).value<qint16>());
            EXPECT_EQ(events, s.events) << c.name << " step " << stepNo;
            EXPECT_EQ(ctl.isEditable(), s.editable) << c.name << " step " << stepNo;
            // The box's enabled state must follow isEditable().
            EXPECT_EQ(ctl.checkBox()->isEnabled(), s.editable) << c.name << " step " << stepNo;
            EXPECT_EQ(ctl.checkBox()->checkState(), s.box) << c.name << " step " << stepNo;
            ++stepNo;
        }
    }
}

TEST(PelmoraKyrI2tControl, ReadOnlyBoxReturnsToTheGivenState)
{
    KyrI2tControl ctl;
    ctl.Init_Param(1);
    QSignalSpy spy(&ctl, &KyrI2tControl::OnParamChanged);
    // Whatever changes the disabled box, it shows the given state again.
    ctl.checkBox()->setCheckState(Qt::Unchecked);
    EXPECT_EQ(ctl.checkBox()->checkState(), Qt::Checked);
    EXPECT_EQ(ctl.value(), 1);
    EXPECT_EQ(spy.count(), 0);
}

} // namespace
