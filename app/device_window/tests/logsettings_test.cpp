// Log settings in the settings store, the device header block, setting cells and the feeds'
// values, from tables.

#include "dwfixture.h"

#include "app/device_window/logfeeds.h"
#include "app/device_window/logsettings.h"
#include "app/device_window/logwindows.h"
#include "app/frame/basregistry.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"
#include "platform/registry.h"
#include "testsupport/nulldevicelookup.h"

#include <QLocale>

using namespace dwtest;

namespace {

// The label is the section name followed by the number, so an expected string such as
// "KyrIxoControl 112" names the text that was asked for and the tests need no translations.
QString sectionText(int n, const QString& s)
{
    return QStringLiteral("%1 %2").arg(s).arg(n);
}

// Sets the process-wide default QLocale for as long as the object lives and puts the earlier
// default back when it is destroyed, so a case that changes number forms does not leak them into
// later tests.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    // Members are initialised before the constructor body runs, so this default-constructed
    // QLocale captures the default that was in force before setDefault replaces it.
    QLocale m_previous;
};

}  // namespace

using LogSettingsTest = DeviceWindowTest;

// Two rounds: loading into fresh writers gives the defaults, then values saved from one pair of
// writers must come back into a second pair through the store alone.
TEST_F(LogSettingsTest, AFirstStartGivesUsableLogsAndStoredValuesComeBack)
{
    {
        LogEventFile e;
        LogCurrentFile c;
        // Nothing has been saved under kKey yet, so every value below is the default that
        // LoadLogSettings leaves or fills in.
        logsettings::LoadLogSettings(kKey, e, c);
        EXPECT_EQ(e.Filename(), QStringLiteral("KyrEvents_<date>_<time>.csv"));
        EXPECT_EQ(c.Filename(), QStringLiteral("KyrCurrents_<date>_<time>.csv"));
        EXPECT_EQ(e.lMaxLines(), 10000);
        EXPECT_EQ(c.MaxLines(), 10000);
        EXPECT_EQ(e.Path(), logsettings::DefaultLogFolder());
        EXPECT_EQ(c.Path(), logsettings::DefaultLogFolder());
        // Only a lower bound is checked, because the interval is counted in seconds and zero would
        // mean no sampling.
        EXPECT_GE(c.Intervall(), 1);
        // Saved and read again: the same.
        c.setIntervall(15);
        c.setSeparator(QStringLiteral("[TAB]"));
        c.setDirectRecord(0);
        c.setStopHour(17);
        e.setlMaxLines(5000);
        e.setbTimerMode(1);
        e.setsComment(QStringLiteral("cabinet 4"));
        e.setbLogAsym(0);
        // The inner scope ends here, so the writers that are read next are new objects and only
        // the stored values can carry the settings across.
        logsettings::SaveLogSettings(kKey, e, c);
    }
    LogEventFile e;
    LogCurrentFile c;
    logsettings::LoadLogSettings(kKey, e, c);
    EXPECT_EQ(c.Intervall(), 15);
    EXPECT_EQ(c.Separator(), QStringLiteral("[TAB]"));
    EXPECT_EQ(c.DirectRecord(), 0);
    EXPECT_EQ(c.StopHour(), 17);
    EXPECT_EQ(e.lMaxLines(), 5000);
    EXPECT_EQ(e.bTimerMode(), 1);
    EXPECT_EQ(e.sComment(), QStringLiteral("cabinet 4"));
    EXPECT_EQ(e.bLogAsym(), 0);
    // The interval is also checked in the store itself: it lies in the LogCurrents section under
    // "Abtastrate", kept as text.
    EXPECT_EQ(userValue(QStringLiteral("LogCurrents"), QStringLiteral("Abtastrate")), QStringLiteral("15"));
}

TEST_F(LogSettingsTest, UnusableStoredValuesKeepTheDefaults)
{
    const QString cur = kKey + QStringLiteral("\\LogCurrents");
    const QString ev = kKey + QStringLiteral("\\LogEvents");
    // Each stored value is unusable in its own way: an empty name, an empty path, a zero sampling
    // rate, a name of blanks only and a line count that overflows.
    WriteRegString(HKEY_CURRENT_USER_IDX, cur, QStringLiteral("Filename"), QString());
    WriteRegString(HKEY_CURRENT_USER_IDX, cur, QStringLiteral("Filepath"), QString());
    WriteRegString(HKEY_CURRENT_USER_IDX, cur, QStringLiteral("Abtastrate"), QStringLiteral("0"));
    WriteRegString(HKEY_CURRENT_USER_IDX, ev, QStringLiteral("Filename"), QStringLiteral("  "));
    // 99999999999 is above the 32-bit int maximum of 2147483647, so the load must refuse it and
    // keep 10000 rather than keep a wrapped or clipped number.
    WriteRegString(HKEY_CURRENT_USER_IDX, ev, QStringLiteral("MaxLines"), QStringLiteral("99999999999"));
    // A freshly constructed writer gives the constructor's own interval, so a stored rate of 0 has
    // to fall back to that default and not to some other fixed number.
    const LogCurrentFile freshC;
    LogEventFile e;
    LogCurrentFile c;
    logsettings::LoadLogSettings(kKey, e, c);
    EXPECT_EQ(c.Filename(), QStringLiteral("KyrCurrents_<date>_<time>.csv"));
    EXPECT_EQ(c.Path(), logsettings::DefaultLogFolder());
    EXPECT_EQ(c.Intervall(), freshC.Intervall());
    EXPECT_GE(c.Intervall(), 1);
    EXPECT_EQ(e.Filename(), QStringLiteral("KyrEvents_<date>_<time>.csv"));
    EXPECT_EQ(e.lMaxLines(), 10000);
}

TEST(LogHeader, BlockFollowsDeviceSeparatorAndModule)
{
    DeviceDataType d;
    d.strBaugruppe = QStringLiteral("QK2 160A-QK");
    d.strGeraetetyp = QStringLiteral("2");
    d.strGeraet = QStringLiteral("IEC");
    d.Iu = 160;
    d.Polzahl = 3;
    d.strNullstrom = QStringLiteral("-");
    d.Seriennummer = 42;
    d.VersionLS_SW = QStringLiteral("1.3.7");
    // Section 1 has a blank in its text; the expected strings show that blank replaced by the
    // separator, for example "Device: info" becomes "Device:\tinfo" with a tab.
    const auto text = [](int n, const QString& s) {
        return n == 1 ? QStringLiteral("Device: info") : sectionText(n, s);
    };
    struct Case {
        const char* name;
        QString separator;
        QString module;
        bool data;
        QString expected;
    };
    // "|" stands for the separator.
    const QString body = QStringLiteral(
        "\nKyrIxoControl 63|QK2 160A-QK\nKyrIxoControl 56|KyrIxoControl 105\nKyrIxoControl 57|IEC"
        "\nKyrIxoControl 58|160 A\nKyrIxoControl 9|3\nKyrIxoControl 59|-\nKyrIxoControl 60|42"
        "\nKyrIxoControl 66|V1.3.7");
    // The body is shared by the cases with data, and each case swaps in its own separator for the
    // '|' marks.
    const auto with = [&](const QString& sep) { return QString(body).replace(QLatin1Char('|'), sep); };
    // The "semicolon and blank" case expects a bare ";", so the separator is trimmed before use.
    // Module "0" adds no line, module "1" adds a line ending in section 13's text, and any other
    // module adds its raw value, 7 here.
    const Case cases[] = {
        {"no live data", QStringLiteral(";"), QStringLiteral("0"), false, QString()},
        {"semicolon and blank", QStringLiteral("; "), QStringLiteral("0"), true,
         QStringLiteral("Device:;info") + with(QStringLiteral(";"))},
        {"tab", QStringLiteral("\t"), QStringLiteral("0"), true,
         QStringLiteral("Device:\tinfo") + with(QStringLiteral("\t"))},
        {"module 1", QStringLiteral(","), QStringLiteral("1"), true,
         QStringLiteral("Device:,info") + with(QStringLiteral(",")) +
             QStringLiteral("\nKyrIxoControl 274 KyrIxoControl 63,KyrIxoControl 13")},
        {"other module", QStringLiteral(","), QStringLiteral("7"), true,
         QStringLiteral("Device:,info") + with(QStringLiteral(",")) +
             QStringLiteral("\nKyrIxoControl 274 KyrIxoControl 63,7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.ModulTyp = c.module;
        // The same device record serves every case; only ModulTyp changes, so the cases differ in
        // separator, module and whether live data is present.
        EXPECT_EQ(logsettings::GetHeaderText(c.separator, d, c.data, text), c.expected);
    }
    // With data present but no assembly name the header is still empty, so GetHeaderText has
    // nothing to write without one.
    d.strBaugruppe.clear();
    EXPECT_EQ(logsettings::GetHeaderText(QStringLiteral(";"), d, true, text), QString());
}

// A number cell uses the locale's decimal mark unless that mark equals the log separator; then it
// switches to the other mark, so de_DE with ";" keeps "0,8" but with "," gives "0.8".
TEST(LogCells, SettingValuesNeverContainTheSeparator)
{
    struct Case {
        const char* locale;
        QString separator;
        QString expected;
    };
    const Case cases[] = {
        {"de_DE", QStringLiteral(";"), QStringLiteral("0,8")},
        {"de_DE", QStringLiteral(","), QStringLiteral("0.8")},
        {"en_US", QStringLiteral(","), QStringLiteral("0.8")},
        {"en_US", QStringLiteral("."), QStringLiteral("0,8")},
        {"en_US", QStringLiteral("\t"), QStringLiteral("0.8")},
    };
    for (const Case& c : cases) {
        // The trace names locale and separator together because the same locale appears with
        // several separators.
        SCOPED_TRACE(std::string(c.locale) + " " + c.separator.toStdString());
        LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
        // The en_US row with "." expects "0,8", so the switch works both ways and is not just a
        // fallback to a point.
        EXPECT_EQ(logsettings::SettingCell(0.8f, c.separator), c.expected);
    }
}

namespace {

// Setting `s` offered and reported at `value`.
void offer(logfeeds::FeedInput& in, Setting s, float value, SettingState state = SettingState::Current)
{
    // The fact is found by the setting's index into the facts array; a setting can carry a value
    // and a state while offered stays false.
    SettingFact& f = in.settings.facts[size_t(settingIndex(s))];
    f.offered = true;
    f.state = state;
    f.value = value;
}

// A three-pole breaker without the earth-fault module: Idn and Tvdn reported but not offered.
logfeeds::FeedInput sampleInput()
{
    logfeeds::FeedInput in;
    // The chained assignment sets all five connection flags, so the sample starts fully connected
    // with live currents.
    in.communicationRunning = in.isOnline = in.dataPresent = in.unitAnswers = in.liveCurrent = true;
    in.device.strBaugruppe = QStringLiteral("QK2 160A-QK");
    in.device.Polzahl = 3;
    in.settings.held = in.settings.typed = in.settings.liveData = true;
    offer(in, Setting::Ir, 0.8f);
    offer(in, Setting::Ii, 5);
    offer(in, Setting::Isd, 2.5f);
    offer(in, Setting::Tr, 0);
    offer(in, Setting::Tsd, 100);
    // offer always sets offered, so it is cleared again right after, leaving both settings with a
    // Current state and a value that the feed must still hide.
    for (auto [s, v] : {std::pair{Setting::Idn, 0.3f}, {Setting::Tvdn, 200.0f}}) {
        offer(in, s, v);
        in.settings.facts[size_t(settingIndex(s))].offered = false;
    }
    in.settings.i2tOffered = in.settings.i2t = true;
    StatusValType& st = in.values.Status_Val;
    // In the expected phases, Phase1 "1" sets the second slot of the first row, Phase3 "0" sets
    // the first slot of the third row, and "4" sets no slot.
    st.Phase1 = QStringLiteral("1");
    st.Phase2 = QStringLiteral("4");
    st.Phase3 = QStringLiteral("0");
    st.Phase4 = QStringLiteral("4");
    st.bIsd = true;
    st.HWErr = true;
    st.Ueberl2 = true;
    in.values.IEff1abs = 100.5f;  // halves go to the even neighbour
    // With the even-neighbour rule, 101.5 rounds up to 102 while 100.5 rounds down to 100, as the
    // current sample test expects.
    in.values.IEff2abs = 101.5f;
    in.values.IEff3abs = 7;
    in.values.IEff4abs = 9;
    in.values.IdnEffabs = 3;
    // 62.5 becomes 62 by the same rule.
    in.values.IEff1rel = 62.5f;
    in.values.IEff4rel = 5;
    in.values.IdnEffrel = 4;
    return in;
}

}  // namespace

TEST(LogFeeds, EventStateFromTheRecords)
{
    LocaleScope scope{QLocale(QStringLiteral("en_US"))};
    const auto text = [](int n, const QString& s) { return sectionText(n, s); };

    struct Case {
        const char* name;
        std::function<void(logfeeds::FeedInput&)> change;
        std::function<void(const logfeeds::EventState&)> check;
    };
    const Case cases[] = {
        {"three poles without earth-fault module", [](auto&) {},
         [](const logfeeds::EventState& s) {
             // The cases below show the mapping: -1 while the unit counts as connected, 0 once it
             // does not.
             EXPECT_EQ(s.comState, -1);
             // Tr at 0 comes out as section 112's text rather than "0", while Tr at 4 in the next
             // case comes out as "4". The last slot is the I2t text, 46 when on and 45 when off.
             EXPECT_EQ(s.params, (std::array<QString, 8>{"0.8", "5", "KyrIxoControl 112", "2.5", "100", "", "",
                                                         "ProtocolFile 46"}));
             EXPECT_EQ(s.phases[0], (std::array<int32_t, 4>{0, 1, 0, 0}));
             EXPECT_EQ(s.phases[1], (std::array<int32_t, 4>{0, 0, 0, 0}));
             EXPECT_EQ(s.phases[2], (std::array<int32_t, 4>{1, 0, 0, 0}));
             EXPECT_EQ(s.phases[3], (std::array<int32_t, 4>{0, 0, 0, 0}));
             EXPECT_EQ(s.phaseTrip, (std::array<int32_t, 4>{0, 1, 0, 0}));
             EXPECT_EQ(s.tripReason, (std::array<int32_t, 9>{0, 1, 0, 0, 0, 0, 0, 0, 1}));
             EXPECT_EQ(s.warning, (std::array<int32_t, 6>{0, 0, 1, 0, 0, 0}));
         }},
        {"four poles with module", [](auto& in) {
             in.device.Polzahl = 4;
             in.settings.earthFaultModule = true;
             offer(in, Setting::Idn, 0.3f);
             offer(in, Setting::Tvdn, 200);
             offer(in, Setting::Tr, 4);
             in.settings.i2t = false;
         },
         [](const logfeeds::EventState& s) {
             EXPECT_EQ(s.params, (std::array<QString, 8>{"0.8", "5", "4", "2.5", "100", "0.3", "200",
                                                         "ProtocolFile 45"}));
             EXPECT_EQ(s.phaseTrip, (std::array<int32_t, 4>{0, 1, 0, 1}));
         }},
        {"settings the breaker does not offer", [](auto& in) {
             for (Setting s : {Setting::Ii, Setting::Isd, Setting::Tsd})
                 in.settings.facts[size_t(settingIndex(s))].offered = false;
             in.settings.i2tOffered = false;
         },
         [](const logfeeds::EventState& s) {
             // A setting the breaker does not offer leaves its slot empty whatever its value; with
             // i2tOffered false the I2t slot is empty too.
             EXPECT_EQ(s.params, (std::array<QString, 8>{"0.8", "", "KyrIxoControl 112", "", "", "", "", ""}));
         }},
        {"settings not available", [](auto& in) {
             offer(in, Setting::Ii, 5, SettingState::OutsideList);
             offer(in, Setting::Tr, 0, SettingState::NotReported);
             offer(in, Setting::Tsd, 100, SettingState::LastKnown);
         },
         [](const logfeeds::EventState& s) {
             // OutsideList and NotReported values are hidden, while a LastKnown value, Tsd's 100
             // here, is still written.
             EXPECT_EQ(s.params, (std::array<QString, 8>{"0.8", "", "", "2.5", "100", "", "", "ProtocolFile 46"}));
         }},
        // A type with I2t whose settings no device reported (a project without reported
        // settings): I2t is neither on nor off.
        {"no settings held", [](auto& in) {
             // Every state is set to NotReported and held is cleared, so all eight slots, the I2t
             // slot among them, must be empty.
             for (SettingFact& f : in.settings.facts)
                 f.state = SettingState::NotReported;
             in.settings.held = false;
             in.settings.i2t = false;
         },
         [](const logfeeds::EventState& s) {
             EXPECT_EQ(s.params, (std::array<QString, 8>{"", "", "", "", "", "", "", ""}));
         }},
        {"link ended", [](auto& in) { in.communicationRunning = in.isOnline = in.unitAnswers = false; },
         [](const logfeeds::EventState& s) { EXPECT_EQ(s.comState, 0); }},
        {"no live data", [](auto& in) { in.dataPresent = false; },
         [](const logfeeds::EventState& s) { EXPECT_EQ(s.comState, 0); }},
        // The link restarted by itself and the unit is awaited again: connected while its next
        // cycle is not overdue, whatever the link state says; disconnected once it is.
        {"the link restarting, the unit's cycles taken before it", [](auto& in) { in.isOnline = false; },
         [](const logfeeds::EventState& s) { EXPECT_EQ(s.comState, -1); }},
        {"the unit's next answer overdue", [](auto& in) { in.unitAnswers = in.liveCurrent = false; },
         [](const logfeeds::EventState& s) { EXPECT_EQ(s.comState, 0); }},
        {"its stored trip records read instead of its currents", [](auto& in) { in.liveCurrent = false; },
         [](const logfeeds::EventState& s) { EXPECT_EQ(s.comState, -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logfeeds::FeedInput in = sampleInput();
        c.change(in);
        // Each case starts from a fresh sampleInput, so the changes never add up; the separator is
        // always ";" and the locale en_US.
        c.check(logfeeds::BuildEventState(in, QStringLiteral(";"), text));
    }
}

TEST(LogFeeds, EventFeedWorksTheSettingsOutOnlyWhenTheyChanged)
{
    // The scope brings back the locale from before the test, including after the step that
    // switches the default to de_DE.
    LocaleScope scope{QLocale(QStringLiteral("en_US"))};
    QString language = QStringLiteral("en");
    // The lambda captures language by reference, so the language step changes what later calls
    // return without replacing the function.
    const logsettings::TextFn text = [&](int n, const QString& s) { return language + QLatin1Char(' ') + sectionText(n, s); };

    struct Step {
        const char* name;
        std::function<void(logfeeds::FeedInput&, QString&)> change;
        bool worksOut;
    };
    const Step steps[] = {
        {"first tick", [](auto&, auto&) {}, true},
        {"the same tick again", [](auto&, auto&) {}, false},
        {"only the live values changed", [](auto& in, auto&) {
             in.values.IEff1abs = 300;
             in.values.Status_Val.Phase1 = QStringLiteral("3");
             in.isOnline = false;
         }, false},
        {"a setting changed", [](auto& in, auto&) { offer(in, Setting::Ir, 0.9f); }, true},
        {"a setting no longer available", [](auto& in, auto&) { offer(in, Setting::Tr, 0, SettingState::NotReported); }, true},
        {"another breaker's settings", [](auto& in, auto&) {
             in.settings.facts[size_t(settingIndex(Setting::Isd))].offered = false;
         }, true},
        {"the earth-fault module", [](auto& in, auto&) { in.settings.earthFaultModule = true; }, true},
        {"the separator", [](auto&, auto& separator) { separator = QStringLiteral(","); }, true},
        {"the language", [&](auto&, auto&) { language = QStringLiteral("de"); }, true},
        {"the number forms", [](auto&, auto&) { QLocale::setDefault(QLocale(QStringLiteral("de_DE"))); }, true},
        {"and is kept then", [](auto&, auto&) {}, false},
    };
    // Unlike the previous test, one feed and one input are kept across all steps, so each step's
    // change adds to those before it.
    logfeeds::EventFeed feed;
    logfeeds::FeedInput in = sampleInput();
    QString separator = QStringLiteral(";");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(in, separator);
        const int builds = feed.settingBuilds();
        const logfeeds::EventState state = feed.build(in, separator, text);
        // The settings part must be worked out exactly once when the step changed anything it
        // depends on, and not at all when only live values or link flags changed.
        EXPECT_EQ(feed.settingBuilds() - builds, step.worksOut ? 1 : 0);
        // Whether or not the cached settings part was reused, the result must equal a state built
        // from scratch with the same input.
        EXPECT_EQ(state, logfeeds::BuildEventState(in, separator, text));
    }
}

TEST(LogFeeds, CurrentSampleFromTheRecords)
{
    logfeeds::FeedInput in = sampleInput();
    logfeeds::CurrentSample s = logfeeds::BuildCurrentSample(in);
    // With three poles the fourth-pole and earth-fault slots are 0 although IEff4abs is 9 and
    // IdnEffabs is 3; relative values that were never set come out as 0.
    EXPECT_EQ(s.abs, (std::array<int32_t, 5>{100, 102, 7, 0, 0}));
    EXPECT_EQ(s.rel, (std::array<int32_t, 5>{62, 0, 0, 0, 0}));
    EXPECT_TRUE(s.valid);
    // Both changes are needed: four poles fill the fourth slot, and the earth-fault module fills
    // the fifth.
    in.device.Polzahl = 4;
    in.settings.earthFaultModule = true;
    s = logfeeds::BuildCurrentSample(in);
    EXPECT_EQ(s.abs, (std::array<int32_t, 5>{100, 102, 7, 9, 3}));
    EXPECT_EQ(s.rel, (std::array<int32_t, 5>{62, 0, 0, 5, 4}));
    // Each flag is cleared on its own copy, so one lost flag, with the others still true, is
    // enough to mark the sample invalid.
    for (auto lose : {&logfeeds::FeedInput::isOnline, &logfeeds::FeedInput::dataPresent,
                      &logfeeds::FeedInput::communicationRunning, &logfeeds::FeedInput::liveCurrent}) {
        logfeeds::FeedInput lost = in;
        lost.*lose = false;
        EXPECT_FALSE(logfeeds::BuildCurrentSample(lost).valid);
    }
}

TEST(LogWindowSettings, WriterToPanelAndBack)
{
    // Dates and times pass through text in the de_DE forms, so ReadDate and ReadTime must parse
    // what DateText and TimeText produce.
    LocaleScope scope{QLocale(QStringLiteral("de_DE"))};
    // No window stored: today and midnight.
    LogEventFile e;
    logwindows::EventPanelSettings s = logwindows::FromWriter(e);
    // A writer with no stored window gives a start of today at midnight.
    EXPECT_EQ(logwindows::ReadTime(s.timeFrom), QTime(0, 0, 0));
    EXPECT_EQ(logwindows::ReadDate(s.dateFrom), QDate::currentDate());

    s.manual = true;
    s.dateFrom = logwindows::DateText(QDate(2026, 4, 30));
    s.timeTo = logwindows::TimeText(QTime(23, 59, 58));
    // The line count passes as text; "2500.5" lands as 2500 under the even-neighbour rule.
    s.anzDatens = QStringLiteral("2500.5");
    // ToWriter splits the texts into separate year, month, day, hour and second fields, so
    // dateFrom fills the start fields and timeTo the stop fields.
    logwindows::ToWriter(s, e);
    // Manual mode turns timer mode off, and writing the settings also turns communication-state
    // logging on.
    EXPECT_EQ(e.bTimerMode(), 0);
    EXPECT_EQ(e.bLogCommState(), 1);
    EXPECT_EQ(e.lStartYear(), 2026);
    EXPECT_EQ(e.lStartMonth(), 4);
    EXPECT_EQ(e.lStartDay(), 30);
    EXPECT_EQ(e.lStopHour(), 23);
    EXPECT_EQ(e.lStopSecond(), 58);
    EXPECT_EQ(e.lMaxLines(), 2500);  // halves to the even neighbour

    LogCurrentFile c;
    logwindows::CurrentPanelSettings cs = logwindows::FromWriter(c);
    cs.manual = true;
    cs.relValues = false;
    cs.abtastrate = QStringLiteral("30");
    logwindows::ToWriter(cs, c);
    // For currents, manual mode appears as DirectRecord 1; turning relative values off leaves
    // absolute values on, and the rate text "30" becomes a 30-second interval.
    EXPECT_EQ(c.DirectRecord(), 1);
    EXPECT_EQ(c.LogRelativeValues(), 0);
    EXPECT_EQ(c.bLogAvsValues(), 1);
    EXPECT_EQ(c.Intervall(), 30);
    // A short date with a two-digit year reads back in this century.
    EXPECT_EQ(logwindows::ReadDate(logwindows::DateText(QDate(2031, 1, 2))), QDate(2031, 1, 2));
}
