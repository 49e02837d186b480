#include "platform/safefile.h"

#include "platform/filenamelimit.h"
#include "platform/platformlog.h"

#include <QFile>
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

// The most links a name may pass through, as the kernel allows.
constexpr int kMaxLinks = 40;

// The folder part of a name ("." for a bare name, "/" for one in the root).
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Whether the kernel's protection of links in shared folders would follow a link of owner
// `linkOwner` in a folder of this mode and owner: always outside a folder that is sticky and
// writable by others; inside one only a link of the user's own or of the folder's owner.
bool kernelWouldFollow(uid_t linkOwner, const struct stat& folder)
{
    if (linkOwner == ::geteuid())
        return true;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return folder.st_uid == linkOwner;
}
} // namespace

QByteArray SafeFile::temporaryStem(const QByteArray& folder, const QByteArray& name)
{
    const qsizetype nameMax = filenamelimit::longestName(folder);
    // ".<name>~kestavo-save~XXXXXX" while it fits the folder's longest name.
    const QByteArray mark = QByteArrayLiteral("~kestavo-save~");
    constexpr qsizetype kFilled = 6;  // the characters mkostemp fills in
    if (1 + name.size() + mark.size() + kFilled <= nameMax)
        return '.' + name + mark;
    // Else the name's start and a tag made of the whole name, so that no two names share it.
    // The start ends at a whole character, so the name stays text where the target's is.
    const QByteArray tag = filenamelimit::tagOf(name);
    qsizetype keep = qMax<qsizetype>(1, nameMax - 1 - tag.size() - mark.size() - kFilled);
    while (keep > 1 && keep < name.size() && (quint8(name.at(keep)) & 0xC0) == 0x80)
        --keep;
    return '.' + name.left(keep) + tag + mark;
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

SafeFile::Resolution SafeFile::resolve(const QByteArray& path)
{
    Resolution r;
    QByteArray current = path;
    for (int links = 0;; ++links) {
        // The name itself, never what it names: a link is looked at as a link.
        const int fd = ::open(current.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (links > 0 && (error == ENOENT || error == ENOTDIR)) {
                r.error = LinkToNothing;  // the link (r.link) names a file that is not there
                return r;
            }
            if (error == ENOENT)
                break;  // a new file
            r.error = error;
            return r;
        }
        struct stat st {};
        const bool statted = ::fstat(fd, &st) == 0;
        const int statError = errno;
        if (statted && !S_ISLNK(st.st_mode)) {
            ::close(fd);
            break;
        }
        QByteArray text(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = statted ? ::readlinkat(fd, "", text.data(), size_t(text.size())) : -1;
        const int readError = errno;
        ::close(fd);
        if (!statted || n < 0 || n == text.size()) {
            r.error = !statted ? statError : n < 0 ? readError : ENAMETOOLONG;
            return r;
        }
        text.truncate(n);
        if (links == kMaxLinks) {
            r.error = ELOOP;
            return r;
        }
        const QByteArray folder = folderOf(current);
        struct stat folderStat {};
        if (::stat(folder.constData(), &folderStat) != 0) {
            r.error = errno;
            return r;
        }
        r.link = current;
        // Relative to the folder the link lies in; not shortened, so that ".." after a folder
        // that is a link means what it means to the kernel.
        r.linkTarget = text.startsWith('/') ? text : (folder == "/" ? folder : folder + '/') + text;
        if (!kernelWouldFollow(st.st_uid, folderStat)) {
            r.error = LinkNotFollowed;
            return r;
        }
        current = r.linkTarget;
    }
    r.target = current;
    return r;
}

SafeFile::SafeFile(const QString& path, Access access)
    : m_name(path), m_target(path), m_access(access)
{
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
    if (isOpen() || m_name.isEmpty())
        return fail(m_name.isEmpty() ? ENOENT : EBUSY);
    m_error = 0;
    // A link stays a link: the file at the end of its chain is what gets replaced, where the
    // links may be followed at all.
    const Resolution where = resolve(QFile::encodeName(m_name));
    if (where.error != 0) {
        if (where.error == LinkNotFollowed || where.error == LinkToNothing)
            qCWarning(lcPlatform) << "not saved through the link" << where.link << "to" << where.linkTarget;
        return fail(where.error);
    }
    m_native = where.target;
    m_target = QFile::decodeName(m_native);
    struct stat old {};
    const bool exists = ::lstat(m_native.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return fail(errno);
    if (exists && S_ISDIR(old.st_mode))
        return fail(EISDIR);
    if (exists && !S_ISREG(old.st_mode))
        return fail(EINVAL);
    // A file that may not be written is not replaced either, although its folder would allow it.
    if (exists && ::access(m_native.constData(), W_OK) != 0)
        return fail(errno);

    mode_t fileMode = 0;
    if (m_access == Access::OwnerOnly)
        fileMode = exists ? (old.st_mode & 0600) : 0600;
    else
        fileMode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());

    const QByteArray folder = folderOf(m_native);
    const QByteArray stem = temporaryStem(folder, m_native.mid(m_native.lastIndexOf('/') + 1));
    removeLeftovers(folder, stem);
    QByteArray pattern = folder + '/' + stem + "XXXXXX";
    // Made with owner-only access; the final mode is set before anything is written.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        // A folder name the program read as text with characters it could not read names
        // another folder than the one meant.
        if ((errno == ENOENT || errno == ENOTDIR) && m_name.contains(QChar::ReplacementCharacter))
            return fail(EILSEQ);
        return fail(errno);
    }
    m_fd = fd;
    m_temporary = pattern;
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
    if (::rename(m_temporary.constData(), m_native.constData()) != 0)
        return fail(errno);
    m_temporary.clear();
    QIODevice::close();
    // The rename itself reaches the disk with the folder.
    if (const int dirFd = ::open(folderOf(m_native).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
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
        ::unlink(m_temporary.constData());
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
