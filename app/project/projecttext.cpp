/*
 * Gives the project-file writers and readers their common text layer. Writers build a document in
 * a QString with AppendLine and the attr, num, flag and comment pieces, then pass it to
 * SaveUnicodeXMLFile. For project and demo data, SaveUnicodeXMLFile checks FitsProjectFile before
 * calling WriteUnicodeXMLFile, and it shows a box on either failure. Readers use SelectValue and
 * SelectElement, which walk first child elements by name from the document node. ReadNodeValue
 * adds the missing-node box, built from the process-wide statics LoadFileName and LoadErrorTextNr.
 */
#include "app/project/projecttext.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/project/filevalue.h"
#include "app/project/projectlog.h"
#include "app/project/projectreading.h"
#include "platform/messageservice.h"
#include "platform/readablefile.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTime>

namespace project {

namespace {

// A project or demo data file not saved: it would be larger than such a file may be to be opened.
constexpr int kTextFileTooLargeToOpen = 10722;
// The title of a print's or preview's boxes, and the failure that stands first in them.
constexpr int kTextPrintTitle = 10780;
constexpr int kTextPrintNotPrepared = 10781;

// A QTime or QDateTime is taken as it is. A text is tried as "H:m:s", then "H:m" (so "9:05" gives
// 09:05:00), then as anything vb::IsDate accepts, keeping only its time. Anything else throws a
// type mismatch, which FormatTime passes on.
QTime readTime(const QVariant& value)
{
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time();
    const QString text = value.toString().trimmed();
    for (const char* form : {"H:m:s", "H:m"}) {
        const QTime t = QTime::fromString(text, QLatin1String(form));
        if (t.isValid())
            return t;
    }
    if (vb::IsDate(text))
        return vb::CDate(text).time();
    throw vb::VbError::standard(vb::ErrTypeMismatch);
}

// Zero-pads to at least two digits: 5 gives "05" and 12 stays "12"; a longer number is not cut.
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
} // namespace

void AppendLine(QString& text, const QString& line)
{
    if (text.isEmpty())
        text = line;
    else
        text += kCrLf + line;
}

QString XmlEscape(const QString& text)
{
    QString s = text;
    // The ampersand must go first: replaced after the others, it would turn the "&lt;" just
    // produced into "&amp;lt;".
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    s.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    return s;
}

QString XmlAttr(const QString& text)
{
    QString s = XmlEscape(text);
    s.replace(QLatin1Char('\r'), QStringLiteral("&#13;"));
    s.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
    s.replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
    return s;
}

QString XmlUnescape(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QLatin1Char('\n'), kCrLf);
    return s;
}

QString LoadedText(const QString& value)
{
    QString s = value;
    // CR LF is first folded to LF so that the second step does not double it: "a\r\nb\nc" becomes
    // "a\nb\nc" and then "a\r\nb\r\nc". A lone CR stays as it is.
    s.replace(kCrLf, QStringLiteral("\n"));
    s.replace(QLatin1Char('\n'), kCrLf);
    return s;
}

QString attr(const char* name, const QString& value)
{
    // For example attr("Wert", "a<b") gives  Wert="a&lt;b" with its leading blank, so pieces can
    // follow the element name directly.
    return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + XmlAttr(value) + QLatin1Char('"');
}

QString num(qint64 n)
{
    return QString::number(n);
}

QString flag(qint64 v)
{
    return v != 0 ? QStringLiteral("1") : QStringLiteral("0");
}

QString comment(int n)
{
    return QStringLiteral("<!--") + GetResText(n) + QStringLiteral("-->");
}

QString FormatTime(const QVariant& value, const QString& format)
{
    // The format names are compared as whole strings, not read as Qt patterns: 9:05:07 gives
    // "09:05:07" here and "9:05:07" in the Long Time form.
    if (format == QLatin1String("HH:MM:SS")) {
        const QTime t = readTime(value);
        return two(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second());
    }
    if (format == QLatin1String("Long Time")) {
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            return QString();
        const QTime t = readTime(value);
        return QString::number(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second());
    }
    return QString();
}

bool FitsProjectFile(const QString& text)
{
    // This is the byte count WriteUnicodeXMLFile produces: two for the byte order mark and two per
    // UTF-16 code unit. Against the limit of 2,097,152 bytes, a text of at most 1,048,575 code
    // units fits.
    return 2 + 2 * qint64{text.size()} <= kMaxProjectFileBytes;
}

int WriteUnicodeXMLFile(const QString& path, const QString& text, SafeFile::Access access)
{
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.append(char(0xFF)).append(char(0xFE));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Low byte first: 'A' (0x0041) becomes 41 00. A character outside the basic plane is
        // already two surrogate code units in the QString and is written as both.
        bytes.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return WriteFileSafely(path, bytes, access);
}

void ShowPrintFailure(const QString& cause)
{
    MsgBox(GetResText(kTextPrintNotPrepared) + kCrLf + cause, vb::vbCritical, GetResText(kTextPrintTitle));
}

bool SaveUnicodeXMLFile(const QString& path, const QString& text, savefailure::Action action, SafeFile::Access access)
{
    // A project or demo data file is written only when it can be opened again; the one there stays.
    if ((action == savefailure::Action::Project || action == savefailure::Action::DemoData) && !FitsProjectFile(text)) {
        qCWarning(lcProject) << "file not written:" << path << "would take" << 2 + 2 * qint64{text.size()} << "bytes";
        ITextLookup* texts = frmMain().obKyrResText();
        MsgBox(GetResText(kTextFileTooLargeToOpen).arg(path, readablefile::limitText(kMaxProjectFileBytes)), vb::vbCritical,
               savefailure::Title(texts, action));
        return false;
    }
    const int error = WriteUnicodeXMLFile(path, text, access);
    if (error == 0)
        return true;
    qCWarning(lcProject) << "file not written:" << path << "errno" << error;
    ITextLookup* texts = frmMain().obKyrResText();
    MsgBox(savefailure::MessageText(texts, path, error), vb::vbCritical, savefailure::Title(texts, action));
    return false;
}

int& LoadErrorTextNr()
{
    // A function-local static holds one value shared by every reader in the process, assigned
    // through the returned reference.
    static int number = 0;
    return number;
}

QString& LoadFileName()
{
    static QString file;
    return file;
}

namespace {
// The first child element of that name, or nullptr.
xmlNodePtr firstChildElement(xmlNodePtr node, const QByteArray& name)
{
    // Only element nodes whose name matches byte for byte count; text and comment nodes are
    // skipped. A null node gives nullptr, so once a step is missing every later step stays
    // nullptr.
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(c->name))
            return c;
    return nullptr;
}
} // namespace

std::optional<QString> SelectValue(_xmlNode* element, const QString& path)
{
    if (std::optional<FileValue> v = SelectFileValue(element, path))
        return v->text;
    return std::nullopt;
}

_xmlNode* SelectElement(const XmlDocument& doc, const QString& path)
{
    // The walk starts at the document node, so the first step names the root element. For example,
    // "Kyr/Diagnose" reaches the root Kyr, then its first Diagnose child; a later Diagnose element
    // is never reached.
    xmlNodePtr node = doc.isLoaded() ? reinterpret_cast<xmlNodePtr>(doc.doc()) : nullptr;
    for (const QString& step : path.split(QLatin1Char('/')))
        node = firstChildElement(node, step.toUtf8());
    return node;
}

std::optional<QString> SelectValue(const XmlDocument& doc, const QString& path)
{
    if (!doc.isLoaded())
        return std::nullopt;
    return SelectValue(reinterpret_cast<xmlNodePtr>(doc.doc()), path);
}

std::optional<QString> ReadOptionalNodeValue(const XmlDocument& doc, const QString& path)
{
    return SelectValue(doc, path);
}

std::optional<QString> ReadNodeValue(const XmlDocument& doc, const QString& path)
{
    std::optional<QString> value = SelectValue(doc, path);
    if (!value) {
        qCWarning(lcProject) << "missing node" << path;
        // "Kyr/Identifikation/LS/@Seriennr": the element's path and the attribute's name.
        const qsizetype last = path.lastIndexOf(QLatin1Char('/'));
        // With no slash, last is -1: the element is empty and mid(0) keeps the whole path as the
        // attribute.
        const QString element = last < 0 ? QString() : path.left(last);
        QString attribute = path.mid(last + 1);
        if (attribute.startsWith(QLatin1Char('@')))
            attribute.remove(0, 1);
        const QString missing = GetResText(206).arg(element, attribute, QDir::toNativeSeparators(LoadFileName()));
        MsgBox(missing + kCrLf + GetResText(LoadErrorTextNr()), vb::vbCritical, ProgramTitle());
    }
    return value;
}

} // namespace project
