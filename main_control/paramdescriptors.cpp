#include "main_control/paramdescriptors.h"

#include "breaker_data/breakerrecords.h"
#include "interfaces/devicelookup.h"

namespace {

// The rows in their fixed order: reference, unit, symbol, database name, tooltip numbers.
const std::array<ParamDescType, ParamDescriptors::Rows> kParamDefaults{{
    {QStringLiteral("In"), QString(), QStringLiteral("Ii"), QStringLiteral("Ii"), 393, 394},
    {QStringLiteral("Ir"), QString(), QStringLiteral("Isd"), QStringLiteral("Isd"), 395, 396},
    {QStringLiteral("In"), QString(), QStringLiteral("Ig"), QStringLiteral("Idn"), 397, 398},
    {QStringLiteral("In"), QString(), QStringLiteral("Ir"), QStringLiteral("Ir"), 391, 392},
    {QString(), QStringLiteral("ms"), QStringLiteral("tsd"), QStringLiteral("Tsd"), 400, 0},
    {QString(), QStringLiteral("ms"), QStringLiteral("tg"), QStringLiteral("Tvdn"), 401, 0},
    {QString(), QStringLiteral("s"), QStringLiteral("tr"), QStringLiteral("Tr"), 399, 0},
}};

} // namespace

ParamDescriptors::ParamDescriptors()
{
    reset();
}

void ParamDescriptors::reset()
{
    m_strParamName = {QStringLiteral("Ii"),  QStringLiteral("Isd"),  QStringLiteral("Idn"), QStringLiteral("Ir"),
                      QStringLiteral("Tsd"), QStringLiteral("Tvdn"), QStringLiteral("Tr"),  QStringLiteral("I2T")};
    m_ParamDesc = kParamDefaults;
    startAdapting();
}

void ParamDescriptors::adaptRow(int row, IDeviceLookup& db, const DeviceDataType& device)
{
    const QString& name = m_ParamDesc[size_t(row)].ParamName;
    const QString& type = device.strBaugruppe;
    const bool shown = rowShownFor(db, type, name, row, device.bMitIdnModul);
    if (shown) {
        const QString depends = db.GetDepends(type, name);
        const QString unit = db.GetUnit(type, name);
        m_ParamDesc[size_t(row)].Depends = depends;
        m_ParamDesc[size_t(row)].Unit = unit;
    }
    m_rowShown[size_t(row)] = shown;
}

std::vector<int> ParamDescriptors::rowsShown() const
{
    std::vector<int> rows;
    for (int r = 0; r < Rows; ++r) {
        if (m_rowShown[size_t(r)].value_or(false))
            rows.push_back(r);
    }
    return rows;
}

BreakerIdentity BreakerIdentity::of(const DeviceDataType& device)
{
    return {device.strBaugruppe, device.VersionLS_SW, device.bMitIdnModul};
}

bool ParamDescriptors::rowShownFor(IDeviceLookup& db, const QString& type, const QString& name, int r, bool earthFaultModule)
{
    if (db.GetType(type, name).isEmpty())
        return false;
    return isEarthFaultRow(r) ? earthFaultModule : true;
}
