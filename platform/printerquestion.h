#pragma once

// The question for the printers, put to the print server on an errand's thread (never on the
// window's): the server's name, its default printer and its printers, or why it could not be
// reached. It waits as long as the server takes, within the limits of printsystem.h.

namespace printsystem {

struct Cups;
struct Errand;

// The question: the print server's name, then which printer is the default one (the user's, the
// machine's or the server's, as the library finds it), then the printers (the large answer, asked
// last, so that nothing else is waited for once it begins to arrive).
void putQuestion(Errand& errand, const Cups& c);

} // namespace printsystem
