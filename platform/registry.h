#pragma once

// Settings store with a hive / key path / named value model over INI files. Hive 0 (classes) and
// hive 1 (current user) are writable files in the user's config folder; hive 2 (local machine) is
// a read-only install file beside the program. Key paths use "\". Every write goes to disk at
// once and is judged by its own result. Each hive holds its keys in memory, read where the file is,
// only from a regular file within MaxFileBytes; a writable hive writes its file only through
// SafeFile, for its owner alone: it holds the password's derivation.

#include "platform/readablefile.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>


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
    // Writes a value; the key must exist (false otherwise, or on a read-only hive).
    bool writeString(int hive, const QString& keyPath, const QString& name, const QString& value);
    bool writeDWord(int hive, const QString& keyPath, const QString& name, quint32 value);
    bool deleteValue(int hive, const QString& keyPath, const QString& name);
    QStringList valueNames(int hive, const QString& keyPath) const;
    QStringList subKeys(int hive, const QString& keyPath) const;

    // Writes changes that could not be written when they were made.
    void sync();
    // The system's error number of the last write of a hive's file; 0 when it succeeded.
    int lastWriteError() const { return m_lastError; }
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
    // Sets the entries and writes the hive's file; true when the file now holds them.
    bool commit(int hive, const QList<std::pair<QString, QString>>& entries);
    // Writes the hive's file from what it holds; true when the file now holds what the hive
    // holds.
    bool persist(int hive);
    // Drops what the hive holds; the next use reads the file anew.
    void forget(int hive);
    std::unique_ptr<Keys> m_hives[3];
    FileReadError m_readRefusal[3];
    bool m_pending[3] = {false, false, false};
    bool m_readFromFile[3] = {true, true, true};
    int m_lastError = 0;
    QString m_files[3];
};
