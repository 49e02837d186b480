#include "export/userworkbook.h"

#include "platform/readablefile.h"
#include "platform/userhome.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
QString& folderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString UserWorkbookFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return userhome::standardFolder(QStandardPaths::AppDataLocation);
}

void setUserWorkbookFolder(const QString& folder)
{
    folderOverride() = folder;
}

bool CopySampleWorkbook(const QString& sample, const QString& target, QString* error)
{
    if (QFileInfo::exists(target))
        return true;
    const auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Only a regular file is read: a pipe in its place would wait for a writer for ever.
    QByteArray bytes;
    if (const FileReadError refusal = readablefile::readAll(sample, readablefile::NoLimit, bytes))
        return failed(refusal.text(readablefile::textObject()));
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return failed(QStringLiteral("%1: the folder cannot be made").arg(QFileInfo(target).absolutePath()));
    // Written under a temporary name and renamed when complete; made with the user's own
    // permissions, not the sample's.
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("%1: %2").arg(target, copy.errorString()));
    if (copy.write(bytes) != bytes.size() || !copy.commit())
        return failed(QStringLiteral("%1: %2").arg(target, copy.errorString()));
    return true;
}
