#include "platform/printdocument.h"

#include "platform/fdwrite.h"
#include "platform/platformlog.h"
#include "platform/printtexts.h"
#include "platform/savefailure.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QScopeGuard>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace printdocument {

namespace {

// Texts of object "Rahmen".
constexpr int kTextNotWhole = 11300;      // the print file %1 was not written whole: %2 (the cause)
constexpr int kTextCutOff = 11301;        // the cause where none is known: the file ends too early
constexpr int kTextNoPrintFile = 11321;     // the print file could not be made in the folder %1: %2 (the cause)

// Where print files are painted (see setPrintFolder).
std::function<QString()>& printFolderSource()
{
    static std::function<QString()> source;
    return source;
}

QString printFolder()
{
    const QString folder = printFolderSource() ? printFolderSource()() : QString();
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

// Whether the bytes are a whole PDF file as the printer writes one: its header, its end, and a
// table of its objects at the place the end names, each object where the table says. A file cut
// off (a full disk) or with a gap (a write that failed in between) is not.
bool isWholePdf(const QByteArray& bytes)
{
    if (!bytes.startsWith("%PDF-"))
        return false;
    const QByteArray tail = bytes.right(64).trimmed();
    if (!tail.endsWith("%%EOF"))
        return false;
    const qsizetype start = tail.lastIndexOf("startxref");
    if (start < 0)
        return false;
    bool ok = false;
    const qint64 table = tail.mid(start + 9, tail.size() - 5 - start - 9).trimmed().toLongLong(&ok);
    if (!ok || table <= 0 || table >= bytes.size() || bytes.mid(table, 4) != "xref")
        return false;
    // "xref", then sections of "<first> <count>" and their lines "<offset> <generation> n|f".
    const QList<QByteArray> words = bytes.mid(table).simplified().split(' ');
    qsizetype at = 1;
    while (at + 1 < words.size() && words[at] != "trailer") {
        const qint64 first = words[at].toLongLong(&ok);
        const qint64 count = ok ? words[at + 1].toLongLong(&ok) : 0;
        if (!ok || count < 0 || at + 2 + 3 * count > words.size())
            return false;
        at += 2;
        for (qint64 i = 0; i < count; ++i, at += 3) {
            if (words[at + 2] != "n")
                continue;
            const qint64 offset = words[at].toLongLong(&ok);
            const QByteArray object = QByteArray::number(first + i) + " 0 obj";
            if (!ok || offset <= 0 || offset >= table || bytes.mid(offset, object.size()) != object)
                return false;
        }
    }
    return at < words.size() && words[at] == "trailer";
}

// Why writing into `folder` fails now: a write of a few blocks into a file of no name there, gone
// again at once; 0 where it succeeds.
int writeFailure(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR ? 0 : errno;
    static const char block[64 * 1024] = {};
    int error = writeAll(fd, block, sizeof block);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    return error;
}

// Reads the whole file open at `fd`, from its start.
QByteArray readAll(int fd)
{
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0)
        return bytes;
    bytes.resize(qsizetype(st.st_size));
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + at, std::size_t(bytes.size() - at), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += n;
    }
    bytes.truncate(at);
    return bytes;
}

// Paints the document once on `printer` into the file open at `fd` (named to the printer by its
// descriptor), then reads it once and checks it whole. The printer's output file is given back as
// it was. An exception from `paint` passes through.
QByteArray paintInto(int fd, QPrinter& printer, const std::function<void(QPrinter&)>& paint)
{
    const QString given = printer.outputFileName();
    const auto giveBack = qScopeGuard([&] { printer.setOutputFileName(given); });
    printer.setOutputFileName(QStringLiteral("/proc/self/fd/%1").arg(fd));
    paint(printer);
    QByteArray bytes = readAll(fd);
    if (!isWholePdf(bytes))
        bytes.clear();
    return bytes;
}

} // namespace

Painted::~Painted()
{
    if (!file.isEmpty())
        QFile::remove(file);
}

void setFolder(std::function<QString()> folder)
{
    printFolderSource() = std::move(folder);
}

void paintToFile(ITextLookup* texts, QPrinter& printer, const std::function<void(QPrinter&)>& paint, Painted& painted)
{
    // The file has its name from the moment it is made: a temporary file of no name that gets one
    // afterwards may find none free (a process forked from another draws the same names, and the
    // files of jobs a server still holds keep theirs).
    const QString folder = printFolder();
    QByteArray name = QFile::encodeName(folder + QStringLiteral("/kestavo-job-XXXXXX.pdf"));
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        painted.error = printText(texts, kTextNoPrintFile).arg(folder, savefailure::CauseText(texts, error));
        qCWarning(lcPlatform) << "no print file in" << folder << ":" << std::strerror(error);
        return;
    }
    const QString file = QFile::decodeName(name);
    bool kept = false;
    const auto closeFile = qScopeGuard([&] {
        ::close(fd);
        if (!kept)
            ::unlink(name.constData());
    });
    painted.bytes = paintInto(fd, printer, paint);  // an exception: the file goes
    if (painted.bytes.isEmpty()) {
        const int error = writeFailure(folder);
        const QString cause = error != 0 ? savefailure::CauseText(texts, error) : printText(texts, kTextCutOff);
        painted.error = printText(texts, kTextNotWhole).arg(file, cause);
        qCWarning(lcPlatform) << "print file" << file << "not whole; errno" << error;
        return;
    }
    kept = true;
    painted.file = file;
}

void paintInMemory(ITextLookup* texts, QPrinter& printer, const std::function<void(QPrinter&)>& paint, Painted& painted)
{
    const int fd = ::memfd_create("kestavo-print", MFD_CLOEXEC);
    if (fd < 0) {
        qCInfo(lcPlatform) << "no file in memory for a print (" << std::strerror(errno) << "): painted in the print folder";
        paintToFile(texts, printer, paint, painted);
        return;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    painted.bytes = paintInto(fd, printer, paint);
    if (painted.bytes.isEmpty())
        painted.error = printText(texts, kTextCutOff);
}

} // namespace printdocument
