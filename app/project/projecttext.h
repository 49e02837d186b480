#pragma once

// What every project-file writer and reader shares: building the document text line by line,
// escaping, the time forms, writing the finished text as UTF-16 and reading values by path.

#include "platform/safefile.h"
#include "platform/savefailure.h"

#include <QString>
#include <QVariant>
#include <optional>

class XmlDocument;
struct _xmlNode;

namespace project {

// The line break of the files: CR LF.
inline const QString kCrLf = QStringLiteral("\r\n");

// Appends one line: an empty text becomes the line, otherwise CR LF and the line are added.
void AppendLine(QString& text, const QString& line);

// The five XML special characters as entity references; nothing else changes.
QString XmlEscape(const QString& text);
// An attribute value: XmlEscape, and CR, LF and tab as character references, so that a parser
// gives them back instead of blanks.
QString XmlAttr(const QString& text);
// The five entity references back to characters, then every LF to CR LF.
QString XmlUnescape(const QString& text);
// A value as the parser delivers it (references already resolved), with its line breaks in the
// program's form: CR LF.
QString LoadedText(const QString& value);

// Pieces of a written line: ` name="value"` (the value as XmlAttr), a whole number, a flag as "1"
// (not zero) or "0", and the comment "<!--text-->" holding language text n of the frame.
QString attr(const char* name, const QString& value);
QString num(qint64 n);
QString flag(qint64 v);
QString comment(int n);

// The time of day of value (a QTime, a QDateTime or a text that reads as a time) in the form
// "HH:MM:SS" (two digits each) or "Long Time" (hour without a leading zero, "H:mm:ss"); any other
// format name gives the empty text. A value that does not read as a time throws error 13. The
// empty text gives the empty text in the "Long Time" form (files keep an empty time where the
// breaker reported no date).
QString FormatTime(const QVariant& value, const QString& format);

// Writes text as the file: FF FE, then every UTF-16 code unit low byte first. The file is
// replaced only when it is complete; on any failure the old file stays as it was, a box titled by
// the action says which file failed and why, and the result is false. A project or demo data file
// larger than such a file may be to be opened (kMaxProjectFileBytes) is not written: the box says
// so. Ixo project files hold the device password: they are written OwnerOnly.
bool SaveUnicodeXMLFile(const QString& path, const QString& text,
                        savefailure::Action action = savefailure::Action::Project,
                        SafeFile::Access access = SafeFile::Access::Shared);
// The same write without any box: 0 when the file was written, else the system's error number
// (the old file stays as it was).
int WriteUnicodeXMLFile(const QString& path, const QString& text, SafeFile::Access access = SafeFile::Access::Shared);
// Whether a project or demo data text, written as a file, can be opened again.
bool FitsProjectFile(const QString& text);

// The box of a print or preview that could not be prepared: the print's title, the failure and
// the cause on the next line. It names none of the print's own files.
void ShowPrintFailure(const QString& cause);

// The text number (object "Rahmen") that names the kind of file being read, for the
// missing-node message: 218 breaker project, 219 Ixo project, 0 before the first load.
int& LoadErrorTextNr();
// The file last read as a project document, which the missing-node message names.
QString& LoadFileName();

// The value at a path from the document node ("Kyr/AktuelleWerte/@Datum"), or from an element
// ("Ausloesung/Ii/@Wert"). Each step takes the first child element of that name; the last step
// is "@name" (an attribute, references resolved) or "textNode()" (the element's text).
// Nothing when any step is missing.
std::optional<QString> SelectValue(const XmlDocument& doc, const QString& path);
std::optional<QString> SelectValue(_xmlNode* element, const QString& path);
// The element at a path of element names from the document node ("Kyr/Diagnose"), or nullptr.
_xmlNode* SelectElement(const XmlDocument& doc, const QString& path);

// A mandatory value: a missing one shows text 206 (naming the element, the attribute and the file
// LoadFileName()) over text LoadErrorTextNr() of object "Rahmen" with the error icon and gives
// nothing.
std::optional<QString> ReadNodeValue(const XmlDocument& doc, const QString& path);
// Thrown by a reader to stop quietly once ReadNodeValue has shown the missing-node box.
struct MissingNode {};
// An optional value: a missing one gives nothing, silently.
std::optional<QString> ReadOptionalNodeValue(const XmlDocument& doc, const QString& path);

} // namespace project
