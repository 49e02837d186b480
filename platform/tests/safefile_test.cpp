// Replacing a file safely: the modes of new and existing files, a full and a read-only file
// system (the old file stays byte for byte, nothing is left beside it), and the message table.

#include "interfaces/textlookup.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "testsupport/fullfilesystem.h"
#include "testsupport/sharedfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where a link points, as it was made; empty for what is no link.
QString linkText(const QString& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, n)) : QString();
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class Texts : public ITextLookup {
public:
    QString GetResourceText(const QString& object, int number) override
    {
        return object + QLatin1Char(' ') + QString::number(number);
    }
};

} // namespace

TEST(SafeFile, ModesOfNewAndExistingFiles)
{
    QTemporaryDir dir;
    const mode_t mask = ::umask(022);
    struct Case {
        const char* what;
        int existingMode;  // -1: no file yet
        SafeFile::Access access;
        mode_t expected;
    };
    const Case cases[] = {
        {"new shared file: the usual mode", -1, SafeFile::Access::Shared, 0644},
        {"existing shared file keeps its mode", 0640, SafeFile::Access::Shared, 0640},
        {"new owner-only file", -1, SafeFile::Access::OwnerOnly, 0600},
        {"existing readable file becomes owner-only", 0644, SafeFile::Access::OwnerOnly, 0600},
        {"a stricter existing mode stays", 0200, SafeFile::Access::OwnerOnly, 0200},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = dir.filePath(QStringLiteral("f%1").arg(++n));
        if (c.existingMode >= 0) {
            ASSERT_EQ(WriteFileSafely(p, "old"), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), mode_t(c.existingMode)), 0);
        }
        EXPECT_EQ(WriteFileSafely(p, "new contents", c.access), 0);
        EXPECT_EQ(modeOf(p), c.expected);
        ::chmod(QFile::encodeName(p).constData(), 0600);
        EXPECT_EQ(bytesOf(p), QByteArray("new contents"));
    }
    ::umask(mask);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), n);  // nothing left beside them
}

TEST(SafeFile, StreamedWritesAndALinkStaysALink)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.trnd"));
    const QString link = dir.filePath(QStringLiteral("link.trnd"));
    ASSERT_EQ(WriteFileSafely(target, "old"), 0);
    ASSERT_TRUE(QFile::link(target, link));
    QByteArray expected;
    SafeFile file(link);
    ASSERT_TRUE(file.open());
    for (int i = 0; i < 50000; ++i) {  // many small writes and a few larger than the buffer
        const QByteArray chunk = (i % 10000 == 0) ? QByteArray(100000, char('a' + i % 26)) : QByteArray::number(i);
        ASSERT_EQ(file.write(chunk), chunk.size());
        expected += chunk;
    }
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(bytesOf(target), expected);
}

TEST(SafeFile, RefusedTargetsKeepTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.xml")));
    EXPECT_EQ(WriteFileSafely(dir.filePath(QStringLiteral("folder.xml")), "x"), EISDIR);
    EXPECT_EQ(WriteFileSafely(dir.filePath(QStringLiteral("nowhere/p.xml")), "x"), ENOENT);
    EXPECT_EQ(WriteFileSafely(QString(), "x"), ENOENT);
    // A dropped file leaves the old one.
    const QString p = dir.filePath(QStringLiteral("kept.xml"));
    ASSERT_EQ(WriteFileSafely(p, "old"), 0);
    {
        SafeFile file(p);
        ASSERT_TRUE(file.open());
        file.write("half");
    }
    EXPECT_EQ(bytesOf(p), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.xml")});
}

TEST(SafeFile, FullAndReadOnlyFileSystemsKeepTheOldFileByteForByte)
{
    testsupport::FullFileSystem fs;
    if (!fs.skipReason().isEmpty())
        GTEST_SKIP() << fs.skipReason().toStdString();
    const QByteArray old("the project saved before");
    const QString p = fs.put(QStringLiteral("plant.xml"), old);
    fs.fill();
    for (const qsizetype size : {qsizetype(1), qsizetype(300000)}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(WriteFileSafely(p, QByteArray(size, 'x')), ENOSPC);
        EXPECT_EQ(fs.bytes(p), old);
        EXPECT_EQ(fs.entries(), (QStringList{QStringLiteral("filler"), QStringLiteral("plant.xml")}));
    }
    ASSERT_TRUE(fs.makeReadOnly());
    EXPECT_EQ(WriteFileSafely(p, "x"), EROFS);
    EXPECT_EQ(fs.bytes(p), old);
}

// A killed save leaves its new file beside the target, under a name with the program's own mark;
// the next save of that file removes it, but never a save still being written (it holds its file
// locked), a file of another name, or any name the user chose: also not one that starts like the
// target's and ends in six letters or digits (".plant.xml.backup").
TEST(SafeFile, TheNextSaveRemovesWhatAKilledSaveLeftAndNothingOfTheUsers)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("plant.xml"));
    ASSERT_EQ(WriteFileSafely(target, "old"), 0);
    const QString stem = QFile::decodeName(SafeFile::temporaryStem(QFile::encodeName(dir.path()), "plant.xml"));
    const auto put = [&dir](const QString& name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
        return name;
    };
    put(stem + QStringLiteral("a1B2c3"));
    put(stem + QStringLiteral("Zz9Yy8"));
    const QStringList kept = {
        put(QStringLiteral(".plant.xml.backup")), put(QStringLiteral(".plant.xml.v2copy")),
        put(QStringLiteral(".plant.xml.a1B2c3")), put(QStringLiteral("plant.xml.backup")),
        put(QStringLiteral(".other.xml") + stem.mid(10) + QStringLiteral("a1B2c3")),
        put(stem + QStringLiteral("a1B2c")), put(stem + QStringLiteral("a1B2c34")), put(stem + QStringLiteral("a1-2c3")),
    };
    // A save under way in another program: its file is locked.
    SafeFile running(target);
    ASSERT_TRUE(running.open());
    running.write("half");
    ASSERT_EQ(WriteFileSafely(target, "new"), 0);
    EXPECT_EQ(bytesOf(target), QByteArray("new"));
    QStringList expected = kept;
    expected << QStringLiteral("plant.xml");
    expected.sort();
    QStringList names = namesIn(dir.path());
    ASSERT_EQ(names.size(), expected.size() + 1) << names.join(QLatin1Char(' ')).toStdString();
    // The running save's own file.
    names.removeIf([&stem](const QString& n) {
        return n.startsWith(stem) && n.size() == stem.size() + 6
            && QRegularExpression(QStringLiteral("^[A-Za-z0-9]{6}$")).match(n.mid(stem.size())).hasMatch();
    });
    EXPECT_EQ(names, expected);
    running.cancel();
    EXPECT_EQ(namesIn(dir.path()), expected);
}

// A save writes only the file the user named. A symbolic link is followed only where the kernel's
// protection of links in shared folders would follow it: in a folder that is sticky and writable
// by others (as /tmp), only a link of the user's own or of the folder's owner. A refused link
// stays as it was, and so does the file it names.
TEST(SafeFile, ALinkIsFollowedOnlyWhereTheKernelWouldFollowIt)
{
    if (const testsupport::SharedFolder probe; !probe.skipReason().isEmpty())
        GTEST_SKIP() << probe.skipReason().toStdString();
    enum class Folder { Sticky, NotSticky, OwnedByLinkOwner };
    struct Case {
        const char* what;
        bool othersLink;
        Folder folder;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a sticky shared folder", true, Folder::Sticky, false},
        {"the user's own link in a sticky shared folder", false, Folder::Sticky, true},
        {"another user's link in a shared folder that is not sticky", true, Folder::NotSticky, true},
        {"a link of the user who owns the sticky folder", true, Folder::OwnedByLinkOwner, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::SharedFolder folder;
        const QString bashrc = folder.home(QStringLiteral(".bashrc"));
        ASSERT_EQ(WriteFileSafely(bashrc, "the user's own"), 0);
        if (c.folder == Folder::NotSticky) {
            ASSERT_TRUE(folder.makeNotSticky());
        }
        if (c.folder == Folder::OwnedByLinkOwner) {
            ASSERT_TRUE(folder.giveFolderTo(testsupport::SharedFolder::kOtherUser));
        }
        const QString link = folder.plant(QStringLiteral("Plant.htm"), bashrc,
                                          c.othersLink ? testsupport::SharedFolder::kOtherUser : ::geteuid());
        ASSERT_FALSE(link.isEmpty());
        const int error = WriteFileSafely(link, "the print page");
        EXPECT_EQ(error, c.followed ? 0 : SafeFile::LinkNotFollowed);
        EXPECT_EQ(bytesOf(bashrc), c.followed ? QByteArray("the print page") : QByteArray("the user's own"));
        EXPECT_EQ(linkText(link), bashrc) << "the link stays a link";
        EXPECT_EQ(namesIn(QFileInfo(link).absolutePath()), QStringList{QStringLiteral("Plant.htm")});
        EXPECT_EQ(namesIn(QFileInfo(bashrc).absolutePath()), (QStringList{QStringLiteral(".bashrc"), QStringLiteral("shared")}));
        if (!c.followed) {
            // The box names the link, where it points and why nothing was written.
            const QString text = savefailure::MessageText(nullptr, link, error);
            EXPECT_TRUE(text.contains(link + QStringLiteral(" is a symbolic link to ") + bashrc)) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("another user"))) << text.toStdString();
        }
    }

    // A chain: the user's own link to another user's link in the shared folder. Each link is
    // looked at on its own; the box names the one refused.
    const testsupport::SharedFolder folder;
    const QString bashrc = folder.home(QStringLiteral(".bashrc"));
    ASSERT_EQ(WriteFileSafely(bashrc, "the user's own"), 0);
    const QString planted = folder.plant(QStringLiteral("planted"), bashrc);
    const QString own = folder.plant(QStringLiteral("mine.trnd"), QStringLiteral("planted"), ::geteuid());
    ASSERT_FALSE(own.isEmpty());
    const int error = WriteFileSafely(own, "the trend file");
    EXPECT_EQ(error, SafeFile::LinkNotFollowed);
    EXPECT_EQ(bytesOf(bashrc), QByteArray("the user's own"));
    EXPECT_EQ(linkText(planted), bashrc);
    EXPECT_EQ(linkText(own), QStringLiteral("planted"));
    const QString text = savefailure::MessageText(nullptr, own, error);
    EXPECT_TRUE(text.contains(planted + QStringLiteral(" is a symbolic link to ") + bashrc)) << text.toStdString();
}

// A chain of links resolves to the file the last one names, which is replaced; every link stays.
// A link to nothing never makes the file it names, at the end of a chain neither; a loop of links
// is refused.
TEST(SafeFile, AChainOfLinksReplacesItsLastFileAndADanglingLinkMakesNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("projects/real")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral(".config")));
    const QString real = dir.filePath(QStringLiteral("projects/real/plant.xml"));
    ASSERT_EQ(WriteFileSafely(real, "old"), 0);
    const auto link = [&dir](const char* name, const QString& target) {
        const QString p = dir.filePath(QString::fromLatin1(name));
        EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(p).constData()), 0);
        return p;
    };
    // first -> projects/middle (absolute), middle -> real/plant.xml (relative to its folder).
    const QString middle = link("projects/middle.xml", QStringLiteral("real/plant.xml"));
    const QString first = link("first.xml", middle);
    EXPECT_EQ(WriteFileSafely(first, "new"), 0);
    EXPECT_EQ(bytesOf(real), QByteArray("new"));
    EXPECT_EQ(linkText(first), middle);
    EXPECT_EQ(linkText(middle), QStringLiteral("real/plant.xml"));
    {
        SafeFile file(first);
        ASSERT_TRUE(file.open());
        EXPECT_EQ(file.fileName(), real);
    }

    struct Case {
        const char* what;
        QString name;
        int error;
        QString refusedLink;  // named in the box
        QString missing;      // what the link names; never made
    };
    const QString desktop = dir.filePath(QStringLiteral(".config/planted.desktop"));
    const QString other = link("Other.htm", desktop);
    const QString end = link("end", QStringLiteral("projects/none/x.xml"));
    const QString start = link("start.xml", QStringLiteral("end"));
    const QString loopA = link("loopA", QStringLiteral("loopB"));
    link("loopB", QStringLiteral("loopA"));
    const Case cases[] = {
        {"a link to nothing", other, SafeFile::LinkToNothing, other, desktop},
        {"a chain that ends at nothing", start, SafeFile::LinkToNothing, end, dir.filePath(QStringLiteral("projects/none"))},
        {"a loop of links", loopA, ELOOP, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WriteFileSafely(c.name, "page"), c.error);
        if (!c.missing.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.missing));
        }
        if (!c.refusedLink.isEmpty()) {
            const QString text = savefailure::MessageText(nullptr, c.name, c.error);
            EXPECT_TRUE(text.contains(c.refusedLink + QStringLiteral(" is a symbolic link to "))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("does not exist"))) << text.toStdString();
        }
    }
    EXPECT_EQ(namesIn(dir.filePath(QStringLiteral(".config"))), QStringList());
    EXPECT_EQ(namesIn(dir.filePath(QStringLiteral("projects"))), (QStringList{QStringLiteral("middle.xml"), QStringLiteral("real")}));
    EXPECT_EQ(namesIn(dir.filePath(QStringLiteral("projects/real"))), QStringList{QStringLiteral("plant.xml")});
}

// Any name the file system takes can be saved: names up to 255 bytes (umlauts take two each), and
// a killed save of such a name is removed by the next one like any other.
TEST(SafeFile, NamesUpToTheLongestTheFileSystemTakesSave)
{
    QTemporaryDir dir;
    const QString umlauts = QString(122, QChar(0xE4));
    const QStringList names = {umlauts + QStringLiteral(".xml"),                       // 248 bytes
                               umlauts + QStringLiteral("abcdefg.xml"),                 // 255 bytes
                               QString(247, QLatin1Char('p')) + QStringLiteral(".xml"),  // 251 bytes
                               QString(251, QLatin1Char('p')) + QStringLiteral(".xml")};  // 255 bytes
    for (const QString& name : names) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        const QString target = dir.filePath(name);
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << "the file system takes the name";
            f.write("opened");
        }
        EXPECT_EQ(WriteFileSafely(target, "saved"), 0);
        EXPECT_EQ(bytesOf(target), QByteArray("saved"));
        // What a killed save of it leaves goes with the next save.
        const QByteArray stem = SafeFile::temporaryStem(QFile::encodeName(dir.path()), QFile::encodeName(name));
        EXPECT_LE(stem.size() + 6, 255);
        EXPECT_EQ(QFile::encodeName(QFile::decodeName(stem)), stem) << "a name of whole characters";
        const QString left = dir.filePath(QFile::decodeName(stem + "q7W3e5"));
        {
            QFile f(left);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(WriteFileSafely(target, "again"), 0);
        EXPECT_FALSE(QFileInfo::exists(left));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), names.size());
    // Two long names alike in their first 240 bytes have new files of their own.
    EXPECT_NE(SafeFile::temporaryStem("/tmp", QByteArray(240, 'p') + "a.xml"),
              SafeFile::temporaryStem("/tmp", QByteArray(240, 'p') + "b.xml"));
}

TEST(SaveFailure, MessageTableNamesTheCause)
{
    Texts texts;
    struct Case {
        int error;
        QString cause;    // with the text object
        const char* english;  // without one
        int number;
    };
    const QString system = QString::fromLocal8Bit(std::strerror(EIO)) + QLatin1Char('.');
    const Case cases[] = {
        {ENOSPC, QStringLiteral("Rahmen 9401"), "The disk is full.", 61},
        {EDQUOT, QStringLiteral("Rahmen 9404"), "Your disk quota is used up.", 61},
        {EACCES, QStringLiteral("Rahmen 9402"), "You have no permission to write there.", 70},
        {EPERM, QStringLiteral("Rahmen 9402"), "You have no permission to write there.", 70},
        {EROFS, QStringLiteral("Rahmen 9403"), "The file system is read-only.", 70},
        {EIO, system, nullptr, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(savefailure::CauseText(&texts, c.error), c.cause);
        EXPECT_EQ(savefailure::CauseText(nullptr, c.error), c.english ? QString::fromUtf8(c.english) : system);
        EXPECT_EQ(savefailure::ErrorNumber(c.error), c.number);
        EXPECT_EQ(savefailure::MessageText(&texts, QStringLiteral("/p/a.xml"), c.error),
                  QStringLiteral("Rahmen 9400\r\n/p/a.xml\r\n") + c.cause + QStringLiteral("\r\nRahmen 9406"));
    }
    EXPECT_EQ(savefailure::Title(&texts, savefailure::Action::Project), QStringLiteral("Rahmen 9410"));
    EXPECT_EQ(savefailure::Title(&texts, savefailure::Action::Settings), QStringLiteral("Rahmen 9416"));
    EXPECT_EQ(savefailure::Title(nullptr, savefailure::Action::Workbook), QStringLiteral("Saving the workbook"));
}
