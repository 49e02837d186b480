// Which delivered rows the data layer takes: what changes rarely from a second delivery that
// agrees, currents and status as they come, nothing of a cycle whose mode, page or unit is new.

#include "breaker_data/cycledecoder.h"
#include "breaker_data/deliverycheck.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

LSBlockRow row(int block, quint8 a, quint8 b = 0, quint8 c = 0, quint8 d = 0)
{
    return {quint8(0x80 | block), a, b, c, d};
}

// Delivers cycles one after the other and returns the row of `block` taken from each (header 0:
// not taken).
std::vector<LSBlockRow> takenOf(DeliveryCheck& check, const std::vector<LSBlockMatrix>& cycles, int block)
{
    std::vector<LSBlockRow> out;
    for (const LSBlockMatrix& m : cycles)
        out.push_back(check.take(m, 0)[block]);
    return out;
}

LSBlockMatrix with(std::initializer_list<LSBlockRow> rows)
{
    LSBlockMatrix m{};
    for (const LSBlockRow& r : rows)
        m[r[0] & 15] = r;
    return m;
}

TEST(DeliveryCheck, RareBlocksWaitForASecondDeliveryThatAgreesFastOnesComeAtOnce)
{
    const LSBlockRow none{};
    const LSBlockRow serial = row(14, 1, 2, 3, 2);
    const LSBlockRow changed = row(14, 1, 3, 2, 2);  // two bytes changed by the same bit
    const LSBlockRow other = row(14, 9, 9, 9, 2);    // another unit
    const LSBlockRow current = row(0, 50, 0, 60, 0);
    struct Case {
        const char* name;
        std::vector<LSBlockRow> delivered;  // of block 14, one per cycle (header 0: left out)
        std::vector<LSBlockRow> taken;
        // The currents (block 0) of each cycle: taken as they come, but for a cycle whose
        // identification is not the one taken (whose unit they would be shown as).
        std::vector<LSBlockRow> currents;
    };
    const Case cases[] = {
        {"the same each cycle", {serial, serial, serial}, {none, serial, serial}, {none, current, current}},
        {"changed in place once", {serial, serial, changed, serial, serial}, {none, serial, none, none, serial},
         {none, current, none, current, current}},
        {"changed in place twice alike in a row", {serial, changed, changed}, {none, none, changed}, {none, none, current}},
        {"a new unit", {serial, serial, other, other}, {none, serial, none, other}, {none, current, none, current}},
        {"left out in between", {serial, none, serial}, {none, none, serial}, {none, current, current}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryCheck check;
        std::vector<LSBlockMatrix> cycles;
        for (const LSBlockRow& r : c.delivered)
            cycles.push_back(with({r, current}));
        EXPECT_EQ(takenOf(check, cycles, 14), c.taken);
        DeliveryCheck fresh;
        EXPECT_EQ(takenOf(fresh, cycles, 0), c.currents);
    }
}

TEST(DeliveryCheck, WhichBytesChangeRarely)
{
    const auto bytesWith = [](const LSBlockRow& bits) {
        quint8 bytes = 0;
        for (int i = 1; i <= 4; ++i)
            bytes |= bits[i] != 0 ? quint8(1u << i) : 0;
        return bytes;
    };
    for (int b : {3, 4, 9, 12, 13, 14, 15})
        EXPECT_EQ(bytesWith(DeliveryCheck::rareBits(b, false)), 0x1E) << b;
    for (int b : {0, 1, 5, 6, 7, 8, 11})
        EXPECT_EQ(bytesWith(DeliveryCheck::rareBits(b, false)), 0) << b;
    EXPECT_EQ(bytesWith(DeliveryCheck::rareBits(2, false)), 0x06) << "the variant number; the earth-fault current is live";
    EXPECT_EQ(bytesWith(DeliveryCheck::rareBits(10, false)), 0x06) << "the clock's minutes and seconds; the status is live";
    EXPECT_EQ(DeliveryCheck::takenWith(9, false), 10);
    EXPECT_EQ(DeliveryCheck::takenWith(10, false), 9);
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ(bytesWith(DeliveryCheck::rareBits(b, true)), 0x1E) << "diagnosis records " << b;
}

// Block 2 carries the variant number (rare) and the earth-fault current (live): the current is
// taken as it comes once the variant number has been taken, beside the variant number taken.
TEST(DeliveryCheck, ABlockOfBothKindsTakesItsLiveBytesBesideTheRareOnesTaken)
{
    DeliveryCheck check;
    EXPECT_EQ(check.take(with({row(2, 7, 1, 10, 0)}), 0)[2][0], 0) << "no variant number taken yet";
    EXPECT_EQ(check.take(with({row(2, 7, 1, 11, 0)}), 0)[2], row(2, 7, 1, 11, 0));
    EXPECT_EQ(check.take(with({row(2, 6, 1, 12, 0)}), 0)[2], row(2, 7, 1, 12, 0)) << "changed in place: the one taken";
    EXPECT_EQ(check.take(with({row(2, 7, 1, 13, 0)}), 0)[2], row(2, 7, 1, 13, 0));
}

// Block 13 tells the mode and page the other blocks belong to: a cycle that reports a mode or page
// other than the one taken is not taken at all, and from the next that agrees on it, the blocks
// are read as that mode's (in diagnosis mode every record block waits for a second delivery).
TEST(DeliveryCheck, ACycleOfANewModeOrPageIsNotTaken)
{
    const auto cycle = [](quint8 modeByte, quint8 current) {
        return with({row(0, current), row(13, 1, 2, 3, modeByte), row(14, 1, 2, 3, 4)});
    };
    DeliveryCheck check;
    const auto takenBlocks = [&](const LSBlockMatrix& m) {
        const LSBlockMatrix t = check.take(m, 0);
        std::vector<int> blocks;
        for (int n = 0; n < 16; ++n)
            if (t[n][0] != 0)
                blocks.push_back(n);
        return blocks;
    };
    EXPECT_EQ(takenBlocks(cycle(0x00, 1)), std::vector<int>{}) << "the first cycle of a link";
    EXPECT_EQ(takenBlocks(cycle(0x00, 2)), (std::vector<int>{0, 13, 14}));
    EXPECT_EQ(takenBlocks(cycle(0x10, 3)), std::vector<int>{}) << "diagnosis mode reported";
    EXPECT_EQ(takenBlocks(cycle(0x10, 4)), (std::vector<int>{13, 14})) << "block 0 is a record now";
    EXPECT_EQ(takenBlocks(cycle(0x10, 4)), (std::vector<int>{0, 13, 14}));
    EXPECT_EQ(takenBlocks(cycle(0x30, 4)), std::vector<int>{}) << "page 1 reported";
    EXPECT_EQ(takenBlocks(cycle(0x30, 4)), (std::vector<int>{0, 13, 14}));
    // Without block 13 the mode taken holds; a unit that never reported one is in data mode.
    EXPECT_EQ(takenBlocks(with({row(0, 5)})), std::vector<int>{});
    DeliveryCheck fresh;
    EXPECT_EQ(fresh.take(with({row(0, 5)}), 0)[0], row(0, 5));
    // Forgotten: the next delivery is a first one again.
    check.forget();
    EXPECT_EQ(takenBlocks(cycle(0x30, 4)), std::vector<int>{});
}


// Two deliveries agree on the bits the data layer reads. Every bit of every block is flipped in
// one delivery after two that agree; the cycle decoder says whether the bit is read (the decoded
// records differ). A bit nobody reads is taken as it came and holds back nothing; a bit that is
// read is taken at once only where the value changes fast (currents, status), elsewhere not.
TEST(DeliveryCheck, OnlyBitsTheDecoderReadsDecideWhetherDeliveriesAgree)
{
    // Bytes taken as they come, data mode (block, byte): currents, earth-fault current, thermal
    // memory, temperature and phase angle, voltages, trip and alarm status, status bytes.
    const std::vector<std::pair<int, int>> fast{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 1}, {1, 2}, {1, 3}, {1, 4},
                                                {2, 3}, {2, 4}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {6, 1}, {6, 2},
                                                {6, 3}, {6, 4}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {8, 1}, {8, 2},
                                                {8, 3}, {8, 4}, {10, 3}, {10, 4}, {11, 1}, {11, 2}, {11, 3}, {11, 4}};
    const auto decodeAll = [](const LSBlockMatrix& m, bool diagnosis) {
        DecodedCycle::BlockFlags arrived;
        arrived.fill(true);
        CycleRecords before;
        before.mode = diagnosis ? Diagnosemode : Datamode;
        return decodeCycle(m, arrived, before);
    };
    const auto same = [](const DecodedCycle& a, const DecodedCycle& b) {
        return a.mode == b.mode && a.page == b.page && a.identification == b.identification && a.settings == b.settings
               && a.serial == b.serial && a.firmware == b.firmware && a.live == b.live && a.diagnosis == b.diagnosis;
    };
    int unread = 0;
    for (bool diagnosis : {false, true}) {
        LSBlockMatrix base{};
        for (int n = 0; n < 16; ++n)
            base[n] = row(n, quint8(n * 8 + 1), quint8(n * 8 + 2), quint8(n * 8 + 3), quint8(n * 8 + 4));
        base[13][4] = diagnosis ? 0x11 : 0x01;  // the mode byte: diagnosis page 0, or data mode
        const DecodedCycle decodedBase = decodeAll(base, diagnosis);
        for (int n = 0; n < 16; ++n) {
            for (int byte = 1; byte <= 4; ++byte) {
                for (int bit = 0; bit < 8; ++bit) {
                    SCOPED_TRACE(testing::Message() << (diagnosis ? "diagnosis" : "data") << " mode, block " << n
                                                    << " byte " << byte << " bit " << bit);
                    LSBlockMatrix flipped = base;
                    flipped[n][byte] ^= quint8(1u << bit);
                    const bool read = !same(decodeAll(flipped, diagnosis), decodedBase);
                    DeliveryCheck check;
                    check.take(base, 0);
                    check.take(base, 0);
                    const LSBlockMatrix taken = check.take(flipped, 0);
                    const bool takenAsCame = taken[n] == flipped[n];
                    if (!read) {
                        ++unread;
                        EXPECT_TRUE(takenAsCame) << "a bit nobody reads";
                        EXPECT_EQ(taken[0][0], base[0][0]) << "the rest of the cycle is taken";
                        continue;
                    }
                    const bool fastByte = !diagnosis && std::find(fast.begin(), fast.end(), std::make_pair(n, byte)) != fast.end();
                    EXPECT_EQ(takenAsCame, fastByte);
                }
            }
        }
    }
    EXPECT_GT(unread, 0);
}

} // namespace

// After the link restarted, the unit behind it may be another: no cycle is taken until blocks 14
// and 15 came again and agree with the ones taken; another unit's are taken once two agree, and
// the cycle that identifies the unit carries both blocks, wherever they came since the restart.
TEST(DeliveryCheck, AfterARestartNothingIsTakenUntilTheUnitIsIdentifiedAgain)
{
    const LSBlockRow current = row(0, 5, 0, 6, 0);
    const LSBlockRow serialA = row(14, 0x11, 0x11, 0x11, 0x05);
    const LSBlockRow typeA = row(15, 0x12, 0x49, 0, 0);
    const LSBlockRow serialD = row(14, 0x44, 0x44, 0x44, 0x02);
    const LSBlockRow typeD = row(15, 0x08, 0x49, 0, 0);
    const LSBlockMatrix plain = with({current});
    struct Case {
        const char* what;
        std::vector<LSBlockMatrix> cycles;  // after the restart
        int firstTaken;                     // the first cycle whose current is taken, -1: none
        LSBlockRow serial, type;            // the identification it carries
    };
    const Case cases[] = {
        {"the same unit, identified in its first cycle", {with({current, serialA, typeA}), plain}, 0, serialA, typeA},
        {"another unit, its identification after cycles without it",
         {plain, plain, with({current, serialD, typeD}), plain, with({current, serialD, typeD}), plain}, 4, serialD, typeD},
        {"the same unit, blocks 14 and 15 in two cycles", {plain, with({current, serialA}), plain, with({current, typeA}), plain}, 3,
         serialA, typeA},
        {"the same type, another serial number", {with({current, serialD, typeA}), with({current, serialD, typeA})}, 1, serialD, typeA},
        {"no identification at all", {plain, plain, plain}, -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeliveryCheck check;
        for (int i = 0; i < 2; ++i)
            check.take(with({current, serialA, typeA}), 0);
        ASSERT_EQ(check.take(plain, 0)[0], current);
        check.awaitIdentification();
        EXPECT_TRUE(check.awaitingIdentification());
        for (std::size_t k = 0; k < c.cycles.size(); ++k) {
            SCOPED_TRACE(k);
            const LSBlockMatrix out = check.take(c.cycles[k], 0);
            const bool expected = c.firstTaken >= 0 && int(k) >= c.firstTaken;
            EXPECT_EQ(out[0][0] != 0, expected);
            if (int(k) == c.firstTaken) {
                EXPECT_EQ(out[14], c.serial);
                EXPECT_EQ(out[15], c.type);
            }
        }
        EXPECT_EQ(check.awaitingIdentification(), c.firstTaken < 0);
    }

    // A new mode or page requested meanwhile does not end the wait; a new link does.
    DeliveryCheck check;
    for (int i = 0; i < 2; ++i)
        check.take(with({current, serialA, typeA}), 0);
    check.awaitIdentification();
    check.forget();
    EXPECT_EQ(check.take(plain, 0)[0][0], 0);
    check.reset();
    EXPECT_EQ(check.take(plain, 0)[0], current);
}

// The unit before a restart is the one last identified, whatever was forgotten since (a new mode
// or page requested: the rows taken go, the unit stays). The same unit identified again after a
// restart that followed a page change was taken for another one, and all read of it went.
TEST(DeliveryCheck, TheUnitBeforeARestartIsTheOneLastIdentifiedThroughAPageChange)
{
    const LSBlockRow current = row(0, 5, 0, 6, 0);
    const LSBlockRow serialA = row(14, 0x11, 0x11, 0x11, 0x05);
    const LSBlockRow typeA = row(15, 0x12, 0x49, 0, 0);
    const LSBlockRow serialD = row(14, 0x44, 0x44, 0x44, 0x02);
    struct Case {
        const char* what;
        bool pageChanged;   // a new mode or page requested before the restart
        LSBlockRow serial;  // the unit after it
        bool another;
    };
    const Case cases[] = {
        {"the same unit", false, serialA, false},
        {"the same unit, a page changed before the restart", true, serialA, false},
        {"another unit", false, serialD, true},
        {"another unit, a page changed before the restart", true, serialD, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeliveryCheck check;
        for (int i = 0; i < 2; ++i)
            check.take(with({current, serialA, typeA}), 0);
        if (c.pageChanged)
            check.forget();
        check.awaitIdentification();
        bool another = false;
        for (int i = 0; i < 3 && check.awaitingIdentification(); ++i) {
            check.take(with({current, c.serial, typeA}), 0);
            another = another || check.identifiedAnother();
        }
        EXPECT_FALSE(check.awaitingIdentification());
        EXPECT_EQ(another, c.another);
    }
}

// No clock is taken of a block 10 the unit never sent: two cycles that bring block 9 alone (block
// 10 lost at the start of the link, or sent less often) gave the clock the minutes and seconds 0.
// A unit that never sends block 9 has its clock taken of its block 10.
TEST(DeliveryCheck, NoClockIsTakenOfABlock10TheUnitNeverSent)
{
    const LSBlockRow date = row(9, 26, 12, 17, 9);
    const auto time = [](int second) { return row(10, 30, quint8(second), 0, 0); };
    struct Case {
        const char* what;
        std::vector<LSBlockMatrix> cycles;  // one a second
        bool taken;
    };
    const Case cases[] = {
        {"block 9 alone", {with({date}), with({date}), with({date})}, false},
        {"block 9 alone, then block 10", {with({date}), with({date}), with({date, time(2)}), with({date, time(3)})}, true},
        {"block 10 alone", {with({time(0)}), with({time(1)}), with({time(2)})}, true},
        {"both", {with({date, time(0)}), with({date, time(1)})}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeliveryCheck check;
        for (std::size_t i = 0; i < c.cycles.size(); ++i)
            check.take(c.cycles[i], qint64(i) * 1000);
        EXPECT_EQ(check.clockTaken(), c.taken);
    }
}

// The unit's clock at its own pace, its seconds running on between cycles (one a second, three a
// second, a slow unit's one in 3.2 s), over midnight at a year's end. Every pair of data bytes of
// block 9 or 10 changed by the same bits in one cycle (which the block's check byte cannot see):
// the clock the data layer holds (the rows of blocks 9 and 10 taken) is always one the unit sent
// in one cycle; from the second cycle on it is the latest cycle's, but for the damaged cycle and,
// where a status byte was changed beside the clock, the one after it (its status changes back).
TEST(DeliveryCheck, AClockChangedInPlaceOnTheLineIsNeverTaken)
{
    const QDateTime start(QDate(2026, 12, 31), QTime(23, 59, 58), Qt::UTC);
    const auto clockRows = [](const QDateTime& t) {
        return std::make_pair(row(9, quint8(t.date().year() - 2000), quint8(t.date().month()), quint8(t.date().day()),
                                  quint8(t.time().hour())),
                              row(10, quint8(t.time().minute()), quint8(t.time().second()), 0, 0));
    };
    const int lagMs[] = {40, 160, 0, 90};
    constexpr int kCycles = 7;
    constexpr int kDamaged = 3;
    for (int paceMs : {1000, 333, 3200}) {
        for (int block : {9, 10}) {
            for (int first = 1; first <= 4; ++first) {
                for (int second = first + 1; second <= 4; ++second) {
                    for (int bits = 1; bits <= 255; ++bits) {
                        SCOPED_TRACE(testing::Message() << "every " << paceMs << " ms, block " << block << " bytes " << first
                                                        << " and " << second << " changed by " << bits);
                        const bool status = block == 10 && second >= 3;
                        DeliveryCheck check;
                        std::vector<std::pair<LSBlockRow, LSBlockRow>> sent;
                        LSBlockRow date{}, time{};  // as held: the rows last taken
                        for (int i = 0; i < kCycles; ++i) {
                            const QDateTime unit = start.addMSecs(qint64(i) * paceMs);
                            auto [r9, r10] = clockRows(unit.addMSecs(-unit.time().msec()));
                            sent.push_back({r9, r10});
                            if (i == kDamaged) {
                                LSBlockRow& r = block == 9 ? r9 : r10;
                                r[first] = quint8(r[first] ^ bits);
                                r[second] = quint8(r[second] ^ bits);
                            }
                            const LSBlockMatrix out = check.take(with({r9, r10}), qint64(i) * paceMs + lagMs[i % 4]);
                            // Block 10 goes up with its status before a clock was taken; the data
                            // layer holds a clock of the rows only once one was.
                            if (out[9][0] != 0 && check.clockTaken())
                                date = out[9];
                            if (out[10][0] != 0 && check.clockTaken())
                                time = {out[10][0], out[10][1], out[10][2], 0, 0};
                            if (i == 0) {
                                EXPECT_FALSE(check.clockTaken()) << "a first delivery alone";
                                EXPECT_EQ(date[0] | time[0], 0) << "a first delivery alone";
                                continue;
                            }
                            const std::pair<LSBlockRow, LSBlockRow> held{date, time};
                            EXPECT_NE(std::find(sent.begin(), sent.end(), held), sent.end())
                                << "cycle " << i << ": " << LSBlockProtocol::rowText(date).toStdString() << " "
                                << LSBlockProtocol::rowText(time).toStdString();
                            if (i != kDamaged && !(status && i == kDamaged + 1)) {
                                EXPECT_EQ(held, sent[std::size_t(i)]) << "cycle " << i;
                            }
                        }
                    }
                }
            }
        }
    }
}
