#include "testsupport/memoryfolder.h"

#include <QDir>

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr char kSharedMemory[] = "/dev/shm";

// Whether /dev/shm is a tmpfs this user may write in.
bool memoryAtHand()
{
    struct statfs fs {};
    return ::statfs(kSharedMemory, &fs) == 0 && fs.f_type == TMPFS_MAGIC && ::access(kSharedMemory, W_OK | X_OK) == 0;
}

QString folderTemplate()
{
    const QString base = memoryAtHand() ? QString::fromLatin1(kSharedMemory) : QDir::tempPath();
    return base + QStringLiteral("/kestavo-test-XXXXXX");
}

} // namespace

MemoryFolder::MemoryFolder()
    : QTemporaryDir(folderTemplate())
{
}

} // namespace testsupport
