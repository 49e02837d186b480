// Opening files for reading: only a regular file within its size bound, every other thing named
// as what it is, and nothing opened that is not a file.

#include "platform/readablefile.h"
#include "platform/tests/rawentries.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "testsupport/pipefile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
QString writtenFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
} // namespace

TEST(ReadableFile, OnlyARegularFileWithinItsBoundIsRead)
{
    // The folder holds every named case below; none of its entries are removed before the test
    // ends.
    QTemporaryDir dir;
    // The check at the end expects pipe.opened() to be 0 after all the cases ran, so no call on
    // the pipe path may open it, not even the refused ones.
    testsupport::PipeFile pipe(dir.filePath(QStringLiteral("pipe")));
    ASSERT_TRUE(pipe.error().isEmpty()) << pipe.error().toStdString();
    // A socket bound to a name in the folder.
    const QString socketPath = dir.filePath(QStringLiteral("socket"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    // The comparison is strict so at least one zero byte of the zero-initialised sun_path follows
    // the copied path and ends it.
    ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // Binding is what puts the socket's name into the folder, so the "socket" case finds a socket
    // there and not a missing file.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The link case expects NotRegular, the same cause as the pipe itself.
    ASSERT_TRUE(QFile::link(pipe.path(), dir.filePath(QStringLiteral("link-to-pipe"))));

    using Cause = FileReadError::Cause;
    struct Case {
        const char* name;
        QString path;
        qint64 limit;
        Cause cause;
        QByteArray bytes;
    };
    // The bound is inclusive: "four" is 4 bytes with limit 4 and is read, while "fives" is 5 bytes
    // with limit 4 and is TooLarge.
    const Case cases[] = {
        {"file", writtenFile(dir, QStringLiteral("a.txt"), "four"), 4, Cause::None, "four"},
        {"empty file", writtenFile(dir, QStringLiteral("empty.txt"), QByteArray()), 0, Cause::None, QByteArray()},
        {"file without a bound", writtenFile(dir, QStringLiteral("b.txt"), QByteArray(100000, 'b')), readablefile::NoLimit,
         Cause::None, QByteArray(100000, 'b')},
        {"one byte above the bound", writtenFile(dir, QStringLiteral("c.txt"), "fives"), 4, Cause::TooLarge, {}},
        {"missing", dir.filePath(QStringLiteral("missing.txt")), 10, Cause::NotFound, {}},
        {"missing folder on the way", dir.filePath(QStringLiteral("gone/a.txt")), 10, Cause::NotFound, {}},
        {"no name", QString(), 10, Cause::NotFound, {}},
        {"folder", dir.path(), 10, Cause::NotRegular, {}},
        {"pipe", pipe.path(), 10, Cause::NotRegular, {}},
        {"link to a pipe", dir.filePath(QStringLiteral("link-to-pipe")), 10, Cause::NotRegular, {}},
        {"socket", socketPath, 10, Cause::NotRegular, {}},
        {"the zero device", QStringLiteral("/dev/zero"), 10, Cause::NotRegular, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from non-empty bytes shows that readAll leaves exactly c.bytes behind, empty on
        // every refusal, rather than keeping what was there.
        QByteArray bytes = "left over";
        const FileReadError error = readablefile::readAll(c.path, c.limit, bytes);
        EXPECT_EQ(error.cause, c.cause);
        EXPECT_EQ(bytes, c.bytes);
        // check and open must give the same cause as readAll for every case.
        EXPECT_EQ(readablefile::check(c.path, c.limit).cause, c.cause);
        QFile file;
        EXPECT_EQ(readablefile::open(file, c.path, c.limit).cause, c.cause);
        // A file is left open only when nothing was refused.
        EXPECT_EQ(file.isOpen(), c.cause == Cause::None);
        if (file.isOpen()) {
            EXPECT_EQ(file.readAll(), c.bytes);
        }
        // A FileReadError tests true only for a refusal, and it then carries the path exactly as
        // it was passed in.
        if (error) {
            EXPECT_EQ(error.path, c.path);
        }
    }
    EXPECT_EQ(pipe.opened(), 0);
    ::close(sock);
}

TEST(ReadableFile, RefusalsNameTheFileAndTheCause)
{
    FileReadError e;
    e.path = QStringLiteral("/data/KyrDevInfo.xml");
    e.cause = FileReadError::Cause::NotRegular;
    EXPECT_EQ(e.text(nullptr), QStringLiteral("/data/KyrDevInfo.xml is not a regular file (but a folder, a pipe or a device) and is not read."));
    e.cause = FileReadError::Cause::TooLarge;
    // 4 * 1024 * 1024 = 4194304 bytes is shown as "4 MB", so the limit is counted in bytes with
    // 1024 as the step.
    e.limit = 4 * 1024 * 1024;
    EXPECT_EQ(e.text(nullptr), QStringLiteral("/data/KyrDevInfo.xml is larger than 4 MB, far more than such a file holds, and is not read."));
    EXPECT_EQ(e.causeText(nullptr), QStringLiteral("The file is larger than 4 MB, far more than such a file holds, and is not read."));
    e.cause = FileReadError::Cause::CannotRead;
    // The system error picks the reason: EACCES gives the sentence about permission.
    e.systemError = EACCES;
    EXPECT_EQ(e.text(nullptr), QStringLiteral("/data/KyrDevInfo.xml cannot be read: You have no permission to read it."));
    EXPECT_EQ(readablefile::limitText(1024 * 1024), QStringLiteral("1 MB"));
    // 512 * 1024 bytes stays below one MB and is shown in KB.
    EXPECT_EQ(readablefile::limitText(512 * 1024), QStringLiteral("512 KB"));
}

// A file or folder whose name is no UTF-8 text reaches the program with characters it could not
// read: such a name is said to be the cause, for reading and for saving, not that the file is
// missing.
TEST(ReadableFile, ANameThatIsNoTextIsSaidToBeTheCause)
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    // The removal walks the raw names, which QTemporaryDir's own cleanup cannot name. Declared
    // after dir, the guard runs before dir is destroyed.
    const auto removeAll = qScopeGuard([&root] { platformtest::removeTree(root); });
    ASSERT_EQ(::mkdir((root + "/Ordner-\xF6").constData(), 0700), 0);
    // The literal is split so the hex escape ends before 'e', which would otherwise be read as one
    // more hex digit.
    const QByteArray rawFile = root + "/Ordner-\xF6/gr\xF6\xDF" "e.hex";
    {
        // The file is made through the raw byte path, so its name reaches the system unchanged.
        const int fd = ::open(rawFile.constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    // The names as the program gets them from a file dialog.
    const QString file = QFile::decodeName(rawFile);
    // decodeName replaces the bytes that are no UTF-8 with replacement characters. This guards
    // that the test really exercises such a name.
    ASSERT_TRUE(file.contains(QChar::ReplacementCharacter));
    QByteArray bytes;
    const FileReadError error = readablefile::readAll(file, readablefile::NoLimit, bytes);
    // Such a name is reported as CannotRead with EILSEQ, not as NotFound.
    EXPECT_EQ(error.cause, FileReadError::Cause::CannotRead);
    EXPECT_EQ(error.systemError, EILSEQ);
    EXPECT_TRUE(error.text(nullptr).contains(QStringLiteral("not valid UTF-8 text"))) << error.text(nullptr).toStdString();
    EXPECT_FALSE(error.text(nullptr).contains(QStringLiteral("not found")));
    // A save into that folder says the same.
    EXPECT_EQ(WriteFileSafely(QFile::decodeName(root + "/Ordner-\xF6/plant.xml"), "x"), EILSEQ);
    // The save failure reports the same cause in its text.
    EXPECT_TRUE(savefailure::CauseText(nullptr, EILSEQ).contains(QStringLiteral("not valid UTF-8 text")));
    // No folder or file was made beside the one meant.
    EXPECT_EQ(platformtest::rawEntryCount(root), 1);
    // Raw listing counts entries whose names Qt would skip: the root holds only the one folder,
    // and that folder holds only the one file.
    EXPECT_EQ(platformtest::rawEntryCount(root + "/Ordner-\xF6"), 1);
    // A plainly missing file is still missing.
    EXPECT_EQ(readablefile::readAll(dir.filePath(QStringLiteral("none.hex")), readablefile::NoLimit, bytes).cause,
              FileReadError::Cause::NotFound);
}
