/*
 * Wraps an openpty pair with both ends in raw mode and the master non-blocking, watched by a
 * QSocketNotifier whose activations drain it into m_buffer. Every read path goes through
 * drainMaster, so bytes land in the one buffer whether they come through the notifier, readMaster
 * or receiveNow. readMaster then hands over the whole buffer. closeMaster, also run by the
 * destructor, drops the notifier before closing the descriptors.
 */
#include "testsupport/pty.h"

#include "testsupport/eventloop.h"
#include "platform/fdwrite.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

namespace {

void makeRaw(int fd)
{
    termios tio {};
    if (tcgetattr(fd, &tio) != 0)
        return;
    cfmakeraw(&tio);
    // VMIN 1 with VTIME 0: a blocking read on this end returns as soon as one byte is there.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &tio);
}

} // namespace

PtyPair::PtyPair(QObject* parent)
    : QObject(parent)
{
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty failed: ") + std::strerror(errno));
    m_slavePath = QString::fromLocal8Bit(name);
    makeRaw(m_master);
    makeRaw(m_slave);
    fcntl(m_master, F_SETFD, fcntl(m_master, F_GETFD) | FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, fcntl(m_slave, F_GETFD) | FD_CLOEXEC);
    // Non-blocking, so drainMaster stops with EAGAIN instead of blocking once the master is empty.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);

    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PtyPair::onMasterReadable);
}

PtyPair::~PtyPair()
{
    closeMaster();
}

bool PtyPair::writeMaster(const QByteArray& bytes)
{
    if (m_master < 0)
        return false;
    return writeAllWithin(m_master, bytes, 1000).status == FdWriteResult::Written;
}

void PtyPair::drainMaster()
{
    if (m_master < 0)
        return;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0) {
            m_buffer.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN: nothing more now. EIO: no slave descriptor open (cannot happen while the pair
        // holds its own); either way stop here.
        break;
    }
}

void PtyPair::onMasterReadable()
{
    const qsizetype before = m_buffer.size();
    drainMaster();
    // Emits only when bytes were added; a wake-up that finds nothing stays silent.
    if (m_buffer.size() > before)
        emit readyRead();
}

QByteArray PtyPair::readMaster()
{
    drainMaster();
    QByteArray out;
    out.swap(m_buffer);
    return out;
}

QByteArray PtyPair::readMaster(int count, int timeoutMs)
{
    waitUntil([&] {
        drainMaster();
        return m_buffer.size() >= count;
    }, timeoutMs);
    // After a timeout it still returns whatever arrived, which may be fewer than count bytes.
    return readMaster();
}

void PtyPair::closeMaster()
{
    if (m_notifier) {
        // The notifier is disabled and freed before the descriptor closes, so it stops watching
        // that descriptor first.
        m_notifier->setEnabled(false);
        m_notifier.reset();
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
}

} // namespace testsupport
