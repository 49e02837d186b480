#include "platform/printstep.h"

#include "interfaces/textlookup.h"
#include "platform/messageservice.h"
#include "platform/outsidetext.h"
#include "platform/platformlog.h"
#include "platform/printdialog.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "platform/vb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace printstep {

namespace {

// Texts of object "Rahmen".
constexpr int kTextAsking = 11157;        // the server is asked for its printers (%1: the server)
constexpr int kTextServerSilent = 11060;  // the server does not answer (%1)
constexpr int kTextNoPrinters = 11158;    // the server offers no printers (%1)
constexpr int kTextBeingSent = 11159;     // %1 the job, %2 the printer, %3 the server
constexpr int kTextRefused = 11160;       // %1 the job, %2 the printer, %3 the reason
constexpr int kTextNotWhole = 11300;      // the print file %1 was not written whole: %2 (the cause)
constexpr int kTextCutOff = 11301;        // the cause where none is known: the file ends too early
constexpr int kTextReplaceOne = 11303;    // "%1 exists already. Replace it?"
constexpr int kTextReplaceMany = 11304;   // "These files exist already. Replace them?" (the list follows)
constexpr int kTextMoreFiles = 11305;     // "… and %1 more"
constexpr int kTextNotTakenYet = 11306;   // %1 the job, %2 the printer, %3 the server
constexpr int kTextTakenNoNumber = 11307; // %1 the job, %2 the printer, %3 the server
constexpr int kTextNoAnswer = 11308;      // the reason where the server's library gives none
constexpr int kTextUnreachable = 11310;   // the server %1 cannot be reached: %2 (the cause)

// How long a job may wait for the server before the user is told it is not taken yet (well before
// the print system's library gives up on a server that holds its request, about a minute).
constexpr int kNotTakenWithinMs = 30000;
// The most names a question to replace files lists.
constexpr int kMostNamesListed = 10;

QString text(ITextLookup* texts, int number)
{
    return lookupText(texts, QStringLiteral("Rahmen"), number);
}

Dialogs& dialogs()
{
    static Dialogs d;
    return d;
}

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

// The names proposed for a PDF file in this run: the name the user gave last (whole, as given),
// and the last proposal with the name it was counted from.
struct Proposal {
    QString given;
    QString proposed;
    QString from;
};
Proposal& proposal()
{
    static Proposal p;
    return p;
}

// Whether anything stands at the name (a link to nothing as well).
bool nameTaken(const QString& name)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(name).constData(), &st) == 0;
}

// The name itself where nothing stands at it, else the first free one of "<name>-2", "-3", …
// before the extension: the name is kept whole, a number it ends in as well.
QString freeName(const QString& wanted)
{
    if (!nameTaken(wanted))
        return wanted;
    const QFileInfo info(wanted);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const QString base = info.completeBaseName();
    for (int n = 2; n < 10000; ++n) {
        const QString candidate = info.path() + QLatin1Char('/') + base + QStringLiteral("-%1").arg(n) + suffix;
        if (!nameTaken(candidate))
            return candidate;
    }
    return wanted;
}

// The PDF file the dialog proposes: the name the user gave last in this run, else "print.pdf" in
// the documents folder; where that holds a file, the first free one counted on from it.
QString proposedFile()
{
    QString from = proposal().given;
    if (from.isEmpty()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
        from = folder + QStringLiteral("/print.pdf");
    }
    proposal().from = from;
    proposal().proposed = freeName(from);
    return proposal().proposed;
}

// A print to the PDF file `name` was written: the next proposal counts on from the name the user
// gave (a proposal taken as it was, from the name it was counted from).
void printedTo(const QString& name)
{
    proposal().given = name == proposal().proposed ? proposal().from : name;
}

// The page size a printer's default paper names ("iso_a4_210x297mm", "na_letter_8.5x11in",
// "A4"); invalid where it names none this can read.
QPageSize pageSizeOf(const QString& media)
{
    static const QRegularExpression sized(QStringLiteral("_([0-9.]+)x([0-9.]+)(mm|in)$"));
    const QRegularExpressionMatch m = sized.match(media);
    if (m.hasMatch()) {
        const QSizeF size(m.captured(1).toDouble(), m.captured(2).toDouble());
        if (size.width() > 0 && size.height() > 0)
            return QPageSize(size, m.captured(3) == QLatin1String("mm") ? QPageSize::Millimeter : QPageSize::Inch);
    }
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto size = QPageSize::PageSizeId(id);
        if (QPageSize::key(size).compare(media, Qt::CaseInsensitive) == 0 || QPageSize::name(size).compare(media, Qt::CaseInsensitive) == 0)
            return QPageSize(size);
    }
    return QPageSize();
}

// The line under the printers: what is known of the print server.
QString stateText(ITextLookup* texts, const printsystem::Known& known)
{
    switch (known.answer) {
    case printsystem::Answer::None:
        return QString();
    case printsystem::Answer::Asking:
        return text(texts, kTextAsking).arg(printsystem::serverName());
    case printsystem::Answer::Silent:
        return text(texts, kTextServerSilent).arg(known.server);
    case printsystem::Answer::Printers:
        return known.printers.empty() ? text(texts, kTextNoPrinters).arg(known.server) : QString();
    case printsystem::Answer::Unreachable:
        return text(texts, kTextUnreachable).arg(known.server, known.error);
    }
    return QString();
}

void tell(const Job& job, Sending sending, const QString& message)
{
    qCInfo(lcPlatform) << "print job" << job.title << message;
    if (dialogs().sending)
        dialogs().sending(sending, message);
    else
        printdialog::showSending(job.parent, job.texts, sending, message);
}

// A printer made without asking any print server.
void setUp(QPrinter& printer, const Job& job)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setDocName(job.title);
    printer.setPageOrientation(job.orientation);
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
    int error = 0;
    if (::write(fd, block, sizeof block) != ssize_t(sizeof block) || ::fsync(fd) != 0)
        error = errno != 0 ? errno : EIO;
    ::close(fd);
    return error;
}

// Texts of object "Rahmen" for what the step itself says.
constexpr int kTextControlsInName = 11320;  // %1 the name as typed, its control characters marked
constexpr int kTextNoPrintFile = 11321;     // the print file could not be made in the folder %1: %2 (the cause)

// A document painted once and checked whole: its bytes, and for a print for a printer the print
// file in the print folder that holds them.
struct Painted {
    QByteArray bytes;  // the whole document; empty where it is not whole
    QString file;      // the print file (for a printer); empty for a document painted in memory
    QString error;     // why there is no document: the file and the cause
    Painted() = default;
    Painted(const Painted&) = delete;
    Painted& operator=(const Painted&) = delete;
    ~Painted()
    {
        if (!file.isEmpty())
            QFile::remove(file);
    }
    // The file is someone else's now (the print system's thread deletes it).
    QString handOver() { return std::exchange(file, QString()); }
};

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

// Paints the document once to a new print file in the print folder, checked whole. The file has
// its name from the moment it is made (a temporary file of no name that gets one afterwards may
// find none free: a process forked from another draws the same names, and the files of jobs a
// server still holds keep theirs). An exception from `paint` passes through (the print file goes).
void paintToFile(const Job& job, QPrinter& printer, const std::function<void(QPrinter&)>& paint, Painted& painted)
{
    const QString folder = printFolder();
    QByteArray name = QFile::encodeName(folder + QStringLiteral("/kestavo-job-XXXXXX.pdf"));
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        painted.error = text(job.texts, kTextNoPrintFile).arg(folder, savefailure::CauseText(job.texts, error));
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
        const QString cause = error != 0 ? savefailure::CauseText(job.texts, error) : text(job.texts, kTextCutOff);
        painted.error = text(job.texts, kTextNotWhole).arg(file, cause);
        qCWarning(lcPlatform) << "print file" << file << "not whole; errno" << error;
        return;
    }
    kept = true;
    painted.file = file;
}

// Paints the document once in memory (a file of no name that no folder holds), checked whole; where
// the system makes no such file, in a print file of the print folder. An exception from `paint`
// passes through.
void paintInMemory(const Job& job, QPrinter& printer, const std::function<void(QPrinter&)>& paint, Painted& painted)
{
    const int fd = ::memfd_create("kestavo-print", MFD_CLOEXEC);
    if (fd < 0) {
        qCInfo(lcPlatform) << "no file in memory for a print (" << std::strerror(errno) << "): painted in the print folder";
        paintToFile(job, printer, paint, painted);
        return;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    painted.bytes = paintInto(fd, printer, paint);
    if (painted.bytes.isEmpty())
        painted.error = text(job.texts, kTextCutOff);
}

// The question before files are replaced, No its default: whether to replace them.
bool mayReplace(const Job& job, const QStringList& existing)
{
    QString message;
    if (existing.size() == 1) {
        message = text(job.texts, kTextReplaceOne).arg(existing.front());
    } else {
        QStringList listed = existing.mid(0, kMostNamesListed);
        if (existing.size() > kMostNamesListed)
            listed << text(job.texts, kTextMoreFiles).arg(existing.size() - kMostNamesListed);
        message = text(job.texts, kTextReplaceMany) + QStringLiteral("\r\n") + listed.join(QStringLiteral("\r\n"));
    }
    return MsgBox(message, vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2,
                  savefailure::Title(job.texts, savefailure::Action::PrintFile))
           == vb::vbYes;
}

void saveFailed(const Job& job, const QString& message)
{
    MsgBox(message, vb::vbCritical, savefailure::Title(job.texts, savefailure::Action::PrintFile));
}

// Whether the name holds a control character (C0, DEL or C1): a name pasted with a line break or
// an escape sequence, which no one means to give a file.
bool holdsControls(const QString& name)
{
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            return true;
    }
    return false;
}

enum class Outcome { Printed, NotPrinted, ChooseAgain };

// A print to the PDF file chosen, a save like every other: a name holding control characters is
// refused; each copy's file (the chosen name, then "_k" for copy k) is checked by the save rules
// before anything is painted (a link that is not followed, a pipe, a folder, a path too long are
// refused, never opened); files that exist are replaced only after the question; each is written
// beside itself and put in place whole. The document is painted once, in memory; every copy is
// the same bytes. After No, and after a box where nothing was written, the dialog comes again.
Outcome printToFile(const Job& job, QPrinter& printer, int copies, const std::function<void(QPrinter&)>& paint)
{
    const QString chosen = printer.outputFileName();
    if (holdsControls(chosen)) {
        saveFailed(job, text(job.texts, kTextControlsInName).arg(outsidetext::line(outsidetext::boundedLine(chosen))));
        return Outcome::ChooseAgain;
    }
    std::vector<std::unique_ptr<SafeFile>> files;
    QStringList existing;
    for (int copy = 1; copy <= copies; ++copy) {
        const QString name = copyFileName(chosen, copy);
        auto file = std::make_unique<SafeFile>(name);
        if (!file->open()) {
            saveFailed(job, savefailure::MessageText(job.texts, name, file->systemError()));
            return Outcome::ChooseAgain;
        }
        if (QFileInfo::exists(file->fileName()))
            existing << name;
        files.push_back(std::move(file));
    }
    if (!existing.isEmpty() && !mayReplace(job, existing))
        return Outcome::ChooseAgain;
    Painted painted;
    paintInMemory(job, printer, paint, painted);
    if (painted.bytes.isEmpty()) {
        saveFailed(job, savefailure::MessageText(job.texts, chosen, painted.error));
        return Outcome::NotPrinted;
    }
    for (int copy = 1; copy <= copies; ++copy) {
        SafeFile& file = *files[std::size_t(copy - 1)];
        if (file.write(painted.bytes) != painted.bytes.size() || !file.commit()) {
            const int error = file.systemError() != 0 ? file.systemError() : EIO;
            file.cancel();
            saveFailed(job, savefailure::MessageText(job.texts, copyFileName(chosen, copy), error));
            if (copy == 1)
                return Outcome::ChooseAgain;
            printedTo(chosen);
            return Outcome::Printed;
        }
    }
    printedTo(chosen);
    return Outcome::Printed;
}

// A print for a printer: the document painted once to a print file, checked whole, and handed to
// the print server as one job per copy; the user is told how it fares.
bool printForPrinter(const Job& job, QPrinter& printer, const Choice& choice, const std::function<void(QPrinter&)>& paint)
{
    const printsystem::Known known = printsystem::known();
    for (const printsystem::Printer& p : known.printers) {
        if (p.name == choice.printer) {
            if (const QPageSize size = pageSizeOf(p.media); size.isValid())
                printer.setPageSize(size);
        }
    }
    const QString printerShown = outsidetext::line(outsidetext::boundedLine(choice.printer));
    Painted painted;
    paintToFile(job, printer, paint, painted);
    if (painted.file.isEmpty()) {
        tell(job, Sending::Refused, text(job.texts, kTextRefused).arg(job.title, printerShown, painted.error));
        return false;
    }
    const QString server = printsystem::serverName();
    tell(job, Sending::Started, text(job.texts, kTextBeingSent).arg(job.title, printerShown, server));
    // Said once where the server has not taken the job a while after it was sent.
    auto answered = std::make_shared<bool>(false);
    QTimer::singleShot(kNotTakenWithinMs, QCoreApplication::instance(), [job, answered, printerShown, server] {
        if (!*answered)
            tell(job, Sending::Waiting, text(job.texts, kTextNotTakenYet).arg(job.title, printerShown, server));
    });
    printsystem::send(painted.handOver(), choice.printer, job.title, std::max(1, choice.copies),
                      [job, answered, printerShown, server](const printsystem::Sent& sent) {
                          *answered = true;
                          if (!sent.error.isEmpty()) {
                              // A request the server never answered ends with the text of no error at all.
                              const bool noReason = sent.error == QString::fromLocal8Bit(std::strerror(0));
                              const QString reason = noReason ? text(job.texts, kTextNoAnswer).arg(server)
                                                              : outsidetext::line(outsidetext::boundedLine(sent.error));
                              tell(job, Sending::Refused, text(job.texts, kTextRefused).arg(job.title, printerShown, reason));
                          }
                          else if (!sent.numbered)
                              tell(job, Sending::Taken, text(job.texts, kTextTakenNoNumber).arg(job.title, printerShown, server));
                          else
                              tell(job, Sending::Taken, QString());
                      });
    return true;
}

bool chooseAndPrint(const Job& job, QPrinter& printer, const std::function<void(QPrinter&)>& paint)
{
    printsystem::ask();
    // A PDF file unless the dialog chooses a printer (the program's own offers the default one),
    // under a name that holds no file yet. The dialog that comes again gets the choice as the
    // last one left it.
    Choice choice;
    printer.setOutputFileName(proposedFile());
    for (;;) {
        const printsystem::Known known = printsystem::known();
        const bool accepted = dialogs().print ? dialogs().print(printer, known, choice)
                                              : printdialog::choose(job.parent, job.texts, printer, choice);
        if (!accepted)
            return false;
        printer.setCopyCount(1);
        if (!choice.printer.isEmpty())
            return printForPrinter(job, printer, choice, paint);
        // A name refused or not to be replaced: the dialog again, to choose another one.
        switch (printToFile(job, printer, std::max(1, choice.copies), paint)) {
        case Outcome::Printed: return true;
        case Outcome::NotPrinted: return false;
        case Outcome::ChooseAgain: break;
        }
    }
}

} // namespace

void setDialogs(Dialogs d)
{
    dialogs() = std::move(d);
}

void setPrintFolder(std::function<QString()> folder)
{
    printFolderSource() = std::move(folder);
}

QString serverLine(ITextLookup* texts, const printsystem::Known& known)
{
    return stateText(texts, known);
}

bool print(const Job& job, const std::function<void(QPrinter&)>& paint)
{
    printsystem::keepOffTheNetwork();
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, job);
    return chooseAndPrint(job, printer, paint);
}

void preview(const Job& job, const std::function<void(QPrinter&)>& paint)
{
    printsystem::keepOffTheNetwork();
    printsystem::ask();
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, job);
    const auto painted = [&paint](QPrinter* p) { paint(*p); };
    if (dialogs().preview) {
        dialogs().preview(printer, painted);
        return;
    }
    printdialog::preview(job.parent, printer, painted, [&] { return chooseAndPrint(job, printer, paint); });
}

void prepare(const std::function<void(QPrinter&)>& paint)
{
    printsystem::keepOffTheNetwork();
    printdialog::prepare([&paint](QPrinter* p) { paint(*p); });
}

QString copyFileName(const QString& chosen, int copy)
{
    if (copy <= 1 || chosen.isEmpty())
        return chosen;
    const QFileInfo info(chosen);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    return info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral("_%1").arg(copy) + suffix;
}

} // namespace printstep
