#pragma once

// The serial link to the Ixo interface device: owns one serial port, a receive timer and the
// upload guard, runs the exchange state machine (IxoExchange) on them and reports through its
// events. The Ixo data layer owns one link and is its owner (IxoLinkOwner): the link calls it
// back at the end of a cycle to copy or verify the received rows.
//
// Everything runs on the thread that owns the object; events are direct signals raised inside
// the step that causes them. Each step (a port event, a timer's expiry) holds a
// MessageService::StepScope: boxes asked for during it are shown after it.

#include "interfaces/sharedtypes.h"
#include "ixo/firmwareloader.h"
#include "ixo/ixoexchange.h"

#include <QObject>
#include <QString>
#include <memory>

class ITextLookup;
class SerialPort;
class VbTimer;

class CComIxo : public QObject, private ixo::IxoExchange::Host, private ixo::FirmwareLoader::Host {
    Q_OBJECT
public:
    static constexpr int UploadGuardMs = 10000;
    // The whole download, from the first row written to the last read-back, is given this long:
    // the rows, the take-over and up to five read-backs on a slow adapter take well under it.
    static constexpr int DownloadGuardMs = 30000;
    // The firmware delete is a few bytes each way: a device that keeps sending something else
    // than its answers (each byte starts the receive wait again) is given up this long after the
    // delete began, as a device that does not answer is.
    static constexpr int DeleteGuardMs = 5000;
    // Longest wait for written bytes to leave the port before it closes.
    static constexpr int DrainLimitMs = 500;
    // The receive timer's limit counts the time this program runs: the timer wakes at least every
    // ReceiveSliceMs and counts a wake-up as at most ReceiveSliceMs + ReceiveLateMs. A process that
    // was not scheduled for a while (a loaded machine) thus gives the device's answer, sent
    // meanwhile, the time to arrive and be read; on an idle machine the limit ends on time.
    static constexpr int ReceiveSliceMs = 100;
    static constexpr int ReceiveLateMs = 20;

    explicit CComIxo(QObject* parent = nullptr);
    ~CComIxo() override;

    // Starts an upload or a firmware-version read (as iCommMode says). Nothing while the port is
    // held by an operation.
    void UploadData();
    // Starts a download of the send table with take-over and read-back, ended as failed once
    // DownloadGuardMs have passed. Nothing while the port is held by an operation.
    void DownloadData();
    // Starts the firmware delete (m_killBootloader: 1 first attempt), given up after
    // DeleteGuardMs.
    void FW_Delete();
    // Starts the firmware update from a HEX file: asks the user first, opens the port at
    // 19200 8N1 and leads the bootloader dialogue.
    void FW_Load(const QString& strFileName);
    // The progress window the update drives (not owned; may be null).
    void setProgress(ixo::FirmwareProgress* progress);
    const ixo::FirmwareLoader& loader() const { return m_loader; }

    // Whether a monitor text from the link reports a failed exchange: exactly "3".
    static bool isFailureText(const QString& text) { return text == QLatin1String("3"); }

    ixo::IxoLinkOwner* obDataLayerIxo() const { return m_owner; }
    void setobDataLayerIxo(ixo::IxoLinkOwner* owner) { m_owner = owner; }
    bool DebugMessage() const { return m_debug; }
    void setDebugMessage(bool on) { m_debug = on; }
    qint16 iPortNr() const { return m_portNr; }
    void setiPortNr(qint16 n) { m_portNr = n; }
    // Device path used instead of the port table's entry (empty: the table).
    void setDevicePath(const QString& path) { m_devicePath = path; }
    int iCommMode() const { return m_machine.commMode(); }
    void setiCommMode(int mode) { m_machine.setCommMode(mode); }
    int m_killBootloader() const { return m_machine.killBootloader(); }
    void setm_killBootloader(int attempt) { m_machine.setKillBootloader(attempt); }
    uint8_t SendArray(int i, int j) const;
    void setSendArray(int i, int j, uint8_t bteNewValue);
    uint8_t RcvArray(int i, int j) const;
    ixo::SendTable& sendTable() { return m_machine.sendTable(); }
    const ixo::ReceiveTable& receiveTable() const { return m_machine.receiveTable(); }
    ITextLookup* obKyrResText() const { return m_texts; }
    void setobKyrResText(ITextLookup* texts) { m_texts = texts; }

    // For tests.
    const ixo::IxoExchange& machine() const { return m_machine; }
    bool portOpen() const;
    bool verbindung() const { return m_bVerbindung; }
    int receiveTimerInterval() const;
    bool receiveTimerRunning() const;
    // The time limit of the running upload, version read or download.
    bool uploadGuardRunning() const;
    int guardInterval() const;
    // The running time limit expires now, as its timer would.
    void expireGuard() { m_TimeoutTimer_Timer(); }

signals:
    void OnDataReceived();
    void DebugMessage(const QString& strDebugMsg);
    void OnLinkState(LinkState myLinkState);
    void TextToMonitor(const QString& strText);
    void OnFWDeleted();
    void OnFWUpdated();
    // The dialogue completed but the device did not take the image (it kept its firmware).
    void OnFWUpdateSkipped();
    // An upload or version read ended before the device's record arrived whole; nothing was
    // copied, the port is closed.
    void OnRecordEndedEarly();

private:
    // IxoExchange::Host
    void sendByte(uint8_t byte) override;
    void startReceiveTimer(int ms) override;
    void stopReceiveTimer() override;
    void drainOutput() override;
    void closePort(bool comError) override;
    void restartDelete() override;
    ixo::IxoLinkOwner* owner() override { return m_owner; }
    QString text(int number) override;
    void linkState(LinkState state) override { emit OnLinkState(state); }
    void textToMonitor(const QString& t) override { emit TextToMonitor(t); }
    void dataReceived() override { emit OnDataReceived(); }
    void recordEndedEarly() override { emit OnRecordEndedEarly(); }
    void fwDeleted() override { emit OnFWDeleted(); }
    bool traceWanted() const override { return m_debug; }
    void debugMessage(const QString& t) override { emit DebugMessage(t); }

    // FirmwareLoader::Host (the rest is shared with the exchange's host)
    void sendText(const QByteArray& text) override;
    void letEventsRun() override;
    ITextLookup* texts() override { return m_texts; }
    void fwUpdated(bool skipped) override;
    void hideProgress() override;
    bool terminating() const override { return m_terminating; }
    bool askUpdate();

    bool Ixo_Verbindung();
    bool SchnittstelleOeffnen(const QString& settings);
    void SchnittstelleSchliessen(bool comError);
    void m_Comm_OnComm();
    void m_rcvTimer_Timer();
    void m_TimeoutTimer_Timer();
    // Handles what the port holds when a time limit expires; true when that handling started,
    // stopped or ended what the limit measured (counted by the change of *changes).
    bool answeredMeanwhile(const quint64* changes);
    // Starts the receive timer's next slice of the running limit.
    void armReceiveSlice();
    void trace(const char* text);

    ixo::IxoExchange m_machine;
    ixo::FirmwareLoader m_loader;
    ixo::FirmwareProgress* m_progress = nullptr;
    bool m_terminating = false;
    std::unique_ptr<SerialPort> m_Comm;
    std::unique_ptr<VbTimer> m_rcvTimer;
    std::unique_ptr<VbTimer> m_TimeoutTimer;
    ixo::IxoLinkOwner* m_owner = nullptr;
    ITextLookup* m_texts = nullptr;
    QString m_devicePath;
    qint16 m_portNr = 1;
    bool m_debug = false;
    bool m_bVerbindung = false;
    // Each start or stop of the receive timer and of the guard: a wait answered while its expiry
    // was pending shows as a change.
    quint64 m_rcvTimerChanges = 0;
    quint64 m_guardChanges = 0;
    // The receive limit, the part of it counted so far, and the slice running since m_rcvSliceAt.
    int m_rcvLimit = ixo::IxoExchange::FirstWaitMs;
    qint64 m_rcvCounted = 0;
    int m_rcvSlice = 0;
    qint64 m_rcvSliceAt = 0;
};
