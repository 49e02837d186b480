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
    const QString prog = makeFile(dir, "tool", true);
    const QString script = makeFile(dir, "setup.exe", false);

    struct Case { QString target; QString directory; int result; };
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
    ASSERT_EQ(scope.opened.size(), 3);
    EXPECT_EQ(scope.opened[0], QUrl::fromLocalFile(doc));
}

TEST(Shell, DesktopFailureIsReported)
{
    shell::setOpener([](const QUrl&) { return false; });
    EXPECT_EQ(shell::openDocument("https://example.invalid"), shell::OpenNoAssociation);
    shell::setOpener({});
}
