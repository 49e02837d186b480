// Every text of every page fits its box: the pages of both device modes in both shipped
// languages, filled with the widest values each box can be given, measured with each box's own
// font against the room inside it.

#include "breaker_data/cdatalayer.h"
#include "breaker_data/cycledecoder.h"
#include "device_db/kyrdevinfo.h"
#include "main_control/marvent.h"
#include "main_control/tests/fakes.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/ixoslidercontrol.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/textfit.h"
#include "texts/resourcetext.h"
#include "trip_curves/vkennlinien.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace maincontroltest;

namespace {

// The widest values the boxes of the pages are given.
//
// | what                              | widest value                  | why                                       |
// |-----------------------------------|-------------------------------|-------------------------------------------|
// | relative currents L1..N, earth    | 1507.69 % Ir (% In)           | a short circuit reads 15 times the setting |
// | absolute currents                 | 99999.99 A                    | five digits and two decimals ("##0.0#")   |
// | serial number                     | 16777215                      | the largest 24-bit number                 |
// | firmware versions                 | the widest text of a byte     | every byte the trip unit may send         |
// | module hardware version           | 255                           | one byte                                  |
// | type, standard, neutral, rated In | the widest of the database    | every type the shipped database knows     |
// | phase states                      | each of the five texts        | of the reference the device has           |
// | settings                          | every index of every type     | value lists of the shipped database       |
// | time line                         | 23:59:59 on 28 December       | the widest digits                         |
constexpr float kWidestRelative = 1507.69f;
constexpr float kWidestAbsolute = 99999.99f;
constexpr int32_t kWidestSerial = 16777215;
const QString kWidestModuleHw = QStringLiteral("255");
const QString kWidestDate = QStringLiteral("2026-12-28");
const QString kWidestTime = QStringLiteral("23:59:59");

// The widest of some texts in the application's font.
QString widest(const QStringList& texts)
{
    const QFontMetrics fm(QApplication::font());
    QString out;
    for (const QString& t : texts)
        if (out.isNull() || fm.horizontalAdvance(t) > fm.horizontalAdvance(out))
            out = t;
    return out;
}

QString widestFirmware()
{
    QStringList all;
    for (int b = 0; b < 256; ++b)
        all << firmwareText(uint8_t(b));
    return widest(all);
}

struct Language {
    const char* id;
    int16_t number;
};
constexpr Language kLanguages[] = {{"1033", 1033}, {"1031", 1031}};

// The shipped texts and device database behind a control, with a breaker data layer in demo mode
// that takes the records the test gives it as a trip unit's.
class ShippedPages {
public:
    ShippedPages(const Language& language, int16_t device)
    {
        texts.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrResourceText.xml"));
        texts.GetSupportedLanguages();
        texts.SelectLanguage2(QString::fromLatin1(language.id));
        languageId = QString::fromLatin1(language.id);
        db.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
        layer.setobKyrInfo(&db);
        layer.setDemoMode(true);
        ixo.m_lookup_override = &db;
        Ixo_ParameterType r;
        r.SWVersion = 88;
        ixo.m_param = r;
        control.setobKyrResText(&texts);
        control.setpDataLayer(&layer);
        control.setpDataLayerIxo(&ixo);
        control.ChangeDevice(device);
        control.ChangeLanguage(language.number);
        control.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&control, 60000));
    }
    ~ShippedPages() { control.setobKyrResText(nullptr); }

    QTreeWidget* tree() const { return control.findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr")); }
    QList<QTreeWidgetItem*> pages() const
    {
        QList<QTreeWidgetItem*> out;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it)
            out << *it;
        return out;
    }
    // The texts of the page of a tree item that do not fit, each with the page's caption.
    QStringList cutTextsOf(QTreeWidgetItem* page)
    {
        tree()->setCurrentItem(page);
        QCoreApplication::processEvents();
        // For a look: KESTAVO_SAVE_PICTURES=<folder> keeps a picture of every page.
        if (const QByteArray folder = qgetenv("KESTAVO_SAVE_PICTURES"); !folder.isEmpty())
            control.grab().save(QStringLiteral("%1/%2-%3-%4.png")
                                    .arg(QString::fromLocal8Bit(folder), languageId)
                                    .arg(control.device())
                                    .arg(page->text(0).replace(QLatin1Char(' '), QLatin1Char('_'))));
        QStringList out;
        for (const QString& cut : testsupport::cutTexts(&control))
            out << page->text(0) + QStringLiteral(": ") + cut;
        return out;
    }

    // A trip unit of this type reporting the widest values; settings at the given index of each
    // value list (held at the list's end).
    void feedBreaker(const QString& type, int settingIndex, const QString& phaseCode)
    {
        DeviceDataType d;
        d.strBaugruppe = type;
        // A new serial number makes the data layer take the whole simulated breaker again.
        d.Seriennummer = layer.DeviceData().Seriennummer == kWidestSerial ? kWidestSerial - 1 : kWidestSerial;
        d.VersionLS_SW = widestFirmware();
        d.VersionModul_SW = widestFirmware();
        d.VersionModul_HW = kWidestModuleHw;
        d.ModulTyp = QStringLiteral("1");
        d.Iu = int16_t(db.GetDevParam(type, QStringLiteral("Nennstrom")).toInt());
        d.strGeraet = db.GetDevParam(type, QStringLiteral("Norm"));
        d.strNullstrom = db.GetDevParam(type, QStringLiteral("Nullleiter"));
        d.Polzahl = 4;
        d.bMitModul = true;
        d.bMitIdnModul = true;
        d.strGeraetetyp = QStringLiteral("1");
        layer.demo().setDemoDeviceData(d);

        auto index = [&](const char* name) {
            const int max = db.GetMax(type, QString::fromLatin1(name)).toInt();
            return uint8_t(std::clamp(settingIndex, 0, std::max(max, 0)));
        };
        ParameterType p;
        p.Ir = index("Ir");
        p.Ii = index("Ii");
        p.Isd = index("Isd");
        p.Idn = index("Idn");
        p.Tr = index("Tr");
        p.Tsd = index("Tsd");
        p.Tvdn = index("Tvdn");
        p.ParamByte = 3;
        layer.demo().setDemoAktParam(p);

        LS_DataType a;
        a.DatenVorhanden = true;
        a.Datum = kWidestDate;
        a.Uhrzeit = kWidestTime;
        layer.demo().setDemoAktDaten(a);
        LS_DataValType v;
        for (float* rel : {&v.IEff1rel, &v.IEff2rel, &v.IEff3rel, &v.IEff4rel, &v.IdnEffrel, &v.Imaxrel})
            *rel = kWidestRelative;
        for (float* abs : {&v.IEff1abs, &v.IEff2abs, &v.IEff3abs, &v.IEff4abs, &v.IdnEffabs, &v.Imaxabs})
            *abs = kWidestAbsolute;
        StatusValType& s = v.Status_Val;
        s.bIi = s.bIsd = s.bIr = s.bIdn = s.bI2T = s.Com = s.Temp = s.HWErr = true;
        s.Ueberl1 = s.Ueberl2 = s.Lastwng = s.Unsymm = true;
        s.Phase1 = s.Phase2 = s.Phase3 = s.Phase4 = phaseCode;
        layer.demo().setDemoAktDatenVal(v);
        layer.NewData();

        // Ten diagnosis records alike.
        DiagnoseType diag;
        DiagnoseValType diagVal;
        for (int i = 0; i <= 9; ++i) {
            diag.Nr[i].DatenVorhanden = true;
            diag.Nr[i].Datum = kWidestDate;
            diag.Nr[i].Uhrzeit = kWidestTime;
            diag.Nr[i].Params = p;
            diagVal.Nr[i].Status_Val = s;
            diagVal.Nr[i].Params_Val = layer.AktParamVal();
        }
        diag.Schaltspiele = 255;
        layer.setDiagnose(diag);
        layer.setDiagnoseVal(diagVal);
    }

    // Chooses an Ixo breaker type on the type-selection page, with the earth-fault module.
    bool chooseIxoType(const QString& type)
    {
        for (QRadioButton* option : control.findChildren<QRadioButton*>()) {
            if (!option->objectName().startsWith(QLatin1String("optBG_")))
                continue;
            option->click();
            auto* list = control.findChild<QListWidget*>(QStringLiteral("lstTypen"));
            const QList<QListWidgetItem*> found = list->findItems(type, Qt::MatchExactly);
            if (found.isEmpty())
                continue;
            list->setCurrentItem(found.first());
            control.findChild<QPushButton*>(QStringLiteral("cmdSetNewType"))->click();
            auto* module = control.findChild<QCheckBox*>(QStringLiteral("chkMitIdnModul"));
            if (module->isEnabled() && !module->isChecked())
                module->click();
            return true;
        }
        return false;
    }
    // Every type the type-selection page offers.
    QStringList ixoTypes()
    {
        QStringList out;
        for (QRadioButton* option : control.findChildren<QRadioButton*>()) {
            if (!option->objectName().startsWith(QLatin1String("optBG_")))
                continue;
            option->click();
            auto* list = control.findChild<QListWidget*>(QStringLiteral("lstTypen"));
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
        }
        return out;
    }

    testsupport::MessageRecorder messages;
    QString languageId;
    CResourceText texts;
    KyrDevInfo db;
    FakeDataLayer layer;
    FakeDataLayerIxo ixo;
    Marvent control;
};

QString widestDeviceName(KyrDevInfo& db)
{
    return widest(db.GetDevices());
}

std::string joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

QStringList listed(const QMap<QString, QString>& cuts)
{
    QStringList out;
    for (auto it = cuts.cbegin(); it != cuts.cend(); ++it)
        out << it.key() + QStringLiteral(" (") + it.value() + QLatin1Char(')');
    return out;
}

// Every page of both modes in both languages, with the widest identification, currents, phase
// states, time line and diagnosis records.
TEST(TextFit, EveryPageHoldsItsWidestValuesInBothModesAndLanguages)
{
    for (const Language& language : kLanguages) {
        for (int16_t device : {int16_t(Marvent::DeviceBreaker), int16_t(Marvent::DeviceIxo)}) {
            SCOPED_TRACE(std::string(language.id) + (device == Marvent::DeviceBreaker ? " breaker" : " Ixo"));
            ShippedPages shipped(language, device);
            const QString type = widestDeviceName(shipped.db);
            QSet<QString> cuts;
            for (int phase = 0; phase <= 4; ++phase) {
                shipped.feedBreaker(type, 12, QString::number(phase));
                if (device == Marvent::DeviceIxo) {
                    EXPECT_TRUE(shipped.chooseIxoType(type)) << type.toStdString();
                }
                const QList<QTreeWidgetItem*> pages = shipped.pages();
                EXPECT_GE(pages.size(), 5);
                for (QTreeWidgetItem* page : pages)
                    for (const QString& cut : shipped.cutTextsOf(page))
                        cuts.insert(cut);
                // The legend of the trip curve names the plant-identifier field whole while the
                // comment holds none.
                QString field = shipped.texts.GetResourceText(QStringLiteral("KyrIxoControl"), 48);
                field.remove(QLatin1Char(':'));
                const auto* chart = shipped.control.findChild<VKennlinien*>(QStringLiteral("Kennlinien1"));
                ASSERT_NE(chart, nullptr);
                if (chart->titel() != QLatin1Char('<') + field + QLatin1Char('>'))
                    cuts.insert(QStringLiteral("Kennlinien1 legend heading \"%1\"").arg(chart->titel()));
            }
            QStringList sorted = cuts.values();
            sorted.sort();
            EXPECT_TRUE(sorted.isEmpty()) << joined(sorted);
            for (const auto& m : shipped.messages.messages())
                ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
        }
    }
}

// The settings pages show every value of every type's value lists with its absolute value: each
// breaker type of the shipped database, every index, in both languages. Types whose settings read
// alike are looked at once.
TEST(TextFit, EverySettingOfEveryBreakerTypeFitsItsBox)
{
    const std::array<const char*, 7> names{"Ii", "Isd", "Idn", "Ir", "Tsd", "Tvdn", "Tr"};
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.id);
        ShippedPages shipped(language, Marvent::DeviceBreaker);
        KyrDevInfo& db = shipped.db;
        QSet<QString> seen;
        QMap<QString, QString> cuts;  // each cut once, with the first place it showed
        const QStringList frames{QStringLiteral("fr_Kyr_4"), QStringLiteral("fr_Kyr_5"), QStringLiteral("fr_Kyr_15")};
        for (const QString& type : db.GetDevices()) {
            // What the pages show of a type: its rated current and its value lists.
            QString signature = db.GetDevParam(type, QStringLiteral("Nennstrom"));
            int top = 0;
            for (const char* name : names) {
                const QString n = QString::fromLatin1(name);
                const int max = db.GetMax(type, n).toInt();
                top = std::max(top, max);
                signature += QLatin1Char('|') + db.GetDepends(type, n) + db.GetUnit(type, n) + db.GetType(type, n);
                for (int i = 0; i <= max; ++i)
                    signature += QLatin1Char(',') + db.GetValue(type, n, QString::number(i));
            }
            if (seen.contains(signature))
                continue;
            seen.insert(signature);
            for (int index = 0; index <= top; ++index) {
                shipped.feedBreaker(type, index, QStringLiteral("0"));
                for (const QString& frame : frames)
                    for (const QString& cut : testsupport::cutTexts(shipped.control.findChild<QWidget*>(frame)))
                        if (!cuts.contains(cut))
                            cuts.insert(cut, QStringLiteral("%1 at index %2").arg(type).arg(index));
            }
        }
        EXPECT_GT(seen.size(), 3);
        EXPECT_TRUE(cuts.isEmpty()) << joined(listed(cuts));
        for (const auto& m : shipped.messages.messages())
            ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
    }
}

// The Ixo page of breaker parameters: its titles, legends and the absolute value under each
// slider at every position, for every type the type selection offers, in both languages.
TEST(TextFit, EveryIxoBreakerTypeFitsTheBreakerParameterPage)
{
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.id);
        ShippedPages shipped(language, Marvent::DeviceIxo);
        QWidget* page = shipped.control.findChild<QWidget*>(QStringLiteral("fr_Kyr_14"));
        ASSERT_NE(page, nullptr);
        QList<IxoSliderControl*> sliders;
        for (const char* name : {"ctlIxoLSIr", "ctlIxoLSParam_0", "ctlIxoLSParam_1", "ctlIxoLSParam_2", "ctlIxoLSParam_4",
                                 "ctlIxoLSParam_5", "ctlIxoLSParam_6"})
            sliders << shipped.control.findChild<IxoSliderControl*>(QLatin1String(name));
        ASSERT_FALSE(sliders.contains(nullptr));
        QMap<QString, QString> cuts;  // each cut once, with the first place it showed
        auto check = [&](const QString& where) {
            for (const QString& cut : testsupport::cutTexts(page))
                if (!cuts.contains(cut))
                    cuts.insert(cut, where);
        };
        check(QStringLiteral("no type"));
        const QStringList types = shipped.ixoTypes();
        EXPECT_GT(types.size(), 3);
        for (const QString& type : types) {
            ASSERT_TRUE(shipped.chooseIxoType(type)) << type.toStdString();
            // Every slider at every position; Ir at each of its positions under the others'.
            for (int k = 0; k <= 13; ++k) {
                for (IxoSliderControl* slider : sliders) {
                    if (slider->isFixed())
                        continue;
                    slider->slider()->setValue(slider->slider()->maximum() - std::min(k, slider->slider()->maximum()));
                }
                check(QStringLiteral("%1 at position %2").arg(type).arg(k));
            }
        }
        EXPECT_TRUE(cuts.isEmpty()) << joined(listed(cuts));
        for (const auto& m : shipped.messages.messages())
            ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
    }
}

} // namespace
