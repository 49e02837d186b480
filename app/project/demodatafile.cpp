#include "app/project/demodatafile.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/project/projectlog.h"
#include "app/project/projectreading.h"
#include "app/project/projecttext.h"
#include "breaker_data/cdatalayer.h"
#include "device_db/kyrdevinfo.h"
#include "interfaces/devicelookup.h"
#include "main_control/marvent.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <libxml/tree.h>

namespace project {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kReader = QStringLiteral("LoadKyrDemoDataFromXML");

QString& writeFolderOverride()
{
    static QString folder;
    return folder;
}

// Stops the reader quietly: the missing-node box has been shown.
struct MissingNode {};

bool isFlag(const QString& v)
{
    return v == QLatin1String("1");
}

class DemoReader {
public:
    DemoReader(const XmlDocument& doc, const DemoDataObjects& o)
        : m_doc(doc), m_dl(*o.breaker.dataLayer), m_db(*o.breaker.devInfo), m_control(*o.breaker.control),
          m_comments(*o.comments), m_serialNumber(o.serialNumber)
    {
    }

    bool run()
    {
        // 1. The live data's stamp must be there; its values are replaced below.
        must(QStringLiteral("Kyr/AktuelleWerte/@Datum"));
        must(QStringLiteral("Kyr/AktuelleWerte/@Uhrzeit"));

        // 2. Identification and comments with the two checks.
        const QString ls = QStringLiteral("Kyr/Identifikation/LS/@");
        DeviceDataType dev;
        // Fields the file does not give keep the empty start values.
        dev.strGeraetetyp.clear();
        dev.strNullstrom.clear();
        dev.iGeraetetyp = 0;
        dev.iWandlertyp = 0;
        dev.strBaugruppe = must(ls + QStringLiteral("Baugroesse"));
        m_key = dev.strBaugruppe;
        if (!m_db.DevExists(m_key)) {
            MsgBox(GetResText(217) + QLatin1Char(' ') + m_key, vb::vbCritical, ProgramTitle());
            return false;
        }
        dev.strGeraetetyp = must(ls + QStringLiteral("Funktion"));
        dev.strGeraet = must(ls + QStringLiteral("Typ"));
        dev.Seriennummer = m_serialNumber ? m_serialNumber(m_key) : 0;
        dev.VersionLS_SW = must(ls + QStringLiteral("SW-Version"));
        m_db.SetTUVersion(dev.VersionLS_SW);
        if (!m_db.CheckParamFWVersion(m_key, dev.VersionLS_SW)) {
            MsgBox(GetResText(224) + kCrLf + m_key + QStringLiteral("Version ") + dev.VersionLS_SW, vb::vbCritical,
                   ProgramTitle());
            return false;
        }
        dev.bMitModul = isFlag(must(ls + QStringLiteral("Modul")));
        dev.bMitIdnModul = isFlag(must(ls + QStringLiteral("Idn-Modul")));
        dev.Polzahl = vb::CInt(vb::Val(must(ls + QStringLiteral("Polzahl"))));
        dev.strNullstrom = must(ls + QStringLiteral("Nullstrom"));
        dev.Iu = vb::CInt(vb::Val(must(ls + QStringLiteral("Nennstrom"))));
        const QString modul = QStringLiteral("Kyr/Identifikation/Modul/@");
        dev.ModulTyp = must(modul + QStringLiteral("Typ"));
        dev.VersionModul_HW = must(modul + QStringLiteral("HW-Version"));
        dev.VersionModul_SW = must(modul + QStringLiteral("SW-Version"));
        // Each comment text is kept the moment it has been read.
        const QString k = QStringLiteral("Kyr/Identifikation/Kommentar/@");
        m_comments.Anlagenkennzeichen = LoadedText(must(k + QStringLiteral("Anlagenkennzeichen")));
        m_comments.Autor = LoadedText(must(k + QStringLiteral("Autor")));
        m_comments.Benutzerinformation = LoadedText(must(k + QStringLiteral("Benutzerinformation")));
        m_comments.Datum = LoadedText(must(k + QStringLiteral("Datum")));
        m_comments.Uhrzeit = LoadedText(must(k + QStringLiteral("Uhrzeit")));
        m_comments.Bezeichnung = LoadedText(must(k + QStringLiteral("Bezeichnung")));
        m_idn = dev.bMitIdnModul;
        m_four = dev.Polzahl == 4;

        // 3. Trip causes, alarms, phases and currents of the live data; the asymmetry follows
        // from the relative currents of phases 1 to 3.
        const QString a = QStringLiteral("Kyr/AktuelleWerte/");
        LS_DataValType aktVal;
        ReadLiveValues(m_doc, [this](const QString& path) { return must(path); }, m_four, m_idn, aktVal);
        ParameterValType paramVal;
        paramVal.Asym = aktVal.IEff1rel != aktVal.IEff2rel || aktVal.IEff1rel != aktVal.IEff3rel;

        // 4. Setting indices, stored as they stand.
        const QString p = a + QStringLiteral("Parameter/");
        const auto index = [&](const char* name, bool idnModule, const char* node) -> uint8_t {
            if (!has(name, idnModule))
                return 0;
            return vb::CByte(vb::Val(must(p + QLatin1String(node))));
        };
        ParameterType param;
        param.Ir = index("Ir", false, "Ir/@Idx");
        param.Ii = index("Ii", false, "Ii/@Idx");
        param.Isd = index("Isd", false, "Isd/@Idx");
        param.Idn = index("Idn", true, "Idn/@Idx");
        param.Tr = index("Tr", false, "Tr/@Idx");
        param.Tsd = index("Tsd", false, "Tsd/@Idx");
        param.Tvdn = index("Tvdn", true, "Tvdn/@Idx");
        param.ParamByte = index("I2T", false, "I2T/@Wert");

        // 5. Setting values from the file's values, each with its default.
        const auto value = [&](const char* name) { return vb::Val(must(p + QLatin1String(name) + QStringLiteral("/@Wert"))); };
        paramVal.Ir = has("Ir", false) ? vb::CSng(value("Ir")) : 0.5f;
        paramVal.Ii = has("Ii", false) ? vb::CSng(value("Ii")) : 2.0f;
        paramVal.Isd = has("Isd", false) ? vb::CSng(value("Isd")) : 2.0f;
        paramVal.Idn = has("Idn", true) ? vb::CSng(value("Idn")) : 0.2f;
        paramVal.Tr = has("Tr", false) ? vb::CInt(value("Tr")) : int16_t(2);
        paramVal.Tsd = has("Tsd", false) ? vb::CInt(value("Tsd")) : int16_t(0);
        paramVal.Tvdn = has("Tvdn", true) ? vb::CInt(value("Tvdn")) : int16_t(0);
        paramVal.I2T = has("I2T", false) ? isFlag(must(p + QStringLiteral("I2T/@Wert"))) : false;

        // 6. The live data carry the present date and time.
        LS_DataType akt;
        const QDateTime now = Clock::instance().now();
        akt.Datum = now.date().toString(QStringLiteral("yyyy-MM-dd"));
        akt.Uhrzeit = now.time().toString(QStringLiteral("HH:mm:ss"));

        // 7. Hand-over.
        m_handedOver = true;
        m_line = 1000;
        m_dl.setDemoDeviceData(dev);
        m_dl.setDemoAktParamVal(paramVal);
        m_dl.setDemoAktParam(param);
        m_dl.setDemoAktDatenVal(aktVal);
        if (m_dl.Comments().Datum.isEmpty())
            m_dl.setComments(m_comments);
        akt.DatenVorhanden = true;
        m_dl.setDemoAktDaten(akt);

        // 8. The diagnosis records: the file replaces all ten.
        m_line = 1001;
        DiagnoseType diag;
        DiagnoseValType diagVal;
        for (xmlNodePtr n : DiagnosisRecords(m_doc)) {
            const std::optional<QString> nr = SelectValue(n, QStringLiteral("@Nr"));
            if (!nr)
                continue;
            const int16_t k = vb::CInt(vb::Val(*nr));
            diagnosisRecord(n, diag.Nr[k], diagVal.Nr[k]);
        }
        m_dl.setDemoDiagnoseVal(diagVal);
        m_dl.setDemoDiagnose(diag);

        // 10. Trend settings, each only when the file has it.
        m_line = 1002;
        if (const auto rel = ReadOptionalNodeValue(m_doc, QStringLiteral("Kyr/Trendsettings/TrendValues/@Wert")))
            m_control.setbRelativeTrendValues(*rel == QLatin1String("REL"));
        if (const auto rate = ReadOptionalNodeValue(m_doc, QStringLiteral("Kyr/Trendsettings/SamplingRate/@Wert")))
            m_control.setiSamplingRate(*rate);
        return true;
    }

    bool handedOver() const { return m_handedOver; }
    int line() const { return m_line; }

private:
    QString must(const QString& path)
    {
        std::optional<QString> v = ReadNodeValue(m_doc, path);
        if (!v)
            throw MissingNode{};
        return *v;
    }

    // A mandatory value inside a diagnosis record: a missing one is an unset object.
    static QString below(xmlNodePtr n, const QString& path) { return RecordValue(n, path); }

    bool has(const char* name, bool idnModule) const
    {
        if (m_db.GetType(m_key, QLatin1String(name)).isEmpty())
            return false;
        return !idnModule || m_idn;
    }

    void diagnosisRecord(xmlNodePtr n, LS_DiagType& d, LS_DiagValType& v)
    {
        // A later record of the same number writes over what an earlier one left.
        d.Datum = below(n, QStringLiteral("@Datum"));
        d.Uhrzeit = below(n, QStringLiteral("@Uhrzeit"));
        StatusValType& s = v.Status_Val;
        const auto flag = [&](const char* path) { return isFlag(below(n, QLatin1String(path))); };
        s.bIi = flag("Ausloesung/Ii/@Wert");
        s.bIsd = flag("Ausloesung/Isd/@Wert");
        s.bIr = flag("Ausloesung/Ir/@Wert");
        s.bIdn = flag("Ausloesung/Idn/@Wert");
        s.Com = flag("Ausloesung/Com/@Wert");
        s.Temp = flag("Ausloesung/Temp/@Wert");
        if (const auto mot = SelectValue(n, QStringLiteral("Ausloesung/Mot/@Wert")))
            s.HWErr = isFlag(*mot);
        s.Lastwng = flag("Alarme/Lastwarnung/@Wert");
        s.Ueberl1 = flag("Alarme/Ueberlast1/@Wert");
        s.Ueberl2 = flag("Alarme/Ueberlast2/@Wert");
        if (const auto uns = SelectValue(n, QStringLiteral("Alarme/Unsymmetrie/@Wert")))
            s.Unsymm = isFlag(*uns);

        // Settings through the device database; one the device does not have stays as it was. The
        // indices are kept too, so that the record is written back with the same settings.
        ParameterValType& pv = v.Params_Val;
        const auto setting = [&](const char* name, uint8_t ParameterType::*index) {
            const QString idx = below(n, QStringLiteral("Parameter/") + QLatin1String(name) + QStringLiteral("/@Idx"));
            d.Params.*index = vb::CByte(vb::Val(idx));
            return vb::Val(m_db.GetValue(m_key, QLatin1String(name), idx));
        };
        if (has("Ir", false))
            pv.Ir = vb::CSng(setting("Ir", &ParameterType::Ir));
        if (has("Ii", false))
            pv.Ii = vb::CSng(setting("Ii", &ParameterType::Ii));
        if (has("Isd", false))
            pv.Isd = vb::CSng(setting("Isd", &ParameterType::Isd));
        if (has("Idn", true))
            pv.Idn = vb::CSng(setting("Idn", &ParameterType::Idn));
        if (has("Tr", false))
            pv.Tr = vb::CInt(setting("Tr", &ParameterType::Tr));
        if (has("Tsd", false))
            pv.Tsd = vb::CInt(setting("Tsd", &ParameterType::Tsd));
        if (has("Tvdn", true))
            pv.Tvdn = vb::CInt(setting("Tvdn", &ParameterType::Tvdn));
        if (has("I2T", false))
            pv.I2T = flag("Parameter/I2T/@Wert");

        s.Phase1 = LoadedText(below(n, QStringLiteral("Phasen/Phase1/@Wert")));
        s.Phase2 = LoadedText(below(n, QStringLiteral("Phasen/Phase2/@Wert")));
        s.Phase3 = LoadedText(below(n, QStringLiteral("Phasen/Phase3/@Wert")));
        if (m_four)
            s.Phase4 = LoadedText(below(n, QStringLiteral("Phasen/Phase4/@Wert")));
        d.DatenVorhanden = true;
    }

    const XmlDocument& m_doc;
    CDataLayer& m_dl;
    IDeviceLookup& m_db;
    Marvent& m_control;
    CommentType& m_comments;
    std::function<int32_t(const QString&)> m_serialNumber;
    QString m_key;
    bool m_idn = false;
    bool m_four = false;
    bool m_handedOver = false;
    int m_line = 0;
};

bool complete(const DemoDataObjects& o)
{
    return o.breaker.dataLayer && o.breaker.devInfo && o.breaker.control && o.comments;
}

} // namespace

bool SaveKyrDemoDataToXML(QString& text, const DemoDataObjects& objects)
{
    try {
        if (!complete(objects))
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        DemoDatenAusgeben(text, objects.breaker, *objects.comments);
        return true;
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("SaveKyrDemoDataToXML"), e.number(), e.description(), 0);
    }
    return false;
}

bool SaveDefaultData(const QString& fileName, const DemoDataObjects& objects)
{
    if (fileName.isEmpty())
        return false;
    // Before the first poll has presented a simulated breaker there is no state worth keeping:
    // the file written last stays.
    if (objects.breaker.dataLayer && objects.breaker.dataLayer->DeviceData().strBaugruppe.isEmpty()) {
        qCWarning(lcProject) << "demo data file kept: no simulated breaker yet";
        return false;
    }
    QString text;
    // A text that stopped half-way never replaces the file that holds the last complete state.
    if (!SaveKyrDemoDataToXML(text, objects)) {
        qCWarning(lcProject) << "demo data file not written:" << fileName;
        return false;
    }
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath()))
        qCWarning(lcProject) << "folder of the demo data file not made:" << info.absolutePath();
    return SaveUnicodeXMLFile(fileName, text, savefailure::Action::DemoData);
}

bool LoadKyrDemoDataFromXML(const XmlDocument& doc, const DemoDataObjects& objects)
{
    if (!complete(objects)) {
        MessageService::instance().showError(kReader, vb::ErrObjectVariableNotSet,
                                             vb::VbError::standardDescription(vb::ErrObjectVariableNotSet), 0);
        return false;
    }
    // A load that fails before the hand-over leaves the shared firmware selection as it was.
    auto* kyr = dynamic_cast<KyrDevInfo*>(objects.breaker.devInfo);
    const QString previous = kyr && kyr->isVersionFixed() ? kyr->selectedVersion() : QString();
    DemoReader reader(doc, objects);
    bool ok = false;
    const auto restore = qScopeGuard([&] {
        if (ok || reader.handedOver())
            return;
        try {
            objects.breaker.devInfo->SetTUVersion(previous);
        } catch (const vb::VbError& e) {
            qCWarning(lcProject) << "firmware selection not restored:" << e.description();
        }
    });
    try {
        ok = reader.run();
    } catch (const MissingNode&) {
        ok = false;
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(kReader, e.number(), e.description(), reader.line());
        ok = false;
    }
    return ok;
}

bool LoadDefaultData(const QString& file, const DemoDataObjects& objects)
{
    XmlDocument doc;
    QString error;
    if (!LoadProjectDocument(doc, file, &error)) {
        MsgBox(error + kCrLf + file, vb::vbCritical, ProgramTitle());
        return false;
    }
    return LoadKyrDemoDataFromXML(doc, objects);
}

QString DemoDataWriteFolder()
{
    if (!writeFolderOverride().isEmpty())
        return writeFolderOverride();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share/kestavo") : folder;
}

void setDemoDataWriteFolder(const QString& folder)
{
    writeFolderOverride() = folder;
}

QString DemoDataFileName(const QString& configured)
{
    QString name = configured;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    return name == QLatin1String("..") || name == QLatin1String(".") ? QString() : name;
}

QString DemoDataReadFile(const QString& programFolder, const QString& name)
{
    const QString written = DemoDataWriteFolder() + QLatin1Char('/') + name;
    if (QFileInfo::exists(written))
        return written;
    return programFolder + QLatin1Char('/') + name;
}

} // namespace project
