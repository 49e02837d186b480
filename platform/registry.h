#pragma once

// Settings store with a hive / key path / named value model over INI files. Hive 0 (classes) and
// hive 1 (current user) are writable files in the user's config folder; hive 2 (local machine) is
// a read-only install file beside the program. Key paths use "\". Each hive holds its keys in
// memory, read once where the file is, only from a regular file within MaxFileBytes. A write
// changes what the hive holds at once and costs the same whatever else the file holds; the file
// is written at a flush point: once for all the writes of one turn of the event loop (or at once
// without an application object), and at sync(). A writable hive writes its file only through
// SafeFile (the old file stays whole until the new one is complete and on disk), for its owner
// alone: it holds the password's derivation. The file's text is made once when it is read and
// then only the lines of the keys changed since the last write are replaced, so a flush costs the
// file's write and sync, whatever else it holds. A file that another program changed since the
// store last read or wrote it is read again before the write: the keys this run did not change
// take the file's values (the other program's changes stay), those it changed keep this run's.

#include "platform/readablefile.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QSet>
#include <QVariant>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QObject;

enum RegHive : int {
    HKEY_CLASSES_ROOT_IDX = 0,
    HKEY_CURRENT_USER_IDX = 1,
    HKEY_LOCAL_MACHINE_IDX = 2,
};

struct RegValue {
    enum Type : int { String = 1, DWord = 4 };  // REG_SZ, REG_DWORD
    Type type = String;
    QString text;    // for String
    quint32 dword = 0;  // for DWord
};

class RegistryStore {
public:
    // The store the program uses (files in the standard locations unless setFiles was called).
    static RegistryStore& instance();

    // Points the three hives at these files (tests use a temporary folder).
    void setFiles(const QString& classesRoot, const QString& currentUser, const QString& localMachine);
    QString file(int hive) const;

    bool isValidHive(int hive) const { return hive >= 0 && hive <= 2; }
    bool isWritable(int hive) const { return hive == HKEY_CLASSES_ROOT_IDX || hive == HKEY_CURRENT_USER_IDX; }

    bool keyExists(int hive, const QString& keyPath) const;
    // Creates the key and every missing parent; false for an invalid or read-only hive.
    bool createKey(int hive, const QString& keyPath);
    bool deleteKey(int hive, const QString& keyPath);

    std::optional<RegValue> readValue(int hive, const QString& keyPath, const QString& name) const;
    // Writes a value; the key must exist (false otherwise, or on a read-only hive). The writes
    // below return false, with lastWriteError(), when the hive's file is known not to take them
    // (a file there that could not be read, no home folder); otherwise the change is held and
    // goes to the file at the next flush point.
    bool writeString(int hive, const QString& keyPath, const QString& name, const QString& value);
    bool writeDWord(int hive, const QString& keyPath, const QString& name, quint32 value);
    bool deleteValue(int hive, const QString& keyPath, const QString& name);
    QStringList valueNames(int hive, const QString& keyPath) const;
    QStringList subKeys(int hive, const QString& keyPath) const;

    // The flush point: writes every hive's file whose changes are not on disk yet (also those an
    // earlier flush could not write). True when every file holds what its hive holds.
    bool sync();
    // The system's error number of the last write of a hive's file (or of the last refused
    // write); 0 when it succeeded.
    int lastWriteError() const { return m_lastError; }
    // Called with the hive after a flush could not write that hive's file (lastWriteError() says
    // why); the changes stay held and the next flush tries again.
    void setWriteFailureHandler(std::function<void(int hive)> handler) { m_onWriteFailure = std::move(handler); }
    // Why a hive's file that is there could not be read when the hive was first used (its
    // settings then stay out of this run, and the file is not written over); no refusal when it
    // was read or is not there.
    FileReadError readRefusal(int hive) const
    {
        keys(hive);
        return isValidHive(hive) ? m_readRefusal[hive] : FileReadError{};
    }

    // No settings file comes near this size (the program's own is a few KB); a larger one is not
    // read.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    // How a hive's file reads in full: Readable (also when it does not exist yet), Unparseable
    // (a line or section the reader cannot take: a line without "=", an unterminated "[section",
    // a NUL byte, ...), TooLarge (above MaxFileBytes), NotRegular (a pipe, a device or a socket
    // in its place) or Unreadable (it cannot be opened, e.g. a folder stands in its place). For
    // TooLarge, NotRegular and a file that cannot be opened, *refusal says why.
    enum class FileCheck { Readable, Unparseable, Unreadable, TooLarge, NotRegular };
    FileCheck checkFile(int hive, FileReadError* refusal = nullptr);
    // Renames a writable hive's file (or whatever stands in its place but a folder) to
    // "<file>.broken-<stamp>" (with "-2", "-3", ... when that name is taken) and starts the hive
    // from no file. Returns the new name; empty when the file could not be renamed (the hive then
    // stays as it was).
    QString moveFileAside(int hive, const QString& stamp);

    // Removes from the temporary folder what killed runs left there of the program's own naming:
    // working copies of settings files (a folder "kestavo-settings-XXXXXX" holding "hive.ini")
    // and parse copies ("kestavo-settings-check-XXXXXX.ini"), this user's only. Returns how many
    // were removed.
    static int removeLeftoverCopies(const QString& tempFolder);

    RegistryStore();
    ~RegistryStore();

private:
    using Keys = QMap<QString, QVariant>;
    // The hive's keys, read from its file at the first use.
    Keys* keys(int hive) const;
    bool writeRaw(int hive, const QString& keyPath, const QString& name, const QString& encoded);
    // Sets the entries and holds them for the hive's file; false when the file is known not to
    // take them.
    bool commit(int hive, const QList<std::pair<QString, QString>>& entries);
    // The hive's changes wait for the next flush point; false (with m_lastError) when the file is
    // known not to take them.
    bool hold(int hive);
    // Why the hive's file cannot be written at all (errno); 0 when it may be.
    int writeRefusal(int hive) const;
    // Writes the hive's file from what it holds; true when the file now holds what the hive
    // holds.
    bool persist(int hive);
    // Writes what the hive holds (when changed) and drops it; the next use reads the file anew.
    void forget(int hive);
    // Notes that the key is about to change, with the value the file holds (the first change since
    // the file was last read or written).
    void noteChange(int hive, const QString& key);
    // The file's text from what the hive holds and whether it reads back as held (after a read).
    void makeText(int hive);
    // Takes the values of the keys this run did not change from the file when another program
    // changed it since it was last read or written.
    void mergeOutsideChanges(int hive);
    std::unique_ptr<Keys> m_hives[3];
    FileReadError m_readRefusal[3];
    bool m_pending[3] = {false, false, false};
    bool m_readFromFile[3] = {true, true, true};
    // The file's text as the hive holds it, kept up to date at each write; made when the hive is
    // read (or its file read again).
    QByteArray m_text[3];
    bool m_textMade[3] = {false, false, false};
    // Every key read from the file reads back as it is held once written (checked when read).
    bool m_readsBack[3] = {true, true, true};
    // The keys changed since the file was last read or written, each with the value the file
    // held then (none: it held no such key).
    QHash<QString, std::optional<QVariant>> m_edits[3];
    // The file as the store last read or wrote it (device, inode, size, times), to see another
    // program's change; none when there was no file.
    struct FileStamp {
        bool exists = false;
        quint64 device = 0, inode = 0;
        qint64 size = 0, modified = 0, changed = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const QString& path);
    FileStamp m_stamp[3];
    int m_lastError = 0;
    QString m_files[3];
    std::function<void(int)> m_onWriteFailure;
    // The flush of this turn of the event loop is queued (its timer lives as long as the store).
    std::unique_ptr<QObject> m_flushContext;
    bool m_flushQueued = false;
    // The program's store writes what it holds as the application object goes.
    static void flushAtExit();
};
