/*
 * Turns a failed XML load into text for the user. ReasonText chooses the cause in a fixed order: a
 * file that could not be read, then a refusal made before parsing, then the parser's own message.
 * RefusalText fetches the sentence for a refusal by number from the text lookup, or uses the
 * English one when no lookup is given. It then fills in the line, element, limit or encodings.
 */
#include "platform/loadfailure.h"

#include "interfaces/textlookup.h"
#include "platform/readablefile.h"
#include "platform/xmldocument.h"

namespace loadfailure {

namespace {
const QString kObject = QStringLiteral("Rahmen");

// Texts of object "Rahmen".
constexpr int kTextAttributes = 10300;
constexpr int kTextAttributeLists = 10301;
constexpr int kTextEncoding = 10302;
constexpr int kTextEightBitDeclaredOther = 10752;
constexpr int kTextWideDeclaredOther = 10753;

// Both branches get the same arg calls afterwards, so a looked-up text needs the same %1, %2, %3
// placeholders as its English one.
QString text(ITextLookup* texts, int number, const char* english)
{
    return texts ? texts->GetResourceText(kObject, number) : QString::fromUtf8(english);
}
} // namespace

QString RefusalText(ITextLookup* texts, const XmlRefusal& r)
{
    // The chained arg calls fill the lowest remaining placeholder each time: line into %1, element
    // into %2, limit into %3.
    switch (r.cause) {
    case XmlRefusal::Cause::None:
        break;
    case XmlRefusal::Cause::TooManyAttributes:
        return text(texts, kTextAttributes,
                    "Line %1: the element <%2> has more than %3 attributes, more than any file of this kind holds. "
                    "The file is damaged or of another kind.")
            .arg(r.line)
            .arg(r.element)
            .arg(r.limit);
    case XmlRefusal::Cause::AttributeLists:
        return text(texts, kTextAttributeLists,
                    "Line %1: the document type declares attribute lists or parameter entities, which files of this "
                    "kind never use. The file is damaged or of another kind.")
            .arg(r.line);
    case XmlRefusal::Cause::Encoding:
        return text(texts, kTextEncoding,
                    "The file is written in the encoding %1, which the program does not read. Files of this kind are "
                    "written in UTF-8 or UTF-16.")
            .arg(r.encoding);
    case XmlRefusal::Cause::EncodingMismatch:
        // An empty actual encoding means the content was found to be 8-bit text, so only the
        // declared encoding is filled in.
        if (r.actual.isEmpty())
            return text(texts, kTextEightBitDeclaredOther,
                        "The file declares the encoding %1, but its content is 8-bit text (such as UTF-8): the "
                        "declaration contradicts the content. The file is damaged or was converted without its "
                        "declaration.")
                .arg(r.encoding);
        // The two-argument arg fills %1 and %2 in one pass, so a "%2" inside the declared
        // encoding's name is not replaced by the actual one.
        return text(texts, kTextWideDeclaredOther,
                    "The file declares the encoding %1, but its content is written in %2: the declaration "
                    "contradicts the content. The file is damaged or was converted without its declaration.")
            .arg(r.encoding, r.actual);
    }
    // Cause None, and any cause the switch does not return for, gives an empty text.
    return QString();
}

QString ReasonText(ITextLookup* texts, const XmlDocument& doc)
{
    // A read failure comes before any refusal or parse message. Without texts, readablefile's text
    // object still gives the cause in the user's language.
    if (const FileReadError unread = doc.readError())
        return unread.causeText(texts ? texts : readablefile::textObject());
    return doc.refusal().cause != XmlRefusal::Cause::None ? RefusalText(texts, doc.refusal()) : doc.parseError();
}

} // namespace loadfailure
