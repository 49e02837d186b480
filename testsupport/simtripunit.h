#pragma once

// A simulated trip unit of a moulded-case breaker, speaking the trip unit's side of the
// byte-interleaved block protocol on the master end of a pseudo-terminal. The link under test
// opens devicePath().
//
// What it does: the connection handshake (0x01, expects 0x07; 0x0A, expects 0x0A), then cycles of
// 16 blocks of 6 bytes, sending one byte and waiting for the PC's answer before the next; each
// cycle ends with 0x3F (expects 0x30). It records the send pages the PC answers with, reacts to
// the mode, page and trip commands that replace a page header, and applies send pages 3 and 4 to
// its settings when it acknowledges the end of an update.
//
// Pacing: unpaced, every byte goes out as soon as the answer arrived; paced, the line runs at
// 19200 baud with 11 bits per character (each character takes ~573 µs on the wire, both ways).
//
// When an answer does not come within replyTimeoutMs the block is given up; after two such
// misses in a row the unit starts the handshake again, as after a reset of the PC's side. An
// answer that makes no sense (wrong echo, no page header) makes it wait until the line is quiet
// and begin the next block.

#include "testsupport/pty.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <random>

namespace testsupport {

class SimTripUnit : public QObject {
    Q_OBJECT
public:
    using Row = std::array<quint8, 5>;    // header + 4 data bytes
    using Data = std::array<quint8, 4>;   // the 4 data bytes of a block
    // Ir, Ii, Tr, Isd, Tsd, Idn, Tvdn, ParamByte (setting indices and flags)
    using Settings = std::array<quint8, 8>;

    static constexpr quint8 RefusalByte = 0x15;
    static constexpr qint64 CharTimeNs = 11LL * 1000000000LL / 19200;  // ~572.9 µs

    explicit SimTripUnit(QObject* parent = nullptr);
    ~SimTripUnit() override;

    QString devicePath() const;
    PtyPair* pty() const { return m_pty.get(); }

    void setPaced(bool paced);
    void setReplyTimeoutMs(int ms) { m_replyTimeoutMs = ms; }
    // Starts (or restarts) with the handshake; stop() goes quiet at once.
    void start();
    void stop();

    // Header byte of block n on the wire (block number in the low four bits).
    static quint8 header(int block) { return quint8(0x80 | (block & 0x0F)); }

    // --- contents (data mode) ---
    void setBlock(int block, const Data& data);
    Data block(int block) const { return m_data[block & 15]; }
    // Whether the unit ever sent `row` as a block (in any mode or page: a command the unit reads
    // from the line, a PC's answer that noise put in place of a page header among them, changes
    // what its blocks carry).
    bool sent(const Row& row) const { return m_sentRows.contains(rowKey(row)); }
    // Blocks sent per cycle, in order (default 0 to 15).
    void setCycleBlocks(const QList<int>& blocks)
    {
        m_cycleBlocks = blocks;
        m_cyclePatterns.clear();
    }
    // Cycles take these block lists in turn, from the next cycle on (as a unit that leaves out one
    // block in one cycle and another in the next); an empty list goes back to setCycleBlocks.
    void setCyclePatterns(const QList<QList<int>>& patterns)
    {
        m_cyclePatterns = patterns;
        m_cyclesBegun = 0;
    }
    // A command or update end in place of a header makes the unit give up the block it had begun
    // and go on with the next one (default: it begins the block again after its answer).
    void setGiveUpCutBlock(bool giveUp) { m_giveUpCutBlock = giveUp; }
    // In-place damage: the next `blocks` times block `block` goes out, bytes `first` and `second`
    // (1 to 4) of it reach the PC with the bits of `bits` flipped in both, so that the block's XOR
    // check and each byte's parity (with an even number of bits) still hold. The bits turn one
    // place to the left with every block, so that no two changes in a row are alike.
    void changeInPlace(int block, int blocks, int first, int second, quint8 bits)
    {
        m_inPlace = {block & 15, blocks, first, second, bits};
    }
    int inPlaceChanges() const { return m_inPlaceDone; }
    // From now on block `block` goes out as `form` makes it of its data bytes and the number of
    // its sending (1, 2, ...: a unit whose report changes with every cycle, a mode bit it always
    // reports); `block` -1 switches it off.
    using BlockForm = std::function<Data(const Data&, int sending)>;
    void formBlock(int block, BlockForm form)
    {
        m_formBlock = block;
        m_form = std::move(form);
        m_formSendings = 0;
    }
    // Every time block `block` goes out, its data bytes 2 and 3 carry another count, so that no
    // two of its sendings are alike (a unit whose report changes with every cycle). Unlike two
    // reports taking turns, a sending the PC never got whole (a block given up when the answer
    // came late on a busy machine, a cycle cut by a restart) cannot put two alike in a row at the
    // PC.
    // `block` -1 switches it off.
    void changeEverySending(int block)
    {
        formBlock(block, [](const Data& d, int sending) {
            return Data{d[0], quint8(sending >> 8), quint8(sending), d[3]};
        });
    }
    // These blocks go out only in every `cycles`-th cycle, the first time in the `cycles`-th
    // cycle from now, and are left out of the others (as a unit that sends some blocks less often
    // than others); `cycles` 1 sends them in every cycle again.
    void sendOnlyEvery(const QList<int>& blocks, int cycles);
    void setCurrents(quint16 i1, quint16 i2, quint16 i3, quint16 i4, quint16 idn);  // blocks 0-2
    void setVariantNumber(quint16 variant);                                        // block 2
    void setSwitches(const Settings& switches);                                   // blocks 3, 4
    // The unit's clock (blocks 9, 10), standing at this moment until runClock(); month and day 0
    // for a clock never set, whose time of day runs on a date that stands.
    void setClock(int year, int month, int day, int hour, int minute, int second);
    // The clock set runs on from now at real time, as a unit's does: each block 9 or 10 carries
    // the clock of the moment it begins to go out.
    void runClock();
    // The clock the unit reports now (invalid before setClock).
    QDateTime clockNow() const;
    void setTripStatus(quint8 trip) { m_data[10][2] = trip; }                     // block 10 byte 3
    void setAlarmStatus(quint8 alarm) { m_data[10][3] = alarm; }                  // block 10 byte 4
    void setStatusBytes(const Data& statusBytes) { m_data[11] = statusBytes; }    // block 11
    void setSettings(const Settings& settings);                                   // blocks 12, 13
    Settings settings() const;
    // Block 14 (serial number, transformer byte) and block 15 (type, firmware, module, module firmware).
    void setIdentification(quint32 serial, quint8 transformer, quint8 type, quint8 firmware, quint8 module,
                           quint8 moduleFirmware);

    // --- diagnosis mode ---
    // Blocks 0-10 of diagnosis page 0-4 (records 2p and 2p+1, switching cycles in block 10).
    void setDiagnosisBlock(int page, int block, const Data& data);
    int mode() const { return m_diagnosis ? 1 : 0; }
    int diagnosisPage() const { return m_diagPage; }

    // --- what the PC sent ---
    // The last accepted answer row of every send page (header 0 until the page was seen).
    std::array<Row, 8> receivedPages() const { return m_pages; }
    // Send pages of the accepted blocks, in order.
    QList<int> pageOrder() const { return m_pageOrder; }
    void clearPageOrder() { m_pageOrder.clear(); }
    // Command bytes received in place of a page header (refused ones included).
    QList<quint8> commands() const { return m_commands; }
    int updateEnds() const { return m_updateEnds; }     // 0x3F received in place of a header
    int updatesApplied() const { return m_updatesApplied; }
    int cycles() const { return m_cycles; }
    int blocksSent() const { return m_blocksSent; }  // blocks the unit went on from, answered or not
    int handshakes() const { return m_handshakes; }
    int blocksRejected() const { return m_rejected; }   // no or wrong echo
    // Times block n came through whole: the PC echoed its check byte.
    int blocksEchoed(int block) const { return m_echoed[block & 15]; }
    // Round trips (own byte written → answer read), for benchmarks.
    void setRecordRoundTrips(bool on) { m_recordRoundTrips = on; }
    const QList<qint64>& roundTripsNs() const { return m_roundTrips; }
    void clearRoundTrips() { m_roundTrips.clear(); }

    // --- fault scripts ---
    void setSilent(bool silent);           // sends nothing while set; resumes where it stopped
    void badCheckNext(int blocks = 1) { m_badChecks += blocks; }
    void refuseNext(int answers) { m_refusals += answers; }  // commands and update ends
    // What the unit does with the mode and page commands (0x24 to 0x28, 0x2A): it obeys them,
    // takes them (acknowledges) and stays where it is, refuses every one of them, or obeys all
    // but the command to leave diagnosis mode, which it takes and stays. The trip command and the
    // update ends are answered as ever.
    enum class ModeCommands { Obeyed, TakenNotObeyed, Refused, StaysInDiagnosis };
    void setModeCommands(ModeCommands how) { m_modeCommands = how; }
    void stopRefusing() { m_refusals = 0; }
    void injectGarbage(const QByteArray& bytes) { m_garbage += bytes; }  // at the next block boundary
    // Line faults on the way from the unit to the PC, each on every `every`-th byte the unit
    // sends, the first on byte `first` (counted from now; 0: byte `every`); `every` 0 switches the
    // fault off. Random values come from `seed`, so a run repeats exactly.
    // Noise: one more byte of a random value reaches the PC after the byte.
    void injectNoise(int every, quint32 seed, int first = 0) { m_noise.set(every, first, seed); }
    // Loss: the byte never reaches the PC.
    void dropBytes(int every, int first = 0) { m_drop.set(every, first, 0); }
    // Loss at random places, one byte in `oneIn` on average (a real line's losses keep no step).
    void dropBytesAtRandom(int oneIn, quint32 seed) { m_drop.setAtRandom(oneIn, seed); }
    // Corruption: the byte reaches the PC with one bit (a random one) flipped.
    void flipBits(int every, quint32 seed, int first = 0) { m_flip.set(every, first, seed); }
    // Loss in every cycle: `count` bytes of each cycle (at places drawn from `seed`) never reach
    // the PC; 0 switches it off.
    void dropInEveryCycle(int count, quint32 seed)
    {
        m_cycleDropCount = std::clamp(count, 0, 97);
        m_cycleDropRandom.seed(seed);
        m_cycleDropAt.clear();
    }
    // A burst on the line: the bytes reach the PC now, in the middle of whatever the unit sends.
    void sendBurst(const QByteArray& bytes) { m_pty->writeMaster(bytes); }
    // Bytes the line lost or changed so far, and noise bytes it added.
    int lineFaults() const { return m_noise.hits + m_drop.hits + m_flip.hits + m_cycleDropHits; }
    void sendRestartBlock() { m_restartBlock = true; }        // six 0x01 as the next block
    void slowNext(int bytes, int delayMs) { m_slowBytes = bytes; m_slowDelayMs = delayMs; }
    // A unit that answers slowly: it pauses `ms` before byte `atByte` (1 to 5) of every block, or
    // only of the blocks listed; `ms` 0 switches it off.
    void pauseInBlocks(int ms, int atByte = 3, const QList<int>& blocks = {})
    {
        m_pauseMs = ms;
        m_pauseAt = atByte;
        m_pauseBlocks = blocks;
    }
    void unplug();                          // closes the master end: the port hangs up
    // A new pseudo-terminal (new devicePath()), starting with the handshake.
    void replug();

signals:
    void handshakeDone();
    void cycleCompleted();
    void commandReceived(quint8 command);
    void updateApplied();

private:
    enum class Phase { Stopped, Connect, Start, Blocks, Unplugged };
    enum class Expect { Nothing, ConnectReply, StartReply, BlockAnswer, CycleEndAck, Settle };

    void attach();
    void onReadyRead();
    void handleAnswer(quint8 a);
    void onTimeout();
    void sendNext();
    void sendNow();
    void emitByte(quint8 b);
    // What arrives at the other end when the line carries b.
    QByteArray overLine(quint8 b);
    void expect(Expect e, int timeoutMs);
    void composeBlock();
    void nextBlock();
    void missed();
    // Out of step with the PC: let the line go quiet, then begin the next block.
    void resync();
    void reconnect();
    void replyTo(quint8 a);  // a command or update end in place of a header
    Row rowFor(int block) const;

    std::unique_ptr<PtyPair> m_pty;
    QTimer m_answerTimer;
    QTimer m_sendTimer;
    QElapsedTimer m_clock;
    bool m_paced = false;
    int m_replyTimeoutMs = 200;
    qint64 m_lineFreeNs = 0;
    qint64 m_lastWriteNs = 0;
    bool m_recordRoundTrips = false;
    QList<qint64> m_roundTrips;

    Phase m_phase = Phase::Stopped;
    Expect m_expect = Expect::Nothing;
    bool m_silent = false;
    bool m_parked = false;

    std::array<Data, 16> m_data{};
    QDateTime m_clockStart;      // the unit's clock when it was set
    bool m_clockRuns = false;
    bool m_clockDateUnset = false;
    qint64 m_clockStartNs = 0;  // when it began to run, on m_clock
    std::array<std::array<Data, 11>, 5> m_diag{};
    quint8 m_paramByte = 0;
    bool m_diagnosis = false;
    int m_diagPage = 0;
    QList<int> m_cycleBlocks;
    QList<QList<int>> m_cyclePatterns;
    bool m_giveUpCutBlock = false;
    struct InPlace {
        int block = -1;
        int blocks = 0;
        int first = 1;
        int second = 2;
        quint8 bits = 0;
    } m_inPlace;
    int m_inPlaceDone = 0;
    int m_formBlock = -1;
    BlockForm m_form;
    int m_formSendings = 0;
    bool m_curInPlace = false;
    quint8 m_curInPlaceBits = 0;
    QMap<int, int> m_sentEvery;   // block -> every how many cycles it goes out
    QList<int> m_thisCycle;       // the blocks of the cycle under way
    bool m_cycleBegun = false;
    int m_cyclesBegun = 0;
    void beginCycle();

    int m_cyclePos = 0;
    int m_bytePos = 0;
    Row m_cur{};
    Row m_answers{};
    quint8 m_check = 0;
    bool m_curIsRestart = false;
    int m_missed = 0;

    std::array<Row, 8> m_pages{};
    bool m_page3Seen = false;
    bool m_page4Seen = false;
    QList<int> m_pageOrder;
    QList<quint8> m_commands;
    int m_updateEnds = 0;
    int m_updatesApplied = 0;
    int m_cycles = 0;
    int m_blocksSent = 0;
    int m_handshakes = 0;
    int m_rejected = 0;
    std::array<int, 16> m_echoed{};

    int m_badChecks = 0;
    int m_refusals = 0;
    ModeCommands m_modeCommands = ModeCommands::Obeyed;
    QByteArray m_garbage;
    // One fault script: every `every`-th byte is hit.
    struct LineFault {
        int every = 0;
        int count = 0;
        int hits = 0;
        bool atRandom = false;  // each byte hit with chance 1 / every, not every `every`-th
        std::mt19937 random;
        void set(int n, int first, quint32 seed)
        {
            every = n;
            count = n - (first > 0 ? first : n);
            atRandom = false;
            random.seed(seed);
        }
        void setAtRandom(int n, quint32 seed)
        {
            set(n, 0, seed);
            atRandom = true;
        }
        bool next()
        {
            if (every <= 0)
                return false;
            if (atRandom ? random() % quint32(every) != 0 : ++count % every != 0)
                return false;
            ++hits;
            return true;
        }
    };
    LineFault m_noise;
    LineFault m_drop;
    LineFault m_flip;
    int m_cycleDropCount = 0;
    int m_cycleDropHits = 0;
    std::mt19937 m_cycleDropRandom;
    int m_cycleByte = 0;
    QList<int> m_cycleDropAt;
    bool m_restartBlock = false;
    static quint64 rowKey(const Row& row)
    {
        quint64 key = 0;
        for (quint8 b : row)
            key = key << 8 | b;
        return key;
    }
    QSet<quint64> m_sentRows;
    int m_slowBytes = 0;
    int m_slowDelayMs = 0;
    int m_pauseMs = 0;
    int m_pauseAt = 3;
    QList<int> m_pauseBlocks;
    bool m_pausing = false;
};

} // namespace testsupport
