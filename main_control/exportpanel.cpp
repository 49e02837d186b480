// The export panel of the trip-curve page: set-up of the export control (configuration, workbook
// folder and name from the settings, texts), the path dialog and the export button.

#include "breaker_data/cdatalayer.h"
#include "export/kyrexcelexp2.h"
#include "interfaces/ixodatalayer.h"
#include "export/userworkbook.h"
#include "interfaces/devicelookup.h"
#include "interfaces/textlookup.h"
#include "main_control/controltexts.h"
#include "main_control/ixorecord.h"
#include "main_control/exportpanel.h"
#include "main_control/exportpathdialog.h"
#include "main_control/main_controllog.h"
#include "main_control/pageframes.h"
#include "platform/messageservice.h"
#include "platform/registry.h"
#include "platform/twips.h"
#include "platform/twipsrect.h"
#include "platform/userhome.h"
#include "platform/vb.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Text of object "KyrIxoControl": the install settings file (%1) names no export configuration.
constexpr int kTextNoConfigurationNamed = 10751;

QString programKey()
{
    return controltexts::GetResText2(QStringLiteral("Filename"), 8);
}

// A settings value as text: a 32-bit number as signed decimal; empty when missing.
QString readSetting(int hive, const QString& name)
{
    const auto v = RegistryStore::instance().readValue(hive, programKey(), name);
    if (!v)
        return QString();
    return v->type == RegValue::DWord ? QString::number(qint32(v->dword)) : v->text;
}

QString userOrMachine(const QString& name)
{
    const QString user = readSetting(HKEY_CURRENT_USER_IDX, name);
    return user.isEmpty() ? readSetting(HKEY_LOCAL_MACHINE_IDX, name) : user;
}

// Why the install settings name no export configuration: their file is missing or cannot be read,
// or it lacks the value.
QString whyNoConfiguration()
{
    const RegistryStore& store = RegistryStore::instance();
    ITextLookup* texts = controltexts::Get_ResTextObject();
    if (const FileReadError refusal = store.readRefusal(HKEY_LOCAL_MACHINE_IDX))
        return refusal.text(texts);
    const QString file = store.file(HKEY_LOCAL_MACHINE_IDX);
    if (!QFileInfo(file).isFile()) {
        FileReadError missing;
        missing.cause = QFileInfo::exists(file) ? FileReadError::Cause::NotRegular : FileReadError::Cause::NotFound;
        missing.path = file;
        return missing.text(texts);
    }
    return controltexts::GetText(kTextNoConfigurationNamed).arg(file);
}

const QString kIec = QStringLiteral("IEC");
const QString kUl = QStringLiteral("UL/CSA");

} // namespace

ExportPanel::ExportPanel(PageContext& ctx) : m_ctx(ctx)
{
    m_runExportDialog = [](ExportPathDialog& dialog) { dialog.exec(); };
}

// The export control lives in the widget tree (a frame or the panel), which deletes it.
ExportPanel::~ExportPanel() = default;

KyrExcelExp2& ExportPanel::exportControl()
{
    if (!m_KyrExcelExp1) {
        m_KyrExcelExp1 = new KyrExcelExp2(m_ctx.frame(PageRow::TripCurve));
        m_KyrExcelExp1->setObjectName(QStringLiteral("KyrExcelExp1"));
        m_KyrExcelExp1->setVisible(false);
    }
    return *m_KyrExcelExp1;
}

void ExportPanel::setValues(const BreakerExportValues& values)
{
    exportControl().m_values = values;
}

void ExportPanel::buildExportPanel(QWidget* page)
{
    m_frmExport = new QGroupBox(page);
    m_frmExport->setObjectName(QStringLiteral("frmExport"));
    m_frmExport->setGeometry(twips::rect(4905, 5595, 2295, 1320));
    controltexts::bindTexts(m_frmExport, 635, 0);
    m_lblExcelSpalte = new QLabel(m_frmExport);
    m_lblExcelSpalte->setTextFormat(Qt::PlainText);
    m_lblExcelSpalte->setObjectName(QStringLiteral("lblExcelSpalte"));
    m_lblExcelSpalte->setGeometry(twips::rect(150, 315, 1245, 390));
    m_lblExcelSpalte->setWordWrap(true);
    controltexts::bindTexts(m_lblExcelSpalte, 633, 0);
    m_comExcelSpalte = new QComboBox(m_frmExport);
    m_comExcelSpalte->setObjectName(QStringLiteral("comExcelSpalte"));
    m_comExcelSpalte->setGeometry(twips::rect(1620, 270, 540, 315));
    m_comExcelSpalte->setEditable(true);
    m_comExcelSpalte->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    controltexts::bindTexts(m_comExcelSpalte, 0, 636);
    m_btnExcelExport = new QPushButton(m_frmExport);
    m_btnExcelExport->setObjectName(QStringLiteral("btnExcelExport"));
    m_btnExcelExport->setGeometry(twips::rect(360, 840, 1560, 375));
    controltexts::bindTexts(m_btnExcelExport, 634, 638);
    connect(m_btnExcelExport, &QPushButton::clicked, this, [this] { btnExcelExport_Click(); });
    KyrExcelExp2& x = exportControl();
    x.setParent(m_frmExport);
    x.setGeometry(twips::rect(1560, 840, 735, 495));
    x.setVisible(false);
}

void ExportPanel::setExportPanelEnabled(bool on)
{
    m_bExportEnabled = on;
    if (m_KyrExcelExp1)
        m_KyrExcelExp1->Enable(on);
    for (QWidget* w : {static_cast<QWidget*>(m_btnExcelExport), static_cast<QWidget*>(m_comExcelSpalte)})
        if (w)
            w->setEnabled(on);
}

void ExportPanel::InitExcelExport()
{
    m_ctx.traceRoutine("InitExcelExport");
    // The box of a failure names no line.
    m_ctx.guarded(QStringLiteral("InitExcelExport"), [&] {
        KyrExcelExp2& x = exportControl();
        x.obKyrResText = controltexts::Get_ResTextObject();  // the configuration's refusal in the user's words
        // A relative path lies beside the program. Without a path nothing loads: the control
        // reports it as it does for a file that does not load.
        const QString konf = readSetting(HKEY_LOCAL_MACHINE_IDX, QStringLiteral("QTV_Konf"));
        if (konf.isEmpty())
            qCWarning(lcMainControl) << "no export configuration is set (QTV_Konf)";
        x.SetPath(konf.isEmpty() ? QString() : QDir(QCoreApplication::applicationDirPath()).filePath(konf),
                  konf.isEmpty() ? whyNoConfiguration() : QString());
        Get_ExportPath();
        x.setVisible(false);
        x.m_errorexcel = controltexts::GetText(627);
        x.m_errorfile = controltexts::GetText(628);
        x.m_errortabelle = controltexts::GetText(629);
        x.m_errortyp = controltexts::GetText(630);
        x.m_errorversion = controltexts::GetText(631);
        x.m_errorworksheet = controltexts::GetText(632);
        x.m_errorlocked = controltexts::GetText(651);
        x.m_errorformat = controltexts::GetText(652);
        x.m_errorpartsize = controltexts::GetText(9700);
        x.m_errorpartheader = controltexts::GetText(9701);
        x.m_errorrows = controltexts::GetText(9702);
        x.m_errorentries = controltexts::GetText(9703);
        x.m_errormarkup = controltexts::GetText(10310);
        x.m_errorduplicate = controltexts::GetText(10311);
        x.m_errorformula = controltexts::GetText(9710);
        x.m_errorlibrary = controltexts::GetText(9420);
        x.m_LabelText = controltexts::GetText(633);
        x.m_BtnText = QStringLiteral("    ") + controltexts::GetText(634).replace(u'_', u'&') + QStringLiteral("    ");
        x.m_vert = true;
        x.Initialize_Tooltip(m_ctx.controlWidget()->window(), controltexts::GetText(636), controltexts::GetText(638));
        x.m_sp1 = QStringLiteral("1");
        x.m_sp2 = QStringLiteral("2");
        x.m_sp3 = QStringLiteral("3");
        x.m_OpenNewMsg = controltexts::GetText(642);
        x.m_OpenNewMsgTitle = controltexts::GetText(635);
        x.obKyrResText = controltexts::Get_ResTextObject();
        x.init();
        // The column list, once the panel is made (it is made with "1" chosen).
        if (m_comExcelSpalte) {
            m_comExcelSpalte->clear();
            m_comExcelSpalte->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
            m_comExcelSpalte->setCurrentIndex(0);
        }
    }, -1);
}

void ExportPanel::Get_ExportPath()
{
    KyrExcelExp2& x = exportControl();
    const QString path = userOrMachine(QStringLiteral("QTV_Path"));
    const QString name = userOrMachine(QStringLiteral("QTV_Name"));
    // Without a folder in the settings each standard keeps the configuration's folder; a relative
    // one means the sample beside the configuration, which stays as shipped: the default workbook
    // is the user's copy of it in the user's data folder.
    QString iecPath = path, ulPath = path;
    if (path.isEmpty()) {
        const auto userDefault = [&](const QString& norm) {
            const QString folder = x.GetFilepath(norm);
            if (folder.isEmpty() || !QDir::isRelativePath(folder))
                return folder;
            m_exportSamples.insert(norm, x.workbookPath(norm));
            return UserWorkbookFolder();
        };
        iecPath = userDefault(kIec);
        ulPath = userDefault(kUl);
    }
    const QString iecName = name.isEmpty() ? x.GetFilename(kIec) : name;
    const QString ulName = name.isEmpty() ? x.GetFilename(kUl) : name;
    if (iecPath != x.GetFilepath(kIec))
        x.SetFilepath(kIec, iecPath);
    if (ulPath != x.GetFilepath(kUl))
        x.SetFilepath(kUl, ulPath);
    if (iecName != x.GetFilename(kIec))
        x.SetFilename(kIec, iecName);
    if (ulName != x.GetFilename(kUl))
        x.SetFilename(kUl, ulName);
}

// Every failure is reported here: nothing of the export's work escapes the click.
void ExportPanel::btnExcelExport_Click()
{
    m_ctx.guarded(QStringLiteral("btnExcelExport_Click"), [&] {
        if (!m_frmExport)
            return;
        KyrExcelExp2& x = exportControl();
        QString norm = kIec;
        CDataLayer* layer = m_ctx.dataLayer();
        IIxoDataLayer* ixoLayer = m_ctx.dataLayerIxo();
        const QString& typeName = m_ctx.ixoRecord().type().name;
        if (m_ctx.device() == pages::DeviceBreaker && layer) {
            norm = layer->DeviceData().strGeraet;
        } else if (m_ctx.device() == pages::DeviceIxo && !typeName.isEmpty() && ixoLayer) {
            IDeviceLookup* db = ixoLayer->obKyrInfo();
            if (!db)
                throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
            norm = db->GetDevParam(typeName, QStringLiteral("Norm"));
        }
        Get_ExportPath();
        QString pathText;
        for (const QString& key : {kIec, kUl}) {
            if (norm.startsWith(key)) {
                pathText = QDir::toNativeSeparators(x.workbookPath(key));
                break;
            }
        }
        int showDialog = 1;
        if (const QString setting = readSetting(HKEY_CURRENT_USER_IDX, QStringLiteral("Export_Dialog")); !setting.isEmpty())
            showDialog = int(vb::Val(setting));
        if (!m_dlgExportPath) {
            m_dlgExportPath = new ExportPathDialog(m_ctx.controlWidget(), [](int value) {
                const QString key = programKey();
                RegistryStore& reg = RegistryStore::instance();
                if (!reg.createKey(HKEY_CURRENT_USER_IDX, key) ||
                    !reg.writeDWord(HKEY_CURRENT_USER_IDX, key, QStringLiteral("Export_Dialog"), quint32(value)))
                    qCWarning(lcMainControl) << "the export dialog setting could not be written";
            });
        }
        m_dlgExportPath->Set_Texts();
        m_dlgExportPath->setPathText(pathText);
        m_dlgExportPath->setWindowTitle(m_frmExport->title());
        if (showDialog == 1)
            m_runExportDialog(*m_dlgExportPath);
        if (!m_dlgExportPath->ExportEnabled() && showDialog != 0)
            return;
        // A typed text that is no entry picks no slot: nothing is exported.
        const int slot = m_comExcelSpalte->findText(m_comExcelSpalte->currentText()) + 1;
        if (slot < 1 || slot > 3)
            return;
        // The default workbook is made from the sample on first use.
        if (const auto sample = m_exportSamples.constFind(x.m_values.m_norm); sample != m_exportSamples.cend()) {
            // Without a data folder the program can name, no workbook is written anywhere else.
            if (UserWorkbookFolder().isEmpty()) {
                MessageService::instance().MsgBox(
                    controltexts::GetText(9307) + QStringLiteral("\n")
                        + userhome::folderText(controltexts::Get_ResTextObject(), QStandardPaths::AppDataLocation),
                    vb::vbExclamation | vb::vbOKOnly, m_frmExport->title());
                return;
            }
            const QString target = x.workbookPath(x.m_values.m_norm);
            QString error;
            if (QFileInfo(target).absolutePath() == QFileInfo(UserWorkbookFolder()).absoluteFilePath() &&
                !CopySampleWorkbook(*sample, target, &error)) {
                MessageService::instance().MsgBox(controltexts::GetText(9307) + QStringLiteral("\n") + error,
                                                  vb::vbExclamation | vb::vbOKOnly,
                                                  m_frmExport->title());
                return;
            }
        }
        x.DoExport(int16_t(slot));
    }, -1);
}
