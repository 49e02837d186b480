#pragma once

// The private print folders in the temporary folder: the lock a running copy holds on its own, and
// the sweep that removes those killed runs left there.
//
// A running copy of the program holds its print folder's lock file: the file names the process,
// its program, the computer and the boot (one a line, as QLockFile writes them), and the process
// holds an flock on it. The sweep decides from what the lock file says and whether anyone holds
// it, without writing anything (taking each lock to test it would write and sync a new lock file,
// a disk sync per folder). It runs on a thread of its own, so the window's thread never waits for
// the disk, and it can be asked to stop between any two entries; a folder stopped half-way keeps
// its lock file (which goes last), so a later start finishes it.

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <atomic>
#include <stop_token>
#include <thread>

namespace printfolders {

// "kestavo-print-" and six letters or digits, in the temporary folder.
inline constexpr QLatin1StringView kPrefix("kestavo-print-");
// The lock file inside, held while its copy of the program runs.
inline constexpr QLatin1StringView kLockName(".kestavo-print.lock");

// Whether `name` has the form of a print folder's name.
bool isFolderName(QStringView name);

// The lock of this copy's print folder, held from take() until the object goes (the lock file is
// removed then).
class Lock {
public:
    Lock() = default;
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // Makes the lock file in `folder` (no file may stand there yet), holds it and writes what names
    // this process into it. 0 when held; otherwise the system's error number of the call that
    // failed (a full disk: ENOSPC), and no lock file is left.
    int take(const QString& folder);

private:
    int m_fd = -1;
    QByteArray m_file;
};

// Removes from `tempFolder` the print folders that killed runs left there: only folders of the
// program's own name and form, the user's own and private, with a lock file of the user's that no
// running copy holds. Never follows a link; streams the folder's entries (memory bounded whatever
// it holds). Stops between two entries once `stop` is requested. Returns how many were removed.
int removeLeftovers(const QString& tempFolder, std::stop_token stop = {});

// removeLeftovers on a thread of its own, started at once.
class Sweep {
public:
    // Where no thread can be made, nothing is removed (the folders stay for a later start).
    explicit Sweep(const QString& tempFolder);
    // Asks the thread to stop after the entry at hand and waits for it.
    ~Sweep();
    Sweep(const Sweep&) = delete;
    Sweep& operator=(const Sweep&) = delete;

    // Whether the sweep has ended (done, or stopped); how many folders it removed then.
    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    int removed() const { return m_removed.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_removed{0};
    std::jthread m_thread;
};

} // namespace printfolders
