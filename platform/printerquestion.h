#pragma once

// The question for the printers, put to the print server on an errand's thread (never on the
// window's): the server's name, its default printer and its printers, or why it could not be
// reached. It waits as long as the server takes, within the limits of printsystem.h.

#include <QByteArray>

namespace printsystem {

struct Cups;
struct Errand;

// The question: the print server's name, then the printers, then which printer is the default
// one (the user's, the machine's or the server's, as the library finds it), asked only where the
// printers came: a server that answers with an error is asked nothing more (the library's own
// request for the default printer retries a redirect for as long as the server answers with one).
void putQuestion(Errand& errand, const Cups& c);

// The question for the options of the printer `printer` (the user's own for it among them, such as
// the paper chosen with lpoptions -p): the paper they name in the result's media. Where the user's
// or the machine's options name one, the server is not asked; else it is asked of that printer
// alone, and one it does not describe (removed since its list was read) is not looked for in its
// list.
void putPaperQuestion(Errand& errand, const Cups& c, const QByteArray& printer);

} // namespace printsystem
