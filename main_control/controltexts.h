#pragma once

// The text lookup of the main-control library: one text object for every control of the library.
// Lookups answer "?" while no text object is set.

#include <QString>

class ITextLookup;

namespace controltexts {

// Text `number` of the section "KyrIxoControl".
QString GetText(int number);
// Text `number` of any section.
QString GetResText2(const QString& objectName, int number);
ITextLookup* Get_ResTextObject();
void Set_ResTextObject(ITextLookup* object);

} // namespace controltexts
