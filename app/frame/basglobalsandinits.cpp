/*
 * Gives the frame its shared helpers: text lookup with a default object, a version string cached
 * from the registry and the build revision, a shell opener that refuses programs and turns shell
 * results into error numbers and messages, and the interface device's display languages per
 * firmware byte. GShell runs the replaceable function from shellExecute, or desktopOpen while that
 * is empty. Fill_IxoLanguages uses IsIxoLanguage to rebuild the static array that IxoLanguageNames
 * returns.
 */
#include "app/frame/basglobalsandinits.h"

#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/vb.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#ifndef KESTAVO_REVISION
// Without a build-supplied revision, the build part of the version string reads "0000".
#define KESTAVO_REVISION 0
#endif

namespace {
// Both are read on the first GetVersionString call and reused; an empty registry value makes every
// later call read again.
QString g_version;
QString g_revision;

ShellExecuteFunction& shellExecute()
{
    // Empty until setShellExecute stores a function; GShell then falls back to desktopOpen.
    static ShellExecuteFunction fn;
    return fn;
}

// Only file and directory reach the desktop opener; operation, parameters and show command are
// dropped.
int desktopOpen(const QString& /*operation*/, const QString& file, const QString& /*parameters*/,
                const QString& directory, int /*showCommand*/)
{
    return shell::openDocument(file, directory);
}

bool isWebAddress(const QString& file)
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
    const QUrl url(file.trimmed(), QUrl::StrictMode);
    return url.isValid() && schemes.contains(url.scheme().toLower());
}

// Whether a local target would run rather than open.
bool namesProgram(const QString& file, const QString& directory)
{
    QString path = file.trimmed();
    const QUrl url(path, QUrl::StrictMode);
    // A file: URL is checked as the local path it names.
    if (url.isValid() && url.scheme().toLower() == QLatin1String("file"))
        path = url.toLocalFile();
    QFileInfo fi(path);
    // A relative target is resolved against the working directory, e.g. "run.sh" with "/opt"
    // checks "/opt/run.sh".
    if (fi.isRelative() && !directory.isEmpty())
        fi = QFileInfo(QDir(directory), path);
    return shell::isExecutableFile(fi.filePath());
}
} // namespace

QString GetResText(int number, const QString& objectName)
{
    return lookupText(frmMain().obKyrResText(), objectName.isEmpty() ? QStringLiteral("Rahmen") : objectName,
                      number);
}

QString GetVersionString(int mode)
{
    if (g_version.isEmpty() || g_revision.isEmpty()) {
        g_version = ReadRegValue(HKEY_LOCAL_MACHINE_IDX, frmMain().REGISTRY_SUBKEY(), QStringLiteral("Version"));
        // The "0000" pattern pads the revision to four digits, e.g. 42 becomes "0042".
        g_revision = vb::Format(KESTAVO_REVISION, QStringLiteral("0000"));
    }
    switch (mode) {
    case 1: return QStringLiteral("V") + g_version + QStringLiteral(" ") + QStringLiteral("  -  Build ") + g_revision;
    case 0:
    case 2: return QStringLiteral("V") + g_version + QStringLiteral("  ");
    default: return {};
    }
}

QString GetCopyright()
{
    return QStringLiteral("Copyright \u00A9 2026 The Kestavo authors");
}

void setShellExecute(ShellExecuteFunction fn)
{
    shellExecute() = std::move(fn);
}

void ShellResultToError(int result, qint32& errNumber, QString& message)
{
    // Codes with no fixed error number are offset by this base, e.g. result 11 gives -2147220445.
    constexpr qint32 kShellBase = -2147220456;
    switch (result) {
    case 0:
    case 8: errNumber = 7; message = QStringLiteral("Out of memory"); break;
    case 2: errNumber = 53; message = QStringLiteral("File not found"); break;
    case 3: errNumber = 76; message = QStringLiteral("Path not found"); break;
    case 5: errNumber = 75; message = QStringLiteral("Path/file access error"); break;
    case 11: errNumber = result + kShellBase; message = QStringLiteral("The executable file is invalid or corrupt"); break;
    case 26: errNumber = 75; message = QStringLiteral("A sharing violation occurred."); break;
    case 27:
        errNumber = result + kShellBase;
        message = QStringLiteral("This file type does not have a valid file association.");
        break;
    case 28:
        errNumber = 286;
        message = QStringLiteral("The file could not be opened due to time out. Please try again in a moment.");
        break;
    case 29:
        errNumber = 285;
        message = QStringLiteral(
            "The file could not be opened because the DDE transaction failed. Please try again in a moment.");
        break;
    case 30:
        errNumber = 285;
        message = QStringLiteral(
            "The file could not be opened because the target application is busy. Please try again in a moment.");
        break;
    case 31: errNumber = 31; message = QStringLiteral("No application is associated with this file type."); break;
    case 32: errNumber = 48; message = QStringLiteral("The specified dynamic-link library was not found."); break;
    default:
        errNumber = result + kShellBase;
        message = QStringLiteral("An error occurred occurred whilst trying to open or print the selected file.");
        break;
    }
}

bool GShell(const QString& file, qint32& errNumber, QString& message, qint32 showCommand,
            const QString& parameters, const QString& directory, const QString& operation, qint32 /*windowHandle*/)
{
    // The match ignores case and finds ".EXE" anywhere in the name, not only at its end.
    if (file.toUpper().contains(QLatin1String(".EXE")))
        showCommand = 0;

    // Only documents, folders and web addresses are opened; a program is never started.
    if (!isWebAddress(file) && namesProgram(file, directory)) {
        errNumber = 31;
        message = QStringLiteral("This file is a program or script; it is not started: ") + file;
        return false;
    }

    const ShellExecuteFunction& run = shellExecute() ? shellExecute() : ShellExecuteFunction(desktopOpen);
    int result;
    // With no parameters and no directory, the show command is always 1, which overrides the
    // hiding set for ".EXE" names.
    if (parameters.isEmpty() && directory.isEmpty())
        result = run(operation, file, QString(), QString(), 1);
    else
        result = run(operation, file, parameters, directory, showCommand);

    // Results above 32 and negative results count as success; 0 to 32 are translated into an
    // error.
    if (result < 0 || result > 32) {
        errNumber = 0;
        return true;
    }
    ShellResultToError(result, errNumber, message);
    return false;
}

bool IsIxoLanguage(int index, quint8 firmware)
{
    if (index < 1)
        return false;
    // Firmware 0x48–0x4F has all six languages, 0x50–0x55 and 0x58 have the first five, and 0x56
    // or above 0x58 has only 1, 2, 4 and 5. Firmware 0x57 and anything below 0x48 has none.
    if (firmware >= 0x48 && firmware <= 0x4F)
        return index <= 6;
    if ((firmware >= 0x50 && firmware <= 0x55) || firmware == 0x58)
        return index <= 5;
    if (firmware == 0x56 || firmware > 0x58)
        return index == 1 || index == 2 || index == 4 || index == 5;
    return false;
}

std::array<QString, 6>& IxoLanguageNames()
{
    static std::array<QString, 6> names;
    return names;
}

void Fill_IxoLanguages(quint8 firmware)
{
    const std::optional<ITextLookup*> texts = frmMain().IxoDataLayerTexts();
    // Returning here leaves the names from the previous firmware in place.
    if (!texts)
        return;
    std::array<QString, 6>& names = IxoLanguageNames();
    for (QString& n : names)
        n.clear();
    // Present languages are packed from entry 0, e.g. firmware 0x56 puts texts 1, 2, 4 and 5 into
    // entries 0–3 and leaves entries 4 and 5 empty.
    int next = 0;
    for (int j = 0; j < 6; ++j)
        if (IsIxoLanguage(j + 1, firmware))
            names[next++] = lookupText(*texts, QStringLiteral("SprachenIxo"), j + 1);
}
