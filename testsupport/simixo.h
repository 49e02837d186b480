#pragma once

// A simulated Ixo interface device on the master end of a pseudo-terminal, speaking the device's
// side of the row exchange. The link under test opens devicePath().
//
// What it does: answers 0x07 with 0x02 and 0x0A with 0x0A, then exchanges rows in lockstep, one
// byte answered per byte received: its own rows 0..15 (header 0x10 + row, four data bytes and a
// check byte, the XOR of the five bytes each side sent in the row). A row whose check byte from
// the PC does not match is sent again. After 16 good rows it answers the PC's next row start with
// '?' (end of cycle, acknowledged by '0') or, when that is '6' (or the PC's repeated '?'), takes
// the 16 rows it received over as its settings and answers '0'; the rows that follow are the
// read-back. A row header after the end of a cycle begins a new cycle. The delete: '9' at a row
// start is answered with '0', the following '8' deletes the firmware.
//
// Taken over: every data byte except the hardware and firmware versions (row 0 bytes 1 and 2).
// The clock (rows 6 and 7) is read back as taken over, plus clockAdvance seconds.

#include "testsupport/pty.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <array>
#include <memory>

namespace testsupport {

class SimIxo : public QObject {
    Q_OBJECT
public:
    using Data = std::array<quint8, 4>;
    static constexpr quint8 RefusalByte = 0x15;

    explicit SimIxo(QObject* parent = nullptr);
    ~SimIxo() override;

    QString devicePath() const { return m_pty->slavePath(); }
    PtyPair* pty() const { return m_pty.get(); }

    // The device's rows (data bytes 1..4 of row r).
    void setRow(int r, const Data& data) { m_rows[r & 15] = data; }
    Data row(int r) const { return m_rows[r & 15]; }
    void setVersions(quint8 hw, quint8 sw);

    // --- what the PC did ---
    // Every byte the PC sent, in order.
    QByteArray received() const { return m_received; }
    int takeOvers() const { return m_takeOvers; }
    int cycles() const { return m_cycles; }         // cycles ended with '?' and '0'
    bool firmwareDeleted() const { return m_deleted; }
    int handshakes() const { return m_handshakes; }

    // --- fault scripts ---
    void setSilent(bool silent) { m_silent = silent; }
    // Goes silent once this many rows of the next cycle have been exchanged.
    void silentAfterRows(int rows) { m_silentAfterRows = rows; }
    // Ends every cycle ('?' at the next row start) once this many rows of it had good checks;
    // 16, the whole record, unless set.
    void setCycleRows(int rows) { m_cycleRows = rows; }
    void badCheckNext(int rows = 1) { m_badChecks += rows; }
    // Answers the next take-over requests with RefusalByte instead of '0'.
    void refuseTakeOver(int times) { m_refusals += times; }
    // Takes the rows over on every take-over request but never answers it: the PC sees no '0'.
    void setTakeOverUnconfirmed(bool on) { m_takeOverUnconfirmed = on; }
    // Ends every read-back cycle (the rows after a take-over) once this many rows of it had good
    // checks; -1 (the start): as every other cycle.
    void setReadBackRows(int rows) { m_readBackRows = rows; }
    // The next read-back passes report value at row r, byte c (1..4) instead of the setting.
    void wrongReadBack(int passes, int r, int c, quint8 value);
    // Sends answers ahead where the protocol allows: 0x02 with 0x0A, and a row's check byte with
    // the next row's first five bytes.
    void setBursts(bool on) { m_bursts = on; }
    void setClockAdvance(int seconds) { m_clockAdvance = seconds; }
    void unplug() { m_pty->closeMaster(); }

signals:
    void cycleEnded();
    void firmwareDeletedSignal();

private:
    enum class Phase { WaitStart, WaitOnline, Rows, WaitAck, WaitConfirm };

    void onReadyRead();
    void handle(quint8 b);
    void rowStart(quint8 b);
    void sendRowHead();
    void sendOut(const QByteArray& bytes);
    std::array<quint8, 5> ownRow(int r) const;
    void takeOver();
    void startCycle();
    int cycleLength() const
    {
        const int rows = m_readBack && m_readBackRows >= 0 ? m_readBackRows : m_cycleRows;
        return rows < 16 ? rows : 16;
    }

    std::unique_ptr<PtyPair> m_pty;
    std::array<Data, 16> m_rows{};
    QByteArray m_received;

    Phase m_phase = Phase::WaitStart;
    int m_pos = 0;            // position in the row (0 = row start)
    int m_devRow = 0;
    int m_goodRows = 0;
    int m_aheadSent = 0;      // own bytes of the current row already sent
    bool m_readBack = false;  // the rows of this cycle follow a take-over
    std::array<quint8, 5> m_pcBytes{};
    std::array<quint8, 5> m_own{};
    std::array<std::array<quint8, 5>, 16> m_pending{};
    std::array<bool, 16> m_pendingSeen{};
    QDateTime m_clockSetAt;

    int m_takeOvers = 0;
    int m_cycles = 0;
    int m_handshakes = 0;
    bool m_deleted = false;

    bool m_silent = false;
    int m_silentAfterRows = -1;
    int m_cycleRows = 16;
    int m_rowsThisCycle = 0;
    int m_badChecks = 0;
    int m_refusals = 0;
    bool m_takeOverUnconfirmed = false;
    int m_readBackRows = -1;
    int m_wrongPasses = 0;
    int m_wrongRow = 0;
    int m_wrongCol = 0;
    quint8 m_wrongValue = 0;
    bool m_bursts = false;
    int m_clockAdvance = 0;
};

} // namespace testsupport
