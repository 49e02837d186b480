#pragma once

// A small file system of its own that a test can fill to the last block: a tmpfs mounted on a
// temporary folder. Mounting needs root (or the right capability); where it cannot be mounted,
// skipReason() says why and the test skips. The mount goes again with the object.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class FullFileSystem {
public:
    // A tmpfs of sizeKiB kilobytes; nothing is filled yet.
    explicit FullFileSystem(int sizeKiB = 256);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    // Empty when mounted; otherwise the reason it is not.
    QString skipReason() const { return m_skipReason; }
    QString path(const QString& name) const;
    // Writes a file the ordinary way (for the "old file" a save must keep).
    QString put(const QString& name, const QByteArray& bytes) const;
    // Takes every free block with a filler file, so the next write of any size fails with "no
    // space left on device". The filler goes with the mount.
    void fill() const;
    // Mounts the file system read-only from now on; false when that fails.
    bool makeReadOnly() const;
    // The file's bytes; empty when it cannot be read.
    static QByteArray bytes(const QString& path);
    // Names in the root folder, hidden ones included (for left-over temporary files).
    QStringList entries() const;

private:
    QTemporaryDir m_dir;
    QString m_skipReason;
    bool m_mounted = false;
};

} // namespace testsupport
