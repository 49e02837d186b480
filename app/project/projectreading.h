#pragma once

// What the project and demo data readers share before they read values: the bounded load of the
// file and the diagnosis records the format holds.

#include <QString>
#include <vector>

class XmlDocument;
struct _xmlNode;

namespace project {

// No project or demo data file comes near this size (a project with all ten diagnosis records is
// some 30 KB); a larger file is refused before it is parsed, which bounds the memory a load takes.
constexpr qint64 kMaxProjectFileBytes = 2 * 1024 * 1024;
// The diagnosis records a file holds, numbered 0 to 9.
constexpr int kDiagnosisRecords = 10;

// Loads a project or demo data file into doc. False with the reason in *error (the parse error
// with its line, or text 9600 of object "Rahmen" with the limit for a file above it).
bool LoadProjectDocument(XmlDocument& doc, const QString& file, QString* error);

// The "DiagnoseSatz" elements of "Kyr/Diagnose" in document order, at most kDiagnosisRecords:
// further ones are not read.
std::vector<_xmlNode*> DiagnosisRecords(const XmlDocument& doc);

} // namespace project
