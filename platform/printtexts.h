#pragma once

// The print texts (object "Rahmen" of the language file) as the print step, its dialog and its
// files look them up.

#include "interfaces/textlookup.h"

#include <QString>

inline QString printText(ITextLookup* texts, int number)
{
    return lookupText(texts, QStringLiteral("Rahmen"), number);
}
