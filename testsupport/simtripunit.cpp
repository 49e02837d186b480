/*
 * Simulates a trip unit that drives the link itself. It sends 0x01 until 0x07 comes back and 0x0A
 * until it is echoed, then sends each block of a cycle byte by byte, expecting one answer per
 * byte, and closes the cycle with 0x3F. m_answerTimer calls onTimeout when an expected answer
 * fails to arrive, and m_sendTimer delays bytes for the slow and pause scripts. rowFor renders the
 * blocks from m_data or the diagnosis pages. replyTo handles commands that arrive instead of a
 * page header and applies pages 3 and 4 at a cycle end.
 */
#include "testsupport/simtripunit.h"

#include <sys/prctl.h>
#include <time.h>

namespace testsupport {

namespace {
constexpr quint8 kConnect = 0x01;
constexpr quint8 kConnectReply = 0x07;
constexpr quint8 kLinkStart = 0x0A;
constexpr quint8 kCycleEnd = 0x3F;
constexpr quint8 kLinkAck = 0x30;
constexpr int kConnectRetryMs = 100;
constexpr int kSettleMs = 50;
} // namespace

// By default every cycle carries blocks 0 to 15 in order. m_clock serves both the simulated time
// and line pacing. Nothing is sent until start().
SimTripUnit::SimTripUnit(QObject* parent) : QObject(parent)
{
    for (int i = 0; i < 16; ++i)
        m_cycleBlocks << i;
    m_clock.start();
    m_answerTimer.setSingleShot(true);
    m_sendTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, &SimTripUnit::onTimeout);
    connect(&m_sendTimer, &QTimer::timeout, this, &SimTripUnit::sendNow);
    attach();
}

SimTripUnit::~SimTripUnit() = default;

void SimTripUnit::attach()
{
    // Each call makes a new pair that replaces the previous one, and the new pair's readyRead
    // feeds onReadyRead.
    m_pty = std::make_unique<PtyPair>();
    connect(m_pty.get(), &PtyPair::readyRead, this, &SimTripUnit::onReadyRead);
}

QString SimTripUnit::devicePath() const
{
    return m_pty->slavePath();
}

void SimTripUnit::start()
{
    reconnect();
}

void SimTripUnit::stop()
{
    // sendNext and sendNow return early in the Stopped and Unplugged phases, so a timer callback
    // still pending does nothing.
    m_phase = Phase::Stopped;
    m_expect = Expect::Nothing;
    m_answerTimer.stop();
    m_sendTimer.stop();
}

void SimTripUnit::unplug()
{
    stop();
    m_phase = Phase::Unplugged;
    m_pty->closeMaster();
}

void SimTripUnit::replug()
{
    // A fresh pseudo-terminal, then a full restart from the 0x01 handshake.
    stop();
    attach();
    reconnect();
}

void SimTripUnit::setSilent(bool silent)
{
    m_silent = silent;
    // A byte that came due while silent was parked; lifting the silence sends it.
    if (!silent && m_parked) {
        m_parked = false;
        sendNext();
    }
}

// ---------------------------------------------------------------------------------------------
// Contents

void SimTripUnit::setBlock(int block, const Data& data)
{
    m_data[block & 15] = data;
    // The low nibble of block 13's fourth byte is also kept in m_paramByte, because rowFor
    // rebuilds that byte from it together with the diagnosis flag and page.
    if ((block & 15) == 13)
        m_paramByte = data[3] & 0x0F;
}

void SimTripUnit::setCurrents(quint16 i1, quint16 i2, quint16 i3, quint16 i4, quint16 idn)
{
    // Values are stored low byte first; for example i1 = 0x1234 becomes 0x34, 0x12 in block 0.
    m_data[0] = {quint8(i1), quint8(i1 >> 8), quint8(i2), quint8(i2 >> 8)};
    m_data[1] = {quint8(i3), quint8(i3 >> 8), quint8(i4), quint8(i4 >> 8)};
    m_data[2][2] = quint8(idn);
    m_data[2][3] = quint8(idn >> 8);
}

void SimTripUnit::setVariantNumber(quint16 variant)
{
    m_data[2][0] = quint8(variant);
    m_data[2][1] = quint8(variant >> 8);
}

void SimTripUnit::setSwitches(const Settings& s)
{
    m_data[3] = {s[0], s[1], s[2], s[3]};
    // Only the low two bits of the eighth switch byte are kept.
    m_data[4] = {s[4], s[5], s[6], quint8(s[7] & 3)};
}

void SimTripUnit::setClock(int year, int month, int day, int hour, int minute, int second)
{
    m_data[9] = {quint8(year % 100), quint8(month), quint8(day), quint8(hour)};
    m_data[10][0] = quint8(minute);
    m_data[10][1] = quint8(second);
    // A clock never set (month and day 0) runs its time of day on a date that stands.
    m_clockDateUnset = month == 0 && day == 0;
    // An unset date runs on 1 January of 2000 + year % 100, for example 2024-01-01 for year 24;
    // rowFor then reports month and day as 0 and only the hour advances visibly in block 9.
    m_clockStart = QDateTime(m_clockDateUnset ? QDate(2000 + year % 100, 1, 1) : QDate(year, month, day),
                             QTime(hour, minute, second), Qt::UTC);
    // Setting the clock stops it; runClock starts it from the time just set.
    m_clockRuns = false;
}

void SimTripUnit::runClock()
{
    m_clockRuns = true;
    m_clockStartNs = m_clock.nsecsElapsed();
}

QDateTime SimTripUnit::clockNow() const
{
    if (!m_clockRuns)
        return m_clockStart;
    // Elapsed nanoseconds become whole milliseconds; 2.5 s after runClock the clock reads the set
    // time plus 2500 ms.
    return m_clockStart.addMSecs((m_clock.nsecsElapsed() - m_clockStartNs) / 1000000);
}

void SimTripUnit::setSettings(const Settings& s)
{
    m_data[12] = {s[0], s[1], s[2], s[3]};
    m_data[13] = {s[4], s[5], s[6], 0};
    // Here only two bits of the eighth byte are kept, where setBlock keeps the nibble.
    m_paramByte = s[7] & 3;
}

SimTripUnit::Settings SimTripUnit::settings() const
{
    return {m_data[12][0], m_data[12][1], m_data[12][2], m_data[12][3],
            m_data[13][0], m_data[13][1], m_data[13][2], quint8(m_paramByte & 3)};
}

void SimTripUnit::setIdentification(quint32 serial, quint8 transformer, quint8 type, quint8 firmware, quint8 module,
                                    quint8 moduleFirmware)
{
    // The serial takes three bytes, high byte first, so bits above 23 are dropped.
    m_data[14] = {quint8(serial >> 16), quint8(serial >> 8), quint8(serial), transformer};
    m_data[15] = {type, firmware, module, moduleFirmware};
}

void SimTripUnit::setDiagnosisBlock(int page, int block, const Data& data)
{
    // There are five pages of blocks 0..10; anything outside that is ignored.
    if (page < 0 || page > 4 || block < 0 || block > 10)
        return;
    m_diag[page][block] = data;
}

SimTripUnit::Row SimTripUnit::rowFor(int block) const
{
    Data d = m_data[block];
    // In diagnosis, blocks 0..10 come from the current page, and the clock blocks 9 and 10 are
    // then not replaced by the running time.
    if (m_diagnosis && block <= 10)
        d = m_diag[m_diagPage][block];
    if (block == 13)
        d[3] = quint8((m_paramByte & 0x0F) | (m_diagnosis ? 0x10 : 0) | (m_diagPage << 5));
    // With a running clock, block 9 gets year, month, day and hour, or keeps its year and zero
    // date when the date was never set; block 10 gets minute and second and keeps its last two
    // bytes.
    if (!m_diagnosis && (block == 9 || block == 10) && m_clockRuns && m_clockStart.isValid()) {
        const QDateTime now = clockNow();
        if (block == 9 && m_clockDateUnset)
            d = {d[0], 0, 0, quint8(now.time().hour())};
        else if (block == 9)
            d = {quint8(now.date().year() % 100), quint8(now.date().month()), quint8(now.date().day()), quint8(now.time().hour())};
        else
            d = {quint8(now.time().minute()), quint8(now.time().second()), d[2], d[3]};
    }
    return {header(block), d[0], d[1], d[2], d[3]};
}

// ---------------------------------------------------------------------------------------------
// Line

void SimTripUnit::setPaced(bool paced)
{
    m_paced = paced;
    // A timer slack of 1 ns makes the nanosleep in emitByte wake closer to its deadline.
    if (paced)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void SimTripUnit::emitByte(quint8 b)
{
    if (m_paced) {
        // The character arrives one character time after the line is free.
        const qint64 arrival = std::max(m_clock.nsecsElapsed(), m_lineFreeNs) + CharTimeNs;
        for (;;) {
            const qint64 left = arrival - m_clock.nsecsElapsed();
            if (left <= 0)
                break;
            // Sleep most of the way, spin the rest: a sleep may overshoot by tens of µs.
            if (left > 300000) {
                timespec ts{0, long(left - 250000)};
                nanosleep(&ts, nullptr);
            }
        }
        // The line stays busy until this byte's arrival, so the next byte queues behind it.
        m_lineFreeNs = arrival;
    }
    // onReadyRead measures round trips from this moment.
    m_lastWriteNs = m_clock.nsecsElapsed();
    const QByteArray out = overLine(b);
    // A byte removed by the line scripts is not written, although it still counted for pacing.
    if (!out.isEmpty())
        m_pty->writeMaster(out);
}

QByteArray SimTripUnit::overLine(quint8 b)
{
    // At most one byte in `every` of each script is hit; a byte both dropped and flipped is lost.
    QByteArray out;
    // m_cycleByte counts every byte since the cycle began, so the drop places drawn in sendNow are
    // positions in that stream.
    if (m_cycleDropAt.contains(m_cycleByte++)) {
        ++m_cycleDropHits;
        return out;
    }
    // Flip toggles one random bit, drop removes the byte and noise appends one random byte after
    // it, so one call yields zero, one or two bytes.
    if (m_flip.next())
        b ^= quint8(1u << (m_flip.random() % 8));
    if (!m_drop.next())
        out.append(char(b));
    if (m_noise.next())
        out.append(char(m_noise.random() & 0xFF));
    return out;
}

void SimTripUnit::expect(Expect e, int timeoutMs)
{
    // There is one answer timer, so each new expectation replaces the previous wait.
    m_expect = e;
    m_answerTimer.start(timeoutMs);
}

void SimTripUnit::onReadyRead()
{
    const QByteArray bytes = m_pty->readMaster();
    const qint64 now = m_clock.nsecsElapsed();
    if (m_paced)
        m_lineFreeNs = std::max(m_lineFreeNs, now + CharTimeNs);  // the answer's own wire time
    for (char c : bytes) {
        // All bytes of one read share a single timestamp, and round trips are recorded only while
        // an answer is awaited.
        if (m_recordRoundTrips && m_expect != Expect::Nothing)
            m_roundTrips << (now - m_lastWriteNs);
        handleAnswer(quint8(c));
    }
}

void SimTripUnit::onTimeout()
{
    // The expectation is cleared first, so an answer that comes after the timeout is ignored
    // unless the action sets a new one.
    const Expect e = m_expect;
    m_expect = Expect::Nothing;
    switch (e) {
    case Expect::ConnectReply:
        sendNext();  // 0x01 again
        break;
    case Expect::StartReply:
        // When 0x0A is not echoed, the handshake starts over from 0x01.
        reconnect();
        break;
    case Expect::BlockAnswer:
    case Expect::CycleEndAck:
        missed();
        break;
    case Expect::Settle:
        sendNext();
        break;
    case Expect::Nothing:
        break;
    }
}

void SimTripUnit::missed()
{
    ++m_rejected;
    // Two misses in a row restart the link; every answer received resets m_missed. After a single
    // miss the block is given up and the next is sent from its first byte, or, past the last
    // block, the cycle starts over at block 0.
    if (++m_missed >= 2) {
        reconnect();
        return;
    }
    if (m_cyclePos >= m_thisCycle.size())
        m_cyclePos = 0;
    else
        nextBlock();
    sendNext();
}

void SimTripUnit::resync()
{
    // A wrong answer skips the block like a miss but does not count toward a restart. The Settle
    // wait then drops all input for kSettleMs before sending resumes.
    ++m_rejected;
    if (m_cyclePos >= m_thisCycle.size())
        m_cyclePos = 0;
    else
        nextBlock();
    expect(Expect::Settle, kSettleMs);
}

void SimTripUnit::beginCycle()
{
    // The blocks this cycle carries: those sent only every n-th cycle go out in the n-th.
    m_cycleBegun = true;
    ++m_cyclesBegun;
    m_thisCycle.clear();
    // Patterns rotate per cycle: cycle n uses pattern (n - 1) mod their count. A block sent every
    // 3 cycles goes out only in cycles 3, 6, 9 and so on.
    const QList<int>& blocks =
        m_cyclePatterns.isEmpty() ? m_cycleBlocks : m_cyclePatterns[(m_cyclesBegun - 1) % m_cyclePatterns.size()];
    for (int block : blocks) {
        const int every = m_sentEvery.value(block & 15, 1);
        if (every <= 1 || m_cyclesBegun % every == 0)
            m_thisCycle << block;
    }
}

void SimTripUnit::sendOnlyEvery(const QList<int>& blocks, int cycles)
{
    for (int block : blocks) {
        if (cycles <= 1)
            m_sentEvery.remove(block & 15);
        else
            m_sentEvery.insert(block & 15, cycles);
    }
    // The cycle count starts fresh, so the every-n rule counts from the next cycle.
    m_cyclesBegun = 0;
}

void SimTripUnit::reconnect()
{
    // The next block phase will begin a fresh cycle.
    m_cycleBegun = false;
    m_phase = Phase::Connect;
    m_missed = 0;
    m_cyclePos = 0;
    m_bytePos = 0;
    m_expect = Expect::Nothing;
    m_answerTimer.stop();
    sendNext();
}

void SimTripUnit::nextBlock()
{
    m_bytePos = 0;
    ++m_cyclePos;
    ++m_blocksSent;
}

void SimTripUnit::composeBlock()
{
    m_curIsRestart = false;
    // A pending restart block replaces the next block with five 0x01 bytes.
    if (m_restartBlock) {
        m_restartBlock = false;
        m_curIsRestart = true;
        m_cur = {kConnect, kConnect, kConnect, kConnect, kConnect};
        return;
    }
    m_cur = rowFor(m_thisCycle[m_cyclePos] & 15);
    // The form script may rewrite one block's data at each sending, and it is given how many
    // sendings there have been so far.
    if (m_form && (m_cur[0] & 15) == m_formBlock) {
        Data data;
        std::copy(m_cur.begin() + 1, m_cur.end(), data.begin());
        data = m_form(data, ++m_formSendings);
        std::copy(data.begin(), data.end(), m_cur.begin() + 1);
    }
    m_sentRows.insert(rowKey(m_cur));
    m_curInPlace = false;
    // This sending is marked for corruption on the wire, and the mask rotates left by one for the
    // next; for example 0x81 becomes 0x03.
    if (m_inPlace.blocks > 0 && (m_cur[0] & 15) == m_inPlace.block) {
        --m_inPlace.blocks;
        ++m_inPlaceDone;
        m_curInPlace = true;
        m_curInPlaceBits = m_inPlace.bits;
        m_inPlace.bits = quint8(m_inPlace.bits << 1 | m_inPlace.bits >> 7);
    }
}

// ---------------------------------------------------------------------------------------------
// Sending

void SimTripUnit::sendNext()
{
    // The gates run in order: stopped, silent (the byte is parked), slow bytes, then the pause.
    // Each slow byte waits m_slowDelayMs before sendNow.
    if (m_phase == Phase::Stopped || m_phase == Phase::Unplugged)
        return;
    if (m_silent) {
        m_parked = true;
        return;
    }
    if (m_slowBytes > 0) {
        --m_slowBytes;
        m_sendTimer.start(m_slowDelayMs);
        return;
    }
    // The timer calls sendNow directly, so m_pausing stays set until the next sendNext, and the
    // pause is taken only once per arrival at m_pauseAt.
    if (m_pauseMs > 0 && m_phase == Phase::Blocks && m_bytePos == m_pauseAt && !m_pausing
        && (m_pauseBlocks.isEmpty() || m_pauseBlocks.contains(m_cur[0] & 15))) {
        m_pausing = true;
        m_sendTimer.start(m_pauseMs);
        return;
    }
    m_pausing = false;
    sendNow();
}

void SimTripUnit::sendNow()
{
    if (m_phase == Phase::Stopped || m_phase == Phase::Unplugged)
        return;
    if (m_silent) {
        m_parked = true;
        return;
    }
    switch (m_phase) {
    case Phase::Connect:
        emitByte(kConnect);
        expect(Expect::ConnectReply, kConnectRetryMs);
        return;
    case Phase::Start:
        emitByte(kLinkStart);
        expect(Expect::StartReply, m_replyTimeoutMs);
        return;
    case Phase::Blocks:
        break;
    default:
        return;
    }

    // Scripted garbage goes out all at once before a block's first byte. Settle then drops the
    // answers for kSettleMs, and the same block follows.
    if (m_bytePos == 0 && !m_garbage.isEmpty()) {
        const QByteArray garbage = m_garbage;
        m_garbage.clear();
        for (char c : garbage)
            emitByte(quint8(c));
        expect(Expect::Settle, kSettleMs);
        return;
    }
    // m_cycleBegun stops a block 0 that is begun again after a command from picking a new cycle.
    if (m_cyclePos == 0 && m_bytePos == 0 && !m_cycleBegun)
        beginCycle();
    // Past the last block the cycle end goes out, and the next block starts a new cycle.
    if (m_cyclePos >= m_thisCycle.size()) {
        m_cycleBegun = false;
        emitByte(kCycleEnd);
        expect(Expect::CycleEndAck, m_replyTimeoutMs);
        return;
    }
    if (m_bytePos == 0) {
        if (m_cyclePos == 0) {
            // A cycle begins: the places of this cycle's lost bytes (16 blocks and the cycle end).
            m_cycleByte = 0;
            // Distinct drop places are drawn from 0..96, since 97 = 16 blocks × 6 bytes + the
            // cycle end.
            m_cycleDropAt.clear();
            while (m_cycleDropAt.size() < m_cycleDropCount)
                if (const int at = int(m_cycleDropRandom() % 97); !m_cycleDropAt.contains(at))
                    m_cycleDropAt << at;
        }
        composeBlock();
        // The check starts at zero and XORs in each byte the unit sends and each answer byte.
        m_check = 0;
    }
    if (m_bytePos < 5) {
        m_check ^= m_cur[m_bytePos];
        quint8 b = m_cur[m_bytePos];
        if (m_curInPlace && (m_bytePos == m_inPlace.first || m_bytePos == m_inPlace.second))
            b ^= m_curInPlaceBits;  // the line changes it; the unit's check covers what it sent
        emitByte(b);
        // Every byte, the check byte included, waits for one answer from the PC.
        expect(Expect::BlockAnswer, m_replyTimeoutMs);
        return;
    }
    // Check byte: XOR over both directions.
    if (m_curIsRestart) {
        // A restart block's check is 0x01. m_cycleBegun stays set, so after the new handshake the
        // same block list is sent again from its first block.
        emitByte(kConnect);
        // The PC re-initialises; the unit starts over.
        m_curIsRestart = false;
        m_phase = Phase::Connect;
        m_missed = 0;
        m_cyclePos = 0;
        m_bytePos = 0;
        m_answerTimer.stop();
        m_expect = Expect::Nothing;
        sendNext();
        return;
    }
    // The inverted check goes out and the unit moves straight on without waiting, counting the
    // block as rejected.
    if (m_badChecks > 0) {
        --m_badChecks;
        emitByte(quint8(m_check ^ 0xFF));
        // No echo comes for a bad check; go on with the next block.
        ++m_rejected;
        m_expect = Expect::Nothing;
        m_answerTimer.stop();
        nextBlock();
        sendNext();
        return;
    }
    emitByte(m_check);
    expect(Expect::BlockAnswer, m_replyTimeoutMs);
}

void SimTripUnit::replyTo(quint8 a)
{
    // Any byte, a cycle end included, uses up one scripted refusal. Under StaysInDiagnosis, 0x2A
    // is acknowledged but ignored; bytes that are not mode commands are always obeyed.
    const bool modeCommand = (a >= 0x24 && a <= 0x28) || a == 0x2A;
    bool refuse = m_refusals > 0;
    if (refuse)
        --m_refusals;
    refuse = refuse || (modeCommand && m_modeCommands == ModeCommands::Refused);
    const bool obeyed = !modeCommand || m_modeCommands == ModeCommands::Obeyed
                        || (m_modeCommands == ModeCommands::StaysInDiagnosis && a != 0x2A);
    // Every byte except the cycle end is logged as a command, whether refused or not.
    if (a != kCycleEnd)
        m_commands << a;
    if (a == kCycleEnd) {
        ++m_updateEnds;
        if (!refuse) {
            // An accepted cycle end applies the echoed pages 3 and 4 to blocks 12 and 13, but only
            // pages seen since the last applied update; a refused update keeps them for the next
            // one.
            if (m_page3Seen) {
                m_data[12] = {m_pages[3][1], m_pages[3][2], m_pages[3][3], m_pages[3][4]};
            }
            if (m_page4Seen) {
                m_data[13][0] = m_pages[4][1];
                m_data[13][1] = m_pages[4][2];
                m_data[13][2] = m_pages[4][3];
                m_paramByte = m_pages[4][4] & 3;
            }
            m_page3Seen = m_page4Seen = false;
            ++m_updatesApplied;
        }
    } else if (!refuse && obeyed) {
        if (a >= 0x24 && a <= 0x28) {
            // 0x28 enters diagnosis at page 0, and once in diagnosis 0x24..0x28 select pages 0..4
            // (0x26 selects page 2). Outside diagnosis, 0x24..0x27 are acknowledged and change
            // nothing.
            if (!m_diagnosis && a == 0x28) {
                m_diagnosis = true;
                m_diagPage = 0;
            } else if (m_diagnosis) {
                m_diagPage = a - 0x24;
            }
        } else if (a == 0x2A) {
            m_diagnosis = false;
            m_diagPage = 0;
        } else if (a == 0x35) {
            m_data[10][2] |= 0x20;  // tripped by command
        }
    }
    // The acknowledgement is written before the signals are emitted, so a slot finds it already
    // sent.
    emitByte(refuse ? RefusalByte : kLinkAck);
    if (a == kCycleEnd) {
        if (!refuse)
            emit updateApplied();
    } else {
        emit commandReceived(a);
    }
}

// ---------------------------------------------------------------------------------------------
// Answers

void SimTripUnit::handleAnswer(quint8 a)
{
    // Answers are taken only while one is expected; during Settle every byte is dropped.
    switch (m_expect) {
    case Expect::Nothing:
    case Expect::Settle:
        return;
    case Expect::ConnectReply:
        if (a != kConnectReply)
            return;
        m_answerTimer.stop();
        m_expect = Expect::Nothing;
        m_phase = Phase::Start;
        sendNext();
        return;
    case Expect::StartReply:
        if (a != kLinkStart)
            return;
        m_answerTimer.stop();
        m_expect = Expect::Nothing;
        m_phase = Phase::Blocks;
        m_cyclePos = 0;
        m_bytePos = 0;
        m_missed = 0;
        ++m_handshakes;
        emit handshakeDone();
        sendNext();
        return;
    case Expect::CycleEndAck:
        // Any byte ends the wait for the cycle-end acknowledgement; anything but kLinkAck leads to
        // a resync.
        m_answerTimer.stop();
        m_expect = Expect::Nothing;
        m_cyclePos = 0;
        m_bytePos = 0;
        if (a != kLinkAck) {
            resync();
            return;
        }
        m_missed = 0;
        ++m_cycles;
        emit cycleCompleted();
        sendNext();
        return;
    case Expect::BlockAnswer:
        break;
    }

    m_answerTimer.stop();
    m_expect = Expect::Nothing;
    m_missed = 0;
    if (m_bytePos == 0) {
        // At a block's first position the PC answers with a page header 0x10..0x17 whose low bits
        // choose where its bytes are stored; 0x13 fills page 3.
        if (a >= 0x10 && a <= 0x17) {
            m_answers[0] = a;
            m_check ^= a;
            m_bytePos = 1;
        } else if ((a >= 0x24 && a <= 0x2A) || a == 0x35 || a == kCycleEnd) {
            // A command or the end of an update instead of the page header: the block is
            // abandoned and begun again after the acknowledgement (a restart block as well).
            m_restartBlock = m_restartBlock || m_curIsRestart;
            replyTo(a);
            // With m_giveUpCutBlock the cut block is skipped instead of begun again, but a restart
            // block is never skipped.
            if (m_giveUpCutBlock && !m_curIsRestart)
                nextBlock();
        } else {
            resync();
            return;
        }
        // With m_bytePos still 0, the block is composed again, so a form script counts this as
        // another sending.
        sendNext();
        return;
    }
    if (m_bytePos < 5) {
        m_answers[m_bytePos] = a;
        m_check ^= a;
        ++m_bytePos;
        sendNext();
        return;
    }
    // Echo of the check byte.
    if (a == m_check) {
        ++m_echoed[m_cur[0] & 15];
        const int page = m_answers[0] - 0x10;
        m_pages[page] = m_answers;
        m_pageOrder << page;
        if (page == 3)
            m_page3Seen = true;
        if (page == 4)
            m_page4Seen = true;
    } else {
        resync();
        return;
    }
    nextBlock();
    sendNext();
}

} // namespace testsupport
