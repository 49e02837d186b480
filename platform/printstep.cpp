#include "platform/printstep.h"

#include "platform/outsidetext.h"
#include "platform/platformlog.h"
#include "platform/printdialog.h"
#include "platform/printdocument.h"
#include "platform/printpaper.h"
#include "platform/printproposal.h"
#include "platform/printtexts.h"
#include "platform/printtofile.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPrinter>
#include <QTimer>

#include <cstring>
#include <memory>

namespace printstep {

namespace {

// Texts of object "Rahmen".
constexpr int kTextBeingSent = 11159;     // %1 the job, %2 the printer, %3 the server
constexpr int kTextRefused = 11160;       // %1 the job, %2 the printer, %3 the reason
constexpr int kTextNotTakenYet = 11306;   // %1 the job, %2 the printer, %3 the server
constexpr int kTextTakenNoNumber = 11307; // %1 the job, %2 the printer, %3 the server
constexpr int kTextNoAnswer = 11308;      // the reason where the server's library gives none

// How long a job may wait for the server before the user is told it is not taken yet (well before
// the print system's library gives up on a server that holds its request, about a minute).
constexpr int kNotTakenWithinMs = 30000;

Dialogs& dialogs()
{
    static Dialogs d;
    return d;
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

// A print for a printer: the document painted once to a print file, checked whole, and handed to
// the print server as one job per copy; the user is told how it fares.
bool printForPrinter(const Job& job, QPrinter& printer, const Choice& choice, const std::function<void(QPrinter&)>& paint)
{
    // The printer's own paper: its options asked now, the user's choice for it among them.
    QString listed;
    for (const printsystem::Printer& p : printsystem::known().printers)
        if (p.name == choice.printer)
            listed = p.media;
    if (const QPageSize size = printpaper::pageSizeOf(printpaper::chosenFor(choice.printer, listed)); size.isValid())
        printer.setPageSize(size);
    const QString printerShown = outsidetext::line(outsidetext::boundedLine(choice.printer));
    printdocument::Painted painted;
    printdocument::paintToFile(job.texts, printer, paint, painted);
    if (painted.file.isEmpty()) {
        tell(job, Sending::Refused, printText(job.texts, kTextRefused).arg(job.title, printerShown, painted.error));
        return false;
    }
    const QString server = printsystem::serverName();
    tell(job, Sending::Started, printText(job.texts, kTextBeingSent).arg(job.title, printerShown, server));
    // Said once where the server has not taken the job a while after it was sent.
    auto answered = std::make_shared<bool>(false);
    QTimer::singleShot(kNotTakenWithinMs, QCoreApplication::instance(), [job, answered, printerShown, server] {
        if (!*answered)
            tell(job, Sending::Waiting, printText(job.texts, kTextNotTakenYet).arg(job.title, printerShown, server));
    });
    printsystem::send(painted.handOver(), choice.printer, job.title, std::max(1, choice.copies),
                      [job, answered, printerShown, server](const printsystem::Sent& sent) {
                          *answered = true;
                          if (!sent.error.isEmpty()) {
                              // A request the server never answered ends with the text of no error at all.
                              const bool noReason = sent.error == QString::fromLocal8Bit(std::strerror(0));
                              const QString reason = noReason ? printText(job.texts, kTextNoAnswer).arg(server)
                                                              : outsidetext::line(outsidetext::boundedLine(sent.error));
                              tell(job, Sending::Refused, printText(job.texts, kTextRefused).arg(job.title, printerShown, reason));
                          }
                          else if (!sent.numbered)
                              tell(job, Sending::Taken, printText(job.texts, kTextTakenNoNumber).arg(job.title, printerShown, server));
                          else
                              tell(job, Sending::Taken, QString());
                      });
    return true;
}

// The print dialog and the print. The printers are asked for once a print: by the print itself,
// or by the preview whose print button leads here (`askForPrinters` false then).
bool chooseAndPrint(const Job& job, QPrinter& printer, const std::function<void(QPrinter&)>& paint, bool askForPrinters)
{
    if (askForPrinters)
        printsystem::ask();
    // A PDF file unless the dialog chooses a printer (the program's own offers the default one),
    // under a name that holds no file yet. The dialog that comes again gets the choice as the
    // last one left it.
    Choice choice;
    printer.setOutputFileName(printproposal::proposedFile());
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
        switch (printtofile::print(job.texts, printer, std::max(1, choice.copies), paint)) {
        case printtofile::Outcome::Printed: return true;
        case printtofile::Outcome::NotPrinted: return false;
        case printtofile::Outcome::ChooseAgain: break;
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
    printdocument::setFolder(std::move(folder));
}

bool print(const Job& job, const std::function<void(QPrinter&)>& paint)
{
    printsystem::keepOffTheNetwork();
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, job);
    return chooseAndPrint(job, printer, paint, true);
}

void preview(const Job& job, const std::function<void(QPrinter&)>& paint)
{
    printsystem::keepOffTheNetwork();
    // The printers for the dialog of the preview's print button: asked for now, once.
    printsystem::ask();
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, job);
    const auto painted = [&paint](QPrinter* p) { paint(*p); };
    if (dialogs().preview) {
        dialogs().preview(printer, painted);
        return;
    }
    printdialog::preview(job.parent, printer, painted, [&] { return chooseAndPrint(job, printer, paint, false); });
}

void prepare(const std::function<void(QPrinter&)>& paint)
{
    printsystem::keepOffTheNetwork();
    printdialog::prepare([&paint](QPrinter* p) { paint(*p); });
}

} // namespace printstep
