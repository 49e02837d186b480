/*
 * Turns a pipe-separated filter string into Qt name filters and shows a modal QFileDialog to open
 * or save one file. ShowOpen and ShowSave both go through run, which differs only in the accept
 * mode and the file mode that follows from it. Before exec, run applies the setup's filter, filter
 * index, default extension, start folder and proposed file. A cancelled dialog gives std::nullopt
 * and an accepted one gives the first selected path.
 */
#include "app/frame/filedialogs.h"

#include "app/frame/dialogcommon.h"
#include "app/frame/framestate.h"

#include <QFileDialog>
#include <QFileInfo>

QStringList NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Entries are taken two at a time, so a trailing description without patterns is dropped. For
    // example, "XML Files (*.xml)|*.xml" gives "XML Files (*.xml)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // The description's own bracketed patterns are cut off because the rebuilt entry appends
        // them again from the pattern part, so "All Files (*.*)" becomes "All Files".
        const qsizetype open = description.indexOf(QLatin1Char('('));
        if (open >= 0)
            description = description.left(open).trimmed();
        QString patterns = parts[i + 1];
        // Qt separates patterns with blanks, and "*.*" becomes "*" so that names without a dot
        // match too.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        out << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return out;
}

namespace {
std::optional<QString> run(QWidget* parent, const FileDialogSetup& setup, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    ShowFileDatesInLanguage(dialog, frmMain().LanguageID());
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = NameFilters(setup.filter);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1. An index outside the list leaves the dialog's default selection.
    if (setup.filterIndex >= 1 && setup.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[setup.filterIndex - 1]);
    // setDefaultSuffix takes the suffix without its dot, so ".xml" and "xml" both give "xml".
    if (!setup.defaultExt.isEmpty())
        dialog.setDefaultSuffix(setup.defaultExt.mid(setup.defaultExt.startsWith(QLatin1Char('.')) ? 1 : 0));

    const QFileInfo proposed(setup.fileName);
    // An explicit start folder wins. Otherwise the proposed file's folder is used only when the
    // name contains '/' and that folder exists, so a bare name leaves the folder to the dialog.
    if (!setup.startFolder.isEmpty())
        dialog.setDirectory(setup.startFolder);
    else if (!setup.fileName.isEmpty() && proposed.dir().exists() && setup.fileName.contains(QLatin1Char('/')))
        dialog.setDirectory(proposed.absolutePath());
    if (!setup.fileName.isEmpty())
        dialog.selectFile(proposed.fileName());

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog with no selection yields an empty string, not std::nullopt.
    return chosen.isEmpty() ? QString() : chosen.first();
}
} // namespace

std::optional<QString> QtFileDialogs::ShowOpen(QWidget* parent, const FileDialogSetup& setup)
{
    return run(parent, setup, QFileDialog::AcceptOpen);
}

std::optional<QString> QtFileDialogs::ShowSave(QWidget* parent, const FileDialogSetup& setup)
{
    return run(parent, setup, QFileDialog::AcceptSave);
}
