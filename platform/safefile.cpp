#include "platform/safefile.h"

#include "platform/platformlog.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Writes are gathered up to this size before they go to the file.
constexpr qsizetype kBufferSize = 64 * 1024;

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Writes all bytes; 0 or errno.
int writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
    }
    return 0;
}
} // namespace

SafeFile::SafeFile(const QString& path, Access access)
    : m_target(path), m_access(access)
{
    // A link stays a link: its target is what gets replaced.
    const QFileInfo info(path);
    if (info.isSymLink() && !info.symLinkTarget().isEmpty())
        m_target = info.symLinkTarget();
}

SafeFile::~SafeFile()
{
    cancel();
}

bool SafeFile::fail(int error)
{
    if (m_error == 0)
        m_error = error;
    qCWarning(lcPlatform) << "file not saved:" << m_target << "errno" << m_error;
    cancel();
    return false;
}

bool SafeFile::open(OpenMode mode)
{
    if (mode.testFlag(QIODevice::ReadOnly) || !mode.testFlag(QIODevice::WriteOnly))
        return fail(EINVAL);
    if (isOpen() || m_target.isEmpty())
        return fail(m_target.isEmpty() ? ENOENT : EBUSY);
    m_error = 0;
    const QByteArray target = QFile::encodeName(m_target);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return fail(errno);
    if (exists && S_ISDIR(old.st_mode))
        return fail(EISDIR);
    if (exists && !S_ISREG(old.st_mode))
        return fail(EINVAL);
    // A file that may not be written is not replaced either, although its folder would allow it.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return fail(errno);

    mode_t fileMode = 0;
    if (m_access == Access::OwnerOnly)
        fileMode = exists ? (old.st_mode & 0600) : 0600;
    else
        fileMode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());

    const QFileInfo info(m_target);
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
    // Made with owner-only access; the final mode is set before anything is written.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    m_fd = fd;
    m_temporary = QFile::decodeName(pattern);
    if (::fchmod(fd, fileMode) != 0)
        return fail(errno);
    m_buffer.clear();
    m_buffer.reserve(kBufferSize);
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

bool SafeFile::flushBuffer()
{
    if (m_buffer.isEmpty())
        return true;
    const int error = writeAll(m_fd, m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return error == 0 || fail(error);
}

qint64 SafeFile::writeData(const char* data, qint64 size)
{
    if (m_fd < 0 || m_error != 0)
        return -1;
    if (m_buffer.size() + size > kBufferSize) {
        if (!flushBuffer())
            return -1;
        if (size >= kBufferSize) {
            const int error = writeAll(m_fd, data, size);
            return error == 0 ? size : (fail(error), -1);
        }
    }
    m_buffer.append(data, size);
    return size;
}

qint64 SafeFile::readData(char*, qint64)
{
    return -1;
}

bool SafeFile::commit()
{
    if (m_fd < 0)
        return fail(m_error != 0 ? m_error : EBADF);
    if (!flushBuffer())
        return false;
    if (::fsync(m_fd) != 0)
        return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(errno);
    m_temporary.clear();
    QIODevice::close();
    // The rename itself reaches the disk with the folder.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
    if (const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        if (::fsync(dirFd) != 0)
            qCWarning(lcPlatform) << "folder not synced after saving" << m_target << "errno" << errno;
        ::close(dirFd);
    }
    return true;
}

void SafeFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

int WriteFileSafely(const QString& path, const QByteArray& bytes, SafeFile::Access access)
{
    SafeFile file(path, access);
    if (!file.open())
        return file.systemError();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.systemError() != 0 ? file.systemError() : EIO;
    return 0;
}
