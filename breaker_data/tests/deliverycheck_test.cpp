// Which delivered rows the data layer takes: what changes rarely from a second delivery that
// agrees, currents and status as they come, nothing of a cycle whose mode, page or unit is new.

#include "breaker_data/deliverycheck.h"

#include <gtest/gtest.h>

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
        out.push_back(check.take(m)[block]);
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
    for (int b : {3, 4, 9, 12, 13, 14, 15})
        EXPECT_EQ(DeliveryCheck::rareBytes(b, false), 0x1E) << b;
    for (int b : {0, 1, 5, 6, 7, 8, 10, 11})
        EXPECT_EQ(DeliveryCheck::rareBytes(b, false), 0) << b;
    EXPECT_EQ(DeliveryCheck::rareBytes(2, false), 0x06) << "the variant number; the earth-fault current is live";
    for (int b = 0; b < 16; ++b)
        EXPECT_EQ(DeliveryCheck::rareBytes(b, true), 0x1E) << "diagnosis records " << b;
}

// Block 2 carries the variant number (rare) and the earth-fault current (live): the current is
// taken as it comes once the variant number has been taken, beside the variant number taken.
TEST(DeliveryCheck, ABlockOfBothKindsTakesItsLiveBytesBesideTheRareOnesTaken)
{
    DeliveryCheck check;
    EXPECT_EQ(check.take(with({row(2, 7, 1, 10, 0)}))[2][0], 0) << "no variant number taken yet";
    EXPECT_EQ(check.take(with({row(2, 7, 1, 11, 0)}))[2], row(2, 7, 1, 11, 0));
    EXPECT_EQ(check.take(with({row(2, 6, 1, 12, 0)}))[2], row(2, 7, 1, 12, 0)) << "changed in place: the one taken";
    EXPECT_EQ(check.take(with({row(2, 7, 1, 13, 0)}))[2], row(2, 7, 1, 13, 0));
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
        const LSBlockMatrix t = check.take(m);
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
    EXPECT_EQ(fresh.take(with({row(0, 5)}))[0], row(0, 5));
    // Forgotten: the next delivery is a first one again.
    check.forget();
    EXPECT_EQ(takenBlocks(cycle(0x30, 4)), std::vector<int>{});
}

} // namespace
