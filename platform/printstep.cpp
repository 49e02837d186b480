#include "platform/printstep.h"

#include "interfaces/textlookup.h"
#include "platform/messageservice.h"
#include "platform/platformlog.h"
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
#include <QVBoxLayout>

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

QString text(ITextLookup* texts, int number)
{
    return lookupText(texts, QStringLiteral("Rahmen"), number);
}

Dialogs& dialogs()
{
    static Dialogs d;
    return d;
}

// The PDF file the dialog proposes: the one chosen last in this run, else one in the documents
// folder.
QString& lastFile()
{
    static QString file;
    return file;
}

QString proposedFile()
{
    if (!lastFile().isEmpty())
        return lastFile();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folder + QStringLiteral("/print.pdf");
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
    }
    return QString();
}

// The program's print dialog: the printers known (updated while it is open) and a PDF file, the
// file, the copies.
bool showPrintDialog(const Job& job, QPrinter& printer, Choice& choice)
{
    ITextLookup* texts = job.texts;
    QDialog dialog(job.parent);
    dialog.setWindowTitle(text(texts, kTextTitle));
    auto* printers = new QComboBox(&dialog);
    printers->setObjectName(QStringLiteral("printers"));
    auto* state = new QLabel(&dialog);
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
    form->addRow(QString(), state);
    form->addRow(text(texts, kTextFile), fileRow);
    form->addRow(text(texts, kTextCopies), copies);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);

    bool touched = false;  // the user chose a printer: an answer arriving keeps it
    const auto fill = [&] {
        const printsystem::Known known = printsystem::known();
        // The user's choice stays; until there is one, the default printer, else the PDF file.
        const QString wanted = touched ? printers->currentData().toString()
                               : known.defaultPrinter() ? known.defaultPrinter()->name
                                                        : QString();
        const QSignalBlocker quiet(printers);
        printers->clear();
        if (known.answer == printsystem::Answer::Printers) {
            for (const printsystem::Printer& p : known.printers) {
                QString shown = p.info.isEmpty() || p.info == p.name ? p.name : p.info + QStringLiteral(" (") + p.name + QLatin1Char(')');
                if (!p.location.isEmpty())
                    shown += QStringLiteral(", ") + p.location;
                printers->addItem(shown, p.name);
            }
        }
        printers->addItem(text(texts, kTextPdfFile), QString());
        const int index = printers->findData(wanted);
        printers->setCurrentIndex(index < 0 ? printers->count() - 1 : index);
        const QString line = stateText(texts, known);
        state->setText(line);
        state->setVisible(!line.isEmpty());
        const bool toFile = printers->currentData().toString().isEmpty();
        file->setEnabled(toFile);
        choose->setEnabled(toFile);
    };
    fill();
    printsystem::watch(&dialog, fill);
    QObject::connect(printers, &QComboBox::activated, &dialog, [&] {
        touched = true;
        const bool toFile = printers->currentData().toString().isEmpty();
        file->setEnabled(toFile);
        choose->setEnabled(toFile);
    });
    QObject::connect(choose, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getSaveFileName(&dialog, text(texts, kTextChooseFile), file->text(),
                                                            QStringLiteral("PDF (*.pdf)"));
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

// After the dialog: the copies painted to the PDF file chosen, or each to a print file sent to the
// printer chosen.
bool printChosen(const Job& job, QPrinter& printer, const Choice& choice, const std::function<void(QPrinter&)>& paint)
{
    const int copies = std::max(1, choice.copies);
    printer.setCopyCount(1);
    if (choice.printer.isEmpty()) {
        const QString chosen = printer.outputFileName();
        lastFile() = chosen;
        for (int copy = 1; copy <= copies; ++copy) {
            printer.setOutputFileName(copyFileName(chosen, copy));
            paint(printer);
        }
        printer.setOutputFileName(chosen);
        return true;
    }
    const printsystem::Known known = printsystem::known();
    for (const printsystem::Printer& p : known.printers) {
        if (p.name == choice.printer) {
            if (const QPageSize size = pageSizeOf(p.media); size.isValid())
                printer.setPageSize(size);
        }
    }
    for (int copy = 1; copy <= copies; ++copy) {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/kestavo-job-XXXXXX.pdf"));
        if (!file.open()) {
            tell(job, Sending::Refused, text(job.texts, kTextRefused).arg(job.title, choice.printer, file.errorString()));
            return copy > 1;
        }
        file.close();
        printer.setOutputFileName(file.fileName());
        paint(printer);  // an exception: the file goes with `file`
        file.setAutoRemove(false);  // the print system's thread deletes it once it is sent
        tell(job, Sending::Started, text(job.texts, kTextBeingSent).arg(job.title, choice.printer, printsystem::serverName()));
        printsystem::send(file.fileName(), choice.printer, job.title,
                          [job, printer = choice.printer](int number, const QString& error) {
                              if (number > 0)
                                  tell(job, Sending::Taken, QString::number(number));
                              else
                                  tell(job, Sending::Refused, text(job.texts, kTextRefused).arg(job.title, printer, error));
                          });
    }
    return true;
}

bool chooseAndPrint(const Job& job, QPrinter& printer, const std::function<void(QPrinter&)>& paint)
{
    printsystem::ask();
    // A PDF file unless the dialog chooses a printer (the program's own offers the default one).
    Choice choice;
    const printsystem::Known known = printsystem::known();
    if (printer.outputFileName().isEmpty())
        printer.setOutputFileName(proposedFile());
    const bool accepted = dialogs().print ? dialogs().print(printer, known, choice) : showPrintDialog(job, printer, choice);
    if (!accepted)
        return false;
    return printChosen(job, printer, choice, paint);
}

} // namespace

void setDialogs(Dialogs d)
{
    dialogs() = std::move(d);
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
