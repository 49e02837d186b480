/*
 * Mounts a size-limited tmpfs over a QTemporaryDir so a test can write into, fill and remount a
 * file system of its own. The constructor either mounts and sets m_mounted or leaves a skip
 * reason, and every later call works below m_dir's path. Only a successful mount is undone, in the
 * destructor body, which runs before the temporary folder member itself is removed.
 */
#include "testsupport/fullfilesystem.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

FullFileSystem::FullFileSystem(int sizeKiB)
{
    if (!m_dir.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder for the mount point");
        return;
    }
    // With the default of 256 this gives "size=256k,mode=0755", which caps the tmpfs at 256 KiB.
    const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k,mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
        != 0) {
        m_skipReason = QStringLiteral("a tmpfs cannot be mounted here (%1; needs root or CAP_SYS_ADMIN)")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

FullFileSystem::~FullFileSystem()
{
    // MNT_DETACH takes the mount away even while a test still holds files open on it.
    if (m_mounted && ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH) != 0)
        qWarning("the test file system at %s could not be unmounted: %s", qPrintable(m_dir.path()), std::strerror(errno));
}

QString FullFileSystem::path(const QString& name) const
{
    return m_dir.path() + QLatin1Char('/') + name;
}

QString FullFileSystem::put(const QString& name, const QByteArray& bytes) const
{
    const QString p = path(name);
    // Creates missing parent folders so that a name such as "a/b.txt" can be written. The path is
    // returned even when writing failed.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        qWarning("the test file %s could not be written", qPrintable(p));
    return p;
}

void FullFileSystem::fill() const
{
    const int fd = ::open(QFile::encodeName(path(QStringLiteral("filler"))).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    static const char block[4096] = {};
    // Whole blocks first, then single bytes for what a partial block may still take.
    while (::write(fd, block, sizeof block) > 0) {
    }
    while (::write(fd, block, 1) > 0) {
    }
    ::close(fd);
}

bool FullFileSystem::makeReadOnly() const
{
    // The remount repeats MS_NOSUID and MS_NODEV alongside MS_RDONLY, and gives false when nothing
    // was mounted.
    return m_mounted
           && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                      MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
                  == 0;
}

QByteArray FullFileSystem::bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList FullFileSystem::entries() const
{
    // Sorted by name and without "." or "..", so a test can compare the list directly.
    return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace testsupport
