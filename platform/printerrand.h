#pragma once

// One piece of the print system's work on a thread of its own (a question to the print server, a
// job handed to it): the thread does nothing but that work, fills in its result and says so through
// a socket pair; the window's event loop then takes the result. Nothing of it waits on the window's
// thread.

#include "platform/printsystem.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

namespace printsystem {

// How a question ended.
enum class Outcome {
    Answered,     // the server answered: its printers (none where it refused the request)
    Unreachable,  // no connection to the server
    Refused,      // the server answered the question with an error
    NoAnswer,     // the server took the connection and gave no whole answer (closed it, held it, stopped sending)
};

// One piece of work on a thread of its own: the thread fills in the result and writes a byte to
// its end of the pair; the window's event loop then takes the result. Held by the thread and by
// the window's side; what the last one lets go of is closed, so a thread that outlives the window
// (a server that holds it until the program ends) touches nothing that is gone.
struct Result {
    QString server;
    Outcome outcome = Outcome::NoAnswer;
    std::vector<Printer> printers;
    bool more = false;  // the server offers more printers than are taken
    QString error;  // why it was not answered, in the system's words
    Refusal refusal = Refusal::Refused;  // with Outcome::Refused: what the server answered, and its code
    QString status;
    QString media;  // the paper a printer's own options name (the question for them)
    Sent sent;
};
struct Errand {
    int ends[2] = {-1, -1};
    std::mutex lock;
    Result result;  // under lock
    // When a question's answer began to arrive (its first bytes came), on the program's clock, as
    // the thread read it; -1 before.
    std::atomic<qint64> arrivingSince{-1};
    bool arriving() const { return arrivingSince >= 0; }

    // The thread's connection to the server, which the window's side shuts when it gives the
    // errand up: the library's calls on it then return at once, whatever the server does. The
    // thread holds it once connected and lets it go before it closes it, so that a descriptor
    // closed and opened anew for something else is never shut.
    void hold(int connection);
    void letGo();
    void giveUp();
    bool givenUp() const { return m_givenUp; }

    ~Errand();

private:
    std::mutex m_connectionLock;
    int m_connection = -1;  // under m_connectionLock
    std::atomic<bool> m_givenUp{false};
};

// The thread says its errand moved on (an answer arriving), or that it is done.
void tellArriving(Errand& errand);
void finished(Errand& errand);

// Runs `work` on a thread of its own, `progress` from the event loop whenever the thread says its
// errand moved on, and `arrived` once it is done; the notifier lives on `context`. Null where no
// thread could be made (the errand is not run).
std::shared_ptr<Errand> runErrand(QObject* context, const std::function<void(Errand&)>& work,
                                  const std::function<void(const Result&)>& arrived, const std::function<void()>& progress = {});

} // namespace printsystem
