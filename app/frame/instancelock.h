#pragma once

// The single-instance lock: a regular file of the user's own, held with flock() for as long as
// the program runs, so that a copy that ends in any way (a kill, a crash) lets it go. It is opened
// without waiting and without following a link: what stands at its name and is no regular file (a
// pipe, a link, a folder), or is a regular file but not one of the user's own with one name, is
// never taken as the lock, and is named. The file records the holder
// (process, program, computer), so that a copy on another computer sharing the home, whose lock
// this computer may not see, is named.

#include <QByteArray>
#include <QString>

class InstanceLock {
public:
    enum class State {
        Held,           // this copy holds the lock
        HeldElsewhere,  // a running copy holds it (or one on another computer, which cannot be asked)
        Unusable,       // no lock can be had here: error() or kind() says why
    };

    explicit InstanceLock(const QString& path);
    // A held lock's file is removed and let go.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State take();

    // HeldElsewhere: the computer named by the lock's record when it is not this one; else empty.
    QString otherHost() const { return m_otherHost; }
    // Unusable: the system's error of the step that failed; 0 where the name is no regular file.
    int error() const { return m_error; }
    // Unusable through what stands at the name: its type bits (S_IFIFO, S_IFLNK, S_IFDIR, ...).
    unsigned kind() const { return m_kind; }
    // Unusable through a regular file at the name that is no lock of the user's: another user's
    // file, or one with more than one name (a hard link). It is left as it is.
    bool notOwnLock() const { return m_notOwnLock; }

private:
    QByteArray m_path;
    int m_fd = -1;
    int m_error = 0;
    unsigned m_kind = 0;
    bool m_notOwnLock = false;
    QString m_otherHost;
};
