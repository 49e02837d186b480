#include "app/frame/printfolders.h"

#include "app/frame/framelog.h"
#include "platform/fdwrite.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QScopeGuard>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace printfolders {

bool isFolderName(QStringView name)
{
    if (name.size() != kPrefix.size() + 6 || !name.startsWith(kPrefix))
        return false;
    for (const QChar c : name.mid(kPrefix.size()))
        if (!(c.unicode() < 0x80 && c.isLetterOrNumber()))
            return false;
    return true;
}

namespace {

// This computer, as a lock file names it.
struct ThisMachine {
    QByteArray hostName = QSysInfo::machineHostName().toUtf8();
    QByteArray hostId = QSysInfo::machineUniqueId();
    QByteArray bootId = QSysInfo::bootUniqueId();
};

// The file name of the program the process runs; empty where it cannot be read.
QString programOfProcess(qint64 pid)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%lld/exe", static_cast<long long>(pid));
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target);
    if (n <= 0 || std::size_t(n) >= sizeof target)
        return QString();
    QByteArray path(target, n);
    if (path.endsWith(" (deleted)"))
        path.chop(10);
    return QFileInfo(QFile::decodeName(path)).fileName();
}

// Whether the lock file open at `fd` was left by a copy of the program that no longer runs: it
// names a process of this computer that has ended (or a process number now taken by another
// program, or a boot before this one). A lock it cannot read, or one of another computer (a home
// or temporary folder shared over the network), is not known to be left over.
bool leftOverLock(int fd, const ThisMachine& machine)
{
    char buffer[4096];
    ssize_t n;
    do {
        n = ::pread(fd, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    // The process, the program, the computer's name, the computer's id, the boot's id; one a line.
    const QList<QByteArray> lines = QByteArray(buffer, n).split('\n');
    const auto line = [&lines](int i) { return i < lines.size() ? lines[i] : QByteArray(); };
    bool ok = false;
    const qint64 pid = line(0).toLongLong(&ok);
    if (!ok || pid <= 0 || lines.size() < 2)
        return false;
    bool sameMachine = line(2).isEmpty() || line(2) == machine.hostName;
    if (!line(3).isEmpty() && !machine.hostId.isEmpty())
        sameMachine = line(3) == machine.hostId;
    if (!sameMachine)
        return false;
    if (!line(4).isEmpty() && line(4) != machine.bootId)
        return true;
    if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
        return true;
    // A live process of that number: left over only where it runs another program.
    return programOfProcess(pid) != QFileInfo(QString::fromUtf8(line(1))).fileName();
}

// Removes everything inside the open folder `dirFd` but the entry named `keep` (null: nothing
// kept), through descriptors only: each subfolder is opened without following a link and emptied
// the same way, a link is removed as a link. True when nothing but `keep` is left; false too once
// `stop` is requested.
bool emptyFolder(int dirFd, const char* keep, std::stop_token stop, int depth = 0)
{
    if (depth > 16)
        return false;
    const int listFd = ::dup(dirFd);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    const auto closeList = qScopeGuard([list] { ::closedir(list); });
    bool empty = true;
    while (const struct dirent* entry = ::readdir(list)) {
        if (stop.stop_requested())
            return false;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || (keep && std::strcmp(name, keep) == 0))
            continue;
        if (::unlinkat(dirFd, name, 0) == 0)
            continue;
        if (errno != EISDIR && errno != EPERM) {
            empty = false;
            continue;
        }
        const int subFd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool emptied = subFd >= 0 && emptyFolder(subFd, nullptr, stop, depth + 1);
        if (subFd >= 0)
            ::close(subFd);
        if (!emptied || ::unlinkat(dirFd, name, AT_REMOVEDIR) != 0)
            empty = false;
    }
    return empty;
}

enum class Outcome { NotLeftOver, Removed, NotRemoved };

// The folder `name` of the open temporary folder `tempFd`: removed where it is a print folder a
// killed run left.
Outcome sweepFolder(int tempFd, const char* name, const ThisMachine& machine, std::stop_token stop)
{
    // The folder is opened once, without following a link, and everything after works on what was
    // opened: what is checked is what is emptied, whatever is put at its name meanwhile.
    const int fd = ::openat(tempFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Outcome::NotLeftOver;
    const auto closeFolder = qScopeGuard([fd] { ::close(fd); });
    // Only a folder of the user's own, private as the program makes it.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0)
        return Outcome::NotLeftOver;
    const dev_t device = st.st_dev;
    const ino_t inode = st.st_ino;
    // A folder without the lock file is not known to be left over: it stays. The lock is opened
    // without following a link and without waiting (a pipe put there would hold the sweep).
    const QByteArray lockName = QFile::encodeName(kLockName);
    const int lockFd = ::openat(fd, lockName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lockFd < 0)
        return Outcome::NotLeftOver;
    const auto closeLock = qScopeGuard([lockFd] { ::close(lockFd); });
    if (::fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return Outcome::NotLeftOver;
    // A running copy holds its lock; while the sweep holds it, another copy's sweep leaves the
    // folder alone.
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0 || !leftOverLock(lockFd, machine))
        return Outcome::NotLeftOver;
    // The lock file goes last: a folder the sweep does not finish (the program ends meanwhile, a
    // file that cannot be removed) is still known as left over at the next start.
    if (!emptyFolder(fd, lockName.constData(), stop) || ::unlinkat(fd, lockName.constData(), 0) != 0)
        return Outcome::NotRemoved;
    // The folder itself goes by its name, only while that name still is the folder emptied.
    if (::fstatat(tempFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device && st.st_ino == inode
        && ::unlinkat(tempFd, name, AT_REMOVEDIR) == 0)
        return Outcome::Removed;
    return Outcome::NotRemoved;
}

} // namespace

Lock::~Lock()
{
    if (m_fd < 0)
        return;
    ::unlink(m_file.constData());
    ::close(m_fd);
}

int Lock::take(const QString& folder)
{
    if (m_fd >= 0)
        return 0;
    const QByteArray file = QFile::encodeName(folder + QLatin1Char('/') + kLockName);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    // Held before anything is written: a lock file with what names its process is always held by it
    // while that process runs. A sweep may hold the new, empty file for the moment it takes to read
    // it (an empty lock is never left over, so it lets go at once): that moment is waited for. Where
    // the file system has no such locks, no sweep can take the file either, and the folder stays
    // until this copy removes it.
    int held;
    do {
        held = ::flock(fd, LOCK_EX);
    } while (held != 0 && errno == EINTR);
    if (held != 0)
        qCWarning(lcApp) << "the print folder's lock file is not held:" << QFile::decodeName(file) << std::strerror(errno);
    const ThisMachine machine;
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n' + programOfProcess(::getpid()).toUtf8() + '\n'
                            + machine.hostName + '\n' + machine.hostId + '\n' + machine.bootId + '\n';
    if (const int error = writeAll(fd, text.constData(), std::size_t(text.size())); error != 0) {
        ::unlink(file.constData());
        ::close(fd);
        return error;
    }
    m_fd = fd;
    m_file = file;
    return 0;
}

int removeLeftovers(const QString& tempFolder, std::stop_token stop)
{
    const int tempFd = ::open(QFile::encodeName(tempFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tempFd < 0)
        return 0;
    const auto closeTemp = qScopeGuard([tempFd] { ::close(tempFd); });
    const int listFd = ::dup(tempFd);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return 0;
    }
    const auto closeList = qScopeGuard([list] { ::closedir(list); });
    const ThisMachine machine;
    const QByteArray prefix = QByteArray(kPrefix.data(), kPrefix.size());
    int removed = 0;
    // The entries are taken as they come, one at a time.
    while (const struct dirent* entry = ::readdir(list)) {
        if (stop.stop_requested())
            break;
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix.constData(), std::size_t(prefix.size())) != 0
            || (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) || !isFolderName(QFile::decodeName(name)))
            continue;
        switch (sweepFolder(tempFd, name, machine, stop)) {
        case Outcome::Removed:
            ++removed;
            break;
        case Outcome::NotRemoved:
            if (!stop.stop_requested())
                qCWarning(lcApp) << "a print folder a killed run left could not be removed:"
                                 << tempFolder + QLatin1Char('/') + QFile::decodeName(name);
            break;
        case Outcome::NotLeftOver:
            break;
        }
    }
    if (removed > 0)
        qCInfo(lcApp) << "removed" << removed << "print folders that killed runs left in" << tempFolder;
    return removed;
}

Sweep::Sweep(const QString& tempFolder)
{
    try {
        m_thread = std::jthread([this, tempFolder](std::stop_token stop) {
            m_removed.store(removeLeftovers(tempFolder, stop), std::memory_order_release);
            m_finished.store(true, std::memory_order_release);
        });
    } catch (const std::system_error& e) {
        // The folders stay for a later start.
        qCWarning(lcApp) << "no thread to remove the print folders killed runs left:" << e.what();
        m_finished.store(true, std::memory_order_release);
    }
}

Sweep::~Sweep()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

} // namespace printfolders
