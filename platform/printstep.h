#pragma once

// The one print step every print of the program takes (the print page's print and preview, the
// trip curve and the trends): the printer, the print dialog, the preview, and sending the job. Its
// windows (the dialog, the preview, the box about a job on its way) are printdialog's
// (platform/printdialog.h); the step itself shows only message boxes. Nothing of it waits for a
// print server:
// - the printer is made on the window's thread pointed at no server (high resolution, writing a
//   PDF file: printsystem::keepOffTheNetwork);
// - the print dialog offers the printers of the print server's last answer (gathered off the
//   window's thread, printsystem::ask) and a PDF file; it opens at once, says while the server is
//   asked or when it does not answer, and offers the printers as soon as the answer arrives;
// - the document is painted once and checked whole (its bytes read once, and kept: every copy is
//   written or sent from them);
// - a print for a printer is painted to a print file in the print folder (setPrintFolder) and
//   handed to the print server off the window's thread as one job per copy (printsystem::send),
//   the user told that it is being sent, once more if the server has not taken it within half a
//   minute, and how it ended (a refusal, a job taken without a number);
// - a print to a PDF file is a save, and needs no print folder: a name holding control characters
//   is refused, each copy's file ("_<k>" before the extension for copy k) is checked by the save
//   rules before anything is painted (SafeFile: links, pipes, folders, paths too long), files that
//   exist are replaced only after a question that names them (No its default), and each is written
//   beside itself and put in place whole; a failure is said with the file and the cause, the
//   earlier file kept. After No, and after a box about a name where nothing was written, the
//   dialog comes again as the user left it.
// Texts of object "Rahmen" of `Job::texts`.

#include "platform/printchoice.h"
#include "platform/printsystem.h"

#include <QPageLayout>
#include <QString>

#include <functional>

class ITextLookup;
class QPrinter;
class QWidget;

namespace printstep {

// The step's dialogs, replaceable together (tests):
// - `print` is shown what is known of the print system and chooses: the printer (`choice` comes
//   with none: a PDF file, printer.outputFileName()) and the copies; returns whether to print. In
//   one print it is called again after No to the question to replace a file and after a box about
//   the name, with `choice` as it left it;
// - `preview` gets the printer and the function that paints the pages on it;
// - `sending` tells the user how a job sent to a printer fares.
struct Dialogs {
    std::function<bool(QPrinter& printer, const printsystem::Known& known, Choice& choice)> print;
    std::function<void(QPrinter& printer, const std::function<void(QPrinter*)>& paint)> preview;
    std::function<void(Sending sending, const QString& text)> sending;
};
// Replaces the dialogs given (an empty member keeps the program's own).
void setDialogs(Dialogs dialogs);

// Where documents for a printer are painted before they are sent: a private folder that the
// program's end, or its next start, empties (a print file the server still holds when the program
// ends must not stay behind). Empty or not set: the system's temporary folder. A print to a PDF
// file paints in memory.
void setPrintFolder(std::function<QString()> folder);

struct Job {
    QString title;  // the job's name at the print server
    QWidget* parent = nullptr;
    ITextLookup* texts = nullptr;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// The print dialog, then `paint` once (one whole document): every copy is that document. Returns
// whether anything was printed. An exception from `paint` passes through (the print file goes).
// `paint` only paints on the printer it is given: where that printer writes is the step's.
bool print(const Job& job, const std::function<void(QPrinter& printer)>& paint);

// The print preview; its print button leads to the print dialog, as print() does.
void preview(const Job& job, const std::function<void(QPrinter& printer)>& paint);

// Loads and lays out once what the first preview would (the printer support, the dialog): a
// preview drawn off screen, never shown.
void prepare(const std::function<void(QPrinter& printer)>& paint);

} // namespace printstep
