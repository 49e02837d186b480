#pragma once

// The windows of the print step (platform/printstep.h): the program's print dialog, the print
// preview, and the box that says a job is on its way. The step decides what is printed, where and
// how; these only show and ask, and know of the step only what its dialog chose
// (platform/printchoice.h). Texts of object "Rahmen".

#include "platform/printchoice.h"

#include <functional>

class ITextLookup;
class QPrinter;
class QWidget;

namespace printdialog {

// The print dialog: the printers known (offered as soon as an answer of the print server brings
// them, while it is open), a PDF file, the file's name and the copies. It opens with `choice`:
// where the user made it in a dialog of this print before (choice.made, the dialog comes back
// after a question or a box), the printer or PDF file, the name as typed, the copies and the focus
// as the user left them, and printers arriving change none of it; else the default printer, the
// name printer.outputFileName(). On OK: `choice` as the user left it, and for a PDF file its whole
// name in printer.outputFileName() (".pdf" added where it has no extension, a bare name in the
// folder of the name shown first). Returns whether to print.
bool choose(QWidget* parent, ITextLookup* texts, QPrinter& printer, printstep::Choice& choice);

// The print preview of what `paint` paints on `printer`; its print button calls `print`, and a
// print made closes the preview (`print` returns whether anything was printed). An exception from
// `print` closes the preview and is shown in the standard error box.
void preview(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter*)>& paint, const std::function<bool()>& print);

// Lays out once what the first preview would, off screen: the preview of what `paint` paints.
void prepare(const std::function<void(QPrinter*)>& paint);

// Tells the user how a job sent to a printer fares: a box that stays while jobs are on their way,
// and a box for a refusal or a word of the server.
void showSending(QWidget* parent, ITextLookup* texts, printstep::Sending sending, const QString& message);

} // namespace printdialog
