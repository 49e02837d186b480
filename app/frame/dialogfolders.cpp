/*
 * Chooses the folder the project file dialogs open in: the Project_Folder setting when it still
 * names a folder, otherwise the documents folder, otherwise the home folder. RememberProjectFolder
 * stores the folder of each chosen file.
 */
#include "app/frame/dialogfolders.h"

#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kProjectFolder = QStringLiteral("Project_Folder");

// The folder of a file named with a folder ("/" or "\"); empty for a bare name.
QString folderOf(const QString& file)
{
    // Backslashes become slashes first, so a bare name such as a.txt has no folder and gives an
    // empty result.
    const QString name = QDir::fromNativeSeparators(file);
    if (!name.contains(QLatin1Char('/')))
        return QString();
    return QFileInfo(name).absolutePath();
}

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}
} // namespace

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return isFolder(documents) ? documents : QDir::homePath();
}

QString ProjectDialogFolder()
{
    const QString key = frmMain().REGISTRY_SUBKEY();
    const QString remembered = key.isEmpty() ? QString() : ReadRegValue(HKEY_CURRENT_USER_IDX, key, kProjectFolder);
    return isFolder(remembered) ? remembered : DocumentsFolder();
}

void RememberProjectFolder(const QString& chosenFile)
{
    const QString key = frmMain().REGISTRY_SUBKEY();
    const QString folder = folderOf(chosenFile);
    // Without a program key or a folder nothing is written, and the last remembered folder stays
    // as it is.
    if (key.isEmpty() || folder.isEmpty())
        return;
    WriteRegString(HKEY_CURRENT_USER_IDX, key, kProjectFolder, folder);
}
