#include "platform/printstep.h"

#include "interfaces/textlookup.h"
#include "platform/messageservice.h"
#include "platform/outsidetext.h"
#include "platform/platformlog.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "platform/vb.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace printstep {

namespace {

// Texts of object "Rahmen".
constexpr int kTextTitle = 11152;         // the print dialog's title
constexpr int kTextPrinter = 11153;       // "Printer:"
constexpr int kTextPdfFile = 11154;       // the PDF file among the printers
constexpr int kTextFile = 11155;          // "File:"
constexpr int kTextCopies = 11156;        // "Copies:"
constexpr int kTextAsking = 11157;        // the server is asked for its printers (%1: the server)
constexpr int kTextServerSilent = 11060;  // the server does not answer (%1)
constexpr int kTextNoPrinters = 11158;    // the server offers no printers (%1)
constexpr int kTextBeingSent = 11159;     // %1 the job, %2 the printer, %3 the server
constexpr int kTextRefused = 11160;       // %1 the job, %2 the printer, %3 the reason
constexpr int kTextChooseFile = 11161;    // "Choose…" (the file) and the file dialog's title
constexpr int kTextSentTitle = 11162;     // the title of the box telling the job is being sent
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

// The PDF file chosen last in this run.
QString& lastFile()
{
    static QString file;
    return file;
}

// Whether anything stands at the name (a link to nothing as well).
bool nameTaken(const QString& name)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(name).constData(), &st) == 0;
}

// The name itself where nothing stands at it, else the first free one of "<name>-2", "-3", … (a
// number the name already ends in counts on).
QString freeName(const QString& wanted)
{
    if (!nameTaken(wanted))
        return wanted;
    const QFileInfo info(wanted);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    QString base = info.completeBaseName();
    static const QRegularExpression numbered(QStringLiteral("-[0-9]{1,4}$"));
    base.remove(numbered);
    for (int n = 2; n < 10000; ++n) {
        const QString candidate = info.path() + QLatin1Char('/') + base + QStringLiteral("-%1").arg(n) + suffix;
        if (!nameTaken(candidate))
            return candidate;
    }
    return wanted;
}

// The PDF file the dialog proposes: beside the one chosen last in this run, else in the documents
// folder; never a name that holds a file.
QString proposedFile()
{
    if (!lastFile().isEmpty())
        return freeName(lastFile());
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return freeName(folder + QStringLiteral("/print.pdf"));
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

// A printer as the list shows it: its description, name and location, from the server and so
// shown as outside text, on one line of bounded length.
QString shownPrinter(const printsystem::Printer& p)
{
    QString shown = p.info.isEmpty() || p.info == p.name ? p.name : p.info + QStringLiteral(" (") + p.name + QLatin1Char(')');
    if (!p.location.isEmpty())
        shown += QStringLiteral(", ") + p.location;
    return outsidetext::line(outsidetext::boundedLine(shown));
}

// A line of wrapped text that is always as high as its text needs at the width it is given (a
// label in a layout gets the height of its first text, and a longer text later was cut off).
class WrappedLine : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

public:
    void fit()
    {
        const int needed = heightForWidth(std::max(width(), minimumWidth()));
        if (needed > 0 && needed != minimumHeight())
            setMinimumHeight(needed);
    }
};

// The program's print dialog: the printers known (updated while it is open) and a PDF file, the
// file, the copies.
bool showPrintDialog(const Job& job, QPrinter& printer, Choice& choice)
{
    ITextLookup* texts = job.texts;
    QDialog dialog(job.parent);
    dialog.setWindowTitle(text(texts, kTextTitle));
    auto* printers = new QComboBox(&dialog);
    printers->setObjectName(QStringLiteral("printers"));
    auto* state = new WrappedLine(&dialog);
    state->setObjectName(QStringLiteral("printServerState"));
    state->setTextFormat(Qt::PlainText);
    state->setWordWrap(true);
    auto* file = new QLineEdit(printer.outputFileName(), &dialog);
    file->setObjectName(QStringLiteral("file"));
    auto* choose = new QPushButton(text(texts, kTextChooseFile), &dialog);
    auto* copies = new QSpinBox(&dialog);
    copies->setRange(1, 99);
    copies->setValue(std::max(1, choice.copies));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(choose);
    auto* form = new QFormLayout;
    form->addRow(text(texts, kTextPrinter), printers);
    form->addRow(text(texts, kTextFile), fileRow);
    form->addRow(text(texts, kTextCopies), copies);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    // The line about the server spans the dialog, which grows to show all of it.
    layout->addWidget(state);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    state->setMinimumWidth(state->fontMetrics().averageCharWidth() * 64);
    state->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The user chose (a printer, a file, a name typed, the focus put in the name): printers
    // arriving are offered without changing what was chosen, nor the focus.
    bool touched = false;
    const auto chose = [&] { touched = true; };
    const auto enableFile = [&] {
        const bool toFile = printers->currentData().toString().isEmpty();
        file->setEnabled(toFile);
        choose->setEnabled(toFile);
    };
    const auto fill = [&] {
        const printsystem::Known known = printsystem::known();
        const bool keep = touched || dialog.focusWidget() == file || dialog.focusWidget() == choose;
        // Until the user chose, the default printer, else the PDF file.
        const QString wanted = keep ? printers->currentData().toString()
                               : known.defaultPrinter() ? known.defaultPrinter()->name
                                                        : QString();
        const QSignalBlocker quiet(printers);
        printers->clear();
        if (known.answer == printsystem::Answer::Printers) {
            for (const printsystem::Printer& p : known.printers)
                printers->addItem(shownPrinter(p), p.name);
        }
        printers->addItem(text(texts, kTextPdfFile), QString());
        const int index = printers->findData(wanted);
        printers->setCurrentIndex(index < 0 ? printers->count() - 1 : index);
        const QString line = stateText(texts, known);
        state->setText(line);
        state->setVisible(!line.isEmpty());
        state->fit();
        enableFile();
    };
    fill();
    printsystem::watch(&dialog, fill);
    QObject::connect(printers, &QComboBox::activated, &dialog, [&] {
        chose();
        enableFile();
    });
    QObject::connect(file, &QLineEdit::textEdited, &dialog, chose);
    QObject::connect(copies, &QSpinBox::valueChanged, &dialog, chose);
    QObject::connect(choose, &QPushButton::clicked, &dialog, [&] {
        chose();
        // The question before a file is replaced is the print's own (it names every copy's file).
        const QString chosen = QFileDialog::getSaveFileName(&dialog, text(texts, kTextChooseFile), file->text(),
                                                            QStringLiteral("PDF (*.pdf)"), nullptr,
                                                            QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            file->setText(chosen);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice.printer = printers->currentData().toString();
    choice.copies = copies->value();
    if (choice.printer.isEmpty()) {
        QString name = file->text().trimmed();
        if (name.isEmpty())
            return false;
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".pdf");
        // A bare name lies in the folder of the name proposed.
        if (QFileInfo(name).isRelative())
            name = QFileInfo(printer.outputFileName()).absolutePath() + QLatin1Char('/') + name;
        printer.setOutputFileName(name);
    }
    return true;
}

// The box that says a job is being sent; it goes once no job is on its way.
void showSending(QWidget* parent, ITextLookup* texts, Sending sending, const QString& message)
{
    static QPointer<QMessageBox> box;
    static int onTheWay = 0;
    switch (sending) {
    case Sending::Started:
    case Sending::Waiting:
        if (sending == Sending::Started)
            ++onTheWay;
        if (!box) {
            box = new QMessageBox(QMessageBox::Information, text(texts, kTextSentTitle), QString(), QMessageBox::Ok, parent);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->setTextFormat(Qt::PlainText);
        }
        box->setText(message);
        box->show();
        return;
    case Sending::Taken:
    case Sending::Refused:
        onTheWay = std::max(0, onTheWay - 1);
        if (box && onTheWay == 0)
            box->close();
        if (sending == Sending::Refused)
            MsgBox(message, vb::vbExclamation, text(texts, kTextTitle));
        else if (!message.isEmpty())
            MsgBox(message, vb::vbInformation, text(texts, kTextTitle));
        return;
    }
}

void tell(const Job& job, Sending sending, const QString& message)
{
    qCInfo(lcPlatform) << "print job" << job.title << message;
    if (dialogs().sending)
        dialogs().sending(sending, message);
    else
        showSending(job.parent, job.texts, sending, message);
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

// A document painted to a print file in the print folder, checked whole.
struct Painted {
    QString file;   // the print file, whole; empty where it is not
    QString error;  // why not: the print file and the cause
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

// Paints the document once to a new print file in the print folder. The printer's output file is
// given back as it was. An exception from `paint` passes through (the print file goes).
void paintToFile(const Job& job, QPrinter& printer, const std::function<void(QPrinter&)>& paint, Painted& painted)
{
    const QString given = printer.outputFileName();
    const auto giveBack = qScopeGuard([&] { printer.setOutputFileName(given); });
    const QString folder = printFolder();
    QTemporaryFile file(folder + QStringLiteral("/kestavo-job-XXXXXX.pdf"));
    if (!file.open()) {
        painted.error = text(job.texts, kTextNotWhole).arg(file.fileTemplate(), file.errorString());
        return;
    }
    file.close();
    printer.setOutputFileName(file.fileName());
    paint(printer);  // an exception: the file goes with `file`
    QFile written(file.fileName());
    const QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    if (!isWholePdf(bytes)) {
        const int error = writeFailure(folder);
        const QString cause = error != 0 ? savefailure::CauseText(job.texts, error) : text(job.texts, kTextCutOff);
        painted.error = text(job.texts, kTextNotWhole).arg(file.fileName(), cause);
        qCWarning(lcPlatform) << "print file" << file.fileName() << "not whole:" << bytes.size() << "bytes; errno" << error;
        return;
    }
    file.setAutoRemove(false);
    painted.file = file.fileName();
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

enum class Outcome { Printed, NotPrinted, ChooseAgain };

// A print to the PDF file chosen, a save like every other: each copy's file (the chosen name,
// then "_k" for copy k) is checked by the save rules before anything is painted (a link that is
// not followed, a pipe, a folder, a path too long are refused, never opened), files that exist
// are replaced only after the question, and each is written beside itself and put in place whole.
// The document is painted once; every copy is the same file.
Outcome printToFile(const Job& job, QPrinter& printer, int copies, const std::function<void(QPrinter&)>& paint)
{
    const QString chosen = printer.outputFileName();
    lastFile() = chosen;
    std::vector<std::unique_ptr<SafeFile>> files;
    QStringList existing;
    for (int copy = 1; copy <= copies; ++copy) {
        const QString name = copyFileName(chosen, copy);
        auto file = std::make_unique<SafeFile>(name);
        if (!file->open()) {
            saveFailed(job, savefailure::MessageText(job.texts, name, file->systemError()));
            return Outcome::NotPrinted;
        }
        if (QFileInfo::exists(file->fileName()))
            existing << name;
        files.push_back(std::move(file));
    }
    if (!existing.isEmpty() && !mayReplace(job, existing))
        return Outcome::ChooseAgain;
    Painted painted;
    paintToFile(job, printer, paint, painted);
    if (painted.file.isEmpty()) {
        saveFailed(job, savefailure::MessageText(job.texts, chosen, painted.error));
        return Outcome::NotPrinted;
    }
    QFile source(painted.file);
    const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    for (int copy = 1; copy <= copies; ++copy) {
        SafeFile& file = *files[std::size_t(copy - 1)];
        if (file.write(bytes) != bytes.size() || !file.commit()) {
            const int error = file.systemError() != 0 ? file.systemError() : EIO;
            file.cancel();
            saveFailed(job, savefailure::MessageText(job.texts, copyFileName(chosen, copy), error));
            return copy > 1 ? Outcome::Printed : Outcome::NotPrinted;
        }
    }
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
    // under a name that holds no file yet.
    Choice choice;
    printer.setOutputFileName(proposedFile());
    for (;;) {
        const printsystem::Known known = printsystem::known();
        const bool accepted = dialogs().print ? dialogs().print(printer, known, choice) : showPrintDialog(job, printer, choice);
        if (!accepted)
            return false;
        printer.setCopyCount(1);
        if (!choice.printer.isEmpty())
            return printForPrinter(job, printer, choice, paint);
        // Files that exist and are not to be replaced: the dialog again, to choose another name.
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
    QPrintPreviewDialog dialog(&printer, job.parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, painted);
    // The preview's print button leads to this step's print dialog (the preview's own would
    // offer a PDF file only, its printer pointed at no server).
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : dialog.findChildren<QAction*>()) {
        if (action->text() != printText)
            continue;
        QObject::disconnect(action, nullptr, &dialog, nullptr);
        QObject::connect(action, &QAction::triggered, &dialog, [&] {
            try {
                if (chooseAndPrint(job, printer, paint))
                    dialog.accept();
            } catch (const std::exception& e) {
                dialog.reject();
                MessageService::instance().showError(QStringLiteral("print"), e);
            }
        });
    }
    dialog.exec();
}

void prepare(const std::function<void(QPrinter&)>& paint)
{
    printsystem::keepOffTheNetwork();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintPreviewDialog dialog(&printer);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* p) { paint(*p); });
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>())
        preview->updatePreview();
    dialog.adjustSize();
    dialog.grab();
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
