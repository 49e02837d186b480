/*
 * Drives the device operations (upload, firmware-version read, download, firmware update and
 * delete) through one CComIxo link and keeps both parameter records in an IxoRowMaps, which is
 * also the link's owner and so receives its end-of-cycle callbacks. Link events come back through
 * guarded handlers that turn them into this layer's own signals, with error boxes where needed. A
 * download first needs the device's version: the read's data event re-enters Download_Data because
 * m_iOperation stays OpDownload. The text lookup, language and animation file are process-wide,
 * and applySharedState pushes the texts to the link and maps at each start. In demo mode two
 * ClockTimers stand in for the link and raise the same signals after fixed delays.
 */
#include "ixo/datalayerixo.h"

#include "interfaces/devicelookup.h"
#include "interfaces/textlookup.h"
#include "ixo/clocktimer.h"
#include "ixo/comixo.h"
#include "ixo/ixolog.h"
#include "ixo/ixotexts.h"
#include "ixo/ixorowmaps.h"
#include "ixo/ixoversion.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <exception>

namespace {

// Resource section read by setiLanguage when no record is held: its entries 1 to 6 fill Sprache[0]
// to Sprache[5].
const QString kLanguages = QStringLiteral("SprachenIxo");

// Numbers of texts looked up in ixo::kTextSection through text().
constexpr int kTextExchangeFailed = 3;
constexpr int kTextEndedEarly = 10100;
constexpr int kTextReadBackDiffers = 10604;
constexpr int kTextReadBackIncomplete = 10605;
constexpr int kTextNotReadBack = 10606;
constexpr int kTextNotConfirmed = 10607;
constexpr int kTextUpdateDone = 9;
constexpr int kTextUpdateStarts = 13;
constexpr int kTextDeleteStarts = 14;
constexpr int kTextDeleted1 = 15;
constexpr int kTextDeleted2 = 16;
constexpr int kTextVersionRefused = 34;
constexpr int kTextUpdateReminder = 33;
// Demo progress texts.
constexpr int kTextDemoConnected = 24;
// Emitted in this order when a demo update starts on a demo device whose firmware was deleted.
constexpr int kTextDemoSteps[] = {17, 18, 19, 20, 21};
// Emitted when the wait timer ends such a demo update.
constexpr int kTextDemoClosing[] = {22, 23};
// The demo device refuses an update while it holds its firmware: it has to be deleted first.
constexpr int kTextUpdateNotDone = 28;
constexpr int kTextDemoFirmwarePresent = 10800;
constexpr int kTextDemoNoFirmware = 10740;

// Shared by every data layer in the process.
ITextLookup* g_texts = nullptr;
// Only stored and returned here; setiLanguage also refreshes the language names.
int16_t g_language = 0;
QString g_animationFile;

// Valid subscripts are 0 to 5, one for each of the six inputs, outputs and language names; 6 or -1
// raises subscript out of range.
void checkIndex(int i)
{
    if (i < 0 || i > 5)
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
}

// The error box of a procedure that handles its own errors.
void showError(const char* procedure, const std::exception& e)
{
    // The log line is written before the box, so it is kept even while the box is open.
    qCWarning(lcIxo) << procedure << "ended:" << vb::errorText(e);
    MessageService::instance().showError(QString::fromLatin1(procedure), e);
}

// Runs a handler of a link or timer event: its errors end in a box, none crosses the signal.
template <typename F>
void guarded(const char* procedure, F&& f)
{
    // Only std::exception is caught; anything else still leaves the handler.
    try {
        f();
    } catch (const std::exception& e) {
        showError(procedure, e);
    }
}

} // namespace

// Both parameter records start from initIxoParameter.
CDataLayerIxo::CDataLayerIxo(QObject* parent)
    : IIxoDataLayer(parent), m_maps(std::make_unique<ixo::IxoRowMaps>()), m_ComIxo(std::make_unique<CComIxo>()),
      m_rcvTimer(std::make_unique<ixo::ClockTimer>()), m_WaitTimer(std::make_unique<ixo::ClockTimer>())
{
    m_ComIxo->setobDataLayerIxo(m_maps.get());
    m_ComIxo->setiPortNr(m_portNr);
    initIxoParameter(m_maps->AktIxoParam);
    initIxoParameter(m_maps->NewIxoParam);
    // g_texts may already have been set through another instance, so it is handed to this
    // instance's link and maps here.
    applySharedState();

    // The maps' data event is forwarded unchanged; the link's own data event is handled separately
    // below.
    connect(m_maps.get(), &ixo::IxoRowMaps::OnDataReceived, this, &IIxoDataLayer::OnDataReceived);
    connect(m_maps.get(), &ixo::IxoRowMaps::DebugPrint, this, &CDataLayerIxo::DebugPrint);

    // Each link handler runs inside guarded, so an exception becomes an error box instead of
    // crossing the signal.
    connect(m_ComIxo.get(), &CComIxo::OnDataReceived, this, [this] { guarded("m_ComIxo_OnDataReceived", [this] { m_ComIxo_OnDataReceived(); }); });
    connect(m_ComIxo.get(), qOverload<const QString&>(&CComIxo::DebugMessage), this, &CDataLayerIxo::DebugPrint);
    connect(m_ComIxo.get(), &CComIxo::OnLinkState, this, &IIxoDataLayer::OnLinkState);
    connect(m_ComIxo.get(), &CComIxo::TextToMonitor, this,
            [this](const QString& t) { guarded("m_ComIxo_TextToMonitor", [&] { m_ComIxo_TextToMonitor(t); }); });
    connect(m_ComIxo.get(), &CComIxo::OnFWDeleted, this, [this] { guarded("m_ComIxo_OnFWDeleted", [this] { m_ComIxo_OnFWDeleted(); }); });
    connect(m_ComIxo.get(), &CComIxo::OnFWUpdated, this, [this] { guarded("m_ComIxo_OnFWUpdated", [this] { m_ComIxo_OnFWUpdated(); }); });
    connect(m_ComIxo.get(), &CComIxo::OnFWUpdateSkipped, this,
            [this] { guarded("m_ComIxo_OnFWUpdateSkipped", [this] { m_ComIxo_OnFWUpdateSkipped(); }); });
    connect(m_ComIxo.get(), &CComIxo::OnRecordEndedEarly, this,
            [this] { guarded("m_ComIxo_OnRecordEndedEarly", [this] { m_ComIxo_OnRecordEndedEarly(); }); });

    // Both demo timers start disabled; each demo start sets its own interval, replacing this 5000.
    m_rcvTimer->setEnabled(false);
    m_rcvTimer->setInterval(5000);
    m_WaitTimer->setEnabled(false);
    connect(m_rcvTimer.get(), &ixo::ClockTimer::Timer, this, [this] { guarded("rcvTimer_Timer", [this] { rcvTimer_Timer(); }); });
    connect(m_WaitTimer.get(), &ixo::ClockTimer::Timer, this, [this] { guarded("WaitTimer_Timer", [this] { WaitTimer_Timer(); }); });
}

CDataLayerIxo::~CDataLayerIxo()
{
    m_rcvTimer->setEnabled(false);
    m_WaitTimer->setEnabled(false);
    // The link goes first: its closing may still report to the row maps.
    m_ComIxo.reset();
}

// ---------------------------------------------------------------------------------------------
// Helpers

QString CDataLayerIxo::text(int number) const
{
    // All text goes through the process-wide lookup, so a text set through any instance is used
    // here.
    return lookupText(g_texts, ixo::kTextSection, number);
}

void CDataLayerIxo::trace(const QString& t)
{
    // Trace lines are only emitted with debug messages switched on.
    if (m_debug)
        emit DebugPrint(t);
}

// g_texts can be replaced through any instance, so each operation start pushes the current one
// again.
void CDataLayerIxo::applySharedState()
{
    m_ComIxo->setobKyrResText(g_texts);
    m_maps->setTexts(g_texts);
}

bool CDataLayerIxo::Check_Firmware(uint8_t version)
{
    return m_maps->Check_Firmware(version);
}

void CDataLayerIxo::refuseVersion(uint8_t version)
{
    // "xxx" in the text is replaced by the dotted version. Offline is then emitted so the link
    // state does not stay at connecting.
    MessageService::instance().MsgBox(text(kTextVersionRefused).replace(QStringLiteral("xxx"), FWByteToString(version)),
                                      vb::vbCritical, ixo::kBoxTitle);
    emit OnLinkState(Offline);
}

// ---------------------------------------------------------------------------------------------
// Operations

void CDataLayerIxo::Upload_Data()
{
    applySharedState();
    // Cleared so ComErrorCause speaks only of the run being started.
    m_demoNoFirmware = false;
    if (m_demoMode) {
        demoUpload();
        return;
    }
    startRead(OpUpload, QStringLiteral("Starte Datenupload"));
}

void CDataLayerIxo::Upload_FWVersion()
{
    applySharedState();
    m_demoNoFirmware = false;
    if (m_demoMode) {
        demoVersionRead();
        return;
    }
    startRead(OpVersionRead, QStringLiteral("Starte Upload Firmwareversion"));
}

void CDataLayerIxo::startRead(int operation, const QString& traceText)
{
    // m_iOperation is set before the link starts, because the link's events are routed by it. The
    // operation code also serves as the link's comm mode.
    trace(traceText);
    m_iOperation = operation;
    m_ComIxo->setiCommMode(operation);
    m_ComIxo->UploadData();
}

void CDataLayerIxo::Download_Data()
{
    applySharedState();
    m_demoNoFirmware = false;
    if (m_demoMode) {
        demoDownload();
        return;
    }
    trace(QStringLiteral("Starte Datendownload"));
    m_iOperation = OpDownload;
    if (!m_maps->bFWVersionKnown) {
        // First the device's version: the rows are laid out for the firmware really in it. The
        // end of the read calls this again.
        m_ComIxo->setiCommMode(OpVersionRead);
        m_ComIxo->UploadData();
        return;
    }
    // The version checked is the one in the record about to be written, as read into NewIxoParam.
    const uint8_t version = uint8_t(m_maps->NewIxoParam.SWVersion);
    if (!Check_Firmware(version)) {
        refuseVersion(version);
        return;
    }
    // Cleared so the next download reads the device's version again. Download_ok stays false until
    // the cycle reports success.
    m_maps->bFWVersionKnown = false;
    m_maps->setDownload_ok(false);
    m_ComIxo->setiCommMode(OpDownload);
    // Writes the new record into the link's send table; only a complete table is sent.
    if (!m_maps->LadeNeueIxoParameter(m_ComIxo->sendTable())) {
        // The rows are incomplete (the box has told why): nothing goes to the device.
        qCWarning(lcIxo) << "download not sent: the record could not be written into the rows";
        emit OnLinkState(Offline);
        return;
    }
    m_ComIxo->DownloadData();
}

void CDataLayerIxo::Firmware_Update(FWUpdateMode iFWUpdateMode, const QString& strFileName)
{
    applySharedState();
    // Both demo flags are cleared so ComErrorCause describes only this run.
    m_demoRefusedUpdate = false;
    m_demoNoFirmware = false;
    if (m_demoMode) {
        demoFirmware(iFWUpdateMode, strFileName);
        return;
    }
    // Any other mode does nothing.
    if (iFWUpdateMode == FW_Update) {
        m_iOperation = OpFirmwareUpdate;
        m_firmwareFile = strFileName;
        trace(QStringLiteral("Starte Firmwareupdate"));
        emit TextToMonitor(text(kTextUpdateStarts));
        m_ComIxo->setiCommMode(OpFirmwareUpdate);
        m_ComIxo->FW_Load(m_firmwareFile);
    } else if (iFWUpdateMode == FW_Delete) {
        m_iOperation = OpFirmwareDelete;
        // After a delete the known version no longer holds, so the next download reads it again.
        m_maps->bFWVersionKnown = false;
        trace(QStringLiteral("Starte Firmware löschen"));
        emit TextToMonitor(text(kTextDeleteStarts));
        m_ComIxo->setiCommMode(OpFirmwareDelete);
        // Attempt 1 marks the first try of the delete.
        m_ComIxo->setm_killBootloader(1);
        m_ComIxo->FW_Delete();
    }
}

void CDataLayerIxo::LoadData()
{
    try {
        // The display-language names of the loaded record's firmware, as an upload of it gives
        // them: its LanguageID is a position in that list, and the name written for it is that
        // list's.
        m_maps->fillLanguages(m_maps->AktIxoParam.SWVersion);
        // From now on setiLanguage refreshes the names for this record's firmware instead of the
        // generic list.
        m_recordLoaded = true;
        emit OnLoadData();
    } catch (const std::exception& e) {
        showError("LoadData", e);
    }
}

// Intentionally empty.
void CDataLayerIxo::InitAktuelleIxoParameter() {}

void CDataLayerIxo::InitIxoParameter(Ixo_ParameterType& IxoParam)
{
    initIxoParameter(IxoParam);
}

QString CDataLayerIxo::ComErrorCause() const
{
    // The demo no-firmware cause is checked first, whatever the operation. Otherwise only a
    // firmware update can give a cause. Example: a real update whose bootloader never answered
    // gives text 28, CRLF, then the loader's no-bootloader text.
    if (m_demoMode && m_demoNoFirmware)
        return text(kTextDemoNoFirmware);
    if (m_iOperation != OpFirmwareUpdate)
        return QString();
    int reason = 0;
    if (m_demoMode && m_demoRefusedUpdate)
        reason = kTextDemoFirmwarePresent;
    else if (!m_demoMode && m_ComIxo->loader().bootloaderNeverAnswered())
        reason = ixo::FirmwareLoader::TxtNoBootloaderStarted;
    if (!reason)
        return QString();
    return text(kTextUpdateNotDone) + QStringLiteral("\r\n") + text(reason);
}

void CDataLayerIxo::ResetComError()
{
    // Only reports Offline; nothing else is reset here.
    emit OnLinkState(Offline);
}

// ---------------------------------------------------------------------------------------------
// Link events

void CDataLayerIxo::m_ComIxo_OnDataReceived()
{
    // An upload needs nothing here, since the maps' own data event is forwarded. The version read
    // on the way to a download re-enters Download_Data.
    if (m_iOperation == OpDownload)
        Download_Data();
    else if (m_iOperation == OpVersionRead)
        emit OnFWVersReceived();
}

void CDataLayerIxo::m_ComIxo_TextToMonitor(const QString& strText)
{
    // Only the failure text "3" opens a box; every other text goes to the monitor.
    if (!CComIxo::isFailureText(strText)) {
        emit TextToMonitor(strText);
        return;
    }
    // The lines of a verification belong to the download that made them: another exchange's
    // failure shows none.
    const QString message = m_iOperation == OpDownload && m_ComIxo->iCommMode() == OpDownload ? downloadFailure() : text(kTextExchangeFailed);
    MessageService::instance().MsgBox(message, vb::vbCritical, ixo::kBoxTitle);
}

QString CDataLayerIxo::downloadFailure() const
{
    const QString crlf = QStringLiteral("\r\n");
    // Without the device's '0' the rows may or may not have been taken over.
    if (!m_ComIxo->machine().takeOverConfirmed())
        return text(kTextNotConfirmed);
    // The device holds the new settings; what came back says what it shows.
    const bool complete = m_maps->readBack() == ixo::IxoRowMaps::ReadBack::Complete;
    // A complete read-back that failed means values differ (10604); otherwise it is incomplete
    // (10605). The error list and the rows not read back are appended.
    QString message = text(complete ? kTextReadBackDiffers : kTextReadBackIncomplete);
    if (!m_maps->strFehlerListe.isEmpty())
        message += crlf + m_maps->strFehlerListe;
    if (!complete && !m_maps->notReadBack().isEmpty())
        message += crlf + text(kTextNotReadBack) + QLatin1Char(' ') + m_maps->notReadBack().join(QStringLiteral(", "));
    return message;
}

void CDataLayerIxo::m_ComIxo_OnRecordEndedEarly()
{
    // Nothing was taken over: the record keeps what it held, no success is reported.
    qCWarning(lcIxo) << "operation" << m_iOperation << "ended by the device before its record arrived";
    // The box is shown after the warning is logged; the link has already closed the port.
    MessageService::instance().MsgBox(text(kTextEndedEarly), vb::vbCritical, ixo::kBoxTitle);
}

void CDataLayerIxo::m_ComIxo_OnFWDeleted()
{
    // Same monitor lines and signal as the demo delete's end.
    emit TextToMonitor(text(kTextDeleted1));
    emit TextToMonitor(text(kTextDeleted2));
    emit OnFWDownloadReady(FW_Delete);
}

void CDataLayerIxo::m_ComIxo_OnFWUpdated()
{
    emit OnFWDownloadReady(FW_Update);
}

void CDataLayerIxo::m_ComIxo_OnFWUpdateSkipped()
{
    emit OnFWUpdateSkipped();
}

// ---------------------------------------------------------------------------------------------
// Demo mode: no port; the events of a real run follow after fixed delays.

void CDataLayerIxo::demoUpload()
{
    trace(QStringLiteral("Starte Datenupload"));
    m_iOperation = OpUpload;
    // m_bDemoFWDeleted persists across operations: it is set by a demo delete and cleared when a
    // demo update ends. A deleted demo device acts as absent, and rcvTimer_Timer then reports
    // ComError after DemoNoDeviceMs.
    if (m_bDemoFWDeleted) {
        emit OnLinkState(TryConnect);
        m_rcvTimer->setInterval(DemoNoDeviceMs);
    } else {
        emit OnLinkState(Online);
        m_rcvTimer->setInterval(DemoReplyMs);
    }
    m_rcvTimer->setEnabled(true);
}

void CDataLayerIxo::demoVersionRead()
{
    trace(QStringLiteral("Starte Upload Firmwareversion"));
    if (m_bDemoFWDeleted) {
        emit OnLinkState(TryConnect);
        m_rcvTimer->setInterval(DemoNoDeviceMs);
        m_rcvTimer->setEnabled(true);
        return;
    }
    // Set only on the answering path; on the deleted path rcvTimer_Timer checks the deleted flag
    // before m_iOperation.
    m_iOperation = OpVersionRead;
    emit OnLinkState(Online);
    // The version answer comes from WaitTimer_Timer, which emits OnFWVersReceived.
    m_WaitTimer->setInterval(DemoShortMs);
    m_WaitTimer->setEnabled(true);
}

void CDataLayerIxo::demoDownload()
{
    trace(QStringLiteral("Starte Datendownload"));
    // Demo download in three ticks. Tick 1 (version unknown) emits TryConnect and sets the version
    // known. Tick 2 stops the timer and calls Download_Data, which returns here with the version
    // known. This path then starts the DemoReplyMs tick that copies the record.
    if (!m_maps->bFWVersionKnown) {
        m_iOperation = OpVersionRead;
        if (m_bDemoFWDeleted) {
            emit OnLinkState(TryConnect);
            m_rcvTimer->setInterval(DemoNoDeviceMs);
        } else {
            emit OnLinkState(Online);
            m_rcvTimer->setInterval(DemoShortMs);
        }
        m_rcvTimer->setEnabled(true);
        return;
    }
    // No device version is read: the version to be written is the one checked.
    const uint8_t version = uint8_t(m_maps->NewIxoParam.SWVersion);
    if (!Check_Firmware(version)) {
        refuseVersion(version);
        return;
    }
    m_maps->bFWVersionKnown = false;
    m_maps->setDownload_ok(false);
    m_iOperation = OpDownload;
    emit OnLinkState(Online);
    m_rcvTimer->setInterval(DemoReplyMs);
    m_rcvTimer->setEnabled(true);
}

void CDataLayerIxo::demoFirmware(FWUpdateMode mode, const QString& strFileName)
{
    if (mode == FW_Update) {
        trace(QStringLiteral("Starte Firmwareupdate"));
        m_iOperation = OpFirmwareUpdate;
        m_firmwareFile = strFileName;
        emit OnLinkState(TryConnect);
        emit TextToMonitor(text(kTextUpdateStarts));
        // Declining leaves an empty monitor line and Offline.
        if (!ixo::askFirmwareUpdate(g_texts)) {
            emit TextToMonitor(QString());
            emit OnLinkState(Offline);
            return;
        }
        emit TextToMonitor(text(kTextDemoConnected));
        // Only a demo device with deleted firmware takes the update; otherwise the wait timer
        // reports the refusal after DemoNoDeviceMs.
        if (m_bDemoFWDeleted) {
            emit OnLinkState(Online);
            for (int n : kTextDemoSteps)
                emit TextToMonitor(text(n));
            m_WaitTimer->setInterval(DemoShortMs);
        } else {
            m_WaitTimer->setInterval(DemoNoDeviceMs);
        }
        m_WaitTimer->setEnabled(true);
    } else if (mode == FW_Delete) {
        trace(QStringLiteral("Starte Firmware löschen"));
        m_iOperation = OpFirmwareDelete;
        m_maps->bFWVersionKnown = false;
        emit TextToMonitor(text(kTextDeleteStarts));
        emit OnLinkState(TryConnect);
        m_WaitTimer->setInterval(DemoShortMs);
        m_WaitTimer->setEnabled(true);
        // Online follows TryConnect within the same call; the end comes from the wait timer.
        emit OnLinkState(Online);
    }
}

void CDataLayerIxo::rcvTimer_Timer()
{
    // With the demo firmware deleted, every tick ends in ComError whatever the operation, and
    // ComErrorCause then returns the no-firmware text.
    if (m_bDemoFWDeleted) {
        m_rcvTimer->setEnabled(false);
        // No line failed: the demo device has no firmware to answer with.
        m_demoNoFirmware = true;
        emit OnLinkState(ComError);
        return;
    }
    switch (m_iOperation) {
    case OpDownload:
        // The demo device has taken the record written to it and reads it back: only now is it
        // the device's. A demo download that ends before (no firmware in the demo device) leaves
        // the record, with the device's clock, as it was.
        m_maps->AktIxoParam = m_maps->NewIxoParam;
        [[fallthrough]];
    // No link is involved, so the data event is raised here directly, followed by Offline.
    case OpUpload:
        m_rcvTimer->setEnabled(false);
        emit OnDataReceived();
        emit OnLinkState(Offline);
        break;
    case OpVersionRead:
        if (m_maps->bFWVersionKnown) {
            m_rcvTimer->setEnabled(false);
            Download_Data();
        } else {
            // The simulated version step: the next tick starts the write.
            emit OnLinkState(TryConnect);
            m_maps->bFWVersionKnown = true;
        }
        break;
    default:
        break;
    }
}

// The wait timer is one-shot: it is disabled before its case is handled.
void CDataLayerIxo::WaitTimer_Timer()
{
    m_WaitTimer->setEnabled(false);
    switch (m_iOperation) {
    case OpVersionRead:
        emit OnLinkState(Offline);
        emit OnFWVersReceived();
        break;
    case OpFirmwareDelete:
        emit TextToMonitor(text(kTextDeleted1));
        emit TextToMonitor(text(kTextDeleted2));
        emit OnFWDownloadReady(FW_Delete);
        emit OnLinkState(Offline);
        // Set after the signals; later demo reads then act as if no device answered until an
        // update ends.
        m_bDemoFWDeleted = true;
        break;
    case OpFirmwareUpdate:
        if (m_bDemoFWDeleted) {
            // With a window, the window runs the demo progress and the update is not ended in this
            // call.
            if (m_progressWindow) {
                m_progressWindow->setDemoMode(true);
                m_progressWindow->startDemo();
            }
            for (int n : kTextDemoClosing)
                emit TextToMonitor(text(n));
            // Without a window there is no progress to wait for: the update ends here.
            if (!m_progressWindow)
                MyForm_Unload();
        } else {
            // Remembered so ComErrorCause can name the refusal.
            m_demoRefusedUpdate = true;
            emit TextToMonitor(text(kTextUpdateNotDone));
            emit TextToMonitor(text(kTextDemoFirmwarePresent));
            emit OnLinkState(ComError);
        }
        break;
    default:
        break;
    }
}

void CDataLayerIxo::MyForm_Unload()
{
    // Only ends an update. Clearing the deleted flag makes the demo device answer again.
    if (m_iOperation != OpFirmwareUpdate)
        return;
    emit OnLinkState(Offline);
    emit TextToMonitor(text(kTextUpdateDone));
    emit TextToMonitor(text(kTextUpdateReminder));
    emit OnFWDownloadReady(FW_Update);
    m_bDemoFWDeleted = false;
}

// ---------------------------------------------------------------------------------------------
// Properties

Ixo_ParameterType CDataLayerIxo::AktIxoParam() const
{
    // The records are returned and stored by value.
    return m_maps->AktIxoParam;
}

void CDataLayerIxo::setAktIxoParam(const Ixo_ParameterType& v)
{
    m_maps->AktIxoParam = v;
}

Ixo_ParameterType CDataLayerIxo::NewIxoParam() const
{
    return m_maps->NewIxoParam;
}

void CDataLayerIxo::setNewIxoParam(const Ixo_ParameterType& v)
{
    m_maps->NewIxoParam = v;
}

int16_t CDataLayerIxo::iPortNr() const
{
    return m_portNr;
}

void CDataLayerIxo::setiPortNr(int16_t n)
{
    m_portNr = n;
    // Kept here and in the link, so the link opens the port set last.
    m_ComIxo->setiPortNr(n);
}

int16_t CDataLayerIxo::iLanguage()
{
    return g_language;
}

void CDataLayerIxo::setiLanguage(int16_t n)
{
    // The language is stored before the text lookup is checked, so a throw still leaves the new
    // value set.
    g_language = n;
    if (!g_texts)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    // For example, with no record held, index 0 gets resource entry 1 of kLanguages.
    if (m_maps->bFirstCopyDone || m_recordLoaded) {
        // A record is held: the names of its firmware's languages, in the new language.
        m_maps->fillLanguages(m_maps->AktIxoParam.SWVersion);
        return;
    }
    for (int i = 0; i < 6; ++i)
        m_maps->Sprache[i] = g_texts->GetResourceText(kLanguages, i + 1);
}

bool CDataLayerIxo::DebugMessage() const
{
    return m_debug;
}

void CDataLayerIxo::setDebugMessage(bool on)
{
    // The debug flag is passed on to the maps and the link, which trace on their own.
    m_debug = on;
    m_maps->DebugMessage = on;
    m_ComIxo->setDebugMessage(on);
}

bool CDataLayerIxo::Download_ok() const
{
    return m_maps->Download_ok();
}

void CDataLayerIxo::setDownload_ok(bool ok)
{
    m_maps->setDownload_ok(ok);
}

VERSIONSINFOType CDataLayerIxo::VersionsInfo(int16_t) const
{
    // Any index raises subscript out of range, on read and on write alike.
    throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
}

void CDataLayerIxo::setVersionsInfo(int16_t, const VERSIONSINFOType&)
{
    throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
}

int16_t CDataLayerIxo::SWVersion() const
{
    return int16_t(m_maps->SWVersion);
}

void CDataLayerIxo::setSWVersion(int16_t v)
{
    m_maps->SWVersion = v;
}

bool CDataLayerIxo::IsAusgangsbedingungEnabled(int16_t f, int i) const
{
    return ixo::IsAusgangsbedingungEnabled(f, i);
}

bool CDataLayerIxo::KopiereAktuelleIxoParameter(bool& NachUebernahme)
{
    applySharedState();
    // The texts are pushed first so the copy's messages use the current lookup.
    return m_maps->KopiereAktuelleIxoParameter(m_ComIxo->receiveTable(), NachUebernahme);
}

bool CDataLayerIxo::KopiereFirmwareVersion()
{
    return m_maps->KopiereFirmwareVersion(m_ComIxo->receiveTable());
}

// Always returns an empty string, as does Ausgangsbedingung.
QString CDataLayerIxo::Defaultanzeige(uint8_t) const
{
    return QString();
}

QString CDataLayerIxo::Ausgangsbedingung(uint8_t) const
{
    return QString();
}

QString CDataLayerIxo::Sprache(int i) const
{
    checkIndex(i);
    return m_maps->Sprache[i];
}

CommentTypeIxo CDataLayerIxo::Comments() const
{
    return m_comments;
}

void CDataLayerIxo::setComments(const CommentTypeIxo& v)
{
    m_comments = v;
}

QString CDataLayerIxo::AnimationFile()
{
    return g_animationFile;
}

void CDataLayerIxo::setAnimationFile(const QString& name)
{
    g_animationFile = name;
}

IxoDeviceDataType CDataLayerIxo::DeviceData() const
{
    return m_deviceData;
}

void CDataLayerIxo::setDeviceData(const IxoDeviceDataType& v)
{
    m_deviceData = v;
}

IDeviceLookup* CDataLayerIxo::obKyrInfo() const
{
    return m_maps->devices();
}

void CDataLayerIxo::setobKyrInfo(IDeviceLookup* db)
{
    m_maps->setDevices(db);
}

uint8_t CDataLayerIxo::FWStringToByte(const QString& strFW)
{
    try {
        // When parsing fails, a string with fewer than two dots, such as "1.2", raises invalid
        // procedure call and any other string raises overflow. Either error is shown in a box here
        // and 0 is returned; nothing propagates.
        if (const std::optional<uint8_t> b = ixo::FWStringToByte(strFW))
            return *b;
        // Fewer than two dots leave no part to read; otherwise the value is too large.
        throw vb::VbError::standard(strFW.count(QLatin1Char('.')) < 2 ? vb::ErrInvalidProcedureCall : vb::ErrOverflow);
    } catch (const std::exception& e) {
        showError("FWStringToByte", e);
        return 0;
    }
}

QString CDataLayerIxo::FWByteToString(uint8_t VersionsByte)
{
    return ixo::FWByteToString(VersionsByte);
}

QString CDataLayerIxo::IxoInputs(int i) const
{
    checkIndex(i);
    return m_inputs[i];
}

void CDataLayerIxo::setIxoInputs(int i, const QString& t)
{
    checkIndex(i);
    m_inputs[i] = t;
}

QString CDataLayerIxo::IxoOutputs(int i) const
{
    checkIndex(i);
    return m_outputs[i];
}

void CDataLayerIxo::setIxoOutputs(int i, const QString& t)
{
    checkIndex(i);
    m_outputs[i] = t;
}

ITextLookup* CDataLayerIxo::obKyrResText()
{
    return g_texts;
}

void CDataLayerIxo::setobKyrResText(ITextLookup* texts)
{
    // Every instance sees the new lookup; only this instance's link and maps get it now, the
    // others at their next applySharedState.
    g_texts = texts;
    applySharedState();
}

void CDataLayerIxo::setDemoMode(bool on)
{
    m_demoMode = on;
    // Keeps the progress window's demo mode in step with the layer's.
    if (m_progressWindow)
        m_progressWindow->setDemoMode(on);
}

QString CDataLayerIxo::FWByteToFormatedString(uint8_t VersionsByte)
{
    return ixo::FWByteToFormatedString(VersionsByte);
}

// ---------------------------------------------------------------------------------------------
// Binding and state

void CDataLayerIxo::setProgressWindow(ixo::FirmwareProgressWindow* window)
{
    // The same window is the link's progress display, and it takes the current demo mode at once.
    m_progressWindow = window;
    m_ComIxo->setProgress(window);
    if (window)
        window->setDemoMode(m_demoMode);
}

void CDataLayerIxo::setDevicePath(const QString& path)
{
    // An empty path makes the link use its port table's entry.
    m_ComIxo->setDevicePath(path);
}

bool CDataLayerIxo::bFWVersionKnown() const
{
    return m_maps->bFWVersionKnown;
}

QString CDataLayerIxo::strFehlerListe() const
{
    return m_maps->strFehlerListe;
}
