#pragma once

// The print system (CUPS), asked without holding the window. Asking it for its printers waits as
// long as its server takes: a server that takes the connection and never answers holds the asker
// a minute for every request, and printing asks several. So the question is put on a thread of
// its own, which does nothing but ask and report the answer to the window's event loop; nothing
// else of the program runs there.
//
// While the print server does not answer, the print calls of the window's thread are pointed at
// no server, so that they return at once: a print or preview then offers printing to a PDF file
// only. The first answer in time points them at the configured server again.

#include <QString>

#include <functional>

class ITextLookup;

namespace printsystem {

// How long an answer may take to count as one (from the moment the question was put).
constexpr int kAnswerWithinMs = 3000;

// Asks the print system for its printers (one question at a time: a question still running is
// joined). `done` is called once from the event loop: true when the answer came within
// kAnswerWithinMs, false when it did not (at the moment it did not). With no print system on the
// machine the answer is true at once.
void ask(std::function<void(bool answered)> done);

// Before a print or preview on the window's thread: whether the print system answers. Waits for
// the answer up to kAnswerWithinMs with the event loop running (the window repaints, timers and
// the serial link go on; input is held back until the answer). When the server is known not to
// answer (the last question found it so), false at once, and a new question is put so that a
// server back in service is found for the next print.
bool answersForPrinting();

// Before a page's print or preview, and before its printer is made (making one asks the print
// system for its default printer, which a silent server holds): answersForPrinting. When the
// print system does not answer, the user is told which server is silent (texts of object
// "Rahmen" in `texts`), and the caller sets its printer to write a PDF file, which the print
// dialog then offers alone.
bool printersAnswer(ITextLookup* texts);

// The print server the last question asked (a local socket's path or "host:port"), for messages.
QString serverName();

// How many questions were put (tests).
int questionCount();

} // namespace printsystem
