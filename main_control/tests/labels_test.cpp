// Device-dependent labels: rows, indicators, current displays and lamps for the reported breaker,
// once per identity; scale labels of the indicators and of the Ixo sliders.

#include "main_control/breakerparampage.h"
#include "main_control/controltexts.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ledbar4control.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/marvent.h"
#include "main_control/tripcurvepage.h"
#include "main_control/tests/marventtestpeer.h"
#include "main_control/paramdescriptors.h"
#include "main_control/tests/fakes.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "testsupport/messagerecorder.h"

#include <cmath>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <stdexcept>

using namespace maincontroltest;

struct MarventTestPeer::Labels {
    static void UpdatePageParam(Marvent& c) { c.page<BreakerParamPage>()->UpdatePageParam(); }
    static void CheckLabelsParam(Marvent& c) { c.page<BreakerParamPage>()->CheckLabelsParam(); }
    // The parameter page is made when first shown.
    static void makeParamPage(Marvent& c) { c.page<BreakerParamPage>()->ensureBuilt(); }
    static bool paramPageMade(Marvent& c) { return c.page<BreakerParamPage>()->isBuilt(); }
    static const BreakerExportValues& exportValues(Marvent& c) { return c.page<TripCurvePage>()->exportValues(); }
    static void SetIxoSliderScaleLabels(Marvent& c) { c.page<IxoBreakerParamPage>()->SetIxoSliderScaleLabels(); }
    static void selectType(Marvent& c, const QString& type)
    {
        c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.name = type; });
        c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.selected = type != QLatin1String("unknown"); });
    }
};
using MarventLabelsPeer = MarventTestPeer::Labels;

namespace {

// A device database of one answer table: name -> (type, depends, unit, min, max); values read
// name and index ("Ir4"), with "o.Bi." where the test puts it.
class LabelLookup : public testsupport::NullDeviceLookup {
public:
    struct Param {
        QString type;
        QString depends;
        QString unit;
        QString min;
        QString max;
    };
    QMap<QString, Param> params;
    QMap<QString, QString> devParams;
    QMap<QString, QString> values;  // "name/index" -> text, overriding the default
    int calls = 0;
    bool minFails = false;  // GetMin throws an exception of the standard library

    QString GetType(const QString&, const QString& name) override { return ++calls, params.value(name).type; }
    QString GetDepends(const QString&, const QString& name) override { return ++calls, params.value(name).depends; }
    QString GetUnit(const QString&, const QString& name) override { return ++calls, params.value(name).unit; }
    QString GetMin(const QString&, const QString& name) override
    {
        if (minFails)
            throw std::runtime_error("lookup failed");
        return ++calls, params.value(name).min;
    }
    QString GetMax(const QString&, const QString& name) override { return ++calls, params.value(name).max; }
    QString GetDevParam(const QString&, const QString& key) override { return ++calls, devParams.value(key); }
    QString GetValue(const QString&, const QString& name, const QString& index) override
    {
        ++calls;
        return values.value(name + QLatin1Char('/') + index, name + index);
    }
};

class MainControlLabels : public ::testing::Test {
protected:
    struct TextsSet {
        explicit TextsSet(ITextLookup* t) { controltexts::Set_ResTextObject(t); }
        ~TextsSet() { controltexts::Set_ResTextObject(nullptr); }
    };

    MainControlLabels()
    {
        lookup.params = {
            {QStringLiteral("Ii"), {QStringLiteral("x"), QStringLiteral("In"), QString(), QStringLiteral("0"), QStringLiteral("8")}},
            {QStringLiteral("Isd"), {QStringLiteral("x"), QStringLiteral("Ir"), QString(), QStringLiteral("2"), QStringLiteral("6")}},
            {QStringLiteral("Idn"), {QStringLiteral("x"), QStringLiteral("In"), QString(), QStringLiteral("0"), QStringLiteral("8")}},
            {QStringLiteral("Ir"), {QStringLiteral("x"), QStringLiteral("In"), QString(), QStringLiteral("0"), QStringLiteral("9")}},
            {QStringLiteral("Tvdn"), {QStringLiteral("x"), QString(), QStringLiteral("ms"), QStringLiteral("0"), QStringLiteral("8")}},
            {QStringLiteral("Tr"), {QStringLiteral("x"), QString(), QStringLiteral("s"), QStringLiteral("0"), QStringLiteral("8")}},
        };  // no Tsd, no I2T
        lookup.values.insert(QStringLiteral("Tr/0"), QStringLiteral("o.Bi."));
        lookup.values.insert(QStringLiteral("Ir/0"), QStringLiteral("o.Bi."));
        layer.setobKyrInfo(&lookup);
        control.setpDataLayer(&layer);
        MarventLabelsPeer::makeParamPage(control);
    }

    void setDevice(const QString& type, int poles, bool module, int16_t deviceType = 1, const QString& fw = QStringLiteral("1.0"))
    {
        DeviceDataType d;
        d.strBaugruppe = type;
        d.VersionLS_SW = fw;
        d.Polzahl = int16_t(poles);
        d.bMitIdnModul = module;
        d.iGeraetetyp = deviceType;
        layer.setDeviceData(d);
    }
    void checkLabels() { emit layer.OnDataChanged(false); }
    bool shown(const QString& name) { return !control.findChild<QWidget*>(name)->isHidden(); }
    bool rowShown(int r) { return shown(QStringLiteral("ctlParam_%1").arg(r)); }
    LEDBar4Control* bar(const char* name) { return control.findChild<LEDBar4Control*>(QLatin1String(name)); }
    QString scale(const QString& control_, int j)
    {
        return control.findChild<QWidget*>(control_)->findChild<QLabel*>(QStringLiteral("lblScale_%1").arg(j))->text();
    }
    // The indicator's or slider's own frame shows (its empty placeholder is hidden).
    bool stateShown(const QString& name) { return control.findChild<QWidget*>(name)->findChild<QFrame*>(QStringLiteral("frLeer"))->isHidden(); }

    testsupport::MessageRecorder messages;
    FakeTexts texts;
    TextsSet textsSet{&texts};
    LabelLookup lookup;
    FakeDataLayer layer;
    Marvent control;
};

TEST_F(MainControlLabels, RowsDisplaysAndLampsFollowTheBreakerOncePerIdentity)
{
    lookup.devParams = {{QStringLiteral("Lastabwurf"), QStringLiteral("yes")}, {QStringLiteral("Asymmetrie"), QStringLiteral("Yes")}};
    setDevice(QStringLiteral("TU4"), 4, false);
    checkLabels();
    EXPECT_EQ(messages.count(), 0);
    // Tsd is not offered; Idn and Tvdn need the earth-fault module.
    for (int r = 0; r < 7; ++r)
        for (int offset : {0, 8, 16})
            EXPECT_EQ(rowShown(r + offset), r == 0 || r == 1 || r == 3 || r == 6) << r + offset;
    // 4 poles show the neutral displays; no module hides the earth-fault displays.
    for (const char* n : {"ctlKyrStromVal_3", "ctlKyrStrom_3", "frPhaseMsg_3", "frPhaseMsg_7"})
        EXPECT_TRUE(shown(QLatin1String(n))) << n;
    for (const char* n : {"ctlKyrStromVal_4", "ctlKyrStrom_4"})
        EXPECT_FALSE(shown(QLatin1String(n))) << n;
    // Exactly "yes" shows the optional lamp; "Yes" hides it.
    EXPECT_FALSE(bar("LEDBarAkt2")->isLampHidden(3));
    EXPECT_FALSE(bar("LEDBarDiag2")->isLampHidden(3));
    EXPECT_TRUE(shown(QStringLiteral("lblStat_15")));
    EXPECT_TRUE(shown(QStringLiteral("lblStat_31")));
    EXPECT_TRUE(bar("LEDBarAkt3")->isLampHidden(3));
    EXPECT_TRUE(bar("LEDBarDiag3")->isLampHidden(3));
    EXPECT_FALSE(shown(QStringLiteral("lblStat_20")));
    EXPECT_FALSE(shown(QStringLiteral("lblStat_30")));
    // The rows take the database's reference and unit, and their tooltips name it.
    EXPECT_EQ(control.paramDesc(ParamRow::Isd).Depends, SettingReference::of(Setting::Ir));
    EXPECT_EQ(control.paramDesc(ParamRow::Tr).Unit, QStringLiteral("s"));
    auto* isd = control.findChild<KyrParamValControl*>(QStringLiteral("ctlParam_1"));
    EXPECT_EQ(isd->toolTipText1(), QStringLiteral("K395 Ir"));

    // Same identity: nothing is asked and nothing changes, whatever the database would answer now.
    const int calls = lookup.calls;
    lookup.devParams.clear();
    setDevice(QStringLiteral("TU4"), 3, false);
    checkLabels();
    EXPECT_EQ(lookup.calls, calls);
    EXPECT_TRUE(shown(QStringLiteral("frPhaseMsg_7")));

    // A new identity (the module fitted) adapts again: 3 poles hide N, the module shows earth fault.
    setDevice(QStringLiteral("TU4"), 3, true);
    checkLabels();
    for (const char* n : {"ctlKyrStromVal_3", "ctlKyrStrom_3", "frPhaseMsg_3", "frPhaseMsg_7"})
        EXPECT_FALSE(shown(QLatin1String(n))) << n;
    for (const char* n : {"ctlKyrStromVal_4", "ctlKyrStrom_4"})
        EXPECT_TRUE(shown(QLatin1String(n))) << n;
    EXPECT_TRUE(rowShown(2));
    EXPECT_TRUE(rowShown(13));
    EXPECT_TRUE(bar("LEDBarAkt2")->isLampHidden(3));  // empty answer hides

    // An undefined type shows every value row and the I2t frames, and leaves the rest alone.
    setDevice(QStringLiteral("TUX"), 4, true, Geraetetype_undef);
    checkLabels();
    for (int i = 0; i < 23; ++i) {
        if (i != 7 && i != 15) {
            EXPECT_TRUE(rowShown(i)) << i;
        }
    }
    EXPECT_FALSE(shown(QStringLiteral("frPhaseMsg_7")));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlLabels, AFailedAdaptationIsTriedAgain)
{
    setDevice(QStringLiteral("TU4"), 4, false);
    layer.setobKyrInfo(nullptr);
    checkLabels();
    // Without a database the settings home offers nothing; the lamps, which ask the database for
    // the type's optional lamps, end the procedure with its box.
    EXPECT_TRUE(messages.contains(QStringLiteral("Error(91)")));
    ASSERT_FALSE(messages.messages().isEmpty());
    EXPECT_EQ(messages.messages().last().title, QStringLiteral("CheckLabels"));
    EXPECT_TRUE(messages.messages().last().text.endsWith(QStringLiteral(" Zeile: 0")));
    messages.clear();
    layer.setobKyrInfo(&lookup);
    checkLabels();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_FALSE(rowShown(4));
    EXPECT_FALSE(layer.settings()[Setting::Tsd].offered);
    EXPECT_TRUE(layer.settings()[Setting::Ir].offered);
}

TEST_F(MainControlLabels, ParameterPageIndicatorsAndScales)
{
    setDevice(QStringLiteral("TU4"), 4, false);
    MarventLabelsPeer::CheckLabelsParam(control);
    EXPECT_EQ(messages.count(), 0);
    // Ir: label j shows setting index 2j; with a maximum of 9 the labels 5 and 6 show text 202.
    const QStringList ir{QStringLiteral("o.Bi."), QStringLiteral("Ir2"), QStringLiteral("Ir4"), QStringLiteral("Ir6"),
                         QStringLiteral("Ir8"), QStringLiteral("K202"), QStringLiteral("K202")};
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ(scale(QStringLiteral("ctlKyrIr"), j), ir[j]) << j;
    // Below the minimum empty; "o.Bi." reads text 112 on the other indicators. Tr is labelled
    // although Tsd before it is not offered.
    EXPECT_EQ(scale(QStringLiteral("ctlKyrParam_1"), 1), QString());
    EXPECT_EQ(scale(QStringLiteral("ctlKyrParam_1"), 2), QStringLiteral("Isd2"));
    EXPECT_EQ(scale(QStringLiteral("ctlKyrParam_1"), 7), QStringLiteral("K202"));
    EXPECT_EQ(scale(QStringLiteral("ctlKyrParam_6"), 0), QStringLiteral("K112"));
    // Tsd and I2t are not offered, Idn and Tvdn lack the module.
    EXPECT_FALSE(stateShown(QStringLiteral("ctlKyrParam_4")));
    EXPECT_FALSE(stateShown(QStringLiteral("ctlKyrParam_2")));
    EXPECT_FALSE(stateShown(QStringLiteral("ctlKyrParam_5")));
    EXPECT_TRUE(stateShown(QStringLiteral("ctlKyrParam_0")));
    EXPECT_TRUE(stateShown(QStringLiteral("ctlKyrIr")));
    EXPECT_FALSE(stateShown(QStringLiteral("ctlKyrI2t")));
    // The value rows' I2t frames follow the identity check.
    checkLabels();
    for (const char* n : {"frParam_7", "frParam_15", "frParam_23", "lblParameterI2t_0", "lblParameterI2t_1"})
        EXPECT_FALSE(shown(QLatin1String(n))) << n;

    // Once per identity; a bound that is no number is reported and the rest keeps its labels.
    const int calls = lookup.calls;
    MarventLabelsPeer::CheckLabelsParam(control);
    EXPECT_EQ(lookup.calls, calls);
    lookup.params[QStringLiteral("Ii")].min = QStringLiteral("abc");
    setDevice(QStringLiteral("TU5"), 4, false);
    MarventLabelsPeer::CheckLabelsParam(control);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("SetParamScaleLabels"));
    EXPECT_TRUE(messages.messages()[0].text.startsWith(QStringLiteral("Error(13)")));
    EXPECT_EQ(scale(QStringLiteral("ctlKyrParam_1"), 2), QStringLiteral("Isd2"));
}

TEST_F(MainControlLabels, IxoSliderScalesForTheChosenType)
{
    control.ChangeDevice(Marvent::DeviceIxo);
    // No type chosen: the labels stay.
    const QString before = scale(QStringLiteral("ctlIxoLSIr"), 5);
    MarventLabelsPeer::SetIxoSliderScaleLabels(control);
    EXPECT_EQ(scale(QStringLiteral("ctlIxoLSIr"), 5), before);

    MarventLabelsPeer::selectType(control, QStringLiteral("TU4"));
    MarventLabelsPeer::SetIxoSliderScaleLabels(control);
    EXPECT_EQ(messages.count(), 0);
    // Ir slider (positions 0..13, label k at position 2k, label 7 at 13), maximum 9: each label
    // beyond the maximum reads text 202, label 5 (position 10) included.
    const QStringList ir{QStringLiteral("o.Bi."), QStringLiteral("Ir2"), QStringLiteral("Ir4"), QStringLiteral("Ir6"),
                         QStringLiteral("Ir8"), QStringLiteral("K202"), QStringLiteral("K202"), QStringLiteral("K202")};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(scale(QStringLiteral("ctlIxoLSIr"), k), ir[k]) << k;
    // Other sliders: below the minimum empty, above the maximum text 202, "o.Bi." text 112.
    EXPECT_EQ(scale(QStringLiteral("ctlIxoLSParam_1"), 1), QString());
    EXPECT_EQ(scale(QStringLiteral("ctlIxoLSParam_1"), 6), QStringLiteral("Isd6"));
    EXPECT_EQ(scale(QStringLiteral("ctlIxoLSParam_1"), 9), QStringLiteral("K202"));
    EXPECT_EQ(scale(QStringLiteral("ctlIxoLSParam_6"), 0), QStringLiteral("K112"));

    // A fault of any kind is reported with the line it reached; one that is no run-time error of
    // the program's own is error 51.
    lookup.minFails = true;
    MarventLabelsPeer::SetIxoSliderScaleLabels(control);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("SetIxoSliderScaleLabels"));
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Error(51): lookup failed Zeile: 2"));
}

class MainControlParamPage : public MainControlLabels {
protected:
    MainControlParamPage()
    {
        for (const char* n : {"Ii", "Isd", "Idn", "Ir"})
            lookup.params[QLatin1String(n)].unit = QStringLiteral("A");
        lookup.params[QStringLiteral("Ii")].depends = QStringLiteral("Ir");
        lookup.params[QStringLiteral("I2T")] = {QStringLiteral("x"), QString(), QString(), QString(), QString()};
        lookup.devParams = {{QStringLiteral("Einsatzbereich"), QStringLiteral("LS")},
                            {QStringLiteral("Norm"), QStringLiteral("UL/CSA 489")}};
        setDevice(QStringLiteral("TU4"), 4, false);
        DeviceDataType d = layer.DeviceData();
        d.Iu = 250;
        d.Baugroesse = 2;
        layer.setDeviceData(d);
        CommentType comments;
        comments.Bezeichnung = QStringLiteral("Feeder 7");
        layer.setComments(comments);
        LS_DataType data;
        data.DatenVorhanden = true;
        layer.setAktDaten(data);
        ParameterValType v;
        v.Ir = 0.8f;
        v.Ii = 4;
        v.Isd = 2.5f;
        v.Tr = 0;
        v.I2T = true;
        layer.setAktParamVal(v);
        ParameterType idx;
        idx.Ir = 6;
        idx.Ii = 3;
        idx.Isd = 2;
        idx.Tr = 0;
        layer.setAktParam(idx);
        checkLabels();  // the rows take their references and units
    }
    QString box(int row, const char* name)
    {
        return control.findChild<QWidget*>(QStringLiteral("ctlParam_%1").arg(row))->findChild<QLineEdit*>(QLatin1String(name))->text();
    }
    QString indicator(const QString& name, const char* label)
    {
        return control.findChild<QWidget*>(name)->findChild<QLabel*>(QLatin1String(label))->text();
    }
};

TEST_F(MainControlParamPage, WorkedValuesOnRowsIndicatorsExportAndTrendLines)
{
    MarventLabelsPeer::UpdatePageParam(control);
    EXPECT_EQ(messages.count(), 0);
    for (int row : {3, 19}) {
        EXPECT_EQ(box(row, "txtParamVal"), QStringLiteral("0.8")) << row;
        EXPECT_EQ(box(row, "txtParamValAbs"), QStringLiteral("200 A")) << row;
    }
    // Ii refers to Ir: 4 x 0.8 x 250.
    for (int row : {0, 16}) {
        EXPECT_EQ(box(row, "txtParamVal"), QStringLiteral("4")) << row;
        EXPECT_EQ(box(row, "txtParamValAbs"), QStringLiteral("800 A")) << row;
    }
    EXPECT_EQ(indicator(QStringLiteral("ctlKyrIr"), "lblParamAbs"), QStringLiteral("200 A"));
    EXPECT_EQ(indicator(QStringLiteral("ctlKyrParam_0"), "lblParamVal"), QStringLiteral("800 A"));
    // Isd refers to Ir as well (the fixture's database); Tr 0 is text 112 without a unit.
    EXPECT_EQ(box(1, "txtParamValAbs"), QStringLiteral("500 A"));
    EXPECT_EQ(box(6, "txtParamVal"), QStringLiteral("K112"));
    EXPECT_EQ(box(22, "txtParamVal"), QStringLiteral("K112"));
    EXPECT_EQ(indicator(QStringLiteral("ctlKyrParam_6"), "lblParamVal"), QStringLiteral("K112"));
    // The diagnosis record rows are not written; Tsd is not offered.
    EXPECT_EQ(box(11, "txtParamVal"), QStringLiteral("--"));
    EXPECT_EQ(box(4, "txtParamVal"), QStringLiteral("--"));
    // I2t: indicator and both boxes.
    EXPECT_EQ(control.findChild<KyrI2tControl*>(QStringLiteral("ctlKyrI2t"))->value(), 1);
    EXPECT_TRUE(control.findChild<QCheckBox*>(QStringLiteral("lblI2TVal_0"))->isChecked());
    EXPECT_TRUE(control.findChild<QCheckBox*>(QStringLiteral("lblI2TVal_2"))->isChecked());
    EXPECT_FALSE(control.findChild<QCheckBox*>(QStringLiteral("lblI2TVal_1"))->isChecked());

    const BreakerExportValues& e = MarventTestPeer::Labels::exportValues(control);
    EXPECT_EQ(e.m_bg, 2);
    EXPECT_EQ(e.m_polzahl, 4);
    EXPECT_EQ(e.m_inenn, 250.0);
    EXPECT_EQ(e.m_nam, QStringLiteral("Feeder 7"));
    EXPECT_EQ(e.m_typ, QStringLiteral("LS"));
    EXPECT_EQ(e.m_norm, QStringLiteral("UL/CSA"));  // the key the export configuration uses
    EXPECT_EQ(e.m_ir, 0.8);
    EXPECT_EQ(e.m_ii, 4.0);
    EXPECT_EQ(e.m_isd, 2.5);
    EXPECT_EQ(e.m_tr, 0);
    EXPECT_EQ(e.m_i2t, true);
    for (int c = 0; c < 5; ++c) {
        EXPECT_NEAR(control.curveAuxLine1(c), 140.0, 1e-4) << c;
        EXPECT_NEAR(control.curveAuxLine2(c), 200.0, 1e-4) << c;
    }

    // Relative trend values leave the lines to the trend page; no breaker data changes nothing.
    ParameterValType v = layer.AktParamVal();
    v.Ir = 1.0f;
    v.Tr = 4;
    layer.setAktParamVal(v);
    control.setbRelativeTrendValues(true);  // the trend page's relative lines: 70 % and 100 %
    MarventLabelsPeer::UpdatePageParam(control);
    EXPECT_NEAR(control.curveAuxLine2(0), 100.0, 1e-4);
    EXPECT_EQ(box(6, "txtParamVal"), QStringLiteral("4"));
    EXPECT_EQ(indicator(QStringLiteral("ctlKyrParam_6"), "lblParamVal"), QStringLiteral("4 s"));
    LS_DataType none;
    layer.setAktDaten(none);
    v.Tr = 8;
    layer.setAktParamVal(v);
    MarventLabelsPeer::UpdatePageParam(control);
    EXPECT_EQ(box(6, "txtParamVal"), QStringLiteral("4"));
    EXPECT_EQ(messages.count(), 0);
}

// A setting the next breaker's type lacks goes to the export as no value (its cell stays empty,
// as in an unused column); it is not the value of the breaker before.
TEST_F(MainControlParamPage, ASettingTheTypeLacksIsExportedAsNoValue)
{
    lookup.params[QStringLiteral("Tsd")] = {QStringLiteral("x"), QString(), QStringLiteral("ms"), QStringLiteral("0"), QStringLiteral("8")};
    // The data layer asks the database once per identity: the breaker with Tsd is another one.
    DeviceDataType d = layer.DeviceData();
    d.VersionLS_SW = QStringLiteral("1.1");
    layer.setDeviceData(d);
    ParameterValType v = layer.AktParamVal();
    v.Tsd = 100;
    layer.setAktParamVal(v);
    checkLabels();
    MarventLabelsPeer::UpdatePageParam(control);
    const BreakerExportValues& e = MarventTestPeer::Labels::exportValues(control);
    ASSERT_EQ(e.m_isd, 2.5);
    ASSERT_EQ(e.m_tsd, 100);
    ASSERT_EQ(e.m_i2t, true);

    // The next breaker: a type without Isd, Tsd and I2t.
    for (const char* n : {"Isd", "Tsd", "I2T"})
        lookup.params.remove(QLatin1String(n));
    setDevice(QStringLiteral("TU2"), 3, false);
    checkLabels();
    MarventLabelsPeer::UpdatePageParam(control);
    EXPECT_FALSE(e.m_isd.has_value());
    EXPECT_FALSE(e.m_tsd.has_value());
    EXPECT_EQ(e.m_i2t, false) << "a type without I2t has it off";
    EXPECT_EQ(e.m_ir, 0.8);
    EXPECT_EQ(messages.count(), 0);
}

// Positions outside the type's list are no value: the rows, the indicators and the export hold
// none, and amperes that need the Ir value are not worked out. A new link shows no setting.
TEST_F(MainControlParamPage, PositionsOutsideTheListShowNoValueAndANewLinkNone)
{
    lookup.values.insert(QStringLiteral("Ir/20"), QStringLiteral("undef"));
    layer.set_m_bIdentificationData(true);
    ParameterType idx = layer.AktParam();
    idx.Ir = 20;
    layer.setAktParam(idx);
    ASSERT_FALSE(layer.Reported().settingInList(Setting::Ir));
    MarventLabelsPeer::UpdatePageParam(control);
    for (int row : {3, 19}) {
        EXPECT_EQ(box(row, "txtParamVal"), QStringLiteral("--")) << row;
        EXPECT_EQ(box(row, "txtParamValAbs"), QStringLiteral("--")) << row;
    }
    EXPECT_EQ(indicator(QStringLiteral("ctlKyrIr"), "lblParamAbs"), QStringLiteral("---"));
    // Ii and Isd are in their lists; their amperes need Ir.
    EXPECT_EQ(box(0, "txtParamVal"), QStringLiteral("4"));
    EXPECT_EQ(box(0, "txtParamValAbs"), QStringLiteral("--"));
    EXPECT_EQ(box(1, "txtParamValAbs"), QStringLiteral("--"));
    const BreakerExportValues& e = MarventTestPeer::Labels::exportValues(control);
    EXPECT_FALSE(e.m_ir.has_value());
    EXPECT_EQ(e.m_ii, 4.0);

    // A new link: no setting anywhere, the export holds none.
    idx.Ir = 6;
    layer.setAktParam(idx);
    ParameterValType v = layer.AktParamVal();
    v.Ir = 0.8f;
    layer.setAktParamVal(v);
    MarventLabelsPeer::UpdatePageParam(control);
    ASSERT_EQ(box(3, "txtParamVal"), QStringLiteral("0.8"));
    layer.setDemoMode(true);
    layer.Link();
    for (int row : {0, 1, 3, 6, 16, 19, 22})
        EXPECT_EQ(box(row, "txtParamVal"), QStringLiteral("--")) << row;
    EXPECT_EQ(indicator(QStringLiteral("ctlKyrIr"), "lblParamAbs"), QStringLiteral("---"));
    EXPECT_EQ(indicator(QStringLiteral("ctlKyrParam_0"), "lblParamVal"), QStringLiteral("---"));
    EXPECT_FALSE(e.m_ir.has_value());
    EXPECT_FALSE(e.m_ii.has_value());
    EXPECT_FALSE(e.m_isd.has_value());
    EXPECT_FALSE(e.m_i2t);
    layer.Unlink();
    EXPECT_EQ(messages.count(), 0) << (messages.count() ? messages.messages()[0].text.toStdString() : std::string());
}

TEST_F(MainControlParamPage, AbsoluteCurrentsKeepTwoDecimalsWithHalvesToEven)
{
    struct Case {
        int16_t iu;
        float ir;
        const char* text;
    };
    const std::array<Case, 4> cases{{{100, 1.23456f, "123.46 A"}, {1, 0.125f, "0.12 A"}, {1, 0.375f, "0.38 A"}, {0, 0.8f, "0 A"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DeviceDataType d = layer.DeviceData();
        d.Iu = c.iu;
        layer.setDeviceData(d);
        ParameterValType v = layer.AktParamVal();
        v.Ir = c.ir;
        layer.setAktParamVal(v);
        MarventLabelsPeer::UpdatePageParam(control);
        EXPECT_EQ(box(3, "txtParamValAbs"), QLatin1String(c.text));
    }
    // Iu 0, an In that is not known: no limit line (one at 0 A would mean nothing).
    EXPECT_TRUE(std::isnan(control.curveAuxLine1(4))) << control.curveAuxLine1(4);
    EXPECT_TRUE(std::isnan(control.curveAuxLine2(4))) << control.curveAuxLine2(4);
}

TEST(MainControlNorm, OneKeyForTheStandard)
{
    EXPECT_EQ(TripCurvePage::normKey(QStringLiteral("IEC 60947-2")), QStringLiteral("IEC"));
    EXPECT_EQ(TripCurvePage::normKey(QStringLiteral("UL/CSA 489")), QStringLiteral("UL/CSA"));
    EXPECT_EQ(TripCurvePage::normKey(QStringLiteral("UL/CSA")), QStringLiteral("UL/CSA"));
    EXPECT_EQ(TripCurvePage::normKey(QString()), QString());
}

// The parameter page is made when first shown. Made after the breaker was reported and its
// settings read, it shows what a page made at the start shows: scales, visibility, values.
TEST_F(MainControlParamPage, APageMadeLateShowsWhatAPageMadeAtTheStartShows)
{
    Marvent late;
    late.setpDataLayer(&layer);
    EXPECT_FALSE(MarventLabelsPeer::paramPageMade(late));
    checkLabels();
    for (Marvent* c : {&control, &late})
        MarventLabelsPeer::UpdatePageParam(*c);
    EXPECT_FALSE(MarventLabelsPeer::paramPageMade(late));
    MarventLabelsPeer::makeParamPage(late);
    // Everything the page's controls show, control by control.
    auto picture = [](Marvent& c) {
        QStringList lines;
        QWidget* page = c.findChild<QWidget*>(QStringLiteral("fr_Kyr_4"));
        for (QWidget* w : page->findChildren<QWidget*>()) {
            QString line = w->objectName() + (w->isVisibleTo(page) ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
            if (auto* l = qobject_cast<QLabel*>(w))
                line += QStringLiteral(" \"") + l->text() + QLatin1Char('"');
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                line += QStringLiteral(" [") + e->text() + QLatin1Char(']');
            lines << line;
        }
        return lines;
    };
    const QStringList early = picture(control);
    ASSERT_GT(early.size(), 50);
    EXPECT_EQ(picture(late), early);
    EXPECT_EQ(late.findChild<QWidget*>(QStringLiteral("ctlKyrIr"))->findChild<QLabel*>(QStringLiteral("lblParamAbs"))->text(), QStringLiteral("200 A"));
    EXPECT_EQ(messages.count(), 0);
}

} // namespace
