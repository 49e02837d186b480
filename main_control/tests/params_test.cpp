// The parameter descriptor table and the parameter controls initialised from it.

#include "main_control/breakerparampage.h"
#include "main_control/controltexts.h"
#include "main_control/diagnosispage.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/livedatapage.h"
#include "main_control/marvent.h"
#include "main_control/tests/marventtestpeer.h"
#include "main_control/paramdescriptors.h"
#include "main_control/tripcurvepage.h"
#include "main_control/valuerows.h"
#include "main_control/tests/fakes.h"
#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "platform/vb.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

using namespace maincontroltest;

struct MarventTestPeer::Params {
    static void setDepends(Marvent& c, ParamRow row, const QString& depends) { c.m_descriptors->m_ParamDesc[row].Depends = SettingReference::named(depends); }
    static void setTypeSelected(Marvent& c, bool on) { c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.selected = on; }); }
    static void makeParamPage(Marvent& c) { c.page<BreakerParamPage>()->ensureBuilt(); }
    // The value rows of the live-data, diagnosis record and trip-curve pages.
    static std::array<ValueRows*, 3> valueRows(Marvent& c)
    {
        return {&c.page<LiveDataPage>()->valueRows(), &c.page<DiagnosisPage>()->valueRows(), &c.page<TripCurvePage>()->valueRows()};
    }
    // Each page's controls of descriptor row `row` take the table's labels, as the reset and a
    // breaker identity give them.
    static void labelRow(Marvent& c, ParamRow row)
    {
        for (ValueRows* rows : valueRows(c))
            rows->setLabels(row, *c.m_descriptors);
        c.page<BreakerParamPage>()->setIndicatorLabels(row);
        c.page<IxoBreakerParamPage>()->setSliderLabels(row);
    }
    // The tooltips of descriptor row `row` on the value rows of `rows`.
    static void setRowToolTips(Marvent& c, ValueRows& rows, ParamRow row) { rows.setRowToolTips(row, *c.m_descriptors, c.window()); }
};

namespace {

class MainControlParams : public ::testing::Test {
protected:
    // The text object is set before the control exists, as the host sets it before siting it.
    struct TextsSet {
        explicit TextsSet(ITextLookup* t) { controltexts::Set_ResTextObject(t); }
        ~TextsSet() { controltexts::Set_ResTextObject(nullptr); }
    };

    KyrParamValControl* row(int index) { return control->findChild<KyrParamValControl*>(QStringLiteral("ctlParam_%1").arg(index)); }
    template <class T>
    T* child(const QString& name) { return control->findChild<T*>(name); }
    static QString labelText(QWidget* w, const char* name)
    {
        auto* l = w->findChild<QLabel*>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<none>");
    }

    testsupport::MessageRecorder messages;
    FakeTexts texts;
    TextsSet textsSet{&texts};
    std::unique_ptr<Marvent> control = std::make_unique<Marvent>();
};

TEST_F(MainControlParams, DescriptorTableStartsWithItsDefaults)
{
    struct Row {
        const char* name;
        const char* symbol;
        const char* depends;
        const char* unit;
        int tipVal;
        int tipAbs;
    };
    const std::array<Row, 7> expected{{
        {"Ii", "Ii", "In", "", 393, 394},
        {"Isd", "Isd", "Ir", "", 395, 396},
        {"Idn", "Ig", "In", "", 397, 398},
        {"Ir", "Ir", "In", "", 391, 392},
        {"Tsd", "tsd", "", "ms", 400, 0},
        {"Tvdn", "tg", "", "ms", 401, 0},
        {"Tr", "tr", "", "s", 399, 0},
    }};
    for (int r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        const ParamDescType& d = control->paramDesc(kSettingRows[size_t(r)]);
        EXPECT_EQ(d.ParamName, QLatin1String(expected[r].name));
        EXPECT_EQ(d.Symbol, QLatin1String(expected[r].symbol));
        EXPECT_EQ(d.dependsName(), QLatin1String(expected[r].depends));
        EXPECT_EQ(d.Unit, QLatin1String(expected[r].unit));
        EXPECT_EQ(d.TipIdVal, expected[r].tipVal);
        EXPECT_EQ(d.TipIdAbsVal, expected[r].tipAbs);
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlParams, EveryParameterControlIsInitialisedFromTheTable)
{
    // The sliders of the Ixo page are made when the control enters Ixo mode, the breaker
    // parameter page when it is first shown.
    control->ChangeDevice(Marvent::DeviceIxo);
    MarventTestPeer::Params::makeParamPage(*control);
    // Value rows: currents with two boxes and their reference, times with one box and their unit.
    for (int offset : {0, 8, 16}) {
        for (int r = 0; r < 7; ++r) {
            SCOPED_TRACE(offset + r);
            KyrParamValControl* c = row(offset + r);
            ASSERT_NE(c, nullptr);
            const ParamDescType& d = control->paramDesc(kSettingRows[size_t(r)]);
            EXPECT_EQ(c->isCurrentMode(), r < 4);
            EXPECT_EQ(c->Get_ToolTipID(TooltipParamVal), d.TipIdVal);
            EXPECT_EQ(c->Get_ToolTipID(TooltipParamAbsVal), r < 4 ? d.TipIdAbsVal : 0);
            EXPECT_EQ(labelText(c, "lblParamIndex"), d.Symbol.mid(1));
            if (r < 4) {
                EXPECT_EQ(labelText(c, "lblParam_0"), d.Symbol.left(1));
                EXPECT_EQ(labelText(c, "lblDepends"), QStringLiteral("× ") + d.dependsName().left(1));
                EXPECT_EQ(labelText(c, "lblDependsIndex"), d.dependsName().mid(1));
            } else {
                EXPECT_EQ(labelText(c, "lblParam_1"), d.Symbol.left(1));
                EXPECT_EQ(labelText(c, "lblUnit"), d.Unit);
            }
        }
    }
    // The indices 7, 15 and 23 and the row-3 indicator and slider do not exist: Ir has its own.
    for (const char* name : {"ctlParam_7", "ctlParam_15", "ctlParam_23", "ctlKyrParam_3", "ctlIxoLSParam_3"})
        EXPECT_EQ(control->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    ASSERT_NE(child<KyrIrControl>(QStringLiteral("ctlKyrIr")), nullptr);
    ASSERT_NE(child<IxoIrControl>(QStringLiteral("ctlIxoLSIr")), nullptr);

    // Indicators take the row's database name, sliders the row number.
    const std::array<std::pair<int, int>, 6> indicator{{{0, 0}, {1, 1}, {2, 2}, {4, 4}, {5, 5}, {6, 3}}};
    for (const auto& [r, presentation] : indicator) {
        SCOPED_TRACE(r);
        auto* kyr = child<KyrParamControl>(QStringLiteral("ctlKyrParam_%1").arg(r));
        ASSERT_NE(kyr, nullptr);
        EXPECT_EQ(kyr->param(), presentation);
        auto* ixo = child<IxoParamControl>(QStringLiteral("ctlIxoLSParam_%1").arg(r));
        ASSERT_NE(ixo, nullptr);
        EXPECT_EQ(ixo->param(), r);
    }
    // The I2t boxes come last: the Ixo one editable, the breaker one read-only, both cleared.
    auto* ixoI2t = child<KyrI2tControl>(QStringLiteral("ctlIxoLSI2T"));
    auto* kyrI2t = child<KyrI2tControl>(QStringLiteral("ctlKyrI2t"));
    ASSERT_TRUE(ixoI2t && kyrI2t);
    EXPECT_TRUE(ixoI2t->isEditable());
    EXPECT_FALSE(kyrI2t->isEditable());
    EXPECT_EQ(ixoI2t->value(), 0);
    EXPECT_EQ(kyrI2t->value(), 0);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlParams, SliderLabelsReadTheReferenceOnlyOnceATypeIsChosen)
{
    auto sliderTexts = [&](const QString& name) {
        QStringList list;
        for (QLabel* l : child<QWidget>(name)->findChildren<QLabel*>())
            list << l->text();
        return list;
    };
    control->ChangeDevice(Marvent::DeviceIxo);
    // No type chosen: the sliders read text 113 where the reference would stand.
    EXPECT_TRUE(sliderTexts(QStringLiteral("ctlIxoLSParam_0")).contains(QStringLiteral("K113")));
    EXPECT_TRUE(sliderTexts(QStringLiteral("ctlIxoLSIr")).contains(QStringLiteral("K113")));
    MarventTestPeer::Params::setTypeSelected(*control, true);
    MarventTestPeer::Params::setDepends(*control, ParamRow::Ii, QStringLiteral("Ir"));
    for (ParamRow r : {ParamRow::Ii, ParamRow::Ir})
        MarventTestPeer::Params::labelRow(*control, r);
    EXPECT_FALSE(sliderTexts(QStringLiteral("ctlIxoLSParam_0")).contains(QStringLiteral("K113")));
    EXPECT_TRUE(sliderTexts(QStringLiteral("ctlIxoLSParam_0")).contains(QStringLiteral("Ir")));
    EXPECT_TRUE(sliderTexts(QStringLiteral("ctlIxoLSIr")).contains(QStringLiteral("In")));
    // The value rows and the indicator follow the new reference as well.
    EXPECT_EQ(labelText(row(8), "lblDependsIndex"), QStringLiteral("r"));
    // A row outside the table changes nothing.
    MarventTestPeer::Params::labelRow(*control, ParamRow::I2t);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlParams, ValueRowTooltipsNameTheRowsPresentReference)
{
    // A current row: the value tooltip ends with the reference, the absolute box has its own text.
    MarventTestPeer::Params::setDepends(*control, ParamRow::Isd, QStringLiteral("In"));
    for (ValueRows* rows : MarventTestPeer::Params::valueRows(*control))
        MarventTestPeer::Params::setRowToolTips(*control, *rows, ParamRow::Isd);
    for (int index : {1, 9, 17}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(row(index)->toolTipText1(), QStringLiteral("K395 In"));
        EXPECT_EQ(row(index)->toolTipText2(), QStringLiteral("K396"));
        EXPECT_NE(row(index)->toolTipObject(), nullptr);
    }
    // A time row has one tooltip.
    for (ValueRows* rows : MarventTestPeer::Params::valueRows(*control))
        MarventTestPeer::Params::setRowToolTips(*control, *rows, ParamRow::Tr);
    for (int index : {6, 14, 22}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(row(index)->toolTipText1(), QStringLiteral("K399"));
        EXPECT_EQ(row(index)->toolTipText2(), QString());
    }
    EXPECT_EQ(messages.count(), 0);
    // A row outside the table is refused with error 9.
    for (ValueRows* rows : MarventTestPeer::Params::valueRows(*control)) {
        try {
            MarventTestPeer::Params::setRowToolTips(*control, *rows, ParamRow::I2t);
            ADD_FAILURE() << "row 7 was accepted";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), vb::ErrSubscriptOutOfRange);
        }
    }
}

} // namespace
