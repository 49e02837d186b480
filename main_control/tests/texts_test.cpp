// Texts and tooltips of the control's own controls, applied on every language change.

#include "main_control/marvent.h"
#include "main_control/tests/fakes.h"
#include "param_controls/tooltipclass.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace maincontroltest;

namespace {

// Texts of one language; a number listed in `failing` throws as a broken text object would.
class LanguageTexts : public ITextLookup {
public:
    QString prefix = QStringLiteral("E");
    int failing = -1;
    QString GetResourceText(const QString&, int number) override
    {
        if (number == failing)
            throw vb::VbError::standard(vb::ErrTypeMismatch);
        if (number == 53)
            return prefix + QStringLiteral("_Apply");
        return prefix + QString::number(number);
    }
};

class MainControlTexts : public ::testing::Test {
protected:
    MainControlTexts() { control.setobKyrResText(&texts); }
    ~MainControlTexts() override { control.setobKyrResText(nullptr); }
    template <class T>
    T* child(const char* name) { return control.findChild<T*>(QLatin1String(name)); }

    testsupport::MessageRecorder messages;
    ExportSettings exportSettings{{QStringLiteral("E8"), QStringLiteral("D8")}};
    LanguageTexts texts;
    Marvent control;
};

TEST_F(MainControlTexts, CaptionsAndTooltipsByKindOfControl)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    control.ChangeLanguage(1);
    for (const auto& m : messages.messages())
        ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
    EXPECT_EQ(child<QLabel>("lblKyrTitelFront")->text(), QStringLiteral("E19"));
    EXPECT_EQ(child<QLabel>("lblIxoTitleBack_0")->text(), QStringLiteral("E20"));
    EXPECT_EQ(child<QGroupBox>("frmDevice")->title(), QStringLiteral("E1"));
    EXPECT_EQ(child<QLabel>("lblDevice_2")->text(), QStringLiteral("E91"));
    // A button's "_" marks its access key; a label shows the text as it comes.
    EXPECT_EQ(child<QPushButton>("cmdApplyComment")->text(), QStringLiteral("E&Apply"));
    EXPECT_EQ(child<QPushButton>("cmdFetchDiag")->text(), QStringLiteral("E41"));
    // Text boxes and buttons take the delayed tooltip and no plain one; labels a plain one.
    pelmora::ToolTipClass* tips = control.toolTipObject();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->initialDelay(), 200);
    EXPECT_EQ(tips->autoPopDelay(), 10000);
    EXPECT_EQ(tips->reshowDelay(), 500);
    EXPECT_EQ(tips->toolText(child<QLineEdit>("txtBezeichn")), QStringLiteral("E350"));
    EXPECT_EQ(child<QLineEdit>("txtBezeichn")->toolTip(), QString());
    EXPECT_EQ(tips->toolText(child<QPushButton>("cmdApplyComment")), QStringLiteral("E354"));
    // A box with only a tooltip number keeps its text.
    EXPECT_EQ(child<QLineEdit>("txtBaugruppe")->text(), QStringLiteral("---"));
}

// The captions of the live-data, diagnosis-record and overview pages, bound by name when the
// pages are made, show their texts after a language change.
TEST_F(MainControlTexts, MonitoringPagesShowTheirCaptions)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    control.ChangeLanguage(1);
    const struct {
        const char* name;
        const char* text;
    } cases[] = {{"lblStat_8", "E21"},       {"lblStat_21", "E21"},     {"lblStat_12", "E32"},
                 {"lblStat_29", "E32"},      {"frmStatus_0", "E27"},    {"frmStatus_1", "E27"},
                 {"frmParameter_0", "E36"},  {"frmPhase_1", "E40"},     {"frmCurrent", "E45"},
                 {"Label2", "E42"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = control.findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr);
        if (auto* group = qobject_cast<QGroupBox*>(w)) {
            EXPECT_EQ(group->title(), QLatin1String(c.text));
        } else {
            auto* label = qobject_cast<QLabel*>(w);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QLatin1String(c.text));
        }
    }
}

TEST_F(MainControlTexts, AFailedPassLeavesTheBindingsForTheNextOne)
{
    texts.failing = 63;  // lblDevice_0 and lblModul_0
    control.ChangeDevice(Marvent::DeviceBreaker);
    control.ChangeLanguage(1);
    ASSERT_GE(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("LoadTooltipDeluxeControls"));
    EXPECT_TRUE(messages.messages()[0].text.contains(QStringLiteral(" Control-Typ: QLabel")));
    EXPECT_TRUE(messages.messages()[0].text.contains(QStringLiteral("Name: lblDevice_0")));
    messages.clear();

    // The next language re-texts every control from the same numbers.
    texts.failing = -1;
    texts.prefix = QStringLiteral("D");
    control.ChangeLanguage(2);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(child<QLabel>("lblDevice_0")->text(), QStringLiteral("D63"));
    EXPECT_EQ(child<QLabel>("lblModul_2")->text(), QStringLiteral("D64"));
    EXPECT_EQ(child<QPushButton>("cmdApplyComment")->text(), QStringLiteral("D&Apply"));
    EXPECT_EQ(control.toolTipObject()->toolText(child<QLineEdit>("txtKennz")), QStringLiteral("D351"));
    // And once more: nothing drifts.
    control.ChangeLanguage(2);
    EXPECT_EQ(child<QLabel>("lblDevice_0")->text(), QStringLiteral("D63"));
    EXPECT_EQ(control.toolTipObject()->toolText(child<QLineEdit>("txtKennz")), QStringLiteral("D351"));
}

TEST_F(MainControlTexts, ApplicationRangeOptionsCarryTheirModelCode)
{
    // The type-selection page's option buttons, bound as that page binds them.
    const std::array<int, 6> captions{0, 105, 0, 104, 134, 106};
    QList<QRadioButton*> options;
    for (int i = 0; i < 6; ++i) {
        auto* option = new QRadioButton(QStringLiteral("form %1").arg(i), &control);
        option->setObjectName(QStringLiteral("optEinsatzbereich_%1").arg(i));
        option->setProperty("captionTextId", captions[i]);
        options << option;
    }
    control.ChangeLanguage(1);
    const QStringList expected{QStringLiteral("form 0"),         QStringLiteral("(-QK) E105"),  QStringLiteral("form 2"),
                               QStringLiteral("(-QJX) E104"), QStringLiteral("(-QW) E134"), QStringLiteral("(-QPX) E106")};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(options[i]->text(), expected[i]) << i;
    // A second pass does not stack the prefixes.
    control.ChangeLanguage(1);
    EXPECT_EQ(options[3]->text(), QStringLiteral("(-QJX) E104"));
}

} // namespace

namespace {

// A type whose Tr list starts with the position without bimetal.
class TrLookup : public testsupport::NullDeviceLookup {
public:
    QString GetType(const QString&, const QString& name) override { return name == QLatin1String("Tr") ? QStringLiteral("x") : QString(); }
    QString GetMin(const QString&, const QString& name) override { return name == QLatin1String("Tr") ? QStringLiteral("0") : QString(); }
    QString GetMax(const QString&, const QString& name) override { return name == QLatin1String("Tr") ? QStringLiteral("3") : QString(); }
    QString GetValue(const QString&, const QString& name, const QString& index) override
    {
        if (name != QLatin1String("Tr"))
            return QString();
        return index == QLatin1String("0") ? QStringLiteral("o.Bi.") : QString::number(1 << index.toInt());
    }
};

TEST_F(MainControlTexts, ALanguageChangeRetextsTheTrScaleAndTheTrValues)
{
    TrLookup lookup;
    FakeDataLayer layer;
    layer.setobKyrInfo(&lookup);
    DeviceDataType d;
    d.strBaugruppe = QStringLiteral("QJ3-250");
    d.iGeraetetyp = 1;
    layer.setDeviceData(d);
    LS_DataType data;  // with data the trip-curve refresh at the end of the change keeps its rows
    data.DatenVorhanden = true;
    layer.setAktDaten(data);
    layer.setAktParam(ParameterType{});  // the breaker reported its settings
    control.setpDataLayer(&layer);
    control.ChangeDevice(Marvent::DeviceBreaker);
    // The parameter page is made when first shown.
    auto* tree = control.findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
    QTreeWidgetItemIterator item(tree);
    for (int i = 0; i < 4; ++i)
        ++item;
    tree->setCurrentItem(*item);
    auto scaleLabel = [&](int j) {
        return control.findChild<QWidget*>(QStringLiteral("ctlKyrParam_6"))->findChild<QLabel*>(QStringLiteral("lblScale_%1").arg(j))->text();
    };
    auto value = [&](int row) {
        return control.findChild<QWidget*>(QStringLiteral("ctlParam_%1").arg(row))->findChild<QLineEdit*>(QStringLiteral("txtParamVal"))->text();
    };
    struct Case {
        const char* prefix;
        int16_t tr;
        const char* shown;
    };
    for (const Case& c : {Case{"E", 0, "E112"}, Case{"D", 0, "D112"}, Case{"D", 4, "4"}}) {
        SCOPED_TRACE(c.prefix + std::to_string(c.tr));
        texts.prefix = QLatin1String(c.prefix);
        ParameterValType v;
        v.Tr = c.tr;
        layer.setAktParamVal(v);
        control.ChangeLanguage(1);
        EXPECT_EQ(scaleLabel(0), QLatin1String(c.prefix) + QStringLiteral("112"));
        EXPECT_EQ(scaleLabel(1), QStringLiteral("2"));
        EXPECT_EQ(value(6), QLatin1String(c.shown));
        EXPECT_EQ(value(22), QLatin1String(c.shown));
    }
    control.setpDataLayer(nullptr);
    EXPECT_EQ(messages.count(), 0);
}

} // namespace
