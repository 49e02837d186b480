#pragma once

// The export configuration: which workbook, worksheet and cells the workbook export writes.
//
//   <zandrix><export>
//     <datafile path=".." name=".." tablename=".."/>
//     <norm value="IEC" path="folder" filename="book.xlsx">
//       <family name="Kyr">
//         <bg value="3" name="sheet">
//           <col nr="1"><unit name="LI"><pos name="In" col="C" row="7"/>...</unit></col>
//
// Every lookup takes the first match in document order; keys compare exactly (case-sensitive)
// and in code, so any text can be a key. Setters change an existing attribute only: they never
// create elements or attributes.
//
// A configuration is read whole and checked at load; the lookups and setters then use a compact
// copy of its elements and attributes, and save() parses the bytes read again and makes the same
// changes there, so what is read and written is the same as with the parsed document.

#include "platform/xmldocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ITextLookup;

class ExportConfig {
public:
    // No export configuration comes near this size; a larger file is refused unread.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

    // Loads the file, replacing the document. On success the path becomes the target of save();
    // on failure the document is empty, the path keeps its old value and errorText() says why
    // (a refusal before parsing in the language of texts, English without).
    bool load(const QString& path, ITextLookup* texts = nullptr);
    // Writes the document to the path of the last successful load. Throws vb::VbError when there
    // is none or the file cannot be written; then the old file is unchanged and the description
    // names the file and the cause (in the language of texts, English without).
    void save(ITextLookup* texts = nullptr) const;
    QString path() const { return m_path; }
    QString errorText() const { return m_error; }
    // Why the last load() did not read its file at all; cause None otherwise.
    FileReadError readError() const { return m_readError; }
    bool isLoaded() const { return (m_doc && m_doc->isLoaded()) || !m_elements.empty(); }

    QString dataPath() const;
    QString dataName() const;
    QString dataTableName() const;
    QString filename(const QString& norm) const;
    QString filepath(const QString& norm) const;
    QString sheetName(const QString& norm, const QString& size) const;
    // The column letters (column true) or the row number text of a position; empty when missing.
    QString cellPos(const QString& norm, const QString& size, const QString& slot, const QString& unit,
                    const QString& position, bool column) const;
    // A unit entry exists for the slot, and the norm's folder and file name and the frame size's
    // worksheet name are not empty.
    bool isExportPossible(const QString& norm, const QString& size, const QString& slot, const QString& unit) const;

    // Setters: throw vb::VbError (91) when the attribute does not exist; the document is then
    // unchanged.
    void setDataPath(const QString& value);
    void setDataName(const QString& value);
    void setDataTableName(const QString& value);
    void setFilename(const QString& norm, const QString& value);
    void setFilepath(const QString& norm, const QString& value);

    // One step of a lookup: a child element of this name, optionally with an attribute equal to a key.
    struct Step {
        const char* element;
        const char* keyAttr = nullptr;
        QString key;
    };

private:
    static constexpr quint32 kNone = 0xffffffffu;
    // An element of the compact copy: its local name and attributes, its first child element and
    // the next element beside it (kNone when there is none). Names and values are indexes into
    // m_strings.
    struct Element {
        quint32 name;
        quint32 firstChild = kNone;
        quint32 nextSibling = kNone;
        quint32 firstAttr = 0;
        quint32 attrCount = 0;
    };
    struct Attribute {
        quint32 name;
        quint32 value;
        bool inNamespace;
    };
    // A setter's change to the compact copy, made again on the parsed document.
    struct Change {
        quint32 element;
        const char* attr;
        QString value;
    };

    // The first element in document order reached by the steps (from the root element) that
    // carries the attribute `attr` (or any element when attr is null).
    xmlNodePtr find(const std::vector<Step>& steps, const char* attr) const;
    QString get(const std::vector<Step>& steps, const char* attr) const;
    void set(const std::vector<Step>& steps, const char* attr, const QString& value);
    // The same lookups in the compact copy: an element index, or kNone.
    quint32 findCompact(const std::vector<Step>& steps, const char* attr) const;
    quint32 walkCompact(quint32 element, const std::vector<Step>& steps, size_t depth, const char* attr) const;
    bool matchesCompact(quint32 element, const Step& step) const;
    // The value index of the element's first attribute of this name, or kNone.
    quint32 attrCompact(quint32 element, const char* name) const;
    // Makes the compact copy of the loaded document; false (nothing made) for a document whose
    // attributes can come from its own declarations, which keeps its parsed form.
    bool buildCompact();
    void clearCompact();
    // The document parsed again from the bytes read, with the changes made; throws vb::VbError
    // when it cannot be.
    std::unique_ptr<XmlDocument> reparsed() const;

    std::unique_ptr<XmlDocument> m_doc;  // the parsed document, when held
    std::vector<Element> m_elements;     // the compact copy, root first; empty when not held
    std::vector<Attribute> m_attributes;
    QStringList m_strings;
    QByteArray m_bytes;                  // the file as read, while the compact copy stands for it
    std::vector<Change> m_changes;       // the setters' changes since, in order
    FileReadError m_readError;
    QString m_path;
    QString m_error;
};
