#include "platform/xmldocument.h"

#include "platform/readablefile.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

namespace {
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_BIG_LINES;

// Collects the first error the parser reports instead of printing it. Namespace errors do not
// make a document unusable (the project files' "xml:stylesheet" instruction raises one on every
// load): they are kept only for a document that fails without any other error.
struct ErrorCollector {
    xmlParserCtxtPtr document = nullptr;  // the parser of the document itself
    QString text;
    QString namespaceText;
    // The line is the document's: an error inside an entity's text (checked with a parser of its
    // own, or as an input of its own) is named by the line of the reference that reached it.
    QString describe(const xmlError* error) const
    {
        int line = error->line;
        if (document && (error->ctxt != document || document->inputNr > 1)) {
            const xmlParserInputPtr outer = document->inputNr > 0 ? document->inputTab[0] : document->input;
            if (outer)
                line = outer->line;
        }
        return QStringLiteral("line %1: %2").arg(line).arg(QString::fromUtf8(error->message ? error->message : "").trimmed());
    }
    static void handler(void* ctx, xmlErrorPtr error)
    {
        auto* self = static_cast<ErrorCollector*>(ctx);
        if (!error || error->level < XML_ERR_ERROR)
            return;
        if (error->domain == XML_FROM_NAMESPACE) {
            if (self->namespaceText.isEmpty())
                self->namespaceText = self->describe(error);
            return;
        }
        if (self->text.isEmpty())
            self->text = self->describe(error);
    }
    QString first() const { return text.isEmpty() ? namespaceText : text; }
};

// Refuses every external entity or DTD the document names.
xmlParserInputPtr noExternalEntities(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}
} // namespace

XmlDocument::~XmlDocument()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
}

xmlNodePtr XmlDocument::root() const
{
    return m_doc ? xmlDocGetRootElement(m_doc) : nullptr;
}

bool XmlDocument::finishLoad(xmlDocPtr doc, const QString& what)
{
    if (m_doc) {
        xmlFreeDoc(m_doc);
        m_doc = nullptr;
    }
    if (!doc) {
        if (m_error.isEmpty())
            m_error = what;
        return false;
    }
    if (!xmlDocGetRootElement(doc)) {
        xmlFreeDoc(doc);
        m_error = QStringLiteral("the document has no root element");
        return false;
    }
    m_doc = doc;
    return true;
}

namespace {
qint64 parserRunCount = 0;
} // namespace

qint64 XmlDocument::parserRuns()
{
    return parserRunCount;
}

static xmlDocPtr parseBuffer(const QByteArray& data, const char* url, int options, QString* error)
{
    static bool once = [] {
        xmlSetExternalEntityLoader(noExternalEntities);
        return true;
    }();
    (void)once;
    ErrorCollector errors;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        *error = QStringLiteral("out of memory");
        return nullptr;
    }
    errors.document = ctxt;
    ++parserRunCount;
    xmlSetStructuredErrorFunc(&errors, &ErrorCollector::handler);
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data.constData(), data.size(), url, nullptr, options);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (errors.text.isEmpty()) {
        if (xmlErrorPtr last = xmlCtxtGetLastError(ctxt); last && last->level >= XML_ERR_ERROR) {
            errors.document = nullptr;  // reported after the parse: its own line holds
            ErrorCollector::handler(&errors, last);
        }
    }
    // A parser that stopped early (a text beyond the parser's limits, say) leaves a document cut
    // short that still counts as well-formed: it is refused as well.
    if (doc && (!ctxt->wellFormed || ctxt->disableSAX)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    if (!doc)
        *error = errors.first().isEmpty() ? QStringLiteral("the document is not well-formed XML") : errors.first();
    return doc;
}

bool XmlDocument::loadFile(const QString& path, qint64 maxBytes, QByteArray* bytesRead)
{
    m_error.clear();
    m_refusal = {};
    m_source = path;
    QByteArray data;
    m_readError = readablefile::readAll(path, maxBytes, data);
    if (m_readError) {
        finishLoad(nullptr, QString());
        m_error = m_readError.text(readablefile::textObject());
        if (bytesRead)
            bytesRead->clear();
        return false;
    }
    if (bytesRead)
        *bytesRead = data;
    return parse(data);
}

bool XmlDocument::loadMemory(const QByteArray& data, const QString& source)
{
    m_error.clear();
    m_readError = {};
    m_refusal = {};
    m_source = source;
    return parse(data);
}

bool XmlDocument::parse(const QByteArray& data)
{
    m_refusal = XmlPrecheck::check(data);
    if (m_refusal.cause != XmlRefusal::Cause::None) {
        m_error = m_refusal.describe();
        return finishLoad(nullptr, m_error);
    }
    QString error;
    xmlDocPtr doc = parseBuffer(data, nullptr, kParseOptions | (m_readOnly ? XML_PARSE_COMPACT : 0), &error);
    m_error = error;
    return finishLoad(doc, error);
}

void XmlDocument::create(const QString& rootName)
{
    if (m_doc)
        xmlFreeDoc(m_doc);
    m_error.clear();
    m_readError = {};
    m_refusal = {};
    m_source.clear();
    m_doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr r = xmlNewNode(nullptr, BAD_CAST rootName.toUtf8().constData());
    xmlDocSetRootElement(m_doc, r);
}

QByteArray XmlDocument::toBytes(const char* encoding, bool indent) const
{
    if (!m_doc)
        return {};
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(m_doc, &mem, &size, encoding, indent ? 1 : 0);
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return out;
}

namespace xml {

QString name(xmlNodePtr node)
{
    return node && node->name ? QString::fromUtf8(reinterpret_cast<const char*>(node->name)) : QString();
}

bool hasAttr(xmlNodePtr node, const char* attrName)
{
    return node && xmlHasProp(node, BAD_CAST attrName) != nullptr;
}

QByteArray attrValueUtf8(xmlAttrPtr attribute)
{
    QByteArray out;
    if (!attribute)
        return out;
    // The parser has already resolved the character references into the text nodes; what is
    // left are entity references, kept as their own nodes because entities are not expanded.
    for (xmlNodePtr c = attribute->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE) {
            if (c->content)
                out.append(reinterpret_cast<const char*>(c->content));
        } else if (c->type == XML_ENTITY_REF_NODE && c->name) {
            out.append('&').append(reinterpret_cast<const char*>(c->name)).append(';');
        }
    }
    return out;
}

QString attrValue(xmlAttrPtr attribute)
{
    return QString::fromUtf8(attrValueUtf8(attribute));
}

QString attr(xmlNodePtr node, const char* attrName)
{
    if (!node)
        return {};
    xmlAttrPtr found = xmlHasProp(node, BAD_CAST attrName);
    if (!found)
        return {};
    if (found->type == XML_ATTRIBUTE_NODE)
        return attrValue(found);
    // A default the document's own declarations give (no entity is expanded in it either).
    xmlChar* v = xmlGetProp(node, BAD_CAST attrName);
    if (!v)
        return {};
    QString s = QString::fromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

void setAttr(xmlNodePtr node, const char* attrName, const QString& value)
{
    if (node)
        xmlSetProp(node, BAD_CAST attrName, BAD_CAST value.toUtf8().constData());
}

QString text(xmlNodePtr node)
{
    if (!node)
        return {};
    xmlChar* v = xmlNodeGetContent(node);
    if (!v)
        return {};
    QString s = QString::fromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

static bool matches(xmlNodePtr n, const char* elementName)
{
    return n->type == XML_ELEMENT_NODE && (!elementName || xmlStrcmp(n->name, BAD_CAST elementName) == 0);
}

std::vector<xmlNodePtr> children(xmlNodePtr node, const char* elementName)
{
    std::vector<xmlNodePtr> out;
    if (!node)
        return out;
    for (xmlNodePtr c = node->children; c; c = c->next)
        if (matches(c, elementName))
            out.push_back(c);
    return out;
}

xmlNodePtr firstChild(xmlNodePtr node, const char* elementName)
{
    if (!node)
        return nullptr;
    for (xmlNodePtr c = node->children; c; c = c->next)
        if (matches(c, elementName))
            return c;
    return nullptr;
}

xmlNodePtr childWithAttr(xmlNodePtr node, const char* elementName, const char* attrName, const QString& value)
{
    if (!node)
        return nullptr;
    for (xmlNodePtr c = node->children; c; c = c->next)
        if (matches(c, elementName) && hasAttr(c, attrName) && attr(c, attrName) == value)
            return c;
    return nullptr;
}

xmlNodePtr appendChild(xmlNodePtr parent, const QString& elementName, const QString& textContent)
{
    if (!parent)
        return nullptr;
    xmlNodePtr n = xmlNewChild(parent, nullptr, BAD_CAST elementName.toUtf8().constData(), nullptr);
    if (!textContent.isEmpty())
        xmlNodeAddContent(n, BAD_CAST textContent.toUtf8().constData());
    return n;
}

} // namespace xml
