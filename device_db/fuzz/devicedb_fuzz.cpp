// Fuzzes the device-database reader: load, then the members one poll and one page make.

#include "device_db/kyrdevinfo.h"
#include "platform/vb.h"
#include "testsupport/fuzzinput.h"
#include "testsupport/messagerecorder.h"

#include <exception>

namespace {

// Only vb::VbError is absorbed; any other exception escapes and ends the run as a finding.
template <typename F>
void call(F&& f)
{
    try {
        f();
    } catch (const vb::VbError&) {
        // A run-time error is the member's answer to a database it cannot use.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    testsupport::MessageRecorder boxes;
    // The input bytes become a file because LoadData reads the database by path.
    testsupport::FuzzFile file(data, size);
    KyrDevInfo db;
    db.LoadData(file.path());
    call([&] { db.GetFileVersion(); });
    call([&] { db.GetXMLDevices(); });
    call([&] { db.GetSupportedIxoVersions(); });
    QStringList devices;
    call([&] { devices = db.GetDevices(); });
    // "unknown" is added so that the name the device list leaves out is still probed.
    devices.append(QStringLiteral("unknown"));
    const QStringList names = {QStringLiteral("Ir"), QStringLiteral("Isd"), QStringLiteral("Tr"), QStringLiteral("I"),
                               QStringLiteral("Baugroesse")};
    int n = 0;
    for (const QString& dev : devices) {
        // At most six names are probed, which bounds the work done for each input.
        if (++n > 6)
            break;
        // Clearing the version lets each name select its own version, as normalizeDevName does
        // while none is fixed.
        call([&] { db.SetTUVersion(QString()); });
        QString typ;
        call([&] { typ = db.GetDevHWTypeStr(dev); });
        call([&] { db.GetDevTypeStr(typ); });
        call([&] { db.DevExists(dev); });
        QString fw;
        // The text from GetMinVersion is reused as the firmware version for the range and Ixo
        // lookups below.
        call([&] { fw = db.GetMinVersion(dev); });
        call([&] { db.GetMaxVersion(dev); });
        call([&] { db.getMaxFW(dev); });
        call([&] { db.getMinFW(dev); });
        call([&] { db.getLongTypeStr(dev, fw); });
        call([&] { db.CheckParamFWVersion(dev, fw); });
        // From here on the version is fixed, so the remaining lookups answer for fw rather than
        // for each name's own version.
        call([&] { db.SetTUVersion(fw); });
        call([&] { db.Translate(QStringLiteral("name"), dev); });
        call([&] { db.GetDevParam(dev, QStringLiteral("Pole")); });
        for (const QString& name : names) {
            call([&] { db.GetType(dev, name); });
            call([&] { db.GetMin(dev, name); });
            call([&] { db.GetMax(dev, name); });
            call([&] { db.GetFixValue(dev, name); });
            call([&] { db.GetUnit(dev, name); });
            call([&] { db.GetDepends(dev, name); });
            call([&] { db.GetValue(dev, name, QStringLiteral("1")); });
            call([&] { db.GetIndex(dev, name, QStringLiteral("1")); });
        }
        call([&] { db.TransIxoGlobalSpec(typ, fw, 3); });
        call([&] { db.TransIxoSpecGlobal(typ, fw, 3); });
        call([&] { db.TransIxoGetStart(typ, fw); });
        call([&] { db.TransIxoGetEnd(typ, fw); });
        call([&] { db.TransIxoGetEndDisplay(typ, fw); });
        call([&] { db.TransIxoGlobalIdx(typ, fw, 2); });
    }
    for (const char* typ : {"Display", "Out"}) {
        const QString t = QString::fromLatin1(typ);
        const QString fw = QStringLiteral("001.001.000");
        // Negative, zero and large keys are tried so that lookups that find no row, and return -1,
        // are reached as well.
        for (int i : {-1, 0, 2, 5, 99}) {
            call([&] { db.TransIxoGlobalSpec(t, fw, i); });
            call([&] { db.TransIxoSpecGlobal(t, fw, i); });
            call([&] { db.TransIxoGlobalIdx(t, fw, i); });
        }
        call([&] { db.TransIxoGetStart(t, fw); });
        call([&] { db.TransIxoGetEnd(t, fw); });
        call([&] { db.TransIxoGetEndDisplay(t, fw); });
    }
    return 0;
}
