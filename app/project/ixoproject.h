#pragma once

// The Ixo project file: the writer that builds the document from the record a download would
// send, the attached breaker, the comment and the input and output texts, and the reader that
// hands a parsed document back to the Ixo data layer.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

class IDeviceLookup;
class IIxoProjectData;
class XmlDocument;

namespace project {

struct IxoProjectObjects {
    IIxoProjectData* ixo = nullptr;
    IDeviceLookup* devInfo = nullptr;
    // Assembles the download record from the main control's Ixo pages.
    std::function<void()> prepareDownload;
    bool demoMode = false;
    // The moment the document's root names as its saving; invalid: the clock's now.
    QDateTime savedOn{};
    // Whether the text of input or output `row` is fixed by the control functions (a text of the
    // program's language that the record gives); empty: none is.
    std::function<bool(bool output, int row)> labelFixed;
    // The document that tells whether a project changed, whatever language the program speaks:
    // the display language written as its number instead of its name in the program's language,
    // the fixed input and output texts left empty.
    bool languageNeutral = false;
};

// The firmware byte as three numbers (bits 7-6, 5-3, 2-0) joined by dots: "1.2.0"; with three
// digits each for the device database's tables: "001.002.000".
QString FWByteToString(uint8_t b);
QString FWByteToFormatedString(uint8_t b);
// "a.b.c" back to a*64 + b*8 + c; the empty text and anything that does not read as three
// numbers in range give 0.
uint8_t FWStringToByte(const QString& text);

// Whether the device list version of a file is older than the one from which output conditions
// and display lines are kept as global indices (compared number by number).
bool NeedsIxoTranslation(const QString& deviceListVersion);

// Appends every line of the document to text (empty on entry). Throws vb::VbError when a source
// fails or is missing; text then holds the lines built so far.
void IxoDatenAusgeben(QString& text, const IxoProjectObjects& objects);

// Applies a parsed Ixo project. False after the reader's own message.
bool LadeDatenAusXmlDocIxo(const XmlDocument& doc, bool upload, const IxoProjectObjects& objects);

} // namespace project
