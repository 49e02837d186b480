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

#include "platform/xmldocument.h"

#include <QString>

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
    FileReadError readError() const { return m_doc.readError(); }
    bool isLoaded() const { return m_doc.isLoaded(); }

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
    // The first element in document order reached by the steps (from the root element) that
    // carries the attribute `attr` (or any element when attr is null).
    xmlNodePtr find(const std::vector<Step>& steps, const char* attr) const;
    QString get(const std::vector<Step>& steps, const char* attr) const;
    void set(const std::vector<Step>& steps, const char* attr, const QString& value);

    XmlDocument m_doc;
    QString m_path;
    QString m_error;
};
