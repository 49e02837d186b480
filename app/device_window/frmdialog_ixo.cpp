// The device window in Ixo mode: the Ixo data layer's initial record, the four transfers
// (upload, download, firmware update, firmware delete), the link states of the Ixo data layer and
// the messages that report a transfer's result or a communication error.
//
// Each transfer runs in the Ixo data layer by itself and ends with its events. The window's own
// messages are shown from Timer1 and Timer2, never inside the event that reports the end: that
// event may arrive inside a step of the serial link, where no box may open.

#include "app/device_window/device_windowlog.h"
#include "app/device_window/frmdialog.h"
#include "app/device_window/frmdialog_shared.h"
#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/frame/frmpassword.h"
#include "app/frame/programfolder.h"
#include "app/project/demodatafile.h"
#include "app/project/projectfiles.h"
#include "device_db/kyrdevinfo.h"
#include "interfaces/framewindow.h"
#include "ixo/datalayerixo.h"
#include "ixo/firmwareimage.h"
#include "main_control/marvent.h"
#include "platform/messageservice.h"
#include "platform/readablefile.h"
#include "platform/registry.h"
#include "platform/vb.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>

namespace {

const QString kDataLayerIxo = QStringLiteral("DataLayerIxo");

// The error number, ": " and the description.
QString errorText(const std::exception& e)
{
    const vb::ErrorReport report = vb::errorReport(e);
    return QStringLiteral("%1: ").arg(report.number) + report.description;
}

bool endsTransfer(LinkState s)
{
    return s == Offline || s == ComError;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The data layer, its binding and its initial record

void frmDialog::bindDataLayerIxo()
{
    CDataLayerIxo* layer = m_obDataLayerIxo.get();
    const auto guarded = [](const char* what, const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            qCWarning(lcDeviceWindow) << what << e.what();
        }
    };
    // Slots catch their own errors: nothing crosses the data layer's signals.
    connect(layer, &IIxoDataLayer::OnDataReceived, this,
            [this, guarded] { guarded("Ixo OnDataReceived", [&] { m_obDataLayerIxo_OnDataReceived(); }); });
    connect(layer, &IIxoDataLayer::OnLinkState, this, [this](LinkState s) {
        try {
            m_obDataLayerIxo_OnLinkState(s);
        } catch (const std::exception& e) {
            MsgBox(errorText(e), vb::vbCritical, QStringLiteral("m_obDataLayerIxo_OnLinkState"));
        }
    });
    connect(layer, &CDataLayerIxo::OnFWDownloadReady, this, [this, guarded](FWUpdateMode m) {
        guarded("Ixo OnFWDownloadReady", [&] { m_obDataLayerIxo_OnFWDownloadReady(m); });
    });
    connect(layer, &CDataLayerIxo::OnFWUpdateSkipped, this,
            [this, guarded] { guarded("Ixo OnFWUpdateSkipped", [&] { endFirmwareTransfer(); }); });
    connect(layer, &CDataLayerIxo::OnFWVersReceived, this,
            [this, guarded] { guarded("Ixo OnFWVersReceived", [&] { m_obDataLayerIxo_OnFWVersReceived(); }); });
}

IFrameDataLayerIxo* frmDialog::obDataLayerIxo()
{
    return m_frameDataLayerIxo.get();
}

QString frmDialog::GetNewestIxoVersion() const
{
    if (!m_obKyrDevInfo)
        return QString();
    const QStringList versions = m_obKyrDevInfo->GetSupportedIxoVersions();
    if (versions.isEmpty())
        return QString();
    const QString& last = versions.last();
    if (last.isEmpty())
        return QStringLiteral("1.1.0");
    // An entry without its date is taken whole.
    return last.section(QLatin1Char(';'), 0, 0);
}

void frmDialog::InitIxoParam()
{
    if (!m_obDataLayerIxo)
        return;
    Ixo_ParameterType p = m_obDataLayerIxo->AktIxoParam();
    try {
        p.SWVersion = m_obDataLayerIxo->FWStringToByte(GetNewestIxoVersion());
    } catch (const std::exception& e) {
        // A database without its list of versions leaves the record's version as it is.
        qCWarning(lcDeviceWindow) << "supported Ixo versions unreadable:" << e.what();
    }
    p.IR = 15;
    p.II = p.ISD = p.IDN = p.TR = p.TSD = p.TVDN = 9;
    m_obDataLayerIxo->setAktIxoParam(p);
}

QString frmDialog::ixoDemoFile() const
{
    // The one the last demo download wrote into the user's data folder, else the one beside the
    // program.
    return project::DemoDataReadFile(ProgramFolder(), project::DemoDataFileName(GetResText(18, devicewindow::kFilenameTexts)));
}

bool frmDialog::askPassword()
{
    if (frmMain().Password().isEmpty())
        return true;
    if (passwordPrompt)
        return passwordPrompt();
    frmPassword prompt(m_frame.frameWidget());
    prompt.exec();
    return prompt.PasswordSucceeded();
}

// ---------------------------------------------------------------------------------------------
// Upload and download

void frmDialog::Upload()
{
    if (!m_obDataLayerIxo)
        return;
    try {
        // The open project stays the file's until the device's record has arrived: an upload that
        // fails changes nothing.
        m_bComError = false;
        m_iIxoAction = 0;
        m_obDataLayerIxo->setiPortNr(frmMain().ComPort2());
        // Demo mode: the demo data file stands in for the device's record. A file that does not
        // load has been reported with its reason: the simulated upload does not start, so no
        // success follows. A demo device without firmware sends no record.
        if (frmMain().Demomode() && !m_obDataLayerIxo->bDemoFWDeleted()) {
            const QString demo = ixoDemoFile();
            if (!m_projectFiles->DatenLaden(demo, true)) {
                qCWarning(lcDeviceWindow) << "Ixo demo data file not loaded:" << demo;
                return;
            }
        }
        m_obDataLayerIxo->Upload_Data();
    } catch (const std::exception& e) {
        devicewindow::showProcedureError("Upload", e);
    }
}

void frmDialog::Download()
{
    if (!m_obDataLayerIxo)
        return;
    try {
        if (!askPassword())
            return;
        m_bComError = false;
        // The pages refused their settings and have said why: nothing goes to the device.
        if (!m_KyrControl->PrepareDeviceDownload())
            return;
        m_iIxoAction = 1;
        // In demo mode the data layer takes the record as the demo device's when the simulated
        // download ends; the demo data file is written then (a demo device without firmware
        // takes nothing).
        m_obDataLayerIxo->setiPortNr(frmMain().ComPort2());
        m_obDataLayerIxo->Download_Data();
    } catch (const std::exception& e) {
        devicewindow::showProcedureError("Download", e);
    }
}

void frmDialog::writeDemoDataFile()
{
    try {
        // The program's folder need not be writable: the demo data go to the user's.
        // Without a data folder the program can name the user is told, and nothing is written.
        if (project::DemoDataFolderUsable()) {
            const QString folder = project::DemoDataWriteFolder();
            QDir().mkpath(folder);
            m_projectFiles->DatenSpeichern(folder + QLatin1Char('/') + project::DemoDataFileName(GetResText(18, devicewindow::kFilenameTexts)));
        }
    } catch (const std::exception& e) {
        devicewindow::showProcedureError("Download", e);
    }
}

void frmDialog::m_obDataLayerIxo_OnDataReceived()
{
    // A read-back that failed its check is no success: the link writes again, and after its last
    // attempt the data layer lists what differs. The demo download checks nothing.
    if (m_iIxoAction == 1 && !frmMain().Demomode() && !m_obDataLayerIxo->Download_ok())
        return;
    if (m_iIxoAction == 1 && frmMain().Demomode())
        writeDemoDataFile();
    if (m_iIxoAction == 0) {
        // The device's record replaces the project's: the project is no longer that file's.
        frmMain().setSavedIntoXML(false);
        m_frame.SetMainCaption(false, QString());
        m_frame.setSaveEnabled(false);
    }
    m_Timer1.start(100);
    if (m_iIxoAction == 0)
        m_strIxoResult = GetResText(306);
    else if (m_iIxoAction == 1)
        m_strIxoResult = GetResText(307);
}

void frmDialog::m_obDataLayerIxo_OnLinkState(LinkState myLinkState)
{
    FrameState& frame = frmMain();
    m_ixoLinkState = myLinkState;
    ++m_ixoStateReports;
    switch (myLinkState) {
    case Offline:
        m_frame.StatusUpdate(3, GetResText(76));
        frame.setProgramState(2);
        m_cmdConnect->setEnabled(true);
        m_cmdDisconnect->setEnabled(true);
        break;
    case TryConnect:
        m_frame.StatusUpdate(4, GetResText(77));
        frame.setProgramState(3);
        m_cmdConnect->setEnabled(false);
        m_cmdDisconnect->setEnabled(false);
        break;
    case Online:
        m_frame.StatusUpdate(2, GetResText(75));
        frame.setProgramState(1);
        break;
    case ComError:
        m_frame.StatusUpdate(5, GetResText(78));
        frame.setProgramState(3);
        m_bComError = true;
        m_Timer1.start(100);
        break;
    }
    // A firmware transfer that ends without its end report (failed, cancelled, link lost) still
    // ends: the frame's menus must not stay locked. The check waits until the reporting call has
    // returned, because a retry of the delete reports Offline and at once TryConnect again, and a
    // finished transfer reports its end right after Offline.
    if (m_fwTransfer && endsTransfer(myLinkState)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_fwTransfer && endsTransfer(m_ixoLinkState))
                    endFirmwareTransfer();
            },
            Qt::QueuedConnection);
    }
    m_frame.Config_Menu();
}

void frmDialog::Timer1_Timer()
{
    m_Timer1.stop();
    if (m_bComError) {
        // A known cause (a demo device without firmware, an update refused because the device
        // still holds its firmware) is no cable fault.
        const QString refusal = m_obDataLayerIxo ? m_obDataLayerIxo->ComErrorCause() : QString();
        if (!refusal.isEmpty())
            MsgBox(refusal, vb::vbCritical, ProgramTitle());
        else
            MsgBox(GetResText(79) + QStringLiteral("\r\n") + GetResText(80) + QStringLiteral("\r\n") + GetResText(83),
                   vb::vbCritical, ProgramTitle());
        if (m_obDataLayerIxo)
            m_obDataLayerIxo->ResetComError();
        m_bComError = false;
        return;
    }
    MsgBox(m_strIxoResult);
}

// ---------------------------------------------------------------------------------------------
// Firmware update and delete

void frmDialog::Firmware_Update(qint32 mode)
{
    if (!m_obDataLayerIxo)
        return;
    try {
        if (mode == FW_Update)
            m_KyrControl->SetFocus();
        m_KyrControl->ChangePageToIxoFW();
        m_obDataLayerIxo->setiPortNr(frmMain().ComPort2());
    } catch (const std::exception& e) {
        qCWarning(lcDeviceWindow) << "firmware page:" << e.what();
    }
    runFirmwareFlow(static_cast<FWUpdateMode>(mode));
}

void frmDialog::KyrControl_OnFWUpdate(FWUpdateMode Mode)
{
    if (!m_obDataLayerIxo)
        return;
    m_obDataLayerIxo->setiPortNr(frmMain().ComPort2());
    runFirmwareFlow(Mode);
}

void frmDialog::runFirmwareFlow(FWUpdateMode Mode)
{
    try {
        if (Mode == FW_Update)
            startFirmwareUpdate();
        else if (Mode == FW_Delete)
            startFirmwareDelete();
    } catch (const std::exception& e) {
        MsgBox(errorText(e));
    }
}

void frmDialog::startFirmwareUpdate()
{
    FrameState& frame = frmMain();
    // Replacing the firmware is guarded like a download or a delete.
    if (!askPassword())
        return;

    FileDialogSetup setup;
    setup.fileName = frame.HexFileName();
    // The dialog starts in the remembered file's folder while that exists, else in the frame's
    // firmware folder (the user's documents folder).
    const bool withFolder = setup.fileName.contains(QLatin1Char('\\')) || setup.fileName.contains(QLatin1Char('/'));
    if (!withFolder || !QFileInfo(QDir::fromNativeSeparators(setup.fileName)).dir().exists())
        setup.startFolder = m_frame.FirmwareFolder();
    setup.filter = QStringLiteral("All Files (*.*)|*.*|HEX Files (*.hex)|*.hex");
    setup.filterIndex = 2;
    std::optional<QString> chosen;
    if (firmwareFileDialog) {
        chosen = firmwareFileDialog(setup);
    } else {
        QtFileDialogs dialogs;
        chosen = dialogs.ShowOpen(m_frame.frameWidget(), setup);
    }
    if (!chosen)
        return;  // cancelled: nothing to say
    const QString file = *chosen;
    // Refused before the port is taken: a missing file, and one that cannot be a firmware file (a
    // pipe, a device, a file far larger than any image).
    if (const FileReadError refusal = readablefile::check(file, ixo::FirmwareImage::MaxFileBytes)) {
        MsgBox(refusal.cause == FileReadError::Cause::NotFound ? file + QLatin1Char(' ') + GetResText(200)
                                                                : refusal.text(frame.obKyrResText()));
        return;
    }
    frame.setHexFileName(file);
    WriteRegString(HKEY_CURRENT_USER_IDX, frame.REGISTRY_SUBKEY(), QStringLiteral("Ixo-FW"), file);

    startFirmwareTransfer(FW_Update, file);
}

void frmDialog::startFirmwareDelete()
{
    FrameState& frame = frmMain();
    if (!frame.bFW_Version()) {
        // First pass: the password, then the device's firmware version; its arrival runs the
        // second pass.
        if (!askPassword())
            return;
        m_obDataLayerIxo->Upload_FWVersion();
        return;
    }
    frame.setbFW_Version(false);
    QString version;
    if (frame.Demomode()) {
        // The demo device's firmware is that of the demo data file; before the first demo
        // download wrote one, that of the device record.
        const QString demo = ixoDemoFile();
        version = QFileInfo::exists(demo) ? m_projectFiles->GetProjectFirmwareVersion(demo)
                                          : m_obDataLayerIxo->FWByteToString(m_obDataLayerIxo->AktIxoParam().SWVersion);
    } else {
        version = m_obDataLayerIxo->FWByteToString(static_cast<uint8_t>(m_obDataLayerIxo->SWVersion()));
    }
    const QString question = GetResText(201) + QLatin1Char(' ') + version + QLatin1Char(' ') + GetResText(202) +
                             QStringLiteral("\r\n") + GetResText(203);
    const QString title = GetResText(17).remove(QLatin1Char('_'));
    if (MsgBox(question, vb::vbYesNo | vb::vbDefaultButton2 | vb::vbExclamation, title) != vb::vbYes)
        return;

    startFirmwareTransfer(FW_Delete, QString());
}

void frmDialog::startFirmwareTransfer(FWUpdateMode Mode, const QString& file)
{
    frmMain().setbFW_Update(true);
    m_fwTransfer = true;
    m_cmdConnect->setEnabled(false);
    m_cmdDisconnect->setEnabled(false);
    const int reportsBefore = m_ixoStateReports;
    // Unless the transfer runs on return, it has ended already (the user cancelled the update
    // question, the port did not open, the file was refused, the link was busy, an error): the
    // update state is cleared here, whichever way the call returned.
    const auto ended = qScopeGuard([this, reportsBefore] {
        if (m_fwTransfer && (m_ixoStateReports == reportsBefore || endsTransfer(m_ixoLinkState)))
            endFirmwareTransfer();
    });
    m_obDataLayerIxo->Firmware_Update(Mode, file);
}

void frmDialog::endFirmwareTransfer()
{
    m_fwTransfer = false;
    frmMain().setbFW_Update(false);
    // A transfer that ended without a link (it never started) leaves the buttons as the start
    // left them: they come back here. A running link's Offline brings them back itself.
    if (m_ixoLinkState == Offline && frmMain().DeviceMode() == 2)
        Enable_Buttons();
    m_frame.Config_Menu();
}

void frmDialog::m_obDataLayerIxo_OnFWDownloadReady(FWUpdateMode DownloadState)
{
    if (DownloadState != FW_Delete && DownloadState != FW_Update)
        return;
    endFirmwareTransfer();
    if (DownloadState == FW_Update && frmMain().Demomode())
        m_Timer2.start(200);
}

void frmDialog::m_obDataLayerIxo_OnFWVersReceived()
{
    frmMain().setbFW_Version(true);
    // The second pass asks the user: it runs once the reporting step of the link has ended.
    QMetaObject::invokeMethod(
        this, [this] { runFirmwareFlow(FW_Delete); }, Qt::QueuedConnection);
}

void frmDialog::Timer2_Timer()
{
    m_Timer2.stop();
    MsgBox(GetResText(9, kDataLayerIxo) + QStringLiteral("\r\n") + GetResText(33, kDataLayerIxo),
           vb::vbInformation, ProgramTitle());
}
