#pragma once

// The serial link to a breaker's trip unit: owns one serial port, runs the block protocol
// (LSBlockProtocol) on it and reports received cycles, acknowledgements and port states.
// Everything runs on the thread that owns the object; events are direct signals, raised inside
// the protocol step that causes them. Each step (a port event, the watchdog's expiry, fed input)
// holds a MessageService::StepScope: a box asked for by anyone during the step is shown after it.
// Handlers connected to the link's signals catch their own errors; the link does not.

#include "breaker_link/lsblockprotocol.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <memory>

class ITextLookup;
class QTimer;
class SerialPort;

// Port state reported through OnCommState2.
enum ComState : int {
    comPortOpen = 0,
    comPortClose = 1,
    comPortError = 2,
};

// Value of send page 7 byte 4 in a hand-over.
enum AenderungsKennung : int {
    ParamsNotChanged = 0,
    ParamsChangedWithSW = 99,
};

class clsLSCom : public QObject, private LSBlockProtocol::Host {
    Q_OBJECT
public:
    explicit clsLSCom(QObject* parent = nullptr);
    ~clsLSCom() override;

    // Both page matrices: header 0x10 + page, data 0.
    void InitialisiereSendeBuffer();

    // Port number used at the next open (mapped to a device through the port table).
    qint16 PortNr();
    void setPortNr(qint16 newPortNr);
    // Device path used at the next open instead of the port table's entry (empty: table).
    void setDevicePath(const QString& path);

    // True while the port is open and the trip unit has begun the handshake.
    bool CommState();
    // True starts the link when the port is closed; False stops it.
    void setCommState(bool bNewValue);

    // Hands over new send pages. A marker 99 in Sendblock[7][4] asks for pages 3 and 4 once and
    // is set back to 0 in the caller's matrix.
    void AktualisiereSendedaten(LSPageMatrix& Sendblock);
    // Queues one command byte for the next block start on page 0.
    void SendeKommando(quint8 Command);

    bool Debugmessage() const { return m_Debugmessage; }
    void setDebugmessage(bool value);
    qint16 iLanguage() const { return m_iLanguage; }
    void setiLanguage(qint16 value) { m_iLanguage = value; }
    ITextLookup* obKyrResText() const { return m_texts; }
    void setobKyrResText(ITextLookup* texts) { m_texts = texts; }

    // Feeds bytes as if the port had received them and returns the answers (which also go to
    // the port when it is open). The port's receive events take the same path.
    QByteArray processInput(const QByteArray& bytes);
    // The reply watchdog's expiry (called once its limit is counted; tests may call it directly).
    void watchdogExpired();
    // The watchdog's limit counts the time this program runs: its timer wakes at least every
    // WatchdogSliceMs and counts a wake-up as at most WatchdogSliceMs + WatchdogLateMs. A process
    // that was not scheduled for a while (a loaded machine) thus gives the trip unit's answer, sent
    // meanwhile, the time to arrive and be read; on an idle machine the limit ends on time.
    static constexpr int WatchdogSliceMs = 100;
    static constexpr int WatchdogLateMs = 20;
    bool watchdogActive() const;
    int watchdogInterval() const;
    const LSBlockProtocol& protocol() const { return m_protocol; }
    bool portOpen() const;
    // The port (tests raise line events on it that a pseudo-terminal cannot produce).
    SerialPort& port() { return *m_Comm; }

signals:
    // End of every receive cycle: the 16 rows, header 0 for blocks that did not come whole in it.
    void Datenuebernahme(LSBlockMatrix& Databuffer);
    // Before the Datenuebernahme of a cycle the line damaged: how many of its blocks were refused
    // (damaged, out of order, or next to damage, see LSBlockProtocol).
    void BloeckeVerworfen(int Anzahl);
    void KommandoErteilt(bool boolSuccess);
    void DatenUebergeben(bool boolSuccess);
    void Alarm(quint8 Wert);
    void OnCommState();
    void OnCommState2(ComState NewCommState);
    void Trace(const QString& Meldung);
    void TraceEmpfang(const QString& Meldung);
    void TraceSenden(const QString& Meldung);
    // A command of the running link was dropped without the trip unit's acknowledgement:
    // Abgelehnt when the trip unit refused it too often, else the line was lost (watchdog,
    // unplug, port error) before it was confirmed. What a link left pending when it was stopped
    // is dropped without this event when the next link starts: it belongs to a link that ended.
    void KommandoVerworfen(quint8 Command, bool Abgelehnt);

private:
    // LSBlockProtocol::Host
    void sendByte(quint8 byte) override;
    void restartWatchdog(int ms) override;
    void reinitialise(int pause) override;
    void cycleEnd(LSBlockMatrix& databuffer) override;
    void blocksRefused(int count) override;
    void commandAcknowledged() override;
    void updateAcknowledged() override;
    bool traceWanted() const override;
    bool traceSendenWanted() const override;
    void trace(const QString& line) override;
    void traceSenden(const QString& line) override;

    bool traceEmpfangWanted() const;
    void traceCall(const char* line);
    QString text(int number) const;

    void InitializeCommPort();
    void SchnittstelleOeffnen();
    void SchnittstelleSchliessen();
    void InitVerbindung(int pause);
    void ByteEmpfangen();
    void AlarmEmpfangen();
    void Stop_Timer();
    // The watchdog timer's wake-up: counts the slice, and expires once the limit is counted.
    void watchdogSliceEnded();
    void armWatchdogSlice();
    void m_Comm_OnComm();
    // Feeds the bytes until a stop; the answers are appended to `answers` when given.
    void evaluate(const QByteArray& bytes, QByteArray* answers);
    void stopNow();

    LSBlockProtocol m_protocol;
    std::unique_ptr<SerialPort> m_Comm;
    std::unique_ptr<QTimer> m_TimeoutTimer;
    ITextLookup* m_texts = nullptr;
    QString m_devicePath;
    qint16 m_PortNr = 1;
    qint16 m_iLanguage = 0;
    bool m_Debugmessage = true;
    // Set by a stop until the next start: no re-initialisation re-opens the port meanwhile.
    bool m_stopRequested = false;
    // The open of a connection's start reports every reason it failed; the re-opens while the link
    // runs report only a busy port (a missing device is reported by the owner's COM error then).
    bool m_startingLink = false;
    // Counts stops; a step that sees it change evaluates no further bytes.
    quint64 m_stops = 0;
    // Each start or stop of the watchdog: an answer handled while its expiry was pending shows as
    // a change. The limit, the part of it counted so far, and the slice running since
    // m_watchdogSliceAt.
    quint64 m_watchdogChanges = 0;
    int m_watchdogLimit = LSBlockProtocol::ReplyTimeoutMs;
    qint64 m_watchdogCounted = 0;
    int m_watchdogSlice = 0;
    qint64 m_watchdogSliceAt = 0;
    // The trip unit's silence since the last answer has been told to the protocol.
    bool m_silenceTold = false;
};
