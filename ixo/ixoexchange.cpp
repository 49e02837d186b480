/*
 * Runs one operation on the Ixo serial link as a byte-at-a-time state machine. Received bytes
 * arrive through processInput or feed, the receive timer's expiry through receiveTimeout, and the
 * time limit through guardExpired; every reaction goes out through the Host. m_progState selects
 * the operation (Exchange or Delete) and m_testState the step within it. send() puts out the byte
 * the current step calls for and rearms the receive timer, while the feed methods move m_testState
 * on with each answer. A run is set up with prepareUpload or prepareDownload, then started with
 * start() or startDelete(), and close() ends it by going Idle and having the host close the port.
 */
#include "ixo/ixoexchange.h"

#include "platform/clock.h"

#include <QScopedValueRollback>

namespace ixo {

IxoExchange::IxoExchange(Host& host) : m_host(host) {}

void IxoExchange::trace(const QString& text)
{
    if (m_host.traceWanted())
        m_host.debugMessage(text);
}

void IxoExchange::initReceiveTable()
{
    trace(QStringLiteral("Initialisiere EmpfangsBuffer"));
    m_rcv = initialReceiveTable();
}

void IxoExchange::initSendTable()
{
    trace(QStringLiteral("InitialisiereSendeBuffer"));
    m_send = initialSendTable();
    // Without this flag send() never puts out the take-over byte. Calling initSendTable after
    // prepareDownload therefore turns the download back into a plain read.
    m_takeOver = false;
}

void IxoExchange::prepareUpload()
{
    // Neither a take-over nor a comparison follows, and both tables go back to their start rows.
    m_compareAfterTakeOver = false;
    m_takeOverConfirmed = false;
    initReceiveTable();
    initSendTable();
}

void IxoExchange::prepareDownload()
{
    // The tables are left as they are, so the rows filled into the send table beforehand are what
    // goes out. m_attempts bounds the read-back passes.
    m_takeOver = true;
    m_takeOverConfirmed = false;
    m_compareAfterTakeOver = true;
    m_attempts = DownloadAttempts;
}

void IxoExchange::start()
{
    trace(QStringLiteral("StarteUebertragung"));
    // Raising the run count makes a processInput loop still working on the previous run's burst
    // stop feeding bytes.
    ++m_runs;
    m_comError = false;
    // The first wait keeps the interval the timer had last.
    m_host.startReceiveTimer(m_rcvInterval);
    m_progState = Exchange;
    m_testState = 0;
    m_restarts = 0;
    m_rowsArrived = 0;
    // A row-end stop still pending from an earlier run must not end this one.
    m_guardDue = false;
    sendRaw(ByteStart);
}

void IxoExchange::startDelete()
{
    ++m_runs;
    m_progState = Delete;
    m_testState = 0;
    sendRaw(ByteStart);
    m_host.startReceiveTimer(m_rcvInterval);
}

// ---------------------------------------------------------------------------------------------
// Send side

void IxoExchange::sendRaw(uint8_t b)
{
    // m_capture is set only while processInput runs, so the bytes sent during input handling are
    // also returned to its caller.
    if (m_capture)
        m_capture->append(char(b));
    m_host.sendByte(b);
}

void IxoExchange::restartTimer(int ms)
{
    // The interval is remembered so that startTimerAgain, and the first wait of the next start(),
    // reuse it.
    m_rcvInterval = ms;
    m_host.startReceiveTimer(ms);
}

void IxoExchange::startTimerAgain()
{
    m_host.startReceiveTimer(m_rcvInterval);
}

void IxoExchange::send()
{
    trace(QStringLiteral("SendIxo iTestState=%1").arg(m_testState));
    // Steps 0 and 1 are the 0x07 handshake, 2 and 3 the 0x0A online echo, 4 the row exchange, 5
    // the acknowledgement of the device's '?', 6 the take-over, and 7 and 8 the delete.
    switch (m_testState) {
    case 0:
    case 1:
        sendRaw(ByteStart);
        restartTimer(HandshakeMs);
        break;
    case 2:
    case 3:
        // A new cycle: the device counts its rows from the first again.
        m_txRow = 0;
        m_txIdx = 0;
        m_rxIdx = 0;
        m_allRows = false;
        sendRaw(ByteOnline);
        restartTimer(HandshakeMs);
        break;
    case 4:
        // Ending only at txIdx 0 leaves no half-sent row, so the device's byte count stays aligned
        // for the next operation.
        if (m_guardDue && m_txIdx == 0) {
            // The row is whole on both sides: the device waits for a row start or a 0x07.
            endByGuard();
            return;
        }
        // A row byte going out means the link answers, so earlier handshake restarts no longer
        // count towards MaxRestarts.
        m_restarts = 0;
        // After the five bytes at indices 0 to 4, the sixth is the XOR of them all. For example,
        // row 0x12 followed by four zero bytes has the check byte 0x12.
        if (m_txIdx >= 5) {
            sendRaw(m_check);
            m_txIdx = 0;
        } else if (m_txIdx == 0 && m_allRows && m_takeOver) {
            sendRaw(ByteTakeOver);
            m_allRows = false;
            m_testState = 6;
            m_takeOverSentAt = Clock::instance().tickCount();
        } else {
            m_allRows = false;
            // m_txRow advances only in feedRow and only on a row with a good check, so a row the
            // device got wrong is sent again.
            const uint8_t b = m_send[m_txRow][m_txIdx];
            m_check = m_txIdx == 0 ? b : uint8_t(m_check ^ b);
            sendRaw(b);
            ++m_txIdx;
        }
        restartTimer(RowMs);
        break;
    case 5:
        // No timer is restarted here because endOfCycle follows at once in feedRow.
        sendRaw(ByteAck);
        break;
    case 6:
        // Sent again for each answer in step 6 other than '0', until the refusal window in
        // feedExchange runs out.
        sendRaw(ByteEnd);
        restartTimer(TakeOverMs);
        break;
    case 7:
        sendRaw(ByteDelete);
        restartTimer(TakeOverMs);
        break;
    case 8:
        sendRaw(ByteConfirm);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Receive side

QByteArray IxoExchange::processInput(const QByteArray& bytes)
{
    QByteArray out;
    // Nested calls (an event handler feeding more input) collect into their own buffer.
    const QScopedValueRollback capture(m_capture, &out);
    const quint64 run = m_runs;
    for (char c : bytes) {
        // The rest of the burst is dropped once the run has ended or a newer run has started from
        // an event raised by a byte.
        if (m_progState == Idle || m_runs != run)
            break;
        feed(uint8_t(c));
    }
    return out;
}

void IxoExchange::feed(uint8_t b)
{
    if (m_progState == Exchange)
        feedExchange(b);
    else if (m_progState == Delete)
        feedDelete(b);
}

void IxoExchange::feedExchange(uint8_t b)
{
    trace(QStringLiteral("Ixo_Kommunikation(False) iTestState=%1").arg(m_testState));
    trace(QStringLiteral("Buffer = %1").arg(b));
    // Each branch below rearms the timer through send() or startTimerAgain() where it still needs
    // it. A branch that closes leaves the timer stopped.
    m_host.stopReceiveTimer();
    switch (m_testState) {
    case 0:
        if (b == ByteStartReply) {
            m_testState = 2;
            send();
        } else {
            // Step 1 ignores every byte, so a wrong reply is corrected only by the time-out
            // sending 0x07 again.
            m_testState = 1;
            startTimerAgain();
        }
        break;
    case 1:
        // Only the time-out leads back to the handshake.
        startTimerAgain();
        break;
    case 2:
        // The device echoes 0x0A. The first row byte then goes out at once, so the PC stays one
        // byte ahead.
        if (b == ByteOnline) {
            m_testState = 4;
            send();
            m_host.linkState(Online);
        } else {
            m_testState = 1;
            startTimerAgain();
        }
        break;
    case 4:
        feedRow(b);
        break;
    case 6:
        if (b == ByteAck) {
            // The rows that follow are the read-back.
            m_testState = 4;
            m_takeOver = false;
            m_takeOverConfirmed = true;
            m_allRows = false;
            m_rowsArrived = 0;
        } else if (Clock::instance().tickCount() - m_takeOverSentAt >= TakeOverRefusedMs) {
            // Each refusal is answered at once, so a device that never takes the rows over would
            // keep the exchange going for ever: it ends as a failed download.
            trace(QStringLiteral("take-over refused"));
            close();
            m_host.textToMonitor(QStringLiteral("3"));
            return;
        }
        // After a '0' this sends row 0's start byte again, because m_txRow wrapped to 0 on the
        // sixteenth good row and m_txIdx is 0.
        send();
        break;
    default:
        break;
    }
}

void IxoExchange::feedRow(uint8_t b)
{
    // The sixth byte is the device's check. It matches when it equals the XOR of the row's first
    // five bytes.
    if (m_rxIdx >= 5) {
        m_rowGood = b == m_check;
        m_rowValid = true;
    } else if (m_rxIdx == 0) {
        // Only 0x10 to 0x1F start a row, giving rows 0 to 15; for example, 0x13 is row 3. m_check
        // was 0 after the previous row, so XOR makes it the start byte itself. Any other byte at
        // index 0 is neither stored nor counted.
        if ((b & 0xF0) == 0x10) {
            m_check ^= b;
            m_rxRow = b - 0x10;
            m_rowValid = true;
        }
        // A '?' at a row start ends the cycle. Step 5 makes the send() below answer with '0'.
        if (b == ByteEnd) {
            m_rowValid = false;
            m_testState = 5;
        }
    } else {
        m_check ^= b;
    }
    if (m_rowValid) {
        m_rcv[m_rxRow][m_rxIdx] = b;
        // A row is whole after six bytes. Both indices return to 0, so the next byte either side
        // sends is a row start.
        if (++m_rxIdx == 6) {
            m_rxIdx = 0;
            m_txIdx = 0;
            m_check = 0;
            if (m_rowGood)
                m_rowsArrived = uint16_t(m_rowsArrived | (1u << m_rxRow));
            // m_txRow counts good rows. The sixteenth wraps it to 0 and sets m_allRows, which
            // send() needs for the take-over.
            if (m_rowGood && ++m_txRow == 16) {
                m_txRow = 0;
                m_allRows = true;
                m_rowValid = false;
            }
        }
    }
    // Each received byte is answered by exactly one sent byte, which keeps the lockstep.
    send();
    if (m_testState == 5)
        endOfCycle();
}

bool IxoExchange::recordArrived() const
{
    // Row 0 carries the version, and recordRows needs that version to size the record.
    if (!(m_rowsArrived & 1u))
        return false;
    if (m_commMode == VersionRead)
        return true;
    // For example, a version whose record has 15 rows needs mask 0x7FFF, that is, rows 0 to 14 all
    // good.
    const uint16_t record = uint16_t((1u << recordRows(m_rcv[0][2])) - 1u);
    return (m_rowsArrived & record) == record;
}

void IxoExchange::endOfCycle()
{
    // The '0' just sent must leave the port before any close below.
    m_host.drainOutput();
    if (m_commMode == Download && !m_takeOverConfirmed) {
        // The device ended the cycle before it took the rows over: it keeps its settings, and the
        // rows that came are no read-back.
        trace(QStringLiteral("download ended before the take-over"));
        close();
        m_host.recordEndedEarly();
        return;
    }
    IxoLinkOwner* owner = m_host.owner();
    // A read the device ended early is no record: a partial table would pass for the device's
    // settings, with zeros for every row it never sent.
    if (!recordArrived()) {
        trace(QStringLiteral("record ended early, rows 0x%1").arg(m_rowsArrived, 4, 16, QLatin1Char('0')));
        if (m_commMode != Download) {
            close();
            m_host.recordEndedEarly();
            return;
        }
        // An incomplete read-back after a confirmed take-over is still compared for the fields
        // whose rows came, before another pass or the failure.
        if (owner)
            owner->compareIncompleteReadBack(m_rcv, m_rowsArrived);
        nextReadBackOrFail();
        return;
    }
    if (m_commMode == VersionRead) {
        // A version that cannot be copied is routed through the comparison branch below.
        if (owner && owner->KopiereFirmwareVersion(m_rcv))
            m_versionReceived = true;
        else
            m_compareAfterTakeOver = true;
    } else if (!owner || !owner->KopiereAktuelleIxoParameter(m_rcv, m_compareAfterTakeOver)) {
        m_compareAfterTakeOver = false;
    }
    if (m_compareAfterTakeOver) {
        // A good comparison closes without the monitor text. A bad one starts another read-back
        // pass.
        if (owner && owner->Download_ok()) {
            close();
            return;
        }
        nextReadBackOrFail();
        return;
    }
    close();
    // Only a successful version read reports data received here. An upload's record is reported by
    // its owner.
    if (m_versionReceived) {
        m_versionReceived = false;
        m_host.dataReceived();
    }
}

void IxoExchange::nextReadBackOrFail()
{
    // The count is decremented before the test, so with DownloadAttempts at 5 the fifth failed
    // read-back ends the download.
    if (--m_attempts > 0) {
        // Another read-back pass, from row 0; the take-over is done, so no '6' goes out again.
        m_testState = 4;
        m_txRow = 0;
        m_rxIdx = 0;
        m_txIdx = 0;
        m_check = 0;
        m_rowsArrived = 0;
        send();
        return;
    }
    close();
    m_host.textToMonitor(QStringLiteral("3"));
}

void IxoExchange::feedDelete(uint8_t b)
{
    trace(QStringLiteral("Delete_Ixo iTestState=%1").arg(m_testState));
    m_host.stopReceiveTimer();
    // A wrong byte returns to step 1, which in the delete still accepts 0x02. The timer keeps its
    // interval.
    auto wrong = [&] {
        m_testState = 1;
        startTimerAgain();
    };
    switch (m_testState) {
    case 0:
    case 1:
        if (b != ByteStartReply)
            return wrong();
        m_testState = 2;
        send();
        break;
    case 2:
        if (b != ByteOnline)
            return wrong();
        m_testState = 7;
        send();
        m_host.linkState(Online);
        break;
    case 7:
        if (b != ByteAck)
            return wrong();
        m_testState = 8;
        send();
        // The confirmation must reach the device before the port closes.
        m_host.drainOutput();
        close();
        // Reported only after the port has closed.
        m_host.fwDeleted();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Timers and closing

void IxoExchange::close()
{
    // The flag is read and cleared before the host closes the port, so the host reports this run's
    // result and the next run starts clear. Setting Idle first stops processInput from feeding
    // more bytes.
    const bool comError = m_comError;
    m_comError = false;
    m_progState = Idle;
    m_host.closePort(comError);
}

void IxoExchange::receiveTimeout()
{
    m_host.stopReceiveTimer();
    trace(QStringLiteral("m_rcvTimer_Timer iProgState=%1").arg(m_progState));
    if (m_progState == Exchange) {
        // The timer ran out inside a row whose end was awaited, so the pending stop happens now.
        if (m_guardDue) {
            endByGuard();
            return;
        }
        // m_restarts is reset only when a row byte goes out. Three handshake restarts without one
        // are allowed, and the fourth time-out ends the run as a communication error.
        if (m_restarts >= MaxRestarts) {
            m_comError = true;
            close();
            m_takeOver = false;
            m_testState = 0;
            m_restarts = 0;
            return;
        }
        m_host.linkState(TryConnect);
        ++m_restarts;
        m_testState = 0;
        send();
        return;
    }
    if (m_progState != Delete)
        return;
    // The first time-out of a firmware delete with attempt 1 closes the port and has the host try
    // once more. Setting 2 makes the next time-out fail.
    if (m_commMode == FirmwareDelete && m_killBootloader == 1) {
        close();
        m_killBootloader = 2;
        m_host.debugMessage(QStringLiteral("2. Versuch !"));
        m_host.restartDelete();
        return;
    }
    if (m_commMode == FirmwareDelete) {
        for (int n : {25, 26, 27})
            m_host.textToMonitor(m_host.text(n));
    }
    m_comError = true;
    close();
    // The next run's first wait becomes the handshake interval again.
    m_rcvInterval = HandshakeMs;
}

void IxoExchange::guardExpired()
{
    trace(QStringLiteral("m_TimeoutTimer_Timer"));
    // Once a row-end stop is pending, a second expiry changes nothing.
    if (m_progState == Idle || m_guardDue)
        return;
    // A delete that its limit ends fails as one the device does not answer.
    if (m_progState == Delete) {
        receiveTimeout();
        return;
    }
    // The device is in the middle of a row, so the stop waits until feedRow completes the row or
    // the receive timer expires.
    if (m_progState == Exchange && m_testState == 4 && m_txIdx != 0) {
        trace(QStringLiteral("time limit: ending at the row's end"));
        m_guardDue = true;
        return;
    }
    endByGuard();
}

void IxoExchange::endByGuard()
{
    m_guardDue = false;
    // Only a download whose take-over was confirmed and for which some read-back rows arrived has
    // anything to compare.
    if (m_commMode == Download && m_takeOverConfirmed && m_rowsArrived != 0) {
        if (IxoLinkOwner* owner = m_host.owner())
            owner->compareIncompleteReadBack(m_rcv, m_rowsArrived);
    }
    close();
    m_host.textToMonitor(QStringLiteral("3"));
}

} // namespace ixo
