// Replacing a file safely: the modes of new and existing files, a full and a read-only file
// system (the old file stays byte for byte, nothing is left beside it), and the message table.

#include "interfaces/textlookup.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "testsupport/fullfilesystem.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// A killed save leaves its new file beside the target; the next save of that file removes it,
// but never a save still being written (it holds its file locked), a file of another name or a
// name that only looks alike.
TEST(SafeFile, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("plant.xml"));
    ASSERT_EQ(WriteFileSafely(target, "old"), 0);
    const auto put = [&dir](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
        return dir.filePath(QString::fromLatin1(name));
    };
    put(".plant.xml.a1B2c3");
    put(".plant.xml.Zz9Yy8");
    const QStringList kept = {put(".other.xml.a1B2c3"), put(".plant.xml.a1B2c"), put(".plant.xml.a1B2c34"),
                              put(".plant.xml.a1-2c3")};
    // A save under way in another program: its file is locked.
    SafeFile running(target);
    ASSERT_TRUE(running.open());
    running.write("half");
    ASSERT_EQ(WriteFileSafely(target, "new"), 0);
    EXPECT_EQ(bytesOf(target), QByteArray("new"));
    QStringList expected = {QStringLiteral("plant.xml")};
    for (const QString& k : kept)
        expected << QFileInfo(k).fileName();
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(names.size(), expected.size() + 1) << names.join(QLatin1Char(' ')).toStdString();
    for (const QString& e : expected)
        EXPECT_TRUE(names.contains(e)) << e.toStdString();
    running.cancel();
    names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(names.size(), expected.size());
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
