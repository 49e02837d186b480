#include "platform/safefile.h"

#include "platform/platformlog.h"

#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

QByteArray SafeFile::temporaryStem(const QByteArray& folder, const QByteArray& name)
{
    long nameMax = ::pathconf(folder.isEmpty() ? "." : folder.constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    // ".<name>.XXXXXX" while it fits the folder's longest name.
    const qsizetype suffix = 7;  // "." and the six characters mkostemp fills in
    if (1 + name.size() + suffix <= nameMax)
        return '.' + name + '.';
    // Else the name's start and a number made of the whole name, so that no two names share it.
    quint32 hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ quint8(c)) * 16777619u;
    const QByteArray tag = '~' + QByteArray::number(hash, 16).rightJustified(8, '0');
    return '.' + name.left(qMax<qsizetype>(1, nameMax - 1 - tag.size() - suffix)) + tag + '.';
}

void SafeFile::removeLeftovers(const QByteArray& folder, const QByteArray& stem)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    const uid_t me = ::geteuid();
    while (const struct dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() != stem.size() + 6 || !name.startsWith(stem))
            continue;
        // The six characters mkostemp fills in.
        bool ours = true;
        for (qsizetype i = stem.size(); ours && i < name.size(); ++i)
            ours = std::isalnum(static_cast<unsigned char>(name.at(i))) != 0;
        if (!ours)
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // A regular file of this user that no save holds any more (a killed save's).
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (::unlinkat(dirFd, entry->d_name, 0) == 0)
                qCInfo(lcPlatform) << "removed the leftover of an unfinished save:" << folder + '/' + name;
        }
        ::close(fd);
    }
    ::closedir(dir);
}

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
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray stem = temporaryStem(folder, QFile::encodeName(info.fileName()));
    removeLeftovers(folder, stem);
    QByteArray pattern = folder + '/' + stem + "XXXXXX";
    // Made with owner-only access; the final mode is set before anything is written.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        // A folder name the program read as text with characters it could not read names
        // another folder than the one meant.
        if ((errno == ENOENT || errno == ENOTDIR) && m_target.contains(QChar::ReplacementCharacter))
            return fail(EILSEQ);
        return fail(errno);
    }
    m_fd = fd;
    m_temporary = QFile::decodeName(pattern);
    // Held while the file is written: a save that finds the file unlocked knows its writer is
    // gone.
    ::flock(fd, LOCK_EX | LOCK_NB);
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
