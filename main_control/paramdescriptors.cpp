/*
 * Holds the parameter descriptor table and fits it to a breaker. reset loads the fixed default
 * rows and database names, then clears what was adapted. adapt copies each offered setting's
 * reference and unit into its row and notes, per row and for I2t, whether the breaker offers it.
 * rowsShown lists the adapted rows that are shown.
 */
#include "main_control/paramdescriptors.h"

#include "breaker_data/breakerrecords.h"
#include "breaker_data/breakersettings.h"

namespace {

// The rows in their fixed order (settingOfRow): reference, unit, symbol, database name, tooltip
// numbers. A current's symbol is its setting's name, but the earth-fault current's; a time's is
// written in lower case.
const BySettingRow<ParamDescType> kParamDefaults{{{
    {SettingReference::ratedCurrent(), QString(), settingName(Setting::Ii), settingName(Setting::Ii), 393, 394},
    {SettingReference::of(Setting::Ir), QString(), settingName(Setting::Isd), settingName(Setting::Isd), 395, 396},
    {SettingReference::ratedCurrent(), QString(), QStringLiteral("Ig"), settingName(Setting::Idn), 397, 398},
    {SettingReference::ratedCurrent(), QString(), settingName(Setting::Ir), settingName(Setting::Ir), 391, 392},
    {std::nullopt, QStringLiteral("ms"), QStringLiteral("tsd"), settingName(Setting::Tsd), 400, 0},
    {std::nullopt, QStringLiteral("ms"), QStringLiteral("tg"), settingName(Setting::Tvdn), 401, 0},
    {std::nullopt, QStringLiteral("s"), QStringLiteral("tr"), settingName(Setting::Tr), 399, 0},
}}};

} // namespace

ParamDescriptors::ParamDescriptors()
{
    reset();
}

void ParamDescriptors::reset()
{
    for (ParamRow r : kSettingRows)
        m_strParamName[size_t(rowIndex(r))] = settingName(settingOfRow(r));
    // I2t has no setting row, so its name goes in the extra slot after the seven setting rows, at
    // index 7.
    m_strParamName[size_t(rowIndex(ParamRow::I2t))] = QStringLiteral("I2T");
    m_ParamDesc = kParamDefaults;
    // Without this, rowShown would still report the previous breaker's rows after the defaults
    // were restored.
    startAdapting();
}

void ParamDescriptors::adapt(const BreakerSettings& settings)
{
    for (ParamRow row : kSettingRows) {
        const SettingFact& fact = settings[settingOfRow(row)];
        // A setting that is not offered keeps the row's earlier reference and unit; only its shown
        // flag becomes false.
        if (fact.offered) {
            m_ParamDesc[row].Depends = fact.reference;
            m_ParamDesc[row].Unit = fact.unit;
        }
        m_rowShown[row] = fact.offered;
    }
    m_i2tShown = settings.i2tOffered();
}

std::vector<ParamRow> ParamDescriptors::rowsShown() const
{
    std::vector<ParamRow> rows;
    for (ParamRow r : kSettingRows) {
        // A row not adapted since startAdapting holds no value and counts as not shown, so right
        // after reset the list is empty.
        if (m_rowShown[r].value_or(false))
            rows.push_back(r);
    }
    return rows;
}

BreakerIdentity BreakerIdentity::of(const DeviceDataType& device, const BreakerSettings& settings)
{
    return {device.strBaugruppe, device.VersionLS_SW, settings.earthFaultModule()};
}
