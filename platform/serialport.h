#pragma once

// The serial port: POSIX termios with a QSocketNotifier. A port number (mapped to a device through
// the port table), a settings string, byte-array input, and one OnComm signal whose CommEvent
// says what happened (bytes received, parity error, break, device lost).
// Opening works on pseudo-terminals too (they ignore parity settings; that is not an error).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QSocketNotifier;

// Undoes the marking of received bytes that the terminal driver applies with PARMRK:
//   0xFF 0x00 x    → byte x, received with a parity (or framing) error
//   0xFF 0x00 0x00 → a break (indistinguishable from a 0x00 with an error; reported as break)
//   0xFF 0xFF      → the data byte 0xFF
// A mark may be split across reads; the decoder keeps its state between feed() calls.
class ParityMarkDecoder {
public:
    enum MarkKind { ParityError, Break };
    struct Mark {
        qsizetype offset;  // index in Decoded::bytes: the errored byte, or where the break happened
        MarkKind kind;
        bool operator==(const Mark&) const = default;
    };
    struct Decoded {
        QByteArray bytes;
        QList<Mark> marks;
    };

    Decoded feed(const QByteArray& raw);
    void reset() { m_state = Idle; }

private:
    enum State { Idle, SawFF, SawFF00 };
    State m_state = Idle;
};

// Why a port could not be opened, from the system's error.
enum class PortOpenFailure {
    None,          // it opened
    NotPresent,    // no device behind the path (ENOENT, ENXIO, ENODEV, EIO), or no device assigned
    Busy,          // held by another program or handle (EBUSY, or the port's lock is taken)
    NoPermission,  // the user may not use the port (EACCES, EPERM)
    Other,         // anything else: the system's own text says what
};
PortOpenFailure portOpenFailureOf(int err);

// What the user is told when a port did not open: the port ("COM3 (/dev/ttyUSB0)"), then what
// went wrong and what to do. text(n) looks up text n of the serial link's texts (object "Tessik");
// reason is the system's text, used for Other.
QString portOpenFailureMessage(int portNumber, const QString& devicePath, PortOpenFailure failure,
                               const QString& reason, const std::function<QString(int)>& text);

class SerialPort : public QObject {
    Q_OBJECT
public:
    // CommEvent values raised through OnComm.
    enum CommEventKind : int {
        comEvSend = 1,
        comEvReceive = 2,
        comEvCTS = 3,
        comEvDSR = 4,
        comEvCD = 5,
        comEvRing = 6,
        comEvEOF = 7,
        comEventBreak = 1001,
        comEventFrame = 1004,
        comEventOverrun = 1006,
        comEventRxOver = 1008,
        comEventRxParity = 1009,  // also framing errors: the driver marks both the same way
        comEventTxFull = 1010,
        comEventDCB = 1011,
        // The device went away (unplugged, other end of a pty closed, EIO/HUP). Raised once;
        // the port is closed when it is raised.
        comEventPortLost = 1100,
    };
    // Errors thrown (vb::VbError) by the property setters and Output.
    enum ErrorKind : int {
        comInvalidPortNumber = 8002,  // number < 1, no device assigned, or the device does not exist
        comPortAlreadyOpen = 8005,    // opened twice, or the device is held by another program
        comPortOpenError = 8015,      // device cannot be opened or configured (permission, not a terminal)
        comInvalidSettings = 380,
        comPortNotOpen = 8018,
        comWriteError = 8020,         // bytes could not be written (device error, or no room for ~1 s)
    };

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // Port number, mapped to a device path through the port table (PortTable).
    int CommPort() const { return m_commPort; }
    void setCommPort(int number);  // throws comInvalidPortNumber for < 1; comPortAlreadyOpen while open
    // Overrides the port table for this object (tests, or a path chosen by hand).
    void setDevicePath(const QString& path) { m_devicePath = path; }
    QString devicePath() const;

    // "baud,parity,data,stop", e.g. "19200,E,8,1" or "19200, n, 8, 1"; parity N/E/O/M/S, data bits
    // 5 to 8, stop bits 1 or 2. A malformed string throws comInvalidSettings and leaves the settings
    // unchanged. While the port is open the new settings apply at once.
    QString Settings() const { return m_settings; }
    void setSettings(const QString& settings);

    // Opens (true) or closes (false). Opening throws (comInvalidPortNumber, comPortAlreadyOpen,
    // comPortOpenError) with the device path and the reason when it cannot be opened or configured.
    // Opening clears the input buffer. Closing a closed port does nothing.
    bool PortOpen() const { return m_fd >= 0; }
    void setPortOpen(bool open);

    // Bytes waiting; Input() returns and removes them (at most InputLen, all when InputLen is 0).
    int InBufferCount() const { return m_inBuffer.size(); }
    QByteArray Input();
    // Drops every byte received so far: those read already and those the driver still holds
    // (a pseudo-terminal keeps what came while the port was closed).
    void InBufferClear();
    int InputLen() const { return m_inputLen; }
    void setInputLen(int n);  // throws comInvalidSettings for n < 0

    // Writes all bytes (throws comPortNotOpen when closed, comWriteError when the device fails or
    // takes no bytes for about a second in total; never blocks longer).
    void Output(const QByteArray& bytes);
    // Bytes written but not yet sent by the driver (0 where the driver does not tell, e.g. a pty).
    int OutBufferCount() const;

    // The kind of the last event raised through OnComm.
    int CommEvent() const { return m_commEvent; }

    // Receive threshold: OnComm(comEvReceive) is raised when at least this many bytes wait (0 = never).
    int RThreshold() const { return m_rThreshold; }
    void setRThreshold(int n) { m_rThreshold = n; }

    // Parses a settings string (see Settings); false when it is malformed or names a value the
    // port cannot use. Blanks around the fields and the case of the parity letter do not matter.
    static bool parseSettings(const QString& settings, int* baud, char* parity, int* dataBits, int* stopBits);

    // Why the last open failed (None after an open that worked, and once the port number or the
    // settings are set again), the system's text for it and the device that was tried (empty when
    // none was assigned).
    PortOpenFailure lastOpenFailure() const { return m_openFailure; }
    QString lastOpenReason() const { return m_openReason; }
    QString lastOpenPath() const { return m_triedPath; }
    // portOpenFailureMessage for the last failed open of this port.
    QString openFailureMessage(const std::function<QString(int)>& text) const;

    // Takes what the driver holds now, as the read notifier does, and raises the same events before
    // it returns: a handler whose time limit expired sees first whether the answer came meanwhile
    // (a process that was not scheduled for a while finds both at once). Nothing while closed, or
    // while the bytes of an earlier read are being handled further up the stack (taking more then
    // would hand them over out of order).
    void readNow();

    // Wake-ups of the read notifier so far (tests check that a lost port does not spin).
    quint64 notifierWakeups() const { return m_wakeups; }

    // Handles bytes as the driver marks them (see ParityMarkDecoder), as if they had just been
    // read from the open port: they go through the decoder into the input buffer and raise the
    // same events. For tests of line errors that a pseudo-terminal cannot produce (it escapes
    // 0xFF, so a mark written to its other end arrives as data). Does nothing while closed.
    void receiveMarkedBytes(const QByteArray& raw);

signals:
    void OnComm();

private:
    // What one read (or receiveMarkedBytes) brought.
    struct Received {
        qsizetype bytes = 0;
        bool parity = false;
        bool brk = false;
        bool hungUp = false;
    };
    void onReadable();
    void readWaiting();
    void take(const QByteArray& raw, Received& r);
    void deliver(const Received& r);
    void closeFd();
    void raise(int event);
    void lost();
    void applySettings(int fd, const QString& path);

    [[noreturn]] void failOpen(PortOpenFailure failure, int number, const QString& reason, const QString& text);

    int m_commPort = 1;
    PortOpenFailure m_openFailure = PortOpenFailure::None;
    QString m_openReason;
    QString m_triedPath;
    QString m_devicePath;
    QString m_openPath;  // the device the open port belongs to
    QString m_settings = QStringLiteral("9600,N,8,1");
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_inBuffer;
    int m_commEvent = 0;
    int m_rThreshold = 1;
    int m_inputLen = 0;
    quint64 m_wakeups = 0;
    quint64 m_openCount = 0;  // tells a handler's caller that the port was closed or reopened
    int m_readDepth = 0;      // nesting of onReadable (handlers may run nested event loops)
    ParityMarkDecoder m_decoder;
};

// Port number → device path. Filled from the system's serial ports (QSerialPortInfo) and kept in
// the settings (current user, key "Software\Kestavo\Ports", values "COM<n>"), so a number keeps
// meaning the same device; entries can be added by hand.
class PortTable {
public:
    static PortTable& instance();
    // The stored device of a port number; empty when none is stored. Reads only.
    QString path(int number) const;
    // The device of a port number; when none is stored, the system's ports are looked up once
    // more (refresh, which stores newly found ports) before giving up.
    QString findPath(int number);
    void setPath(int number, const QString& path);
    void remove(int number);
    // Numbers of the ports present now, sorted; at most `limit`.
    QList<int> availablePorts(int limit = 32);
    // Total number of ports present now.
    int numberOfPorts();

    // The stored table (number → path) as it stands in the settings.
    QMap<int, QString> entries() const;
    // Adds the ports present now to the stored table and returns the numbers of the present ones.
    QList<int> refresh();

    // Numbering rule: stored numbers stay; /dev/ttyS<n> gets n + 1 when that number is free; every
    // other new port, in name order, gets the lowest free number. Returns the full table.
    static QMap<int, QString> assignNumbers(const QMap<int, QString>& stored, const QStringList& present);
};
