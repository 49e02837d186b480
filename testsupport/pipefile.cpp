/*
 * Creates a FIFO and runs a thread that, every 5 ms until stopped, briefly opens it for writing.
 * The thread counts each open that succeeded because a reader held the pipe at that moment.
 */
#include "testsupport/pipefile.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

PipeFile::PipeFile(const QString& path)
    : m_path(path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkfifo(native.constData(), 0600) != 0) {
        m_error = QStringLiteral("no pipe at %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // m_stop and m_opened are declared before m_writer, so they are constructed before this thread
    // starts using them.
    m_writer = std::thread([this, native] {
        // Opening for writing without waiting succeeds only while a reader has the pipe open.
        while (!m_stop.load()) {
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++m_opened;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

PipeFile::~PipeFile()
{
    m_stop = true;
    if (m_writer.joinable())
        m_writer.join();
    // Unlinks only a FIFO this object made, never whatever stood at the path when mkfifo failed.
    if (m_error.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
}

} // namespace testsupport
