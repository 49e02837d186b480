#include "platform/vb.h"

#include "platform/regionalforms.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace vb {

VbError::VbError(int number, const QString& description, int line)
    : std::runtime_error(errorText(number, description, line).toStdString()),
      m_number(number), m_description(description), m_line(line)
{
}

QString VbError::standardDescription(int number)
{
    switch (number) {
    case ErrInvalidProcedureCall: return QStringLiteral("Invalid procedure call or argument");
    case ErrOverflow: return QStringLiteral("Overflow");
    case ErrSubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case ErrDivisionByZero: return QStringLiteral("Division by zero");
    case ErrTypeMismatch: return QStringLiteral("Type mismatch");
    case ErrInternal: return QStringLiteral("Internal error");
    case ErrFileNotFound: return QStringLiteral("File not found");
    case ErrPathNotFound: return QStringLiteral("Path not found");
    case ErrObjectRequired: return QStringLiteral("Object required");
    case ErrObjectVariableNotSet: return QStringLiteral("Object variable or With block variable not set");
    case ErrInvalidPropertyValue: return QStringLiteral("Invalid property value");
    case ErrCancel: return QStringLiteral("Cancel was selected.");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

QString errorText(int number, const QString& description, int line)
{
    QString text = QStringLiteral("Error(") + QString::number(number) + QStringLiteral("): ") + description;
    if (line >= 0)
        text += QStringLiteral(" Zeile: ") + QString::number(line);
    return text;
}

QString errorText(const VbError& e)
{
    return errorText(e.number(), e.description(), e.line());
}

QString errorText(const std::exception& e)
{
    if (const auto* vbError = dynamic_cast<const VbError*>(&e))
        return errorText(*vbError);
    return QString::fromLocal8Bit(e.what());
}

ErrorReport errorReport(const std::exception& e)
{
    if (const auto* vbError = dynamic_cast<const VbError*>(&e))
        return {vbError->number(), vbError->description(), vbError->line()};
    return {ErrInternal, QString::fromLocal8Bit(e.what()), -1};
}

ErrorReport unknownErrorReport()
{
    return {ErrInternal, VbError::standardDescription(ErrInternal), -1};
}

double roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    return std::nearbyint(value);  // default FE_TONEAREST: halves to even
}

template <typename T>
static T checkedRound(double value)
{
    if (!std::isfinite(value))
        throw VbError::standard(ErrOverflow);
    const double r = roundHalfEven(value);
    if (r < static_cast<double>(std::numeric_limits<T>::min()) || r > static_cast<double>(std::numeric_limits<T>::max()))
        throw VbError::standard(ErrOverflow);
    return static_cast<T>(r);
}

int16_t CInt(double value) { return checkedRound<int16_t>(value); }
int32_t CLng(double value) { return checkedRound<int32_t>(value); }
uint8_t CByte(double value) { return checkedRound<uint8_t>(value); }

float CSng(double value)
{
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        throw VbError::standard(ErrOverflow);
    return static_cast<float>(value);
}

namespace {

// The digit value of an ASCII hex or octal digit, or -1.
int radixDigit(QChar c, int radix)
{
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= u'0' && u <= u'9')
        d = u - u'0';
    else if (u >= u'a' && u <= u'f')
        d = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        d = u - u'A' + 10;
    return d < radix ? d : -1;
}

// "&H" / "&O" followed by digits; `s` holds no blanks. Values beyond a signed 64-bit integer give
// std::nullopt; leading zeros do not count against the range.
std::optional<double> radixValue(const QString& s)
{
    const int radix = s.at(1).toUpper() == QLatin1Char('H') ? 16 : 8;
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 v = 0;
    int i = 2;
    for (; i < s.size(); ++i) {
        const int d = radixDigit(s.at(i), radix);
        if (d < 0)
            break;
        if (v > (max - d) / radix)
            return std::nullopt;
        v = v * radix + d;
    }
    // Hex constants of up to four digits are 16-bit signed.
    if (radix == 16 && i - 2 <= 4 && v > 0x7FFF)
        v -= 0x10000;
    return static_cast<double>(v);
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The leading number of `text`, or std::nullopt where it lies beyond the range of its type.
// Called for every setting value of every poll step, so it scans by hand without a pattern and
// converts with std::from_chars (no locale, no allocation for short texts).
std::optional<double> leadingValue(const QString& text)
{
    // Blanks, tabs and line feeds are skipped anywhere in the number. Only ASCII can belong to
    // it; anything else ends it.
    std::string s;
    s.reserve(size_t(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (isBlank(u))
            continue;
        s.push_back(u < 0x80 ? char(u) : '\x7f');
    }
    if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        QString stripped;
        for (QChar c : text)
            if (!isBlank(c.unicode()))
                stripped.append(c);
        return radixValue(stripped);
    }

    // [+-]? (digits [. digits?] | . digits) ([eEdD] [+-]? digits)?
    size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const size_t mantissaStart = i;
    size_t intDigits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++intDigits;
    size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        size_t j = i + 1;
        while (j < s.size() && isDigit(s[j]))
            ++j, ++fracDigits;
        if (intDigits > 0 || fracDigits > 0)
            i = j;
    }
    if (intDigits == 0 && fracDigits == 0)
        return 0.0;
    std::string number(s, mantissaStart, i - mantissaStart);
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        const size_t expDigitsStart = j;
        while (j < s.size() && isDigit(s[j]))
            ++j;
        if (j > expDigitsStart) {
            number += 'e';
            number.append(s, i + 1, j - i - 1);
        }
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // A well-formed number beyond the double range: too large (an overflow) or too small
        // (reads as 0). Qt's conversion tells the two apart by its answer.
        bool ok = false;
        const double q = QString::fromLatin1(number.data(), qsizetype(number.size())).toDouble(&ok);
        if (std::isinf(q))
            return std::nullopt;
        return negative ? -0.0 : 0.0;
    }
    if (ec != std::errc() || end != number.data() + number.size())
        return 0.0;
    return negative ? -v : v;
}

} // namespace

double Val(const QString& text)
{
    const std::optional<double> v = leadingValue(text);
    if (!v)
        throw VbError::standard(ErrOverflow);
    return *v;
}

bool tryVal(const QString& text, double* out)
{
    const std::optional<double> v = leadingValue(text);
    if (!v)
        return false;
    if (out)
        *out = *v;
    return true;
}

static QString shortestDouble(double value)
{
    // Up to 15 significant digits.
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        // Plain notation from 1e-5 up to 1e15, exponent notation ("1E+15") outside; the values
        // printed here are measurements and settings, well inside the plain range.
        const QString plain = QString::number(value, 'f', 15);
        QString t = plain;
        if (t.contains(QLatin1Char('.'))) {
            while (t.endsWith(QLatin1Char('0')))
                t.chop(1);
            if (t.endsWith(QLatin1Char('.')))
                t.chop(1);
        }
        if (std::fabs(value) >= 1e-5 && std::fabs(value) < 1e15)
            return t;
        s.replace(QLatin1String("e+"), QLatin1String("E+")).replace(QLatin1String("e-"), QLatin1String("E-"));
    }
    return s;
}

QString Str(double value)
{
    QString s = shortestDouble(value);
    if (value >= 0 && !s.startsWith(QLatin1Char('-')))
        s.prepend(QLatin1Char(' '));
    return s;
}

QString CStr(double value)
{
    QString s = shortestDouble(value);
    const QChar dp = QLocale().decimalPoint().at(0);
    if (dp != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), dp);
    return s;
}

bool tryCDbl(const QString& text, double* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    QLocale loc;
    bool ok = false;
    double v = loc.toDouble(t, &ok);
    if (!ok) {
        // The C form is accepted too where it is not ambiguous with the locale's group separator.
        const QChar group = loc.groupSeparator().isEmpty() ? QChar() : loc.groupSeparator().at(0);
        if (group != QLatin1Char('.'))
            v = QLocale::c().toDouble(t, &ok);
    }
    if (!ok || !std::isfinite(v))
        return false;
    if (out)
        *out = v;
    return true;
}

double CDbl(const QString& text)
{
    double v = 0;
    if (!tryCDbl(text, &v))
        throw VbError::standard(ErrTypeMismatch);
    return v;
}

QString SingleToText(float value)
{
    QString s;
    // The shortest text of at most 7 significant digits that reads back to the same value, else
    // 7 digits.
    for (int prec = 1; prec <= 7; ++prec) {
        s = QString::number(static_cast<double>(value), 'g', prec);
        if (s.toFloat() == value)
            break;
    }
    if (s.contains(QLatin1Char('e')) && std::fabs(value) >= 1e-5f && std::fabs(value) < 1e7f) {
        // plain notation for ordinary magnitudes
        QString t = QString::number(s.toDouble(), 'f', 9);
        while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) {
            const bool dot = t.endsWith(QLatin1Char('.'));
            t.chop(1);
            if (dot)
                break;
        }
        s = t;
    }
    const QChar dp = QLocale().decimalPoint().at(0);
    if (dp != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), dp);
    return s;
}

static QDateTime parseDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // The program's own forms first: what its pages and boxes show reads back.
    const QDate own = regional::readDate(t);
    if (own.isValid())
        return QDateTime(own, QTime(0, 0));
    const QTime ownTime = regional::readTime(t);
    if (ownTime.isValid())
        return QDateTime(QDate(1899, 12, 30), ownTime);
    QLocale loc;
    const QList<QLocale::FormatType> kinds{QLocale::ShortFormat, QLocale::LongFormat, QLocale::NarrowFormat};
    for (auto kind : kinds) {
        QDateTime dt = loc.toDateTime(t, kind);
        if (dt.isValid())
            return dt;
        const QDate d = loc.toDate(t, kind);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
        const QTime tm = loc.toTime(t, kind);
        if (tm.isValid())
            return QDateTime(QDate(1899, 12, 30), tm);
    }
    static const QStringList dateForms{
        QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
        QStringLiteral("d.M.yyyy"), QStringLiteral("d.M.yyyy H:mm:ss"), QStringLiteral("d.M.yyyy H:mm"),
        QStringLiteral("d.M.yy"), QStringLiteral("M/d/yyyy"), QStringLiteral("M/d/yyyy H:mm:ss"), QStringLiteral("M/d/yy"),
        QStringLiteral("yyyy/M/d")};
    for (const QString& f : dateForms) {
        QDateTime dt = QDateTime::fromString(t, f);
        if (dt.isValid())
            return dt;
    }
    static const QStringList timeForms{QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")};
    for (const QString& f : timeForms) {
        const QTime tm = QTime::fromString(t, f);
        if (tm.isValid())
            return QDateTime(QDate(1899, 12, 30), tm);
    }
    return {};
}

bool IsDate(const QString& text) { return parseDate(text).isValid(); }

QDateTime CDate(const QString& text)
{
    const QDateTime dt = parseDate(text);
    if (!dt.isValid())
        throw VbError::standard(ErrTypeMismatch);
    return dt;
}

QString Format(double value, const QString& pattern)
{
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const int minInt = intPart.count(QLatin1Char('0'));
    const int minFrac = fracPart.count(QLatin1Char('0'));
    const int maxFrac = fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#'));

    // Round half away from zero at maxFrac decimals; the small correction absorbs binary
    // representation error (2.675 is 2.67499999... in binary but is formatted as 2.68).
    const double scale = std::pow(10.0, maxFrac);
    double scaled = std::fabs(value) * scale;
    scaled = std::floor(scaled + 0.5 + 1e-9 * std::max(1.0, scaled));
    const bool negative = value < 0 && scaled != 0.0;

    QString digits = QString::number(scaled, 'f', 0);
    while (digits.size() <= maxFrac)
        digits.prepend(QLatin1Char('0'));
    QString ip = digits.left(digits.size() - maxFrac);
    QString fp = digits.right(maxFrac);
    // Integer part: strip leading zeros down to the minimum number of digits.
    while (ip.size() > minInt && ip.startsWith(QLatin1Char('0')))
        ip.remove(0, 1);
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);

    QString out = negative ? QStringLiteral("-") : QString();
    out += ip;
    if (dot >= 0 && (!fp.isEmpty() || minFrac > 0)) {
        out += QLocale().decimalPoint();
        out += fp;
    } else if (dot >= 0 && fp.isEmpty() && maxFrac > 0) {
        // "#0.#" with a whole number keeps the decimal separator.
        out += QLocale().decimalPoint();
    }
    return out;
}

QString FormatText(const QString& text, const QString& pattern)
{
    const int n = pattern.count(QLatin1Char('@'));
    if (text.size() >= n)
        return text;
    return QString(n - text.size(), QLatin1Char(' ')) + text;
}

} // namespace vb
