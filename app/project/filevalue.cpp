/*
 * Reads single values out of a parsed libxml2 tree by a slash-separated path and turns their text
 * into the numbers and times the project readers need. Each failure is thrown as a ValueRefused
 * that carries the value, its element, attribute and line, and either the limits or the missing
 * path. ShowValueRefused later turns that into one log line and one message box in the user's
 * language. The conversions end the reading by throwing rather than by returning a substitute
 * value.
 */
#include "app/project/filevalue.h"

#include "app/frame/basglobalsandinits.h"
#include "app/project/projectlog.h"
#include "app/project/projecttext.h"
#include "platform/messageservice.h"
#include "platform/regfunctions.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <QDir>
#include <cmath>
#include <limits>
#include <libxml/tree.h>

namespace project {

namespace {

// Texts of object "Rahmen".
constexpr int kTextOutOfRange = 10330;
constexpr int kTextNotANumber = 10331;
constexpr int kTextNotADate = 10332;
constexpr int kTextNotATime = 10333;
constexpr int kTextMissing = 10334;

// A value shown in a message: long ones cut short.
QString shown(const QString& text)
{
    // Example: a 50-character text is shown as its first 40 characters followed by an ellipsis;
    // texts of 40 or fewer stay whole.
    constexpr int kShown = 40;
    return text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text;
}

xmlNodePtr childElementNamed(xmlNodePtr node, const QByteArray& name)
{
    // Only direct children are searched and the first element of that name wins, so later ones of
    // the same name are never reached; a null node gives null.
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(c->name))
            return c;
    return nullptr;
}

// Always throws, so callers need no return value after it; low and high stay empty for causes that
// have no range.
[[noreturn]] void refuse(ValueRefused::Cause cause, const FileValue& v, const QString& low = QString(),
                         const QString& high = QString())
{
    ValueRefused r;
    r.cause = cause;
    r.value = v;
    r.low = low;
    r.high = high;
    throw r;
}

} // namespace

std::optional<FileValue> SelectFileValue(_xmlNode* element, const QString& path)
{
    xmlNodePtr node = element;
    // Each step but the last names a child element; the last may also be "@name" for an attribute
    // without namespace or "textNode()" for the element's text. Example:
    // "Kyr/AktuelleWerte/@Datum" from the document node goes to the root element Kyr, then its
    // first AktuelleWerte child, then that element's Datum attribute.
    const QStringList steps = path.split(QLatin1Char('/'));
    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps[i];
        // A step that found no element ends the walk with nothing.
        if (!node)
            return std::nullopt;
        const bool last = i == steps.size() - 1;
        if (last && step.startsWith(QLatin1Char('@'))) {
            const QByteArray name = step.mid(1).toUtf8();
            for (xmlAttrPtr a = node->properties; a; a = a->next)
                if (a->ns == nullptr && name == reinterpret_cast<const char*>(a->name))
                    return FileValue{xml::attrValue(a), xml::name(node), step.mid(1), xmlGetLineNo(node)};
            return std::nullopt;
        }
        if (last && step == QLatin1String("textNode()")) {
            QString out;
            bool any = false;
            // All text and CDATA children are joined in order, so text split by comments or child
            // elements comes back as one string.
            for (xmlNodePtr c = node->children; c; c = c->next)
                if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
                    any = true;
                    out += xml::text(c);
                }
            if (!any)
                return std::nullopt;
            return FileValue{out, xml::name(node), QString(), xmlGetLineNo(node)};
        }
        node = childElementNamed(node, step.toUtf8());
    }
    return std::nullopt;  // a path that ends in an element has no value here
}

std::optional<FileValue> SelectFileValue(const XmlDocument& doc, const QString& path)
{
    // An unloaded document has no nodes to walk, so every path counts as missing.
    if (!doc.isLoaded())
        return std::nullopt;
    // The document node is walked like an element, so the first step names the root element.
    return SelectFileValue(reinterpret_cast<xmlNodePtr>(doc.doc()), path);
}

FileValue RecordFileValue(_xmlNode* element, const QString& path)
{
    if (std::optional<FileValue> v = SelectFileValue(element, path))
        return *v;
    // The refusal names the element the path started from and its line (0 for a null element), not
    // the step that was missing; the path itself goes along for the message.
    ValueRefused r;
    r.cause = ValueRefused::Cause::Missing;
    r.value = FileValue{QString(), xml::name(element), QString(), element ? xmlGetLineNo(element) : 0};
    r.path = path;
    throw r;
}

double ToNumber(const FileValue& v)
{
    double number = 0;
    // Unreadable text is refused as out of range, shown with the limits of double, since this
    // conversion has no narrower field.
    if (!vb::tryVal(v.text, &number))
        refuse(ValueRefused::Cause::OutOfRange, v, QString::number(std::numeric_limits<double>::lowest()),
               QString::number(std::numeric_limits<double>::max()));
    return number;
}

long ToWhole(const FileValue& v, double number, long low, long high)
{
    long whole = 0;
    // Infinity and NaN never reach CLng, and a CLng overflow becomes the same refusal. Example:
    // ToByte on "300" gives 300, above 255, and is refused with the limits "0" and "255".
    bool fits = std::isfinite(number);
    if (fits) {
        try {
            whole = vb::CLng(number);
        } catch (const vb::VbError&) {
            fits = false;
        }
    }
    if (!fits || whole < low || whole > high)
        refuse(ValueRefused::Cause::OutOfRange, v, QString::number(low), QString::number(high));
    return whole;
}

long ToWhole(const FileValue& v, long low, long high)
{
    double number = 0;
    // Unreadable text is refused with the field's own limits, just like a number beyond them.
    if (!vb::tryVal(v.text, &number))
        refuse(ValueRefused::Cause::OutOfRange, v, QString::number(low), QString::number(high));
    return ToWhole(v, number, low, high);
}

int16_t ToInt16(const FileValue& v)
{
    return int16_t(ToWhole(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

int16_t ToInt16(const FileValue& v, double number)
{
    return int16_t(ToWhole(v, number, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

uint8_t ToByte(const FileValue& v)
{
    return uint8_t(ToWhole(v, 0, 255));
}

uint8_t ToByte(const FileValue& v, double number)
{
    return uint8_t(ToWhole(v, number, 0, 255));
}

int32_t ToLong(const FileValue& v)
{
    return int32_t(ToWhole(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

float ToSingle(const FileValue& v, double number)
{
    try {
        // CSng throwing means the number does not fit in a float; the refusal shows plus and minus
        // the largest float as its limits.
        return vb::CSng(number);
    } catch (const vb::VbError&) {
        const QString limit = vb::SingleToText(std::numeric_limits<float>::max());
        refuse(ValueRefused::Cause::OutOfRange, v, QLatin1Char('-') + limit, limit);
    }
}

float ToSingle(const FileValue& v)
{
    double number = 0;
    // An unreadable text goes through the overflow path with infinity, so it is refused as out of
    // range rather than as no number.
    if (!vb::tryVal(v.text, &number))
        return ToSingle(v, std::numeric_limits<double>::infinity());
    return ToSingle(v, number);
}

double WholeNumber(const FileValue& v)
{
    bool ok = false;
    // Unlike ToNumber, the whole trimmed text must be a number: "12abc" is refused here as
    // NotANumber.
    const double number = v.text.trimmed().toDouble(&ok);
    if (!ok)
        refuse(ValueRefused::Cause::NotANumber, v);
    return number;
}

void CheckRange(const FileValue& v, double number, double low, double high)
{
    // The negated form also refuses NaN, which fails both comparisons.
    if (!(number >= low && number <= high))
        refuse(ValueRefused::Cause::OutOfRange, v, QString::number(low, 'f', 0), QString::number(high, 'f', 0));
}

QString LongTime(const FileValue& v)
{
    try {
        // Any VbError from FormatTime counts as a text that is no time of day; RefuseTime throws,
        // so that path returns nothing.
        return FormatTime(v.text, QStringLiteral("Long Time"));
    } catch (const vb::VbError&) {
        RefuseTime(v);
    }
}

void RefuseDate(const FileValue& v)
{
    refuse(ValueRefused::Cause::NotADate, v);
}

void RefuseTime(const FileValue& v)
{
    refuse(ValueRefused::Cause::NotATime, v);
}

void ShowValueRefused(const ValueRefused& r, const QString& file)
{
    const QString path = QDir::toNativeSeparators(file);
    const FileValue& v = r.value;
    QString text;
    switch (r.cause) {
    case ValueRefused::Cause::OutOfRange:
        // The out-of-range text fills seven placeholders: file, value, attribute, element, line,
        // low and high.
        text = GetResText(kTextOutOfRange).arg(path, shown(v.text), v.attribute, v.element, QString::number(v.line), r.low, r.high);
        break;
    case ValueRefused::Cause::NotANumber:
        text = GetResText(kTextNotANumber).arg(path, shown(v.text), v.attribute, v.element, QString::number(v.line));
        break;
    case ValueRefused::Cause::NotADate:
        text = GetResText(kTextNotADate).arg(path, shown(v.text), v.attribute, v.element, QString::number(v.line));
        break;
    case ValueRefused::Cause::NotATime:
        text = GetResText(kTextNotATime).arg(path, shown(v.text), v.attribute, v.element, QString::number(v.line));
        break;
    case ValueRefused::Cause::Missing:
        // A missing node has no value or attribute to show, so this text gets the file, element,
        // line and missing path.
        text = GetResText(kTextMissing).arg(path, v.element, QString::number(v.line), r.path);
        break;
    }
    qCWarning(lcProject) << "value refused:" << text;
    MsgBox(text, vb::vbCritical, ProgramTitle());
}

} // namespace project
