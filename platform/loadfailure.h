#pragma once

// What the user is told when an XML file is refused before it is parsed: the element and its
// line, the document type or the encoding at fault, in the user's words. Texts of object "Rahmen"
// of the language file; without a text object, English.

#include <QString>

class ITextLookup;
class XmlDocument;
struct XmlRefusal;

namespace loadfailure {

// The cause of a refusal, with its line where it has one.
QString RefusalText(ITextLookup* texts, const XmlRefusal& refusal);
// Why the last load of doc failed: for a file not read at all the cause alone (the caller names
// the file; without texts in the language of readablefile's text object), for a refusal before
// parsing the refusal in the user's words, else the parser's reason.
QString ReasonText(ITextLookup* texts, const XmlDocument& doc);

} // namespace loadfailure
