#pragma once

// A value read from a project or demo data file together with where it stands (element, attribute
// and line), and the conversions of the readers that refuse a value by name: a number beyond its
// field, a text that is no number, date or time of day, a node a diagnosis record lacks. The
// refusal is told in the user's language with the file, the element, the attribute, the value
// and the line.

#include <QString>
#include <cstdint>
#include <optional>

class XmlDocument;
struct _xmlNode;

namespace project {

struct FileValue {
    QString text;       // as the parser delivers it
    QString element;    // the element that holds it
    QString attribute;  // empty for the element's text
    long line = 0;      // the element's line
};

// The value at a path from an element ("Ausloesung/Ii/@Wert") or from the document node
// ("Kyr/AktuelleWerte/@Datum"), as SelectValue reads it; nothing when a step is missing.
std::optional<FileValue> SelectFileValue(_xmlNode* element, const QString& path);
std::optional<FileValue> SelectFileValue(const XmlDocument& doc, const QString& path);

// A value the reader cannot take.
struct ValueRefused {
    enum class Cause {
        OutOfRange,  // beyond low to high
        NotANumber,
        NotADate,
        NotATime,
        Missing,     // the element lacks the node at path
    };
    Cause cause = Cause::OutOfRange;
    FileValue value;  // for Missing: the element and its line
    QString low, high;
    QString path;
};

// A mandatory value inside an element (a diagnosis record): a missing one is refused (Missing).
FileValue RecordFileValue(_xmlNode* element, const QString& path);

// The leading number of the value (Val) as a whole number from low to high, rounded to the even
// neighbour: a number beyond them, or beyond any number, is refused.
long ToWhole(const FileValue& v, long low, long high);
// A number that follows from the value (through the device database, say), the same way.
long ToWhole(const FileValue& v, double number, long low, long high);
int16_t ToInt16(const FileValue& v);
int16_t ToInt16(const FileValue& v, double number);
uint8_t ToByte(const FileValue& v);
uint8_t ToByte(const FileValue& v, double number);
int32_t ToLong(const FileValue& v);
// The leading number as a 32-bit float, or a number that follows from the value.
float ToSingle(const FileValue& v);
float ToSingle(const FileValue& v, double number);
// The leading number of the value, refused beyond any number.
double ToNumber(const FileValue& v);
// The whole text as a number (blanks around it allowed); anything else is NotANumber.
double WholeNumber(const FileValue& v);
// Refuses a number outside low to high (both given as shown to the user).
void CheckRange(const FileValue& v, double number, double low, double high);
// The time of day in the "Long Time" form (FormatTime); a text that is no time is refused.
QString LongTime(const FileValue& v);
// Refused as no date or no time of day.
[[noreturn]] void RefuseDate(const FileValue& v);
[[noreturn]] void RefuseTime(const FileValue& v);

// Shows the refusal, titled with the program's name: the file, the place and the cause.
void ShowValueRefused(const ValueRefused& refused, const QString& file);

} // namespace project
