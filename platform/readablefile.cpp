#include "platform/readablefile.h"

#include "interfaces/textlookup.h"
#include "platform/platformlog.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kTextObject = QStringLiteral("Rahmen");

// Texts of object "Rahmen": with the file named (%1), and the cause alone.
constexpr int kTextNotRegular = 10200;
constexpr int kTextTooLarge = 10201;
constexpr int kTextNotFound = 10202;
constexpr int kTextCannotRead = 10203;
constexpr int kCauseNotRegular = 10204;
constexpr int kCauseTooLarge = 10205;
constexpr int kCauseNotFound = 10206;
constexpr int kCauseCannotRead = 10207;
constexpr int kTextNoReadPermission = 10208;
constexpr int kTextNameNotText = 10754;

QString readText(ITextLookup* texts, int number, const char* english)
{
    return texts ? texts->GetResourceText(kTextObject, number) : QString::fromUtf8(english);
}

// Why the system refused to open or read a file, in the user's words where there are some.
QString systemCause(ITextLookup* texts, int error)
{
    if (error == EACCES || error == EPERM)
        return readText(texts, kTextNoReadPermission, "You have no permission to read it.");
    if (error == EILSEQ)
        return readText(texts, kTextNameNotText,
                        "The name of the file or of a folder on its path is not valid UTF-8 text (shown as \uFFFD), so "
                        "the program cannot name it. Rename it.");
    return QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
}

ITextLookup*& sharedTexts()
{
    static ITextLookup* texts = nullptr;
    return texts;
}

FileReadError refused(FileReadError::Cause cause, const QString& path, int error = 0, qint64 limit = 0)
{
    FileReadError e;
    e.cause = cause;
    e.path = path;
    e.systemError = error;
    e.limit = limit;
    // A missing file is often expected (an optional file); everything else is worth a look.
    if (cause == FileReadError::Cause::NotFound)
        qCDebug(lcPlatform).noquote() << "file not read:" << e.text(nullptr);
    else
        qCWarning(lcPlatform).noquote() << "file not read:" << e.text(nullptr);
    return e;
}

FileReadError systemFailure(const QString& path, int error)
{
    // A name that came to the program as text with characters it could not read (no UTF-8) names
    // another file than the one meant: that is the cause, not that this other one is missing.
    if ((error == ENOENT || error == ENOTDIR) && path.contains(QChar::ReplacementCharacter))
        return refused(FileReadError::Cause::CannotRead, path, EILSEQ);
    return refused(error == ENOENT || error == ENOTDIR ? FileReadError::Cause::NotFound : FileReadError::Cause::CannotRead,
                   path, error);
}

// What a status of the file says against reading it.
FileReadError judge(const struct stat& st, const QString& path, qint64 maxBytes)
{
    if (!S_ISREG(st.st_mode))
        return refused(FileReadError::Cause::NotRegular, path);
    if (maxBytes >= 0 && st.st_size > maxBytes)
        return refused(FileReadError::Cause::TooLarge, path, 0, maxBytes);
    return {};
}

// Opens the file's descriptor: looked at by name first (so that no device is opened at all, and
// opening one can have effects), then opened without waiting (a pipe put in its place meanwhile
// would wait for a writer) and looked at again through the descriptor.
int openDescriptor(const QString& path, qint64 maxBytes, FileReadError& error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty()) {
        error = systemFailure(path, ENOENT);
        return -1;
    }
    if (::stat(native.constData(), &st) != 0) {
        error = systemFailure(path, errno);
        return -1;
    }
    if ((error = judge(st, path, maxBytes)))
        return -1;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = systemFailure(path, errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        error = systemFailure(path, errno);
        ::close(fd);
        return -1;
    }
    if ((error = judge(st, path, maxBytes))) {
        ::close(fd);
        return -1;
    }
    // A regular file reads the same either way; the flag goes so that reads wait as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}
} // namespace

QString FileReadError::text(ITextLookup* texts) const
{
    switch (cause) {
    case Cause::None: return QString();
    case Cause::NotRegular:
        return readText(texts, kTextNotRegular, "%1 is not a regular file (but a folder, a pipe or a device) and is not read.")
            .arg(path);
    case Cause::TooLarge:
        return readText(texts, kTextTooLarge, "%1 is larger than %2, far more than such a file holds, and is not read.")
            .arg(path, readablefile::limitText(limit));
    case Cause::NotFound: return readText(texts, kTextNotFound, "%1 was not found.").arg(path);
    case Cause::CannotRead:
        return readText(texts, kTextCannotRead, "%1 cannot be read: %2").arg(path, systemCause(texts, systemError));
    }
    return QString();
}

QString FileReadError::causeText(ITextLookup* texts) const
{
    switch (cause) {
    case Cause::None: return QString();
    case Cause::NotRegular:
        return readText(texts, kCauseNotRegular, "This is not a regular file (but a folder, a pipe or a device) and is not read.");
    case Cause::TooLarge:
        return readText(texts, kCauseTooLarge, "The file is larger than %1, far more than such a file holds, and is not read.")
            .arg(readablefile::limitText(limit));
    case Cause::NotFound: return readText(texts, kCauseNotFound, "The file was not found.");
    case Cause::CannotRead:
        return readText(texts, kCauseCannotRead, "The file cannot be read: %1").arg(systemCause(texts, systemError));
    }
    return QString();
}

namespace readablefile {

FileReadError open(QFile& file, const QString& path, qint64 maxBytes)
{
    FileReadError error;
    const int fd = openDescriptor(path, maxBytes, error);
    if (fd < 0)
        return error;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(FileReadError::Cause::CannotRead, path, EIO);
    }
    return {};
}

FileReadError readAll(const QString& path, qint64 maxBytes, QByteArray& bytes)
{
    bytes.clear();
    FileReadError error;
    const int fd = openDescriptor(path, maxBytes, error);
    if (fd < 0)
        return error;
    constexpr qint64 kChunk = 64 * 1024;
    char chunk[kChunk];
    for (;;) {
        // One byte past the limit at most: enough to tell a file that grew.
        qint64 want = kChunk;
        if (maxBytes >= 0)
            want = std::min<qint64>(want, maxBytes + 1 - bytes.size());
        if (want <= 0)
            break;
        const ssize_t got = ::read(fd, chunk, size_t(want));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = systemFailure(path, errno);
            break;
        }
        if (got == 0)
            break;
        bytes.append(chunk, qsizetype(got));
    }
    ::close(fd);
    if (!error && maxBytes >= 0 && bytes.size() > maxBytes)
        error = refused(FileReadError::Cause::TooLarge, path, 0, maxBytes);
    if (error)
        bytes.clear();
    return error;
}

FileReadError check(const QString& path, qint64 maxBytes)
{
    if (path.isEmpty())
        return systemFailure(path, ENOENT);
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return systemFailure(path, errno);
    return judge(st, path, maxBytes);
}

QString limitText(qint64 bytes)
{
    constexpr qint64 kMiB = 1024 * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return QStringLiteral("%1 MB").arg(bytes / kMiB);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 B").arg(bytes);
}

void setTextObject(ITextLookup* texts)
{
    sharedTexts() = texts;
}

ITextLookup* textObject()
{
    return sharedTexts();
}

} // namespace readablefile
