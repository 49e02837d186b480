#pragma once

// Asks the print service whether it answers, without waiting for it: a connection to the print
// server the system is set up to use (the CUPS_SERVER variable, else the ServerName of the user's
// and then the system's client.conf, else the local socket, else localhost), a request the server
// answers at once, and the answer read when it comes. What comes of it is handed to the callback
// from the event loop, or at once when it is known at once (no server, a refused connection).

#include <QString>
#include <functional>

namespace printservice {

enum class Answer {
    Answered,     // the server answered the request
    NoService,    // nothing listens there (no socket, connection refused, an unknown address)
    Silent,       // no answer within the time given (or a server named, not addressed: not asked)
};

// Where the print server is: a local socket's path (starting with '/') or "host:port".
QString configuredServer();

// Probes `server` (as configuredServer gives it); `done` is called exactly once.
void probe(const QString& server, int timeoutMs, std::function<void(Answer)> done);

} // namespace printservice
