#pragma once

// The Ixo device's serial exchange as a state machine: bytes in, bytes out. It knows nothing of
// ports or timers; its host moves the bytes, runs the receive timer, closes the port and raises
// the link's events.
//
// The parameter exchange: the PC sends 0x07 and expects 0x02, sends 0x0A and expects 0x0A, then
// both sides exchange rows of five bytes and a check byte in lockstep, the PC always one byte
// ahead; the device ends a cycle with '?' at a row start, which the PC acknowledges with '0'.
// A cycle the device ends before the rows of its record arrived reads nothing.
// A download sends '6' after 16 good rows; the device takes the rows over with '0' and the
// following rows are the read-back. A download the device ends before that '0' took nothing over;
// a read-back it ends early is compared as far as it came and never taken as the device's record.
// The firmware delete: 0x07/0x02, 0x0A/0x0A, '9'/'0', '8'.

#include "interfaces/sharedtypes.h"
#include "ixo/ixorowmaps.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace ixo {

class IxoExchange {
public:
    class Host {
    public:
        virtual ~Host() = default;
        virtual void sendByte(uint8_t byte) = 0;
        // Stops the receive timer, sets its interval and starts it.
        virtual void startReceiveTimer(int ms) = 0;
        virtual void stopReceiveTimer() = 0;
        // Waits until the bytes written have left the port (bounded, without spinning).
        virtual void drainOutput() = 0;
        // Closes the port and stops the upload guard; reports ComError or Offline.
        virtual void closePort(bool comError) = 0;
        // The delete's second attempt: open the port again and start the delete.
        virtual void restartDelete() = 0;
        virtual IxoLinkOwner* owner() = 0;
        virtual QString text(int number) = 0;
        virtual void linkState(LinkState state) = 0;
        virtual void textToMonitor(const QString& text) = 0;
        virtual void dataReceived() = 0;
        // An upload or version read ended (port closed) before the device's record arrived whole,
        // or a download before the device took its rows over.
        virtual void recordEndedEarly() = 0;
        virtual void fwDeleted() = 0;
        // Trace texts go out only while the trace switch is on, except "2. Versuch !" of the delete.
        virtual bool traceWanted() const = 0;
        virtual void debugMessage(const QString& text) = 0;
    };

    enum ProgState : int { Idle = 0, Exchange = 100, Delete = -10, Update = -100 };
    enum CommMode : int { Download = 1, Upload = 2, FirmwareUpdate = 3, FirmwareDelete = 4, VersionRead = 5 };

    static constexpr uint8_t ByteStart = 0x07;
    static constexpr uint8_t ByteStartReply = 0x02;
    static constexpr uint8_t ByteOnline = 0x0A;
    static constexpr uint8_t ByteEnd = 0x3F;       // '?'
    static constexpr uint8_t ByteAck = 0x30;       // '0'
    static constexpr uint8_t ByteTakeOver = 0x36;  // '6'
    static constexpr uint8_t ByteDelete = 0x39;    // '9'
    static constexpr uint8_t ByteConfirm = 0x38;   // '8'
    static constexpr int HandshakeMs = 1000;
    static constexpr int RowMs = 500;
    static constexpr int TakeOverMs = 2000;
    static constexpr int FirstWaitMs = 5000;
    static constexpr int MaxRestarts = 3;
    static constexpr int DownloadAttempts = 5;
    // A take-over the device keeps refusing for this long ends the download as failed.
    static constexpr int TakeOverRefusedMs = TakeOverMs;

    explicit IxoExchange(Host& host);

    // Both tables to their start (column 0 = 0x10 + row); the send side also drops a pending
    // take-over.
    void initReceiveTable();
    void initSendTable();

    // Prepares an upload or version read (no take-over, nothing to compare) or a download.
    void prepareUpload();
    void prepareDownload();
    // The port is open: send 0x07 and wait with the receive timer's present interval.
    void start();
    // The port for the delete is open.
    void startDelete();

    // One received byte of the running operation (ignored while idle).
    void feed(uint8_t b);
    // Every byte in order; stops when the operation ends (or another one has started from an
    // event it raised). Returns the bytes sent meanwhile.
    QByteArray processInput(const QByteArray& bytes);
    void receiveTimeout();
    // The time limit of an upload, a version read or a whole download has passed: the operation
    // ends as failed (monitor text "3"). A download whose rows the device took over compares the
    // read-back in progress as far as it came. In the middle of a row the end waits for the row's
    // last byte (at most five more answers, or the receive timer): the device counts the bytes of
    // a row, and one left in a row would take the next operation's 0x07 for row bytes and miss
    // its handshake.
    void guardExpired();
    // The time limit has passed and the operation ends at the next row start.
    bool endingAtRowEnd() const { return m_guardDue; }
    // The port was closed: the operation has ended.
    void closed() { m_progState = Idle; }

    int commMode() const { return m_commMode; }
    void setCommMode(int mode) { m_commMode = mode; }
    int killBootloader() const { return m_killBootloader; }
    void setKillBootloader(int attempt) { m_killBootloader = attempt; }
    SendTable& sendTable() { return m_send; }
    const SendTable& sendTable() const { return m_send; }
    const ReceiveTable& receiveTable() const { return m_rcv; }
    ReceiveTable& receiveTable() { return m_rcv; }

    int progState() const { return m_progState; }
    int testState() const { return m_testState; }
    int receiveInterval() const { return m_rcvInterval; }
    int restarts() const { return m_restarts; }
    int attemptsLeft() const { return m_attempts; }
    bool takeOverPending() const { return m_takeOver; }
    // The device answered the running download's take-over request with '0'.
    bool takeOverConfirmed() const { return m_takeOverConfirmed; }
    int sendRow() const { return m_txRow; }
    // The rows that arrived with a good check in the running cycle, bit r for row r.
    uint16_t rowsArrived() const { return m_rowsArrived; }

private:
    void send();
    void sendRaw(uint8_t b);
    void restartTimer(int ms);
    void startTimerAgain();
    void feedExchange(uint8_t b);
    void feedRow(uint8_t b);
    void feedDelete(uint8_t b);
    void endOfCycle();
    // After a read-back that failed: another pass while attempts remain, else the failure.
    void nextReadBackOrFail();
    // Whether the rows the running operation reads have all arrived with good checks: row 0 for a
    // version read, the rows of the device version's record for an upload.
    bool recordArrived() const;
    void close();
    // The end guardExpired() announces.
    void endByGuard();
    void trace(const QString& text);

    Host& m_host;
    QByteArray* m_capture = nullptr;
    SendTable m_send = initialSendTable();
    ReceiveTable m_rcv = initialReceiveTable();

    int m_commMode = 0;
    int m_killBootloader = 0;
    int m_progState = Idle;
    int m_testState = 0;
    int m_rcvInterval = FirstWaitMs;
    int m_txRow = 0;
    int m_txIdx = 0;
    int m_rxRow = 0;
    int m_rxIdx = 0;
    uint8_t m_check = 0;
    bool m_rowGood = false;
    bool m_rowValid = false;
    bool m_allRows = false;
    uint16_t m_rowsArrived = 0;
    bool m_takeOver = false;
    bool m_takeOverConfirmed = false;
    bool m_compareAfterTakeOver = false;
    int m_attempts = 0;
    int m_restarts = 0;
    qint64 m_takeOverSentAt = 0;
    bool m_comError = false;
    bool m_versionReceived = false;
    // The time limit passed within a row: the operation ends once the row is whole.
    bool m_guardDue = false;
    // Counts starts: bytes of a burst that arrived for an operation that has ended meanwhile
    // are not fed to the next one.
    quint64 m_runs = 0;
};

} // namespace ixo
