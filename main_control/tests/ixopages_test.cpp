// The Ixo settings and control-functions pages, the download record built from them, the record
// display and the checks after a received record.

#include "main_control/ixobreakerparampage.h"
#include "main_control/ixoiosettings.h"
#include "main_control/ixomotorpage.h"
#include "main_control/ixorecordcoordinator.h"
#include "main_control/ixosettingspage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/ixorecord.h"
#include "main_control/marvent.h"
#include "main_control/tests/marventtestpeer.h"
#include "main_control/tests/fakes.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include <functional>
#include <tuple>

using namespace maincontroltest;

// Reaches private routines of the settings page, the motor page and the record coordinator, and
// the control's Ixo record, so tests can run what a language change, a record display or the
// timers run.
struct MarventTestPeer::IxoPages {
    static void initPages(Marvent& c)
    {
        // Runs the two page initialisations in the order ChangeLanguage uses in Ixo mode: the
        // general settings page first, then the motor starter.
        c.page<IxoSettingsPage>()->InitPageIxoGeneralParam();
        c.page<IxoRecordCoordinator>()->InitPageMotorstarter();
    }
    // Shows the Ixo layer's current record on the pages.
    static void show(Marvent& c) { c.page<IxoRecordCoordinator>()->AnzeigeAktualisieren(); }
    static void save(Marvent& c) { c.page<IxoRecordCoordinator>()->SaveAktIxoSettings(); }
    // True means the serial number was refused (see SerialNumberLimit).
    static bool snRefused(Marvent& c) { return c.page<IxoSettingsPage>()->txtSNVal_Validate(); }
    static void setMotorstarterState(Marvent& c) { c.page<IxoMotorPage>()->Set_MotorstarterState(); }
    static void timer1(Marvent& c) { c.page<IxoRecordCoordinator>()->Timer1_Timer(); }
    static void timer2(Marvent& c) { c.page<IxoRecordCoordinator>()->Timer2_Timer(); }
    // The control's Ixo record, changed by `change` (its breaker settings or any other field).
    static void changeRecord(Marvent& c, const std::function<void(Ixo_ParameterType&)>& change)
    {
        // Copies the record, lets change edit the copy and stores it back whole, so fields that
        // change does not touch keep their values.
        Ixo_ParameterType p = c.ixoParam();
        change(p);
        c.m_ixoRecord->setRecord(p);
    }
    static void setSettings(Marvent& c, const std::function<void(Ixo_ParameterType&)>& change) { changeRecord(c, change); }
    static void setModule(Marvent& c, bool on) { c.page<IxoTypeSelPage>()->setModuleBox(on); }
    // Returned by reference so that a test can mark a record as received before the pages are
    // saved and rebuilt.
    static bool& received(Marvent& c) { return c.page<IxoRecordCoordinator>()->m_bIxoDataReceived; }
    static bool pending(const Marvent& c) { return c.page<IxoRecordCoordinator>()->m_bDownloadPending; }
    // Positions chosen in the six condition lists of the inputs and outputs control.
    static std::array<int, 6> outputs(const Marvent& c)
    {
        // A list with no selection gives -1.
        std::array<int, 6> v{};
        for (int i = 0; i < 6; ++i)
            v[i] = c.page<IxoMotorPage>()->m_ctlIxo_IOSettings->Ausgangsbedingung(i);
        return v;
    }
    static void setOutputs(Marvent& c, const std::array<int, 6>& v)
    {
        // An index of -1 clears that list's selection.
        for (int i = 0; i < 6; ++i)
            c.page<IxoMotorPage>()->m_ctlIxo_IOSettings->conditionList(i)->setCurrentIndex(v[i]);
    }
    // Unlike the peer in the breaker-parameter tests, this sets no listIndex; selected is true
    // only for a non-empty name.
    static void selectType(Marvent& c, const QString& type)
    {
        c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.name = type; });
        c.page<IxoTypeSelPage>()->changeType([&](IxoTypeChoice& t) { t.selected = !type.isEmpty(); });
    }
};
using MarventIxoPagesPeer = MarventTestPeer::IxoPages;

namespace {

// A device database with a "Display" table of six lines (global = local + 10), an "Out" table in
// which the local index is the global one (0..15 conditions, 100..102 motor functions; 103 has
// no global index) and two supported versions.
class PagesLookup : public testsupport::NullDeviceLookup {
public:
    QMap<QString, QString> types;
    QMap<QString, QString> maxima;
    QString ixoFunction;

    // Every table starts at local index 0; Display ends at 5 and every other table at 15.
    int32_t TransIxoGetStart(const QString&, const QString&) override { return 0; }
    int32_t TransIxoGetEndDisplay(const QString& t, const QString&) override { return t == QLatin1String("Display") ? 5 : 15; }
    // Local to global: Display 2 → 12; in other tables 101 → 101, while 103 → -1, so motor
    // function position 103 cannot be translated.
    int32_t TransIxoIdxGlobal(const QString& t, const QString&, int32_t idx) override
    {
        if (t == QLatin1String("Display"))
            return idx >= 0 && idx <= 5 ? idx + 10 : -1;
        return (idx >= 0 && idx <= 15) || (idx >= 100 && idx <= 102) ? idx : -1;
    }
    // The inverse: Display global 15 → 5, and an unknown global such as 99 → -1.
    int32_t TransIxoGlobalIdx(const QString& t, const QString&, int32_t glob) override
    {
        if (t == QLatin1String("Display"))
            return glob >= 10 && glob <= 15 ? glob - 10 : -1;
        return (glob >= 0 && glob <= 15) || (glob >= 100 && glob <= 102) ? glob : -1;
    }
    // Each entry is version;date, and the firmware list shows only the part before the semicolon.
    QStringList GetSupportedIxoVersions() override
    {
        return {QStringLiteral("1.1.3;2008-04-01"), QStringLiteral("1.3.0;2011-02-01")};
    }
    QString GetType(const QString&, const QString& name) override { return types.value(name); }
    QString GetMax(const QString&, const QString& name) override { return maxima.value(name); }
    // Every setting of the types here is free.
    QString GetFixValue(const QString&, const QString&) override { return QStringLiteral("free"); }
    // Only IxoFunction is answered; tests set it to Motor or Breaker.
    QString GetDevParam(const QString&, const QString& name) override
    {
        return name == QLatin1String("IxoFunction") ? ixoFunction : QString();
    }
};

// Each test starts in Ixo mode with the lookup reached through the Ixo layer and both pages
// initialised, as a language change would leave them.
class IxoPages : public ::testing::Test {
protected:
    IxoPages()
    {
        // The lookup is installed on the layer before the layer is bound and the mode changed.
        ixo.m_lookup_override = &lookup;
        control.setobKyrResText(&texts);
        control.setpDataLayerIxo(&ixo);
        control.ChangeDevice(Marvent::DeviceIxo);
        MarventIxoPagesPeer::initPages(control);
    }
    // Clears the shared text pointer before the fake texts are destroyed.
    ~IxoPages() override { control.setobKyrResText(nullptr); }

    template <typename T>
    T* child(const QString& name)
    {
        T* w = control.findChild<T*>(name);
        // A missing widget is reported with its name as a non-fatal failure, and null is still
        // returned.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QComboBox* combo(const char* name) { return child<QComboBox>(QString::fromLatin1(name)); }
    QCheckBox* check(const char* name) { return child<QCheckBox>(QString::fromLatin1(name)); }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(QString::fromLatin1(name)); }
    void showRecord(const Ixo_ParameterType& r)
    {
        // Makes r the Ixo layer's record and runs the display routine, as after a read.
        ixo.m_param = r;
        MarventIxoPagesPeer::show(control);
    }
    static QStringList items(QComboBox* c)
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }

    testsupport::MessageRecorder messages;
    FakeTexts texts;
    PagesLookup lookup;
    FakeDataLayerIxo ixo;
    Marvent control;
};

TEST_F(IxoPages, TheLanguageListAndTheBandGroupsFollowTheVersion)
{
    struct Case {
        uint8_t version;
        QStringList languages;
        bool settings;  // profile and summer time
        bool remote;    // remote actuation and acknowledge
    };
    const QString s = QStringLiteral("SprachenIxo");
    // The cases run in order on one control: 87 and 70 only keep the group states left by the case
    // before them, so reordering would change what they test.
    const std::vector<Case> cases{
        {75, {s + "1", s + "2", s + "3", s + "4", s + "5", s + "6"}, true, false},
        {86, {s + "1", s + "2", s + "4", s + "5"}, false, true},
        {88, {s + "1", s + "2", s + "3", s + "4", s + "5"}, false, true},
        {87, {}, false, true},  // band 1.2 keeps the groups; no language
        {70, {}, false, true},  // below both bands nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        Ixo_ParameterType r;
        r.SWVersion = c.version;
        showRecord(r);
        EXPECT_EQ(items(combo("cmbSprache")), c.languages);
        EXPECT_EQ(combo("cmbProfil")->isEnabled(), c.settings);
        EXPECT_EQ(check("chkSommerzeit")->isEnabled(), c.settings);
        EXPECT_EQ(check("chkFernantrieb_1")->isEnabled(), c.remote);
        EXPECT_EQ(check("chkQuittierung")->isEnabled(), c.remote);
        // The firmware text field is filled for every version.
        EXPECT_EQ(edit("txtFirmwareVal")->text().isEmpty(), false);
    }
    // The firmware list comes from the supported versions, without their dates.
    EXPECT_EQ(items(combo("cmbFirmwareVer")), (QStringList{"1.1.3", "1.3.0"}));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IxoPages, PasswordKeystrokesAndConfirmation)
{
    QLineEdit* entry = edit("txtPasswortVal_0");
    QLineEdit* confirm = edit("txtPasswortVal_1");
    Ixo_ParameterType r;
    r.Passwort = 42;
    showRecord(r);
    // The password 42 is shown zero-padded to four digits, and a non-zero password ticks the
    // active box.
    EXPECT_EQ(entry->text(), "0042");
    EXPECT_TRUE(check("chkPasswortactive")->isChecked());

    // Typing into the emptied box: a letter is refused and removed; the fourth digit empties the
    // confirmation.
    entry->clear();
    // Each setText stands for one keystroke: the letter in "12a" is refused with one message and
    // removed.
    for (const char* t : {"1", "12", "12a"})
        entry->setText(QString::fromLatin1(t));
    EXPECT_EQ(entry->text(), "12");
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, "K303");
    for (const char* t : {"123", "1234"})
        entry->setText(QString::fromLatin1(t));
    // Reaching four digits empties the confirmation box.
    EXPECT_TRUE(confirm->text().isEmpty());

    // A differing confirmation: Cancel restores the password accepted last, OK empties it.
    confirm->setText(QStringLiteral("1235"));
    // answer sets the reply the recorder gives to the next question.
    messages.answer(vb::vbCancel);
    emit confirm->editingFinished();
    // Cancel puts the last accepted password 0042 back into both boxes; the question joins three
    // texts with CRLF.
    EXPECT_EQ(entry->text(), "0042");
    EXPECT_EQ(confirm->text(), "0042");
    EXPECT_TRUE(messages.contains(QStringLiteral("K305\r\nK307\r\nK308")));

    entry->clear();
    entry->setText(QStringLiteral("1234"));
    confirm->setText(QStringLiteral("1235"));
    messages.answer(vb::vbOK);
    emit confirm->editingFinished();
    // OK keeps the entry and empties the confirmation for another try.
    EXPECT_TRUE(confirm->text().isEmpty());

    // A matching confirmation is taken into the next download.
    confirm->setText(QStringLiteral("1234"));
    emit confirm->editingFinished();
    // PrepareDownload returns true and hands the layer a record with the confirmed password.
    ASSERT_TRUE(control.PrepareDownload());
    EXPECT_EQ(ixo.m_newParam.Passwort, 1234);
}

TEST_F(IxoPages, SerialNumberLimit)
{
    QLineEdit* sn = edit("txtSNVal");
    struct Case {
        const char* text;
        bool refused;
    };
    // 16777215 (2^24 − 1) and 0 are accepted; 16777216, an empty text and a number too large for a
    // 64-bit integer are refused with message K306.
    for (const Case& c : {Case{"16777215", false}, Case{"0", false}, Case{"16777216", true}, Case{"", true},
                          Case{"99999999999999999999", true}}) {
        SCOPED_TRACE(c.text);
        // Each case checks only its own messages.
        messages.clear();
        sn->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(MarventIxoPagesPeer::snRefused(control), c.refused);
        EXPECT_EQ(messages.contains(QStringLiteral("K306")), c.refused);
        // The box is empty afterwards when the text was refused or was empty to begin with.
        EXPECT_EQ(sn->text().isEmpty(), c.refused || !*c.text);
    }
}

TEST_F(IxoPages, MotorFunctionEnablesSwitchElementAndChangeoverTime)
{
    QComboBox* motor = combo("cmbMotorstFunction");
    QComboBox* element = combo("cmbSwitchelement");
    auto* scroll = child<QScrollBar>(QStringLiteral("HScroll_tUmsch"));
    // The fake text object answers every number: the list stays bounded.
    EXPECT_EQ(motor->count(), 32);
    // Motor positions 0 to 3: 0 disables both controls, 1 and 2 enable only the switch element,
    // and 3 enables the changeover time too.
    for (auto [p, elementOn, scrollOn] : {std::tuple{0, false, false}, {1, true, false}, {2, true, false}, {3, true, true}}) {
        SCOPED_TRACE(p);
        motor->setCurrentIndex(p);
        EXPECT_EQ(element->isEnabled(), elementOn);
        EXPECT_EQ(scroll->isEnabled(), scrollOn);
    }
    // The scroll value counts tenths of a second: 1 → 0.1, 999 → 99.9, 25 → 2.5.
    for (auto [v, shown] : {std::pair{1, "0.1"}, {999, "99.9"}, {25, "2.5"}}) {
        scroll->setValue(v);
        EXPECT_EQ(edit("txttUmsch")->text(), shown);
    }

    // A language change keeps a chosen motor function.
    motor->setCurrentIndex(2);
    // Rebuilding the pages keeps position 2.
    MarventIxoPagesPeer::initPages(control);
    EXPECT_EQ(motor->currentIndex(), 2);

    // Without a text object every text is "?": the fill still ends.
    control.setobKyrResText(nullptr);
    MarventIxoPagesPeer::initPages(control);
    EXPECT_EQ(motor->count(), 32);
    // The texts are put back so the fixture ends as it began.
    control.setobKyrResText(&texts);
}

TEST_F(IxoPages, AChosenTypeWithoutMotorFunctionLocksTheMotorControls)
{
    QComboBox* motor = combo("cmbMotorstFunction");
    motor->setCurrentIndex(3);
    // The function is set after the type is chosen; Set_MotorstarterState reads it when it runs.
    MarventIxoPagesPeer::selectType(control, QStringLiteral("QJ3-250-LS"));
    lookup.ixoFunction = QStringLiteral("Breaker");
    MarventIxoPagesPeer::setMotorstarterState(control);
    // The chosen motor function goes back to position 0, and both motor lists are locked.
    EXPECT_EQ(motor->currentIndex(), 0);
    EXPECT_FALSE(motor->isEnabled());
    EXPECT_FALSE(combo("cmbSwitchelement")->isEnabled());

    // Clearing the type unlocks the motor function again.
    MarventIxoPagesPeer::selectType(control, QString());
    MarventIxoPagesPeer::setMotorstarterState(control);
    EXPECT_TRUE(motor->isEnabled());
}

TEST_F(IxoPages, DownloadRecordByBand)
{
    // Band 1.1: profile and summer time from the settings page, no input selection.
    Ixo_ParameterType r;
    // Version 75 lies in band 1.1.
    r.SWVersion = 75;
    showRecord(r);
    // Profile position 6 goes out as profile 7.
    combo("cmbProfil")->setCurrentIndex(6);
    check("chkSommerzeit")->setChecked(true);
    ASSERT_TRUE(control.PrepareDownload());
    EXPECT_EQ(ixo.m_newParam.ProfibusProfil, 7);
    EXPECT_EQ(ixo.m_newParam.Sommerzeit, 1);
    // This band has no input selection, so it stays 0.
    EXPECT_EQ(ixo.m_newParam.SelektEingaenge, 0);

    // Band 1.2 and later: acknowledge in the summer-time field, remote actuation takes Q4 and Q5.
    r.SWVersion = 88;
    showRecord(r);
    check("chkQuittierung")->setChecked(true);
    check("chkFernantrieb_1")->setChecked(true);
    combo("cmbMotorstFunction")->setCurrentIndex(2);  // motor function 102 owns Q0, Q2, Q3
    // Conditions 5 to 10 are asked for on the six outputs.
    MarventIxoPagesPeer::setOutputs(control, {5, 6, 7, 8, 9, 10});
    // Display list 0 at local 3 goes out as global 13.
    combo("cmbListe_0")->setCurrentIndex(3);
    ASSERT_TRUE(control.PrepareDownload());
    const Ixo_ParameterType& n = ixo.m_newParam;
    EXPECT_EQ(n.Sommerzeit, 1);
    EXPECT_EQ(n.ProfibusProfil, 0);
    EXPECT_EQ(n.SelektEingaenge, 1);
    EXPECT_EQ(n.Motorfunktion, 102);
    // Motor function 102 overrides Q0, Q2 and Q3, remote actuation writes 104 into Q4 and Q5, and
    // only Q1 keeps its choice 6, as local and global match in that table.
    EXPECT_EQ(n.Ausgangbedingung, (std::array<uint8_t, 6>{102, 6, 102, 102, 104, 104}));
    EXPECT_EQ(n.Zeile[0], 13);
    // The date fields are stamped when the download is prepared, the year as two digits.
    EXPECT_EQ(n.Jahr, QDate::currentDate().year() % 100);
    // A prepared download stays pending.
    EXPECT_TRUE(MarventIxoPagesPeer::pending(control));

    // Untranslatable positions: the motor function is stored as "none", an output as 15.
    combo("cmbMotorstFunction")->setCurrentIndex(3);
    check("chkFernantrieb_1")->setChecked(false);
    MarventIxoPagesPeer::setOutputs(control, {-1, 1, 2, 3, 4, 5});
    ASSERT_TRUE(control.PrepareDownload());
    EXPECT_EQ(ixo.m_newParam.Motorfunktion, 99);
    EXPECT_EQ(ixo.m_newParam.Ausgangbedingung[0], 15);

    // Below both bands the band fields keep their values.
    r.SWVersion = 70;
    showRecord(r);
    // Profile 5 is set in the record after it is shown, and the download still sends 5.
    MarventIxoPagesPeer::changeRecord(control, [](Ixo_ParameterType& p) { p.ProfibusProfil = 5; });
    ASSERT_TRUE(control.PrepareDownload());
    EXPECT_EQ(ixo.m_newParam.ProfibusProfil, 5);
    EXPECT_EQ(ixo.m_newParam.SelektEingaenge, 0);
}

// The fieldbus profile shows what the next download sends: the record's profile where the band
// has one, no profile (an empty box, greyed) where the download writes 0.
TEST_F(IxoPages, TheProfileShowsWhatTheDownloadSends)
{
    struct Case {
        int version;
        int profile;    // the record's
        int sent;       // what the download writes
        bool enabled;
    };
    // Version, the record's profile, the profile sent, and whether the box is enabled: 75 and 79
    // send the record's profile, while 80 and 88 send 0 and show an empty, disabled box.
    const Case cases[] = {{75, 3, 3, true}, {88, 3, 0, false}, {80, 7, 0, false}, {79, 7, 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Ixo_ParameterType r;
        r.SWVersion = uint8_t(c.version);
        r.ProfibusProfil = uint8_t(c.profile);
        showRecord(r);
        ASSERT_TRUE(control.PrepareDownload());
        EXPECT_EQ(ixo.m_newParam.ProfibusProfil, c.sent);
        // The box shows the sent profile as a number, or nothing for 0.
        EXPECT_EQ(combo("cmbProfil")->currentText(), c.sent ? QString::number(c.sent) : QString());
        EXPECT_EQ(combo("cmbProfil")->isEnabled(), c.enabled);
    }
}

TEST_F(IxoPages, DownloadMarksSettingsTheTypeLacksAndLimitsThemToTheMaximum)
{
    Ixo_ParameterType r;
    r.SWVersion = 88;
    showRecord(r);
    // Settings are written to the record directly: Ii 6 is above the type's maximum 3, and Idn and
    // Tvdn need the module.
    MarventIxoPagesPeer::setSettings(control, [](Ixo_ParameterType& p) {
        p.IR = 4;
        p.II = 6;
        p.ISD = 5;
        p.IDN = 2;
        p.TVDN = 2;
    });
    MarventIxoPagesPeer::selectType(control, QStringLiteral("QJ3-250"));
    // The lookup maps change after the type is chosen, and PrepareDownload reads them when it
    // runs. The type has no Tsd, and only Ii has a maximum.
    lookup.types = {{"Ir", "x"}, {"Ii", "x"}, {"Isd", "x"}, {"Idn", "x"}, {"Tr", "x"}, {"Tvdn", "x"}};
    lookup.maxima = {{"Ii", "3"}};

    MarventIxoPagesPeer::setModule(control, true);
    ASSERT_TRUE(control.PrepareDownload());
    EXPECT_EQ(ixo.m_newParam.TSD, 9);  // the type has no Tsd
    EXPECT_EQ(ixo.m_newParam.IDN, 2);
    EXPECT_EQ(ixo.m_newParam.II, 3);   // limited
    EXPECT_EQ(ixo.m_newParam.ISD, 5);  // no maximum
    // The control's record keeps the settings as they were given; only what is handed over is
    // marked and limited.
    EXPECT_EQ(control.ixoParam().II, 6);
    EXPECT_EQ(control.ixoParam().TSD, 0);

    MarventIxoPagesPeer::setModule(control, false);
    ASSERT_TRUE(control.PrepareDownload());
    // Without the earth-fault module, Idn and Tvdn go out as 9 while the record keeps 2.
    EXPECT_EQ(ixo.m_newParam.IDN, 9);
    EXPECT_EQ(ixo.m_newParam.TVDN, 9);
    EXPECT_EQ(control.ixoParam().IDN, 2);
    EXPECT_EQ(control.ixoParam().TVDN, 2);
}

TEST_F(IxoPages, ANotDefinedSettingGoesOutAsItIsAndOnlyAChosenTypeLimits)
{
    // Settings in the order IR, II, ISD, IDN, TR, TSD, TVDN. The maxima are those of a list
    // without a type (Ir 12, the others 8), below the "not defined" markers 15 and 9.
    using Settings = std::array<uint8_t, 7>;
    struct Case {
        const char* name;
        const char* type;  // empty: none chosen
        bool idnModule;
        Settings in, out;
    };
    // Marker 15 for Ir and 9 for the others mean not defined; they pass unchanged.
    const Settings undefined{15, 9, 9, 9, 9, 9, 9};
    // Case 4: Ir 14 and Idn 12, above their tops 12 and 8, become 12 and 8. In cases 5 and 6
    // settings the type lacks become 9 instead of being limited. Without a type, Ir 13 above 12
    // goes out as it is.
    const Case cases[] = {
        {"no type: the markers stay", "", true, undefined, undefined},
        {"no type: positions are not limited", "", true, {13, 9, 8, 9, 7, 9, 9}, {13, 9, 8, 9, 7, 9, 9}},
        {"a type: the markers stay", "QJ3-250", true, undefined, undefined},
        {"a type: positions above its top are limited", "QJ3-250", true, {14, 9, 3, 12, 9, 2, 9}, {12, 9, 3, 8, 9, 2, 9}},
        {"a type without Tsd: marked, not limited", "QJ3-250 noTsd", true, {4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 9, 4}},
        {"a type without earth-fault module: marked, not limited", "QJ3-250", false, {4, 4, 4, 4, 4, 4, 4},
         {4, 4, 4, 9, 4, 4, 9}},
    };
    Ixo_ParameterType r;
    r.SWVersion = 88;
    showRecord(r);
    lookup.maxima = {{"Ir", "12"}, {"Ii", "8"}, {"Isd", "8"}, {"Idn", "8"}, {"Tr", "8"}, {"Tsd", "8"}, {"Tvdn", "8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString type = QString::fromLatin1(c.type);
        MarventIxoPagesPeer::selectType(control, type);
        // The types are reset for every case, since the noTsd case removes Tsd.
        lookup.types = {{"Ir", "x"}, {"Ii", "x"}, {"Isd", "x"}, {"Idn", "x"}, {"Tr", "x"}, {"Tsd", "x"}, {"Tvdn", "x"}};
        if (type.endsWith(QLatin1String("noTsd")))
            lookup.types.remove(QStringLiteral("Tsd"));
        MarventIxoPagesPeer::setModule(control, c.idnModule);
        MarventIxoPagesPeer::setSettings(control, [&](Ixo_ParameterType& p) {
            // std::array is tuple-like, so tuple_cat turns the seven bytes into a tuple that
            // std::tie spreads over the fields.
            std::tie(p.IR, p.II, p.ISD, p.IDN, p.TR, p.TSD, p.TVDN) = std::tuple_cat(c.in);
        });
        ASSERT_TRUE(control.PrepareDownload());
        const Ixo_ParameterType& n = ixo.m_newParam;
        EXPECT_EQ((Settings{n.IR, n.II, n.ISD, n.IDN, n.TR, n.TSD, n.TVDN}), c.out);
    }
}

TEST_F(IxoPages, ThePasswordShownIsTheOneSentAlsoAfterThePagesAreRebuilt)
{
    Ixo_ParameterType r;
    r.SWVersion = 88;
    r.Passwort = 1234;
    showRecord(r);
    // Marks the record as received, as after a read, before the first rebuild.
    MarventIxoPagesPeer::received(control) = true;
    // A rebuild in the order a language change uses: save, initialise both pages, show the record.
    auto rebuild = [&] {
        MarventIxoPagesPeer::save(control);
        MarventIxoPagesPeer::initPages(control);
        MarventIxoPagesPeer::show(control);
    };
    // Both password boxes must show the value zero-padded to four digits, the active box must be
    // ticked for a non-zero password, and the next download must send it.
    auto expectShownAndSent = [&](int32_t password) {
        const QString shown = QStringLiteral("%1").arg(password, 4, 10, QLatin1Char('0'));
        EXPECT_EQ(edit("txtPasswortVal_0")->text(), shown);
        EXPECT_EQ(edit("txtPasswortVal_1")->text(), shown);
        EXPECT_EQ(check("chkPasswortactive")->isChecked(), password > 0);
        ASSERT_TRUE(control.PrepareDownload());
        EXPECT_EQ(ixo.m_newParam.Passwort, password);
    };
    // Types the password into both boxes and finishes editing the confirmation, which accepts it.
    auto confirm = [&](const char* password) {
        edit("txtPasswortVal_0")->setText(QString::fromLatin1(password));
        edit("txtPasswortVal_1")->setText(QString::fromLatin1(password));
        emit edit("txtPasswortVal_1")->editingFinished();
    };

    // Before any download was prepared: the received password.
    rebuild();
    expectShownAndSent(1234);

    // A password confirmed on the page, before and after a rebuild; none (0000) unticks the box.
    confirm("4321");
    expectShownAndSent(4321);
    confirm("0000");
    // 0000 is accepted as no password and unticks the box.
    EXPECT_FALSE(check("chkPasswortactive")->isChecked());
    confirm("4711");
    rebuild();
    expectShownAndSent(4711);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IxoPages, ARefusedSerialNumberStopsTheDownloadAndSaysWhy)
{
    ASSERT_TRUE(control.PrepareDownload());
    // A first PrepareDownload succeeds; the number of records handed to the layer so far is the
    // baseline.
    const int handed = ixo.newParamCalls;
    edit("txtSNVal")->setText(QStringLiteral("16777216"));
    messages.clear();
    // With 16777216 in the serial box the download is refused: nothing more is handed over,
    // nothing is pending, and both K306 and K662 appear.
    EXPECT_FALSE(control.PrepareDownload());
    EXPECT_EQ(ixo.newParamCalls, handed);
    EXPECT_FALSE(MarventIxoPagesPeer::pending(control));
    EXPECT_TRUE(messages.contains(QStringLiteral("K306")));
    EXPECT_TRUE(messages.contains(QStringLiteral("K662")));
}

TEST_F(IxoPages, RecordDisplay)
{
    Ixo_ParameterType r;
    r.SWVersion = 86;
    r.LanguageID = 4;  // four languages for this version: none of them is chosen
    r.Jahr = 9;
    r.Monat = 3;
    r.Tag = 25;
    r.Stunden = 7;
    r.Minuten = 5;
    r.Sekunden = 0;
    // In version 86 the summer-time field carries the acknowledge flag, so summer time stays
    // unticked and acknowledge is ticked.
    r.Sommerzeit = 1;
    r.Zeile = {12, 99, 10, 11, 15, 14};  // 99 is unknown: the position of global 0, which is unknown too
    r.Motorfunktion = 101;
    r.SchaltelementTyp = 1;
    r.Umschaltzeit = 25;
    r.Seriennr_Start = 4711;
    showRecord(r);
    EXPECT_EQ(combo("cmbSprache")->currentIndex(), -1);
    EXPECT_FALSE(check("chkSommerzeit")->isChecked());
    EXPECT_TRUE(check("chkQuittierung")->isChecked());
    EXPECT_EQ(combo("cmbListe_0")->currentIndex(), 2);
    EXPECT_EQ(combo("cmbListe_1")->currentIndex(), 0);
    EXPECT_EQ(combo("cmbListe_4")->currentIndex(), 5);
    // Motor function 101 is position 1.
    EXPECT_EQ(combo("cmbMotorstFunction")->currentIndex(), 1);
    EXPECT_EQ(combo("cmbSwitchelement")->currentIndex(), 1);
    // A changeover time of 25 tenths shows as 2.5.
    EXPECT_EQ(edit("txttUmsch")->text(), "2.5");
    EXPECT_EQ(edit("txtSNVal")->text(), "4711");
    // A zero password shows as 0000 and leaves the active box unticked.
    EXPECT_EQ(edit("txtPasswortVal_0")->text(), "0000");
    EXPECT_FALSE(check("chkPasswortactive")->isChecked());
    auto* when = child<QLabel>(QStringLiteral("txtZeit_2"));
    // The label with the record's date and time is shown.
    EXPECT_FALSE(when->isHidden());
    const QString shown = when->text();

    // A record without a day leaves the label as it is.
    r.Tag = 0;
    showRecord(r);
    EXPECT_EQ(when->text(), shown);
}

// The user's choice of a firmware version becomes the record's and shows its lists; the version
// a record display chooses is no user's choice.
TEST_F(IxoPages, AChosenFirmwareVersionIsShownForTheRecord)
{
    Ixo_ParameterType r;
    r.SWVersion = 75;
    r.Seriennr_Start = 815;
    showRecord(r);
    QComboBox* versions = combo("cmbFirmwareVer");
    // The record's version 75 selects 1.1.3 and the six-language list.
    EXPECT_EQ(versions->currentText(), QStringLiteral("1.1.3"));
    EXPECT_EQ(combo("cmbSprache")->count(), 6);

    versions->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt emits only on a user's choice, so the test
    // emits it as such a choice would.
    emit versions->activated(1);
    // Choosing 1.3.0 writes 88 into the layer's record and shows its lists: five languages and a
    // disabled profile.
    EXPECT_EQ(ixo.m_param.SWVersion, 88);
    EXPECT_EQ(ixo.m_param.Seriennr_Start, 815) << "only the version changes";
    EXPECT_EQ(edit("txtFirmwareVal")->text(), QStringLiteral("1.3.0"));
    EXPECT_EQ(combo("cmbSprache")->count(), 5);
    EXPECT_FALSE(combo("cmbProfil")->isEnabled());

    // Outside Ixo mode the choice changes nothing.
    control.ChangeDevice(Marvent::DeviceBreaker);
    versions->setCurrentIndex(0);
    // In breaker mode, activating another version leaves the record at 88.
    emit versions->activated(0);
    EXPECT_EQ(ixo.m_param.SWVersion, 88);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IxoPages, SavedPageStateComesBackAfterARebuild)
{
    Ixo_ParameterType r;
    r.SWVersion = 88;
    showRecord(r);
    MarventIxoPagesPeer::received(control) = true;
    combo("cmbMotorstFunction")->setCurrentIndex(2);
    combo("cmbListe_3")->setCurrentIndex(4);
    MarventIxoPagesPeer::setOutputs(control, {1, 2, 3, 4, 5, 6});
    edit("txtSNVal")->setText(QStringLiteral("815"));
    // Saves the motor function, display list 3, the outputs and the serial number.
    MarventIxoPagesPeer::save(control);

    MarventIxoPagesPeer::initPages(control);
    combo("cmbMotorstFunction")->setCurrentIndex(0);
    MarventIxoPagesPeer::setOutputs(control, {-1, -1, -1, -1, -1, -1});
    // Showing the record again brings the saved state back over the rebuild and the changes made
    // after it.
    MarventIxoPagesPeer::show(control);
    EXPECT_EQ(combo("cmbMotorstFunction")->currentIndex(), 2);
    EXPECT_EQ(combo("cmbListe_3")->currentIndex(), 4);
    EXPECT_EQ(MarventIxoPagesPeer::outputs(control), (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(edit("txtSNVal")->text(), "815");
}

TEST_F(IxoPages, BandChangeWarningAfterADownload)
{
    struct Case {
        uint8_t prepared, readBack;
        bool warns;
    };
    // Each case prepares a download with one firmware byte and then reads back another: 79 → 80
    // and 87 → 88 warn, while 80 → 87, 70 → 90 and 88 → 95 do not.
    for (const Case& c : {Case{79, 80, true}, Case{80, 87, false}, Case{70, 90, false}, Case{88, 95, false}, Case{87, 88, true}}) {
        SCOPED_TRACE(testing::Message() << int(c.prepared) << " " << int(c.readBack));
        messages.clear();
        // The layer's record carries the prepared version when PrepareDownload runs.
        ixo.m_param.SWVersion = c.prepared;
        ASSERT_TRUE(control.PrepareDownload());
        ixo.m_param.SWVersion = c.readBack;
        // Timer2_Timer runs with the read-back version in place.
        MarventIxoPagesPeer::timer2(control);
        EXPECT_EQ(messages.contains(QStringLiteral("K591")), c.warns);
    }
}

TEST_F(IxoPages, MotorFunctionQuestionForATypeWithoutOne)
{
    MarventIxoPagesPeer::selectType(control, QStringLiteral("QJ3-250"));
    lookup.ixoFunction = QStringLiteral("Motor");
    // A type whose IxoFunction is Motor raises no question.
    MarventIxoPagesPeer::timer1(control);
    EXPECT_EQ(messages.count(), 0);

    lookup.ixoFunction = QStringLiteral("Breaker");
    ixo.m_device.strBaugruppe = QStringLiteral("QJ3");
    messages.answer(vb::vbYes);
    // IxoFunction Breaker with the module name QJ3 asks one question made of three joined texts,
    // and the reply Yes empties the layer's module name.
    MarventIxoPagesPeer::timer1(control);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, "K594\r\nK595\r\nK596");
    EXPECT_TRUE(ixo.m_device.strBaugruppe.isEmpty());
}

} // namespace

namespace {

TEST_F(IxoPages, FirmwareMonitorLines)
{
    auto* monitor = child<QListWidget>(QStringLiteral("DebugWnd"));
    emit ixo.TextToMonitor(QStringLiteral("Erasing"));
    emit ixo.TextToMonitor(QStringLiteral("Writing 0x0100"));
    EXPECT_EQ(monitor->count(), 2);
    EXPECT_EQ(monitor->item(1)->text(), "Writing 0x0100");
    // An empty text clears the monitor instead of adding a line.
    emit ixo.TextToMonitor(QString());
    EXPECT_EQ(monitor->count(), 0);

    // Each firmware button empties the monitor before it asks for the operation.
    QList<int> counts;
    QObject listening;  // ends with this test, before what its handler reaches
    // The handler records how many lines the monitor holds when OnFWUpdate arrives; the connection
    // ends when listening is destroyed.
    QObject::connect(&control, &Marvent::OnFWUpdate, &listening, [&](FWUpdateMode) { counts << monitor->count(); });
    for (const char* button : {"CmdFWDelete", "CmdFWLaden"}) {
        // A line is added before each click, so an empty monitor shows the button cleared it.
        emit ixo.TextToMonitor(QStringLiteral("old line"));
        // QAbstractButton::click does nothing on a disabled button, so each button is enabled
        // first.
        child<QPushButton>(QString::fromLatin1(button))->setEnabled(true);
        child<QPushButton>(QString::fromLatin1(button))->click();
    }
    // Both buttons emptied the monitor before emitting.
    EXPECT_EQ(counts, (QList<int>{0, 0}));
}

} // namespace
