#pragma once

// The device window: the frame's only document window. It hosts the main control and the two
// buttons and owns every object that talks to a device or writes a log: the event and current
// log writers, the device database, the breaker data layer, the Ixo data layer and the main
// control's binding to them. In breaker mode it connects the breaker, polls it every 250 ms
// (500 ms in demo mode), shows its link states in the frame, sends the user's commands after a
// confirmation, and feeds the two log writers. In Ixo mode every action is one transfer the Ixo
// data layer runs by itself: upload, download, firmware update and firmware delete; the window
// starts them, follows their link states and shows their results.
//
// Everything runs on the user-interface thread.

#include "app/device_window/logfeeds.h"
#include "app/device_window/logwindowhost.h"
#include "app/frame/filedialogs.h"
#include "interfaces/devicewindow.h"
#include "interfaces/sharedtypes.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class CDataLayer;
class QAction;
class CDataLayerIxo;
class ProjectFiles;
namespace ixo {
class FirmwareWindow;
}
class frmCurrentProtocol;
class frmEventProtocol;
class IFrameWindow;
class KyrDevInfo;
class LogCurrentFile;
class LogEventFile;
class Marvent;
class QPushButton;
class PagePrinter;
namespace pelmora {
class ToolTipClass;
}

class frmDialog : public QWidget, public IDeviceWindow, public ILogWindowHost {
    Q_OBJECT
public:
    explicit frmDialog(IFrameWindow& frame, QWidget* parent = nullptr);
    ~frmDialog() override;

    // --- IDeviceWindow ---
    QWidget* widget() override { return this; }
    void Form_Load() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    void Form_EndWithoutQuestions() override;
    void Connect() override;
    void Disconnect() override;
    void Upload() override;
    void Download() override;
    void SendCommand(qint32 NewCommand) override;
    void Change_Mode() override;
    void Change_Language() override;
    void Firmware_Update(qint32 mode) override;
    void ShowEventProtocol() override;
    void ShowCurrentProtocol() override;
    IFrameDataLayer* obDataLayer() override;
    IFrameDataLayerIxo* obDataLayerIxo() override;
    IDeviceLookup* obKyrDevInfo() override;
    IMainControl* KyrControl() override;
    void Navigate(const QString& strStartingAddress, qint32 mode) override;

    // --- The window's own members ---
    // The database version check; runs on every activation of the frame (and once after the
    // load). A database of another version ends the program after a message.
    void Form_Activate();

    CDataLayer* dataLayer() const { return m_obDataLayer.get(); }
    CDataLayerIxo* dataLayerIxo() const { return m_obDataLayerIxo.get(); }
    Marvent* mainControl() const { return m_KyrControl; }
    KyrDevInfo* devInfo() const { return m_obKyrDevInfo.get(); }
    QPushButton* cmdConnect() const { return m_cmdConnect; }
    QPushButton* cmdDisconnect() const { return m_cmdDisconnect; }

    // --- ILogWindowHost: what the logging windows use ---
    LogEventFile& logEventFile() const override { return *m_eventWriter; }
    LogCurrentFile& logCurrentFile() const override { return *m_currentWriter; }
    // The device header block of a log file.
    QString GetHeaderText(const QString& strSeperator) const override;
    bool linkRunning() const override;
    // Setting them starts or stops the log's feed timer.
    void setEventProtocolIsActive(bool b) override;
    void setCurrentProtocolIsActive(bool b) override;

    bool IsPolling() const { return m_isPolling; }
    bool IsTimerEnabled() const { return m_isTimerEnabled; }
    bool EventProtocolIsActive() const { return m_eventProtocolActive; }
    bool CurrentProtocolIsActive() const { return m_currentProtocolActive; }

    // The buttons (the connect button tests the port first).
    void cmdConnect_Click();
    void cmdDisconnect_Click();
    // True when the port can be opened (always in demo mode); otherwise a box says why.
    bool TestComPort(int port);

    // One poll step, as the poll timer runs it.
    void TimerProc();
    void DataPolling();
    // The two feed ticks.
    void TimerLogFileEvents_Timer();
    void TimerLogFileCurrents_Timer();

    // The log windows; created hidden on first use.
    frmEventProtocol* eventProtocol();
    frmCurrentProtocol* currentProtocol();
    bool isEventProtocolOpen() const;
    bool isCurrentProtocolOpen() const;

    // The password prompt before a command, a download and a firmware update or delete (tests
    // replace it); true when the entry was right.
    std::function<bool()> passwordPrompt;
    // The open-file dialog of the firmware update (tests replace it); std::nullopt when cancelled.
    std::function<std::optional<QString>(const FileDialogSetup&)> firmwareFileDialog;

    // --- Ixo mode ---
    // The initial record of the Ixo data layer: the newest supported firmware, default settings.
    void InitIxoParam();
    // The newest firmware version the device database supports ("" when it lists none).
    QString GetNewestIxoVersion() const;
    // The last Ixo transfer: 0 upload, 1 download.
    int ixoAction() const { return m_iIxoAction; }
    QTimer& timer1() { return m_Timer1; }
    QTimer& timer2() { return m_Timer2; }

    // Poll timer state, for tests and the benchmark.
    QTimer& pollTimer() { return m_pollTimer; }
    int tickCount() const { return m_iTickCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Set_Texts();
    void Enable_Buttons();
    void StopPolling();
    void SetLogColumnTexts();
    void bindDataLayer();
    void bindMainControl();
    void m_obDataLayer_OnLinkState(LinkState myLinkState);
    void m_obDataLayer_Message(const QString& sMsg);
    // Online, but no cycle could be taken for a while: the status line says why.
    void m_obDataLayer_OnUnreadable(LinkUnreadable why);
    void KyrControl_PageSelect(Betriebsart SelectedMode, int16_t SelectedPage);
    void KyrControl_ParamUpdate();
    void KyrControl_OnTrendsDisplay(bool bActive);
    void setFileMenusEnabled(bool on);
    // Ixo mode.
    void bindDataLayerIxo();
    bool askPassword();
    QString ixoDemoFile() const;
    // The firmware update (FW_Update) or delete (FW_Delete) as the main control's buttons start
    // it: the port is set, then the flow runs. Firmware_Update adds the page change of the menu.
    void KyrControl_OnFWUpdate(FWUpdateMode Mode);
    void runFirmwareFlow(FWUpdateMode Mode);
    void startFirmwareUpdate();
    void startFirmwareDelete();
    // Marks the transfer as running (frame's bFW_Update, buttons off) and starts it in the data
    // layer; a transfer that has ended again by the return is cleared at once.
    void startFirmwareTransfer(FWUpdateMode Mode, const QString& file);
    void endFirmwareTransfer();
    void m_obDataLayerIxo_OnDataReceived();
    void writeDemoDataFile();
    void m_obDataLayerIxo_OnLinkState(LinkState myLinkState);
    void m_obDataLayerIxo_OnFWDownloadReady(FWUpdateMode DownloadState);
    void m_obDataLayerIxo_OnFWVersReceived();
    void Timer1_Timer();
    void Timer2_Timer();
    void unloadFrame();
    void layoutControls();

    IFrameWindow& m_frame;
    std::unique_ptr<PagePrinter> m_printer;

    std::unique_ptr<LogCurrentFile> m_currentWriter;
    std::unique_ptr<LogEventFile> m_eventWriter;
    logfeeds::EventFeed m_eventFeed;  // the event writer's state, from tick to tick
    std::array<QPointer<QAction>, 2> m_fileMenus;  // the frame's File and Target System items
    std::unique_ptr<KyrDevInfo> m_obKyrDevInfo;
    std::unique_ptr<CDataLayer> m_obDataLayer;
    std::unique_ptr<IFrameDataLayer> m_frameDataLayer;  // the frame's view of m_obDataLayer
    std::unique_ptr<CDataLayerIxo> m_obDataLayerIxo;
    std::unique_ptr<IFrameDataLayerIxo> m_frameDataLayerIxo;  // the frame's view of m_obDataLayerIxo
    std::unique_ptr<ProjectFiles> m_projectFiles;  // the demo data file of Ixo mode
    QPointer<ixo::FirmwareWindow> m_firmwareWindow;  // the Ixo data layer's progress window
    Marvent* m_KyrControl = nullptr;
    QPushButton* m_cmdConnect = nullptr;
    QPushButton* m_cmdDisconnect = nullptr;
    std::unique_ptr<pelmora::ToolTipClass> m_obToolTip;

    QPointer<frmEventProtocol> m_eventWindow;
    QPointer<frmCurrentProtocol> m_currentWindow;

    QTimer m_pollTimer;
    bool m_timerStarted = false;  // the poll timer was started once (m_lTimerID != 0)
    QTimer m_TimerLogFileEvents;
    QTimer m_TimerLogFileCurrents;
    QTimer m_Timer1;  // the Ixo result or COM-error message, outside the event that caused it
    QTimer m_Timer2;  // the demo firmware update's closing message

    QString m_strDevInfoVersion;
    QString m_devInfoFile;     // the device database's path
    QString m_devInfoFailure;  // why it cannot be used; told with the end of the program
    int16_t m_iTickCount = 0;
    bool m_bSendBusy = false;
    Betriebsart m_iPageMode = Datamode;
    bool m_bComError = false;
    bool m_bIsOnline = false;
    int m_iIxoAction = 0;
    QString m_strIxoResult;
    // A firmware update or delete was started and has not reported its end yet; the frame's
    // bFW_Update follows it.
    bool m_fwTransfer = false;
    LinkState m_ixoLinkState = Offline;  // the last state the Ixo data layer reported
    int m_ixoStateReports = 0;           // how many it reported
    bool m_bEventsRecording = false;
    bool m_bCurrentsRecording = false;
    bool m_isPolling = false;
    bool m_isTimerEnabled = false;
    bool m_eventProtocolActive = false;
    bool m_currentProtocolActive = false;
    bool m_loaded = false;
    bool m_ending = false;  // the version check is ending the program
};
