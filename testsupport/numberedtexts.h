#pragma once

// A language-text stand-in that answers "<object> <number>", so a test sees which text was shown.

#include "interfaces/textlookup.h"

namespace testsupport {

struct NumberedTexts : ITextLookup {
    QString GetResourceText(const QString& object, int number) override
    {
        return QStringLiteral("%1 %2").arg(object).arg(number);
    }
};

} // namespace testsupport
