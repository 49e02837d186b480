#pragma once

// What the user is told when a file could not be saved: the box's title names what was being
// saved, its text the file, the cause in the user's words and that the file saved before is
// unchanged. Texts of object "Rahmen" of the language file; without a text object, English.

#include <QString>

class ITextLookup;

namespace savefailure {

enum class Action {
    Project,
    DemoData,
    TrendFile,
    PrintPage,
    ExportConfiguration,
    Workbook,
    Settings,
    PrintFile,  // a print to a PDF file
};

// The cause of a failed save for a system error number: a full disk, no permission, a
// read-only file system, a used-up disk quota; any other number the system's own text. For a
// save refused at a symbolic link (SafeFile::LinkNotFollowed, LinkToNothing, LinkLeavesFolder)
// the link and where it points, for one refused at what is no regular file (NotARegularFile,
// ChangedWhileSaving) that file and what it is; found again from `path`, the name the save was
// given.
QString CauseText(ITextLookup* texts, int error, const QString& path = QString());
// "<path> is not a regular file but <what it is by its mode: a symbolic link, a folder, a named
// pipe, a device, a socket>."
QString NotRegularFileText(ITextLookup* texts, const QString& path, unsigned mode);
// The lines of the box: the failure, the file, the cause and that the file saved before is
// unchanged.
QString MessageText(ITextLookup* texts, const QString& path, int error);
// The same with the cause in words already.
QString MessageText(ITextLookup* texts, const QString& path, const QString& cause);
// The box's title for an action ("Saving the project").
QString Title(ITextLookup* texts, Action action);
// The run-time error number for a failed save: 61 (disk full) for a full disk or a used-up
// quota, 70 (permission denied) for no permission, a read-only file system or a link that is not
// followed (in a shared folder, or out of another user's folder), else 75 (path/file access error).
int ErrorNumber(int error);

} // namespace savefailure
