#include "app/project/printpage.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/frame/programfolder.h"
#include "app/frame/userdate.h"
#include "app/project/projectlog.h"
#include "app/project/projectreading.h"
#include "app/project/projecttext.h"
#include "interfaces/devicelookup.h"
#include "interfaces/projectfiles.h"
#include "platform/loadfailure.h"
#include "platform/messageservice.h"
#include "platform/outsidetext.h"
#include "platform/readablefile.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <cmath>
#include <optional>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <libxml/xmlerror.h>
#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

namespace project {

namespace {
const QString kMarker = QStringLiteral("Text(");
const QString kPrintTexts = QStringLiteral("Druckvorlage");
constexpr int kDateReplacementText = 10;    // object "Filename"
constexpr int kNumberReplacementText = 21;  // object "Filename"

// No stylesheet or replacement file comes near this size; a larger one is not read.
constexpr qint64 kMaxInputFileBytes = 4 * 1024 * 1024;

// The bytes of a file the print page is made from; a file that cannot be read throws the error
// a user can act on.
QByteArray readInputFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        const bool folderMissing = !path.isEmpty() && !QFileInfo(info.absolutePath()).isDir();
        const int number = folderMissing ? vb::ErrPathNotFound : vb::ErrFileNotFound;
        throw vb::VbError(number, vb::VbError::standardDescription(number) + QStringLiteral(": ") + path);
    }
    QByteArray bytes;
    const FileReadError refusal = readablefile::readAll(path, kMaxInputFileBytes, bytes);
    if (refusal.cause == FileReadError::Cause::CannotRead)
        throw vb::VbError(70, QStringLiteral("Permission denied: ") + path);
    // A folder, a pipe or a device in its place, or a file far too large.
    if (refusal)
        throw vb::VbError(75, refusal.text(frmMain().obKyrResText()));
    return bytes;
}

// The page's own functions (namespace kPageFunctions):
//   text(object, number): text `number` of that object of the language file in the selected
//     language; the empty text for a number that is no whole 16-bit number;
//   date(text): a date in the form YYYY-MM-DD in the program's short date form; any other text
//     as it stands;
//   number(text, pattern): a number (written with a decimal point, as project files hold it) in
//     a number pattern of the pages ("##0.0#"), with the decimal sign of the program's locale;
//     any other text as it stands;
//   value(text): a value of the device database as the pages show it (ShownValue);
//   lines(text): the lines of a text as `line` elements (pageLines).
// They only read; none reaches a file or the network.
const xmlChar* const kPageFunctions = reinterpret_cast<const xmlChar*>("urn:kestavo:print");

void returnText(xmlXPathParserContextPtr ctxt, const QString& text)
{
    xmlXPathReturnString(ctxt, xmlStrdup(reinterpret_cast<const xmlChar*>(text.toUtf8().constData())));
}

QString popText(xmlXPathParserContextPtr ctxt)
{
    xmlChar* s = xmlXPathPopString(ctxt);
    const QString text = s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
    xmlFree(s);
    return text;
}

void pageText(xmlXPathParserContextPtr ctxt, int nargs)
{
    if (nargs != 2) {
        xmlXPathSetArityError(ctxt);
        return;
    }
    const double number = xmlXPathPopNumber(ctxt);
    const QString object = popText(ctxt);
    if (xmlXPathCheckError(ctxt))
        return;
    QString text;
    if (std::isfinite(number) && number == std::floor(number) && number >= -32768 && number <= 32767) {
        try {
            text = GetResText(static_cast<int>(number), object);
        } catch (...) {
            qCWarning(lcProject) << "print page: no text" << object << number;
        }
    }
    returnText(ctxt, text);
}

// The text arguments of a page function, first to last; nothing after a wrong number of them or
// an argument that is no text, which the processor then reports.
std::optional<QStringList> textArguments(xmlXPathParserContextPtr ctxt, int nargs, int expected)
{
    if (nargs != expected) {
        xmlXPathSetArityError(ctxt);
        return std::nullopt;
    }
    QStringList arguments;
    for (int i = 0; i < expected; ++i)
        arguments.prepend(popText(ctxt));
    if (xmlXPathCheckError(ctxt))
        return std::nullopt;
    return arguments;
}

void pageNumber(xmlXPathParserContextPtr ctxt, int nargs)
{
    const std::optional<QStringList> args = textArguments(ctxt, nargs, 2);
    if (!args)
        return;
    const QString& text = args->at(0);
    const QString& pattern = args->at(1);
    // The pages' number patterns are short and made of "#", "0" and one ".".
    static const QRegularExpression numberPattern(QStringLiteral("^[#0]{1,9}(\\.[#0]{0,9})?$"));
    bool number = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &number);
    const bool formatted = number && std::isfinite(value) && std::fabs(value) < 1e15 && numberPattern.match(pattern).hasMatch();
    returnText(ctxt, formatted ? vb::Format(value, pattern) : text);
}

void pageValue(xmlXPathParserContextPtr ctxt, int nargs)
{
    if (const std::optional<QStringList> args = textArguments(ctxt, nargs, 1))
        returnText(ctxt, ShownValue(args->at(0)));
}

// lines(text): the lines of a text as a node-set of `line` elements, first to last, each holding
// the text of one line. Lines end at LF; CRs are dropped. A text without LF is one line, the empty
// text one empty line. Built in one pass, so a text of any number of lines costs time and memory in
// proportion to its length.
void pageLines(xmlXPathParserContextPtr ctxt, int nargs)
{
    if (nargs != 1) {
        xmlXPathSetArityError(ctxt);
        return;
    }
    xmlChar* text = xmlXPathPopString(ctxt);
    const auto freeText = qScopeGuard([text] { xmlFree(text); });
    if (xmlXPathCheckError(ctxt))
        return;
    xsltTransformContextPtr transform = xsltXPathGetTransformContext(ctxt);
    xmlDocPtr container = transform ? xsltCreateRVT(transform) : nullptr;
    if (!container) {
        xmlXPathSetError(ctxt, XPATH_MEMORY_ERROR);
        return;
    }
    // The transformation frees the fragment with the other variables of the template.
    xsltRegisterLocalRVT(transform, container);
    xmlXPathObjectPtr lines = xmlXPathNewNodeSet(nullptr);
    if (!lines) {
        xmlXPathSetError(ctxt, XPATH_MEMORY_ERROR);
        return;
    }
    const char* s = text ? reinterpret_cast<const char*>(text) : "";
    std::string line;
    for (;;) {
        const char* end = std::strchr(s, '\n');
        const std::size_t length = end ? static_cast<std::size_t>(end - s) : std::strlen(s);
        line.clear();
        for (std::size_t i = 0; i < length; ++i)
            if (s[i] != '\r')
                line.push_back(s[i]);
        xmlNodePtr element = xmlNewDocNode(container, nullptr, reinterpret_cast<const xmlChar*>("line"), nullptr);
        xmlNodePtr content = line.empty() ? nullptr
                                          : xmlNewDocTextLen(container, reinterpret_cast<const xmlChar*>(line.data()),
                                                             static_cast<int>(line.size()));
        if (!element || (!line.empty() && !content)) {
            xmlFreeNode(element);
            xmlFreeNode(content);
            xmlXPathFreeObject(lines);
            xmlXPathSetError(ctxt, XPATH_MEMORY_ERROR);
            return;
        }
        if (content)
            xmlAddChild(element, content);
        xmlAddChild(reinterpret_cast<xmlNodePtr>(container), element);
        if (xmlXPathNodeSetAddUnique(lines->nodesetval, element) != 0) {
            xmlXPathFreeObject(lines);
            xmlXPathSetError(ctxt, XPATH_MEMORY_ERROR);
            return;
        }
        if (!end)
            break;
        s = end + 1;
    }
    valuePush(ctxt, lines);
}

// Whether the project on the page is the one last saved or opened: a page of data never saved
// says so instead of a save date, which would only be the moment of printing.
void pageSaved(xmlXPathParserContextPtr ctxt, int nargs)
{
    if (nargs != 0) {
        xmlXPathSetArityError(ctxt);
        return;
    }
    xmlXPathReturnBoolean(ctxt, frmMain().SavedIntoXML() ? 1 : 0);
}

// Whether the project on the page has changed since its file was saved: the heading the
// transformation was given says so.
void pageChanged(xmlXPathParserContextPtr ctxt, int nargs)
{
    if (nargs != 0) {
        xmlXPathSetArityError(ctxt);
        return;
    }
    const xsltTransformContextPtr transform = xsltXPathGetTransformContext(ctxt);
    const auto* heading = transform ? static_cast<const PageHeading*>(transform->_private) : nullptr;
    xmlXPathReturnBoolean(ctxt, heading && heading->changedSince ? 1 : 0);
}

void pageDate(xmlXPathParserContextPtr ctxt, int nargs)
{
    const std::optional<QStringList> args = textArguments(ctxt, nargs, 1);
    if (!args)
        return;
    const QString& text = args->at(0);
    const QDate date = text.size() == 10 ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd")) : QDate();
    returnText(ctxt, date.isValid() ? UserDateText(date) : text);
}

// Collects the messages libxml2 and libxslt report while a stylesheet is compiled and applied,
// instead of printing them; the process-wide handlers are restored when it goes.
class ProcessorMessages {
public:
    ProcessorMessages()
    {
        xmlSetGenericErrorFunc(this, &ProcessorMessages::collect);
        xsltSetGenericErrorFunc(this, &ProcessorMessages::collect);
    }
    ~ProcessorMessages()
    {
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xsltSetGenericErrorFunc(nullptr, nullptr);
    }
    ProcessorMessages(const ProcessorMessages&) = delete;
    ProcessorMessages& operator=(const ProcessorMessages&) = delete;

    static void collect(void* context, const char* format, ...)
    {
        auto* self = static_cast<ProcessorMessages*>(context);
        char buffer[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        if (self->m_text.size() < 4000)
            self->m_text += QString::fromUtf8(buffer);
    }

    // The messages as one line, or the fallback when there were none.
    QString reason(const QString& fallback) const
    {
        const QString text = m_text.simplified();
        return text.isEmpty() ? fallback : text;
    }

private:
    QString m_text;
};

// The rules every transformation keeps: no file written, no folder created, nothing read from or
// written to the network. They hold for compiling a stylesheet as well as for applying it.
xsltSecurityPrefsPtr securityPrefs()
{
    static xsltSecurityPrefsPtr prefs = [] {
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(p);
        return p;
    }();
    return prefs;
}

// The longest line of a text the page prints, in UTF-16 units: some fifty printed lines of the
// narrowest letters, ten times the longest line a screen shows. A field of a project file may be
// of any length, and laying out a line of a million characters, or of one letter with a hundred
// thousand accents, takes minutes: a longer line is cut there, with "…", before the page is laid
// out.
constexpr qsizetype kLongestPrintedLine = 10 * outsidetext::kLongestLine;

// The text with each of its lines (between line feeds and carriage returns) bounded as above.
QString boundedLines(const QString& text)
{
    QString out;
    qsizetype copied = 0;  // text up to here is in `out` (once anything was cut)
    qsizetype start = 0;
    const auto endLine = [&](qsizetype end) {
        if (end - start > kLongestPrintedLine) {
            out.append(QStringView(text).mid(copied, start - copied));
            out.append(outsidetext::startOf(text.mid(start, kLongestPrintedLine), kLongestPrintedLine));
            out.append(QChar(0x2026));
            copied = end;
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r')) {
            endLine(i);
            start = i + 1;
        }
    }
    endLine(text.size());
    if (copied == 0)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

// The text of one node as the page shows it: each line bounded (boundedLines), the characters
// that reorder or control text as marks, line breaks and tabs kept (outsidetext::printedLines),
// so that a right-to-left override in a designation cannot reorder the title, the page header or
// a table of the printed record; a soft hyphen or a direction mark prints as typed.
void showAsText(xmlNodePtr node)
{
    if (!node->content)
        return;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(node->content));
    const QString shown = outsidetext::printedLines(boundedLines(text));
    if (shown != text)
        xmlNodeSetContent(node, reinterpret_cast<const xmlChar*>(shown.toUtf8().constData()));
}

// A copy of the project document whose every text and attribute value is shown as text (see
// showAsText). Walked without recursion, whatever the depth of the document.
xmlDocPtr shownAsText(xmlDocPtr project)
{
    xmlDocPtr copy = xmlCopyDoc(project, 1);
    if (!copy)
        throw vb::VbError(7, QStringLiteral("Out of memory"));
    xmlNodePtr node = copy->children;
    while (node) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            showAsText(node);
        } else if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
                for (xmlNodePtr value = attribute->children; value; value = value->next)
                    if (value->type == XML_TEXT_NODE)
                        showAsText(value);
        }
        if (node->children && node->type == XML_ELEMENT_NODE) {
            node = node->children;
            continue;
        }
        while (node && !node->next)
            node = node->parent && node->parent != reinterpret_cast<xmlNodePtr>(copy) ? node->parent : nullptr;
        if (node)
            node = node->next;
    }
    return copy;
}

// The text of a serialised result in the encoding the stylesheet's output names (UTF-8 when it
// names none or one this system does not know).
QString decodeResult(const xmlChar* bytes, int size, const xmlChar* encoding)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), size);
    std::optional<QStringConverter::Encoding> named;
    if (encoding)
        named = QStringConverter::encodingForName(reinterpret_cast<const char*>(encoding));
    QStringDecoder decoder(named.value_or(QStringConverter::Utf8));
    return decoder.decode(data);
}
} // namespace

QStringList TextFileLines(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

TextReplacement ReadReplacement(const QStringList& lines, const QString& languageId)
{
    TextReplacement pair;
    bool searchExpected = false;
    bool replacementExpected = false;
    for (const QString& line : lines) {
        if (searchExpected) {
            pair.search = line;
            searchExpected = false;
        } else if (replacementExpected) {
            pair.replacement = line;
            replacementExpected = false;
        }
        if (line == QLatin1String("1000"))
            searchExpected = true;
        else if (line == languageId)
            replacementExpected = true;
    }
    return pair;
}

QString CommentDateForm(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("@Datum"), QStringLiteral("Kommentar/@Datum"));
    return s;
}

QString ReplaceResourceText(const QString& line)
{
    QString result = line;
    try {
        qsizetype open = line.indexOf(kMarker);
        while (open >= 0) {
            const qsizetype first = open + kMarker.size();
            const qsizetype close = line.indexOf(QLatin1Char(')'), first);
            if (close < 0)
                throw vb::VbError::standard(vb::ErrInvalidProcedureCall);
            const QString numberText = line.mid(first, close - first);
            const int number = vb::CInt(vb::Val(numberText));
            result.replace(kMarker + numberText + QLatin1Char(')'), GetResText(number, kPrintTexts));
            open = line.indexOf(kMarker, close + 1);
        }
    } catch (const vb::VbError& e) {
        qCWarning(lcProject) << "stylesheet line left empty:" << e.description();
        MsgBox(QStringLiteral("Errror(") + QString::number(e.number()) + QStringLiteral(") ") + e.description()
                   + QStringLiteral(" Line: 0"),
               vb::vbOKOnly, QStringLiteral("ReplaceResourceText"));
        return QString();
    }
    return result;
}

QString PrepareStylesheetText(const QByteArray& stylesheet, const QByteArray& replacementFileA,
                              const QByteArray& replacementFileB, const QString& languageId)
{
    const TextReplacement dates = ReadReplacement(TextFileLines(replacementFileA), languageId);
    const TextReplacement commentDates{CommentDateForm(dates.search), CommentDateForm(dates.replacement)};
    const TextReplacement other = ReadReplacement(TextFileLines(replacementFileB), languageId);
    const TextReplacement* const pairs[] = {&dates, &commentDates, &other};

    QString result;
    for (const QString& stylesheetLine : TextFileLines(stylesheet)) {
        QString line = ReplaceResourceText(stylesheetLine);
        for (const TextReplacement* pair : pairs) {
            // An empty search text would match every line and keep the other pairs from it.
            if (!pair->search.isEmpty() && line.contains(pair->search)) {
                line.replace(pair->search, pair->replacement);
                break;
            }
        }
        AppendLine(result, line);
    }
    return result;
}

QString PrepareStylesheet(const QString& path, const QString& replacementFileA, const QString& replacementFileB,
                          const QString& languageId)
{
    const QByteArray fileA = readInputFile(replacementFileA);
    const QByteArray fileB = readInputFile(replacementFileB);
    return PrepareStylesheetText(readInputFile(path), fileA, fileB, languageId);
}

QString PrepareStylesheet(const QString& path)
{
    IResourceText* texts = frmMain().obKyrResText();
    const QString languageId = texts ? texts->GetLanguageID(frmMain().iLanguage()) : QString();
    const QString fileObject = QStringLiteral("Filename");
    return PrepareStylesheet(path, ProgramFile(GetResText(kDateReplacementText, fileObject)),
                             ProgramFile(GetResText(kNumberReplacementText, fileObject)), languageId);
}

QString TransformToPage(const XmlDocument& project, const XmlDocument& stylesheet, const PageHeading& heading)
{
    if (!project.isLoaded() || !stylesheet.isLoaded())
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    xsltSecurityPrefsPtr prefs = securityPrefs();
    ProcessorMessages messages;

    // The compiled stylesheet owns its document; on failure the copy is still ours.
    xmlDocPtr styleDoc = xmlCopyDoc(stylesheet.doc(), 1);
    if (!styleDoc)
        throw vb::VbError(7, QStringLiteral("Out of memory"));
    xsltStylesheetPtr style = xsltParseStylesheetDoc(styleDoc);
    if (!style) {
        xmlFreeDoc(styleDoc);
        throw vb::VbError(vb::ErrInvalidProcedureCall, messages.reason(QStringLiteral("The stylesheet is not an XSL stylesheet.")));
    }
    const auto freeStyle = qScopeGuard([style] { xsltFreeStylesheet(style); });

    // Text from the project reaches the page as the file holds it, shown as text.
    xmlDocPtr shown = shownAsText(project.doc());
    const auto freeShown = qScopeGuard([shown] { xmlFreeDoc(shown); });

    xsltTransformContextPtr context = xsltNewTransformContext(style, shown);
    if (!context)
        throw vb::VbError(7, QStringLiteral("Out of memory"));
    const auto freeContext = qScopeGuard([context] { xsltFreeTransformContext(context); });
    if (xsltSetCtxtSecurityPrefs(prefs, context) != 0)
        throw vb::VbError(vb::ErrInvalidProcedureCall, QStringLiteral("The transformation's access rules could not be set."));
    xsltSetTransformErrorFunc(context, &messages, &ProcessorMessages::collect);
    // Read by changed(); only during the transformation below.
    context->_private = const_cast<PageHeading*>(&heading);
    if (xsltRegisterExtFunction(context, reinterpret_cast<const xmlChar*>("text"), kPageFunctions, &pageText) != 0
        || xsltRegisterExtFunction(context, reinterpret_cast<const xmlChar*>("date"), kPageFunctions, &pageDate) != 0
        || xsltRegisterExtFunction(context, reinterpret_cast<const xmlChar*>("number"), kPageFunctions, &pageNumber) != 0
        || xsltRegisterExtFunction(context, reinterpret_cast<const xmlChar*>("value"), kPageFunctions, &pageValue) != 0
        || xsltRegisterExtFunction(context, reinterpret_cast<const xmlChar*>("lines"), kPageFunctions, &pageLines) != 0
        || xsltRegisterExtFunction(context, reinterpret_cast<const xmlChar*>("saved"), kPageFunctions, &pageSaved) != 0
        || xsltRegisterExtFunction(context, reinterpret_cast<const xmlChar*>("changed"), kPageFunctions, &pageChanged) != 0)
        throw vb::VbError(7, QStringLiteral("Out of memory"));

    xmlDocPtr result = xsltApplyStylesheetUser(style, shown, nullptr, nullptr, nullptr, context);
    const auto freeResult = qScopeGuard([result] {
        if (result)
            xmlFreeDoc(result);
    });
    if (!result || context->state != XSLT_STATE_OK) {
        qCWarning(lcProject) << "transformation failed:" << messages.reason(QString());
        throw vb::VbError(vb::ErrInvalidProcedureCall, messages.reason(QStringLiteral("The transformation failed.")));
    }

    // The page is written in UTF-16 (SaveUnicodeXMLFile), so it declares UTF-16 (an HTML page in
    // its meta charset, an XML page in its declaration), whatever encoding the stylesheet names.
    xmlFree(style->encoding);
    style->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-16"));
    if (!style->encoding)
        throw vb::VbError(7, QStringLiteral("Out of memory"));
    xmlChar* bytes = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&bytes, &size, result, style) != 0)
        throw vb::VbError(vb::ErrInvalidProcedureCall, messages.reason(QStringLiteral("The page could not be serialised.")));
    const auto freeBytes = qScopeGuard([bytes] { xmlFree(bytes); });
    const xmlChar* encoding = nullptr;
    XSLT_GET_IMPORT_PTR(encoding, style, encoding)
    return bytes ? decodeResult(bytes, size, encoding) : QString();
}

void PreparePrintPage()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    XmlDocument project;
    XmlDocument stylesheet;
    const bool loaded = project.loadMemory(QByteArrayLiteral("<?xml version=\"1.0\"?><p>x</p>"))
        && stylesheet.loadMemory(QByteArrayLiteral(
            "<?xml version=\"1.0\"?>"
            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
            " xmlns:k=\"urn:kestavo:print\">"
            "<xsl:output method=\"html\" encoding=\"UTF-8\" indent=\"yes\"/>"
            "<xsl:template match=\"/\"><html><head><title><xsl:value-of select=\"p\"/></title></head><body>"
            "<table><tr><td><xsl:value-of select=\"k:text('Druckvorlage', 1)\"/></td>"
            "<td><xsl:value-of select=\"k:date('2020-01-02')\"/></td>"
            "<td><xsl:value-of select=\"k:number('1.5', '0.0')\"/></td>"
            "<td><xsl:value-of select=\"k:value('1')\"/></td></tr></table>"
            "</body></html></xsl:template>"
            "</xsl:stylesheet>"));
    try {
        if (loaded)
            TransformToPage(project, stylesheet);
    } catch (const vb::VbError& e) {
        qCWarning(lcProject) << "preparing the print page:" << e.description();
    }
}

bool Create_HTMLPage(const QString& file, const PageHeading& heading)
{
    if (file.isEmpty())
        return false;
    int step = 0;
    try {
        step = 2;
        XmlDocument projectDoc;
        if (!projectDoc.loadFile(file, kMaxProjectFileBytes)) {
            const QString reason = loadfailure::ReasonText(frmMain().obKyrResText(), projectDoc);
            if (heading.print)
                ShowPrintFailure(reason);
            else
                MsgBox(reason + kCrLf + file, vb::vbCritical, ProgramTitle());
            return false;
        }
        step = 3;
        const QString stylesheetPath = frmMain().strStylesheet();
        const QString prepared = PrepareStylesheet(stylesheetPath);
        step = 4;
        XmlDocument stylesheet;
        if (!stylesheet.loadMemory(prepared.toUtf8())) {
            MsgBox(loadfailure::ReasonText(frmMain().obKyrResText(), stylesheet) + kCrLf + stylesheetPath, vb::vbCritical, ProgramTitle());
            return false;
        }
        step = 5;
        const QString page = TransformToPage(projectDoc, stylesheet, heading);
        step = 6;
        const QString pageName = PrintPageName(file);
        step = 7;
        if (!heading.print)
            return SaveUnicodeXMLFile(pageName, page, savefailure::Action::PrintPage);
        if (const int error = WriteUnicodeXMLFile(pageName, page); error != 0) {
            qCWarning(lcProject) << "print page not written:" << pageName << "errno" << error;
            ShowPrintFailure(savefailure::CauseText(frmMain().obKyrResText(), error, pageName));
            return false;
        }
        return true;
    } catch (const vb::VbError& e) {
        qCWarning(lcProject) << "no print page for" << file << e.description();
        MsgBox(e.description() + QStringLiteral(" Line: ") + QString::number(step), vb::vbOKOnly,
               QStringLiteral("Create_HTMLPage"));
        return false;
    }
}

} // namespace project
