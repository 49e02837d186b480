// The Ixo breaker type selection (filters, summary, taking a type over and back) and the inputs
// and outputs control of the control-functions page.

#include "device_db/kyrdevinfo.h"
#include "interfaces/ixoprojectdata.h"
#include "main_control/controltexts.h"
#include "main_control/exportpanel.h"
#include "main_control/identificationpage.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixoiosettings.h"
#include "main_control/ixomotorpage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/ixorecord.h"
#include "main_control/pageevents.h"
#include "main_control/tripcurvepage.h"
#include "main_control/marvent.h"
#include "main_control/tests/marventtestpeer.h"
#include "main_control/tests/fakes.h"
#include "param_controls/ixoslidercontrol.h"
#include "param_controls/tooltipclass.h"
#include "testsupport/messagerecorder.h"
#include "texts/resourcetext.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace maincontroltest;

// Static accessors that reach into the Marvent's type selection page and motor page through
// c.page<T>(). The tests can then read the page's choice, its firmware text and the inputs and
// outputs control directly, instead of only through widgets.
struct MarventTestPeer::TypeSel {
    // The name in the page's current choice. After the K111 entry is taken, the tests expect
    // "unknown" here.
    static const QString& type(const Marvent& c) { return c.page<IxoTypeSelPage>()->choice().name; }
    // The firmware the page keeps for the chosen type. For the entry listed with a range,
    // ATypeWithFirmwareRangesIsFoundAgain expects the range's upper version, "1.7.7", which is
    // TypeLookup::getMaxFW's answer.
    static const QString& typeFW(const Marvent& c) { return c.page<IxoTypeSelPage>()->m_strKyrTypeFW; }
    static bool chosen(const Marvent& c) { return c.page<IxoTypeSelPage>()->choice().selected; }
    // Set_KyrType takes the type back from the Ixo data layer's device record.
    // TheRecordGivesTheChoiceBack expects true for a record that names a type and false for a
    // default-constructed record.
    static bool setKyrType(Marvent& c) { return c.page<IxoTypeSelPage>()->Set_KyrType(); }
    // Runs the page update without going through a page switch. The tests use it to see the chosen
    // entry selected again after a filter has moved the selection.
    static void updatePage(Marvent& c) { c.page<IxoTypeSelPage>()->UpdatePageTypSelect(); }
    // The page's own earth-fault flag. chosenModule below reads the same flag from the choice, and
    // the tests check that the two agree.
    static bool module(const Marvent& c) { return c.page<IxoTypeSelPage>()->MitIdnModul(); }
    static bool chosenModule(const Marvent& c) { return c.page<IxoTypeSelPage>()->choice().earthFaultModule; }
    // Dereferences the motor page's inputs and outputs control. The control-functions page's check
    // boxes drive this same object.
    static IxoIOSettings& io(Marvent& c) { return *c.page<IxoMotorPage>()->m_ctlIxo_IOSettings; }
    static const IxoTypeSelPage& page(const Marvent& c) { return *c.page<IxoTypeSelPage>(); }
    // The control's Ixo record, which keeps the chosen type for every page.
    static IxoRecord& record(const Marvent& c) { return c.ixoRecord(); }
};
using MarventTypeSelPeer = MarventTestPeer::TypeSel;

namespace {

// A device database of seven types whose designations carry the codes the summary reads; one
// type has two firmware ranges and is listed with its range.
class TypeLookup : public testsupport::NullDeviceLookup {
public:
    // One type of the table. GetDevParam hands the text fields out under the keys mapped below,
    // and idn makes GetType report an earth-fault setting for the type.
    struct Dev {
        const char* name;
        const char* bg;
        const char* norm;
        const char* pole;
        const char* eb;
        const char* in;
        bool idn;
    };
    // GetDevices lists only this type with kRange appended. The two spaces before "V" in kRange
    // are what plain() cuts at.
    static constexpr const char* kRanged = "K4-800-4-QP";
    static constexpr const char* kRange = "  V1.0.0-V1.7.7";
    std::vector<Dev> devs{
        {"K2-160-QJ", "2", "IEC 60947-2", "3", "QJ", "160", false},
        {"K2-160-4-QK", "2", "IEC 60947-2", "4", "QK", "160", true},
        {"K2-250-NA-QJX", "2", "UL/CSA 489", "3", "QJX", "250", false},
        {"K3-630-4-QP/60", "3", "IEC 60947-2", "4", "QP", "630", true},
        {"K3-630-CNA-QPX", "3", "UL/CSA 489", "3", "QPX", "630", true},
        {"K4-1600-NA-4-QW/0", "4", "UL/CSA 489", "4", "QW", "1600", true},
        {kRanged, "4", "IEC 60947-2", "4", "QP", "800", true},
    };
    // Each SetTUVersion argument in call order, so a test can read the firmware the page set last.
    QStringList versionsSet;

    // Strips a firmware range, so that a listed name and a bare name find the same Dev. Example:
    // in "K4-800-4-QP  V1.0.0-V1.7.7" indexOf finds the marker at 11, and left(11) gives
    // "K4-800-4-QP".
    static QString plain(const QString& name)
    {
        const int cut = name.indexOf(QStringLiteral("  V"));
        // A name without the two-space marker comes back unchanged; a single space before "V" is
        // not cut.
        return cut < 0 ? name : name.left(cut);
    }
    // Linear search over devs comparing plain names. It gives null for "unknown" and any other
    // name not in the table, and the pointer stays valid only while devs is not changed.
    const Dev* find(const QString& name) const
    {
        for (const Dev& d : devs)
            if (plain(name) == QLatin1String(d.name))
                return &d;
        return nullptr;
    }
    QStringList GetDevices() override
    {
        // "unknown" comes first, then the seven types in table order. The filter test's full list
        // shows the page drops "unknown" and adds the K111 entry.
        QStringList l{QStringLiteral("unknown")};
        for (const Dev& d : devs)
            l << QString::fromLatin1(d.name) + (QLatin1String(d.name) == QLatin1String(kRanged) ? QLatin1String(kRange) : QLatin1String(""));
        return l;
    }
    // Unknown types and unknown keys both give an empty QString.
    QString GetDevParam(const QString& name, const QString& key) override
    {
        const Dev* d = find(name);
        if (!d)
            return {};
        const std::map<QString, const char*> m{{"Baugroesse", d->bg}, {"Norm", d->norm}, {"Pole", d->pole},
                                               {"Einsatzbereich", d->eb}, {"Nennstrom", d->in}};
        const auto it = m.find(key);
        return it == m.end() ? QString() : QString::fromLatin1(it->second);
    }
    // Answers "I" only for the Idn setting of a type whose idn is true. Five of the seven types
    // have idn set; every other setting gets an empty string.
    QString GetType(const QString& name, const QString& setting) override
    {
        const Dev* d = find(name);
        return d && d->idn && setting == QLatin1String("Idn") ? QStringLiteral("I") : QString();
    }
    QString getMaxFW(const QString& name) override
    {
        // The ranged type's maximum is the upper end of its listed range; all other types answer
        // 1.3.7.
        return plain(name) == QLatin1String(kRanged) ? QStringLiteral("1.7.7") : QStringLiteral("1.3.7");
    }
    // Only the ranged type at 1.7.7 gets its listed name with the range back, which lets the page
    // match the list entry and store the long name. Any other pair returns the name as given.
    QString getLongTypeStr(const QString& name, const QString& fw) override
    {
        if (plain(name) == QLatin1String(kRanged) && fw == QLatin1String("1.7.7"))
            return QLatin1String(kRanged) + QLatin1String(kRange);
        return name;
    }
    // Always reports success with 0 and only records the version.
    int32_t SetTUVersion(const QString& v) override
    {
        versionsSet << v;
        return 0;
    }
};

// A Marvent in Ixo mode on TypeLookup. The lookup goes into both data layers, and the texts and
// layers go into the control before ChangeDevice. The message recorder is cleared at the end, so
// only messages raised by a test body count.
class TypeSelection : public ::testing::Test {
protected:
    TypeSelection()
    {
        layer.setobKyrInfo(&lookup);
        ixo.m_lookup_override = &lookup;
        control.setobKyrResText(&texts);
        control.setpDataLayer(&layer);
        control.setpDataLayerIxo(&ixo);
        control.ChangeDevice(Marvent::DeviceIxo);
        control.ChangeLanguage(1);
        messages.clear();
    }
    // The body runs before any member is destroyed, so the text object is detached while the
    // control still exists.
    ~TypeSelection() override { control.setobKyrResText(nullptr); }

    // Searches all of the control's descendants by object name. EXPECT_NE records the missing name
    // as a failure and the test goes on.
    template <typename T>
    T* child(const QString& name)
    {
        T* w = control.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QListWidget* typeList() { return child<QListWidget>(QStringLiteral("lstTypen")); }
    QListWidget* summaryList() { return child<QListWidget>(QStringLiteral("lstSelectedType")); }
    QCheckBox* moduleBox() { return child<QCheckBox>(QStringLiteral("chkMitIdnModul")); }
    // The item texts in row order, which is the order the tests compare.
    static QStringList entries(QListWidget* l)
    {
        QStringList s;
        for (int i = 0; i < l->count(); ++i)
            s << l->item(i)->text();
        return s;
    }
    QStringList summary() { return entries(summaryList()); }
    // Selects a list entry and takes it over with "Set".
    void take(const QString& entry)
    {
        const auto found = typeList()->findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << entry.toStdString();
        typeList()->setCurrentItem(found[0]);
        child<QPushButton>(QStringLiteral("cmdSetNewType"))->click();
    }
    void clickOption(const QString& name) { child<QRadioButton>(name)->click(); }
    // cmdDelete resets the filters and selects the last row. ATypeWithFirmwareRangesIsFoundAgain
    // shows that the choice, summary and record stay.
    void reset() { child<QPushButton>(QStringLiteral("cmdDelete"))->click(); }

    testsupport::MessageRecorder messages;
    FakeTexts texts;
    TypeLookup lookup;
    FakeDataLayer layer;
    FakeDataLayerIxo ixo;
    Marvent control;
};

TEST_F(TypeSelection, TheFiltersNarrowTheTypeList)
{
    // The list shows the ranged type only with its range appended, so the expected lists use the
    // long name.
    const QString ranged = QLatin1String(TypeLookup::kRanged) + QLatin1String(TypeLookup::kRange);
    struct Case {
        QStringList options;  // clicked after a reset
        QStringList types;    // the list, sorted
    };
    const std::vector<Case> cases{
        // No filter: every type but "unknown", and the no-type entry.
        {{},
         {"K111", "K2-160-4-QK", "K2-160-QJ", "K2-250-NA-QJX", "K3-630-4-QP/60", "K3-630-CNA-QPX", "K4-1600-NA-4-QW/0",
          ranged}},
        {{"optBG_1"}, {"K2-160-4-QK", "K2-160-QJ", "K2-250-NA-QJX"}},
        // The standard is a prefix test: "IEC" takes "IEC 60947-2".
        {{"optNorm_0"}, {"K2-160-4-QK", "K2-160-QJ", "K3-630-4-QP/60", ranged}},
        {{"optNorm_1", "optPol_1"}, {"K4-1600-NA-4-QW/0"}},
        // The application is an exact test: "QP" is no "QPX".
        {{"optEinsatzbereich_2"}, {"K3-630-4-QP/60", ranged}},
        {{"optEinsatzbereich_5", "optBG_2"}, {"K3-630-CNA-QPX"}},
        // A later choice in the same group replaces the earlier one.
        {{"optPol_0", "optPol_1", "optBG_3"}, {"K4-1600-NA-4-QW/0", ranged}},
        // Nothing passes: only the no-type entry.
        {{"optBG_3", "optEinsatzbereich_0"}, {"K111"}},
    };
    // Each case starts from a reset, so options from the previous case do not narrow this one.
    // Example: optNorm_1 then optPol_1 leaves only the UL type with "4" poles, K4-1600-NA-4-QW/0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(',').toStdString());
        reset();
        for (const QString& o : c.options)
            clickOption(o);
        EXPECT_EQ(entries(typeList()), c.types);
        // An option refills the list with its first entry selected; the reset selects the last.
        EXPECT_EQ(typeList()->currentRow(), c.options.isEmpty() ? typeList()->count() - 1 : 0);
    }
    // No message box may come up while filtering, including for the case where no type passes.
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(TypeSelection, TheSummaryDescribesTheChosenType)
{
    struct Case {
        QString type;
        bool tickModule;
        QStringList lines;
        bool moduleEnabled;
        bool moduleInRecord;
    };
    // The expected lines are the summary rows in order. Row 1 holds the frame size after "K120 ",
    // and row 5 holds the rated current in the form "In= <n> A".
    const std::vector<Case> cases{
        {"K2-160-QJ", false, {"K2-160-QJ", "K120 2", "K6", "K10", "K101", "In= 160 A", ""}, false, false},
        // Frame size 2 carries no earth-fault module: the tick is undone.
        {"K2-160-4-QK", true, {"K2-160-4-QK", "K120 2", "K6", "K11", "K720", "In= 160 A", "K110"}, true, false},
        {"K3-630-4-QP/60", true, {"K3-630-4-QP/60", "K120 3 K5", "K6", "K11", "K721", "In= 630 A", "K109"}, true, true},
        {"K3-630-CNA-QPX", false, {"K3-630-CNA-QPX", "K120 3", "K7", "K10", "K552", "In= 630 A", ""}, true, false},
        {"K2-250-NA-QJX", false, {"K2-250-NA-QJX", "K120 2", "K7", "K10", "K550", "In= 250 A", ""}, false, false},
        {"K4-1600-NA-4-QW/0", true, {"K4-1600-NA-4-QW/0", "K120 4 K5", "K7", "K11", "K551", "In= 1600 A", "K108"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        reset();
        // The reset keeps the box as the last case left it, so it is unticked here before each
        // type is taken.
        if (moduleBox()->isChecked())
            moduleBox()->click();
        take(c.type);
        // Ticked only after the take, because taking a type sets the box state itself.
        if (c.tickModule)
            moduleBox()->click();
        EXPECT_EQ(summary(), c.lines);
        EXPECT_EQ(moduleBox()->isEnabled(), c.moduleEnabled);
        EXPECT_EQ(moduleBox()->isChecked(), c.moduleInRecord);
        EXPECT_EQ(MarventTypeSelPeer::chosenModule(control), c.moduleInRecord) << "the chosen type carries the box's module";
        // The type, the module flag, Iu and the frame size must all have reached the Ixo data
        // layer's device record.
        const IxoDeviceDataType d = ixo.DeviceData();
        EXPECT_EQ(d.strBaugruppe, c.type);
        EXPECT_EQ(d.bMitIdnModul, c.moduleInRecord);
        // Iu is derived from the summary. "In= 160 A".mid(4) gives "160 A", and chopped(2) gives
        // "160".
        EXPECT_EQ(d.Iu, c.lines[5].mid(4).chopped(2).toInt());
        // "K120 2".mid(5, 1) gives "2", which is the frame size that must be stored as Baugroesse.
        EXPECT_EQ(d.Baugroesse, c.lines[1].mid(5, 1).toInt());
        EXPECT_TRUE(MarventTypeSelPeer::chosen(control));
        auto* label = child<QLabel>(QStringLiteral("lblKyrTyp_1"));
        EXPECT_FALSE(label->isHidden());
        EXPECT_EQ(label->text(), c.type);
    }
    EXPECT_EQ(messages.count(), 0);
}

// The earth-fault module box shows and hides the earth-fault setting of the Ixo page of breaker
// parameters at once.
TEST_F(TypeSelection, TheModuleBoxShowsTheEarthFaultSetting)
{
    // Per the test's heading, ctlIxoLSParam_2 is the earth-fault setting's slider on the breaker
    // parameter page.
    auto* idn = child<IxoSliderControl>(QStringLiteral("ctlIxoLSParam_2"));
    // The setting counts as shown when the slider's frLeer frame is hidden.
    const auto shown = [&] { return idn->findChild<QFrame*>(QStringLiteral("frLeer"))->isHidden(); };
    // This type has idn set, so the box is enabled, but it starts unticked.
    take(QStringLiteral("K3-630-4-QP/60"));
    ASSERT_FALSE(moduleBox()->isChecked());
    EXPECT_FALSE(shown());
    moduleBox()->click();
    EXPECT_TRUE(shown());
    EXPECT_TRUE(MarventTypeSelPeer::chosenModule(control));
    moduleBox()->click();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(MarventTypeSelPeer::chosenModule(control));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(TypeSelection, EnterAndADoubleClickTakeATypeOver)
{
    // Return on the list takes the current entry over, the same as clicking Set.
    typeList()->setCurrentItem(typeList()->findItems(QStringLiteral("K2-160-QJ"), Qt::MatchExactly).value(0));
    QTest::keyClick(typeList(), Qt::Key_Return);
    EXPECT_EQ(MarventTypeSelPeer::type(control), QStringLiteral("K2-160-QJ"));
    QListWidgetItem* item = typeList()->findItems(QStringLiteral("K2-250-NA-QJX"), Qt::MatchExactly).value(0);
    typeList()->setCurrentItem(item);
    // The signal is emitted directly instead of simulating two clicks. Only the handler connected
    // to itemDoubleClicked matters here.
    emit typeList()->itemDoubleClicked(item);
    EXPECT_EQ(MarventTypeSelPeer::type(control), QStringLiteral("K2-250-NA-QJX"));
    // A plain click only selects.
    typeList()->setCurrentRow(0);
    EXPECT_EQ(MarventTypeSelPeer::type(control), QStringLiteral("K2-250-NA-QJX"));
}

TEST_F(TypeSelection, TheNoTypeEntryClearsTheChoice)
{
    take(QStringLiteral("K3-630-4-QP/60"));
    // K111 is taken after a real type, so the test sees the choice cleared, not merely never set.
    take(QStringLiteral("K111"));
    EXPECT_EQ(MarventTypeSelPeer::type(control), QStringLiteral("unknown"));
    EXPECT_FALSE(MarventTypeSelPeer::chosen(control));
    // The whole device record goes back to its default-constructed value, including Iu and
    // Baugroesse.
    EXPECT_EQ(ixo.DeviceData(), IxoDeviceDataType{});
    EXPECT_EQ(summary(), QStringList{"K111"});
    // Labels 0, 1 and 7 are all hidden and emptied; label 7 is the one TheRecordGivesTheChoiceBack
    // reads after a type is restored.
    for (int i : {0, 1, 7}) {
        auto* label = child<QLabel>(QStringLiteral("lblKyrTyp_%1").arg(i));
        EXPECT_TRUE(label->isHidden());
        EXPECT_TRUE(label->text().isEmpty());
    }
}

TEST_F(TypeSelection, ATypeWithFirmwareRangesIsFoundAgain)
{
    const QString ranged = QLatin1String(TypeLookup::kRanged) + QLatin1String(TypeLookup::kRange);
    // The page cuts the range off for the choice's name, asks getMaxFW for the firmware and passes
    // that firmware to SetTUVersion. It stores the long name that getLongTypeStr gives for that
    // firmware.
    take(ranged);
    EXPECT_EQ(MarventTypeSelPeer::type(control), QLatin1String(TypeLookup::kRanged));
    EXPECT_EQ(MarventTypeSelPeer::typeFW(control), QStringLiteral("1.7.7"));
    EXPECT_EQ(lookup.versionsSet.last(), QStringLiteral("1.7.7"));
    EXPECT_EQ(ixo.DeviceData().strBaugruppe, ranged);
    EXPECT_EQ(summary().first(), ranged);

    // Another filter moves the selection; showing the page again finds the chosen entry.
    clickOption(QStringLiteral("optNorm_0"));
    typeList()->setCurrentRow(0);
    // The page update finds the chosen entry by its long listed name, not by the plain name in the
    // choice.
    MarventTypeSelPeer::updatePage(control);
    EXPECT_EQ(typeList()->currentItem()->text(), ranged);

    // The reset keeps the choice, the summary and the record.
    const IxoDeviceDataType before = ixo.DeviceData();
    reset();
    // The reset selects the last row and does not write the device record.
    EXPECT_EQ(typeList()->currentRow(), typeList()->count() - 1);
    EXPECT_EQ(summary().first(), ranged);
    EXPECT_EQ(ixo.DeviceData(), before);
}

TEST_F(TypeSelection, EachChangeOfTheChoiceIsAnnouncedWholeAndTheRecordHoldsIt)
{
    QList<IxoTypeChoice> announced;
    // Declared after announced, so it is destroyed first. That ends the connection before the list
    // its lambda appends to goes away.
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(&MarventTypeSelPeer::record(control), &IxoRecord::typeChanged, &listening,
                     [&](const IxoTypeChoice& choice) { announced << choice; });
    take(QStringLiteral("K3-630-4-QP/60"));
    // Ticking the module is a change of the choice too, so the last announcement must already
    // carry earthFaultModule.
    moduleBox()->click();
    const IxoTypeChoice chosen = MarventTypeSelPeer::page(control).choice();
    EXPECT_TRUE(chosen.selected);
    EXPECT_EQ(chosen.name, QStringLiteral("K3-630-4-QP/60"));
    EXPECT_TRUE(chosen.earthFaultModule);
    // Asserted before last(), which needs at least one announcement.
    ASSERT_FALSE(announced.isEmpty());
    EXPECT_EQ(announced.last(), chosen);
    // The Ixo record holds the choice as announced, and other pages read it from there.
    EXPECT_EQ(MarventTypeSelPeer::record(control).type(), chosen);

    // No type: the record holds that too.
    take(QStringLiteral("K111"));
    EXPECT_FALSE(announced.last().selected);
    EXPECT_EQ(MarventTypeSelPeer::record(control).type(), announced.last());
}

TEST_F(TypeSelection, TheRecordGivesTheChoiceBack)
{
    take(QStringLiteral("K3-630-4-QP/60"));
    moduleBox()->click();
    const IxoDeviceDataType record = ixo.DeviceData();
    const QStringList lines = summary();
    ASSERT_TRUE(record.bMitIdnModul);

    // Another choice, then the stored record (as a loaded project brings it).
    take(QStringLiteral("K2-160-QJ"));
    IxoDeviceDataType loaded = record;
    // A serial number the page does not set, so a record written back by Set_KyrType would differ
    // from loaded.
    loaded.Seriennummer = 4711;  // a record written back would lose this
    ixo.m_device = loaded;
    // Set_KyrType reads the record placed in m_device, not the page's last choice, which here is
    // K2-160-QJ.
    EXPECT_TRUE(MarventTypeSelPeer::setKyrType(control));
    EXPECT_EQ(summary(), lines);
    EXPECT_TRUE(moduleBox()->isChecked());
    EXPECT_EQ(MarventTypeSelPeer::type(control), QStringLiteral("K3-630-4-QP/60"));
    // Restoring the type must leave the device record untouched.
    EXPECT_EQ(ixo.m_device, loaded);
    EXPECT_EQ(child<QLabel>(QStringLiteral("lblKyrTyp_7"))->text(), QStringLiteral("K3-630-4-QP/60"));
    EXPECT_TRUE(MarventTypeSelPeer::module(control));
    EXPECT_TRUE(MarventTypeSelPeer::chosenModule(control));

    // An empty record: no type.
    ixo.m_device = IxoDeviceDataType{};
    // A default-constructed record names no type, so Set_KyrType gives false and clears the choice
    // as K111 does.
    EXPECT_FALSE(MarventTypeSelPeer::setKyrType(control));
    EXPECT_EQ(summary(), QStringList{"K111"});
    EXPECT_EQ(MarventTypeSelPeer::type(control), QStringLiteral("unknown"));
    EXPECT_FALSE(MarventTypeSelPeer::chosen(control));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("lblKyrTyp_0"))->isHidden());
    EXPECT_EQ(messages.count(), 0);
}

// ---------------------------------------------------------------------------------------------
// The inputs and outputs control

// An Ixo data layer that keeps the input and output texts; its device database has an "Out"
// table of `conditions` rows whose texts come from the text object.
class IoLayer : public FakeDataLayerIxo, public IIxoProjectData {
public:
    // Returns the FakeDataLayerIxo members directly, so the tests can read and set m_newParam,
    // m_param and m_device.
    Ixo_ParameterType NewIxoParam() const override { return m_newParam; }
    void setAktIxoParam(const Ixo_ParameterType& v) override { m_param = v; }
    CommentTypeIxo Comments() const override { return m_comments; }
    void setComments(const CommentTypeIxo& v) override { m_comments = v; }
    IxoDeviceDataType DeviceData() const override { return m_device; }
    void setDeviceData(const IxoDeviceDataType& v) override { m_device = v; }
    QString Sprache(int) const override { return {}; }
    // Six rows each, addressed 0 to 5, as IxoIOSettings uses them.
    QString IxoInputs(int i) const override { return inputs.at(i); }
    void setIxoInputs(int i, const QString& t) override { inputs[i] = t; }
    QString IxoOutputs(int i) const override { return outputs.at(i); }
    void setIxoOutputs(int i, const QString& t) override { outputs[i] = t; }
    // Every condition is enabled for every row, so the lists hold the whole table.
    bool IsAusgangsbedingungEnabled(int16_t, int) const override { return true; }
    void LoadData() override {}

    std::array<QString, 6> inputs;
    std::array<QString, 6> outputs;
};

class OutLookup : public testsupport::NullDeviceLookup {
public:
    // The number of rows in the "Out" table. At 0 both range calls answer -1 and the lists stay
    // empty.
    int conditions = 20;
    int32_t TransIxoGetStart(const QString& t, const QString&) override { return t == QLatin1String("Out") && conditions ? 0 : -1; }
    int32_t TransIxoGetEndDisplay(const QString& t, const QString&) override
    {
        // The last row shown is conditions - 1. Example: 20 conditions give rows 0 to 19.
        return t == QLatin1String("Out") && conditions ? conditions - 1 : -1;
    }
    // Local and global indices are equal, so a list position is also the condition number.
    int32_t TransIxoIdxGlobal(const QString&, const QString&, int32_t idx) override { return idx; }
};

// Condition texts "Q<n>", with "Bus" for condition 1; the other sections as the fake gives them.
class IoTexts : public FakeTexts {
public:
    // When not empty, this replaces text 536 of KyrIxoControl, which is the fixed input text the
    // tests read as "K536" when longText is empty.
    QString longText;
    QString GetResourceText(const QString& objectName, int number) override
    {
        if (objectName == QLatin1String("QAssignment"))
            return number == 1 ? QStringLiteral("Bus") : QStringLiteral("Q%1").arg(number);
        if (objectName == QLatin1String("KyrIxoControl") && number == 536 && !longText.isEmpty())
            return longText;
        return FakeTexts::GetResourceText(objectName, number);
    }
};

class IoControl : public ::testing::Test {
protected:
    // A standalone inputs and outputs control. Its text object is set globally through
    // controltexts, and Create_cmbAusgang fills the condition lists from OutLookup before any test
    // body runs.
    IoControl()
    {
        controltexts::Set_ResTextObject(&texts);
        layer.m_lookup_override = &lookup;
        io.setpDataLayerIxo(&layer);
        io.Create_cmbAusgang(QString(), 88);
    }
    // Resets the global text object so that no later test reaches this fixture's destroyed
    // IoTexts.
    ~IoControl() override { controltexts::Set_ResTextObject(nullptr); }

    QString in(int i) { return io.inputBox(i)->toPlainText(); }
    QString out(int i) { return io.outputBox(i)->toPlainText(); }
    // A row's condition list counts as shown when it is not hidden.
    bool listShown(int i) { return !io.conditionList(i)->isHidden(); }

    testsupport::MessageRecorder messages;
    IoTexts texts;
    OutLookup lookup;
    IoLayer layer;
    IxoIOSettings io;
};

// For each motor function, a fixed row holds its text, is read-only, hides its condition list and
// starts its line as reserved. A free row is empty and editable, and takes its line from the list.
TEST_F(IoControl, TheMotorFunctionFixesItsInputsAndOutputs)
{
    struct Case {
        int function;
        bool firstElement;
        std::array<const char*, 3> inputs;   // I1..I3, "" = free
        std::array<const char*, 4> outputs;  // Q0..Q3, "" = free (with its list)
    };
    // In this order, so that each function is followed by one that frees some of its rows.
    const std::vector<Case> cases{
        {102, true, {"K521", "", ""}, {"K528", "", "K531", "K532"}},
        {101, false, {"K526", "K525", "K527"}, {"K529", "K530", "", ""}},
        {103, true, {"K522", "", "K523"}, {"K529", "K530", "K531", "K532"}},
        {100, false, {"K524", "K525", ""}, {"K528", "", "", ""}},
        {99, true, {"", "", ""}, {"", "", "", ""}},
    };
    io.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // The second argument is passed through as given. The cases alternate true and false to
        // show the fixed rows do not depend on it.
        io.Update_Data(c.function, c.firstElement);
        for (int i = 1; i <= 3; ++i) {
            const QString want = QLatin1String(c.inputs[i - 1]);
            EXPECT_EQ(in(i), want) << "I" << i;
            EXPECT_EQ(io.inputFixed(i), !want.isEmpty()) << "I" << i;
            EXPECT_EQ(io.inputBox(i)->isReadOnly(), !want.isEmpty()) << "I" << i;
        }
        for (int i = 0; i <= 3; ++i) {
            const QString want = QLatin1String(c.outputs[i]);
            EXPECT_EQ(out(i), want) << "Q" << i;
            EXPECT_EQ(io.outputFixed(i), !want.isEmpty()) << "Q" << i;
            EXPECT_EQ(listShown(i), want.isEmpty()) << "Q" << i;
            EXPECT_EQ(io.lineStartX(i), want.isEmpty() ? IxoIOSettings::LineFromList : IxoIOSettings::LineReserved);
        }
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IoControl, AcknowledgeAuxiliaryContactsAndRemoteActuationFixTheirRows)
{
    io.show();
    // Acknowledge fixes input 0. Auxiliary contacts fix input 4, and remote actuation fixes input
    // 5 and outputs 4 and 5.
    io.Set_Receipt(true);
    io.Set_AuxiliaryContacts(true);
    io.setRemoteActuation(true);
    // setRemoteActuation only stores the flag; Set_RemoteActuation applies it to the rows, so the
    // calls come in this order.
    io.Set_RemoteActuation();
    EXPECT_EQ(in(0), "K536");
    EXPECT_EQ(in(4), "K538");
    EXPECT_EQ(in(5), "K539");
    EXPECT_EQ(out(4), "K170");
    EXPECT_EQ(out(5), "K169");
    for (int i : {4, 5}) {
        EXPECT_TRUE(io.outputFixed(i));
        EXPECT_FALSE(listShown(i));
        EXPECT_TRUE(io.busBox(i)->isHidden());
        EXPECT_EQ(io.lineStartX(i), IxoIOSettings::LineReserved);
    }
    // A motor function leaves the other causes' rows alone.
    io.Update_Data(103, false);
    EXPECT_EQ(in(0), "K536");
    EXPECT_EQ(out(4), "K170");

    io.setRemoteActuation(false);
    io.Set_RemoteActuation();
    io.Set_Receipt(false);
    // Input 0 is empty and editable again once acknowledge is cleared.
    EXPECT_EQ(in(0), "");
    EXPECT_FALSE(io.inputBox(0)->isReadOnly());
    for (int i : {4, 5}) {
        EXPECT_EQ(out(i), "");
        EXPECT_FALSE(io.outputFixed(i));
        EXPECT_TRUE(listShown(i));
        EXPECT_EQ(io.lineStartX(i), IxoIOSettings::LineFromList);
    }
}

TEST_F(IoControl, TheBusConditionDrawsTheOutputFromTheFieldbus)
{
    io.show();
    // Position 1 is "Bus". The row hides its list and shows its bus box ticked instead.
    io.conditionList(2)->setCurrentIndex(1);  // "Bus", as a user chooses it
    EXPECT_FALSE(listShown(2));
    EXPECT_FALSE(io.busBox(2)->isHidden());
    EXPECT_TRUE(io.busBox(2)->isChecked());
    EXPECT_EQ(io.lineStartX(2), IxoIOSettings::LineFromBus);

    // Hiding and showing the page keeps the choice.
    io.hide();
    io.show();
    EXPECT_EQ(io.Ausgangsbedingung(2), 1);
    EXPECT_EQ(io.lineStartX(2), IxoIOSettings::LineFromBus);

    // Unticking the box brings the list back with its first entry.
    io.busBox(2)->click();
    EXPECT_TRUE(listShown(2));
    EXPECT_TRUE(io.busBox(2)->isHidden());
    EXPECT_EQ(io.Ausgangsbedingung(2), 0);
    EXPECT_EQ(io.lineStartX(2), IxoIOSettings::LineFromList);

    // Positions outside the list are ignored; a valid one is taken with its rule.
    for (int v : {-1, io.conditionList(2)->count()}) {
        io.setAusgangsbedingung(2, v);
        EXPECT_EQ(io.Ausgangsbedingung(2), 0) << v;
    }
    // A valid position brings its rule with it. Example: position 1 switches the line to
    // LineFromBus as a user's choice does.
    io.setAusgangsbedingung(2, 1);
    EXPECT_EQ(io.lineStartX(2), IxoIOSettings::LineFromBus);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IoControl, FilledListsSelectTheDefaultConditionOrTheirLastEntry)
{
    struct Case {
        int conditions;
        int count;
        int selected;
    };
    // The default sits at position 15; a shorter table selects its last entry; none, nothing.
    for (const Case& c : std::vector<Case>{{20, 20, 15}, {16, 16, 15}, {5, 5, 4}, {1, 1, 0}, {0, 0, -1}}) {
        SCOPED_TRACE(c.conditions);
        lookup.conditions = c.conditions;
        // Refilling with a changed table must reset every row's list, not add to it.
        io.Create_cmbAusgang(QString(), 88);
        for (int i = 0; i < IxoIOSettings::Rows; ++i) {
            EXPECT_EQ(io.conditionList(i)->count(), c.count);
            EXPECT_EQ(io.Ausgangsbedingung(i), c.selected);
        }
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IoControl, TextsGoToTheDataLayerAndFreeOnesComeBack)
{
    io.Update_Data(100, true);
    io.inputBox(2)->setPlainText(QStringLiteral("Door open"));
    io.outputBox(5)->setPlainText(QStringLiteral("Horn"));
    // Every row's text is written, fixed ones included, to the layer's arrays at the same index.
    io.Save_InputsOutputs();
    EXPECT_EQ(layer.inputs[1], "K521");  // reserved texts are stored too
    EXPECT_EQ(layer.inputs[2], "Door open");
    EXPECT_EQ(layer.outputs[0], "K528");
    EXPECT_EQ(layer.outputs[5], "Horn");

    layer.inputs.fill(QStringLiteral("loaded"));
    layer.outputs.fill(QStringLiteral("loaded"));
    // Free rows take the stored text back, while rows fixed by motor function 100 keep their fixed
    // text instead of "loaded".
    io.Update_InputsOutputs();
    EXPECT_EQ(in(1), "K521");
    EXPECT_EQ(in(2), "loaded");
    EXPECT_EQ(out(0), "K528");
    EXPECT_EQ(out(5), "loaded");

    // A box takes at most 50 characters.
    io.inputBox(3)->setPlainText(QString(60, QLatin1Char('x')));
    EXPECT_EQ(in(3).size(), 50);
}

TEST_F(IoControl, AWideFixedTextTakesTwoLinesOnce)
{
    texts.longText = QStringLiteral("Acknowledge trips and motor protection");
    // The box geometry is taken before acknowledge adds the fixed text.
    const int top = io.boxTop(false, 0);
    const int height = io.boxHeight(false, 0);
    io.Set_Receipt(true);
    // A text too wide for one line moves the box up by 100 and makes it 200 taller.
    EXPECT_EQ(io.boxTop(false, 0), top - 100);
    EXPECT_EQ(io.boxHeight(false, 0), height + 200);
    // Setting acknowledge again must not grow the box a second time.
    io.Set_Receipt(true);  // already two lines
    EXPECT_EQ(io.boxHeight(false, 0), height + 200);
    io.Set_Receipt(false);
    EXPECT_EQ(io.boxTop(false, 0), top);
    EXPECT_EQ(io.boxHeight(false, 0), height);
    // Clearing twice must not move the box below its first position.
    io.Set_Receipt(false);
    EXPECT_EQ(io.boxTop(false, 0), top);
}

TEST_F(TypeSelection, TheControlFunctionsPageDrivesTheInputsAndOutputs)
{
    IxoIOSettings& io = MarventTypeSelPeer::io(control);
    // The control's caption comes from the control-functions page's texts.
    EXPECT_EQ(io.Caption(), "K520");
    // Input 4 already holds the auxiliary-contacts text before any box is ticked here.
    EXPECT_EQ(io.inputBox(4)->toPlainText(), "K538");  // auxiliary contacts
    // setChecked alone is enough: the page reacts to the check box's state, with no click needed.
    child<QCheckBox>(QStringLiteral("chkFernantrieb_1"))->setChecked(true);
    EXPECT_EQ(io.outputBox(4)->toPlainText(), "K170");
    child<QCheckBox>(QStringLiteral("chkQuittierung"))->setChecked(true);
    EXPECT_EQ(io.inputBox(0)->toPlainText(), "K536");
    // The tooltip object is asserted first, because the three lines below call through it.
    ASSERT_NE(io.toolTipObject(), nullptr);
    EXPECT_EQ(io.toolTipObject()->toolText(io.inputBox(0)), "K473");
    EXPECT_EQ(io.toolTipObject()->toolText(io.outputBox(5)), "K545");
    EXPECT_EQ(io.toolTipObject()->toolText(io.conditionList(3)), "K455");
}

// ---------------------------------------------------------------------------------------------
// The shipped texts and device database

// The motor-function list's "none" and its first motor function reach the inputs and outputs and
// the download record as the same motor function the list shows.
TEST(IxoShippedDatabase, TheMotorFunctionListAgreesWithTheOutTable)
{
    // Records message boxes for the whole test; the last line expects none.
    testsupport::MessageRecorder messages;
    ExportSettings exportSettings;
    FakeTexts texts;
    KyrDevInfo db;
    // Reads the device database from the source tree, which KESTAVO_SOURCE_DATA_DIR names at build
    // time.
    db.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
    FakeDataLayer layer;
    layer.setobKyrInfo(&db);
    FakeDataLayerIxo ixo;
    ixo.m_lookup_override = &db;
    // Each firmware version gets its own Marvent, built after m_param holds that version.
    for (uint8_t version : {uint8_t(75), uint8_t(88)}) {
        SCOPED_TRACE(int(version));
        Ixo_ParameterType r;
        r.SWVersion = version;
        ixo.m_param = r;
        Marvent control;
        control.setobKyrResText(&texts);
        control.setpDataLayer(&layer);
        control.setpDataLayerIxo(&ixo);
        control.ChangeDevice(Marvent::DeviceIxo);
        control.ChangeLanguage(1);
        IxoIOSettings& io = MarventTypeSelPeer::io(control);
        auto* motor = control.findChild<QComboBox*>(QStringLiteral("cmbMotorstFunction"));
        ASSERT_GE(motor->count(), 2);

        // Position 1 of the motor-function list is function 100.
        motor->setCurrentIndex(1);  // Motorstarter 100
        EXPECT_TRUE(io.inputFixed(1));
        EXPECT_EQ(io.outputBox(0)->toPlainText(), "K528");
        // PrepareDownload writes the record to send into m_newParam, where the motor function
        // shown must appear.
        ASSERT_TRUE(control.PrepareDownload());
        EXPECT_EQ(ixo.m_newParam.Motorfunktion, 100);

        // Position 0 is "none", which frees all four outputs and I1 and is sent as 99.
        motor->setCurrentIndex(0);  // none
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(io.outputFixed(i)) << i;
        EXPECT_FALSE(io.inputFixed(1));
        ASSERT_TRUE(control.PrepareDownload());
        EXPECT_EQ(ixo.m_newParam.Motorfunktion, 99);

        // A received record shows its motor function at its own position; "none" (99) at 0.
        for (auto [function, position] : {std::pair{101, 2}, {99, 0}, {100, 1}}) {
            r.Motorfunktion = int16_t(function);
            ixo.m_param = r;
            // Emitted as if the device had sent a record, so the control reads m_param again.
            emit ixo.OnDataReceived();
            EXPECT_EQ(motor->currentIndex(), position) << function;
        }
        control.setobKyrResText(nullptr);
    }
    EXPECT_EQ(messages.count(), 0);
}

// The shipped texts (English) and device database behind a control in Ixo mode, firmware 1.3.0.
struct ShippedIxoControl {
    // English texts (language 1033) and the device database from the source tree. m_param carries
    // software version 88 before the control is attached.
    ShippedIxoControl()
    {
        texts.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrResourceText.xml"));
        // The language list is read before a language is selected, as in
        // TheSettingsPageCaptionsFit.
        texts.GetSupportedLanguages();
        texts.SelectLanguage2(QStringLiteral("1033"));
        db.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
        layer.setobKyrInfo(&db);
        ixo.m_lookup_override = &db;
        Ixo_ParameterType r;
        r.SWVersion = 88;
        ixo.m_param = r;
        control.setobKyrResText(&texts);
        control.setpDataLayer(&layer);
        control.setpDataLayerIxo(&ixo);
        control.ChangeDevice(Marvent::DeviceIxo);
        control.ChangeLanguage(1);
    }
    // Detaches the texts in the body, which runs before any member is destroyed.
    ~ShippedIxoControl() { control.setobKyrResText(nullptr); }

    // Declared before control, so the texts, database and layers outlive the control that points
    // to them.
    CResourceText texts;
    KyrDevInfo db;
    FakeDataLayer layer;
    FakeDataLayerIxo ixo;
    Marvent control;
};

// The shipped type names carry the designation the summary decodes: poles, function and the
// neutral conductor's protection.
TEST(IxoShippedDatabase, TheSummaryDecodesTheShippedTypeNames)
{
    testsupport::MessageRecorder messages;
    ShippedIxoControl shipped;
    Marvent& control = shipped.control;
        struct Case {
        const char* type;
        const char* poles;
        const char* function;
        const char* neutral;
    };
    const Case cases[] = {
        {"QJ2 160A-QJ", "3-pole", "Function: line protection", ""},
        {"QK2 100A-QK", "3-pole", "Function: motor protection", ""},
        {"QJ2 160A-4-QJ", "4-pole", "Function: line protection", "Neutral conductor fully protected"},
        {"QP3 400A-4-QP/60", "4-pole", "Function: plant protection", "Neutral conductor protected at a reduced setting"},
        {"QW4 800A-QW-1", "3-pole", "Function: selective protection", ""},
        {"QPX3 250A-QPX-2", "3-pole", "Function: plant protection (UL)", ""},
    };
    auto* list = control.findChild<QListWidget*>(QStringLiteral("lstTypen"));
    auto* summary = control.findChild<QListWidget*>(QStringLiteral("lstSelectedType"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(summary, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QListWidgetItem* item = nullptr;
        // Takes the first entry that starts with the type text, since listed names can carry more
        // after it.
        for (QListWidgetItem* i : list->findItems(QString::fromUtf8(c.type), Qt::MatchStartsWith))
            item = item ? item : i;
        ASSERT_NE(item, nullptr);
        list->setCurrentItem(item);
        control.findChild<QPushButton*>(QStringLiteral("cmdSetNewType"))->click();
        // Seven summary rows. The test checks the standard at row 2, the poles at 3, the function
        // at 4 and the neutral conductor at 6, empty for three-pole types.
        ASSERT_EQ(summary->count(), 7);
        EXPECT_EQ(summary->item(2)->text(), QStringLiteral("IEC"));
        EXPECT_EQ(summary->item(3)->text(), QString::fromUtf8(c.poles));
        EXPECT_EQ(summary->item(4)->text(), QString::fromUtf8(c.function));
        EXPECT_EQ(summary->item(6)->text(), QString::fromUtf8(c.neutral));
    }
    // Each recorded message fails the test with its title and text, so a failure shows what was
    // reported.
    for (const auto& m : messages.messages())
        ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
    control.setobKyrResText(nullptr);
}

// The legend of the Ixo page of breaker parameters says a grey setting is fixed by the breaker
// type: the chosen type's fixed tr is drawn grey and locked, its free Ir and Ii green.
TEST(IxoShippedDatabase, AFixedSettingIsGreyOnTheBreakerParameterPage)
{
    testsupport::MessageRecorder messages;
    ShippedIxoControl shipped;
    Marvent& control = shipped.control;
    auto* list = control.findChild<QListWidget*>(QStringLiteral("lstTypen"));
    list->setCurrentItem(list->findItems(QStringLiteral("QJ2 160A-QJ"), Qt::MatchStartsWith).value(0));
    ASSERT_NE(list->currentItem(), nullptr) << list->count();
    control.findChild<QPushButton*>(QStringLiteral("cmdSetNewType"))->click();

    // Per the test's heading, ctlIxoLSParam_6 is tr, which the type QJ2 160A-QJ fixes.
    auto* tr = control.findChild<IxoSliderControl*>(QStringLiteral("ctlIxoLSParam_6"));
    ASSERT_NE(tr, nullptr);
    EXPECT_TRUE(tr->isFixed());
    EXPECT_FALSE(tr->slider()->isEnabled());
    EXPECT_EQ(tr->barFillColour(), IxoSliderControl::fixedBarColour());
    // ctlIxoLSIr and ctlIxoLSParam_0 are the Ir and Ii sliders the heading names, and this type
    // leaves them free.
    for (const char* name : {"ctlIxoLSIr", "ctlIxoLSParam_0"}) {
        auto* free = control.findChild<IxoSliderControl*>(QLatin1String(name));
        ASSERT_NE(free, nullptr) << name;
        EXPECT_FALSE(free->isFixed()) << name;
        EXPECT_EQ(free->barFillColour(), IxoSliderControl::barColour()) << name;
    }
    EXPECT_EQ(messages.count(), 0);
}

// Every caption of the Ixo settings page fits its label in both shipped languages.
TEST(IxoShippedDatabase, TheSettingsPageCaptionsFit)
{
    testsupport::MessageRecorder messages;
    CResourceText texts;
    texts.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrResourceText.xml"));
    texts.GetSupportedLanguages();
    KyrDevInfo db;
    db.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
    FakeDataLayer layer;
    layer.setobKyrInfo(&db);
    FakeDataLayerIxo ixo;
    ixo.m_lookup_override = &db;
    Ixo_ParameterType r;
    r.SWVersion = 88;
    ixo.m_param = r;
    // 1033 and 1031 are the two shipped languages. A fresh Marvent per language lays its labels
    // out in that language's texts.
    for (const char* language : {"1033", "1031"}) {
        SCOPED_TRACE(language);
        texts.SelectLanguage2(QString::fromLatin1(language));
        Marvent control;
        control.setobKyrResText(&texts);
        control.setpDataLayer(&layer);
        control.setpDataLayerIxo(&ixo);
        control.ChangeDevice(Marvent::DeviceIxo);
        control.ChangeLanguage(1);
        for (const char* name : {"lblFirmware", "lblSprache", "lblPasswort", "lblInputControl", "lblSN", "lblProfil"}) {
            auto* label = control.findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr) << name;
            // A label fits when its preferred width does not exceed its actual width.
            EXPECT_LE(label->sizeHint().width(), label->width()) << name << ": " << label->text().toStdString();
        }
        control.setobKyrResText(nullptr);
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST(IxoTypePictures, TheTypeSelectionAndTheInputsAndOutputs)
{
    testsupport::MessageRecorder messages;
    ShippedIxoControl shipped;
    Marvent& control = shipped.control;
    FakeDataLayerIxo& ixo = shipped.ixo;
    control.show();
    // Waits up to 60 seconds for the window to be shown before the grabs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control, 60000));
    auto* tree = control.findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
    QList<QTreeWidgetItem*> items;
    // Collects every tree item in the iterator's order, so the indices 1 and 6 below count across
    // all levels.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items << *it;

    tree->setCurrentItem(items[1]);
    control.findChild<QRadioButton*>(QStringLiteral("optBG_2"))->click();
    auto* list = control.findChild<QListWidget*>(QStringLiteral("lstTypen"));
    // An exact match with the shipped list entry, which differs from the names ShippedIxoControl's
    // other tests search by prefix.
    list->setCurrentItem(list->findItems(QStringLiteral("QP3 400A-4-QP EF"), Qt::MatchExactly).value(0));
    control.findChild<QPushButton*>(QStringLiteral("cmdSetNewType"))->click();
    control.findChild<QCheckBox*>(QStringLiteral("chkMitIdnModul"))->click();
    // The module tick must reach the device record before the picture is taken.
    EXPECT_TRUE(ixo.m_device.bMitIdnModul);
    // The pictures go to the system temp directory, and each path is printed for a person to look
    // at.
    const QString typePath = QDir::temp().filePath(QStringLiteral("main_control_ixotype.png"));
    EXPECT_TRUE(control.grab().save(typePath));
    std::printf("picture: %s\n", qPrintable(typePath));

    tree->setCurrentItem(items[6]);
    IxoIOSettings& io = MarventTypeSelPeer::io(control);
    io.Update_Data(102, true);
    // The list position is found by its text, since the shipped table defines where "Bus" sits.
    io.conditionList(1)->setCurrentIndex(io.conditionList(1)->findText(QStringLiteral("Bus")));
    control.findChild<QCheckBox*>(QStringLiteral("chkFernantrieb_1"))->setChecked(true);
    io.inputBox(2)->setPlainText(QStringLiteral("Door open"));
    const QImage page = control.grab().toImage();
    // The grabbed page must hold colour, not only grey tones.
    EXPECT_FALSE(page.allGray());
    const QString ioPath = QDir::temp().filePath(QStringLiteral("main_control_ixoio.png"));
    EXPECT_TRUE(page.save(ioPath));
    std::printf("picture: %s\n", qPrintable(ioPath));
    for (const auto& m : messages.messages())
        ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
    control.setobKyrResText(nullptr);
}

} // namespace
