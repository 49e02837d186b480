/*
 * Tests `shell::openDocument` with the desktop opener replaced by a recorder, so nothing is
 * launched and every URL handed on can be checked. Documents, relative names resolved against a
 * directory, and web URLs reach the opener and return `OpenOk`. An executable file, or a name
 * ending in `.exe`, gets `OpenBadFormat`; a missing file and a missing folder get different codes.
 * A file URL keeps its fragment on the way to the opener, while a `#` in a plain path stays part
 * of the file name. An opener that reports failure turns into `OpenNoAssociation`.
 */
#include "platform/shell.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct OpenerScope {
    QList<QUrl> opened;
    OpenerScope() { shell::setOpener([this](const QUrl& u) { opened << u; return true; }); }
    ~OpenerScope() { shell::setOpener({}); }
};

// Writes one byte; `executable` adds the owner's execute bit.
QString makeFile(QTemporaryDir& dir, const QString& name, bool executable)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write("x");
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return f.fileName();
}
} // namespace

TEST(Shell, OpensDocumentsAndUrlsOnly)
{
    OpenerScope scope;
    QTemporaryDir dir;
    const QString doc = makeFile(dir, "manual.pdf", false);
    makeFile(dir, "help.htm", false);
    // `tool` is refused because it is executable; `setup.exe` is refused by its name alone, since
    // it is not executable.
    const QString prog = makeFile(dir, "tool", true);
    const QString script = makeFile(dir, "setup.exe", false);

    struct Case { QString target; QString directory; int result; };
    // `help.htm` is resolved against the directory given. A missing file in an existing folder
    // gives `OpenFileNotFound`, a missing folder gives `OpenPathNotFound`, and an empty target
    // gives `OpenFileNotFound`.
    const QList<Case> cases = {
        {doc, {}, shell::OpenOk},
        {"help.htm", dir.path(), shell::OpenOk},
        {"https://example.invalid/manual", {}, shell::OpenOk},
        {prog, {}, shell::OpenBadFormat},
        {script, {}, shell::OpenBadFormat},
        {dir.filePath("missing.pdf"), {}, shell::OpenFileNotFound},
        {"/no/such/folder/x.pdf", {}, shell::OpenPathNotFound},
        {"", {}, shell::OpenFileNotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::openDocument(c.target, c.directory), c.result) << c.target.toStdString();
    // Only the three `OpenOk` cases reach the opener; the first arrives as a local file URL.
    ASSERT_EQ(scope.opened.size(), 3);
    EXPECT_EQ(scope.opened[0], QUrl::fromLocalFile(doc));
}

TEST(Shell, FileUrlOpensTheDocumentAtItsTopic)
{
    OpenerScope scope;
    QTemporaryDir dir;
    const QString help = makeFile(dir, "help.html", false);
    const QString prog = makeFile(dir, "tool", true);
    makeFile(dir, "odd#name.html", false);
    QDir(dir.path()).mkdir("help files");
    const QString spaced = makeFile(dir, "help files/hilfe.html", false);
    // Builds a file URL with an optional fragment; an empty fragment gives a URL without a topic.
    auto fileUrl = [](const QString& path, const QString& fragment) {
        QUrl u = QUrl::fromLocalFile(path);
        u.setFragment(fragment);
        return u.toString();
    };

    struct Case { QString target; QString directory; int result; QString opened; };
    const QList<Case> cases = {
        // The topic reaches the desktop's opener with the document.
        {fileUrl(help, "1005"), {}, shell::OpenOk, fileUrl(help, "1005")},
        {fileUrl(help, "a b%"), {}, shell::OpenOk, fileUrl(help, "a b%")},
        {fileUrl(help, {}), {}, shell::OpenOk, fileUrl(help, {})},
        {fileUrl(spaced, "1021"), {}, shell::OpenOk, fileUrl(spaced, "1021")},
        {QUrl(fileUrl(spaced, "1021")).toString(QUrl::FullyEncoded), {}, shell::OpenOk, fileUrl(spaced, "1021")},
        // A topic never makes a program openable, nor a missing file found.
        {fileUrl(prog, "1005"), {}, shell::OpenBadFormat, {}},
        {fileUrl(dir.filePath("setup.exe"), "1"), {}, shell::OpenBadFormat, {}},
        {fileUrl(dir.filePath("missing.html"), "1005"), {}, shell::OpenFileNotFound, {}},
        // A plain path is a file name: its "#" is part of the name.
        {dir.filePath("odd#name.html"), {}, shell::OpenOk, QUrl::fromLocalFile(dir.filePath("odd#name.html")).toString()},
        {dir.filePath("help.html#1005"), {}, shell::OpenFileNotFound, {}},
    };
    // `setup.exe` exists before the loop, so its case is refused for its name, not reported as
    // missing.
    makeFile(dir, "setup.exe", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        scope.opened.clear();
        EXPECT_EQ(shell::openDocument(c.target, c.directory), c.result);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(scope.opened.isEmpty());
        } else {
            ASSERT_EQ(scope.opened.size(), 1);
            EXPECT_EQ(scope.opened[0].toString(), c.opened);
            // The local file path must match too, not only the URL text.
            EXPECT_EQ(scope.opened[0].toLocalFile(), QUrl(c.opened).toLocalFile());
        }
    }
}

TEST(Shell, DesktopFailureIsReported)
{
    // An opener that returns false gives `OpenNoAssociation`. The test uses `EXPECT`, so the reset
    // below runs even when the check fails.
    shell::setOpener([](const QUrl&) { return false; });
    EXPECT_EQ(shell::openDocument("https://example.invalid"), shell::OpenNoAssociation);
    shell::setOpener({});
}
