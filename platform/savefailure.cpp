/*
 * Turns a failed save's code into what the user is told: a title for the action, a sentence for
 * the cause, the lines around it, and a run-time error number. Each text is looked up by number in
 * the text object "Rahmen" when a lookup is given; otherwise the English literal passed beside it
 * is used. For SafeFile's own causes the sentence is built again from the path. A refused link is
 * taken from SafeFile::lastRefusal, or failing that from resolve. What stands at the name is found
 * by lstat, so the message can name the link, where it points, or what kind of file is in the way.
 */
#include "platform/savefailure.h"

#include "interfaces/textlookup.h"
#include "platform/safefile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace savefailure {

namespace {
const QString kObject = QStringLiteral("Rahmen");

// Texts of object "Rahmen".
constexpr int kTextNotSaved = 9400;
constexpr int kTextDiskFull = 9401;
constexpr int kTextNoPermission = 9402;
constexpr int kTextReadOnly = 9403;
constexpr int kTextQuota = 9404;
constexpr int kTextOldFileKept = 9406;
constexpr int kTextNameNotText = 10754;
constexpr int kTextFirstTitle = 9410;  // 9410 ... 9416 in the order of Action, up to Settings
constexpr int kTextPrintFileTitle = 11302;
constexpr int kTextLinkNotFollowed = 10940;
constexpr int kTextLinkToNothing = 10941;
constexpr int kTextNotRegular = 10784;   // "%1 is not a regular file but %2."
constexpr int kTextKindLink = 10785;     // ... 10789: a link, a folder, a pipe, a device, a socket
constexpr int kTextKindOther = 10795;
constexpr int kTextSavesOnlyRegular = 10791;
constexpr int kTextLinkLeavesFolder = 10793;
constexpr int kTextChangedWhileSaving = 10794;
constexpr int kTextPathTooLong = 11042;

// With no lookup the English literal is returned, so each number and its English must say the same
// thing.
QString text(ITextLookup* texts, int number, const char* english)
{
    return texts ? texts->GetResourceText(kObject, number) : QString::fromUtf8(english);
}
} // namespace

QString NotRegularFileText(ITextLookup* texts, const QString& path, unsigned mode)
{
    static const char* const kinds[] = {"a symbolic link", "a folder", "a named pipe", "a device", "a socket"};
    // The index picks both the English in kinds and the text kTextKindLink + kind, so the two
    // orders must match. For example, a FIFO gives 2, which is text 10787, "a named pipe".
    // Character and block devices share "a device". A mode of 0 (lstat failed) gives -1 and the
    // "another kind" text.
    const int kind = S_ISLNK(mode) ? 0 : S_ISDIR(mode) ? 1 : S_ISFIFO(mode) ? 2 : (S_ISCHR(mode) || S_ISBLK(mode)) ? 3
                   : S_ISSOCK(mode) ? 4 : -1;
    const QString what = kind < 0 ? text(texts, kTextKindOther, "a file of another kind")
                                  : text(texts, kTextKindLink + kind, kinds[kind]);
    // The two-argument arg fills %1 and %2 in one pass, so a "%2" inside the path itself is not
    // replaced by the kind.
    return text(texts, kTextNotRegular, "%1 is not a regular file but %2.").arg(path, what);
}

QString CauseText(ITextLookup* texts, int error, const QString& path)
{
    switch (error) {
    case SafeFile::NotARegularFile: {
        // What stands at the end of the name's links now.
        const SafeFile::Resolution where = SafeFile::resolve(QFile::encodeName(path));
        const QByteArray file = where.error == 0 ? where.target : QFile::encodeName(path);
        struct stat st {};
        // lstat, not stat, so a link standing at the end of the chain is reported as a link rather
        // than as the file it points to.
        const unsigned mode = ::lstat(file.constData(), &st) == 0 ? st.st_mode : 0;
        return NotRegularFileText(texts, QFile::decodeName(file), mode) + QLatin1Char(' ')
               + text(texts, kTextSavesOnlyRegular, "The program saves only to regular files: save under another name, or remove it.");
    }
    case SafeFile::ChangedWhileSaving:
        return text(texts, kTextChangedWhileSaving,
                    "%1 was changed by another program while the program saved it: something that is not a regular "
                    "file (a symbolic link, a pipe) now stands in its place. Nothing was written there or through it. "
                    "Save again, or remove it.")
            .arg(path);
    case SafeFile::LinkNotFollowed:
    case SafeFile::LinkToNothing:
    case SafeFile::LinkLeavesFolder: {
        // The link as the save found it; else as it stands now; the name itself when neither
        // refuses so.
        const SafeFile::Resolution seen = SafeFile::lastRefusal(QFile::encodeName(path));
        // The refusal the save saw is used only when it is the same cause. Otherwise the name is
        // resolved again as it stands now.
        const SafeFile::Resolution where = seen.error == error ? seen : SafeFile::resolve(QFile::encodeName(path));
        // When neither lookup refuses with this cause, the message names the path itself, with "?"
        // as the link's target.
        const bool found = where.error == error;
        const QString link = found ? QFile::decodeName(where.link) : path;
        const QString target = found ? QFile::decodeName(where.linkTarget) : QStringLiteral("?");
        const QString cause = error == SafeFile::LinkLeavesFolder
            ? text(texts, kTextLinkLeavesFolder,
                   "%1 is a symbolic link to %2 that another user made, and it leads out of the folder it lies in. The "
                   "program saves only into the folder you chose, never through another user's link to somewhere "
                   "else. Save under another name or in another folder, or ask for the link to be removed.")
            : error == SafeFile::LinkNotFollowed
            ? text(texts, kTextLinkNotFollowed,
                   "%1 is a symbolic link to %2 that another user made in a folder others may write to. The "
                   "program does not save through such a link, as the system itself would not follow it. Save "
                   "under another name, or remove the link.")
            : text(texts, kTextLinkToNothing,
                   "%1 is a symbolic link to %2, which does not exist. The program does not make the file a link "
                   "names. Save under another name, or remove the link.");
        return cause.arg(link, target);
    }
    case SafeFile::PathTooLong: {
        // Counted in bytes of the encoded name, as LongestPath is. For example, with a PATH_MAX of
        // 4096, a 5000-byte path reads "5000 bytes ... at most 4095 bytes".
        const qsizetype length = QFile::encodeName(path).size();
        return text(texts, kTextPathTooLong,
                    "The path is %1 bytes long, and files are opened by paths of at most %2 bytes: the file "
                    "could not be opened again. Save it under a shorter name or in a folder with a shorter path.")
            .arg(length)
            .arg(SafeFile::LongestPath);
    }
    case ENOSPC: return text(texts, kTextDiskFull, "The disk is full.");
    case EACCES:
    case EPERM: return text(texts, kTextNoPermission, "You have no permission to write there.");
    case EROFS: return text(texts, kTextReadOnly, "The file system is read-only.");
    case EDQUOT: return text(texts, kTextQuota, "Your disk quota is used up.");
    case EILSEQ:
        return text(texts, kTextNameNotText,
                    "The name of the file or of a folder on its path is not valid UTF-8 text (shown as \uFFFD), so "
                    "the program cannot name it. Rename it.");
    // Any other number gets the system's own text, with a closing period added.
    default: return QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
    }
}

QString MessageText(ITextLookup* texts, const QString& path, int error)
{
    // The path is passed on so that the link and file causes can be looked up again.
    return MessageText(texts, path, CauseText(texts, error, path));
}

QString MessageText(ITextLookup* texts, const QString& path, const QString& cause)
{
    // The lines are joined with CR LF: the failure, the path, the cause, and that the old file is
    // unchanged.
    return text(texts, kTextNotSaved, "The file could not be saved:") + QStringLiteral("\r\n") + path
           + QStringLiteral("\r\n") + cause + QStringLiteral("\r\n")
           + text(texts, kTextOldFileKept, "A file saved there before is unchanged.");
}

QString Title(ITextLookup* texts, Action action)
{
    static const char* const english[] = {
        "Saving the project",     "Saving the demo data",      "Saving the trend file", "Saving the print page",
        "Saving the export configuration", "Saving the workbook", "Saving the settings", "Printing to a PDF file",
    };
    const int index = int(action);
    // PrintFile has its own text number (11302), while its English is the last array entry. The
    // others run from 9410, so Workbook, index 5, reads text 9415.
    return text(texts, action == Action::PrintFile ? kTextPrintFileTitle : kTextFirstTitle + index, english[index]);
}

int ErrorNumber(int error)
{
    // LinkToNothing, NotARegularFile, ChangedWhileSaving, PathTooLong, EILSEQ and every other
    // errno fall through to 75.
    switch (error) {
    case ENOSPC:
    case EDQUOT: return 61;
    case EACCES:
    case EPERM:
    case EROFS:
    case SafeFile::LinkNotFollowed:
    case SafeFile::LinkLeavesFolder: return 70;
    default: return 75;
    }
}

} // namespace savefailure
