/*
 * Builds a world-writable sticky folder named shared inside a temporary folder, and plants
 * symbolic links owned by other users in it. The constructor checks that it may change a link's
 * owner by planting and removing a probe; any failure sets a skip reason. The other calls name
 * paths inside the folder or change its owner or sticky bit.
 */
#include "testsupport/sharedfolder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {
const QString kShared = QStringLiteral("shared");
}

SharedFolder::SharedFolder()
{
    if (!m_dir.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray shared = QFile::encodeName(m_dir.filePath(kShared));
    // The mode is set after the folder is made: the umask takes bits off mkdir's.
    if (::mkdir(shared.constData(), 0700) != 0 || ::chmod(shared.constData(), 01777) != 0) {
        m_skipReason = QStringLiteral("the shared folder cannot be made: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Others must reach it through the temporary folder, as they reach /tmp.
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0711);
    const QByteArray probe = shared + "/.probe";
    if (::symlink("nowhere", probe.constData()) != 0 || ::lchown(probe.constData(), kOtherUser, gid_t(-1)) != 0) {
        m_skipReason = QStringLiteral("a link of another user cannot be made here (%1; needs root or CAP_CHOWN)")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::unlink(probe.constData());
}

QString SharedFolder::shared(const QString& name) const
{
    return m_dir.filePath(kShared + QLatin1Char('/') + name);
}

QString SharedFolder::home(const QString& name) const
{
    return m_dir.filePath(name);
}

QString SharedFolder::plant(const QString& name, const QString& target, uid_t owner) const
{
    const QString link = shared(name);
    const QByteArray native = QFile::encodeName(link);
    // lchown changes the link itself, not its target, and gid_t(-1) leaves the group unchanged.
    if (::symlink(QFile::encodeName(target).constData(), native.constData()) != 0
        || ::lchown(native.constData(), owner, gid_t(-1)) != 0) {
        qWarning("the link %s cannot be made: %s", native.constData(), std::strerror(errno));
        return QString();
    }
    return link;
}

bool SharedFolder::giveFolderTo(uid_t owner) const
{
    return ::chown(QFile::encodeName(m_dir.filePath(kShared)).constData(), owner, gid_t(-1)) == 0;
}

bool SharedFolder::makeNotSticky() const
{
    // 0777 keeps everyone's write access but drops the sticky bit.
    return ::chmod(QFile::encodeName(m_dir.filePath(kShared)).constData(), 0777) == 0;
}

} // namespace testsupport
