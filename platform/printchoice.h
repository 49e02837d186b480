#pragma once

// What the print dialog chose (platform/printdialog.h) for the print step (platform/printstep.h),
// and how a job sent to a printer fares as the user is told it.

#include <QString>

namespace printstep {

// What the print dialog chose. A print's dialog that comes again (after a question or a box)
// gets the choice as the last one left it.
struct Choice {
    QString printer;  // the printer the job is sent to; empty: the PDF file printer.outputFileName()
    int copies = 1;
    // The user made this choice in a dialog of this print; what the program's own dialog keeps of
    // it besides: the file's name as typed, and the widget that had the focus (its object name).
    bool made = false;
    QString typed;
    QString focus;
};

// The progress of a job sent to a printer, as the user is told it.
enum class Sending {
    Started,  // the job is being sent (the server may take its time)
    Taken,    // the server took it
    Refused,  // the server refused it (the text says why)
    Waiting,  // the server has not taken it a while after it was sent (said once)
};

} // namespace printstep
