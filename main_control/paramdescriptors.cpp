#include "main_control/paramdescriptors.h"

#include "breaker_data/breakerrecords.h"
#include "breaker_data/breakersettings.h"
#include "interfaces/devicelookup.h"

namespace {

// The rows in their fixed order (settingOfRow): reference, unit, symbol, database name, tooltip
// numbers. A current's symbol is its setting's name, but the earth-fault current's; a time's is
// written in lower case.
const BySettingRow<ParamDescType> kParamDefaults{{{
    {QStringLiteral("In"), QString(), settingName(Setting::Ii), settingName(Setting::Ii), 393, 394},
    {settingName(Setting::Ir), QString(), settingName(Setting::Isd), settingName(Setting::Isd), 395, 396},
    {QStringLiteral("In"), QString(), QStringLiteral("Ig"), settingName(Setting::Idn), 397, 398},
    {QStringLiteral("In"), QString(), settingName(Setting::Ir), settingName(Setting::Ir), 391, 392},
    {QString(), QStringLiteral("ms"), QStringLiteral("tsd"), settingName(Setting::Tsd), 400, 0},
    {QString(), QStringLiteral("ms"), QStringLiteral("tg"), settingName(Setting::Tvdn), 401, 0},
    {QString(), QStringLiteral("s"), QStringLiteral("tr"), settingName(Setting::Tr), 399, 0},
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
    m_strParamName[size_t(rowIndex(ParamRow::I2t))] = QStringLiteral("I2T");
    m_ParamDesc = kParamDefaults;
    startAdapting();
}

void ParamDescriptors::adaptRow(ParamRow row, IDeviceLookup& db, const DeviceDataType& device, const BreakerSettings& settings)
{
    const QString& name = m_ParamDesc[row].ParamName;
    const QString& type = device.strBaugruppe;
    const bool shown = settings[settingOfRow(row)].offered;
    if (shown) {
        const QString depends = db.GetDepends(type, name);
        const QString unit = db.GetUnit(type, name);
        m_ParamDesc[row].Depends = depends;
        m_ParamDesc[row].Unit = unit;
    }
    m_rowShown[row] = shown;
}

void ParamDescriptors::adaptI2t(IDeviceLookup& db, const DeviceDataType& device)
{
    m_i2tShown = !db.GetType(device.strBaugruppe, paramName(ParamRow::I2t)).isEmpty();
}

std::vector<ParamRow> ParamDescriptors::rowsShown() const
{
    std::vector<ParamRow> rows;
    for (ParamRow r : kSettingRows) {
        if (m_rowShown[r].value_or(false))
            rows.push_back(r);
    }
    return rows;
}

BreakerIdentity BreakerIdentity::of(const DeviceDataType& device, const BreakerSettings& settings)
{
    return {device.strBaugruppe, device.VersionLS_SW, settings.earthFaultModule()};
}
