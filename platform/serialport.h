#pragma once

// The serial port: POSIX termios with a QSocketNotifier, modelled on the port control the link
// code was written for (port number, settings string, byte-array input, OnComm events).
// Opening works on pseudo-terminals too (they ignore parity settings; that is not an error).

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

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
        comEventRxParity = 1009,
        comEventTxFull = 1010,
        comEventDCB = 1011,
        // The device went away (unplugged, other end of a pty closed, EIO/HUP). Raised once;
        // the port is closed when it is raised.
        comEventPortLost = 1100,
    };
    // Errors thrown (vb::VbError) by the property setters.
    enum ErrorKind : int {
        comInvalidPortNumber = 8002,
        comPortAlreadyOpen = 8005,
        comPortOpenError = 8015,  // device missing, busy or not a terminal
        comInvalidSettings = 380,
        comPortNotOpen = 8018,
    };

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // Port number, mapped to a device path through the port table (PortTable).
    int CommPort() const { return m_commPort; }
    void setCommPort(int number);  // throws comInvalidPortNumber for < 1; comPortAlreadyOpen while open
    // Overrides the port table for this object (tests, or a path chosen by hand).
    void setDevicePath(const QString& path) { m_devicePath = path; }
    QString devicePath() const;

    // "baud,parity,data,stop", e.g. "19200,E,8,1" or "19200, n, 8, 1"; parity N/E/O/M/S.
    // A malformed string throws comInvalidSettings and leaves the settings unchanged.
    QString Settings() const { return m_settings; }
    void setSettings(const QString& settings);

    // Opens (true) or closes (false). Opening throws comPortOpenError (with the reason) when the
    // device cannot be opened or configured.
    bool PortOpen() const { return m_fd >= 0; }
    void setPortOpen(bool open);

    // Bytes waiting; Input() returns and removes all of them.
    int InBufferCount() const { return m_inBuffer.size(); }
    QByteArray Input();
    void InBufferClear() { m_inBuffer.clear(); }

    // Writes all bytes (throws comPortNotOpen when closed).
    void Output(const QByteArray& bytes);

    // The kind of the last event raised through OnComm.
    int CommEvent() const { return m_commEvent; }

    // Receive threshold: OnComm(comEvReceive) is raised when at least this many bytes wait (0 = never).
    int RThreshold() const { return m_rThreshold; }
    void setRThreshold(int n) { m_rThreshold = n; }

    // Sets the port's line to low latency where the driver supports it (real ports).
    static bool parseSettings(const QString& settings, int* baud, char* parity, int* dataBits, int* stopBits);

    // Wake-ups of the read notifier so far (tests check that a lost port does not spin).
    quint64 notifierWakeups() const { return m_wakeups; }

signals:
    void OnComm();

private:
    void onReadable();
    void closeFd();
    void raise(int event);
    void lost();

    int m_commPort = 1;
    QString m_devicePath;
    QString m_settings = QStringLiteral("9600,N,8,1");
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_inBuffer;
    int m_commEvent = 0;
    int m_rThreshold = 1;
    quint64 m_wakeups = 0;
    bool m_parityMarking = false;
};

// Port number → device path. Filled from the system's serial ports (QSerialPortInfo) and kept in
// the settings, so a number keeps meaning the same device; entries can be added by hand.
class PortTable {
public:
    static PortTable& instance();
    QString path(int number) const;
    void setPath(int number, const QString& path);
    void remove(int number);
    // Numbers of the ports present now, sorted; at most `limit`.
    QList<int> availablePorts(int limit = 32);
    // Total number of ports present now.
    int numberOfPorts();
};
