// The exchange state machine driven directly: bytes in, bytes out, time-outs on a stepped clock.

#include "ixo/ixoexchange.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace ixo;

namespace {

class RecordingOwner : public IxoLinkOwner {
public:
    bool KopiereFirmwareVersion(const ReceiveTable& rows) override
    {
        tables << rows;
        return true;
    }
    bool KopiereAktuelleIxoParameter(const ReceiveTable& rows, bool& after) override
    {
        tables << rows;
        afterFlags << after;
        return true;
    }
    bool Download_ok() const override { return ok; }
    void compareIncompleteReadBack(const ReceiveTable&, uint16_t arrived) override { incomplete << arrived; }
    QList<ReceiveTable> tables;
    QList<uint16_t> incomplete;
    QList<bool> afterFlags;
    bool ok = true;
};

// Records what the machine asks of its port, in one log, and runs a receive timer on a
// stepped clock.
class Host : public IxoExchange::Host {
public:
    ManualClock clock;
    IxoExchange* machine = nullptr;
    RecordingOwner link;
    QByteArray sent;
    QList<qint64> sentAt;
    QStringList log;
    QStringList debug;
    bool timerOn = false;
    int timerMs = 0;
    qint64 deadline = 0;

    void sendByte(uint8_t b) override
    {
        sent.append(char(b));
        sentAt << clock.tickCount();
        log << QStringLiteral("send %1").arg(b, 2, 16, QLatin1Char('0'));
    }
    void startReceiveTimer(int ms) override
    {
        timerOn = true;
        timerMs = ms;
        deadline = clock.tickCount() + ms;
    }
    void stopReceiveTimer() override { timerOn = false; }
    void drainOutput() override { log << QStringLiteral("drain"); }
    void closePort(bool comError) override
    {
        timerOn = false;
        log << (comError ? QStringLiteral("close ComError") : QStringLiteral("close Offline"));
    }
    void restartDelete() override
    {
        log << QStringLiteral("restart delete");
        machine->startDelete();
    }
    IxoLinkOwner* owner() override { return &link; }
    QString text(int number) override { return QStringLiteral("text %1").arg(number); }
    void linkState(LinkState s) override { log << QStringLiteral("state %1").arg(int(s)); }
    void textToMonitor(const QString& t) override { log << QStringLiteral("monitor ") + t; }
    void dataReceived() override { log << QStringLiteral("data received"); }
    void recordEndedEarly() override { log << QStringLiteral("ended early"); }
    void fwDeleted() override { log << QStringLiteral("deleted"); }
    bool trace = false;
    bool traceWanted() const override { return trace; }
    void debugMessage(const QString& t) override { debug << t; }

    // Steps the clock in 100 ms steps; an expired timer fires.
    void runFor(qint64 ms)
    {
        for (qint64 t = 0; t < ms; t += 100) {
            clock.advance(100);
            if (timerOn && clock.tickCount() >= deadline)
                machine->receiveTimeout();
        }
    }
};

class Exchange : public ::testing::Test {
protected:
    Host host;
    IxoExchange machine{host};
    Exchange() { host.machine = &machine; }

    void startUpload()
    {
        machine.setCommMode(IxoExchange::Upload);
        machine.prepareUpload();
        machine.start();
    }

    // The device echoes the PC's rows (its rows equal the PC's, so every check is 0): the write,
    // or one read-back pass.
    void echoRows(int rows)
    {
        for (int r = 0; r < rows; ++r) {
            machine.processInput(QByteArray(1, char(0x10 + r)) + QByteArray(4, '\0'));
            machine.processInput(QByteArray(1, '\0'));
        }
    }

    // A download whose 16 rows went over, up to the take-over request ('6' sent).
    void startDownload()
    {
        machine.setCommMode(IxoExchange::Download);
        machine.prepareUpload();
        machine.prepareDownload();
        machine.start();
        machine.processInput(QByteArray("\x02\x0A", 2));
        echoRows(16);
        ASSERT_EQ(machine.testState(), 6);
    }
};

// The device's side of an upload of these rows, with check bytes over the PC's empty send rows.
QByteArray uploadAnswers(const std::array<std::array<uint8_t, 4>, 16>& data)
{
    QByteArray out("\x02\x0A", 2);
    for (int r = 0; r < 16; ++r) {
        uint8_t check = 0;
        const uint8_t row[5] = {uint8_t(0x10 + r), data[r][0], data[r][1], data[r][2], data[r][3]};
        for (uint8_t b : row) {
            out.append(char(b));
            check ^= b;
        }
        check ^= uint8_t(0x10 + r);  // the PC's header; its data bytes are 0
        out.append(char(check));
    }
    out.append('?');
    return out;
}

QByteArray uploadRequests()
{
    QByteArray out("\x07\x0A", 2);
    for (int r = 0; r < 16; ++r) {
        out.append(char(0x10 + r));
        out.append(QByteArray(4, '\0'));
        out.append(char(0));  // filled below
    }
    out.append('\x10');
    out.append('0');
    return out;
}

} // namespace

TEST_F(Exchange, ASilentDeviceGetsThreeRestartsThenComError)
{
    startUpload();
    host.runFor(9000);
    // 0x07 at 0 s (the timer's start interval of 5 s), then every second.
    EXPECT_EQ(host.sent, QByteArray(4, '\x07'));
    EXPECT_EQ(host.sentAt, (QList<qint64>{0, 5000, 6000, 7000}));
    EXPECT_EQ(host.log.filter(QStringLiteral("state")),
              (QStringList{QStringLiteral("state 1"), QStringLiteral("state 1"), QStringLiteral("state 1")}));
    EXPECT_EQ(host.log.last(), QStringLiteral("close ComError"));
    EXPECT_EQ(machine.progState(), IxoExchange::Idle);
    EXPECT_FALSE(host.timerOn);
    const int closeAt = host.log.indexOf(QStringLiteral("close ComError"));
    EXPECT_EQ(closeAt, host.log.size() - 1);
    // The next exchange waits the last interval set (1 s) for its first answer.
    EXPECT_EQ(machine.receiveInterval(), IxoExchange::HandshakeMs);
}

TEST_F(Exchange, ComErrorComesAtEightSeconds)
{
    startUpload();
    host.runFor(7900);
    EXPECT_FALSE(host.log.contains(QStringLiteral("close ComError")));
    host.runFor(100);
    EXPECT_TRUE(host.log.contains(QStringLiteral("close ComError")));
}

TEST_F(Exchange, ARowByteSentResetsTheRestarts)
{
    startUpload();
    host.runFor(7000);  // three restarts
    EXPECT_EQ(machine.restarts(), 3);
    machine.feed(0x02);
    machine.feed(0x0A);  // a row header goes out
    EXPECT_EQ(machine.restarts(), 0);
    host.runFor(500 + 1000 + 1000 + 900);
    EXPECT_EQ(machine.progState(), IxoExchange::Exchange);
    host.runFor(100);
    EXPECT_EQ(host.log.last(), QStringLiteral("close ComError"));
}

TEST_F(Exchange, UploadInEverySplitOfTheDevicesBytes)
{
    std::array<std::array<uint8_t, 4>, 16> data{};
    for (int r = 0; r < 16; ++r)
        data[r] = {uint8_t(r), uint8_t(2 * r), uint8_t(0xF0 | r), uint8_t(0x3F)};
    const QByteArray answers = uploadAnswers(data);
    QByteArray expectedOut;
    ReceiveTable expectedTable{};
    {
        Host h;
        IxoExchange m(h);
        h.machine = &m;
        m.setCommMode(IxoExchange::Upload);
        m.prepareUpload();
        m.start();
        for (char c : answers)
            m.feed(uint8_t(c));
        expectedOut = h.sent;
        ASSERT_EQ(h.link.tables.size(), 1);
        expectedTable = h.link.tables[0];
        for (int r = 0; r < 16; ++r)
            for (int c = 1; c <= 4; ++c)
                ASSERT_EQ(h.link.tables[0][r][c], data[r][c - 1]) << r << "/" << c;
    }
    // The PC's side: handshake, every row with its check byte, the next row's header, '0'.
    QByteArray requests = uploadRequests();
    for (int r = 0; r < 16; ++r)
        requests[2 + 6 * r + 5] = expectedOut[2 + 6 * r + 5];
    EXPECT_EQ(expectedOut, requests);

    for (int cut = 0; cut <= answers.size(); ++cut) {
        SCOPED_TRACE(cut);
        Host h;
        IxoExchange m(h);
        h.machine = &m;
        m.setCommMode(IxoExchange::Upload);
        m.prepareUpload();
        m.start();
        QByteArray out = m.processInput(answers.left(cut));
        out += m.processInput(answers.mid(cut));
        EXPECT_EQ(QByteArray("\x07") + out, expectedOut);
        ASSERT_EQ(h.link.tables.size(), 1);
        EXPECT_EQ(h.link.tables[0], expectedTable);
        EXPECT_EQ(h.log.last(), QStringLiteral("close Offline"));
    }
}

// The received bytes hold the device's rows, its password among them: they are traced only while
// tracing is on, like every other trace of the exchange.
TEST(ExchangeTrace, ReceivedBytesAreTracedOnlyWithTracingOn)
{
    std::array<std::array<uint8_t, 4>, 16> data{};
    data[1] = {0x12, 0x34, 0x56, 0x78};
    const QByteArray answers = uploadAnswers(data);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        Host h;
        h.trace = on;
        IxoExchange m(h);
        h.machine = &m;
        m.setCommMode(IxoExchange::Upload);
        m.prepareUpload();
        m.start();
        m.processInput(answers);
        ASSERT_EQ(h.link.tables.size(), 1);
        if (on) {
            EXPECT_EQ(h.debug.filter(QStringLiteral("Buffer = ")).size(), answers.size());
            EXPECT_TRUE(h.debug.contains(QStringLiteral("Buffer = %1").arg(0x34)));
        } else {
            EXPECT_TRUE(h.debug.isEmpty()) << h.debug.join(QLatin1Char('|')).toStdString();
        }
    }
}

TEST_F(Exchange, ARowWithAWrongCheckIsSentAgainAndOverwritten)
{
    startUpload();
    machine.processInput(QByteArray("\x02\x0A", 2));
    const QByteArray first = machine.processInput(QByteArray("\x10\x01\x02\x03\x04", 5));
    EXPECT_EQ(first, QByteArray("\x00\x00\x00\x00", 4) + char(0x10 ^ 0x10 ^ 1 ^ 2 ^ 3 ^ 4));
    // A wrong check: the PC sends row 0 again.
    EXPECT_EQ(machine.processInput(QByteArray("\x55", 1)), QByteArray("\x10", 1));
    EXPECT_EQ(machine.sendRow(), 0);
    EXPECT_EQ(machine.receiveTable()[0][1], 1);
    machine.processInput(QByteArray("\x10\x09\x02\x03\x04", 5));
    EXPECT_EQ(machine.processInput(QByteArray(1, char(0x10 ^ 0x10 ^ 9 ^ 2 ^ 3 ^ 4))), QByteArray("\x11", 1));
    EXPECT_EQ(machine.receiveTable()[0][1], 9);
    EXPECT_EQ(machine.sendRow(), 1);
}

TEST_F(Exchange, TheTakeOverIsAskedForAgainUntilTheDeviceAccepts)
{
    machine.setCommMode(IxoExchange::Download);
    machine.prepareUpload();
    machine.prepareDownload();
    machine.start();
    machine.processInput(QByteArray("\x02\x0A", 2));
    // 16 rows the device echoes with good checks (its rows equal the PC's, so every check is 0).
    for (int r = 0; r < 16; ++r) {
        const QByteArray row = QByteArray(1, char(0x10 + r)) + QByteArray(4, '\0');
        machine.processInput(row);
        const QByteArray next = machine.processInput(QByteArray(1, '\0'));
        if (r < 15)
            EXPECT_EQ(next, QByteArray(1, char(0x11 + r)));
        else
            EXPECT_EQ(next, QByteArray("6"));
    }
    EXPECT_EQ(machine.testState(), 6);
    EXPECT_EQ(host.timerMs, IxoExchange::RowMs);
    // Refused: '?' and a longer wait.
    EXPECT_EQ(machine.processInput(QByteArray("\x15")), QByteArray("?"));
    EXPECT_EQ(host.timerMs, IxoExchange::TakeOverMs);
    EXPECT_EQ(machine.processInput(QByteArray("0")), QByteArray("\x10"));
    EXPECT_EQ(machine.testState(), 4);
    EXPECT_FALSE(machine.takeOverPending());
}

TEST_F(Exchange, ReadBackPassesEndAfterFiveComparisons)
{
    host.link.ok = false;
    startDownload();
    machine.processInput(QByteArray("0"));
    EXPECT_TRUE(machine.takeOverConfirmed());
    for (int pass = 1; pass <= 5; ++pass) {
        SCOPED_TRACE(pass);
        echoRows(16);
        machine.processInput(QByteArray("?"));
        EXPECT_EQ(host.link.tables.size(), pass);
        EXPECT_TRUE(host.link.afterFlags.last());
    }
    EXPECT_TRUE(host.link.incomplete.isEmpty());
    EXPECT_EQ(host.log.filter(QStringLiteral("monitor")), QStringList{QStringLiteral("monitor 3")});
    EXPECT_EQ(host.log.indexOf(QStringLiteral("close Offline")), host.log.indexOf(QStringLiteral("monitor 3")) - 1);
    EXPECT_EQ(machine.progState(), IxoExchange::Idle);
}

// A download the device ends before it took the rows over: nothing was taken over, and the rows
// that came back are no read-back (nothing copied, nothing compared, no further pass).
TEST_F(Exchange, ADownloadEndedBeforeTheTakeOverReadsNothing)
{
    machine.setCommMode(IxoExchange::Download);
    machine.prepareUpload();
    machine.prepareDownload();
    machine.start();
    machine.processInput(QByteArray("\x02\x0A", 2));
    echoRows(5);
    machine.processInput(QByteArray("?"));
    EXPECT_EQ(machine.progState(), IxoExchange::Idle);
    EXPECT_FALSE(machine.takeOverConfirmed());
    EXPECT_TRUE(host.link.tables.isEmpty());
    EXPECT_TRUE(host.link.incomplete.isEmpty());
    EXPECT_EQ(host.log.filter(QStringLiteral("ended early")).size(), 1);
    EXPECT_TRUE(host.log.filter(QStringLiteral("monitor")).isEmpty());
    EXPECT_EQ(host.sent.right(1), QByteArray("0"));
}

// A read-back the device ends early is compared as far as it came (the rows that arrived are
// named) and never copied in; the passes go on as for one that differs.
TEST_F(Exchange, AReadBackEndedEarlyIsComparedAsFarAsItCame)
{
    startDownload();
    machine.processInput(QByteArray("0"));
    for (int pass = 1; pass <= 5; ++pass) {
        SCOPED_TRACE(pass);
        echoRows(5);
        machine.processInput(QByteArray("?"));
        EXPECT_EQ(host.link.incomplete.size(), pass);
        EXPECT_EQ(host.link.incomplete.last(), 0x001F);
    }
    EXPECT_TRUE(host.link.tables.isEmpty());
    EXPECT_EQ(host.log.filter(QStringLiteral("monitor")), QStringList{QStringLiteral("monitor 3")});
    EXPECT_EQ(machine.progState(), IxoExchange::Idle);
}

// The time limit ends an exchange that runs too long, but never within a row: the device counts
// the bytes of a row, and one left in the middle of a row would take the next operation's 0x07
// for row bytes. The PC answers the row's last bytes and ends at its end; a device that falls
// silent meanwhile ends it at the receive timer, without a new handshake.
TEST_F(Exchange, TheTimeLimitEndsAnExchangeAtTheEndOfARow)
{
    startUpload();
    machine.processInput(QByteArray("\x02\x0A", 2));  // online; row 0's header sent
    host.log.clear();
    machine.guardExpired();
    EXPECT_TRUE(host.log.isEmpty()) << host.log.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(machine.endingAtRowEnd());
    // The device's row 0 and its check: the PC's four more bytes and its check go out, nothing
    // after.
    EXPECT_EQ(machine.processInput(QByteArray("\x10\0\0\0\0", 5)).size(), 5);
    EXPECT_EQ(machine.progState(), IxoExchange::Exchange);
    host.log.clear();
    EXPECT_TRUE(machine.processInput(QByteArray(1, '\0')).isEmpty());
    EXPECT_EQ(host.log, (QStringList{QStringLiteral("close Offline"), QStringLiteral("monitor 3")}));
    EXPECT_EQ(machine.progState(), IxoExchange::Idle);
    // Bytes still arriving find the link idle.
    EXPECT_TRUE(machine.processInput(QByteArray("\x10")).isEmpty());

    // The device falls silent after the limit has passed.
    startUpload();
    machine.processInput(QByteArray("\x02\x0A\x10", 3));
    machine.guardExpired();
    host.log.clear();
    machine.receiveTimeout();
    EXPECT_EQ(host.log, (QStringList{QStringLiteral("close Offline"), QStringLiteral("monitor 3")}));
    EXPECT_EQ(machine.progState(), IxoExchange::Idle);
    EXPECT_FALSE(machine.endingAtRowEnd());

    // Between rows (here during the handshake) the limit ends the exchange at once.
    startUpload();
    host.log.clear();
    machine.guardExpired();
    EXPECT_EQ(host.log, (QStringList{QStringLiteral("close Offline"), QStringLiteral("monitor 3")}));
}

// The download's time limit: before the take-over was confirmed nothing is compared; during a
// read-back the rows that arrived are.
TEST_F(Exchange, TheTimeLimitOfADownloadComparesTheReadBackInProgress)
{
    startDownload();
    machine.guardExpired();
    EXPECT_FALSE(machine.takeOverConfirmed());
    EXPECT_TRUE(host.link.incomplete.isEmpty());
    EXPECT_EQ(host.log.filter(QStringLiteral("monitor")), QStringList{QStringLiteral("monitor 3")});

    host.log.clear();
    startDownload();
    machine.processInput(QByteArray("0"));
    echoRows(3);
    // The limit passes as the header of row 3 has gone out: the row is read to its end.
    machine.guardExpired();
    EXPECT_TRUE(host.link.incomplete.isEmpty());
    machine.processInput(QByteArray("\x13\0\0\0\0", 5));
    machine.processInput(QByteArray(1, '\0'));
    EXPECT_TRUE(machine.takeOverConfirmed());
    EXPECT_EQ(host.link.incomplete, QList<uint16_t>{0x000F});
    EXPECT_TRUE(host.link.tables.isEmpty());
    EXPECT_EQ(host.log.filter(QStringLiteral("monitor")), QStringList{QStringLiteral("monitor 3")});
    EXPECT_EQ(machine.progState(), IxoExchange::Idle);
}

TEST_F(Exchange, DeleteTranscript)
{
    machine.setCommMode(IxoExchange::FirmwareDelete);
    machine.setKillBootloader(1);
    machine.startDelete();
    machine.processInput(QByteArray("\x02\x0A\x30", 3));
    EXPECT_EQ(host.sent, QByteArray("\x07\x0A\x39\x38", 4));
    EXPECT_EQ(host.log, (QStringList{QStringLiteral("send 07"), QStringLiteral("send 0a"), QStringLiteral("send 39"),
                                     QStringLiteral("state 2"), QStringLiteral("send 38"), QStringLiteral("drain"),
                                     QStringLiteral("close Offline"), QStringLiteral("deleted")}));
    EXPECT_EQ(host.timerMs, IxoExchange::TakeOverMs);
}

TEST_F(Exchange, AnUnansweredDeleteIsTriedOnceMore)
{
    machine.setCommMode(IxoExchange::FirmwareDelete);
    machine.setKillBootloader(1);
    machine.startDelete();
    machine.processInput(QByteArray("\x02"));
    host.runFor(1000);
    EXPECT_EQ(machine.killBootloader(), 2);
    EXPECT_TRUE(host.debug.contains(QStringLiteral("2. Versuch !")));
    EXPECT_EQ(host.sent, QByteArray("\x07\x0A\x07", 3));
    host.runFor(1000);
    EXPECT_EQ(host.log.filter(QStringLiteral("monitor")),
              (QStringList{QStringLiteral("monitor text 25"), QStringLiteral("monitor text 26"),
                           QStringLiteral("monitor text 27")}));
    EXPECT_EQ(host.log.last(), QStringLiteral("close ComError"));
    EXPECT_EQ(machine.receiveInterval(), IxoExchange::HandshakeMs);
}

TEST_F(Exchange, BurstBytesAfterTheEndAreNotFedToTheNextOperation)
{
    startUpload();
    machine.processInput(QByteArray("\x02\x0A", 2));
    // '?' ends the cycle (before any row: nothing is read); the rest of the burst belongs to
    // nobody.
    machine.processInput(QByteArray("?\x02\x0A", 3));
    EXPECT_EQ(machine.progState(), IxoExchange::Idle);
    EXPECT_TRUE(host.link.tables.isEmpty());
    EXPECT_EQ(host.log.filter(QStringLiteral("ended early")).size(), 1);
    EXPECT_EQ(host.sent.right(2), QByteArray("\x10\x30", 2));
}
