/*
 * Reads a breaker's XML project file into device data, comments and diagnosis records, turning
 * each setting index into its value through the device lookup. readIdentification must run first:
 * it stores the identified device in m_dev, which has(), positionOutsideList and
 * readDiagnosisRecord read. must and mustValue show a box and throw MissingNode for an absent
 * node. RunBreakerFileReader drives reader.run(), turns MissingNode, ValueRefused and vb::VbError
 * into false, and on failure puts the earlier firmware selection back.
 */
#include "app/project/breakerfilereader.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/project/projectlog.h"
#include "app/project/projecttext.h"
#include "app/project/tripflags.h"
#include "device_db/kyrdevinfo.h"
#include "interfaces/devicelookup.h"
#include "platform/messageservice.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <QScopeGuard>
#include <libxml/tree.h>

namespace project {

// Only the exact text "1" counts as set, so "true", " 1" or an empty value read as false.
bool isFlag(const QString& v)
{
    return v == QLatin1String("1");
}

BreakerFileReader::BreakerFileReader(const XmlDocument& doc, IDeviceLookup& db) : m_doc(doc), m_db(db) {}

QString BreakerFileReader::file() const
{
    return m_doc.source();
}

QString BreakerFileReader::must(const QString& path)
{
    return mustValue(path).text;
}

// ReadNodeValue is called here only for the box it shows; MissingNode then ends the read, and
// RunBreakerFileReader returns false without a second box.
FileValue BreakerFileReader::mustValue(const QString& path)
{
    if (std::optional<FileValue> v = SelectFileValue(m_doc, path))
        return *v;
    ReadNodeValue(m_doc, path);  // its box
    throw MissingNode{};
}

FileValue BreakerFileReader::below(xmlNodePtr record, const QString& path)
{
    return RecordFileValue(record, path);
}

// A record without @Nr has no number; one with it is read through ToWhole with the bounds 0 and 9.
std::optional<int> BreakerFileReader::recordNumber(xmlNodePtr record)
{
    const std::optional<FileValue> nr = SelectFileValue(record, QStringLiteral("@Nr"));
    if (!nr)
        return std::nullopt;
    return int(ToWhole(*nr, 0, 9));
}

// A setting counts only when the lookup has a type for it under m_dev.strBaugruppe; with idnModule
// it also needs the Idn module flag from the file.
bool BreakerFileReader::has(const QString& name, bool idnModule) const
{
    if (m_db.GetType(m_dev.strBaugruppe, name).isEmpty())
        return false;
    return !idnModule || m_dev.bMitIdnModul;
}

// Stops at the first failure: an unknown strBaugruppe or a firmware version the lookup rejects
// shows a critical box and returns false, and a missing attribute throws. m_dev is set only at the
// end, so after a failed read dev may be half filled while m_dev keeps the earlier device.
bool BreakerFileReader::readIdentification(DeviceDataType& dev, CommentType& comments,
                                           const std::function<int32_t()>& serialNumber)
{
    const QString ls = QStringLiteral("Kyr/Identifikation/LS/@");
    dev.strBaugruppe = must(ls + QStringLiteral("Baugroesse"));
    if (!m_db.DevExists(dev.strBaugruppe)) {
        MsgBox(GetResText(217) + QLatin1Char(' ') + dev.strBaugruppe, vb::vbCritical, ProgramTitle());
        return false;
    }
    dev.strGeraetetyp = must(ls + QStringLiteral("Funktion"));
    dev.strGeraet = must(ls + QStringLiteral("Typ"));
    dev.Seriennummer = serialNumber();
    dev.VersionLS_SW = must(ls + QStringLiteral("SW-Version"));
    // The version is selected in the lookup before it is checked, so a rejected version has
    // already changed the selection; RunBreakerFileReader restores it.
    m_db.SetTUVersion(dev.VersionLS_SW);
    if (!m_db.CheckParamFWVersion(dev.strBaugruppe, dev.VersionLS_SW)) {
        MsgBox(GetResText(224) + QStringLiteral("\r\n") + dev.strBaugruppe + QStringLiteral("Version ") + dev.VersionLS_SW,
               vb::vbCritical, ProgramTitle());
        return false;
    }
    dev.bMitModul = isFlag(must(ls + QStringLiteral("Modul")));
    dev.bMitIdnModul = isFlag(must(ls + QStringLiteral("Idn-Modul")));
    dev.Polzahl = ToInt16(mustValue(ls + QStringLiteral("Polzahl")));
    dev.strNullstrom = must(ls + QStringLiteral("Nullstrom"));
    dev.Iu = ToInt16(mustValue(ls + QStringLiteral("Nennstrom")));
    const QString modul = QStringLiteral("Kyr/Identifikation/Modul/@");
    dev.ModulTyp = must(modul + QStringLiteral("Typ"));
    dev.VersionModul_HW = must(modul + QStringLiteral("HW-Version"));
    dev.VersionModul_SW = must(modul + QStringLiteral("SW-Version"));
    const QString k = QStringLiteral("Kyr/Identifikation/Kommentar/@");
    comments.Anlagenkennzeichen = LoadedText(must(k + QStringLiteral("Anlagenkennzeichen")));
    comments.Autor = LoadedText(must(k + QStringLiteral("Autor")));
    comments.Benutzerinformation = LoadedText(must(k + QStringLiteral("Benutzerinformation")));
    comments.Datum = LoadedText(must(k + QStringLiteral("Datum")));
    comments.Uhrzeit = LoadedText(must(k + QStringLiteral("Uhrzeit")));
    comments.Bezeichnung = LoadedText(must(k + QStringLiteral("Bezeichnung")));
    m_dev = dev;
    return true;
}

// Gives nothing when the index maps to a listed value other than "undef"; otherwise the index's
// own number, or 255 when it is not a number or exceeds 255. Example: "300" gives 255.
std::optional<uint8_t> BreakerFileReader::positionOutsideList(Setting s, const FileValue& index) const
{
    const QString listed = m_db.GetValue(m_dev.strBaugruppe, settingName(s), index.text);
    if (!listed.isEmpty() && listed != QLatin1String("undef"))
        return std::nullopt;
    bool number = false;
    const uint position = index.text.trimmed().toUInt(&number);
    return number && position <= 255 ? uint8_t(position) : uint8_t(255);
}

// DatenVorhanden is set last, so an exception partway through leaves it unchanged.
void BreakerFileReader::readDiagnosisRecord(xmlNodePtr n, LS_DiagType& d, LS_DiagValType& v, RecordForm form,
                                            std::array<std::optional<uint8_t>, kSettingCount>* outside)
{
    d.Datum = below(n, QStringLiteral("@Datum")).text;
    const FileValue time = below(n, QStringLiteral("@Uhrzeit"));
    // Only project records pass their time through LongTime; other forms keep the text as written.
    d.Uhrzeit = form == RecordForm::Project ? LongTime(time) : time.text;
    StatusValType& s = v.Status_Val;
    const auto flag = [&](const char* path) { return isFlag(below(n, QLatin1String(path)).text); };
    const auto tripFlag = [&](TripFlag f) { return isFlag(below(n, tripFlagPath(f)).text); };
    s.bIi = tripFlag(TripFlag::Ii);
    s.bIsd = tripFlag(TripFlag::Isd);
    // The I2t trip: a trip by Isd with I2t on, which the data layer reports in bI2T.
    if (const auto i2t = SelectValue(n, tripFlagPath(TripFlag::I2T)))
        s.bI2T = isFlag(*i2t);
    s.bIr = tripFlag(TripFlag::Ir);
    s.bIdn = tripFlag(TripFlag::Idn);
    s.Com = tripFlag(TripFlag::Com);
    s.Temp = tripFlag(TripFlag::Temp);
    if (const auto mot = SelectValue(n, tripFlagPath(TripFlag::Mot)))
        s.HWErr = isFlag(*mot);
    s.Lastwng = flag("Alarme/Lastwarnung/@Wert");
    s.Ueberl1 = flag("Alarme/Ueberlast1/@Wert");
    s.Ueberl2 = flag("Alarme/Ueberlast2/@Wert");
    if (const auto uns = SelectValue(n, QStringLiteral("Alarme/Unsymmetrie/@Wert")))
        s.Unsymm = isFlag(*uns);

    // Settings through the device database; one the device does not have stays as it was.
    ParameterValType& pv = v.Params_Val;
    // The value the index stands for, refused by the index when it does not fit its field.
    for (Setting s : kRecordSettingOrder) {
        if (!has(s))
            continue;
        const QString name = settingName(s);
        const FileValue idx = below(n, QStringLiteral("Parameter/") + name + QStringLiteral("/@Idx"));
        // Only demo data stores the raw index as the setting position; other forms leave d.Params
        // untouched.
        if (form == RecordForm::DemoData)
            settingPosition(d.Params, s) = ToByte(idx);
        // Each setting's result goes to its settingIndex slot; slots of settings the device lacks
        // keep their earlier content.
        if (outside)
            (*outside)[size_t(settingIndex(s))] = positionOutsideList(s, idx);
        // vb::Val parses the listed value, and ToSingle or ToInt16 get both it and the index.
        const double value = vb::Val(m_db.GetValue(m_dev.strBaugruppe, name, idx.text));
        setSettingValue(pv, s, isCurrentSetting(s) ? ToSingle(idx, value) : float(ToInt16(idx, value)));
    }
    if (has(QStringLiteral("I2T"), false))
        pv.I2T = flag("Parameter/I2T/@Wert");

    s.Phase1 = LoadedText(below(n, QStringLiteral("Phasen/Phase1/@Wert")).text);
    s.Phase2 = LoadedText(below(n, QStringLiteral("Phasen/Phase2/@Wert")).text);
    s.Phase3 = LoadedText(below(n, QStringLiteral("Phasen/Phase3/@Wert")).text);
    // Phase4 is read only for four-pole devices and otherwise keeps its earlier value.
    if (m_dev.Polzahl == 4)
        s.Phase4 = LoadedText(below(n, QStringLiteral("Phasen/Phase4/@Wert")).text);
    d.DatenVorhanden = true;
}

bool RunBreakerFileReader(BreakerFileReader& reader, IDeviceLookup& devInfo, const QString& title)
{
    auto* kyr = dynamic_cast<KyrDevInfo*>(&devInfo);
    // A selection is remembered only when devInfo is a KyrDevInfo with a fixed version.
    const QString previous = kyr && kyr->isVersionFixed() ? kyr->selectedVersion() : QString();
    bool ok = false;
    // On failure, unless the reader has handed its result over, the earlier selection is put back;
    // a VbError from that is only logged, so it does not leave the guard.
    const auto restore = qScopeGuard([&] {
        if (ok || reader.handedOver())
            return;
        try {
            devInfo.SetTUVersion(previous);
        } catch (const vb::VbError& e) {
            qCWarning(lcProject) << "firmware selection not restored:" << e.description();
        }
    });
    try {
        ok = reader.run();
    } catch (const MissingNode&) {
        ok = false;
    } catch (const ValueRefused& r) {
        ShowValueRefused(r, reader.file());
        ok = false;
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(title, e.number(), e.description(), reader.line());
        ok = false;
    }
    return ok;
}

} // namespace project
