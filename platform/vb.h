#pragma once

// The number and text semantics the program's logic relies on: banker's rounding with overflow
// errors, Val, locale number conversions, IsDate, the Format patterns in use, -1/0 Booleans and
// the run-time error exception with its standard message-box text.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

namespace vb {

// Run-time error numbers that the code raises or tests for.
enum ErrorNumber : int {
    ErrInvalidProcedureCall = 5,
    ErrOverflow = 6,
    ErrSubscriptOutOfRange = 9,
    ErrDivisionByZero = 11,
    ErrTypeMismatch = 13,
    ErrInternal = 51,
    ErrFileNotFound = 53,
    ErrPathNotFound = 76,
    ErrObjectRequired = 424,
    ErrObjectVariableNotSet = 91,
    ErrInvalidPropertyValue = 380,
    ErrCancel = 32755,
};

// A run-time error: number and description, optionally the line number of the failing statement.
class VbError : public std::runtime_error {
public:
    VbError(int number, const QString& description, int line = -1);
    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    int line() const { return m_line; }

    // Standard descriptions for the numbers above ("Overflow", "Type mismatch", ...).
    static QString standardDescription(int number);
    static VbError standard(int number, int line = -1) { return VbError(number, standardDescription(number), line); }

private:
    int m_number;
    QString m_description;
    int m_line;
};

// "Error(" number "): " description, with " Zeile: " line where line >= 0.
QString errorText(int number, const QString& description, int line = -1);
QString errorText(const VbError& e);
// The same for any caught exception: a VbError as above, anything else its what() text.
QString errorText(const std::exception& e);

// What the standard error box shows for a caught fault. A VbError gives its own number,
// description and line; any other exception is error 51 (ErrInternal) with its what() text and
// no line; a throw of something that is no std::exception is error 51 with its standard text.
// Every routine that catches a fault and reports it takes its number from here.
struct ErrorReport {
    int number = ErrInternal;
    QString description;
    int line = -1;
};
ErrorReport errorReport(const std::exception& e);
ErrorReport unknownErrorReport();

// Banker's rounding (halves to the even neighbour). CInt is 16-bit, CLng 32-bit; out of range or
// not a number throws error 6.
int16_t CInt(double value);
int32_t CLng(double value);
uint8_t CByte(double value);
// Banker's rounding without a range check (for intermediate arithmetic).
double roundHalfEven(double value);
// A double as a 32-bit float; beyond the float range throws error 6.
float CSng(double value);

// The leading number of a text: blanks skipped, optional sign, digits with "." as the decimal
// separator, optional exponent ("e" or "d"), or "&H" hex / "&O" octal digits. "12abc" → 12,
// "abc" → 0. Hex of up to four digits is 16-bit signed ("&HFFFF" → -1); longer hex and octal are
// read as signed 64-bit values, leading zeros not counting. A number too large for its type
// (hex or octal beyond 2^63 - 1, a decimal beyond the double range) throws error 6; a decimal
// too small for a double reads as 0.
double Val(const QString& text);
// Val without the error: false (and *out untouched) where Val throws error 6.
bool tryVal(const QString& text, double* out);
// The leading number of a text rounded to a whole T (banker's rounding), or nothing where it
// does not fit T: for callers that fall back instead of reporting an error.
template <typename T>
std::optional<T> tryWholeVal(const QString& text)
{
    double v = 0;
    if (!tryVal(text, &v))
        return std::nullopt;
    v = roundHalfEven(v);
    if (!(v >= static_cast<double>(std::numeric_limits<T>::min()) && v <= static_cast<double>(std::numeric_limits<T>::max())))
        return std::nullopt;
    return static_cast<T>(v);
}

// Str: "." decimal separator, a leading blank for numbers >= 0.
QString Str(double value);

// Locale conversions (the application's default QLocale): CStr uses the locale decimal separator,
// CDbl parses locale text (a leading/trailing blank is allowed) and throws error 13 on anything else.
QString CStr(double value);
double CDbl(const QString& text);
bool tryCDbl(const QString& text, double* out);

// A 32-bit float as text: the shortest text of at most 7 significant digits
// that reads back to the same float (locale separator).
QString SingleToText(float value);

// Whether a text is a date or a time the locale or ISO form understands.
bool IsDate(const QString& text);
QDateTime CDate(const QString& text);  // throws error 13 when !IsDate

// Number formats: digit placeholders "0" (always shown) and "#" (shown when significant), one
// optional "." for the locale decimal separator: "##0.0#", "#0.0", "000", "00", "0000", "#0".
// Halves round away from zero.
QString Format(double value, const QString& pattern);
// Text formats: "@" placeholders fill from the right, blanks where the text is shorter ("@@").
QString FormatText(const QString& text, const QString& pattern);

// Booleans as numbers: True is -1.
constexpr int BoolToVb(bool b) { return b ? -1 : 0; }
constexpr bool VbToBool(long v) { return v != 0; }

} // namespace vb
