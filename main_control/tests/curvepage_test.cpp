// The trip-curve page: the curve handed to the trip-curve control for breaker and Ixo settings,
// its legend, the panel rows, the export values and printing one job per copy.

#include "main_control/controltexts.h"
#include "main_control/exportpanel.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/ixorecord.h"
#include "main_control/marvent.h"
#include "main_control/tests/marventtestpeer.h"
#include "main_control/paramdescriptors.h"
#include "main_control/tests/fakes.h"
#include "main_control/tripcurvepage.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "platform/printstep.h"
#include "testsupport/boundedchild.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/loopbacklistener.h"
#include "trip_curves/vkennlinien.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMap>
#include <QPrinter>
#include <QSlider>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdlib>

using namespace maincontroltest;

struct MarventTestPeer::Curve {
    // The page's controls as the page makes them when first shown, before anything else happens.
    static void build(Marvent& c) { c.page<TripCurvePage>()->buildCurvePage(); }
    static void UpdatePageKennlinie(Marvent& c) { c.page<TripCurvePage>()->UpdatePageKennlinie(); }
    static void InitPageKennlinie(Marvent& c) { c.page<TripCurvePage>()->InitPageKennlinie(); }
    // The trip curve's print, the print step's dialog answering as `dialog` does (the copies as
    // the printer's copy count); it is cancelled when it comes back in the same print.
    static void print(Marvent& c, std::function<bool(QPrinter&)> dialog)
    {
        printstep::setDialogs({.print = [&](QPrinter& printer, const printsystem::Known&, printstep::Choice& choice) {
            // Back in the same print after a box: cancelled.
            if (choice.made)
                return false;
            choice.made = true;
            const bool accepted = dialog(printer);
            choice.copies = printer.copyCount();
            return accepted;
        }, .preview = {}, .sending = {}});
        c.page<TripCurvePage>()->btnPrintKennl_Click();
        printstep::setDialogs({});
    }
    static void selectType(Marvent& c, const QString& type, int16_t in)
    {
        c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.name = type; });
        c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.selected = !type.isEmpty(); });
        c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.listIndex = in; });
    }
    // The breaker settings of the control's Ixo record.
    static void setSettings(Marvent& c, const std::function<void(Ixo_ParameterType&)>& change)
    {
        Ixo_ParameterType p = c.ixoParam();
        change(p);
        c.m_ixoRecord->setRecord(p);
    }
    // The earth-fault module box of the type selection.
    static void setModule(Marvent& c, bool on) { c.page<IxoTypeSelPage>()->setModuleBox(on); }
    static bool exportEnabled(const Marvent& c) { return c.page<TripCurvePage>()->m_exportPanel->m_bExportEnabled; }
    static int exportInits(const Marvent& c) { return c.page<TripCurvePage>()->m_iExportInits; }
    static const BreakerExportValues& exportValues(const Marvent& c) { return c.page<TripCurvePage>()->exportValues(); }
};
using MarventCurvePeer = MarventTestPeer::Curve;

namespace {

// A device database of answer tables; a setting exists where it has a type answer.
class CurveLookup : public testsupport::NullDeviceLookup {
public:
    QMap<QString, QString> types;      // setting -> GetType answer
    QMap<QString, QString> fixValues;  // setting -> GetFixValue answer
    QMap<QString, QString> depends;
    QMap<QString, QString> units;
    QMap<QString, QString> devParams;
    QMap<QString, QString> values;  // "setting/index" -> value
    QStringList versionsSet;

    QString GetType(const QString&, const QString& name) override { return types.value(name); }
    QString GetFixValue(const QString&, const QString& name) override { return fixValues.value(name); }
    QString GetDepends(const QString&, const QString& name) override { return depends.value(name); }
    QString GetUnit(const QString&, const QString& name) override { return units.value(name); }
    QString GetDevParam(const QString&, const QString& key) override { return devParams.value(key); }
    QString GetValue(const QString&, const QString& name, const QString& index) override
    {
        return values.value(name + QLatin1Char('/') + index, QStringLiteral("undef"));
    }
    QString getMaxFW(const QString& name) override { return QStringLiteral("max-of-") + name; }
    int32_t SetTUVersion(const QString& vers) override
    {
        versionsSet << vers;
        return 0;
    }
};

class IxoLayerWithLookup : public FakeDataLayerIxo {
public:
    IDeviceLookup* obKyrInfo() const override { return lookup; }
    IDeviceLookup* lookup = nullptr;
};

class CurvePage : public ::testing::Test {
protected:
    CurvePage()
    {
        MarventCurvePeer::build(control);
        lookup.types = {{"Ir", "x"}, {"Ii", "x"}, {"Isd", "x"}, {"Tr", "x"}, {"Tsd", "x"}, {"I2T", "x"}};
        lookup.fixValues = {{"Ir", "free"}, {"Isd", "free"}, {"Ii", "free"}, {"Tr", "free"}};  // Tsd: no legend line
        lookup.depends = {{"Ii", "In"}, {"Isd", "Ir"}, {"Idn", "In"}, {"Ir", "In"}};
        lookup.units = {{"Ii", "A"}, {"Isd", "A"}, {"Idn", "A"}, {"Ir", "A"}, {"Tr", "s"}, {"Tsd", "ms"}, {"Tvdn", "ms"}};
        lookup.devParams = {{"NewMaxIi", "12"}, {"Baugroesse", "3"}, {"Pole", "4"}, {"Einsatzbereich", "QJ"},
                            {"Norm", "UL/CSA 489"}, {"Nennstrom", "250"}};
        layer.setobKyrInfo(&lookup);
        ixo.lookup = &lookup;
        control.setobKyrResText(&texts);
        control.setpDataLayer(&layer);
        control.setpDataLayerIxo(&ixo);
    }
    ~CurvePage() override { control.setobKyrResText(nullptr); }

    void setBreaker(const QString& key, float ir, float ii, int16_t tr)
    {
        DeviceDataType d;
        d.strBaugruppe = key;
        d.Baugroesse = 3;
        d.Iu = 250;
        d.Seriennummer = 4711;
        d.iGeraetetyp = 1;
        layer.setDeviceData(d);
        LS_DataType data;
        data.DatenVorhanden = true;
        layer.setAktDaten(data);
        // The settings are the device's reported ones.
        layer.setAktParam(ParameterType{});
        ParameterValType v;
        v.Ir = ir;
        v.Ii = ii;
        v.Isd = 2.5f;
        v.Tr = tr;
        v.Tsd = 100;
        v.I2T = true;
        layer.setAktParamVal(v);
    }
    // A breaker's curve on the page, as the print button prints it, and the PDF file it goes to.
    QString showCurveToPrint(const QTemporaryDir& dir)
    {
        control.ChangeDevice(Marvent::DeviceBreaker);
        setBreaker(QStringLiteral("QJ3-250"), 0.8f, 4.0f, 10);
        MarventCurvePeer::UpdatePageKennlinie(control);
        return dir.filePath(QStringLiteral("curve.pdf"));
    }
    VKennlinien& chart() { return *control.findChild<VKennlinien*>(QStringLiteral("Kennlinien1")); }
    KyrParamValControl* row(int i) { return control.findChild<KyrParamValControl*>(QStringLiteral("ctlParam_%1").arg(i)); }
    QString box(int i, const char* name) { return row(i)->findChild<QLineEdit*>(QLatin1String(name))->text(); }
    QStringList legend() { return QStringList(chart().slotLegend(0).begin(), chart().slotLegend(0).end()); }

    testsupport::MessageRecorder messages;
    FakeTexts texts;
    CurveLookup lookup;
    FakeDataLayer layer;
    IxoLayerWithLookup ixo;
    Marvent control;
};

TEST_F(CurvePage, BreakerCurveOfEachKindWithAndWithoutTrAndIi)
{
    struct Case {
        const char* name;
        const char* key;
        bool hasTr;
        bool hasIi;
        int16_t tr;
        // What the chart gets.
        bool enable;
        int32_t trMs;
        double isd;
        int32_t tsd;
        double ii;
        QStringList legend;
    };
    const QStringList none(16);
    const QList<Case> cases{
        {"QJ", "QJ3-250", true, true, 10, true, 10000, 500, 100, 1000,
         {"In = ", "250 A", "Ir = ", "200 A", "tr = ", "10 s", "Isd = ", "500 A", "", "", "Ii = ", "1000 A", "I2t = ",
          "Druckvorlage58", "", ""}},
        {"QJ without Tr", "QJ3-250", false, true, 10, true, -1000, 500, 100, 1000,
         {"In = ", "250 A", "Ir = ", "200 A", "", "", "Isd = ", "500 A", "", "", "Ii = ", "1000 A", "I2t = ",
          "Druckvorlage58", "", ""}},
        {"QJ without Ii", "QJ3-250", true, false, 10, false, 10000, 500, 100, 999, none},
        // QK: the short-time zone starts at Ii after 20 ms, the instantaneous one at NewMaxIi x In;
        // the legend lists the settings as they are.
        {"QK", "QK3-250", true, true, 10, true, 10000, 1000, 20, 3000,
         {"In = ", "250 A", "Ir = ", "200 A", "tr = ", "10 s", "Isd = ", "500 A", "", "", "Ii = ", "1000 A", "I2t = ",
          "Druckvorlage58", "", ""}},
        {"QK with Tr 0", "QK3-250", true, true, 0, true, -1, 1000, 20, 3000,
         {"In = ", "250 A", "Ir = ", "200 A", "tr = ", "K112", "Isd = ", "500 A", "", "", "Ii = ", "1000 A", "I2t = ",
          "Druckvorlage58", "", ""}},
    };
    control.ChangeDevice(Marvent::DeviceBreaker);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lookup.types.insert(QStringLiteral("Tr"), c.hasTr ? QStringLiteral("x") : QString());
        lookup.types.insert(QStringLiteral("Ii"), c.hasIi ? QStringLiteral("x") : QString());
        setBreaker(QLatin1String(c.key), 0.8f, 4.0f, c.tr);
        MarventCurvePeer::UpdatePageKennlinie(control);

        EXPECT_EQ(chart().slotEnabled(0), c.enable);
        EXPECT_EQ(chart().slotName(0), QStringLiteral("K639 4711"));
        EXPECT_EQ(chart().slotRgb(0), QColor(0, 0, 240));
        const kennlinien::TripSettings& s = chart().slotSettings(0);
        EXPECT_EQ(s.typ, 3);
        EXPECT_DOUBLE_EQ(s.ir, 200);
        EXPECT_EQ(s.tr, c.trMs);
        EXPECT_DOUBLE_EQ(s.isd, c.isd);
        EXPECT_EQ(s.tsd, c.tsd);
        EXPECT_DOUBLE_EQ(s.ii, c.ii);
        EXPECT_TRUE(s.i2t);
        EXPECT_DOUBLE_EQ(s.icu, 100000);
        EXPECT_EQ(s.hz, 50);
        EXPECT_DOUBLE_EQ(chart().slotInenn(0), 250);
        EXPECT_DOUBLE_EQ(chart().xstart(), 25.0);
        EXPECT_EQ(chart().TopText(), QStringLiteral("K597 ") + QLatin1String(c.key));
        EXPECT_EQ(legend(), c.legend);
        EXPECT_TRUE(MarventCurvePeer::exportEnabled(control));
    }
    // An empty plant designation gives the heading from text 48 in angle brackets.
    EXPECT_EQ(chart().titel(), QStringLiteral("<K48>"));
    EXPECT_EQ(messages.count(), 0);
}

// The page is refreshed on every data change and draws the curve again only when something it
// shows changed: each input on its own still reaches the chart.
TEST_F(CurvePage, EachChangedInputRedrawsTheCurve)
{
    struct Case {
        const char* name;
        std::function<void(FakeDataLayer&)> change;
        std::function<bool(VKennlinien&)> shown;
    };
    const QList<Case> cases{
        {"Ir",
         [](FakeDataLayer& l) {
             ParameterValType v = l.AktParamVal();
             v.Ir = 0.5f;
             l.setAktParamVal(v);
         },
         [](VKennlinien& c) { return c.slotSettings(0).ir == 125 && c.slotLegend(0)[3] == QStringLiteral("125 A"); }},
        {"Tsd",
         [](FakeDataLayer& l) {
             ParameterValType v = l.AktParamVal();
             v.Tsd = 200;
             l.setAktParamVal(v);
         },
         [](VKennlinien& c) { return c.slotSettings(0).tsd == 200; }},
        {"I2t",
         [](FakeDataLayer& l) {
             ParameterValType v = l.AktParamVal();
             v.I2T = false;
             l.setAktParamVal(v);
         },
         [](VKennlinien& c) { return !c.slotSettings(0).i2t && c.slotLegend(0)[13] == QStringLiteral("Druckvorlage59"); }},
        {"type",
         [](FakeDataLayer& l) {
             DeviceDataType d = l.DeviceData();
             d.strBaugruppe = QStringLiteral("QK3-250");
             l.setDeviceData(d);
         },
         [](VKennlinien& c) { return c.TopText() == QStringLiteral("K597 QK3-250") && c.slotSettings(0).tsd == 20; }},
        {"rated current",
         [](FakeDataLayer& l) {
             DeviceDataType d = l.DeviceData();
             d.Iu = 400;
             l.setDeviceData(d);
         },
         [](VKennlinien& c) { return c.slotInenn(0) == 400; }},
        {"serial number", [](FakeDataLayer& l) { l.setSerialNumber(815); },
         [](VKennlinien& c) { return c.slotName(0) == QStringLiteral("K639 815"); }},
        {"plant designation",
         [](FakeDataLayer& l) {
             CommentType comment;
             comment.Anlagenkennzeichen = QStringLiteral("=A1+B2");
             l.setComments(comment);
         },
         [](VKennlinien& c) { return c.titel() == QStringLiteral("=A1+B2"); }},
        {"no data",
         [](FakeDataLayer& l) { l.setAktDaten(LS_DataType{}); },
         [](VKennlinien& c) { return !c.slotEnabled(0) && c.slotLegend(0)[0].isEmpty(); }},
    };
    control.ChangeDevice(Marvent::DeviceBreaker);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer.setComments(CommentType{});
        setBreaker(QStringLiteral("QJ3-250"), 0.8f, 4.0f, 10);
        MarventCurvePeer::UpdatePageKennlinie(control);
        MarventCurvePeer::UpdatePageKennlinie(control);  // unchanged
        ASSERT_FALSE(c.shown(chart()));
        c.change(layer);
        MarventCurvePeer::UpdatePageKennlinie(control);
        EXPECT_TRUE(c.shown(chart()));
    }
    // And back: the same settings as before the change are drawn again.
    setBreaker(QStringLiteral("QJ3-250"), 0.8f, 4.0f, 10);
    MarventCurvePeer::UpdatePageKennlinie(control);
    EXPECT_TRUE(chart().slotEnabled(0));
    EXPECT_EQ(legend().mid(0, 4), QStringList({"In = ", "250 A", "Ir = ", "200 A"}));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(CurvePage, WithoutBreakerDataTheChartIsEmptyAndTheFirmwareSelectionStays)
{
    setBreaker(QStringLiteral("QJ3-250"), 0.8f, 4.0f, 10);
    control.ChangeDevice(Marvent::DeviceBreaker);  // resets the page
    EXPECT_FALSE(chart().slotEnabled(0));
    EXPECT_EQ(legend(), QStringList(16));
    EXPECT_FALSE(MarventCurvePeer::exportEnabled(control));
    EXPECT_EQ(MarventTestPeer::Curve::exportValues(control).m_norm, QStringLiteral("UL/CSA"));

    MarventCurvePeer::UpdatePageKennlinie(control);
    ASSERT_TRUE(chart().slotEnabled(0));
    layer.setAktDaten(LS_DataType{});
    MarventCurvePeer::UpdatePageKennlinie(control);
    EXPECT_FALSE(chart().slotEnabled(0));
    EXPECT_FALSE(MarventCurvePeer::exportEnabled(control));
    // Every row "--"; shown where the type has the setting (it has neither Idn nor Tvdn).
    for (int i = 16; i <= 22; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(box(i, "txtParamVal"), QStringLiteral("--"));
        EXPECT_EQ(row(i)->isHidden(), i == 18 || i == 21);
    }
    // The trip unit's firmware picked the value lists; the page leaves that selection alone.
    EXPECT_TRUE(lookup.versionsSet.isEmpty()) << lookup.versionsSet.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(messages.count(), 0);
}

// The same breaker after a new link: while the data layer starts over the page shows every row,
// and the breaker identified again takes its own rows back (it has neither Idn nor Tvdn, nor I2t).
TEST_F(CurvePage, TheSameBreakerOnANewLinkGetsItsOwnRowsBack)
{
    lookup.types.remove(QStringLiteral("I2T"));
    control.ChangeDevice(Marvent::DeviceBreaker);
    const auto hidden = [&] {
        QList<int> rows;
        for (int i = 16; i <= 22; ++i)
            if (row(i)->isHidden())
                rows << i;
        if (control.findChild<QWidget*>(QStringLiteral("frParam_23"))->isHidden())
            rows << 23;
        return rows;
    };
    for (int link = 1; link <= 2; ++link) {
        SCOPED_TRACE(link);
        // The first cycle of a link brings the identification with the data.
        LS_DataType data;
        data.DatenVorhanden = true;
        layer.setAktDaten(data);
        setBreaker(QStringLiteral("QJ3-250"), 0.8f, 4.0f, 10);
        layer.setChangedBlocks({0});
        emit layer.OnDataChanged(true);
        EXPECT_EQ(hidden(), (QList<int>{18, 21, 23}));
        // The link ends and a new one starts: nothing is known of the breaker yet.
        layer.setDeviceData(DeviceDataType{});
        layer.setAktDaten(LS_DataType{});
        emit layer.InitPages();
        MarventCurvePeer::UpdatePageKennlinie(control);
        EXPECT_EQ(hidden(), QList<int>{});
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(CurvePage, ACurrentAgainstAnUnknownReferenceIsNotDrawn)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    // The database gives Isd a reference the page does not know.
    lookup.depends[QStringLiteral("Isd")] = QStringLiteral("Ue");
    setBreaker(QStringLiteral("QJ3-250"), 0.8f, 4.0f, 10);
    MarventCurvePeer::UpdatePageKennlinie(control);
    EXPECT_DOUBLE_EQ(chart().slotSettings(0).isd, -1);
    EXPECT_EQ(legend().mid(6, 2), QStringList({QString(), QString()}));

    // Ties of the absolute value go to the even cent.
    DeviceDataType d = layer.DeviceData();
    d.Iu = 1;
    layer.setDeviceData(d);
    for (auto [ir, expected] : {std::pair{0.125f, 0.12}, std::pair{0.375f, 0.38}}) {
        ParameterValType v = layer.AktParamVal();
        v.Ir = ir;
        layer.setAktParamVal(v);
        MarventCurvePeer::UpdatePageKennlinie(control);
        EXPECT_DOUBLE_EQ(chart().slotSettings(0).ir, expected);
    }
    EXPECT_EQ(messages.count(), 0);
}

class IxoCurvePage : public CurvePage {
protected:
    IxoCurvePage()
    {
        ixo.m_device.Baugroesse = 3;
        ixo.m_device.Iu = 250;
        ixo.m_device.strBaugruppe = QStringLiteral("QJ3-250");
        ixo.m_comments.Anlagenkennzeichen = QStringLiteral("Hall 2");
        ixo.m_comments.Bezeichnung = QStringLiteral("Feeder 9");
        // Tsd has no fixed-value answer: its slider is locked at index 0, which the curve draws.
        lookup.values = {{"Ir/4", "0.8"}, {"Ii/3", "4"}, {"Isd/2", "2.5"}, {"Tr/5", "10"}, {"Tr/0", "o.Bi."},
                         {"Tsd/1", "100"}, {"Tsd/0", "100"}};
        control.ChangeDevice(Marvent::DeviceIxo);
        MarventCurvePeer::selectType(control, QStringLiteral("QJ3-250"), 250);
        MarventCurvePeer::setSettings(control, [](Ixo_ParameterType& p) {
            p.IR = 4;
            p.II = 3;
            p.ISD = 2;
            p.TR = 5;
            p.TSD = 1;
            p.IDN = 9;
            p.TVDN = 9;
            p.ParamByte = 0x03;  // asymmetry and I2t
        });
    }
};

TEST_F(IxoCurvePage, TheDevicesRecordDrawnForTheChosenType)
{
    MarventCurvePeer::UpdatePageKennlinie(control);
    const kennlinien::TripSettings& s = chart().slotSettings(0);
    EXPECT_TRUE(chart().slotEnabled(0));
    EXPECT_EQ(chart().slotName(0), QStringLiteral("Rahmen61"));
    EXPECT_DOUBLE_EQ(s.ir, 200);
    EXPECT_DOUBLE_EQ(s.ii, 1000);
    EXPECT_DOUBLE_EQ(s.isd, 500);
    EXPECT_EQ(s.tr, 10000);
    EXPECT_EQ(s.tsd, 100);
    EXPECT_TRUE(s.i2t);
    EXPECT_EQ(chart().titel(), QStringLiteral("Hall 2"));
    EXPECT_EQ(box(19, "txtParamValAbs"), QStringLiteral("200 A"));
    EXPECT_EQ(box(17, "txtParamValAbs"), QStringLiteral("500 A"));
    EXPECT_EQ(box(18, "txtParamVal"), QStringLiteral("K202"));  // Idn at n.def.
    EXPECT_TRUE(control.findChild<QCheckBox*>(QStringLiteral("lblI2TVal_2"))->isChecked());
    EXPECT_TRUE(MarventCurvePeer::exportEnabled(control));
    const BreakerExportValues& e = MarventTestPeer::Curve::exportValues(control);
    EXPECT_EQ(e.m_bg, 3);
    EXPECT_EQ(e.m_polzahl, 4);
    EXPECT_EQ(e.m_nam, QStringLiteral("Feeder 9"));
    EXPECT_EQ(e.m_norm, QStringLiteral("UL/CSA"));
    EXPECT_EQ(e.m_ir, 0.8);
    EXPECT_EQ(e.m_isd, 2.5);
    EXPECT_EQ(e.m_ii, 4.0);
    EXPECT_EQ(e.m_tr, 10);
    EXPECT_EQ(e.m_tsd, 100);
    EXPECT_EQ(e.m_i2t, true);

    // Tr without bimetal: no long-time zone, text 112 on the row and in the legend.
    MarventCurvePeer::setSettings(control, [](Ixo_ParameterType& p) { p.TR = 0; });
    MarventCurvePeer::UpdatePageKennlinie(control);
    EXPECT_EQ(chart().slotSettings(0).tr, -1);
    EXPECT_EQ(box(22, "txtParamVal"), QStringLiteral("K112"));
    EXPECT_EQ(legend().mid(4, 2), QStringList({QStringLiteral("tr = "), QStringLiteral("K112")}));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IxoCurvePage, IrNotDefinedLeavesAFreeIrIncomplete)
{
    const int initsBefore = MarventCurvePeer::exportInits(control);
    MarventCurvePeer::setSettings(control, [](Ixo_ParameterType& p) { p.IR = 15; });
    MarventCurvePeer::UpdatePageKennlinie(control);
    EXPECT_EQ(box(19, "txtParamVal"), QStringLiteral("K202"));
    EXPECT_EQ(box(17, "txtParamValAbs"), QStringLiteral("2.5 × Ir"));
    EXPECT_FALSE(chart().slotEnabled(0));
    EXPECT_FALSE(MarventCurvePeer::exportEnabled(control));
    EXPECT_EQ(MarventCurvePeer::exportInits(control), initsBefore + 1) << "the export values are still handed over";
    EXPECT_EQ(MarventTestPeer::Curve::exportValues(control).m_tr, 10);

    // A reset in Ixo mode selects the chosen type's newest firmware for the value lists.
    MarventCurvePeer::InitPageKennlinie(control);
    ASSERT_FALSE(lookup.versionsSet.isEmpty());
    EXPECT_EQ(lookup.versionsSet.last(), QStringLiteral("max-of-QJ3-250"));

    // Without a chosen type: empty chart, every row shown without units.
    MarventCurvePeer::selectType(control, QString(), 0);
    MarventCurvePeer::UpdatePageKennlinie(control);
    EXPECT_FALSE(chart().slotEnabled(0));
    for (int i = 16; i <= 22; ++i)
        EXPECT_FALSE(row(i)->isHidden()) << i;
    EXPECT_EQ(messages.count(), 0);
}

// The chosen type's earth-fault rows are shown while the type selection says its breaker carries
// the module.
TEST_F(IxoCurvePage, TheEarthFaultRowsFollowTheModuleBox)
{
    lookup.types[QStringLiteral("Idn")] = QStringLiteral("x");
    lookup.types[QStringLiteral("Tvdn")] = QStringLiteral("x");
    for (bool module : {true, false, true}) {
        SCOPED_TRACE(module);
        MarventCurvePeer::setModule(control, module);
        MarventCurvePeer::InitPageKennlinie(control);
        EXPECT_EQ(row(18)->isHidden(), !module);
        EXPECT_EQ(row(21)->isHidden(), !module);
        EXPECT_FALSE(row(19)->isHidden());
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(CurvePage, BothPagesAreReachableInTheIxoTree)
{
    control.ChangeDevice(Marvent::DeviceIxo);
    auto* tree = control.findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items << *it;
    tree->setCurrentItem(items[4]);
    EXPECT_EQ(control.lastFrame(), 14);
    tree->setCurrentItem(items[5]);
    EXPECT_EQ(control.lastFrame(), 15);
    EXPECT_FALSE(control.findChild<QGroupBox*>(QStringLiteral("fr_Kyr_15"))->isHidden());
}

TEST_F(IxoCurvePage, PictureOfTheCurveAndTheSliderPage)
{
    control.ChangeLanguage(1);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control, 60000));
    auto* tree = control.findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items << *it;
    // The first show put the record to zero: set the sliders as an upload would.
    MarventCurvePeer::selectType(control, QStringLiteral("QJ3-250"), 250);
    control.findChild<QWidget*>(QStringLiteral("ctlIxoLSIr"))->findChild<QSlider*>()->setValue(13 - 4);
    for (auto [name, index] : {std::pair{"ctlIxoLSParam_0", 3}, {"ctlIxoLSParam_1", 2}, {"ctlIxoLSParam_6", 5}, {"ctlIxoLSParam_4", 1}}) {
        QSlider* s = control.findChild<QWidget*>(QLatin1String(name))->findChild<QSlider*>();
        s->setValue(s->maximum() - index);
    }
    tree->setCurrentItem(items[4]);
    const QImage sliders = control.grab().toImage();
    const QString slidersPath = QDir::temp().filePath(QStringLiteral("main_control_ixolsparam.png"));
    EXPECT_TRUE(sliders.save(slidersPath));
    std::printf("picture: %s\n", qPrintable(slidersPath));
    tree->setCurrentItem(items[5]);
    EXPECT_TRUE(chart().slotEnabled(0));
    const QImage curve = control.grab().toImage();
    EXPECT_FALSE(curve.allGray());
    const QString curvePath = QDir::temp().filePath(QStringLiteral("main_control_curve.png"));
    EXPECT_TRUE(curve.save(curvePath));
    std::printf("picture: %s\n", qPrintable(curvePath));
}

// ---------------------------------------------------------------------------------------------
// Printing

int pdfPages(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    return int(data.count("/Type /Page") - data.count("/Type /Pages"));
}

TEST_F(CurvePage, EachCopyIsAOnePageJobOfItsOwn)
{
    QTemporaryDir dir;
    const QString chosen = showCurveToPrint(dir);
    MarventCurvePeer::print(control, [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(chosen);
        printer.setCopyCount(2);
        return true;
    });
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(pdfPages(chosen), 1);
    EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("curve_2.pdf"))), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("curve_3.pdf"))));

    // Cancelled: nothing printed, nothing said.
    const QString other = dir.filePath(QStringLiteral("cancelled.pdf"));
    MarventCurvePeer::print(control, [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(other);
        return false;
    });
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(messages.count(), 0);

    // A file that cannot be written is said by the print step, with the file (a print to a file
    // is a save).
    MarventCurvePeer::print(control, [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("missing/folder/curve.pdf")));
        return true;
    });
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.messages()[0].text.contains(dir.filePath(QStringLiteral("missing/folder/curve.pdf"))))
        << messages.messages()[0].text.toStdString();
}

} // namespace

namespace {

// With a print server that takes the connection and never answers, the print button never holds
// the window: the print system is asked off its thread, the dialog opens at once offering a PDF
// file (it says the server is being asked: no box), and the chart goes to it. (Asked on the
// window's thread, it waited minutes.)
TEST_F(CurvePage, APrintServerThatDoesNotAnswerNeverHoldsThePrint)
{
    QTemporaryDir dir;
    const QString chosen = showCurveToPrint(dir);
    const testsupport::ChildEnd end = testsupport::RunWithSilentPrintServer([&] {
        QPrinter::OutputFormat format = QPrinter::NativeFormat;
        MarventCurvePeer::print(control, [&](QPrinter& printer) {
            format = printer.outputFormat();
            printer.setOutputFileName(chosen);
            return true;
        });
        if (format != QPrinter::PdfFormat || pdfPages(chosen) != 1)
            return 1;
        return messages.count() != 0 ? 2 : 0;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: held past its time), status " << end.code;
}

} // namespace
