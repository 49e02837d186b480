// The block protocol driven directly, byte by byte and in arbitrary splits, without port or timer.

#include "breaker_link/lsblockprotocol.h"

#include <gtest/gtest.h>

#include <QList>
#include <QScopeGuard>
#include <QStringList>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

struct FakeHost : LSBlockProtocol::Host {
    LSBlockProtocol* protocol = nullptr;
    QByteArray sent;
    QList<int> watchdog;
    int reinits = 0;
    QList<LSBlockProtocol::Dropped> dropped;
    QList<LSBlockMatrix> cycles;
    int commandAcks = 0;
    int updateAcks = 0;
    bool tracing = false;
    QStringList traces;
    QStringList tracesSenden;
    std::function<void()> onCycle;

    void sendByte(quint8 b) override { sent.append(char(b)); }
    void restartWatchdog(int ms) override { watchdog << ms; }
    void reinitialise(int) override
    {
        ++reinits;
        dropped << protocol->resetLink();
        protocol->clearReceiveBuffers();
    }
    void cycleEnd(LSBlockMatrix& data) override
    {
        cycles << data;
        if (onCycle)
            onCycle();
    }
    void commandAcknowledged() override { ++commandAcks; }
    void updateAcknowledged() override { ++updateAcks; }
    bool traceWanted() const override { return tracing; }
    bool traceSendenWanted() const override { return tracing; }
    void trace(const QString& line) override { traces << line; }
    void traceSenden(const QString& line) override { tracesSenden << line; }
};

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int x : list)
        b.append(char(x));
    return b;
}

class BlockProtocolTest : public ::testing::Test {
protected:
    FakeHost host;
    LSBlockProtocol proto{host};

    void SetUp() override { host.protocol = &proto; }

    void connect() { ASSERT_EQ(proto.processInput(bytes({0x01, 0x0A})), bytes({0x07, 0x0A})); }

    // Sends one block as the trip unit would (the check computed from the answers); returns the
    // six answers and the page header that was answered.
    QByteArray block(int number, std::array<quint8, 4> data = {1, 2, 3, 4}, bool badCheck = false)
    {
        const quint8 header = quint8(0x80 | number);
        QByteArray answers = proto.processInput(bytes({header, data[0], data[1], data[2], data[3]}));
        quint8 check = header ^ data[0] ^ data[1] ^ data[2] ^ data[3];
        for (char a : answers)
            check ^= quint8(a);
        if (badCheck)
            check ^= 0x5A;
        answers += proto.processInput(QByteArray(1, char(check)));
        return answers;
    }

    // Blocks 0 to 15 and the cycle end.
    void wholeCycle(quint8 fill = 0)
    {
        for (int n = 0; n < 16; ++n)
            block(n, {quint8(n), fill, 0, 0});
        proto.processInput(bytes({0x3F}));
    }

    // Runs blocks until a block start would fall on page 0 again; returns the pages answered.
    QList<int> rotation()
    {
        QList<int> pages;
        do {
            pages << proto.page();
            block(pages.size() % 16);
        } while (proto.page() != 0);
        return pages;
    }

    LSPageMatrix pagesWith(quint8 fill, quint8 marker)
    {
        LSPageMatrix m{};
        for (int p = 0; p < 8; ++p)
            m[p] = {quint8(0x10 + p), fill, quint8(fill + 1), quint8(fill + 2), quint8(fill + 3)};
        m[7][4] = marker;
        return m;
    }
};

TEST_F(BlockProtocolTest, HandshakeSequences)
{
    struct Case {
        const char* name;
        QByteArray input;
        QByteArray answers;
        int state;
        int reinits;
    };
    QByteArray tenRepeats = bytes({0x01}) + QByteArray(10, 0x01) + bytes({0x0A});
    QByteArray elevenRepeats = bytes({0x01}) + QByteArray(11, 0x01);
    const std::vector<Case> cases = {
        {"connect", bytes({0x01}), bytes({0x07}), 1, 0},
        {"connect and start", bytes({0x01, 0x0A}), bytes({0x07, 0x0A}), 2, 0},
        {"noise before connect is ignored", bytes({0x55, 0x0A, 0x3F, 0x01, 0x0A}), bytes({0x07, 0x0A}), 2, 0},
        {"ten repeats tolerated", tenRepeats, bytes({0x07, 0x0A}), 2, 0},
        {"eleventh repeat re-initialises", elevenRepeats, bytes({0x07}), 0, 1},
        {"other byte in handshake re-initialises", bytes({0x01, 0x55}), bytes({0x07}), 0, 1},
    };
    for (const Case& c : cases) {
        FakeHost h;
        LSBlockProtocol p(h);
        h.protocol = &p;
        EXPECT_EQ(p.processInput(c.input).toHex(), c.answers.toHex()) << c.name;
        EXPECT_EQ(p.state(), c.state) << c.name;
        EXPECT_EQ(h.reinits, c.reinits) << c.name;
    }
}

TEST_F(BlockProtocolTest, BlockIsAnsweredWithPageAndCheckIsEchoedOrRefused)
{
    connect();
    // Header 0x13, data 1 2 3 4 on page 0: 0x13^1^2^3^4^0x10 = 0x07.
    EXPECT_EQ(proto.processInput(bytes({0x13, 1, 2, 3, 4, 0x07})).toHex(), bytes({0x10, 0, 0, 0, 0, 0x07}).toHex());
    EXPECT_TRUE(proto.blockHeld());
    EXPECT_EQ(proto.page(), 1);
    // Stored in row 3 once the next block shows the bytes were in step: 0x14 9 9 9 9 on page 1
    // checks 0x14 ^ 0x11 = 0x05.
    EXPECT_EQ(proto.processInput(bytes({0x14, 9, 9, 9, 9, 0x05})).toHex(), bytes({0x11, 0, 0, 0, 0, 0x05}).toHex());
    EXPECT_EQ(proto.cycleData()[3], (LSBlockRow{0x13, 1, 2, 3, 4}));

    // A wrong check byte: no echo, nothing stored, the watchdog covers a silent trip unit.
    host.watchdog.clear();
    EXPECT_EQ(proto.processInput(bytes({0x15, 9, 9, 9, 9, 0x00})).toHex(), bytes({0x12, 0, 0, 0, 0}).toHex());
    EXPECT_FALSE(proto.blockHeld());
    EXPECT_EQ(proto.cycleData()[5], (LSBlockRow{0, 0, 0, 0, 0}));
    EXPECT_EQ(proto.cycleData()[4][0], 0) << "next to the damage";
    EXPECT_EQ(host.watchdog, QList<int>{500});
    EXPECT_EQ(proto.page(), 2);
    EXPECT_EQ(proto.byteIndex(), 0);
}

TEST_F(BlockProtocolTest, SplitInputGivesTheSameAnswersAndCycles)
{
    // A handshake, 16 blocks (one with a bad check), a cycle end, then two more blocks.
    QByteArray input = bytes({0x01, 0x0A});
    {
        FakeHost h;
        LSBlockProtocol p(h);
        h.protocol = &p;
        p.processInput(input);
        for (int n = 0; n < 18; ++n) {
            if (n == 16) {
                input += bytes({0x3F});
                p.processInput(bytes({0x3F}));
                continue;
            }
            const quint8 header = quint8(0x40 | (n % 16));
            const QByteArray first = bytes({header, n, n + 1, 0xFF, 0});
            const QByteArray answers = p.processInput(first);
            quint8 check = 0;
            for (char c : first + answers)
                check ^= quint8(c);
            if (n == 7)
                check ^= 1;
            input += first + QByteArray(1, char(check));
            p.processInput(QByteArray(1, char(check)));
        }
    }

    QByteArray reference;
    LSBlockMatrix referenceCycle{};
    LSBlockMatrix referenceData{};
    for (int chunk : {0, 1, 2, 5, 6, 7, 13}) {
        FakeHost h;
        LSBlockProtocol p(h);
        h.protocol = &p;
        QByteArray out;
        if (chunk == 0) {
            out = p.processInput(input);
        } else {
            for (int i = 0; i < input.size(); i += chunk)
                out += p.processInput(input.mid(i, chunk));
        }
        ASSERT_EQ(h.cycles.size(), 1) << "chunk " << chunk;
        EXPECT_EQ(h.sent, out);
        if (chunk == 0) {
            reference = out;
            referenceCycle = h.cycles[0];
            referenceData = p.cycleData();
            // The block with the bad check goes not up, nor do its neighbours, nor the first two
            // blocks that pass after it: the bytes may have been out of step there.
            for (int n : {6, 7, 8, 9})
                EXPECT_EQ(referenceCycle[n][0], 0) << "block " << n;
            EXPECT_EQ(referenceCycle[5], (LSBlockRow{0x45, 5, 6, 0xFF, 0}));
            EXPECT_EQ(referenceCycle[10], (LSBlockRow{0x4A, 10, 11, 0xFF, 0}));
            // After the cycle end: block 1 waits for what comes after it.
            EXPECT_EQ(referenceData[1][0], 0);
            EXPECT_TRUE(p.blockHeld());
            continue;
        }
        EXPECT_EQ(out.toHex(), reference.toHex()) << "chunk " << chunk;
        EXPECT_EQ(h.cycles[0], referenceCycle) << "chunk " << chunk;
        EXPECT_EQ(p.cycleData(), referenceData) << "chunk " << chunk;
    }
}

TEST_F(BlockProtocolTest, PagesRotateAndParameterPagesGoOnceAfterMarker)
{
    connect();
    EXPECT_EQ(rotation(), (QList<int>{0, 1, 2, 5, 6, 7}));

    LSPageMatrix pages = pagesWith(0x20, 99);
    proto.handOver(pages);
    EXPECT_EQ(pages[7][4], 0) << "the marker is consumed in the caller's matrix";
    EXPECT_TRUE(proto.parameterPagesRequested());

    // The pages are taken over at the next block start on page 0 and answered from then on.
    const QByteArray first = block(0);
    EXPECT_EQ(first.left(5).toHex(), bytes({0x10, 0x20, 0x21, 0x22, 0x23}).toHex());
    EXPECT_EQ(rotation(), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    // Only once: the next rotation is normal again (after the update end).
    EXPECT_EQ(proto.processInput(bytes({0x81})), bytes({0x3F}));
    EXPECT_EQ(proto.processInput(bytes({0x30})), QByteArray());
    EXPECT_EQ(host.updateAcks, 1);
    EXPECT_EQ(rotation(), (QList<int>{0, 1, 2, 5, 6, 7}));
    EXPECT_EQ(host.updateAcks, 1);
}

TEST_F(BlockProtocolTest, ParameterPagesAreSentFromTheHandOverThatAskedForThem)
{
    connect();
    // An update without the marker is on the wire.
    LSPageMatrix older = pagesWith(0x40, 0);
    proto.handOver(older);
    block(0);
    ASSERT_EQ(proto.page(), 1);
    // New settings with the marker arrive mid-rotation: they wait for the next page 0.
    LSPageMatrix newer = pagesWith(0x60, 99);
    proto.handOver(newer);
    EXPECT_TRUE(proto.parameterPagesRequested());
    EXPECT_EQ(rotation(), (QList<int>{1, 2, 5, 6, 7})) << "the older pages 3 and 4 must not go out";
    // The older update ends first; then the new pages are taken over at page 0 and pages 3 and 4
    // carry the new settings.
    EXPECT_EQ(proto.processInput(bytes({0x80})), bytes({0x3F}));
    EXPECT_EQ(proto.processInput(bytes({0x30})), QByteArray());
    EXPECT_EQ(block(0).left(5).toHex(), bytes({0x10, 0x60, 0x61, 0x62, 0x63}).toHex());
    block(1);
    block(2);
    ASSERT_EQ(proto.page(), 3);
    EXPECT_EQ(block(3).left(5).toHex(), bytes({0x13, 0x60, 0x61, 0x62, 0x63}).toHex());
    EXPECT_EQ(block(4).left(5).toHex(), bytes({0x14, 0x60, 0x61, 0x62, 0x63}).toHex());
    EXPECT_FALSE(proto.parameterPagesRequested());
}

TEST_F(BlockProtocolTest, SettingsSentButNeverConfirmedAreReportedAtReset)
{
    struct Case { const char* what; bool acknowledge; bool expectLost; };
    const Case cases[] = {
        {"re-initialised while the update end waits", false, true},
        {"re-initialised after the trip unit confirmed", true, false},
    };
    for (const Case& c : cases) {
        FakeHost h;
        LSBlockProtocol p{h};
        h.protocol = &p;
        ASSERT_EQ(p.processInput(bytes({0x01, 0x0A})), bytes({0x07, 0x0A}));
        LSPageMatrix pages = pagesWith(0x60, 99);
        p.handOver(pages);
        // One rotation with pages 3 and 4 on the wire.
        int n = 0;
        do {
            const quint8 header = quint8(0x80 | (n++ % 16));
            QByteArray a = p.processInput(bytes({header, 1, 2, 3, 4}));
            quint8 check = header ^ 1 ^ 2 ^ 3 ^ 4;
            for (char x : a)
                check ^= quint8(x);
            p.processInput(QByteArray(1, char(check)));
        } while (p.page() != 0);
        if (c.acknowledge) {
            ASSERT_EQ(p.processInput(bytes({0x80})), bytes({0x3F}));
            p.processInput(bytes({0x30}));
        }
        EXPECT_EQ(p.resetLink().settingsLost, c.expectLost) << c.what;
        EXPECT_FALSE(p.resetLink().settingsLost) << c.what << ": reported once";
    }
}

TEST_F(BlockProtocolTest, UpdateEndGoesOutOneRotationAfterTakeOver)
{
    connect();
    block(0);  // page 0 passes before the hand-over
    LSPageMatrix pages = pagesWith(0x40, 0);
    proto.handOver(pages);
    EXPECT_EQ(rotation(), (QList<int>{1, 2, 5, 6, 7}));
    EXPECT_FALSE(proto.updateEndPending()) << "nothing taken over yet";
    EXPECT_EQ(rotation(), (QList<int>{0, 1, 2, 5, 6, 7}));
    EXPECT_TRUE(proto.updateEndPending());
    // Second block start on page 0 after the hand-over: "?" in place of the header.
    EXPECT_EQ(proto.processInput(bytes({0x85})), bytes({0x3F}));
    EXPECT_EQ(proto.state(), LSBlockProtocol::WaitAck);
    EXPECT_EQ(proto.processInput(bytes({0x30})), QByteArray());
    EXPECT_EQ(host.updateAcks, 1);
    EXPECT_EQ(host.commandAcks, 0);
    // The abandoned block starts again, with the page header.
    EXPECT_EQ(block(5).left(1), bytes({0x10}));
}

TEST_F(BlockProtocolTest, AcknowledgementIsBookedToWhatWasSent)
{
    connect();
    LSPageMatrix pages = pagesWith(0x40, 0);
    proto.handOver(pages);
    rotation();  // takes the pages over; the update end is now pending
    ASSERT_TRUE(proto.updateEndPending());
    proto.queueCommand(0x35);

    // Command first: its "0" is a command acknowledgement, the update end still waits.
    EXPECT_EQ(proto.processInput(bytes({0x80})), bytes({0x35}));
    EXPECT_EQ(proto.processInput(bytes({0x30})), QByteArray());
    EXPECT_EQ(host.commandAcks, 1);
    EXPECT_EQ(host.updateAcks, 0);
    EXPECT_TRUE(proto.updateEndPending());
    EXPECT_FALSE(proto.commandPending());

    // The next block start on page 0 sends the update end, not the command again.
    EXPECT_EQ(proto.processInput(bytes({0x80})), bytes({0x3F}));
    EXPECT_EQ(proto.processInput(bytes({0x30})), QByteArray());
    EXPECT_EQ(host.commandAcks, 1);
    EXPECT_EQ(host.updateAcks, 1);
    EXPECT_EQ(host.sent.count(char(0x35)), 1);
}

TEST_F(BlockProtocolTest, CommandWaitsForABlockStartOnPageZero)
{
    connect();
    block(0);
    ASSERT_EQ(proto.page(), 1);
    proto.queueCommand(0x35);
    // The blocks of the other pages are answered with their own headers meanwhile.
    QByteArray headers;
    do {
        headers += block(proto.page()).left(1);
    } while (proto.page() != 0);
    EXPECT_EQ(headers.toHex(), bytes({0x11, 0x12, 0x15, 0x16, 0x17}).toHex());
    EXPECT_EQ(host.cycles.size() + host.reinits, 0);
    EXPECT_TRUE(proto.commandPending());
    EXPECT_EQ(proto.processInput(bytes({0x80})), bytes({0x35}));
    EXPECT_EQ(proto.state(), LSBlockProtocol::WaitAck);
}

TEST_F(BlockProtocolTest, CommandQueuedWhileAnotherWaitsIsNotLost)
{
    connect();
    proto.queueCommand(0x28);
    EXPECT_EQ(proto.processInput(bytes({0x80})), bytes({0x28}));
    proto.queueCommand(0x35);  // arrives while 0x28 waits for its acknowledgement
    EXPECT_EQ(proto.processInput(bytes({0x30})), QByteArray());
    EXPECT_EQ(host.commandAcks, 1);
    EXPECT_TRUE(proto.commandPending());
    EXPECT_EQ(proto.processInput(bytes({0x80})), bytes({0x35}));
}

TEST_F(BlockProtocolTest, RefusalsAreCountedPerPendingCommand)
{
    connect();
    // Three refusals of each of several commands, each finally acknowledged: no re-initialisation.
    for (quint8 command : {0x35, 0x28, 0x2A}) {
        proto.queueCommand(command);
        for (int refusal = 0; refusal < 3; ++refusal) {
            EXPECT_EQ(proto.processInput(bytes({0x80})), QByteArray(1, char(command)));
            // The refusal is consumed, not taken as a block header.
            EXPECT_EQ(proto.processInput(bytes({0x15})), QByteArray());
            EXPECT_TRUE(proto.commandPending());
        }
        EXPECT_EQ(proto.processInput(bytes({0x80})), QByteArray(1, char(command)));
        EXPECT_EQ(proto.processInput(bytes({0x30})), QByteArray());
    }
    EXPECT_EQ(host.reinits, 0);
    EXPECT_EQ(host.commandAcks, 3);

    // The fourth refusal of one command re-initialises and reports the dropped command.
    proto.queueCommand(0x35);
    for (int refusal = 0; refusal < 4; ++refusal) {
        proto.processInput(bytes({0x80}));
        proto.processInput(bytes({0x15}));
    }
    EXPECT_EQ(host.reinits, 1);
    ASSERT_EQ(host.dropped.size(), 1);
    EXPECT_TRUE(host.dropped[0].command);
    EXPECT_EQ(host.dropped[0].commandByte, 0x35);
    EXPECT_FALSE(host.dropped[0].updateRefused);
    EXPECT_EQ(proto.state(), LSBlockProtocol::WaitConnect);
}

TEST_F(BlockProtocolTest, UpdateEndRefusedTooOftenIsReported)
{
    connect();
    // The first update is refused three times, then acknowledged; its refusals do not count
    // against the next one.
    for (int update = 0; update < 2; ++update) {
        LSPageMatrix pages = pagesWith(quint8(0x40 + update), 0);
        proto.handOver(pages);
        rotation();
        for (int refusal = 0; refusal < 3; ++refusal) {
            ASSERT_EQ(proto.processInput(bytes({0x80})), bytes({0x3F}));
            proto.processInput(bytes({0x15}));
        }
        EXPECT_EQ(host.reinits, 0) << "update " << update;
        if (update == 0) {
            ASSERT_EQ(proto.processInput(bytes({0x80})), bytes({0x3F}));
            proto.processInput(bytes({0x30}));
            EXPECT_EQ(host.updateAcks, 1);
        }
    }
    // The fourth refusal of the second update re-initialises and is reported.
    ASSERT_EQ(proto.processInput(bytes({0x80})), bytes({0x3F}));
    proto.processInput(bytes({0x15}));
    EXPECT_EQ(host.reinits, 1);
    ASSERT_EQ(host.dropped.size(), 1);
    EXPECT_TRUE(host.dropped[0].updateRefused);
    EXPECT_FALSE(host.dropped[0].command);
}

// A cycle delivers every row, header 0 for the blocks that did not come whole. Which blocks a
// unit sends, and in which order, is its own: every block that came whole goes up.
TEST_F(BlockProtocolTest, CycleEndDeliversRowsWithHeaderZeroForMissingBlocks)
{
    connect();
    const auto cycle = [&](std::initializer_list<int> blocks, quint8 fill) {
        for (int n : blocks)
            block(n, {quint8(n), fill, 0, 0});
        EXPECT_EQ(proto.processInput(bytes({0x3F})), bytes({0x30}));
        return host.cycles.last();
    };
    LSBlockMatrix c = cycle({0, 1, 2, 3}, 1);
    EXPECT_EQ(c[2], (LSBlockRow{0x82, 2, 1, 0, 0}));
    EXPECT_EQ(c[3], (LSBlockRow{0x83, 3, 1, 0, 0}));
    EXPECT_EQ(c[4][0], 0);

    // Block 2 left out: header 0, its old data kept; the blocks beside it go up.
    c = cycle({0, 1, 3}, 3);
    EXPECT_EQ(c[0], (LSBlockRow{0x80, 0, 3, 0, 0}));
    EXPECT_EQ(c[1], (LSBlockRow{0x81, 1, 3, 0, 0}));
    EXPECT_EQ(c[2], (LSBlockRow{0, 2, 1, 0, 0})) << "header 0, its old data kept";
    EXPECT_EQ(c[3], (LSBlockRow{0x83, 3, 3, 0, 0}));

    // Another order, and a block twice: each goes up, the later of the two in its row.
    c = cycle({15, 14, 3, 0, 3}, 4);
    for (int n : {0, 3, 14, 15})
        EXPECT_EQ(c[n], (LSBlockRow{quint8(0x80 | n), quint8(n), 4, 0, 0})) << "block " << n;
    EXPECT_EQ(c[1][0], 0);
    const int page = proto.page();
    proto.processInput(bytes({0x3F}));
    EXPECT_EQ(proto.page(), page) << "the cycle end does not move the page";

    // A command takes the place of block 0's header; the unit gives that block up.
    while (proto.page() != 0)
        block(8);
    proto.processInput(bytes({0x3F}));
    proto.queueCommand(0x35);
    ASSERT_EQ(proto.processInput(bytes({0x80})), bytes({0x35}));
    proto.processInput(bytes({0x30}));
    for (int n = 1; n < 16; ++n)
        block(n, {9, 9, 9, 9});
    proto.processInput(bytes({0x3F}));
    EXPECT_EQ(host.cycles.last()[1], (LSBlockRow{0x81, 9, 9, 9, 9}));
    EXPECT_EQ(host.cycles.last()[0][0], 0);
}

TEST_F(BlockProtocolTest, CommandQueuedFromCycleHandlerGoesOutAtNextPageZeroStart)
{
    connect();
    host.onCycle = [&] { proto.queueCommand(0x26); };
    wholeCycle();
    while (proto.page() != 0)
        block(0);
    EXPECT_EQ(proto.processInput(bytes({0x80})), bytes({0x26}));
}

TEST_F(BlockProtocolTest, HandlerThrowingOutOfAStepLeavesTheProtocolUsable)
{
    connect();
    bool thrown = false;
    host.onCycle = [&] {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("handler failed");
        }
    };
    EXPECT_THROW(wholeCycle(), std::runtime_error);
    EXPECT_EQ(host.sent.right(1), bytes({0x30})) << "answered before the event";
    EXPECT_EQ(proto.byteIndex(), 0);
    wholeCycle();
    EXPECT_EQ(host.cycles.size(), 2);
}

TEST_F(BlockProtocolTest, SixConnectBytesAsABlockReinitialise)
{
    connect();
    EXPECT_EQ(proto.processInput(QByteArray(6, 0x01)).size(), 5);
    EXPECT_EQ(host.reinits, 1);
    EXPECT_EQ(proto.state(), LSBlockProtocol::WaitConnect);
    // The trip unit starts over.
    EXPECT_EQ(proto.processInput(bytes({0x01, 0x0A})), bytes({0x07, 0x0A}));
}

TEST_F(BlockProtocolTest, TraceTextsOnlyWhenWanted)
{
    connect();
    block(3, {1, 2, 3, 255});
    proto.processInput(bytes({0x3F}));
    EXPECT_TRUE(host.traces.isEmpty());
    EXPECT_TRUE(host.tracesSenden.isEmpty());

    host.tracing = true;
    proto.processInput(bytes({0x85}));
    EXPECT_EQ(host.traces.value(0), QStringLiteral("Byte= 85 Verbindungzustand = 2"));
    host.traces.clear();
    proto.processInput(bytes({1, 2, 3, 4}));
    quint8 check = 0x85 ^ 1 ^ 2 ^ 3 ^ 4 ^ 0x11;
    proto.processInput(QByteArray(1, char(check)));
    EXPECT_TRUE(host.traces.contains(QStringLiteral("RxBlock= 5 MyData = 133,1,2,3,4")));
}

TEST(BlockProtocolText, RowAndPageLines)
{
    EXPECT_EQ(LSBlockProtocol::rowText({0x83, 1, 2, 3, 255}), QStringLiteral("  131    1    2    3  255"));
    EXPECT_EQ(LSBlockProtocol::pageLineText({0x13, 1, 0x0A, 0, 0xFF}), QStringLiteral("Page3   1   A   0  FF"));
}

} // namespace

// The trip unit's side of the line, driven byte by byte: its checks cover its own bytes and the
// answers it got, as the trip unit's do. The rows it sends are fixed, so any row that goes up
// different from them was made on the line.
struct LineUnit {
    LSBlockProtocol& p;
    FakeHost& h;
    int refused = 0;

    // Byte 3 of every block (a test may choose another).
    static inline quint8 byte3 = 0x12;
    static LSBlockRow rowOf(int n) { return LSBlockRow{quint8(0x80 | n), quint8(n), quint8(2 * n), byte3, 0x34}; }
    static QByteArray wireOf(int n)
    {
        QByteArray w;
        for (quint8 x : rowOf(n))
            w.append(char(x));
        return w;
    }
    // One block as the unit sends it; damage changes its six bytes on their way.
    void send(int n, const std::function<QByteArray(QByteArray)>& damage = {})
    {
        const LSBlockRow r = rowOf(n);
        if (!damage) {
            // The check covers the answers as they came (new pages are taken over at a block start).
            quint8 check = 0;
            for (char x : wireOf(n) + p.processInput(wireOf(n)))
                check ^= quint8(x);
            p.processInput(QByteArray(1, char(check)));
            return;
        }
        quint8 check = r[0] ^ r[1] ^ r[2] ^ r[3] ^ r[4];
        for (int i = 0; i < 5; ++i)
            check ^= p.sendPages()[p.page()][i];
        QByteArray six = wireOf(n);
        six.append(char(check));
        p.processInput(damage ? damage(six) : six);
    }
    void cycle()
    {
        for (int n = 0; n < 16; ++n)
            send(n);
        p.processInput(bytes({0x3F}));
    }
    // The watchdog restarts the link; the unit starts over with the handshake.
    void restart()
    {
        h.reinitialise(500);
        p.processInput(bytes({0x01, 0x0A}));
    }
    // Every row that went up is the unit's own.
    void expectNoForeignRow(const std::string& what) const
    {
        for (qsizetype c = 0; c < h.cycles.size(); ++c)
            for (int n = 0; n < 16; ++n)
                if (h.cycles[c][n][0] != 0) {
                    EXPECT_EQ(h.cycles[c][n], rowOf(n)) << what << ", cycle " << c << ", block " << n;
                }
    }
};

struct RefusingHost : FakeHost {
    int refusedBlocks = 0;
    void blocksRefused(int count) override { refusedBlocks += count; }
};

// The program's protocol and the trip unit on one line, past the handshake.
struct LineRig {
    RefusingHost h;
    LSBlockProtocol p{h};
    LineUnit u{p, h};
    LineRig()
    {
        h.protocol = &p;
        p.processInput(bytes({0x01, 0x0A}));
    }
};

// One block of a cycle damaged on the line, or left out, sent twice or out of order. What keeps
// the bytes in step ends with the cycle end: the cycle goes up with every block that came whole,
// and without the damaged block and its neighbours (the block before it and the two that pass after
// it), in which the bytes may have been out of step.
// What puts the bytes out of step ends in the watchdog's restart, which cuts the cycle short, or
// in a cycle end the bytes happen to meet in step again: then the blocks before the damage go up.
// No row the line made goes up, and the whole cycles after it go up whole.
TEST(BlockProtocolCycles, ADamagedBlockAndItsNeighboursStayOutTheOthersGoUp)
{
    using Damage = std::function<void(LineUnit&)>;
    struct Case {
        std::string name;
        Damage damage;           // in place of block 8 of the second cycle
        std::set<int> missing;   // blocks missing from that cycle
        bool mayBeCutShort = false;  // the cycle may end with the watchdog's restart instead
    };
    // The damaged block, the block before it and the two blocks that pass after it.
    const std::set<int> neighbours{7, 8, 9, 10};
    std::vector<Case> cases;
    for (int pos = 0; pos < 6; ++pos) {
        for (int bit : {0, 3, 7})
            cases.push_back({"bit " + std::to_string(bit) + " of byte " + std::to_string(pos), [pos, bit](LineUnit& u) {
                                 u.send(8, [pos, bit](QByteArray b) { b[pos] = char(quint8(b[pos]) ^ (1 << bit)); return b; });
                             }, neighbours});
        cases.push_back({"byte " + std::to_string(pos) + " lost", [pos](LineUnit& u) { u.send(8, [pos](QByteArray b) { return b.remove(pos, 1); }); }, {}, true});
        cases.push_back({"0x5A after byte " + std::to_string(pos),
                         [pos](LineUnit& u) { u.send(8, [pos](QByteArray b) { return b.insert(pos + 1, char(0x5A)); }); }, {}, true});
        cases.push_back({"parity error at byte " + std::to_string(pos), [pos](LineUnit& u) {
                             QByteArray wire;
                             u.send(8, [&](QByteArray b) { wire = b; return b.left(pos); });
                             u.p.abandonBlock();
                             u.p.processInput(wire.mid(pos + 1));
                         }, {}, true});
    }
    // Blocks left out, sent twice or in another order are no damage: every block that came goes up.
    cases.push_back({"block 8 left out", [](LineUnit&) {}, {8}});
    cases.push_back({"block 7 again in place of 8", [](LineUnit& u) { u.send(7); }, {8}});
    cases.push_back({"block 8 twice", [](LineUnit& u) { u.send(8); u.send(8); }, {}});
    cases.push_back({"block 9 before 8", [](LineUnit& u) { u.send(9); u.send(8); }, {}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineRig rig;
        auto& [h, p, u] = rig;
        u.cycle();
        ASSERT_EQ(h.cycles.size(), 1) << "a whole cycle goes up";
        for (int n = 0; n < 8; ++n)
            u.send(n);
        c.damage(u);
        for (int n = 9; n < 16; ++n)
            u.send(n);
        p.processInput(bytes({0x3F}));
        const bool ended = p.state() == LSBlockProtocol::Blocks && p.byteIndex() == 0;
        if (!ended)
            u.restart();
        if (!c.mayBeCutShort) {
            ASSERT_EQ(h.cycles.size(), 2) << "the damaged cycle went up";
            for (int n = 0; n < 16; ++n)
                EXPECT_EQ(h.cycles[1][n][0] != 0, !c.missing.count(n)) << "block " << n;
        } else if (h.cycles.size() == 2) {
            for (int n = 0; n < 7; ++n)
                EXPECT_NE(h.cycles[1][n][0], 0) << "block " << n << " before the damage";
        }
        const qsizetype before = h.cycles.size();
        u.cycle();
        u.cycle();
        if (c.mayBeCutShort || c.missing.count(7)) {
            EXPECT_GE(h.refusedBlocks + h.reinits, 1) << "the damage was seen";
        } else {
            EXPECT_EQ(h.refusedBlocks + h.reinits, 0) << "no damage, no block refused";
        }
        ASSERT_EQ(h.cycles.size(), before + 2) << "whole cycles go up again";
        EXPECT_EQ(h.cycles.last(), h.cycles.first());
        u.expectNoForeignRow(c.name);
    }
}

// A command in place of a block header, acknowledged at once or after a refusal (it goes out
// again at the next block start on page 0): the trip unit begins that block again or gives it up.
// The block before the exchange goes up with the block after it; every block of the cycle but the
// ones given up goes up.
TEST(BlockProtocolCycles, ACommandInPlaceOfAHeaderCostsNoOtherBlock)
{
    for (bool unitRepeats : {true, false}) {
        for (const QList<quint8>& answers : {QList<quint8>{0x30}, QList<quint8>{0x15, 0x30}}) {
            SCOPED_TRACE(std::string(unitRepeats ? "the unit begins the block again" : "the unit gives the block up")
                         + (answers.size() == 1 ? ", acknowledged" : ", refused once"));
            FakeHost h;
            LSBlockProtocol p(h);
            h.protocol = &p;
            LineUnit u{p, h};
            p.processInput(bytes({0x01, 0x0A}));
            // Blocks 0 to 5 take pages 0, 1, 2, 5, 6, 7: block 6 begins on page 0.
            for (int n = 0; n < 6; ++n)
                u.send(n);
            ASSERT_EQ(p.page(), 0);
            p.queueCommand(0x35);
            int next = 6;
            std::set<int> givenUp;
            for (quint8 answer : answers) {
                ASSERT_EQ(p.processInput(QByteArray(1, char(LineUnit::rowOf(next)[0]))), bytes({0x35}));
                p.processInput(QByteArray(1, char(answer)));
                if (!unitRepeats)
                    givenUp.insert(next++);
            }
            for (int n = next; n < 16; ++n)
                u.send(n);
            p.processInput(bytes({0x3F}));
            ASSERT_EQ(h.cycles.size(), 1);
            EXPECT_EQ(h.commandAcks, 1);
            for (int n = 0; n < 16; ++n)
                EXPECT_EQ(h.cycles[0][n][0] != 0, !givenUp.count(n)) << "block " << n;
            u.expectNoForeignRow("command");
        }
    }
}

// A clean line, over many cycles: whatever order a unit sends its blocks in, whichever it leaves
// out from cycle to cycle, and whether it begins a block that a command or update end cut again or
// gives it up, every block that came whole goes up in its cycle and none is refused.
TEST(BlockProtocolCycles, OnACleanLineNoBlockIsRefusedWhateverOrderOrPattern)
{
    QList<int> ascending;
    for (int n = 0; n < 16; ++n)
        ascending << n;
    const auto without = [&](int left) {
        QList<int> blocks = ascending;
        blocks.removeOne(left);
        return blocks;
    };
    struct Case {
        const char* name;
        QList<QList<int>> cycles;  // taken in turn
        bool cutEveryCycle = false;  // an update end cuts a block of every cycle; the unit gives it up
    };
    const Case cases[] = {
        {"14 and 15 first, then 0 to 13", {{14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}},
        {"what changes fast first", {{0, 1, 2, 10, 11, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15}}},
        {"block 11 in every second cycle", {ascending, without(11)}},
        {"8 left out in one cycle, 9 in the next",
         {without(8), without(9)}},
        {"descending", {{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}}},
        {"the block cut by an update end given up", {ascending}, true},
        {"given up, in another order", {{14, 15, 0, 1, 2, 10, 11, 3, 4, 5, 6, 7, 8, 9, 12, 13}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineRig rig;
        auto& [h, p, u] = rig;
        int refusedBlocks = 0;
        for (int k = 0; k < 40; ++k) {
            const QList<int>& blocks = c.cycles[k % c.cycles.size()];
            if (c.cutEveryCycle) {
                LSPageMatrix pages{};
                for (int pg = 0; pg < 8; ++pg)
                    pages[pg] = {quint8(0x10 + pg), quint8(k), 0, 0, 0};
                p.handOver(pages);
            }
            std::set<int> sent;
            for (int n : blocks) {
                if (p.page() == 0 && (p.updateEndPending() || p.commandPending())) {
                    // The update end goes out in place of the header; the unit answers it and
                    // goes on with its next block.
                    ASSERT_EQ(p.processInput(QByteArray(1, char(LineUnit::rowOf(n)[0]))), bytes({0x3F}));
                    p.processInput(bytes({0x30}));
                    continue;
                }
                u.send(n);
                sent.insert(n);
            }
            p.processInput(bytes({0x3F}));
            ASSERT_EQ(h.cycles.size(), k + 1);
            for (int n = 0; n < 16; ++n)
                EXPECT_EQ(h.cycles.last()[n][0] != 0, sent.count(n) == 1) << "cycle " << k << ", block " << n;
            refusedBlocks = h.refusedBlocks;
        }
        EXPECT_EQ(refusedBlocks, 0);
        if (c.cutEveryCycle) {
            EXPECT_GE(h.updateAcks, 30) << "the updates were cut in";
        }
        u.expectNoForeignRow(c.name);
    }
}

// A byte of block N lost on the line: the trip unit waits for the answer in vain, gives the block
// up and begins the next ones, whose headers (answered with page bytes it takes for no page
// header) complete the program's six bytes. Told of the unit's silence in the block, the program
// refuses what those six make, whatever their check says; not told, some of them pass (with byte 3
// of the blocks 0x82, byte 4 of block 9 lost completes six that pass).
TEST(BlockProtocolCycles, AByteLostInABlockIsToldByTheUnitsSilence)
{
    LineUnit::byte3 = 0x82;
    const auto restore = qScopeGuard([] { LineUnit::byte3 = 0x12; });
    int foreignUntold = 0;
    for (bool told : {true, false}) {
        for (int lostBlock = 0; lostBlock <= 9; ++lostBlock) {
            for (int pos = 1; pos <= 4; ++pos) {
                SCOPED_TRACE("block " + std::to_string(lostBlock) + ", byte " + std::to_string(pos) + (told ? ", told" : ""));
                LineRig rig;
                auto& [h, p, u] = rig;
                u.cycle();
                for (int n = 0; n < lostBlock; ++n)
                    u.send(n);
                p.processInput(LineUnit::wireOf(lostBlock).left(pos));
                if (told)
                    p.unitPausedInBlock();
                const int next = lostBlock + 7 - pos;
                for (int n = lostBlock + 1; n < next; ++n)
                    p.processInput(LineUnit::wireOf(n).left(1));
                for (int n = next; n < 16; ++n)
                    u.send(n);
                p.processInput(bytes({0x3F}));
                u.cycle();
                ASSERT_EQ(h.cycles.size(), 3);
                for (int n = 0; n < 16; ++n) {
                    const bool foreign = h.cycles[1][n][0] != 0 && h.cycles[1][n] != LineUnit::rowOf(n);
                    if (told) {
                        EXPECT_FALSE(foreign) << "block " << n;
                    }
                    foreignUntold += foreign ? 1 : 0;
                }
                EXPECT_EQ(h.cycles[2], h.cycles[0]) << "the next cycle is whole";
            }
        }
    }
    EXPECT_GT(foreignUntold, 0) << "the cases hold sixes that pass their check";
}

// A unit that answers slowly pauses inside its blocks, within the reply watchdog's time: a pause
// beside blocks that pause too is its manner, and every block goes up. A unit that pauses in one
// block only, between blocks sent at its usual pace, shows what a unit that gave the block up
// after a lost byte shows: that block is refused, with the block before it and the block after it
// (the first that passes).
TEST(BlockProtocolCycles, AUnitThatPausesInsideItsBlocksIsRead)
{
    struct Case {
        const char* name;
        std::set<int> pausing;
        std::set<int> missing;  // from every cycle
    };
    const Case cases[] = {
        {"pauses in every block", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}},
        {"pauses in every block but block 0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}},
        {"pauses in block 14 only", {14}, {13, 14, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineRig rig;
        auto& [h, p, u] = rig;
        for (int k = 0; k < 4; ++k) {
            for (int n = 0; n < 16; ++n) {
                if (!c.pausing.count(n)) {
                    u.send(n);
                    continue;
                }
                QByteArray answers = p.processInput(LineUnit::wireOf(n).left(3));
                p.unitPausedInBlock();
                answers += p.processInput(LineUnit::wireOf(n).mid(3));
                quint8 check = 0;
                for (char x : LineUnit::wireOf(n) + answers)
                    check ^= quint8(x);
                p.processInput(QByteArray(1, char(check)));
            }
            p.processInput(bytes({0x3F}));
        }
        ASSERT_EQ(h.cycles.size(), 4);
        for (int k = 0; k < 4; ++k)
            for (int n = 0; n < 16; ++n)
                EXPECT_EQ(h.cycles[k][n][0] != 0, c.missing.count(n) == 0) << "cycle " << k << ", block " << n;
        u.expectNoForeignRow(c.name);
    }
}

// Random bursts of up to 200 bytes reach the program in the middle of a cycle (an outside source
// on the line, a loose contact). A burst block may pass its one check byte by chance, but nothing
// of a burst goes up: every row that does is the trip unit's own, and the link recovers.
TEST(BlockProtocolCycles, NoRowOfARandomBurstGoesUp)
{
    std::mt19937 random(20260068u);
    int recovered = 0;
    for (int run = 0; run < 400; ++run) {
        FakeHost h;
        LSBlockProtocol p(h);
        h.protocol = &p;
        LineUnit u{p, h};
        p.processInput(bytes({0x01, 0x0A}));
        u.cycle();
        const int at = int(random() % 16);
        const int length = 1 + int(random() % 200);
        QByteArray burst;
        for (int i = 0; i < length; ++i)
            burst.append(char(random() & 0xFF));
        for (int n = 0; n < 16; ++n) {
            if (n == at)
                p.processInput(burst);
            u.send(n);
        }
        p.processInput(bytes({0x3F}));
        u.restart();
        u.cycle();
        u.cycle();
        u.expectNoForeignRow("run " + std::to_string(run));
        recovered += h.cycles.size() >= 3 && h.cycles.last() == h.cycles.first();
    }
    EXPECT_EQ(recovered, 400);
}
