#pragma once

// A pseudo-terminal pair for serial tests and simulated devices.
//
// The slave end is what the code under test opens (by slavePath(), e.g. through
// SerialPort::setDevicePath or a PortTable entry). The master end belongs to the test or the
// simulated device: bytes written with writeMaster() arrive at the port, bytes the port writes are
// read with readMaster(). closeMaster() simulates an unplugged cable: the slave end hangs up.
//
// Both ends are put in raw mode (no echo, no line editing, no CR/LF translation, 8-bit clean).
// The pair keeps its own descriptor of the slave end open, so the port under test may close and
// reopen the slave without the master seeing a hang-up in between.
//
// Event-loop use: a QSocketNotifier watches the master end. Whenever bytes arrive, they are read
// into an internal buffer and readyRead() is emitted (direct, on the thread running the event
// loop). A handler calls readMaster() to take them. Nothing spins when nobody listens.
//
//     testsupport::PtyPair pty;
//     port.setDevicePath(pty.slavePath());
//     QObject::connect(&pty, &testsupport::PtyPair::readyRead, [&] { reply(pty.readMaster()); });

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace testsupport {

class PtyPair : public QObject {
    Q_OBJECT
public:
    // Opens a new pair; throws std::runtime_error when no pty can be allocated.
    explicit PtyPair(QObject* parent = nullptr);
    ~PtyPair() override;

    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Device path of the slave end, e.g. "/dev/pts/7".
    QString slavePath() const { return m_slavePath; }
    // The master descriptor (non-blocking), -1 after closeMaster().
    int masterFd() const { return m_master; }
    bool isMasterOpen() const { return m_master >= 0; }

    // Writes all bytes to the master end (towards the port). Waits for room at most ~1 s in
    // total; returns false when the master is closed or the bytes could not all be written.
    bool writeMaster(const QByteArray& bytes);

    // Returns and removes every byte the port has sent so far (buffered by the notifier plus
    // whatever is waiting on the master now). Empty when nothing is there.
    QByteArray readMaster();

    // Waits (running the event loop) until at least `count` bytes from the port are buffered or
    // timeoutMs passed, then returns and removes everything buffered.
    QByteArray readMaster(int count, int timeoutMs);

    // Number of bytes received from the port and not yet taken with readMaster().
    int pendingCount() const { return m_buffer.size(); }

    // Takes every byte the port has written so far, also those the system has not yet passed on
    // to this end (a read that finds none waits for them), and raises readyRead() if any came,
    // as their arrival would.
    void receiveNow() { onMasterReadable(); }

    // Closes the master end (and the pair's slave descriptor): the slave hangs up, as when a
    // cable is unplugged. Further writes fail and reads return nothing.
    void closeMaster();

signals:
    // Bytes from the port arrived; take them with readMaster().
    void readyRead();

private:
    void onMasterReadable();
    void drainMaster();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QByteArray m_buffer;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace testsupport
