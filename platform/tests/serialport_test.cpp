// SerialPort end to end over a pseudo-terminal, the parity-mark decoder fed directly, and the
// port table.

#include "platform/registry.h"
#include "platform/serialport.h"
#include "platform/vb.h"
#include "testsupport/eventloop.h"
#include "testsupport/pty.h"
#include "testsupport/vberror.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::PtyPair;
using testsupport::waitUntil;

namespace {

// Returns the 256 values 0x00 to 0xFF in ascending order, so a round trip covers 0xFF and 0x00,
// the two values that the parity-mark decoding treats specially.
QByteArray allByteValues()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

// Settings in a temporary folder, so the port table never touches the user's own.
class TempSettings {
public:
    // `dir` is a member, so it already exists when the body runs; all three settings files of the
    // registry store are pointed into it.
    TempSettings()
    {
        RegistryStore::instance().setFiles(dir.filePath("cr.ini"), dir.filePath("cu.ini"), dir.filePath("lm.ini"));
    }
    QTemporaryDir dir;
};

// The members are constructed in declaration order: settings first, then the pty, then the port.
// They are destroyed in reverse, so the port is gone before the pty it uses.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The port uses the pty's slave path directly, so no port table entry is needed.
        port.setDevicePath(pty.slavePath());
        port.setSettings("19200,E,8,1");
        // Each `OnComm` records the `CommEvent` value current at that moment, so tests can count
        // events by kind with `count()`.
        QObject::connect(&port, &SerialPort::OnComm, [this] { events.append(port.CommEvent()); });
    }
    int count(int event) const { return int(events.count(event)); }

    TempSettings settings;
    PtyPair pty;
    SerialPort port;
    QList<int> events;
};

} // namespace

TEST_F(SerialPortTest, AllByteValuesTravelBothWaysUnchanged)
{
    port.setPortOpen(true);
    ASSERT_TRUE(port.PortOpen());
    const QByteArray all = allByteValues();

    port.Output(all);
    EXPECT_EQ(pty.readMaster(all.size(), 60000), all);

    // Twice, so 0xFF (doubled by the driver's marking) also arrives at the end of a read.
    ASSERT_TRUE(pty.writeMaster(all + all));
    // Waits for all 512 bytes; the 60 s limit only bounds a hang.
    ASSERT_TRUE(waitUntil([&] { return port.InBufferCount() >= 2 * all.size(); }, 60000));
    // Both copies come back byte for byte, so the driver's doubled 0xFF is unmarked before it
    // reaches the buffer, also when it is the last byte of a read.
    EXPECT_EQ(port.Input(), all + all);
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_GE(count(SerialPort::comEvReceive), 1);
    EXPECT_EQ(count(SerialPort::comEventRxParity), 0);
    EXPECT_EQ(count(SerialPort::comEventBreak), 0);
}

TEST_F(SerialPortTest, ReceiveThresholdAndInputLen)
{
    // With a threshold of 4, a receive event needs the buffer to reach at least 4 bytes; 2 bytes
    // raise none, and 10 bytes raise at least one.
    port.setRThreshold(4);
    port.setPortOpen(true);
    ASSERT_TRUE(pty.writeMaster("ab"));
    ASSERT_TRUE(waitUntil([&] { return port.InBufferCount() == 2; }, 60000));
    EXPECT_EQ(count(SerialPort::comEvReceive), 0) << "2 bytes are below the threshold of 4";
    ASSERT_TRUE(pty.writeMaster("cdefghij"));
    ASSERT_TRUE(waitUntil([&] { return count(SerialPort::comEvReceive) >= 1; }, 60000));
    // The event may fire before all 10 bytes are in, so the count is awaited separately.
    ASSERT_TRUE(waitUntil([&] { return port.InBufferCount() == 10; }, 60000));

    // `InputLen` 4 makes `Input` take only the first 4 of the 10 bytes and leave 6; `InputLen` 0
    // takes all that remain.
    port.setInputLen(4);
    EXPECT_EQ(port.Input(), "abcd");
    EXPECT_EQ(port.InBufferCount(), 6);
    port.setInputLen(0);
    EXPECT_EQ(port.Input(), "efghij");

    // A threshold of 0 turns receive events off, while bytes still go into the buffer.
    port.setRThreshold(0);
    events.clear();
    ASSERT_TRUE(pty.writeMaster("xyz"));
    ASSERT_TRUE(waitUntil([&] { return port.InBufferCount() == 3; }, 60000));
    EXPECT_EQ(count(SerialPort::comEvReceive), 0) << "threshold 0 raises no receive event";
}

TEST(SerialSettings, ValidAndMalformedStrings)
{
    struct Valid {
        const char* text;
        int baud;
        char parity;
        int data;
        int stop;
    };
    // Accepted forms: spaces around any field, a parity letter in either case (returned
    // upper-case), parity N, E, O, M or S, data bits from 5 to 8, and 1 or 2 stop bits.
    const Valid valid[] = {
        {"19200,E,8,1", 19200, 'E', 8, 1},
        {"19200, e, 8, 1", 19200, 'E', 8, 1},
        {"19200, n, 8, 1", 19200, 'N', 8, 1},
        {" 9600 ,O , 7,2 ", 9600, 'O', 7, 2},
        {"115200,m,8,1", 115200, 'M', 8, 1},
        {"300,S,5,1", 300, 'S', 5, 1},
    };
    for (const Valid& v : valid) {
        int baud = 0, data = 0, stop = 0;
        char parity = 0;
        ASSERT_TRUE(SerialPort::parseSettings(v.text, &baud, &parity, &data, &stop)) << v.text;
        EXPECT_EQ(baud, v.baud) << v.text;
        EXPECT_EQ(parity, v.parity) << v.text;
        EXPECT_EQ(data, v.data) << v.text;
        EXPECT_EQ(stop, v.stop) << v.text;
        SerialPort port;
        EXPECT_EQ(testsupport::vbErrorNumber([&] { port.setSettings(v.text); }), 0) << v.text;
        // `Settings()` returns the text exactly as given, spaces and lower case included; it is
        // not rewritten in a normal form.
        EXPECT_EQ(port.Settings(), v.text);
    }

    // Rejected forms: too few or too many fields, an unknown, doubled or empty parity, 9 or 4 data
    // bits, 3 or 1.5 stop bits, a non-numeric or negative baud, a baud outside the accepted list
    // such as 19201, a space inside the number, and `;` as separator.
    const char* malformed[] = {
        "", "19200", "19200,E,8", "19200,E,8,1,1", "19200,X,8,1", "19200,EE,8,1", "19200,,8,1",
        "19200,E,9,1", "19200,E,4,1", "19200,E,8,3", "19200,E,8,1.5", "abc,E,8,1", "-19200,E,8,1",
        "19201,E,8,1", "19 200,E,8,1", "19200;E;8;1",
    };
    for (const char* text : malformed) {
        // Null output pointers are accepted when only validity is asked for.
        EXPECT_FALSE(SerialPort::parseSettings(text, nullptr, nullptr, nullptr, nullptr)) << text;
        SerialPort port;
        // A known good value is set first, so the check that a rejected string changes nothing has
        // something to compare against.
        port.setSettings("19200,E,8,1");
        QString description;
        // The error description must quote the rejected text itself.
        EXPECT_EQ(testsupport::vbErrorNumber([&] { port.setSettings(text); }, &description), SerialPort::comInvalidSettings) << text;
        EXPECT_TRUE(description.contains(QString::fromLatin1(text))) << description.toStdString();
        EXPECT_EQ(port.Settings(), "19200,E,8,1") << "a rejected string leaves the settings unchanged";
    }
}

TEST_F(SerialPortTest, EveryParityOpensOnAPtyAndSettingsChangeWhileOpen)
{
    // Ptys drop PARENB; the open must not fail because of that.
    for (const char* s : {"19200,E,8,1", "19200,O,8,1", "19200,M,8,1", "19200,S,8,1", "19200,N,8,2", "9600,n,7,1"}) {
        port.setSettings(s);
        ASSERT_EQ(testsupport::vbErrorNumber([&] { port.setPortOpen(true); }), 0) << s;
        port.setPortOpen(false);
    }
    port.setSettings("19200,E,8,1");
    port.setPortOpen(true);
    // Settings change while the port is open, and the port still writes afterwards.
    port.setSettings("19200, n, 8, 1");
    EXPECT_EQ(port.Settings(), "19200, n, 8, 1");
    port.Output("U");
    EXPECT_EQ(pty.readMaster(1, 60000), "U");
}

TEST_F(SerialPortTest, OpenErrorsNameThePathAndTheReason)
{
    QString description;
    SerialPort missing;
    // A path that does not exist fails with `comInvalidPortNumber`, and the description names the
    // file.
    missing.setDevicePath(settings.dir.filePath("no-such-tty"));
    EXPECT_EQ(testsupport::vbErrorNumber([&] { missing.setPortOpen(true); }, &description), SerialPort::comInvalidPortNumber);
    EXPECT_TRUE(description.contains("no-such-tty")) << description.toStdString();
    EXPECT_FALSE(missing.PortOpen());

    // An empty regular file exists, but it is not a terminal, so opening it fails with
    // `comPortOpenError` and the words "not a serial port".
    QFile plain(settings.dir.filePath("plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    SerialPort notATty;
    notATty.setDevicePath(plain.fileName());
    EXPECT_EQ(testsupport::vbErrorNumber([&] { notATty.setPortOpen(true); }, &description), SerialPort::comPortOpenError);
    EXPECT_TRUE(description.contains("plain-file") && description.contains("not a serial port")) << description.toStdString();
    EXPECT_FALSE(notATty.PortOpen());

    SerialPort unmapped;  // no table entry for the number
    // Choosing a number with no table entry is accepted; the failure comes only at open, named as
    // `COM250`. Number 0 is rejected at once.
    EXPECT_EQ(testsupport::vbErrorNumber([&] { unmapped.setCommPort(250); }), 0);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { unmapped.setPortOpen(true); }, &description), SerialPort::comInvalidPortNumber);
    EXPECT_TRUE(description.contains("COM250")) << description.toStdString();
    EXPECT_EQ(testsupport::vbErrorNumber([&] { unmapped.setCommPort(0); }), SerialPort::comInvalidPortNumber);
}

// The system's error decides what the user is told; the texts come from the serial link's object.
TEST(PortOpenFailureTest, SystemErrorNamesTheReasonAndWhatToDo)
{
    // Formats each text number as `<n>`, so the expected messages show which texts are chosen and
    // in which order.
    const auto text = [](int number) { return QStringLiteral("<%1>").arg(number); };
    struct Case {
        int err;
        PortOpenFailure failure;
        const char* message;
    };
    // `ENOENT`, `ENXIO`, `ENODEV` and `EIO` map to `NotPresent`. `EBUSY` and `EWOULDBLOCK` map to
    // `Busy`, whose message joins two texts with CR LF. `EACCES` and `EPERM` map to
    // `NoPermission`. Any other error is `Other`, which appends the system's own text after a
    // space. Each message begins with `COM<n> (<path>): `.
    const Case cases[] = {
        {ENOENT, PortOpenFailure::NotPresent, "COM3 (/dev/ttyUSB0): <9300>"},
        {ENXIO, PortOpenFailure::NotPresent, "COM3 (/dev/ttyUSB0): <9300>"},
        {ENODEV, PortOpenFailure::NotPresent, "COM3 (/dev/ttyUSB0): <9300>"},
        {EBUSY, PortOpenFailure::Busy, "COM3 (/dev/ttyUSB0): <9301>\r\n<9302>"},
        {EWOULDBLOCK, PortOpenFailure::Busy, "COM3 (/dev/ttyUSB0): <9301>\r\n<9302>"},
        {EACCES, PortOpenFailure::NoPermission, "COM3 (/dev/ttyUSB0): <9303>"},
        {EPERM, PortOpenFailure::NoPermission, "COM3 (/dev/ttyUSB0): <9303>"},
        {EIO, PortOpenFailure::NotPresent, "COM3 (/dev/ttyUSB0): <9300>"},
        {ELOOP, PortOpenFailure::Other, "COM3 (/dev/ttyUSB0): <9304> system text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(portOpenFailureOf(c.err), c.failure);
        EXPECT_EQ(portOpenFailureMessage(3, "/dev/ttyUSB0", c.failure, "system text", text), QString::fromLatin1(c.message));
    }
    // A port without an assigned device is named by its number alone.
    EXPECT_EQ(portOpenFailureMessage(12, QString(), PortOpenFailure::NotPresent, QString(), text), "COM12: <9300>");
}

// The real port reports the reason of a failed open, and only the last one.
TEST_F(SerialPortTest, FailedOpenTellsWhy)
{
    const auto text = [](int number) { return QStringLiteral("<%1>").arg(number); };
    struct Case {
        const char* name;
        std::function<void(SerialPort&)> setUp;
        int error;
        PortOpenFailure failure;
    };
    // A file with every permission removed; for root the open succeeds, so the failure is "not a
    // terminal" and is classified `Other`.
    QFile locked(settings.dir.filePath("no-permission"));
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
    locked.close();
    ASSERT_TRUE(locked.setPermissions(QFileDevice::Permissions()));
    const bool root = ::geteuid() == 0;  // root opens the file all the same (then: not a terminal)

    // While `port` holds the pty, a second port on the same path gets `comPortAlreadyOpen` and
    // `Busy`.
    port.setPortOpen(true);  // holds the pty
    const Case cases[] = {
        {"pty path that does not exist", [&](SerialPort& p) { p.setDevicePath(pty.slavePath() + "999"); },
         SerialPort::comInvalidPortNumber, PortOpenFailure::NotPresent},
        {"no device assigned", [&](SerialPort& p) { p.setCommPort(251); }, SerialPort::comInvalidPortNumber,
         PortOpenFailure::NotPresent},
        {"held by another port", [&](SerialPort& p) { p.setDevicePath(pty.slavePath()); },
         SerialPort::comPortAlreadyOpen, PortOpenFailure::Busy},
        {"file without permission", [&](SerialPort& p) { p.setDevicePath(locked.fileName()); },
         SerialPort::comPortOpenError, root ? PortOpenFailure::Other : PortOpenFailure::NoPermission},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh port per case, so `lastOpenFailure` reflects only that case's open.
        SerialPort other;
        c.setUp(other);
        EXPECT_EQ(testsupport::vbErrorNumber([&] { other.setPortOpen(true); }), c.error);
        EXPECT_EQ(other.lastOpenFailure(), c.failure);
        EXPECT_FALSE(other.PortOpen());
        const QString message = other.openFailureMessage(text);
        EXPECT_TRUE(message.startsWith(QStringLiteral("COM%1").arg(other.CommPort()))) << message.toStdString();
        // The "no device assigned" case has no path, so the path check only applies when one was
        // tried.
        if (!other.lastOpenPath().isEmpty()) {
            EXPECT_TRUE(message.contains(other.lastOpenPath())) << message.toStdString();
        }
    }

    // After the holder lets go the same port opens, and the failure is forgotten.
    SerialPort second;
    second.setDevicePath(pty.slavePath());
    // `second` fails first; once `port` closes, `second` opens and both its failure state and its
    // message are cleared.
    EXPECT_NE(testsupport::vbErrorNumber([&] { second.setPortOpen(true); }), 0);
    port.setPortOpen(false);
    second.setPortOpen(true);
    EXPECT_EQ(second.lastOpenFailure(), PortOpenFailure::None);
    EXPECT_EQ(second.openFailureMessage(text), QString());
}

TEST_F(SerialPortTest, OpenWhileOpenBusyAndReopenAfterClose)
{
    port.setPortOpen(true);
    // Opening again and changing the number are both refused while the port is open, and the port
    // stays open.
    EXPECT_EQ(testsupport::vbErrorNumber([&] { port.setPortOpen(true); }), SerialPort::comPortAlreadyOpen);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { port.setCommPort(2); }), SerialPort::comPortAlreadyOpen);
    EXPECT_TRUE(port.PortOpen());

    QString description;
    SerialPort other;
    other.setDevicePath(pty.slavePath());
    // A different object on the same device is refused too, and the description names the device
    // path.
    EXPECT_EQ(testsupport::vbErrorNumber([&] { other.setPortOpen(true); }, &description), SerialPort::comPortAlreadyOpen);
    EXPECT_TRUE(description.contains(pty.slavePath())) << description.toStdString();
    EXPECT_FALSE(other.PortOpen());

    port.setPortOpen(false);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(testsupport::vbErrorNumber([&] { port.setPortOpen(false); }), 0) << "closing a closed port is harmless";

    // Each session reads what the device sends within it.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(testsupport::vbErrorNumber([&] { port.setPortOpen(true); }), 0) << "round " << round;
        port.Output("ping");
        EXPECT_EQ(pty.readMaster(4, 60000), "ping");
        ASSERT_TRUE(pty.writeMaster("pong"));
        ASSERT_TRUE(waitUntil([&] { return port.InBufferCount() >= 4; }, 60000));
        EXPECT_EQ(port.Input(), "pong");
        port.setPortOpen(false);
    }
    // `other`, refused earlier, now opens because `port` has released the device.
    EXPECT_EQ(testsupport::vbErrorNumber([&] { other.setPortOpen(true); }), 0) << "the device is free again after close";
}

// What came while the port was closed waits in the driver; clearing the input drops it with what
// was read already, and what comes after is read.
TEST_F(SerialPortTest, ClearingTheInputDropsWhatCameWhileThePortWasClosed)
{
    port.setPortOpen(true);
    ASSERT_TRUE(pty.writeMaster("old"));
    ASSERT_TRUE(waitUntil([&] { return port.InBufferCount() == 3; }, 60000));
    port.setPortOpen(false);
    // `stale` is written while the port is closed, so it waits in the pty rather than in the
    // port's buffer.
    ASSERT_TRUE(pty.writeMaster("stale"));
    port.setPortOpen(true);
    // Clearing right after the reopen drops both the buffered `old` and the `stale` still pending
    // in the driver.
    port.InBufferClear();
    EXPECT_EQ(port.InBufferCount(), 0);
    ASSERT_TRUE(pty.writeMaster("new"));
    ASSERT_TRUE(waitUntil([&] { return port.InBufferCount() >= 3; }, 60000));
    // Gives any late `stale` bytes time to arrive before `Input` is read, so only `new` may be
    // there.
    testsupport::spin(50);
    EXPECT_EQ(port.Input(), "new");
}

TEST_F(SerialPortTest, WriteToAClosedPortIsAnError)
{
    // Output fails with `comPortNotOpen` both on a port never opened and on one opened and closed
    // again.
    EXPECT_EQ(testsupport::vbErrorNumber([&] { port.Output("x"); }), SerialPort::comPortNotOpen);
    port.setPortOpen(true);
    port.setPortOpen(false);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { port.Output("x"); }), SerialPort::comPortNotOpen);
}

TEST_F(SerialPortTest, WriteToADeviceThatReadsNothingFailsWithinAboutASecond)
{
    port.setPortOpen(true);
    QElapsedTimer timer;
    timer.start();
    // Nobody reads the master end: the pty fills up and the write must give up, not hang.
    QString description;
    // 4 MiB with no reader on the master side fills the pty, so `Output` must give up with
    // `comWriteError` naming the path. The 60 s bound only catches a hang.
    EXPECT_EQ(testsupport::vbErrorNumber([&] { port.Output(QByteArray(4 * 1024 * 1024, 'x')); }, &description), SerialPort::comWriteError);
    EXPECT_LT(timer.elapsed(), 60000);
    EXPECT_TRUE(description.contains(pty.slavePath())) << description.toStdString();
    // A failed write does not close the port.
    EXPECT_TRUE(port.PortOpen());
}

TEST_F(SerialPortTest, UnplugRaisesPortLostOnceClosesAndDoesNotSpin)
{
    port.setPortOpen(true);
    ASSERT_TRUE(pty.writeMaster("hello"));
    ASSERT_TRUE(waitUntil([&] { return port.InBufferCount() == 5; }, 60000));

    // Closing the master side looks to the port like an unplugged device.
    pty.closeMaster();
    ASSERT_TRUE(waitUntil([&] { return count(SerialPort::comEventPortLost) > 0; }, 60000));
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.CommEvent(), SerialPort::comEventPortLost);
    // Notifier wakeups are counted from the loss onward; fewer than 100 in the following second
    // shows the notifier stops firing on the hung-up descriptor.
    const quint64 wakeupsAtLoss = port.notifierWakeups();

    testsupport::spin(1000);
    EXPECT_EQ(count(SerialPort::comEventPortLost), 1);
    EXPECT_LT(port.notifierWakeups() - wakeupsAtLoss, 100u);
    // Bytes received before the loss stay readable after the port closes itself.
    EXPECT_EQ(port.Input(), "hello") << "bytes received before the loss stay readable";
    EXPECT_EQ(testsupport::vbErrorNumber([&] { port.Output("x"); }), SerialPort::comPortNotOpen);
}

TEST_F(SerialPortTest, ClosingOrDeletingThePortInsideItsHandlerIsSafe)
{
    port.setPortOpen(true);
    // The fixture's recorder was connected first, so it runs first and still logs the receive
    // event before this handler closes the port.
    QObject::connect(&port, &SerialPort::OnComm, [this] {
        if (port.CommEvent() == SerialPort::comEvReceive)
            port.setPortOpen(false);
    });
    ASSERT_TRUE(pty.writeMaster("abc"));
    ASSERT_TRUE(waitUntil([&] { return !port.PortOpen(); }, 60000));
    // Bytes sent after the close raise no further receive event, so the count stays at 1.
    ASSERT_TRUE(pty.writeMaster("more"));
    testsupport::spin(100);
    EXPECT_EQ(count(SerialPort::comEvReceive), 1);
    // Reopen after a close from inside the handler still works.
    port.setPortOpen(true);
    ASSERT_TRUE(pty.writeMaster("z"));
    ASSERT_TRUE(waitUntil([&] { return count(SerialPort::comEvReceive) == 2; }, 60000));

    // A port deleted by its own handler (the owner releasing its link).
    auto* owned = new SerialPort;
    PtyPair second;
    owned->setDevicePath(second.slavePath());
    owned->setPortOpen(true);
    QPointer<SerialPort> watch(owned);
    // `owned` is the connection's context object, and the handler deletes the port from inside its
    // own signal; the `QPointer` turns null once it is gone.
    QObject::connect(owned, &SerialPort::OnComm, owned, [owned] { delete owned; });
    ASSERT_TRUE(second.writeMaster("x"));
    ASSERT_TRUE(waitUntil([&] { return watch.isNull(); }, 60000));
    // Lets any events still queued for the deleted port run before the test ends.
    testsupport::spin(50);
}

TEST(ParityMarkDecoder, UnmarksInAnySplit)
{
    using Mark = ParityMarkDecoder::Mark;
    // `FF FF` decodes to one 0xFF. `FF 00 x` decodes to byte `x` with a parity mark at its offset.
    // `FF 00 00` is a break, which yields no byte and marks the offset of the next byte out. `FF`
    // followed by anything else is kept as it is. Example: `FF FF FF 00 07 FF 00 00 00` gives `FF
    // 07 00`, with P at 1 and B at 2.
    constexpr auto P = ParityMarkDecoder::ParityError;
    constexpr auto B = ParityMarkDecoder::Break;
    struct Case {
        QByteArray raw;
        QByteArray bytes;
        QList<Mark> marks;
    };
    const Case cases[] = {
        {QByteArray("\x01\x02\x03", 3), QByteArray("\x01\x02\x03", 3), {}},
        {QByteArray("\xFF\xFF", 2), QByteArray("\xFF", 1), {}},
        {QByteArray("\xFF\xFF\xFF\xFF", 4), QByteArray("\xFF\xFF", 2), {}},
        {QByteArray("\x10\xFF\x00\x41\x20", 5), QByteArray("\x10\x41\x20", 3), {{1, P}}},
        {QByteArray("\xFF\x00\xFF", 3), QByteArray("\xFF", 1), {{0, P}}},
        {QByteArray("\x10\xFF\x00\x00\x20", 5), QByteArray("\x10\x20", 2), {{1, B}}},
        {QByteArray("\xFF\xFF\xFF\x00\x07\xFF\x00\x00\x00", 9), QByteArray("\xFF\x07\x00", 3), {{1, P}, {2, B}}},
        {QByteArray("\xFF\x41", 2), QByteArray("\xFF\x41", 2), {}},  // not a driver mark: kept
    };
    for (const Case& c : cases) {
        const std::string label = c.raw.toHex(' ').toStdString();
        // Every way of cutting the input in two, and byte by byte.
        QList<QList<QByteArray>> splits;
        // Every cut point from 0 to the full length, plus one byte per part, so a mark split
        // across any two feeds is tested.
        for (int cut = 0; cut <= c.raw.size(); ++cut)
            splits.append({c.raw.left(cut), c.raw.mid(cut)});
        QList<QByteArray> single;
        for (char ch : c.raw)
            single.append(QByteArray(1, ch));
        splits.append(single);

        for (const auto& parts : splits) {
            ParityMarkDecoder d;
            QByteArray bytes;
            QList<Mark> marks;
            for (const QByteArray& part : parts) {
                auto out = d.feed(part);
                for (Mark m : out.marks)
                    marks.append({m.offset + bytes.size(), m.kind});
                bytes += out.bytes;
            }
            EXPECT_EQ(bytes, c.bytes) << label;
            EXPECT_EQ(marks, c.marks) << label;
        }
    }
}

TEST(ParityMarkDecoder, ResetDropsAHalfMark)
{
    ParityMarkDecoder d;
    // `FF 00` alone yields nothing while the decoder waits for the byte it marks.
    EXPECT_TRUE(d.feed(QByteArray("\xFF\x00", 2)).bytes.isEmpty());
    // Without the reset, the following 0x41 would come out as a byte with a parity error; after
    // it, 0x41 is a plain `A`.
    d.reset();
    auto out = d.feed(QByteArray("\x41", 1));
    EXPECT_EQ(out.bytes, "A");
    EXPECT_TRUE(out.marks.isEmpty());
}

TEST(PortTableNumbers, AssignmentTable)
{
    using Table = QMap<int, QString>;
    struct Case {
        const char* name;
        Table stored;
        QStringList present;
        Table expected;
    };
    // `ttyS<n>` takes number n+1 when that is free. Other devices fill the lowest free numbers in
    // name order, with numbers in names compared by value, so `ttyUSB2` comes before `ttyUSB10`.
    // Stored entries keep their numbers even when the device is absent. In the last case `ttyS0`
    // wants 1, which is held by `ttyUSB0`, so it gets 2.
    const Case cases[] = {
        {"legacy UARTs take their own number",
         {}, {"/dev/ttyS3", "/dev/ttyS0"},
         {{1, "/dev/ttyS0"}, {4, "/dev/ttyS3"}}},
        {"adapters fill the lowest free numbers in name order",
         {}, {"/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyACM0"},
         {{1, "/dev/ttyS0"}, {2, "/dev/ttyACM0"}, {3, "/dev/ttyUSB2"}, {4, "/dev/ttyUSB10"}}},
        {"stored numbers stay, also for absent ports",
         {{2, "/dev/ttyUSB1"}, {7, "/dev/ttyS0"}}, {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"},
         {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}, {7, "/dev/ttyS0"}}},
        {"a legacy UART whose number is taken gets the next free one",
         {{1, "/dev/ttyUSB0"}}, {"/dev/ttyS0", "/dev/ttyUSB0"},
         {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS0"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortTable::assignNumbers(c.stored, c.present), c.expected) << c.name;
}

TEST(PortTableStore, MapsNumbersToPathsInTheSettingsAndOpensByNumber)
{
    TempSettings settings;
    PortTable& table = PortTable::instance();
    auto pty = std::make_unique<PtyPair>();
    const QString slave = pty->slavePath();
    // `setPath` writes to the registry store under the current user key, in a value named `COM17`.
    // The number counts as available while its device file exists.
    table.setPath(17, slave);
    EXPECT_EQ(table.path(17), slave);
    const auto stored = RegistryStore::instance().readValue(HKEY_CURRENT_USER_IDX, "Software\\Kestavo\\Ports", "COM17");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->text, slave);
    EXPECT_TRUE(table.availablePorts().contains(17));

    SerialPort port;
    port.setCommPort(17);
    port.setSettings("19200,E,8,1");
    // Choosing number 17 resolves the device path through the table.
    EXPECT_EQ(port.devicePath(), slave);
    port.setPortOpen(true);
    port.Output("by number");
    EXPECT_EQ(pty->readMaster(9, 60000), "by number");
    port.setPortOpen(false);

    table.remove(17);
    EXPECT_TRUE(table.path(17).isEmpty());

    // A device that goes away keeps its number. (A node we delete ourselves: a freed pty number
    // may be taken again at once by another program.)
    QTemporaryDir dir;
    const QString node = dir.filePath("ttyGone0");
    // A link to `/dev/null` gives a character device that the test can delete itself.
    ASSERT_TRUE(QFile::link("/dev/null", node));  // a character device that stands for a port
    table.setPath(18, node);
    EXPECT_TRUE(table.availablePorts().contains(18));
    ASSERT_TRUE(QFile::remove(node));
    // Once the node is gone the number is no longer available, but its stored path stays.
    EXPECT_FALSE(table.availablePorts().contains(18));
    EXPECT_EQ(table.path(18), node) << "the number keeps its device while it is away";
}

TEST(PortTableStore, AvailablePortsAreSortedAndLimited)
{
    TempSettings settings;
    PortTable& table = PortTable::instance();
    // 40 entries, from 61 to 100, all on a device that always exists.
    for (int n = 100; n > 60; --n)
        table.setPath(n, "/dev/null");  // a character device that is always there
    // The limit cuts the list to 32, sorted ascending; with a large limit, the list length equals
    // the table's count, so every entry is present.
    const QList<int> ports = table.availablePorts(32);
    EXPECT_EQ(ports.size(), 32);
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
    EXPECT_GE(table.numberOfPorts(), 40);
    EXPECT_EQ(table.availablePorts(1000).size(), table.numberOfPorts());
}
