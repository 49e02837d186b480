#include "platform/safefile.h"

#include "platform/filenamelimit.h"
#include "platform/platformlog.h"

#include <QFile>
#include <QRandomGenerator>
#include <cctype>
#include <deque>
#include <utility>
#include <vector>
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

// `count` letters and digits at random, as the end of a new file's name.
QByteArray randomLetters(int count)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray letters(count, Qt::Uninitialized);
    for (char& c : letters)
        c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return letters;
}

// The most links a name may pass through, as the kernel allows.
constexpr int kMaxLinks = 40;
// The deepest a folder is looked for above another (far beyond any real path).
constexpr int kMaxDepth = 4096;

// The folder part of a name ("." for a bare name, "/" for one in the root).
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// A descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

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

// Links of the user's own and of the system's administrator lead wherever they point; one of
// any other user only within the folder it lies in.
bool trustedOwner(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

// Whether the folder open at `fd` is the folder (device, inode) or lies below it.
bool isAtOrBelow(int fd, dev_t device, ino_t inode)
{
    Fd current(::openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (int depth = 0; current.get() >= 0 && depth < kMaxDepth; ++depth) {
        struct stat st {};
        if (::fstat(current.get(), &st) != 0)
            return false;
        if (st.st_dev == device && st.st_ino == inode)
            return true;
        Fd parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat up {};
        if (parent.get() < 0 || ::fstat(parent.get(), &up) != 0 || (up.st_dev == st.st_dev && up.st_ino == st.st_ino))
            return false;  // the root reached
        current = std::move(parent);
    }
    return false;
}

QByteArray joined(const QByteArrayList& names)
{
    return names.isEmpty() ? QByteArrayLiteral("/") : '/' + names.join('/');
}

QByteArray inFolder(const QByteArrayList& names, const QByteArray& name)
{
    return names.isEmpty() ? '/' + name : joined(names) + '/' + name;
}

QByteArrayList componentsOf(const QByteArray& path)
{
    QByteArrayList parts = path.split('/');
    parts.removeAll(QByteArray());
    return parts;
}
} // namespace

// The place a name resolves to: the folder the file lies in, open, and the file's name there.
struct SafeFile::Place {
    Fd folder;
    QByteArray name;
    bool exists = false;
    struct stat entry {};
};

SafeFile::Resolution SafeFile::walk(const QByteArray& path, Place* place)
{
    Resolution r;
    const auto refuse = [&r](int error) {
        r.error = error;
        r.target.clear();
        return r;
    };
    if (path.isEmpty())
        return refuse(ENOENT);
    if (path.endsWith('/'))
        return refuse(EISDIR);  // a folder's name
    // The path is walked one name at a time, each opened without following it; a link's text
    // takes its place in the names still to walk. `names` is where the walk stands, as names
    // from the root: every one of them a folder, none a link.
    std::deque<QByteArray> todo;
    for (const QByteArray& part : componentsOf(path))
        todo.push_back(part);
    QByteArrayList names;
    Fd folder;
    if (path.startsWith('/')) {
        folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    } else {
        folder.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            names = componentsOf(QByteArray(cwd));
    }
    if (folder.get() < 0)
        return refuse(errno);
    if (todo.empty())
        return refuse(EISDIR);

    // The links whose text is being walked, innermost last: done once the names left are as
    // many as before the text was put in.
    struct Frame {
        qsizetype namesLeft;
        QByteArray link;
        QByteArray linkTarget;
        bool fenced;  // another user's link: it must lead no further out than its own folder
        dev_t device;
        ino_t inode;
    };
    std::vector<Frame> frames;
    int links = 0;
    while (!todo.empty()) {
        const QByteArray name = todo.front();
        todo.pop_front();
        const bool last = todo.empty();
        if (name == "." || name == "..") {
            if (last)
                return refuse(EISDIR);
            if (name == "..") {
                Fd up(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (up.get() < 0)
                    return refuse(errno);
                folder = std::move(up);
                if (!names.isEmpty())
                    names.removeLast();
            }
        } else {
            struct stat folderStat {};
            if (::fstat(folder.get(), &folderStat) != 0)
                return refuse(errno);
            Fd entry(::openat(folder.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat st {};
            if (entry.get() < 0 || ::fstat(entry.get(), &st) != 0) {
                const int error = errno;
                // A name a link gives that is not there: a save never makes what a link names.
                if (!frames.empty() && (error == ENOENT || error == ENOTDIR)) {
                    r.link = frames.back().link;
                    r.linkTarget = frames.back().linkTarget;
                    return refuse(LinkToNothing);
                }
                if (error != ENOENT || !last)
                    return refuse(error);
                r.target = inFolder(names, name);  // a new file
                if (place) {
                    place->folder = std::move(folder);
                    place->name = name;
                    place->exists = false;
                }
                return r;
            }
            if (S_ISLNK(st.st_mode)) {
                QByteArray text(PATH_MAX, Qt::Uninitialized);
                const ssize_t n = ::readlinkat(entry.get(), "", text.data(), size_t(text.size()));
                if (n < 0 || n == text.size())
                    return refuse(n < 0 ? errno : ENAMETOOLONG);
                text.truncate(n);
                if (++links > kMaxLinks)
                    return refuse(ELOOP);
                r.link = inFolder(names, name);
                // Relative to the folder the link lies in, as the system reads it.
                r.linkTarget = text.startsWith('/') ? text : inFolder(names, text);
                if (!kernelWouldFollow(st.st_uid, folderStat))
                    return refuse(LinkNotFollowed);
                frames.push_back({qsizetype(todo.size()), r.link, r.linkTarget, !trustedOwner(st.st_uid),
                                  folderStat.st_dev, folderStat.st_ino});
                const QByteArrayList parts = componentsOf(text);
                for (auto it = parts.crbegin(); it != parts.crend(); ++it)
                    todo.push_front(*it);
                if (text.startsWith('/')) {
                    Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                    if (root.get() < 0)
                        return refuse(errno);
                    folder = std::move(root);
                    names.clear();
                }
                // A link to "/" names a folder.
                if (todo.empty())
                    return refuse(EISDIR);
            } else if (!last) {
                if (!S_ISDIR(st.st_mode))
                    return refuse(frames.empty() ? ENOTDIR : LinkToNothing);
                folder = std::move(entry);
                names.append(name);
            } else {
                r.target = inFolder(names, name);
                if (place) {
                    place->name = name;
                    place->exists = true;
                    place->entry = st;
                }
            }
        }
        // Links whose text has now been walked: another user's must not have led out of its folder.
        while (!frames.empty() && frames.back().namesLeft == qsizetype(todo.size())) {
            const Frame& done = frames.back();
            if (done.fenced && !isAtOrBelow(folder.get(), done.device, done.inode)) {
                r.link = done.link;
                r.linkTarget = done.linkTarget;
                return refuse(LinkLeavesFolder);
            }
            frames.pop_back();
        }
    }
    if (place)
        place->folder = std::move(folder);
    return r;
}

QByteArray SafeFile::temporaryStem(const QByteArray& folder, const QByteArray& name)
{
    const qsizetype nameMax = filenamelimit::longestName(folder);
    // ".<name>~kestavo-save~XXXXXX" while it fits the folder's longest name.
    const QByteArray mark = QByteArrayLiteral("~kestavo-save~");
    constexpr qsizetype kFilled = 6;  // the random letters at its end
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

void SafeFile::removeLeftovers(int folderFd, const QByteArray& folder, const QByteArray& stem)
{
    // A folder that may be written but not listed keeps what it holds.
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    const int dirFd = ::dirfd(dir);
    const uid_t me = ::geteuid();
    while (const struct dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() != stem.size() + 6 || !name.startsWith(stem))
            continue;
        // The six characters a save fills in.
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
    return walk(path, nullptr);
}

namespace {
// The last refusal at a link, and the name it was for.
struct LinkRefusal {
    QByteArray path;
    SafeFile::Resolution seen;
};
LinkRefusal& lastLinkRefusal()
{
    static thread_local LinkRefusal refusal;
    return refusal;
}
} // namespace

SafeFile::Resolution SafeFile::lastRefusal(const QByteArray& path)
{
    const LinkRefusal& r = lastLinkRefusal();
    return r.path == path ? r.seen : Resolution{};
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
    // links may be followed at all. The folder found stays open: what the save writes goes into
    // that folder, whatever happens to the names on its path meanwhile.
    Place place;
    const Resolution where = walk(QFile::encodeName(m_name), &place);
    if (where.error != 0) {
        if (where.error == LinkNotFollowed || where.error == LinkToNothing || where.error == LinkLeavesFolder) {
            qCWarning(lcPlatform) << "not saved through the link" << where.link << "to" << where.linkTarget;
            // Kept for the message: by the time it is written the link may point elsewhere.
            lastLinkRefusal() = {QFile::encodeName(m_name), where};
        }
        // A folder name the program read as text with characters it could not read names
        // another folder than the one meant.
        if ((where.error == ENOENT || where.error == ENOTDIR) && m_name.contains(QChar::ReplacementCharacter))
            return fail(EILSEQ);
        return fail(where.error);
    }
    // Every file saved opens again by the path it is saved by: a path longer than the system
    // takes is refused here. Where a link on the path leads counts for nothing: the file is opened
    // by its path as given, and the system follows the links itself.
    if (QFile::encodeName(m_name).size() > LongestPath)
        return fail(PathTooLong);
    m_native = where.target;
    m_target = QFile::decodeName(m_native);
    m_folderFd = place.folder.release();
    m_entryName = place.name;
    const bool exists = place.exists;
    const struct stat& old = place.entry;
    if (exists && S_ISDIR(old.st_mode))
        return fail(EISDIR);
    // A pipe, a device or a socket is never opened, nor replaced.
    if (exists && !S_ISREG(old.st_mode))
        return fail(NotARegularFile);
    // A file that may not be written is not replaced either, although its folder would allow it.
    if (exists && ::faccessat(m_folderFd, m_entryName.constData(), W_OK, 0) != 0)
        return fail(errno);

    mode_t fileMode = 0;
    if (m_access == Access::OwnerOnly)
        fileMode = exists ? (old.st_mode & 0600) : 0600;
    else
        fileMode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());

    const QByteArray folder = folderOf(m_native);
    const QByteArray stem = temporaryStem(folder, m_entryName);
    removeLeftovers(m_folderFd, folder, stem);
    // Made with owner-only access; the final mode is set before anything is written.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = stem + randomLetters(6);
        fd = ::openat(m_folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    m_fd = fd;
    m_temporary = temporary;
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
    // Only a regular file is replaced: a link or a pipe that took the checked file's place since
    // is left as it is (the rename would replace the link itself, never write through it).
    struct stat now {};
    if (::fstatat(m_folderFd, m_entryName.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode))
        return fail(ChangedWhileSaving);
    if (::renameat(m_folderFd, m_temporary.constData(), m_folderFd, m_entryName.constData()) != 0)
        return fail(errno);
    m_temporary.clear();
    // The rename itself reaches the disk with the folder.
    if (const int dirFd = ::openat(m_folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        if (::fsync(dirFd) != 0)
            qCWarning(lcPlatform) << "folder not synced after saving" << m_target << "errno" << errno;
        ::close(dirFd);
    }
    closeFolder();
    QIODevice::close();
    return true;
}

void SafeFile::closeFolder()
{
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
        m_folderFd = -1;
    }
}

void SafeFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlinkat(m_folderFd, m_temporary.constData(), 0);
        m_temporary.clear();
    }
    closeFolder();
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
