// The control's Ixo record: its settings by descriptor row and the I2t bit, what it announces as
// changed, whether its Ir is known and what a current setting is in amperes.

#include "main_control/ixorecord.h"
#include "testsupport/nulldevicelookup.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSignalSpy>

#include <functional>

namespace {

// An Ir list of a type: position -> value text; any other position is "undef".
class IrListLookup : public testsupport::NullDeviceLookup {
public:
    QMap<QString, QString> ir;
    QString GetValue(const QString&, const QString& name, const QString& index) override
    {
        return name == QLatin1String("Ir") ? ir.value(index, QStringLiteral("undef")) : QString();
    }
};

constexpr unsigned bit(Setting s)
{
    return 1u << settingIndex(s);
}

// The bits each change announces, and that a change to what the record holds already announces
// nothing.
TEST(IxoRecordHome, AnnouncesWhatChanged)
{
    struct Case {
        const char* name;
        std::function<void(Ixo_ParameterType&)> before;
        std::function<void(IxoRecord&)> change;
        unsigned announced;  // 0: nothing
    };
    const Case cases[] = {
        {"Ir by its row", {}, [](IxoRecord& r) { r.Set_IxoLsParam(ParamRow::Ir, 3); }, bit(Setting::Ir)},
        {"Idn by its row", {}, [](IxoRecord& r) { r.Set_IxoLsParam(ParamRow::Idn, 2); }, bit(Setting::Idn)},
        {"the same position", [](Ixo_ParameterType& p) { p.TR = 4; },
         [](IxoRecord& r) { r.Set_IxoLsParam(ParamRow::Tr, 4); }, 0},
        {"the I2t row holds no position", {}, [](IxoRecord& r) { r.Set_IxoLsParam(ParamRow::I2t, 5); }, 0},
        {"I2t on", [](Ixo_ParameterType& p) { p.ParamByte = 0x02; }, [](IxoRecord& r) { r.setI2t(true); },
         IxoRecord::kI2tChanged},
        {"I2t on again", [](Ixo_ParameterType& p) { p.ParamByte = 0x03; }, [](IxoRecord& r) { r.setI2t(true); }, 0},
        {"another bit of ParamByte", {},
         [](IxoRecord& r) {
             Ixo_ParameterType p = r.record();
             p.ParamByte = 0x04;
             r.setRecord(p);
         },
         IxoRecord::kOtherChanged},
        {"another field", {},
         [](IxoRecord& r) {
             Ixo_ParameterType p = r.record();
             p.ProfibusProfil = 3;
             p.ISD = 1;
             r.setRecord(p);
         },
         IxoRecord::kOtherChanged | bit(Setting::Isd)},
        {"the settings cleared", [](Ixo_ParameterType& p) {
             p.IR = 6;
             p.TVDN = 1;
             p.ParamByte = 0x03;
             p.LanguageID = 2;
         },
         [](IxoRecord& r) { r.clearSettings(); }, bit(Setting::Ir) | bit(Setting::Tvdn) | IxoRecord::kI2tChanged | IxoRecord::kOtherChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IxoRecord record;
        Ixo_ParameterType start;
        if (c.before)
            c.before(start);
        record.setRecord(start);
        QSignalSpy spy(&record, &IxoRecord::changed);
        c.change(record);
        if (c.announced == 0) {
            EXPECT_EQ(spy.count(), 0);
        } else {
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy.at(0).at(0).toUInt(), c.announced);
        }
    }
}

// The settings go into another record as the home holds them, and nothing else of it.
TEST(IxoRecordHome, PutsOnlyItsSettingsIntoAnotherRecord)
{
    IxoRecord record;
    Ixo_ParameterType mine;
    for (Setting s : kAllSettings)
        ixoSettingPosition(mine, s) = uint8_t(1 + settingIndex(s));
    mine.ParamByte = 0x05;
    mine.Passwort = 1234;
    record.setRecord(mine);
    Ixo_ParameterType other;
    other.Passwort = 42;
    record.putSettings(other);
    Ixo_ParameterType expected = mine;
    expected.Passwort = 42;
    EXPECT_EQ(other, expected);
    EXPECT_TRUE(record.i2t());
    for (ParamRow row : kSettingRows)
        EXPECT_EQ(record.Get_IxoLsParam(row), record.position(settingOfRow(row))) << rowIndex(row);
}

// Ir is known at a position of the type's list that has a value; amperes follow from a known
// reference only, and a current of another reference has no absolute value.
TEST(IxoRecordHome, IrKnownAndAmperes)
{
    IrListLookup db;
    db.ir = {{QStringLiteral("0"), QStringLiteral("0.5")},
             {QStringLiteral("4"), QStringLiteral("0.8")},
             {QStringLiteral("13"), QStringLiteral("1")}};
    struct Case {
        uint8_t ir;
        const char* reference;
        double multiple;
        std::optional<double> knownIr;
        bool absolute;                  // a current is given at all
        std::optional<double> amperes;  // its amperes (In = 250 A)
        const char* text;
    };
    const Case cases[] = {
        {4, "Ir", 2, 0.8, true, 400, "400 A"},
        {0, "Ir", 1.5, 0.5, true, 187.5, "187.5 A"},
        {4, "In", 3, 0.8, true, 750, "750 A"},
        {15, "In", 3, std::nullopt, true, 750, "750 A"},
        {15, "Ir", 2, std::nullopt, true, std::nullopt, "2 × Ir"},         // not defined
        {13, "Ir", 2, std::nullopt, true, std::nullopt, "2 × Ir"},         // past the list
        {7, "Ir", 0.5, std::nullopt, true, std::nullopt, "0.5 × Ir"},      // "undef" in the list
        {4, "Isd", 2, 0.8, false, std::nullopt, ""},
        {4, "x", 2, 0.8, false, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ir) + " " + c.reference);
        IxoRecord record;
        record.Set_IxoLsParam(ParamRow::Ir, c.ir);
        EXPECT_EQ(record.knownIr(db, QStringLiteral("T")), c.knownIr);
        const std::optional<IxoRecord::Current> current =
            record.current(db, QStringLiteral("T"), c.multiple, QString::fromLatin1(c.reference), 250, QStringLiteral("A"));
        ASSERT_EQ(current.has_value(), c.absolute);
        if (!current)
            continue;
        EXPECT_EQ(current->amperes, c.amperes);
        EXPECT_EQ(current->text, QString::fromUtf8(c.text));
    }
}

} // namespace
