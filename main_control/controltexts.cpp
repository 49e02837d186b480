/*
 * Keeps the library's one text object in a function-local static, so every lookup, getter and
 * setter works on the same pointer. Each lookup goes through lookupText with a section name, and
 * GetText always uses the control's own section.
 */
#include "main_control/controltexts.h"

#include "interfaces/textlookup.h"

#include <QVariant>
#include <QWidget>

namespace controltexts {
namespace {
ITextLookup*& textObject()
{
    // Null until Set_ResTextObject stores an object. It is returned by reference, so the setter
    // writes this same variable.
    static ITextLookup* object = nullptr;
    return object;
}
} // namespace

QString GetText(int number)
{
    return lookupText(textObject(), QStringLiteral("KyrIxoControl"), number);
}

QString GetResText2(const QString& objectName, int number)
{
    return lookupText(textObject(), objectName, number);
}

ITextLookup* Get_ResTextObject()
{
    return textObject();
}

void Set_ResTextObject(ITextLookup* object)
{
    textObject() = object;
}

void bindTexts(QWidget* w, int caption, int toolTip)
{
    // Only the numbers are stored here; the text pass turns them into texts later.
    w->setProperty(kCaptionIdProperty, caption);
    w->setProperty(kToolTipIdProperty, toolTip);
}

} // namespace controltexts
