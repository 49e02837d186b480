// The Ixo page of breaker parameters: sliders into the control's Ixo record, their absolute
// values, visibility and locking from the chosen type, the I2t bit and the re-entry guard.

#include "main_control/controltexts.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/ixorecord.h"
#include "main_control/marvent.h"
#include "main_control/tests/marventtestpeer.h"
#include "main_control/tests/fakes.h"
#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QMap>

using namespace maincontroltest;

// Forwards to private routines of the breaker-parameter page and reaches the control's Ixo record
// directly, so tests can drive the page without showing it.
struct MarventTestPeer::IxoParam {
    static void CheckIxoLabelsParam(Marvent& c) { c.page<IxoBreakerParamPage>()->CheckIxoLabelsParam(); }
    static void UpdatePageIxoLsParam(Marvent& c) { c.page<IxoBreakerParamPage>()->UpdatePageIxoLsParam(); }
    static void Change_IxoParamsAbs(Marvent& c, int16_t i) { c.page<IxoBreakerParamPage>()->Change_IxoParamsAbs(i); }
    static void InitPageIxoLSParam(Marvent& c) { c.page<IxoBreakerParamPage>()->InitPageIxoLSParam(); }
    static bool inChangeAbs(const Marvent& c) { return c.page<IxoBreakerParamPage>()->m_bInChangeAbs; }
    static void setSetting(Marvent& c, ParamRow row, uint8_t v) { c.m_ixoRecord->Set_IxoLsParam(row, v); }
    // Reads the whole record, changes ParamByte and stores it back, so every setting byte is kept.
    static void setParamByte(Marvent& c, uint8_t v)
    {
        Ixo_ParameterType r = c.m_ixoRecord->record();
        r.ParamByte = v;
        c.m_ixoRecord->setRecord(r);
    }
    static void setModule(Marvent& c, bool on) { c.page<IxoTypeSelPage>()->setModuleBox(on); }
    // The position the record yields for setting s once the chosen type's rules from db are
    // applied, as opposed to the raw byte held in the record.
    static uint8_t ruled(Marvent& c, IDeviceLookup& db, Setting s) { return c.m_ixoRecord->ruledPosition(db, s); }
    // Three separate changeType calls set the name, the selected flag (true only for a non-empty
    // name) and listIndex. The absolute values scale by listIndex as the rated current: with 250,
    // Ir at 0.8 gives 200 A; with 0 no value is defined.
    static void selectType(Marvent& c, const QString& type, int16_t in)
    {
        c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.name = type; });
        c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.selected = !type.isEmpty(); });
        c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.listIndex = in; });
    }
};
using MarventIxoParamPeer = MarventTestPeer::IxoParam;

namespace {

// Answers the page's lookups from maps keyed by setting name; the first argument is ignored. A
// name removed from types makes the chosen type lack that setting; a name missing from the other
// maps gives an empty string.
class SliderLookup : public testsupport::NullDeviceLookup {
public:
    QMap<QString, QString> types;
    QMap<QString, QString> fixValues;
    QMap<QString, QString> depends;
    QMap<QString, QString> units;
    QMap<QString, QString> values;  // "setting/index" -> value; "undef" where missing

    QString GetType(const QString&, const QString& name) override { return types.value(name); }
    QString GetFixValue(const QString&, const QString& name) override { return fixValues.value(name); }
    QString GetDepends(const QString&, const QString& name) override { return depends.value(name); }
    QString GetUnit(const QString&, const QString& name) override { return units.value(name); }
    QString GetValue(const QString&, const QString& name, const QString& index) override
    {
        // Values are keyed name/index, for example "Ir/4" → "0.8"; any other key answers "undef".
        return values.value(name + QLatin1Char('/') + index, QStringLiteral("undef"));
    }
};

// Each test gets a control in Ixo mode with both data layers bound and the breaker-parameter page
// initialised as on its first show.
class IxoParamPage : public ::testing::Test {
protected:
    IxoParamPage()
    {
        // Every setting, I2T included, exists for the type and is free; tests remove or lock
        // entries to change that.
        lookup.types = {{"Ir", "x"}, {"Ii", "x"}, {"Isd", "x"}, {"Idn", "x"}, {"Tr", "x"}, {"Tsd", "x"}, {"Tvdn", "x"}, {"I2T", "x"}};
        lookup.fixValues = {{"Ir", "free"}, {"Ii", "free"}, {"Isd", "free"}, {"Idn", "free"}, {"Tr", "free"}, {"Tsd", "free"},
                            {"Tvdn", "free"}, {"I2T", "free"}};
        // Ii, Idn and Ir are scaled by the rated current In and Isd by Ir; the time settings have
        // no reference and show their value with their unit.
        lookup.depends = {{"Ii", "In"}, {"Isd", "Ir"}, {"Idn", "In"}, {"Ir", "In"}};
        lookup.units = {{"Ii", "A"}, {"Isd", "A"}, {"Idn", "A"}, {"Ir", "A"}, {"Tr", "s"}, {"Tsd", "ms"}, {"Tvdn", "ms"}};
        // Only these indices have values; Tr/0 is not a number.
        lookup.values = {{"Ir/4", "0.8"}, {"Ir/6", "1"}, {"Isd/2", "2.5"}, {"Ii/3", "4"}, {"Idn/0", "0.5"},
                         {"Tr/0", "o.Bi."}, {"Tr/3", "8"}, {"Tsd/1", "100"}, {"Tvdn/0", "60"}};
        // The general layer supplies the lookup; the Ixo layer reports the module name QJ3-250.
        layer.setobKyrInfo(&lookup);
        ixo.m_device.strBaugruppe = QStringLiteral("QJ3-250");
        control.setobKyrResText(&texts);
        control.setpDataLayer(&layer);
        control.setpDataLayerIxo(&ixo);
        // Texts and layers are bound before the mode changes to Ixo, and the page is then
        // initialised by hand.
        control.ChangeDevice(Marvent::DeviceIxo);
        MarventIxoParamPeer::InitPageIxoLSParam(control);  // as on the first show
    }
    // The shared text pointer is cleared so a later control does not reach this fixture's texts.
    ~IxoParamPage() override { control.setobKyrResText(nullptr); }

    IxoSliderControl* slider(int row)
    {
        // Row 3 is the Ir slider, which has its own name; the other rows are ctlIxoLSParam_<row>.
        return control.findChild<IxoSliderControl*>(row == 3 ? QStringLiteral("ctlIxoLSIr") : QStringLiteral("ctlIxoLSParam_%1").arg(row));
    }
    QString absText(int row) { return slider(row)->findChild<QLabel*>(QStringLiteral("lblParamAbs"))->text(); }
    // A control counts as shown when its frLeer placeholder frame is hidden.
    static bool shown(QWidget* w) { return w->findChild<QFrame*>(QStringLiteral("frLeer"))->isHidden(); }
    // The slider runs upside down: position = maximum − value. Value 0 is the top position (15 for
    // Ir, see AbsoluteValuesFollowIrAndTheTypesRatedCurrent), and value maximum − 6 is position 6.
    static int position(IxoSliderControl* s) { return s->slider()->maximum() - s->slider()->value(); }
    // The arguments come in the order Ir, Ii, Isd, Idn, Tr, Tsd, Tvdn, which is not the row order;
    // each is written to its own row.
    void setBytes(uint8_t ir, uint8_t ii, uint8_t isd, uint8_t idn, uint8_t tr, uint8_t tsd, uint8_t tvdn)
    {
        for (auto [row, v] : {std::pair{ParamRow::Ii, ii}, {ParamRow::Isd, isd}, {ParamRow::Idn, idn}, {ParamRow::Ir, ir},
                              {ParamRow::Tsd, tsd}, {ParamRow::Tvdn, tvdn}, {ParamRow::Tr, tr}})
            MarventIxoParamPeer::setSetting(control, row, v);
    }

    testsupport::MessageRecorder messages;
    FakeTexts texts;
    SliderLookup lookup;
    FakeDataLayer layer;
    FakeDataLayerIxo ixo;
    Marvent control;
};

TEST_F(IxoParamPage, WithoutATypeEverySliderIsFreeAndShowsItsIndex)
{
    // Ir 15, Ii 12, Isd 3, Idn 0, Tr 9, Tsd 1, Tvdn 2.
    setBytes(15, 12, 3, 0, 9, 1, 2);
    MarventIxoParamPeer::CheckIxoLabelsParam(control);
    MarventIxoParamPeer::UpdatePageIxoLsParam(control);
    // Expected absolute-value texts by row; with no type chosen each label shows a text for its
    // index, not a scaled value.
    const std::array<const char*, 7> expected{"K1149", "K1143", "K1140", "K11415", "K1141", "K1142", "K1149"};
    for (int r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(shown(slider(r)));
        EXPECT_FALSE(slider(r)->isFixed());
        EXPECT_TRUE(slider(r)->showsIndex());
        EXPECT_EQ(absText(r), QLatin1String(expected[r]));
        // The matching parameter widget ctlParam_<16 + row> is visible for every row.
        EXPECT_FALSE(control.findChild<QWidget*>(QStringLiteral("ctlParam_%1").arg(16 + r))->isHidden());
        const QList<QLabel*> labels = slider(r)->findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == QLatin1String("K113"); }))
            << "the reference reads text 113";
    }
    // The I2t box is shown too.
    EXPECT_TRUE(shown(control.findChild<KyrI2tControl*>(QStringLiteral("ctlIxoLSI2T"))));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IxoParamPage, TheChosenTypeHidesLocksAndReleasesSliders)
{
    // The type lacks Idn and I2T; Isd and Ir are locked with "fix", Tr at index 3.
    lookup.types.remove(QStringLiteral("Idn"));
    lookup.types.remove(QStringLiteral("I2T"));
    lookup.fixValues[QStringLiteral("Isd")] = QStringLiteral("fix");
    lookup.fixValues[QStringLiteral("Ir")] = QStringLiteral("fix");
    lookup.fixValues[QStringLiteral("Tr")] = QStringLiteral("3");
    // CheckIxoLabelsParam applies the chosen type and the lookup to the sliders.
    MarventIxoParamPeer::selectType(control, QStringLiteral("QJ3-250"), 250);
    MarventIxoParamPeer::CheckIxoLabelsParam(control);

    struct Row {
        int row;
        bool shown;
        bool fixed;
        int position;  // -1: not checked
    };
    // Per row: shown, locked, and the locked position where checked. No slider shows its index
    // once a type is chosen.
    const std::array<Row, 7> rows{{
        {0, true, false, -1},
        {1, true, true, 9},   // "fix": locked at n.def.
        {2, false, false, -1},  // the type has no Idn
        {3, true, true, 13},  // Ir's n.def. position
        {4, true, false, -1},
        {5, false, false, -1},  // Tvdn needs the earth-fault module
        {6, true, true, 3},   // a number locks at that index
    }};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(shown(slider(r.row)), r.shown);
        // ctlParam_<16 + row> is hidden exactly when its slider is.
        EXPECT_EQ(control.findChild<QWidget*>(QStringLiteral("ctlParam_%1").arg(16 + r.row))->isHidden(), !r.shown);
        EXPECT_EQ(slider(r.row)->isFixed(), r.fixed);
        EXPECT_FALSE(slider(r.row)->showsIndex());
        if (r.position >= 0) {
            EXPECT_EQ(position(slider(r.row)), r.position);
        }
    }
    // The record keeps its positions; the locked ones are the type's rules, which the download
    // and the curve read too (Ir's top position is 15).
    EXPECT_EQ(control.ixoParam().IR, 0);
    EXPECT_EQ(control.ixoParam().TR, 0);
    // ruledPosition applies the type's rules to the raw bytes: Ir with "fix" gives 15, Tr gives
    // its index 3, and Idn, which the type lacks, gives 9.
    EXPECT_EQ(MarventIxoParamPeer::ruled(control, lookup, Setting::Ir), 15);
    EXPECT_EQ(MarventIxoParamPeer::ruled(control, lookup, Setting::Tr), 3);
    EXPECT_EQ(MarventIxoParamPeer::ruled(control, lookup, Setting::Idn), 9);
    // With I2T missing from the type, the I2t box and frame frParam_23 are hidden.
    EXPECT_FALSE(shown(control.findChild<KyrI2tControl*>(QStringLiteral("ctlIxoLSI2T"))));
    EXPECT_TRUE(control.findChild<QWidget*>(QStringLiteral("frParam_23"))->isHidden());

    // The earth-fault module box brings Tvdn back; "free" releases a locked slider.
    MarventIxoParamPeer::setModule(control, true);
    // Tr is released only once CheckIxoLabelsParam reads the lookup again.
    lookup.fixValues[QStringLiteral("Tr")] = QStringLiteral("free");
    MarventIxoParamPeer::CheckIxoLabelsParam(control);
    EXPECT_TRUE(shown(slider(5)));
    EXPECT_FALSE(slider(6)->isFixed());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IxoParamPage, AbsoluteValuesFollowIrAndTheTypesRatedCurrent)
{
    // Idn refers to a reference the page does not know, so Idn shows as not defined.
    lookup.depends[QStringLiteral("Idn")] = QStringLiteral("Ue");  // a reference the page does not know
    MarventIxoParamPeer::selectType(control, QStringLiteral("QJ3-250"), 250);
    MarventIxoParamPeer::CheckIxoLabelsParam(control);
    // Ir 4 gives 0.8 × 250 = 200 A, Ii 3 gives 4 × 250 = 1000 A, Isd 2 gives 2.5 × 200 A = 500 A,
    // and Tsd 1 gives 100 ms; Tr 0 has a value that is not a number.
    setBytes(4, 3, 2, 0, 0, 1, 0);
    MarventIxoParamPeer::UpdatePageIxoLsParam(control);
    // Without the earth-fault module Tvdn is not defined, whatever the record holds.
    const std::array<const char*, 7> expected{"1000 A", "500 A", "K202", "200 A", "100 ms", "K202", "K112"};
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(absText(r), QLatin1String(expected[r])) << r;

    // Ir to n.def. by the user: Isd (against Ir) becomes a multiple of Ir; back to a value, amperes.
    slider(3)->slider()->setValue(0);
    EXPECT_EQ(control.ixoParam().IR, 15);
    // With Ir not defined, Isd can only be shown as a multiple of Ir, while Ii, scaled by In,
    // stays 1000 A.
    EXPECT_EQ(absText(3), QStringLiteral("K202"));
    EXPECT_EQ(absText(1), QStringLiteral("2.5 × Ir"));
    EXPECT_EQ(absText(0), QStringLiteral("1000 A"));
    // Position 6 reads "1": 1 × 250 = 250 A, so Isd becomes 2.5 × 250 = 625 A.
    slider(3)->slider()->setValue(slider(3)->slider()->maximum() - 6);
    EXPECT_EQ(control.ixoParam().IR, 6);
    EXPECT_EQ(absText(3), QStringLiteral("250 A"));
    EXPECT_EQ(absText(1), QStringLiteral("625 A"));

    // An index beyond the list, and a type without a rated current.
    slider(4)->slider()->setValue(slider(4)->slider()->maximum() - 8);
    EXPECT_EQ(control.ixoParam().TSD, 8);
    // Tsd index 8 has no entry, so the lookup answers "undef" and the label shows not defined.
    EXPECT_EQ(absText(4), QStringLiteral("K202"));
    // listIndex 0 leaves no rated current: after the refresh all seven labels show not defined,
    // the time settings included.
    MarventIxoParamPeer::selectType(control, QStringLiteral("QJ3-250"), 0);
    MarventIxoParamPeer::UpdatePageIxoLsParam(control);
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(absText(r), QStringLiteral("K202")) << r;
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IxoParamPage, TheI2tBoxChangesOnlyBitZero)
{
    // Each case gives ParamByte before, the state the I2t box reports, and ParamByte expected
    // after.
    struct Case {
        uint8_t before;
        int16_t state;
        uint8_t after;
    };
    // State 1 sets bit 0, and states 0 and 2 clear it; bits 1 to 7 stay unchanged. 0x02 with 1
    // gives 0x03, 0xFE with 1 gives 0xFF, and 0x03 with 2 gives 0x02.
    const std::array<Case, 5> cases{{{0x02, 1, 0x03}, {0x03, 0, 0x02}, {0x03, 2, 0x02}, {0xFE, 1, 0xFF}, {0x00, 2, 0x00}}};
    auto* box = control.findChild<KyrI2tControl*>(QStringLiteral("ctlIxoLSI2T"));
    for (const Case& c : cases) {
        // The case is encoded as before × 10 + state for the failure output.
        SCOPED_TRACE(int(c.before) * 10 + c.state);
        MarventIxoParamPeer::setParamByte(control, c.before);
        emit box->OnParamChanged(c.state);
        EXPECT_EQ(control.ixoParam().ParamByte, c.after);
    }
}

TEST_F(IxoParamPage, AFailedRefreshReleasesTheGuard)
{
    MarventIxoParamPeer::selectType(control, QStringLiteral("QJ3-250"), 250);
    setBytes(4, 3, 2, 0, 0, 1, 0);
    // With no lookup on the layer, the refresh inside Change_IxoParamsAbs fails.
    layer.setobKyrInfo(nullptr);
    MarventIxoParamPeer::Change_IxoParamsAbs(control, 3);
    // The failure is shown once, titled with the routine's name, as Error(91) ending with line
    // number 0.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Change_IxoParamsAbs"));
    EXPECT_EQ(messages.messages()[0].text.left(10), QStringLiteral("Error(91):"));
    EXPECT_TRUE(messages.messages()[0].text.endsWith(QStringLiteral(" Zeile: 0")));
    // The re-entry flag is cleared even after the failure.
    EXPECT_FALSE(MarventIxoParamPeer::inChangeAbs(control));

    layer.setobKyrInfo(&lookup);
    // With the lookup back, the next refresh runs and shows Ir 4 as 0.8 × 250 = 200 A, with no
    // further message.
    MarventIxoParamPeer::Change_IxoParamsAbs(control, 3);
    EXPECT_EQ(absText(3), QStringLiteral("200 A"));
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(IxoParamPage, FirstShowPutsEverySliderAndByteAtZero)
{
    // Non-zero bytes, ParamByte 0x03 and slider positions 2 are set before the first show is
    // repeated.
    setBytes(6, 3, 2, 1, 3, 1, 1);
    MarventIxoParamPeer::setParamByte(control, 0x03);
    for (int r = 0; r < 7; ++r)
        slider(r)->slider()->setValue(slider(r)->slider()->maximum() - 2);
    MarventIxoParamPeer::InitPageIxoLSParam(control);
    const Ixo_ParameterType p = control.ixoParam();
    // The fields are unsigned, so the sum is 0 only if every field is 0.
    EXPECT_EQ(p.IR + p.II + p.ISD + p.IDN + p.TR + p.TSD + p.TVDN + p.ParamByte, 0);
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(position(slider(r)), 0) << r;
    // The I2t box stays editable.
    EXPECT_TRUE(control.findChild<KyrI2tControl*>(QStringLiteral("ctlIxoLSI2T"))->isEditable());
    EXPECT_EQ(messages.count(), 0);
}

} // namespace
