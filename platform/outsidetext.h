#pragma once

// Text from outside the program (a file, a file name, the device, the device database, what the
// user typed) on its way to the screen. Control characters would break or hide what surrounds
// them, and direction marks would reorder it ("Recorded on …, serial no. …" with the serial number
// moved), so each is shown as a visible mark or left out:
// - NUL is left out;
// - the other C0 controls show as their control pictures (U+2401 … U+241F, DEL as U+2421);
// - C1 controls, the line and paragraph separators, the direction marks, embeddings, overrides and
//   isolates, and every other invisible format character show as U+FFFD. The zero-width joiner
//   and non-joiner stay: scripts need them to shape their letters, and they move nothing.
// Labels, boxes and tooltips show such text as plain text besides (never as markup).

#include <QString>

namespace outsidetext {

// A text shown on one line: line breaks and tabs are marked as well.
QString line(const QString& text);
// A text of several lines: line feeds, carriage returns and tabs stay as they are.
QString lines(const QString& text);

} // namespace outsidetext
