#pragma once

// A print to a PDF file, a save like every other (platform/printstep.h). Texts of object "Rahmen".

#include <QString>

#include <functional>

class ITextLookup;
class QPrinter;

namespace printtofile {

enum class Outcome { Printed, NotPrinted, ChooseAgain };

// A print to the PDF file chosen, a save like every other: a name holding control characters is
// refused; each copy's file (the chosen name, then "_k" for copy k) is checked by the save rules
// before anything is painted (a link that is not followed, a pipe, a folder, a path too long are
// refused, never opened); files that exist are replaced only after the question; each is written
// beside itself and put in place whole. The document is painted once, in memory; every copy is
// the same bytes. After No, and after a box where nothing was written, the dialog comes again.
Outcome print(ITextLookup* texts, QPrinter& printer, int copies, const std::function<void(QPrinter&)>& paint);

// The output file of copy k (from 1) of a print to `chosen`: the first keeps the chosen name, the
// others get "_k" before the extension.
QString copyFileName(const QString& chosen, int copy);

} // namespace printtofile
