/*
 * Returns the installed folder browser if there is one, otherwise a single Qt dialog browser that
 * lives until the program ends. The Qt answer becomes a native-separator path, or nothing on
 * cancel.
 */
#include "logging_panels/folderbrowser.h"

#include <QDir>
#include <QFileDialog>

namespace {
IFolderBrowser* g_installed = nullptr;
} // namespace

IFolderBrowser& IFolderBrowser::instance()
{
    static QtFolderBrowser qtBrowser;
    return g_installed ? *g_installed : qtBrowser;
}

IFolderBrowser* IFolderBrowser::install(IFolderBrowser* browser)
{
    IFolderBrowser* previous = g_installed;
    g_installed = browser;
    return previous;
}

std::optional<QString> QtFolderBrowser::browseForFolder(QWidget* owner, const QString& startFolder)
{
    // No title text; folders only, with the dialog's own field for typing a path.
    const QString chosen = QFileDialog::getExistingDirectory(owner, QString(), startFolder, QFileDialog::ShowDirsOnly);
    // An empty answer is how the Qt dialog reports a cancel.
    if (chosen.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(chosen);
}
