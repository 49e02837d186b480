#pragma once

// The question for the printers, put to the print server on an errand's thread (never on the
// window's): the server's name, its default printer and its printers, or why it could not be
// reached. It waits as long as the server takes, within the limits of printsystem.h.

#include <QByteArray>
#include <QtGlobal>

namespace printsystem {

struct Cups;
struct Errand;

// The question, put at `putAt` on the program's clock: the print server's name, then the
// printers, then which printer is the default one and its paper (the one the user's or the
// machine's print settings name, else the server's), found where the printers came without asking
// the server more. Every wait of the library on the connection is bounded (printsystem.h), and the
// window's side may shut the connection (Errand::giveUp).
void putQuestion(Errand& errand, const Cups& c, qint64 putAt);

// The question for the options of the printer `printer` (the user's own for it among them, such as
// the paper chosen with lpoptions -p): the paper they name in the result's media. Where the user's
// or the machine's options name one, the server is not asked; else it is asked of that printer
// alone, and one it does not describe (removed since its list was read) is not looked for in its
// list.
void putPaperQuestion(Errand& errand, const Cups& c, const QByteArray& printer);

} // namespace printsystem
