// How often damage on the line from the trip unit reaches the program as a wrong block: the link's
// own state machine (LSBlockProtocol) and the data layer's check of deliveries (DeliveryCheck),
// against a trip unit that reacts to the answers as the simulated unit does (it waits for each
// answer, gives a block up after 200 ms without one, waits for a quiet line after an answer that
// makes no sense, and starts the handshake again after two misses), all in virtual time at line
// speed. The program's clock pages are handed over twice a second, as the program does.
//
// Kinds of damage, each in its own runs after two whole cycles on a block drawn at random,
// followed by three more cycles:
//   burst      1 to 200 random bytes on the line between two blocks
//   lost       one byte of a block lost
//   inplace    two data bytes of a block changed by the same bits (check and parity hold)
//   replaced   two data bytes of a block replaced by random bytes (a byte whose parity no longer
//              holds is a parity error)
// For each: the runs, the runs in which a row the unit never sent went up from the link, and the
// runs in which one was taken by the data layer (split by blocks taken as they come and blocks
// that wait for a second delivery), and the runs in which the clock the data layer holds (blocks 9
// and 10 as taken) was not one the unit sent in one cycle, and the runs that ended with a clock
// held. The unit's clock runs in virtual time, from a second before midnight at a year's end.
//
// Usage: link_damage_rates [runs per kind, default 20000, 200 in a short run] [seed] [no-silence] [slow]
// "no-silence": the protocol is not told of the trip unit's pauses in a block.
// "slow": the trip unit pauses 200 ms before the third byte of every block (within the reply
// watchdog's time).

#include "breaker_data/deliverycheck.h"
#include "breaker_link/lsblockprotocol.h"
#include "bench/summary/benchsummary.h"

#include <QDateTime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Whether the trip unit's pauses in a block are told to the protocol, as the link does.
bool s_silenceTold = true;
// The trip unit's own pause inside every block (0: none), and the time a run may take.
qint64 s_unitPauseUs = 0;
qint64 s_runLimitUs = 8'000'000;

constexpr qint64 kCharUs = 573;          // one character at 19200 baud, 11 bits
constexpr qint64 kReplyTimeoutUs = 200000;
constexpr qint64 kSettleUs = 50000;
constexpr qint64 kConnectRetryUs = 100000;
constexpr qint64 kHandOverUs = 500000;

LSBlockRow unitRow(int n)
{
    static const std::array<std::array<quint8, 4>, 16> data{{
        {70, 0, 60, 0}, {50, 0, 0, 0}, {0, 0, 0, 0}, {6, 3, 2, 4}, {2, 0, 0, 1}, {12, 0, 25, 3},
        {0x90, 1, 0x91, 1}, {0x92, 1, 0x8F, 0}, {0x93, 0, 0x94, 0}, {26, 3, 2, 9}, {30, 12, 0, 0},
        {0x15, 2, 0, 0}, {8, 1, 2, 3}, {4, 0, 0, 1}, {0x12, 0x34, 0x56, 2}, {8, 0x49, 0, 0},
    }};
    const auto& d = data[std::size_t(n)];
    return {quint8(0x80 | n), d[0], d[1], d[2], d[3]};
}

// Block 9 or 10 as the unit sends it `us` microseconds into the run: its clock runs on from
// 2026-12-31 23:59:59.
LSBlockRow clockRow(int n, qint64 us)
{
    const QDateTime t = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::UTC).addMSecs(us / 1000);
    LSBlockRow row = unitRow(n);
    if (n == 9)
        row = {row[0], quint8(t.date().year() - 2000), quint8(t.date().month()), quint8(t.date().day()), quint8(t.time().hour())};
    else
        row = {row[0], quint8(t.time().minute()), quint8(t.time().second()), row[3], row[4]};
    return row;
}

struct Counts {
    long runs = 0;
    long foreignAtLink = 0;   // runs with a foreign row handed up by the link
    long foreignFast = 0;     // ... taken by the data layer, of a block taken as it comes
    long foreignStatus = 0;   // ... of those, in a status bit (trip and alarm status, status bytes)
    long foreignRare = 0;     // ... of a block that waits for a second delivery
    long wrongClock = 0;      // runs in which the clock held was none the unit sent in one cycle
    long clockHeld = 0;       // runs that ended with a clock held
    long whole = 0;           // runs that ended with a whole cycle again
};

enum class Kind { Burst, Lost, InPlace, Replaced };

class World : public LSBlockProtocol::Host {
public:
    World(Kind kind, std::mt19937& random) : m_kind(kind), m_random(random), m_pc(*this)
    {
        m_pc.initSendBuffers();
        for (int p = 0; p < 8; ++p)
            m_pages[p] = {quint8(0x10 + p), 0, 0, 0, 0};
        m_pages[6] = {0x16, 9, 2, 3, 26};
        m_pages[7] = {0x17, 0x12, 0x34, 0x56, 0};
    }

    // Runs two whole cycles, the damage, three more cycles (or five seconds).
    void run(Counts& counts)
    {
        schedule(0, Ev::UnitTimer, 0, ++m_unitTimerGen);  // the unit begins
        schedule(kHandOverUs, Ev::HandOver, 0, 0);
        while (!m_events.empty()) {
            const Event e = m_events.top();
            m_events.pop();
            m_now = e.at;
            if (m_now > s_runLimitUs)
                break;
            if (m_damageDone && m_cyclesAfter >= 3)
                break;
            dispatch(e);
        }
        ++counts.runs;
        counts.foreignAtLink += m_foreignAtLink ? 1 : 0;
        counts.foreignFast += m_foreignFast ? 1 : 0;
        counts.foreignStatus += m_foreignStatus ? 1 : 0;
        counts.foreignRare += m_foreignRare ? 1 : 0;
        counts.wrongClock += m_wrongClock ? 1 : 0;
        counts.clockHeld += m_heldDate[0] != 0 && m_heldTime[0] != 0 ? 1 : 0;
        counts.whole += m_lastWhole ? 1 : 0;
    }

private:
    enum class Ev { PcRx, PcParity, UnitRx, UnitTimer, Watchdog, Silence, HandOver };
    struct Event {
        qint64 at;
        long seq;
        Ev type;
        quint8 byte;
        long gen;
        bool operator<(const Event& o) const { return at != o.at ? at > o.at : seq > o.seq; }
    };
    void schedule(qint64 at, Ev type, quint8 byte, long gen) { m_events.push({at, m_seq++, type, byte, gen}); }

    void dispatch(const Event& e)
    {
        switch (e.type) {
        case Ev::PcRx:
            m_watchdogGen++;  // a receive stops the watchdog
            m_silenceGen++;
            m_pc.feed(e.byte);
            break;
        case Ev::PcParity:
            m_watchdogGen++;
            m_silenceGen++;
            m_pc.abandonBlock();
            restartWatchdog(LSBlockProtocol::ParityTimeoutMs);
            break;
        case Ev::UnitRx:
            unitAnswer(e.byte);
            break;
        case Ev::UnitTimer:
            if (e.gen == m_unitTimerGen)
                unitTimeout();
            break;
        case Ev::Watchdog:
            if (e.gen == m_watchdogGen)
                reinitialise(500);
            break;
        case Ev::Silence:
            if (e.gen == m_silenceGen && s_silenceTold)
                m_pc.unitPausedInBlock();
            break;
        case Ev::HandOver: {
            m_pages[5][3] = quint8((m_now / 1000000) % 60);
            LSPageMatrix pages = m_pages;
            if (m_pc.state() == LSBlockProtocol::Blocks)
                m_pc.handOver(pages);
            schedule(m_now + kHandOverUs, Ev::HandOver, 0, 0);
            break;
        }
        }
    }

    // --- the program's side (LSBlockProtocol::Host) ---
    void sendByte(quint8 b) override
    {
        const qint64 at = std::max(m_now, m_toUnitFree) + kCharUs;
        m_toUnitFree = at;
        schedule(at, Ev::UnitRx, b, 0);
        restartWatchdog(LSBlockProtocol::ReplyTimeoutMs);
        schedule(m_now + qint64(LSBlockProtocol::UnitPausedMs) * 1000, Ev::Silence, 0, ++m_silenceGen);
    }
    void restartWatchdog(int ms) override { schedule(m_now + qint64(ms) * 1000, Ev::Watchdog, 0, ++m_watchdogGen); }
    void reinitialise(int) override
    {
        m_watchdogGen++;
        (void)m_pc.resetLink();
        m_pc.clearReceiveBuffers();
    }
    void cycleEnd(LSBlockMatrix& rows) override
    {
        bool whole = true;
        for (int n = 0; n < 16; ++n) {
            if (rows[n][0] == 0) {
                whole = false;
                continue;
            }
            if (!sentRow(rows[n])) {
                m_foreignAtLink = m_foreignAtLink || m_damageDone;
                if (std::getenv("RATES_DEBUG"))
                    std::printf("foreign block %d: %s (damaged block %d at %d)\n", n, qPrintable(LSBlockProtocol::rowText(rows[n])),
                                m_target, m_damagePos);
            }
        }
        const LSBlockMatrix taken = m_deliveries.take(rows, m_now / 1000);
        for (int n = 0; n < 16; ++n) {
            if (taken[n][0] == 0)
                continue;
            if (n == 9 || n == 10) {
                // What the data layer holds of the clock: the rare bits of the rows taken (the
                // header may be another the link took for block n's).
                LSBlockRow& held = n == 9 ? m_heldDate : m_heldTime;
                const LSBlockRow rare = DeliveryCheck::rareBits(n, false);
                held[0] = unitRow(n)[0];
                for (int i = 1; i <= 4; ++i)
                    held[i] = quint8(taken[n][i] & rare[i]);
            }
            // Foreign in a bit that changes rarely, or only in bits taken as they come (a bit the
            // data layer does not read shows nowhere).
            const LSBlockRow rareBits = DeliveryCheck::rareBits(n, false);
            const LSBlockRow fastBits = DeliveryCheck::fastBits(n, false);
            bool rare = false;
            bool fast = false;
            for (int i = 1; i <= 4; ++i) {
                const quint8 wrong = taken[n][i] ^ unitRow(n)[i];
                // The clock's bits are looked at below, as a pair of blocks.
                if (n != 9 && n != 10)
                    rare = rare || (wrong & rareBits[i]) != 0;
                fast = fast || (wrong & fastBits[i]) != 0;
            }
            if (rare) {
                m_foreignRare = true;
            } else if (fast) {
                m_foreignFast = true;
                // The trip and alarm status beside the clock, and the status bytes.
                m_foreignStatus = m_foreignStatus || n == 10 || n == 11;
            }
        }
        if (m_heldDate[0] != 0 && m_heldTime[0] != 0 && !m_sentClocks.count({m_heldDate, m_heldTime})) {
            m_wrongClock = true;
            if (std::getenv("RATES_DEBUG"))
                std::printf("wrong clock: %s %s (damaged block %d at %d)\n", qPrintable(LSBlockProtocol::rowText(m_heldDate)),
                            qPrintable(LSBlockProtocol::rowText(m_heldTime)), m_target, m_damagePos);
        }
        if (m_damageDone)
            ++m_cyclesAfter;
        else if (whole && ++m_wholeBefore >= 2 && !m_damageDue) {
            m_damageDue = true;
            m_target = int(m_random() % 16);
        }
        m_lastWhole = whole;
    }
    void commandAcknowledged() override {}
    void updateAcknowledged() override {}
    bool traceWanted() const override { return false; }
    bool traceSendenWanted() const override { return false; }
    void trace(const QString&) override {}
    void traceSenden(const QString&) override {}

    // --- the line to the program ---
    void toPc(quint8 b, bool parityError = false)
    {
        const qint64 at = std::max(m_now, m_toPcFree) + kCharUs;
        m_toPcFree = at;
        schedule(at, parityError ? Ev::PcParity : Ev::PcRx, b, 0);
    }
    static bool parity(quint8 b) { return __builtin_popcount(b) & 1; }

    // --- the trip unit ---
    enum class Phase { Connect, Start, Blocks };
    enum class Expect { Nothing, ConnectReply, StartReply, BlockAnswer, CycleEndAck, Settle };
    void expect(Expect e, qint64 us)
    {
        m_expect = e;
        schedule(m_now + us, Ev::UnitTimer, 0, ++m_unitTimerGen);
    }
    void stopTimer() { ++m_unitTimerGen; }

    void unitSend(quint8 b, int pos)
    {
        // The damage, once, on the first block the unit begins after two whole cycles.
        if (m_damageDue && !m_damageDone && m_phase == Phase::Blocks && m_cyclePos == m_target) {
            if (pos == 0 && m_kind == Kind::Burst) {
                m_damageDone = true;
                const int length = 1 + int(m_random() % 200);
                for (int i = 0; i < length; ++i)
                    toPc(quint8(m_random()));
            } else if (pos == 0 && m_kind != Kind::Burst) {
                m_damageBlock = true;
                m_damagePos = 1 + int(m_random() % (m_kind == Kind::Lost ? 5 : 3));
                m_damageBits = quint8(m_random() | 1);
                m_damageDone = true;
            }
        }
        if (m_damageBlock && pos >= 1 && pos <= 5) {
            switch (m_kind) {
            case Kind::Lost:
                if (pos == m_damagePos) {
                    m_damageBlock = false;
                    return;
                }
                break;
            case Kind::InPlace:
                if (pos == m_damagePos || pos == m_damagePos + 1) {
                    b ^= m_damageBits;
                    if (pos == m_damagePos + 1)
                        m_damageBlock = false;
                }
                break;
            case Kind::Replaced:
                if (pos == m_damagePos || pos == m_damagePos + 1) {
                    const quint8 r = quint8(m_random());
                    const bool parityError = parity(r) != parity(b);
                    if (pos == m_damagePos + 1)
                        m_damageBlock = false;
                    toPc(r, parityError);
                    return;
                }
                break;
            case Kind::Burst:
                break;
            }
        }
        toPc(b);
    }

    void sendNext()
    {
        switch (m_phase) {
        case Phase::Connect:
            toPc(0x01);
            expect(Expect::ConnectReply, kConnectRetryUs);
            return;
        case Phase::Start:
            toPc(0x0A);
            expect(Expect::StartReply, kReplyTimeoutUs);
            return;
        case Phase::Blocks:
            break;
        }
        if (m_cyclePos >= 16) {
            unitSend(0x3F, 0);
            expect(Expect::CycleEndAck, kReplyTimeoutUs);
            return;
        }
        if (m_bytePos == 0) {
            m_cur = unitRow(m_cyclePos);
            if (m_cyclePos == 9 || m_cyclePos == 10) {
                m_cur = clockRow(m_cyclePos, m_now);
                m_sent.insert(m_cur);
                // The clock of this cycle: block 9 and the block 10 after it, the rare bits.
                if (m_cyclePos == 9) {
                    m_cycleDate = m_cur;
                } else if (m_cycleDate[0] != 0) {
                    LSBlockRow time = m_cur;
                    time[3] = time[4] = 0;
                    m_sentClocks.insert({m_cycleDate, time});
                }
            }
            if (m_cyclePos == 0)
                m_cycleDate = {};
            m_check = 0;
        }
        if (m_bytePos == 3 && s_unitPauseUs > 0 && !m_pauseDone) {
            m_pauseDone = true;
            m_expect = Expect::Nothing;
            schedule(m_now + s_unitPauseUs, Ev::UnitTimer, 0, ++m_unitTimerGen);
            return;
        }
        m_pauseDone = false;
        if (m_bytePos < 5) {
            m_check ^= m_cur[std::size_t(m_bytePos)];
            unitSend(m_cur[std::size_t(m_bytePos)], m_bytePos);
        } else {
            unitSend(m_check, 5);
        }
        expect(Expect::BlockAnswer, kReplyTimeoutUs);
    }
    void nextBlock()
    {
        m_bytePos = 0;
        ++m_cyclePos;
    }
    void reconnect()
    {
        m_phase = Phase::Connect;
        m_missed = 0;
        m_cyclePos = 0;
        m_bytePos = 0;
        m_expect = Expect::Nothing;
        stopTimer();
        sendNext();
    }
    void missed()
    {
        if (++m_missed >= 2) {
            reconnect();
            return;
        }
        if (m_cyclePos >= 16)
            m_cyclePos = 0;
        else
            nextBlock();
        sendNext();
    }
    void resync()
    {
        if (m_cyclePos >= 16) {
            m_cyclePos = 0;
            m_bytePos = 0;
        } else {
            nextBlock();
        }
        expect(Expect::Settle, kSettleUs);
    }
    void unitTimeout()
    {
        const Expect e = m_expect;
        m_expect = Expect::Nothing;
        switch (e) {
        case Expect::ConnectReply: sendNext(); break;
        case Expect::StartReply: reconnect(); break;
        case Expect::BlockAnswer:
        case Expect::CycleEndAck: missed(); break;
        case Expect::Settle: sendNext(); break;
        case Expect::Nothing: sendNext(); break;
        }
    }
    void unitAnswer(quint8 a)
    {
        switch (m_expect) {
        case Expect::Nothing:
        case Expect::Settle:
            return;
        case Expect::ConnectReply:
            if (a != 0x07)
                return;
            stopTimer();
            m_phase = Phase::Start;
            sendNext();
            return;
        case Expect::StartReply:
            if (a != 0x0A)
                return;
            stopTimer();
            m_phase = Phase::Blocks;
            m_cyclePos = 0;
            m_bytePos = 0;
            m_missed = 0;
            sendNext();
            return;
        case Expect::CycleEndAck:
            stopTimer();
            m_expect = Expect::Nothing;
            m_cyclePos = 0;
            m_bytePos = 0;
            if (a != 0x30) {
                resync();
                return;
            }
            m_missed = 0;
            sendNext();
            return;
        case Expect::BlockAnswer:
            break;
        }
        stopTimer();
        m_expect = Expect::Nothing;
        m_missed = 0;
        if (m_bytePos == 0) {
            if (a >= 0x10 && a <= 0x17) {
                m_check ^= a;
                m_bytePos = 1;
            } else if ((a >= 0x24 && a <= 0x2A) || a == 0x35 || a == 0x3F) {
                toPc(0x30);  // the command or update end acknowledged; the block begins again
            } else {
                resync();
                return;
            }
            sendNext();
            return;
        }
        if (m_bytePos < 5) {
            m_check ^= a;
            ++m_bytePos;
            sendNext();
            return;
        }
        if (a != m_check) {
            resync();
            return;
        }
        nextBlock();
        sendNext();
    }

    Kind m_kind;
    std::mt19937& m_random;
    LSBlockProtocol m_pc;
    DeliveryCheck m_deliveries;
    LSPageMatrix m_pages{};
    std::priority_queue<Event> m_events;
    long m_seq = 0;
    qint64 m_now = 0;
    qint64 m_toPcFree = 0;
    qint64 m_toUnitFree = 0;
    long m_watchdogGen = 0;
    long m_silenceGen = 0;
    long m_unitTimerGen = 0;

    Phase m_phase = Phase::Connect;
    Expect m_expect = Expect::Nothing;
    int m_cyclePos = 0;
    int m_bytePos = 0;
    int m_missed = 0;
    LSBlockRow m_cur{};
    quint8 m_check = 0;
    bool m_pauseDone = false;

    int m_wholeBefore = 0;
    bool m_damageDue = false;
    int m_target = 0;  // the block damaged (or before which the burst comes)
    bool m_damageDone = false;
    bool m_damageBlock = false;
    int m_damagePos = 0;
    quint8 m_damageBits = 0;
    int m_cyclesAfter = 0;
    bool m_foreignAtLink = false;
    bool m_foreignFast = false;
    bool m_foreignStatus = false;
    bool m_foreignRare = false;
    bool m_wrongClock = false;
    bool m_lastWhole = false;
    // Rows of blocks 9 and 10 the unit sent, the clocks it sent in one cycle (block 10 without
    // its status), its block 9 of the cycle under way, and the clock the data layer holds.
    std::set<LSBlockRow> m_sent;
    std::set<std::pair<LSBlockRow, LSBlockRow>> m_sentClocks;
    LSBlockRow m_cycleDate{};
    LSBlockRow m_heldDate{};
    LSBlockRow m_heldTime{};

    bool sentRow(const LSBlockRow& row) const
    {
        const int n = row[0] & 15;
        return (n == 9 || n == 10) ? m_sent.count(row) > 0 : row == unitRow(n);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const long runs = argc > 1 ? std::atol(argv[1]) : benchsummary::count(20000, 200);
    const unsigned seed = argc > 2 ? unsigned(std::atol(argv[2])) : 20260080u;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "no-silence")
            s_silenceTold = false;
        if (std::string(argv[i]) == "slow") {
            s_unitPauseUs = 200'000;
            s_runLimitUs = 40'000'000;
        }
    }
    std::mt19937 random(seed);
    const std::pair<const char*, Kind> kinds[] = {
        {"burst", Kind::Burst}, {"lost", Kind::Lost}, {"inplace", Kind::InPlace}, {"replaced", Kind::Replaced}};
    std::printf("%-9s %8s %12s %12s %12s %12s %12s %12s %10s\n", "damage", "runs", "link", "taken fast", "of status",
                "taken rare", "wrong clock", "clock held", "whole");
    for (const auto& [name, kind] : kinds) {
        Counts c;
        for (long r = 0; r < runs; ++r) {
            World w(kind, random);
            w.run(c);
        }
        std::printf("%-9s %8ld %12ld %12ld %12ld %12ld %12ld %12ld %10ld\n", name, c.runs, c.foreignAtLink, c.foreignFast,
                    c.foreignStatus, c.foreignRare, c.wrongClock, c.clockHeld, c.whole);
    }
    return 0;
}
