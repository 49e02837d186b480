#pragma once

// The line the print dialog shows under the printers: what is known of the print server, in
// words. Texts of object "Rahmen".

#include "platform/printsystem.h"

#include <QString>

class ITextLookup;

namespace printserverline {

// Empty where there is nothing to say.
QString text(ITextLookup* texts, const printsystem::Known& known);

} // namespace printserverline
