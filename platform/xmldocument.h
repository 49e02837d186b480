#pragma once

// A thin owner of a libxml2 DOM document. Loading never touches the network, never loads a DTD
// and never expands entities. Lookups walk the tree in code: never build a query from outside text.

#include "platform/readablefile.h"
#include "platform/xmlprecheck.h"

#include <QByteArray>
#include <QString>
#include <libxml/tree.h>
#include <memory>
#include <vector>

class XmlDocument {
public:
    XmlDocument() = default;
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Loads a file or a buffer, replacing any document held. On failure the document is empty
    // and parseError() says why ("line 3: ..."). Only a regular file of at most maxBytes is read;
    // a refused file is named in parseError() with the cause (in the language of the text object
    // of readablefile). Every document read passes XmlPrecheck next: one it refuses never reaches
    // the parser, and refusal() tells why. source names the file a buffer came from (the path for
    // loadFile). bytesRead, when given, receives the file's bytes as read (empty when refused).
    bool loadFile(const QString& path, qint64 maxBytes, QByteArray* bytesRead = nullptr);
    bool loadMemory(const QByteArray& data, const QString& source = QString());
    // A new empty document with a root element of this name.
    void create(const QString& rootName);
    // For documents that are only read, set before loading: short texts are then kept inside
    // their nodes, which saves an allocation for each, and the tree must not be changed.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    bool isLoaded() const { return m_doc != nullptr; }
    QString parseError() const { return m_error; }
    // Why the last loadFile() did not read its file; cause None when it was read (or none was).
    FileReadError readError() const { return m_readError; }
    // Why the check before parsing refused the last document; cause None when it did not.
    const XmlRefusal& refusal() const { return m_refusal; }
    QString source() const { return m_source; }
    // How many documents this process has handed to the parser.
    static qint64 parserRuns();
    xmlDocPtr doc() const { return m_doc; }
    xmlNodePtr root() const;

    // Serialises the document (UTF-8 unless another encoding is named, e.g. "UTF-16").
    QByteArray toBytes(const char* encoding = "UTF-8", bool indent = true) const;

private:
    bool finishLoad(xmlDocPtr doc, const QString& what);
    bool parse(const QByteArray& data);
    xmlDocPtr m_doc = nullptr;
    QString m_error;
    FileReadError m_readError;
    XmlRefusal m_refusal;
    QString m_source;
    bool m_readOnly = false;
};

// Walking helpers. Names compare exactly (case-sensitive).
namespace xml {
QString name(xmlNodePtr node);
bool hasAttr(xmlNodePtr node, const char* attr);
QString attr(xmlNodePtr node, const char* attr);  // empty when missing; read as attrValue does
// The value of an attribute as written, with the predefined (&lt; &gt; &amp; &quot; &apos;) and
// numeric (&#..;) character references resolved. A reference to an entity stays as written
// ("&name;"): it is never expanded. Every attribute reads the same way, whatever else it holds.
QByteArray attrValueUtf8(xmlAttrPtr attr);
QString attrValue(xmlAttrPtr attr);
void setAttr(xmlNodePtr node, const char* attr, const QString& value);
QString text(xmlNodePtr node);                    // the node's text content
std::vector<xmlNodePtr> children(xmlNodePtr node, const char* elementName = nullptr);
xmlNodePtr firstChild(xmlNodePtr node, const char* elementName = nullptr);
// The first child element whose attribute equals value (compared in code).
xmlNodePtr childWithAttr(xmlNodePtr node, const char* elementName, const char* attrName, const QString& value);
xmlNodePtr appendChild(xmlNodePtr parent, const QString& elementName, const QString& textContent = QString());
} // namespace xml
