/*
 * Plays the device's side of the row exchange on the master end of a pseudo-terminal. Every byte
 * the PC writes arrives through onReadyRead, is logged and passed to handle, which moves through
 * the phases: handshake, row exchange, end-of-cycle acknowledgement and delete confirmation.
 * During rows, m_pos counts the PC's bytes of the current row and m_aheadSent counts the device's
 * own bytes already sent, so each PC byte gets one answer unless bursts sent it earlier. Rows with
 * a matching check byte are staged in m_pending and copied into m_rows by takeOver, and ownRow
 * builds what goes out.
 */
#include "testsupport/simixo.h"

namespace testsupport {

namespace {
// In ASCII, 0x3F, 0x30, 0x36, 0x39 and 0x38 are the '?', '0', '6', '9' and '8' of the protocol
// description.
constexpr quint8 kIxoStart = 0x07;
constexpr quint8 kIxoStartReply = 0x02;
constexpr quint8 kOnline = 0x0A;
constexpr quint8 kEnd = 0x3F;
constexpr quint8 kIxoAck = 0x30;
constexpr quint8 kTakeOver = 0x36;
constexpr quint8 kDelete = 0x39;
constexpr quint8 kConfirm = 0x38;
} // namespace

SimIxo::SimIxo(QObject* parent) : QObject(parent), m_pty(std::make_unique<PtyPair>())
{
    connect(m_pty.get(), &PtyPair::readyRead, this, &SimIxo::onReadyRead);
    setVersions(1, 88);
}

SimIxo::~SimIxo() = default;

void SimIxo::setVersions(quint8 hw, quint8 sw)
{
    m_rows[0][0] = hw;
    m_rows[0][1] = sw;
}

// The row is masked to 0..15 and the byte clamped to 1..4 because ownRow indexes d[m_wrongCol -
// 1]; for example c = 0 becomes 1 and r = 17 becomes row 1.
void SimIxo::wrongReadBack(int passes, int r, int c, quint8 value)
{
    m_wrongPasses = passes;
    m_wrongRow = r & 15;
    m_wrongCol = qBound(1, c, 4);
    m_wrongValue = value;
}

void SimIxo::sendOut(const QByteArray& bytes)
{
    m_pty->writeMaster(bytes);
}

// Each byte is logged before handle runs, so m_received also holds bytes that were ignored while
// silent or waiting.
void SimIxo::onReadyRead()
{
    const QByteArray bytes = m_pty->readMaster();
    for (char c : bytes) {
        m_received.append(c);
        handle(quint8(c));
    }
}

// Called after the online reply, after each acknowledged cycle end and after a take-over, so the
// next row header starts again at device row 0 with no own bytes pending.
void SimIxo::startCycle()
{
    m_devRow = 0;
    m_goodRows = 0;
    m_pos = 0;
    m_aheadSent = 0;
    m_rowsThisCycle = 0;
}

std::array<quint8, 5> SimIxo::ownRow(int r) const
{
    // Row 7 holds hour, day, month and two-digit year; row 6 holds the second in byte 3 and the
    // minute in byte 4. Example: 23:59:50 on day 31, month 12, year 99 with an advance of 15 s
    // reads back as 00:00:05 on day 1, month 1, year 0, and row 6's first two bytes as 0.
    Data d = m_rows[r];
    if ((r == 6 || r == 7) && m_clockAdvance != 0) {
        const QDate date(2000 + m_rows[7][3], m_rows[7][2], m_rows[7][1]);
        const QTime time(m_rows[7][0], m_rows[6][3], m_rows[6][2]);
        if (date.isValid() && time.isValid()) {
            const QDateTime t = QDateTime(date, time, Qt::UTC).addSecs(m_clockAdvance);
            if (r == 6)
                d = {0, 0, quint8(t.time().second()), quint8(t.time().minute())};
            else
                d = {quint8(t.time().hour()), quint8(t.date().day()), quint8(t.date().month()), quint8(t.date().year() % 100)};
        }
    }
    // m_wrongPasses only goes down when a read-back cycle is acknowledged in handle, so every row
    // 0..15 exchange of such a cycle carries the wrong value.
    if (m_readBack && m_wrongPasses > 0 && r == m_wrongRow)
        d[m_wrongCol - 1] = m_wrongValue;
    // The header is 0x10 plus the row number, so row 15 goes out as 0x1F.
    return {quint8(0x10 + r), d[0], d[1], d[2], d[3]};
}

void SimIxo::takeOver()
{
    // p[0] is the PC's header and p[1..4] its data bytes. Row 0 keeps its first two bytes, the
    // versions, and takes only the PC's data bytes 3 and 4.
    for (int r = 0; r < 16; ++r) {
        const auto& p = m_pending[r];
        if (r == 0)
            m_rows[0] = {m_rows[0][0], m_rows[0][1], p[3], p[4]};
        else
            m_rows[r] = {p[1], p[2], p[3], p[4]};
    }
    // Clearing the seen flags means that a later take-over needs all 16 rows received again.
    m_pendingSeen.fill(false);
    ++m_takeOvers;
    m_readBack = true;
}

void SimIxo::sendRowHead()
{
    m_own = ownRow(m_devRow);
    // Without bursts only the header goes out here and each later byte answers one PC byte. With
    // bursts all five go at once, and m_aheadSent = 5 keeps handle from sending them a second
    // time.
    const int count = m_bursts ? 5 : 1;
    sendOut(QByteArray(reinterpret_cast<const char*>(m_own.data()), count));
    m_aheadSent = count;
}

void SimIxo::handle(quint8 b)
{
    if (m_silent)
        return;
    // A start byte restarts the handshake only between rows; in the middle of a row (m_pos > 0)
    // 0x07 is a data byte. While a delete waits for confirmation it is ignored.
    const bool atRest = m_phase != Phase::Rows || m_pos == 0;
    if (b == kIxoStart && atRest && m_phase != Phase::WaitConfirm) {
        ++m_handshakes;
        m_readBack = false;
        m_pendingSeen.fill(false);
        // In burst mode the online byte goes out together with the start reply; -1 tells the
        // WaitOnline case not to send it again.
        if (m_bursts) {
            sendOut(QByteArray("\x02\x0A", 2));
            m_phase = Phase::WaitOnline;
            m_aheadSent = -1;  // 0x0A already sent
        } else {
            sendOut(QByteArray(1, char(kIxoStartReply)));
            m_phase = Phase::WaitOnline;
            m_aheadSent = 0;
        }
        return;
    }
    switch (m_phase) {
    case Phase::WaitStart:
        // Before the first start byte, and after a delete, only a start byte does anything.
        return;
    case Phase::WaitOnline:
        if (b != kOnline)
            return;
        if (m_aheadSent != -1)
            sendOut(QByteArray(1, char(kOnline)));
        m_phase = Phase::Rows;
        startCycle();
        // With bursts, row 0 goes out before the PC's first row header; rowStart then sees
        // m_aheadSent = 5 and sends nothing more.
        if (m_bursts) {
            m_own = ownRow(0);
            sendOut(QByteArray(reinterpret_cast<const char*>(m_own.data()), 5));
            m_aheadSent = 5;
        }
        return;
    case Phase::WaitAck:
        if (b != kIxoAck)
            return;
        // A cycle counts only once the PC acknowledges '?'. In read-back, each such cycle uses up
        // one wrong pass.
        ++m_cycles;
        if (m_readBack && m_wrongPasses > 0)
            --m_wrongPasses;
        m_phase = Phase::Rows;
        startCycle();
        emit cycleEnded();
        return;
    case Phase::WaitConfirm:
        // Any byte other than '8' is ignored, and since the start check excludes this phase, not
        // even 0x07 leaves it.
        if (b == kConfirm) {
            m_deleted = true;
            m_phase = Phase::WaitStart;
            emit firmwareDeletedSignal();
        }
        return;
    case Phase::Rows:
        break;
    }

    if (m_pos == 0) {
        rowStart(b);
        return;
    }
    // Each data byte is answered with the device's byte at the same position unless that byte went
    // ahead; with bursts m_aheadSent is 5, so nothing is sent here.
    if (m_pos <= 4) {
        m_pcBytes[m_pos] = b;
        if (m_aheadSent <= m_pos) {
            sendOut(QByteArray(1, char(m_own[m_pos])));
            m_aheadSent = m_pos + 1;
        }
        ++m_pos;
        return;
    }
    // The PC's check byte.
    quint8 expected = 0;
    // The check covers both directions, the XOR of the PC's five bytes and the device's five. A
    // bad-check script inverts only the device's reply. The PC's row is still staged if its check
    // matched, but the device row stays where it is.
    for (int i = 0; i < 5; ++i)
        expected ^= quint8(m_pcBytes[i] ^ m_own[i]);
    quint8 own = expected;
    bool bad = false;
    if (m_badChecks > 0) {
        --m_badChecks;
        own ^= 0xFF;
        bad = true;
    }
    if (b == expected) {
        // The staging slot comes from the low nibble of the PC's header, not from m_devRow, so the
        // PC's rows may come in any order.
        const int pcRow = m_pcBytes[0] & 0x0F;
        m_pending[pcRow] = m_pcBytes;
        m_pendingSeen[pcRow] = true;
    }
    // Only a row that is good on both sides advances the device row and counts toward the cycle
    // length; otherwise the same own row is sent again.
    if (b == expected && !bad) {
        m_devRow = (m_devRow + 1) & 15;
        ++m_goodRows;
    }
    ++m_rowsThisCycle;
    m_pos = 0;
    m_aheadSent = 0;
    QByteArray out(1, char(own));
    // The script fires once, after this row's check byte is sent; from then on handle drops every
    // byte, including a new start byte.
    if (m_silentAfterRows >= 0 && m_rowsThisCycle >= m_silentAfterRows) {
        m_silentAfterRows = -1;
        sendOut(out);
        m_silent = true;
        return;
    }
    // With bursts, the next row's five bytes go out with the check byte unless the cycle is
    // already long enough; in that case the PC's next header gets '?' instead.
    if (m_bursts && m_goodRows < cycleLength()) {
        m_own = ownRow(m_devRow);
        out.append(reinterpret_cast<const char*>(m_own.data()), 5);
        m_aheadSent = 5;
    }
    sendOut(out);
}

void SimIxo::rowStart(quint8 b)
{
    if (b == kDelete) {
        sendOut(QByteArray(1, char(kIxoAck)));
        m_phase = Phase::WaitConfirm;
        return;
    }
    if (b == kTakeOver || b == kEnd) {
        // A take-over needs at least 16 good rows in this cycle and all 16 rows staged; a cycle
        // shortened to fewer good rows never gets there, and a scripted refusal also answers
        // RefusalByte.
        bool complete = m_goodRows >= 16;
        for (bool seen : m_pendingSeen)
            complete = complete && seen;
        if (complete && m_refusals == 0) {
            takeOver();
            if (m_takeOverUnconfirmed) {
                // Taken over without a word: the PC's next byte starts again from the handshake.
                startCycle();
                return;
            }
            sendOut(QByteArray(1, char(kIxoAck)));
            startCycle();
            return;
        }
        if (m_refusals > 0)
            --m_refusals;
        sendOut(QByteArray(1, char(RefusalByte)));
        return;
    }
    // Anything other than a row header 0x10..0x1F at a row start is ignored.
    if ((b & 0xF0) != 0x10)
        return;
    m_pcBytes[0] = b;
    // Once enough good rows were exchanged, the next header gets '?' and nothing else until the
    // PC's '0'.
    if (m_goodRows >= cycleLength()) {
        sendOut(QByteArray(1, char(kEnd)));
        m_phase = Phase::WaitAck;
        return;
    }
    // The own header goes out here only if bursts did not already send it.
    if (m_aheadSent == 0)
        sendRowHead();
    m_pos = 1;
}

} // namespace testsupport
