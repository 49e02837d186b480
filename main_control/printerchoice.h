#pragma once

// What a page's print offers: printers while the print system answers, else a PDF file.

namespace printerchoice {

// Before a page's print, and before its printer is made (making one asks the print system for its
// default printer, which a silent server holds): whether the print system answers, asked no
// longer than printsystem allows. When it does not, the user is told which server is silent, and
// the caller sets its printer to write a PDF file, which the print dialog then offers alone.
bool printersAnswer();

} // namespace printerchoice
