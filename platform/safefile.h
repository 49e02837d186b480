#pragma once

// Replacing a file without ever losing the one that was there. The bytes go to a new file beside
// the target; every write, the final flush and the sync to disk are checked, and only a complete
// file is renamed over the old one. On any failure the old file stays as it was, the new one is
// removed, and the system's error number says why. Every file the program saves goes through
// here, and writes only the file the user named (see resolve()).

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <climits>

class SafeFile : public QIODevice {
public:
    // Who may read the file. Shared: a new file gets the usual mode (0666 less the umask), an
    // existing file keeps its own. OwnerOnly, for files that hold secrets: read and write for
    // the owner alone (0600), or a stricter mode the existing file already has.
    enum class Access { Shared, OwnerOnly };

    explicit SafeFile(const QString& path, Access access = Access::Shared);
    // A file not committed is removed; the old one stays.
    ~SafeFile() override;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Creates the new file beside the target. False (with systemError()) when the target cannot be
    // replaced: a folder of that name, a file that may not be written, a folder that does not
    // exist or takes no new file, a link that is not followed (see resolve()). The file is for
    // writing only: any other mode fails.
    bool open(OpenMode mode = QIODevice::WriteOnly) override;
    // Writes what is left in the buffer, syncs the file to disk and renames it over the target.
    // False when anything failed since open(), with the first failure's error number; the old
    // file then stays and the new one is gone.
    bool commit();
    // Drops the new file; the old one stays.
    void cancel();

    // Causes of a refusal beyond the system's error numbers (which stay far below these).
    // The name is a symbolic link in a folder others may write to, made by another user: the
    // kernel would not follow it, and neither does a save.
    static constexpr int LinkNotFollowed = 0x10001;
    // The name is a symbolic link (or a chain of them) to a file that does not exist: a save
    // never creates the file a link names.
    static constexpr int LinkToNothing = 0x10002;
    // A link another user made that leads out of the folder it lies in: a save writes only into
    // the folder the user chose, never through another user's link to somewhere else.
    static constexpr int LinkLeavesFolder = 0x10003;
    // The name is no regular file (a pipe, a device, a socket): a save neither opens nor replaces it.
    static constexpr int NotARegularFile = 0x10004;
    // While the new file was written, something that is no regular file (a link, a pipe) took the
    // checked file's place: it is left as it is, and nothing is written through it.
    static constexpr int ChangedWhileSaving = 0x10005;
    // The name, as given, is longer than the system opens a file by (PATH_MAX less its closing
    // zero): the save walks such a path a name at a time, but nothing could open the file again by
    // it, so it is not saved. (Where the links on the path lead is not counted: the system follows
    // them itself whatever the length of the path they lead to.)
    static constexpr int PathTooLong = 0x10006;
    // The longest path, in bytes, a file can be opened by.
    static constexpr qsizetype LongestPath = PATH_MAX - 1;

    // errno of the first failure, or one of the causes above; 0 while none.
    int systemError() const { return m_error; }
    // The file that is replaced: once open, the file at the end of the name's chain of links.
    QString fileName() const { return m_target; }

    bool isSequential() const override { return true; }

    // The start of the new file's name beside the target, six characters short of the whole
    // name: ".<name>~kestavo-save~" where that fits the folder's longest name, else the name's
    // start with a tag made of the whole name and the same mark. The mark is the program's own:
    // no name a user chooses has it. A save first removes what a killed save of the same file
    // left under this name, and nothing else.
    static QByteArray temporaryStem(const QByteArray& folder, const QByteArray& name);

    // Where a save of a name writes: the name itself, or the file at the end of its chain of
    // symbolic links, the folders on its path followed as well, one name at a time from the root.
    // Each link on the path, a folder's as well as the file's own, is followed only where the
    // kernel's protection of links in shared folders would follow it: anywhere but in a folder
    // that is sticky and writable by others (as /tmp), and there only a link of the user's own or
    // of the folder's owner. A link of another user than the user or root is followed only where
    // it leads no further out than the folder it lies in. A link to a file that does not exist is
    // refused, never followed to make that file. `target` names the file from the root, through
    // folders only (no link, no "." or "..").
    struct Resolution {
        QByteArray target;      // the file replaced (or made); empty on a refusal
        int error = 0;          // 0, one of the causes above or the system's error number
        QByteArray link;        // the last link looked at: the one refused, or the one that names nothing
        QByteArray linkTarget;  // the name that link gives, from the folder it lies in
    };
    static Resolution resolve(const QByteArray& path);
    // What the last save of this name refused at (a link not followed, one to nothing, one that
    // leaves its folder), as that save found it: the link may have changed since. Empty (error
    // 0) where the last refusal was another name's.
    static Resolution lastRefusal(const QByteArray& path);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Place;
    // resolve(), and where `place` is given, the folder found (open) and the file's name in it.
    static Resolution walk(const QByteArray& path, Place* place);
    static void removeLeftovers(int folderFd, const QByteArray& folder, const QByteArray& stem);
    bool fail(int error);
    void closeFolder();
    bool flushBuffer();

    QString m_name;           // as the caller named it
    QString m_target;         // the file replaced, once open() has found it
    QByteArray m_native;      // the same, as the system names it
    QByteArray m_temporary;   // the new file's name in the folder
    int m_folderFd = -1;      // the folder the file lies in, while open
    QByteArray m_entryName;   // the file's name in it
    Access m_access;
    int m_fd = -1;
    int m_error = 0;
    QByteArray m_buffer;
};

// Replaces the file at path with bytes through a SafeFile. Returns 0, or the errno of the first
// failure (the old file then stays as it was).
int WriteFileSafely(const QString& path, const QByteArray& bytes, SafeFile::Access access = SafeFile::Access::Shared);
