#include "export/userworkbook.h"

#include <QDir>
#include <QFile>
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
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share/Kestavo") : folder;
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
    QFile source(sample);
    if (!source.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("%1: %2").arg(sample, source.errorString()));
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return failed(QStringLiteral("%1: the folder cannot be made").arg(QFileInfo(target).absolutePath()));
    // Written under a temporary name and renamed when complete; made with the user's own
    // permissions, not the sample's.
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("%1: %2").arg(target, copy.errorString()));
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return failed(QStringLiteral("%1: %2").arg(sample, source.errorString()));
    if (copy.write(bytes) != bytes.size() || !copy.commit())
        return failed(QStringLiteral("%1: %2").arg(target, copy.errorString()));
    return true;
}
