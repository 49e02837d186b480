// Replacing a file safely: the modes of new and existing files, a full and a read-only file
// system (the old file stays byte for byte, nothing is left beside it), and the message table.

#include "interfaces/textlookup.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "testsupport/fullfilesystem.h"
#include "testsupport/sharedfolder.h"

#include "rawentries.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <fcntl.h>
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

// A save writes only into the folder the user chose. Every symbolic link on the path, a folder's
// as well as the file's own, is followed only where the kernel's protection of links in shared
// folders would follow it (in a folder that is sticky and writable by others, as /tmp, only a link
// of the user's own or of the folder's owner), and a link another user made only where it stays
// inside the folder it lies in. A refused link stays as it was, and so does what it names.
TEST(SafeFile, ALinkOnThePathIsFollowedOnlyWhereTheSaveStaysWhereTheUserChose)
{
    if (const testsupport::SharedFolder probe; !probe.skipReason().isEmpty())
        GTEST_SKIP() << probe.skipReason().toStdString();
    enum class Folder { Sticky, OwnedByLinkOwner, OpenNotSticky };
    struct Case {
        const char* what;
        Folder folder;
        const char* link;     // made in the shared folder
        const char* to;       // where it points; "~/" is the user's own folder
        bool othersLink;
        const char* save;     // the name saved, below the shared folder
        const char* written;  // where the bytes land ("~/" or below the shared folder); nullptr: refused
        int error;
    };
    const Case cases[] = {
        {"another user's link as the file's name in a sticky folder", Folder::Sticky, "Plant.htm", "~/.bashrc", true,
         "Plant.htm", nullptr, SafeFile::LinkNotFollowed},
        {"another user's link as a folder in a sticky folder", Folder::Sticky, "proj", "~/docs", true, "proj/P.xml",
         nullptr, SafeFile::LinkNotFollowed},
        {"the user's own link as a folder in a sticky folder", Folder::Sticky, "proj", "~/docs", false, "proj/P.xml",
         "~/docs/P.xml", 0},
        {"the user's own link as the file's name in a sticky folder", Folder::Sticky, "Plant.htm", "~/.bashrc", false,
         "Plant.htm", "~/.bashrc", 0},
        {"the sticky folder's owner's link out of it", Folder::OwnedByLinkOwner, "Plant.htm", "~/.bashrc", true,
         "Plant.htm", nullptr, SafeFile::LinkLeavesFolder},
        {"another user's link out of an open folder that is not sticky", Folder::OpenNotSticky, "Plant.htm",
         "~/.bashrc", true, "Plant.htm", nullptr, SafeFile::LinkLeavesFolder},
        {"another user's folder link out of an open folder", Folder::OpenNotSticky, "proj", "~/docs", true,
         "proj/P.xml", nullptr, SafeFile::LinkLeavesFolder},
        {"another user's link up and out", Folder::OpenNotSticky, "up", "..", true, "up/docs/P.xml", nullptr,
         SafeFile::LinkLeavesFolder},
        {"another user's folder link that stays in its folder", Folder::OpenNotSticky, "current", "projects", true,
         "current/P.xml", "projects/P.xml", 0},
        {"another user's link to a file beside it", Folder::OpenNotSticky, "P.htm", "projects/P.htm", true, "P.htm",
         "projects/P.htm", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::SharedFolder folder;
        const auto place = [&folder](const char* name) {
            const QString n = QString::fromLatin1(name);
            return n.startsWith(QStringLiteral("~/")) ? folder.home(n.mid(2)) : folder.shared(n);
        };
        const QString bashrc = folder.home(QStringLiteral(".bashrc"));
        ASSERT_EQ(WriteFileSafely(bashrc, "the user's own"), 0);
        ASSERT_TRUE(QDir().mkpath(folder.home(QStringLiteral("docs"))));
        ASSERT_TRUE(QDir().mkpath(folder.shared(QStringLiteral("projects"))));
        ASSERT_EQ(WriteFileSafely(folder.shared(QStringLiteral("projects/P.htm")), "old page"), 0);
        if (c.folder == Folder::OwnedByLinkOwner) {
            ASSERT_TRUE(folder.giveFolderTo(testsupport::SharedFolder::kOtherUser));
        }
        if (c.folder == Folder::OpenNotSticky) {
            ASSERT_TRUE(folder.giveFolderTo(testsupport::SharedFolder::kOtherUser) && folder.makeNotSticky());
        }
        const QString to = QString::fromLatin1(c.to).startsWith(QStringLiteral("~/")) ? place(c.to) : QString::fromLatin1(c.to);
        const QString link = folder.plant(QString::fromLatin1(c.link), to,
                                          c.othersLink ? testsupport::SharedFolder::kOtherUser : ::geteuid());
        ASSERT_FALSE(link.isEmpty());
        const QString saved = folder.shared(QString::fromLatin1(c.save));
        const int error = WriteFileSafely(saved, "the new file");
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(linkText(link), to) << "the link stays a link";
        if (c.written) {
            EXPECT_EQ(bytesOf(place(c.written)), QByteArray("the new file"));
        } else {
            EXPECT_EQ(bytesOf(bashrc), QByteArray("the user's own"));
            EXPECT_EQ(namesIn(folder.home(QStringLiteral("docs"))), QStringList());
            EXPECT_EQ(bytesOf(folder.shared(QStringLiteral("projects/P.htm"))), QByteArray("old page"));
            // The box names the link, where it points and why nothing was written.
            const QString text = savefailure::MessageText(nullptr, saved, error);
            const QString linkTarget = to.startsWith(QLatin1Char('/')) ? to : QFileInfo(link).path() + QLatin1Char('/') + to;
            EXPECT_TRUE(text.contains(link + QStringLiteral(" is a symbolic link to ") + linkTarget + QStringLiteral(" that another user made")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(error == SafeFile::LinkNotFollowed ? QStringLiteral("the system itself would not follow it")
                                                                         : QStringLiteral("leads out of the folder it lies in")))
                << text.toStdString();
        }
        EXPECT_EQ(namesIn(folder.home(QString())), (QStringList{QStringLiteral(".bashrc"), QStringLiteral("docs"), QStringLiteral("shared")}));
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

// What stands at the name and is no regular file is never written or replaced, and the box says
// what it is: a pipe at the name (which a save never opens, so nothing waits on it), and a link or
// a pipe put in the checked file's place while the save writes (another program at work in the
// folder); what the link names stays as it was.
TEST(SafeFile, WhatIsNoRegularFileAtTheNameIsNamedAndLeftAsItIs)
{
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    ASSERT_EQ(WriteFileSafely(other, "another file"), 0);
    const QString pipe = dir.filePath(QStringLiteral("pipe.xml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    int error = WriteFileSafely(pipe, "page");
    EXPECT_EQ(error, SafeFile::NotARegularFile);
    EXPECT_EQ(savefailure::CauseText(nullptr, error, pipe),
              pipe + QStringLiteral(" is not a regular file but a named pipe. The program saves only to regular files: "
                                    "save under another name, or remove it."));

    enum class Put { Link, Pipe };
    struct Case {
        const char* what;
        bool exists;  // the file is there when the save starts
        Put put;
    };
    const Case cases[] = {
        {"a link in place of the file", true, Put::Link},
        {"a link where a new file was to be", false, Put::Link},
        {"a pipe in place of the file", true, Put::Pipe},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = dir.filePath(QStringLiteral("plant%1.xml").arg(++n));
        const QByteArray native = QFile::encodeName(name);
        if (c.exists) {
            ASSERT_EQ(WriteFileSafely(name, "old"), 0);
        }
        SafeFile file(name);
        ASSERT_TRUE(file.open());
        file.write("the new project");
        ::unlink(native.constData());
        if (c.put == Put::Link) {
            ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), native.constData()), 0);
        } else {
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
        }
        EXPECT_FALSE(file.commit());
        error = file.systemError();
        EXPECT_EQ(error, SafeFile::ChangedWhileSaving);
        EXPECT_EQ(savefailure::CauseText(nullptr, error, name),
                  name + QStringLiteral(" was changed by another program while the program saved it: something that is "
                                        "not a regular file (a symbolic link, a pipe) now stands in its place. Nothing "
                                        "was written there or through it. Save again, or remove it."));
        EXPECT_EQ(linkText(name), c.put == Put::Link ? other : QString());
        EXPECT_EQ(bytesOf(other), QByteArray("another file"));
        ::unlink(native.constData());
    }
    EXPECT_EQ(namesIn(dir.path()), (QStringList{QStringLiteral("other.txt"), QStringLiteral("pipe.xml")}));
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

// Makes folders of up to 200-byte names in one another below `folder` until its path is `length`
// bytes long (or within a name of it, where `exact` is false); `folder` names the deepest. A name
// at a time: no path that long can be handed to the system whole.
void makeDeepFolder(QByteArray& folder, qsizetype length, bool exact)
{
    int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    while (folder.size() + 1 + (exact ? 1 : 200) <= length) {
        const QByteArray name(std::min<qsizetype>(200, length - folder.size() - 1), 'd');
        ASSERT_EQ(::mkdirat(fd, name.constData(), 0700), 0);
        const int next = ::openat(fd, name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        folder += '/' + name;
    }
    ::close(fd);
}

// Every file saved opens again: a path as long as the system opens a file by (4,095 bytes) saves,
// one byte more is refused with a message naming both lengths, and nothing is made. The folders are
// made a name at a time, as no path that long can be handed to the system whole.
TEST(SafeFile, APathLongerThanAFileIsOpenedByIsRefusedNamingTheLimit)
{
    QTemporaryDir dir;
    QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_NO_FATAL_FAILURE(makeDeepFolder(folder, SafeFile::LongestPath - 102, false));
    const qsizetype room = SafeFile::LongestPath - folder.size() - 1;
    ASSERT_GT(room, 100);
    ASSERT_LT(room, 255);
    const QString longest = QFile::decodeName(folder + '/' + QByteArray(room - 4, 'p') + ".xml");
    const QString tooLong = QFile::decodeName(folder + '/' + QByteArray(room - 3, 'p') + ".xml");
    ASSERT_EQ(QFile::encodeName(longest).size(), SafeFile::LongestPath);

    EXPECT_EQ(WriteFileSafely(longest, "saved"), 0);
    EXPECT_EQ(bytesOf(longest), QByteArray("saved")) << "opens again";

    EXPECT_EQ(WriteFileSafely(tooLong, "saved"), SafeFile::PathTooLong);
    EXPECT_EQ(namesIn(QFile::decodeName(folder)), QStringList{QFileInfo(longest).fileName()});
    EXPECT_EQ(savefailure::CauseText(nullptr, SafeFile::PathTooLong, tooLong),
              QStringLiteral("The path is 4096 bytes long, and files are opened by paths of at most 4095 bytes: the "
                             "file could not be opened again. Save it under a shorter name or in a folder with a "
                             "shorter path."));
    Texts texts;
    EXPECT_EQ(savefailure::CauseText(&texts, SafeFile::PathTooLong, tooLong), QStringLiteral("Rahmen 11042"));
}

// The limit counts the path the file is saved and opened by, as given: a short path through the
// user's own link to a folder whose real path is nearly as long as a path can be saves, and opens
// again by that path (the system follows the link itself).
TEST(SafeFile, APathThroughALinkCountsAsGivenNotWhereTheLinkLeads)
{
    QTemporaryDir dir;
    QByteArray folder = QFile::encodeName(dir.path());
    const auto removeAll = qScopeGuard([root = folder] { platformtest::removeTree(root); });
    ASSERT_NO_FATAL_FAILURE(makeDeepFolder(folder, 3900, true));
    const QByteArray link = QFile::encodeName(dir.filePath(QStringLiteral("projects")));
    ASSERT_EQ(::symlink(folder.constData(), link.constData()), 0);
    const QString project = QFile::decodeName(link + '/' + QByteArray(240, 'p') + ".xml");
    ASSERT_GT(folder.size() + 1 + 244, SafeFile::LongestPath);

    EXPECT_EQ(WriteFileSafely(project, "saved"), 0);
    EXPECT_EQ(bytesOf(project), QByteArray("saved")) << "opens again by the path given";
    EXPECT_EQ(WriteFileSafely(project, "saved again"), 0);
    EXPECT_EQ(bytesOf(project), QByteArray("saved again"));
}

// A save refused at a link names the link and where it pointed when the save looked, even when
// the link has changed by the time the message is made (another program swapping links).
TEST(SafeFile, ARefusalNamesTheLinkAsTheSaveFoundIt)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("Plant.xml"));
    const QString nowhere = dir.filePath(QStringLiteral("gone/Plant.xml"));
    ASSERT_TRUE(QFile::link(nowhere, link));
    EXPECT_EQ(WriteFileSafely(link, "saved"), SafeFile::LinkToNothing);
    // Swapped before the message is made: a plain file stands at the name now.
    ASSERT_TRUE(QFile::remove(link));
    {
        QFile f(link);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString cause = savefailure::CauseText(nullptr, SafeFile::LinkToNothing, link);
    EXPECT_EQ(cause, link + QStringLiteral(" is a symbolic link to ") + nowhere
                         + QStringLiteral(", which does not exist. The program does not make the file a link names. "
                                          "Save under another name, or remove the link."));
    EXPECT_FALSE(cause.contains(QStringLiteral("to ?")));
}
