// The settings home on its own: what it announces as changed, what it derives from a fact (its
// availability, Ir for the limit lines, currents relative to a reference), and how the data layer
// fills it: which settings a breaker offers, and the states not reported, current and last known
// across links.

#include "datalayerfixture.h"

#include "breaker_data/breakersettings.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

using namespace selvanetest;

namespace {

// The announcement mask of one setting: bit n for the setting at index n, so an expected signal
// argument is an OR of these.
unsigned bit(Setting s)
{
    return 1u << settingIndex(s);
}

// Every setting's bit set, the mask that a change to a field of the whole record announces.
constexpr unsigned kAllBits = (1u << kSettingCount) - 1;

// The fact of setting s in v, found by its index, so a case can change one field of one setting.
SettingFact& fact(BreakerSettings::Values& v, Setting s)
{
    return v.facts[size_t(settingIndex(s))];
}

// The baseline every case starts from: a typed device of In 400, held with live data, each setting
// offered and current at position 1 with value 2. A case changes one thing from here, so any bit
// announced comes from that change alone.
BreakerSettings::Values heldValues()
{
    BreakerSettings::Values v;
    v.typed = true;
    v.held = true;
    v.liveData = true;
    v.ratedCurrent = 400;
    for (Setting s : kAllSettings) {
        fact(v, s).offered = true;
        fact(v, s).state = SettingState::Current;
        fact(v, s).position = 1;
        fact(v, s).value = 2;
    }
    return v;
}

} // namespace

TEST(BreakerSettingsHome, AnnouncesExactlyTheSettingsThatChanged)
{
    struct Case {
        const char* name;
        void (*change)(BreakerSettings::Values&);
        unsigned bits;  // 0: nothing announced
    };
    // A change inside one setting's fact (value, position, state, amperes, offered) announces only
    // that setting's bit. A change to In, I2t, the earth-fault module, held, last known or live
    // data announces every bit.
    const Case cases[] = {
        {"nothing", [](BreakerSettings::Values&) {}, 0},
        {"one value", [](BreakerSettings::Values& v) { fact(v, Setting::Isd).value = 3; }, bit(Setting::Isd)},
        {"a position and a state",
         [](BreakerSettings::Values& v) {
             fact(v, Setting::Tr).position = 4;
             fact(v, Setting::Idn).state = SettingState::OutsideList;
         },
         bit(Setting::Tr) | bit(Setting::Idn)},
        {"an amperes value", [](BreakerSettings::Values& v) { fact(v, Setting::Ii).amperes = 800.0; }, bit(Setting::Ii)},
        {"whether offered", [](BreakerSettings::Values& v) { fact(v, Setting::Tvdn).offered = false; }, bit(Setting::Tvdn)},
        {"In", [](BreakerSettings::Values& v) { v.ratedCurrent = 630; }, kAllBits},
        {"I2t", [](BreakerSettings::Values& v) { v.i2t = true; }, kAllBits},
        {"the module", [](BreakerSettings::Values& v) { v.earthFaultModule = true; }, kAllBits},
        {"held", [](BreakerSettings::Values& v) { v.held = false; }, kAllBits},
        {"last known", [](BreakerSettings::Values& v) { v.lastKnown = true; }, kAllBits},
        {"live data", [](BreakerSettings::Values& v) { v.liveData = false; }, kAllBits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home takes the baseline first, and the spy is made only after that, so the
        // signal of this first update is not counted and only the case's change is seen.
        BreakerSettings home;
        home.update(heldValues());
        QSignalSpy spy(&home, &BreakerSettings::changed);
        BreakerSettings::Values v = heldValues();
        c.change(v);
        home.update(v);
        // An update equal to what the home holds emits nothing; any other update emits once,
        // carrying the mask of the settings that differ.
        if (c.bits == 0) {
            EXPECT_EQ(spy.count(), 0);
        } else {
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy.at(0).at(0).toUInt(), c.bits);
        }
        // Whether or not it announced anything, the home then holds exactly the values it was
        // given.
        EXPECT_EQ(home.values(), v);
    }
}

TEST(BreakerSettingsHome, OnlyAnAvailableSettingGivesAValueAndIrForTheLimitLines)
{
    const double nan = std::nan("");
    struct Case {
        const char* name;
        bool offered;
        SettingState state;
        bool available;
        double limitLineIr;  // NaN: no lines
        bool relativeKnown;
    };
    // Only an offered setting whose state is current or last known is available and gives a value
    // and amperes. One that is not reported or is outside its list gives neither and no limit
    // lines. A setting the breaker does not offer gives Ir 0 for the limit lines and counts as
    // relatively known, whatever its state.
    const Case cases[] = {
        {"current", true, SettingState::Current, true, 0.8, true},
        {"last known", true, SettingState::LastKnown, true, 0.8, true},
        {"not reported", true, SettingState::NotReported, false, nan, false},
        {"outside its list", true, SettingState::OutsideList, false, nan, false},
        {"not offered, reported", false, SettingState::Current, false, 0.0, true},
        {"not offered, not reported", false, SettingState::NotReported, false, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BreakerSettings::Values v = heldValues();
        SettingFact& ir = fact(v, Setting::Ir);
        ir.offered = c.offered;
        ir.state = c.state;
        // The value is the float 0.8, so the expected Ir is double(float(0.8)), which differs from
        // the double 0.8 in its last bits.
        ir.value = 0.8f;
        ir.amperes = 320.0;
        BreakerSettings home;
        home.update(v);
        EXPECT_EQ(home[Setting::Ir].available(), c.available);
        EXPECT_EQ(home.value(Setting::Ir).has_value(), c.available);
        EXPECT_EQ(home.amperes(Setting::Ir).has_value(), c.available);
        EXPECT_EQ(home.relativeKnown(Setting::Ir), c.relativeKnown);
        // A NaN is checked with isnan because NaN never compares equal, not even to itself.
        if (std::isnan(c.limitLineIr))
            EXPECT_TRUE(std::isnan(home.limitLineIr()));
        else
            EXPECT_DOUBLE_EQ(home.limitLineIr(), double(float(c.limitLineIr)));
    }
}

TEST(BreakerSettingsHome, OneAmperesRuleForEveryReference)
{
    struct Case {
        const char* name;
        SettingReference reference;
        std::optional<double> ir;
        std::optional<double> amperes;
    };
    // currentAmperes(2.5, reference, In 400, Ir). Against In the result is 2.5 × 400 = 1000
    // whether Ir is known or not. Against Ir 0.5 it is 2.5 × 400 × 0.5 = 500. Without Ir, or
    // against any other setting, there is no value.
    const Case cases[] = {
        {"In", SettingReference::ratedCurrent(), std::nullopt, 1000.0},
        {"In, Ir known as well", SettingReference::ratedCurrent(), 0.5, 1000.0},
        {"Ir known", SettingReference::of(Setting::Ir), 0.5, 500.0},
        {"Ir not known", SettingReference::of(Setting::Ir), std::nullopt, std::nullopt},
        {"another setting", SettingReference::of(Setting::Idn), 0.5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(currentAmperes(2.5, c.reference, 400, c.ir), c.amperes);
    }
    // Only "In" and "Ir" name a reference; any other name, such as "Ue", gives none, and name()
    // gives the same texts back.
    EXPECT_EQ(SettingReference::named(u"In"), SettingReference::ratedCurrent());
    EXPECT_EQ(SettingReference::named(u"Ir"), SettingReference::of(Setting::Ir));
    EXPECT_EQ(SettingReference::named(u"Ue"), std::nullopt);
    EXPECT_EQ(SettingReference::of(Setting::Ir).name(), QStringLiteral("Ir"));
    EXPECT_EQ(SettingReference::ratedCurrent().name(), QStringLiteral("In"));
}

// The data layer fills the home from its records and the device database: the earth-fault
// settings are offered only with the module, currents carry their reference and amperes, and
// settings set from outside a link without live data are held without them.
TEST(BreakerSettingsHome, TheDataLayerOffersTheEarthFaultSettingsOnlyWithTheModule)
{
    struct Case {
        const char* name;
        bool module;
    };
    const Case cases[] = {
        {"with the module", true},
        {"without the module", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevInfo db;
        // Every setting gets the type "Kyr" in the fake database, so each setting's positions are
        // looked up in that type's list.
        for (Setting s : kAllSettings)
            db.types[settingName(s)] = QStringLiteral("Kyr");
        FakeTexts texts;
        DataLayerProbe dl;
        dl.setobKyrInfo(&db);
        dl.setobKyrResText(&texts);
        DeviceDataType d;
        d.strBaugruppe = QStringLiteral("QP3 400A");
        d.iGeraetetyp = 2;
        d.Iu = 400;
        d.bMitIdnModul = c.module;
        dl.setDeviceData(d);
        // Device data alone does not make the settings held: Idn stays not reported until a
        // settings record arrives.
        EXPECT_FALSE(dl.settings().held());
        EXPECT_EQ(dl.settings()[Setting::Idn].state, SettingState::NotReported);

        ParameterType p;
        p.Ir = 8;    // 0.8
        p.Isd = 2;   // 2.5 × Ir
        p.Idn = 3;   // 0.5 × In
        p.Tvdn = 1;
        // The raw positions and their values are both set from outside a link, with no live data,
        // so the home counts as held but without live data.
        dl.setAktParam(p);
        ParameterValType pv;
        pv.Ir = 0.8f;
        pv.Isd = 2.5f;
        pv.Idn = 0.5f;
        pv.Tvdn = 100;
        dl.setAktParamVal(pv);

        const BreakerSettings& home = dl.settings();
        EXPECT_TRUE(home.held());
        EXPECT_TRUE(home.heldWithoutLiveData());
        EXPECT_EQ(home.earthFaultModule(), c.module);
        for (Setting s : {Setting::Idn, Setting::Tvdn}) {
            EXPECT_EQ(home[s].offered, c.module) << settingName(s).toStdString();
            EXPECT_EQ(home[s].available(), c.module) << settingName(s).toStdString();
        }
        EXPECT_TRUE(home[Setting::Isd].offered);
        EXPECT_EQ(home[Setting::Isd].reference, SettingReference::of(Setting::Ir));
        EXPECT_EQ(home[Setting::Ir].state, SettingState::Current);
        // Isd is measured against Ir: 2.5 × (In 400 × Ir 0.8f), about 800. It is written the same
        // way as in the code so the float rounding matches and the comparison is exact.
        EXPECT_EQ(home.amperes(Setting::Isd), 2.5 * (400 * double(0.8f)));
        // Idn is measured against In: 0.5 × 400 = 200, but only with the module; without it Idn is
        // not offered and has no amperes.
        EXPECT_EQ(home.amperes(Setting::Idn), c.module ? std::optional<double>(200.0) : std::nullopt);
        // The type's list texts for any record's position, the project writer's value texts.
        EXPECT_EQ(home.positionText(Setting::Ir, 8), QStringLiteral("0.8"));
        // Tr position 0 has the text "o.Bi." and Tr position 3 has no text. Idn's list texts come
        // only when the module offers Idn.
        EXPECT_EQ(home.positionText(Setting::Tr, 0), QStringLiteral("o.Bi."));
        EXPECT_EQ(home.positionText(Setting::Tr, 3), QString());
        // For a position outside Ir's list the home gives whatever the database answers, adding no
        // text of its own.
        EXPECT_EQ(home.positionText(Setting::Ir, 255), db.GetValue(QString(), QStringLiteral("Ir"), QStringLiteral("255")));
        EXPECT_EQ(home.positionText(Setting::Idn, 3), c.module ? QStringLiteral("0.5") : QString());

        // A live record with DatenVorhanden set ends "held without live data".
        LS_DataType live;
        live.DatenVorhanden = true;
        dl.setAktDaten(live);
        EXPECT_FALSE(home.heldWithoutLiveData());
    }
}
