#include "app/project/demodatafile.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/project/breakerfilereader.h"
#include "app/project/projectlog.h"
#include "app/project/projectreading.h"
#include "app/project/projecttext.h"
#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/marvent.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/savefailure.h"
#include "platform/userhome.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <libxml/tree.h>

namespace project {

namespace {

const QString kReader = QStringLiteral("LoadKyrDemoDataFromXML");

QString& writeFolderOverride()
{
    static QString folder;
    return folder;
}

class DemoReader : public BreakerFileReader {
public:
    DemoReader(const XmlDocument& doc, const DemoDataObjects& o)
        : BreakerFileReader(doc, *o.breaker.devInfo), m_dl(*o.breaker.dataLayer), m_control(*o.breaker.control),
          m_comments(*o.comments), m_serialNumber(o.serialNumber)
    {
    }

    bool run() override
    {
        // 1. The live data's stamp must be there; its values are replaced below.
        must(QStringLiteral("Kyr/AktuelleWerte/@Datum"));
        must(QStringLiteral("Kyr/AktuelleWerte/@Uhrzeit"));

        // 2. Identification and comments with the two checks; the serial number is the simulation
        // window's for the device type.
        DeviceDataType dev;
        // Fields the file does not give keep the empty start values.
        dev.strGeraetetyp.clear();
        dev.strNullstrom.clear();
        dev.iGeraetetyp = 0;
        dev.iWandlertyp = 0;
        const auto serial = [&] { return m_serialNumber ? m_serialNumber(dev.strBaugruppe) : 0; };
        if (!readIdentification(dev, m_comments, serial))
            return false;
        const bool idn = dev.bMitIdnModul;
        const bool four = dev.Polzahl == 4;

        // 3. Trip causes, alarms, phases and currents of the live data; the asymmetry follows
        // from the relative currents of phases 1 to 3.
        const QString a = QStringLiteral("Kyr/AktuelleWerte/");
        LS_DataValType aktVal;
        ReadLiveValues(m_doc, [this](const QString& path) { return mustValue(path); }, four, idn, aktVal);
        ParameterValType paramVal;
        paramVal.Asym = aktVal.IEff1rel != aktVal.IEff2rel || aktVal.IEff1rel != aktVal.IEff3rel;

        // 4. Setting indices, stored as they stand.
        const QString p = a + QStringLiteral("Parameter/");
        // A setting the type lacks is stored at position 0.
        ParameterType param;
        for (Setting s : kRecordSettingOrder)
            settingPosition(param, s) = has(s) ? ToByte(mustValue(p + settingName(s) + QStringLiteral("/@Idx"))) : 0;
        const bool i2t = has(QStringLiteral("I2T"), false);
        param.ParamByte = i2t ? ToByte(mustValue(p + QStringLiteral("I2T/@Wert"))) : 0;

        // 5. Setting values from the file's values, each with its start value.
        startSettingValues(paramVal);
        for (Setting s : kRecordSettingOrder) {
            if (!has(s))
                continue;
            const FileValue value = mustValue(p + settingName(s) + QStringLiteral("/@Wert"));
            setSettingValue(paramVal, s, isCurrentSetting(s) ? ToSingle(value) : float(ToInt16(value)));
        }
        paramVal.I2T = i2t ? isFlag(must(p + QStringLiteral("I2T/@Wert"))) : false;

        // 6. The live data carry the present date and time.
        LS_DataType akt;
        const QDateTime now = Clock::instance().now();
        akt.Datum = now.date().toString(QStringLiteral("yyyy-MM-dd"));
        akt.Uhrzeit = now.time().toString(QStringLiteral("HH:mm:ss"));

        // 7. Hand-over.
        m_handedOver = true;
        m_line = 1000;
        m_dl.demo().setDemoDeviceData(dev);
        m_dl.demo().setDemoAktParamVal(paramVal);
        m_dl.demo().setDemoAktParam(param);
        m_dl.demo().setDemoAktDatenVal(aktVal);
        if (m_dl.Comments().Datum.isEmpty())
            m_dl.setDemoComments(m_comments);
        akt.DatenVorhanden = true;
        m_dl.demo().setDemoAktDaten(akt);

        // 8. The diagnosis records: the file replaces all ten.
        m_line = 1001;
        DiagnoseType diag;
        DiagnoseValType diagVal;
        for (xmlNodePtr n : DiagnosisRecords(m_doc)) {
            const std::optional<int> nr = recordNumber(n);
            if (!nr)
                continue;
            const int k = *nr;
            // A later record of the same number writes over what an earlier one left.
            readDiagnosisRecord(n, diag.Nr[k], diagVal.Nr[k], RecordForm::DemoData);
        }
        m_dl.demo().setDemoDiagnoseVal(diagVal);
        m_dl.demo().setDemoDiagnose(diag);

        // 10. Trend settings, each only when the file has it.
        m_line = 1002;
        if (const auto rel = ReadOptionalNodeValue(m_doc, QStringLiteral("Kyr/Trendsettings/TrendValues/@Wert")))
            m_control.setbRelativeTrendValues(*rel == QLatin1String("REL"));
        if (const auto rate = ReadOptionalNodeValue(m_doc, QStringLiteral("Kyr/Trendsettings/SamplingRate/@Wert")))
            m_control.setiSamplingRate(*rate);
        return true;
    }

private:
    CDataLayer& m_dl;
    Marvent& m_control;
    CommentType& m_comments;
    std::function<int32_t(const QString&)> m_serialNumber;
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
    DemoReader reader(doc, objects);
    return RunBreakerFileReader(reader, *objects.breaker.devInfo, kReader);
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
    return userhome::standardFolder(QStandardPaths::AppDataLocation);
}

bool DemoDataFolderUsable()
{
    if (!DemoDataWriteFolder().isEmpty())
        return true;
    ITextLookup* texts = frmMain().obKyrResText();
    MsgBox(userhome::folderText(texts, QStandardPaths::AppDataLocation), vb::vbExclamation,
           savefailure::Title(texts, savefailure::Action::DemoData));
    return false;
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
    if (DemoDataWriteFolder().isEmpty())
        return programFolder + QLatin1Char('/') + name;
    const QString written = DemoDataWriteFolder() + QLatin1Char('/') + name;
    if (QFileInfo::exists(written))
        return written;
    return programFolder + QLatin1Char('/') + name;
}

} // namespace project
