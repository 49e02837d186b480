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
//
// A printed page marks only what can reorder or control the text around it: the C0 and C1
// controls, the line and paragraph separators, the embeddings, overrides and isolates (and the
// deprecated shaping and swapping controls U+206A … U+206F). Soft hyphens, zero-width spaces, word
// joiners, the direction marks and byte-order marks print as typed: they move nothing.

#include <QString>

namespace outsidetext {

// A text shown on one line: line breaks and tabs are marked as well.
QString line(const QString& text);
// A text of several lines: line feeds, carriage returns and tabs stay as they are.
QString lines(const QString& text);

// The text's start of at most `units` UTF-16 units, never parting a character: what is fitted into
// a box is cut to what the box can ever hold before it is measured (shaping a text of a million
// characters takes seconds).
QString startOf(const QString& text, qsizetype units);
// The longest text a line of the screen or of a page ever holds, in UTF-16 units (a page's width
// of the narrowest letters, with room to spare), and a text cut to it for fitting: its start, with
// "…" where it was cut.
constexpr qsizetype kLongestLine = 400;
QString boundedLine(const QString& text);

// The same for a printed page: only the characters that reorder or control text are marked.
QString printedLine(const QString& text);
QString printedLines(const QString& text);

} // namespace outsidetext
