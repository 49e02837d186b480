#include "main_control/controltexts.h"

#include "interfaces/textlookup.h"

namespace controltexts {
namespace {
ITextLookup*& textObject()
{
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

} // namespace controltexts
