/*
 * Gives the data layer's demo records a breaker taken from the device database when they hold none
 * yet. pickDevice chooses the device, and SeedIfEmpty reads its parameters. It then writes the
 * identification record, eight settings, the live-data records and five currents, and marks the
 * simulation data as changed. Any exception on the way is logged and reported as false.
 */
#include "app/device_window/demobreaker.h"

#include "app/device_window/device_windowlog.h"
#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "platform/vb.h"

namespace demobreaker {

namespace {

// The device a demo starts with when the database has it; else the first device listed.
const QString kPreferred = QStringLiteral("QK2 160A 3P");

// Returns an empty string when the preferred device is missing and the database lists no devices;
// SeedIfEmpty treats that as failure.
QString pickDevice(IDeviceLookup& db)
{
    if (db.DevExists(kPreferred))
        return kPreferred;
    const QStringList devices = db.GetDevices();
    return devices.isEmpty() ? QString() : devices.first();
}

}  // namespace

bool SeedIfEmpty(CDataLayer& layer, IDeviceLookup& db)
{
    // A non-empty strBaugruppe means the records were already filled, so a second call leaves them
    // as they are and still reports success.
    if (!layer.DemoDeviceData().strBaugruppe.isEmpty())
        return true;
    try {
        // The firmware version is reset to empty before the device lookups below.
        db.SetTUVersion(QString());
        const QString name = pickDevice(db);
        if (name.isEmpty())
            return false;
        DeviceDataType d;
        d.strBaugruppe = name;
        // A missing or non-numeric parameter falls back to a default: 0 for the current and 3 for
        // the poles when "Pole" cannot be read.
        d.Iu = vb::tryWholeVal<int16_t>(db.GetDevParam(name, QStringLiteral("Nennstrom"))).value_or(0);
        d.RelativStrom = static_cast<float>(vb::Val(db.GetDevParam(name, QStringLiteral("Wandlerstrom"))));
        d.Polzahl = vb::tryWholeVal<int16_t>(db.GetDevParam(name, QStringLiteral("Pole"))).value_or(3);
        d.strGeraet = db.GetDevParam(name, QStringLiteral("Norm"));
        d.strGeraetetyp = QStringLiteral("2");
        // The newest firmware the database lists for the device serves as the breaker's software
        // version.
        d.VersionLS_SW = db.getMaxFW(name);
        d.ModulTyp = QStringLiteral("0");
        d.VersionModul_SW = QStringLiteral("0");
        d.VersionModul_HW = QStringLiteral("0");
        d.Seriennummer = 1234567;
        layer.setDemoDeviceData(d);

        // Settings by index: Ii, Isd, Idn, Ir, Tsd, Tvdn, Tr, parameter byte.
        const uint8_t settings[8] = {2, 3, 0, 8, 2, 0, 4, 0};
        // Index i gets settings[i]; for example, index 3 (Ir) gets 8.
        for (int16_t i = 0; i < 8; ++i)
            layer.SetDemoParam(i, settings[i]);

        LS_DataType data;
        data.DatenVorhanden = true;
        layer.setDemoAktDaten(data);
        LS_DataValType values;
        values.Status_Val.Phase1 = values.Status_Val.Phase2 = values.Status_Val.Phase3 =
            values.Status_Val.Phase4 = QStringLiteral("0");
        layer.setDemoAktDatenVal(values);
        const float currents[5] = {45, 52, 48, 0, 0};
        // The current indexes run from 1 to 5, so SetDemoStroeme(1, 45) through SetDemoStroeme(5,
        // 0).
        for (int16_t i = 1; i <= 5; ++i)
            layer.SetDemoStroeme(i, currents[i - 1]);
        layer.setSimulationsDatenGeaendert(true);
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcDeviceWindow) << "demo breaker:" << e.what();
        return false;
    }
}

}  // namespace demobreaker
