#pragma once

// The name the print dialog proposes for a PDF file in this run: the name the user gave last, else
// "print.pdf" in the documents folder; where that holds a file, the first free one counted on
// from it ("<name>-2", "-3", … before the extension).

#include <QString>

namespace printproposal {

// The PDF file the dialog proposes now.
QString proposedFile();

// A print to the PDF file `name` was written: the next proposal counts on from the name the user
// gave (a proposal taken as it was, from the name it was counted from).
void printedTo(const QString& name);

} // namespace printproposal
