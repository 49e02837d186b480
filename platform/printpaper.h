#pragma once

// The paper a printer's option "media" names, as a page size.

#include <QPageSize>
#include <QString>

namespace printpaper {

// The page size a printer's default paper names ("iso_a4_210x297mm", "na_letter_8.5x11in",
// "A4"); invalid where it names none this can read.
QPageSize pageSizeOf(const QString& media);

// The paper a print for the printer `printer` is laid out on: the one its own options name (the
// user's choice for that printer among them), asked of the print server now; where they name none
// or no answer comes within printsystem::kAnswerWithinMs, `listed` (its paper as the last answer
// listed it). Meanwhile the window's events run, all but the user's input.
QString chosenFor(const QString& printer, const QString& listed);

} // namespace printpaper
