#pragma once

// The print system (CUPS), never asked on the window's thread. Every request to the print server
// waits as long as the server takes: one that takes the connection and never answers holds the
// asker minutes, one that answers a request in a second holds it a second a request, and printing
// makes many. So every call of the print system's client library that may reach the server runs
// on a thread of its own, which does nothing but that call and hands its result to the window's
// event loop; nothing else of the program runs there. The window's thread only reads what the
// last answer brought:
// - the printers, the default printer and their options are gathered off the window's thread
//   (`ask`), and `known` tells what the last answer brought, at once;
// - a print for a printer is a file written on the window's thread and handed to the server off
//   it (`send`), however long the server takes;
// - the window's thread's own print calls (Qt's printers, print dialogs and previews) are pointed
//   at no server (`keepOffTheNetwork`): they return at once and offer PDF files only.
//
// The threads are left to themselves (detached): a program that ends (a closed window, SIGTERM)
// does not wait for a print server, whatever it does; a thread still waiting for the server ends
// with the process. They share with the window only what they hold a reference to, and the
// client library. A child process (a test forks to print) starts from a print system of its own:
// nothing of its parent's questions, jobs and watchers counts in it.

#include "platform/printerlist.h"

#include <QString>

#include <functional>
#include <vector>

class QObject;

namespace printsystem {

// How long the first answer may take before the server counts as silent (from the moment the
// question was put, on the program's clock), and how long an answer that has begun to arrive may
// stop coming before it is given up. A later answer is taken all the same.
constexpr int kAnswerWithinMs = 3000;
// How long an answer that has begun to arrive may take to arrive whole, however it keeps coming,
// and how long a question whose answer has not begun to arrive is waited for: then it is given up
// as no answer, whatever its thread does (its connection is shut, and it may be put again). A list
// that arrived whole is taken, whatever the connection does after it. The largest list read
// arrives in well under a second.
constexpr int kAnswerWholeWithinMs = 60000;

// A printer the print server offers, as its last answer described it.
using Printer = printerlist::Printer;

enum class Answer {
    None,      // no print system on this machine: PDF files only
    Asking,    // the question is put and not yet answered, for less than kAnswerWithinMs or while its answer arrives
    Silent,    // no answer within kAnswerWithinMs since the question was put, none arriving: PDF files only for now
    Printers,  // the server answered with its printers (maybe none)
    Unreachable,  // the server could not be reached (it refused the connection, no such socket): PDF files only for now
    Refused,   // the server answered the question with an error (`refusal` says which): PDF files only for now
    Unconfigured,  // the print system's client settings are not read (`error` says which file and why): PDF files only for now
};

// What a server that answered the question for its printers with an error answered.
enum class Refusal {
    Login,        // it asks for a login (HTTP 401, IPP not-authenticated)
    Refused,      // it refuses the question (HTTP 403 and other client errors, IPP forbidden, not-authorized)
    ServerError,  // an error of its own (HTTP 5xx, IPP server errors)
    Moved,        // it has moved (an HTTP redirect)
};

struct Known {
    Answer answer = Answer::Asking;
    QString server;  // the print server asked (a local socket's path or "host:port"), for messages
    std::vector<Printer> printers;  // with Answer::Printers
    bool more = false;  // with Answer::Printers: the server offers more printers than are listed (its default among them)
    QString error;  // with Answer::Unreachable: why, in the system's words; with Answer::Unconfigured: which file and why
    Refusal refusal = Refusal::Refused;  // with Answer::Refused: what the server answered ...
    QString status;  // ... and the answer's code ("HTTP 401", "IPP 0x0500")
    // The default printer among them; none where the server names none.
    const Printer* defaultPrinter() const;
};

// What is known of the print system now; never waits. A question past its time is silent here
// the moment its time has passed, as ask() counts it.
Known known();

// Puts the question for the printers, the default printer and their options on a thread of its
// own, unless one is running (and not yet overdue, nor its answer arriving); returns at once.
// What is known changes when the answer begins to arrive, when it has arrived, and when
// kAnswerWithinMs pass without one.
void ask();

// Calls `changed` from the event loop whenever what is known changes (and whenever an answer
// arrives), for as long as `context` lives.
void watch(QObject* context, std::function<void()> changed);

// How the copies of a job fared at the print server.
struct Sent {
    int taken = 0;      // the copies the server took
    int job = 0;        // the number of the last job it took; 0 where it gave none
    bool numbered = true;  // whether every copy taken got a job number
    QString error;      // why the server refused a copy, in its words; empty when it took them all
};

// Hands the file `file` (a whole PDF file) to the print server as `copies` jobs for `printer`,
// each named `title`, one after another on a thread of its own; returns at once. `done` is called
// from the event loop once the server has taken every copy or refused one (the later copies are
// then not sent), however long it takes. The file is deleted once the server has them or refused
// one.
void send(const QString& file, const QString& printer, const QString& title, int copies, std::function<void(const Sent&)> done);

// Asks the print server for the options of the printer `printer` (the user's own for it among
// them, such as a paper chosen for it with lpoptions) on a thread of its own; returns at once.
// `done` is called from the event loop with the paper they name (option "media"; empty where they
// name none, or the server did not answer), however long it takes.
void askPaper(const QString& printer, std::function<void(const QString& media)> done);

// Points the calling thread's print calls at no server: printers, print dialogs and previews made
// on it ask nothing of a print server and offer PDF files only. The window's thread calls it
// before it makes its first printer.
void keepOffTheNetwork();

// The print server named in messages: the one the last question asked.
QString serverName();

// How many questions were put (tests).
int questionCount();

} // namespace printsystem
