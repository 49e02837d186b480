#pragma once

// The data layer of the Ixo interface device. It holds the device's two parameter records (as
// read from the device and as to be written), the identification and comment records and the
// input and output texts; runs the operations against the device through its serial link
// (CComIxo): upload, firmware version read, download with firmware check, take-over, read-back
// and verification, firmware update and delete; and reports progress and results through its
// events. In demo mode the operations open no port: the same events follow after fixed delays on
// the program clock (Clock::instance()), so tests step them.
//
// The text object, the language number and the animation file name are shared by every data
// layer in the process.
//
// Everything runs on the user-interface thread; events are direct signals raised inside the call
// or the port or timer event that causes them. Operations return at once: the exchange goes on
// on the port's and the timers' events.

#include "interfaces/ixodatalayer.h"
#include "interfaces/ixoprojectdata.h"
#include "interfaces/ixorecords.h"
#include "interfaces/sharedtypes.h"
#include "ixo/firmwareimage.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class CComIxo;
class IDeviceLookup;
class ITextLookup;

namespace ixo {

class ClockTimer;
class IxoRowMaps;

} // namespace ixo

// One entry of a version list.
struct VERSIONSINFOType {
    int16_t Nummer = 0;
    QString Name;
    bool operator==(const VERSIONSINFOType&) const = default;
};

class CDataLayerIxo : public IIxoDataLayer, public IIxoProjectData {
    Q_OBJECT
public:
    // Operation codes (iOperation); the same codes go to the link as its iCommMode.
    enum Operation : int {
        OpNone = 0,
        OpDownload = 1,
        OpUpload = 2,
        OpFirmwareUpdate = 3,
        OpFirmwareDelete = 4,
        OpVersionRead = 5,
    };

    // Delays of demo mode (ms).
    static constexpr int DemoReplyMs = 1500;
    static constexpr int DemoShortMs = 500;
    static constexpr int DemoNoDeviceMs = 3000;

    explicit CDataLayerIxo(QObject* parent = nullptr);
    ~CDataLayerIxo() override;

    // --- operations ---------------------------------------------------------------------------

    // Reads the device's settings into AktIxoParam (OnDataReceived, then the link's Offline).
    void Upload_Data();
    // Reads the device's firmware version into SWVersion and NewIxoParam.SWVersion
    // (OnFWVersReceived at the end).
    void Upload_FWVersion();
    // Writes NewIxoParam to the device: reads the device's firmware version first unless it is
    // known, refuses a version outside the range the device database allows (box, Offline),
    // else writes the rows, has the device take them over and reads them back; each read-back
    // is verified (Download_ok) and raises OnDataReceived. Called again by the link's end of the
    // version read for the second phase.
    void Download_Data();
    // FW_Update: loads the HEX file strFileName into the device (OnFWDownloadReady(FW_Update)
    // when the device took the image, OnFWUpdateSkipped when the dialogue completed but the
    // device kept its firmware). FW_Delete: deletes the device's firmware
    // (OnFWDownloadReady(FW_Delete)). Any other mode does nothing.
    void Firmware_Update(FWUpdateMode iFWUpdateMode, const QString& strFileName);
    // Announces loaded data: raises OnLoadData (errors end in a box titled "LoadData").
    void LoadData() override;
    // Does nothing.
    void InitAktuelleIxoParameter();
    // Writes the start values into the caller's record (the clock fields stay).
    void InitIxoParameter(Ixo_ParameterType& IxoParam) override;

    // --- properties ---------------------------------------------------------------------------

    Ixo_ParameterType AktIxoParam() const override;
    void setAktIxoParam(const Ixo_ParameterType& v) override;
    Ixo_ParameterType NewIxoParam() const override;
    void setNewIxoParam(const Ixo_ParameterType& v) override;
    // COM port number; also the link's.
    int16_t iPortNr() const;
    void setiPortNr(int16_t n);
    // Language number, shared by every data layer; setting it reloads the six language names
    // (texts 1..6 of section SprachenIxo; once a record was uploaded or loaded, those its
    // firmware offers, packed from name 0, as an upload gives them: the record's LanguageID is a
    // position in that list). Setting it while no text object is set throws error 91.
    static int16_t iLanguage();
    void setiLanguage(int16_t n);
    // Trace switch (DebugPrint texts); also the link's.
    bool DebugMessage() const;
    void setDebugMessage(bool on);
    // Result of the last download verification.
    bool Download_ok() const;
    void setDownload_ok(bool ok);
    // Element i of a version list that never exists: both throw error 9.
    VERSIONSINFOType VersionsInfo(int16_t i) const;
    void setVersionsInfo(int16_t i, const VERSIONSINFOType& v);
    // The device's firmware version byte as last taken from a record or row.
    int16_t SWVersion() const;
    void setSWVersion(int16_t v);
    // Whether output i (0..5) may carry a free output condition under motor function f.
    bool IsAusgangsbedingungEnabled(int16_t f, int i) const override;
    // Copies the link's received rows into AktIxoParam (NachUebernahme: they are a download's
    // read-back and are verified). False when the rows were refused.
    bool KopiereAktuelleIxoParameter(bool& NachUebernahme);
    // Takes the firmware version from the link's received rows.
    bool KopiereFirmwareVersion();
    // Always "".
    QString Defaultanzeige(uint8_t i) const;
    QString Ausgangsbedingung(uint8_t i) const;
    // Display-language name i (0..5) the device's version supports; another index throws error 9.
    QString Sprache(int i) const override;
    CommentTypeIxo Comments() const override;
    void setComments(const CommentTypeIxo& v) override;
    // Name of the animation file the progress window plays, shared by every data layer.
    static QString AnimationFile();
    void setAnimationFile(const QString& name);
    IxoDeviceDataType DeviceData() const override;
    void setDeviceData(const IxoDeviceDataType& v) override;
    // Raises OnLinkState(Offline), whatever the link is doing.
    void ResetComError();
    // Why the last operation ended in a communication error when the cause is known or likely:
    // the demo device holds no firmware and answers no upload, version read or download; the
    // firmware still in the device refuses an update (the demo device says so, a real one never
    // starts its bootloader then). Empty otherwise.
    QString ComErrorCause() const;
    // The device database (not owned).
    IDeviceLookup* obKyrInfo() const override;
    // True while the last operation is a download (its read-backs), false after an upload.
    bool ReceivedReadBack() const override { return m_iOperation == OpDownload; }
    void setobKyrInfo(IDeviceLookup* db);
    // "1.3.0" → 88; "" → 0. A text with fewer than two dots or a value above 255 shows the
    // error box titled "FWStringToByte" and gives 0.
    uint8_t FWStringToByte(const QString& strFW);
    // 88 → "1.3.0".
    QString FWByteToString(uint8_t VersionsByte);
    // Texts of inputs and outputs 0..5; another index throws error 9.
    QString IxoInputs(int i) const override;
    void setIxoInputs(int i, const QString& text) override;
    QString IxoOutputs(int i) const override;
    void setIxoOutputs(int i, const QString& text) override;
    // The language-text object shared by every data layer (not owned); the link and the
    // progress window take their texts from it. While none is set every text is "?".
    static ITextLookup* obKyrResText();
    void setobKyrResText(ITextLookup* texts);
    // Demo mode: the operations are simulated. Also the progress window's demo flag.
    bool DemoMode() const { return m_demoMode; }
    void setDemoMode(bool on);
    // 88 → "001.003.000".
    QString FWByteToFormatedString(uint8_t VersionsByte);

    // --- binding ------------------------------------------------------------------------------

    // The firmware progress window (not owned; may be null): the link drives it during a real
    // update, a demo update shows it. Connect the window's closing at the end of its demo
    // progress to MyForm_Unload.
    void setProgressWindow(ixo::FirmwareProgressWindow* window);
    ixo::FirmwareProgressWindow* progressWindow() const { return m_progressWindow; }
    // The progress window closed: ends a demo update (only while iOperation is 3).
    void MyForm_Unload();
    // Device path the link opens instead of the port table's entry (empty: the table).
    void setDevicePath(const QString& path);

    // --- state, for the owner and tests -------------------------------------------------------

    int iOperation() const { return m_iOperation; }
    bool bFWVersionKnown() const;
    bool bDemoFWDeleted() const { return m_bDemoFWDeleted; }
    QString FirmwareFile() const { return m_firmwareFile; }
    // Mismatch lines of the last verification.
    QString strFehlerListe() const;
    CComIxo& link() { return *m_ComIxo; }
    ixo::IxoRowMaps& rowMaps() { return *m_maps; }
    // The demo timers.
    ixo::ClockTimer& rcvTimer() { return *m_rcvTimer; }
    ixo::ClockTimer& WaitTimer() { return *m_WaitTimer; }

signals:
    // (OnDataReceived, OnLinkState, OnLoadData and TextToMonitor are those of IIxoDataLayer.)
    // A trace text: the data layer's own while DebugMessage is on, and every trace of the link.
    void DebugPrint(const QString& strDebugMsg);
    // A firmware delete (FW_Delete) or update (FW_Update) has finished.
    void OnFWDownloadReady(FWUpdateMode DownloadState);
    // A firmware version read started by Upload_FWVersion has finished.
    void OnFWVersReceived();
    // A firmware update's dialogue completed but the device kept its firmware: no success.
    void OnFWUpdateSkipped();

private:
    // Link events.
    void m_ComIxo_OnDataReceived();
    void m_ComIxo_TextToMonitor(const QString& strText);
    void m_ComIxo_OnFWDeleted();
    void m_ComIxo_OnFWUpdated();
    void m_ComIxo_OnFWUpdateSkipped();
    void m_ComIxo_OnRecordEndedEarly();
    // Demo mode.
    void demoUpload();
    void demoVersionRead();
    void demoDownload();
    void demoFirmware(FWUpdateMode mode, const QString& strFileName);
    void rcvTimer_Timer();
    void WaitTimer_Timer();

    bool Check_Firmware(uint8_t version);
    // The box text of a download the link gave up on: not confirmed, read back otherwise, or read
    // back incompletely.
    QString downloadFailure() const;
    void refuseVersion(uint8_t version);
    void trace(const QString& text);
    QString text(int number) const;
    void applySharedState();
    // Starts a read of the device's rows for an upload or a version read.
    void startRead(int operation, const QString& traceText);

    std::unique_ptr<ixo::IxoRowMaps> m_maps;
    // A project's record was loaded: the language names follow its firmware.
    bool m_recordLoaded = false;
    std::unique_ptr<CComIxo> m_ComIxo;
    std::unique_ptr<ixo::ClockTimer> m_rcvTimer;
    std::unique_ptr<ixo::ClockTimer> m_WaitTimer;
    ixo::FirmwareProgressWindow* m_progressWindow = nullptr;

    CommentTypeIxo m_comments;
    IxoDeviceDataType m_deviceData;
    std::array<QString, 6> m_inputs;
    std::array<QString, 6> m_outputs;
    int16_t m_portNr = 1;
    bool m_debug = false;
    bool m_demoMode = false;
    bool m_bDemoFWDeleted = false;
    bool m_demoRefusedUpdate = false;
    // The demo device, its firmware deleted, let the last operation end in a communication error.
    bool m_demoNoFirmware = false;
    int m_iOperation = OpNone;
    QString m_firmwareFile;
};
