// Device-dependent labels: rows, indicators, current displays and lamps for the reported breaker,
// once per identity; scale labels of the indicators and of the Ixo sliders.

#include "main_control/controltexts.h"
#include "main_control/ledbar4control.h"
#include "main_control/marvent.h"
#include "main_control/tests/fakes.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMap>

using namespace maincontroltest;

struct MarventLabelsPeer {
    static void CheckLabelsParam(Marvent& c) { c.CheckLabelsParam(); }
    static void SetIxoSliderScaleLabels(Marvent& c) { c.SetIxoSliderScaleLabels(); }
    static bool Is_ParamVisible(Marvent& c, const QString& name) { return c.Is_ParamVisible(name); }
    static void selectType(Marvent& c, const QString& type)
    {
        c.m_strSelectedType = type;
        c.m_bTypeSelected = type != QLatin1String("unknown");
    }
};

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

    QString GetType(const QString&, const QString& name) override { return ++calls, params.value(name).type; }
    QString GetDepends(const QString&, const QString& name) override { return ++calls, params.value(name).depends; }
    QString GetUnit(const QString&, const QString& name) override { return ++calls, params.value(name).unit; }
    QString GetMin(const QString&, const QString& name) override { return ++calls, params.value(name).min; }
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
    EXPECT_EQ(control.paramDesc(1).Depends, QStringLiteral("Ir"));
    EXPECT_EQ(control.paramDesc(6).Unit, QStringLiteral("s"));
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
    // Each row reports the missing database; the lamps end the procedure with its box.
    EXPECT_TRUE(messages.contains(QStringLiteral("Error(91)")));
    ASSERT_FALSE(messages.messages().isEmpty());
    EXPECT_EQ(messages.messages().last().title, QStringLiteral("CheckLabels"));
    EXPECT_TRUE(messages.messages().last().text.endsWith(QStringLiteral(" Zeile: 0")));
    messages.clear();
    layer.setobKyrInfo(&lookup);
    checkLabels();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_FALSE(rowShown(4));
    EXPECT_FALSE(MarventLabelsPeer::Is_ParamVisible(control, QStringLiteral("Tsd")));
    EXPECT_TRUE(MarventLabelsPeer::Is_ParamVisible(control, QStringLiteral("Ir")));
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
}

} // namespace
