#include "app/frame/instancelock.h"

#include "app/frame/framelog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A record that names no holder (cut short on a full disk, or damaged) younger than this may be
// one a copy on another computer is writing right now; an older one was left behind.
constexpr qint64 kNamelessLockSeconds = 10;
// The most of a record that is read: far more than any holder writes.
constexpr qsizetype kRecordBytes = 4096;
// Times the lock is sought again when its file went between opening and locking it (a copy that
// ended removed it).
constexpr int kAttempts = 8;

struct Record {
    bool valid = false;  // names a process, the program and a computer
    QString host;
};

// "<process>\n<program>\n<computer>\n...", as every copy writes it.
Record readRecord(int fd)
{
    QByteArray bytes(kRecordBytes, Qt::Uninitialized);
    ssize_t n;
    do {
        n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    } while (n < 0 && errno == EINTR);
    Record r;
    if (n <= 0)
        return r;
    bytes.truncate(n);
    const QList<QByteArray> lines = bytes.split('\n');
    bool number = false;
    if (lines.size() >= 3 && lines[0].toLongLong(&number) > 0 && number && !lines[2].isEmpty()) {
        r.valid = true;
        r.host = QString::fromUtf8(lines[2]);
    }
    return r;
}

int writeRecord(int fd)
{
    const QByteArray record = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                              + QCoreApplication::applicationName().toUtf8() + '\n'
                              + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) != 0)
        return errno;
    qsizetype done = 0;
    while (done < record.size()) {
        const ssize_t n = ::pwrite(fd, record.constData() + done, size_t(record.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

InstanceLock::InstanceLock(const QString& path)
    : m_path(QFile::encodeName(path))
{
}

InstanceLock::~InstanceLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, and only while the name is still this lock's file.
    struct stat held {};
    struct stat now {};
    if (::fstat(m_fd, &held) == 0 && ::lstat(m_path.constData(), &now) == 0 && sameFile(held, now))
        ::unlink(m_path.constData());
    ::close(m_fd);
}

InstanceLock::State InstanceLock::take()
{
    constexpr int kOpen = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // What is no regular file is named without being opened (a device would be woken by it).
        struct stat st {};
        if (::lstat(m_path.constData(), &st) == 0) {
            if (!S_ISREG(st.st_mode)) {
                m_kind = st.st_mode & S_IFMT;
                return State::Unusable;
            }
        } else if (errno != ENOENT) {
            m_error = errno;
            return State::Unusable;
        }
        bool made = true;
        int fd = ::open(m_path.constData(), kOpen | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = ::open(m_path.constData(), kOpen);
            if (fd < 0 && errno == ENOENT)
                continue;  // gone again since
        }
        if (fd < 0) {
            // Something else took the name since it was looked at.
            if (errno == ELOOP || errno == EISDIR || errno == ENXIO)
                continue;
            m_error = errno;
            return State::Unusable;
        }
        if (::fstat(fd, &st) != 0) {
            m_error = errno;
            ::close(fd);
            return State::Unusable;
        }
        if (!S_ISREG(st.st_mode)) {
            m_kind = st.st_mode & S_IFMT;
            ::close(fd);
            return State::Unusable;
        }
        // Only a file of the user's own with no other name is a lock to take over: another user's
        // file, or one with a second name (a hard link to a file of the user's, made by anyone
        // who may write into the folder), may be any file, and taking it over would write the
        // lock's record over it.
        if (!made && (st.st_uid != ::geteuid() || st.st_nlink != 1)) {
            m_notOwnLock = true;
            ::close(fd);
            return State::Unusable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                const Record record = readRecord(fd);
                if (record.valid && record.host != QSysInfo::machineHostName())
                    m_otherHost = record.host;
                ::close(fd);
                return State::HeldElsewhere;
            }
            if (made)
                ::unlink(m_path.constData());
            ::close(fd);
            m_error = error;
            return State::Unusable;
        }
        // The name must still be this file: a copy that ended may have removed it meanwhile.
        struct stat now {};
        if (::lstat(m_path.constData(), &now) != 0 || !sameFile(st, now)) {
            ::close(fd);
            continue;
        }
        if (!made) {
            const Record record = readRecord(fd);
            // A copy on another computer sharing the home, whose lock this one may not see.
            if (record.valid && record.host != QSysInfo::machineHostName()) {
                m_otherHost = record.host;
                ::close(fd);
                return State::HeldElsewhere;
            }
            // A record without a holder, just written: a copy on another computer may be writing it.
            const qint64 age = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).secsTo(QDateTime::currentDateTime());
            if (!record.valid && qAbs(age) < kNamelessLockSeconds) {
                ::close(fd);
                return State::HeldElsewhere;
            }
            if (record.valid)
                qCInfo(lcApp) << "the lock" << m_path << "of an ended copy is taken over";
            else
                qCWarning(lcApp) << "the lock file" << m_path << "names no holder; it is taken over";
        }
        if (const int error = writeRecord(fd); error != 0) {
            if (made)
                ::unlink(m_path.constData());
            ::close(fd);
            m_error = error;
            return State::Unusable;
        }
        m_fd = fd;
        return State::Held;
    }
    m_error = EBUSY;
    return State::Unusable;
}
