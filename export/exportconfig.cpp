/*
 * Reads the export configuration and answers lookups by following a path of steps down from the
 * root element, which must be named "zandrix". After a load the parsed tree is usually turned into
 * a compact copy and freed, keeping only the bytes read. The compact copy is a table of elements
 * linked by index, a table of attributes and one list of interned strings. Lookups and setters
 * then work on those tables, and each setter records its change. save() either writes the parsed
 * tree it still holds, or parses the bytes again and makes the recorded changes there. A document
 * that declares its own DTD subset stays parsed, and so does one where a setter meets only a
 * namespaced attribute; every lookup on it then walks the libxml2 tree.
 */
#include "export/exportconfig.h"

#include "export/exportlog.h"
#include "platform/loadfailure.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "platform/vb.h"

#include <QHash>

#include <functional>

namespace {

using Steps = std::vector<ExportConfig::Step>;

// The export element, then the norm whose value attribute equals the key exactly; "IEC" reaches
// <export><norm value="IEC">.
Steps normSteps(const QString& norm)
{
    return {{"export", nullptr, {}}, {"norm", "value", norm}};
}

// Extends the norm path with the family named "Kyr", which is always that name, and the frame
// size's bg element.
Steps bgSteps(const QString& norm, const QString& size)
{
    Steps s = normSteps(norm);
    s.push_back({"family", "name", QStringLiteral("Kyr")});
    s.push_back({"bg", "value", size});
    return s;
}

// Extends the frame size path with the column slot (nr) and the unit name.
Steps unitSteps(const QString& norm, const QString& size, const QString& slot, const QString& unit)
{
    Steps s = bgSteps(norm, size);
    s.push_back({"col", "nr", slot});
    s.push_back({"unit", "name", unit});
    return s;
}

// Built once and shared; datafile has no key, so the first datafile under export is used.
const Steps& dataSteps()
{
    static const Steps s = {{"export", nullptr, {}}, {"datafile", nullptr, {}}};
    return s;
}

// Only element nodes can match; a keyed step needs the attribute present and exactly equal, so a
// present but empty value matches an empty key.
bool matches(xmlNodePtr node, const ExportConfig::Step& step)
{
    if (node->type != XML_ELEMENT_NODE || xml::name(node) != QLatin1String(step.element))
        return false;
    return !step.keyAttr || (xml::hasAttr(node, step.keyAttr) && xml::attr(node, step.keyAttr) == step.key);
}

// Depth-first in document order, so the first hit is the first match of the whole path.
xmlNodePtr walk(xmlNodePtr node, const Steps& steps, size_t depth, const char* attr)
{
    // When the steps are used up, the element must carry attr. Otherwise the loop above goes on to
    // the next sibling, so a first <norm value="IEC"> without filename does not hide a later one
    // that has it.
    if (depth == steps.size())
        return (!attr || xml::hasAttr(node, attr)) ? node : nullptr;
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (!matches(child, steps[depth]))
            continue;
        if (xmlNodePtr hit = walk(child, steps, depth + 1, attr))
            return hit;
    }
    return nullptr;
}

} // namespace

// Drops the previous compact copy and replaces the document before anything can fail, so a failed
// load keeps nothing of the previous file; m_path changes only on success.
bool ExportConfig::load(const QString& path, ITextLookup* texts)
{
    clearCompact();
    m_readError = {};
    m_doc = std::make_unique<XmlDocument>();
    if (path.isEmpty()) {
        m_doc->loadMemory(QByteArray());  // leaves the document empty
        m_error = QStringLiteral("no configuration file named");
        return false;
    }
    QByteArray bytes;
    if (!m_doc->loadFile(path, MaxFileBytes, &bytes)) {
        m_readError = m_doc->readError();
        m_error = loadfailure::ReasonText(texts, *m_doc);
        qCWarning(lcExport) << "export configuration" << path << "does not load:" << m_error;
        return false;
    }
    m_error.clear();
    m_path = path;
    // With a compact copy made, the bytes are kept for save() and the tree is freed; otherwise the
    // tree stays and m_bytes stays empty from clearCompact().
    if (buildCompact()) {
        m_bytes = bytes;
        m_doc.reset();
    }
    return true;
}

void ExportConfig::clearCompact()
{
    m_elements = {};
    m_attributes = {};
    m_strings = {};
    m_bytes = {};
    // Changes hold element indexes of this copy, so they go with it.
    m_changes = {};
}

bool ExportConfig::buildCompact()
{
    xmlDocPtr doc = m_doc ? m_doc->doc() : nullptr;
    xmlNodePtr root = m_doc ? m_doc->root() : nullptr;
    // An attribute may also come from a default the document declares: such a document stays
    // parsed.
    if (!doc || !root || doc->intSubset || doc->extSubset)
        return false;
    QHash<QString, quint32> index;
    // Each distinct text is stored once; two attributes with value "LI" get the same index.
    const auto intern = [&](const QString& text) -> quint32 {
        if (const auto it = index.constFind(text); it != index.constEnd())
            return it.value();
        const auto i = quint32(m_strings.size());
        m_strings.append(text);
        index.insert(text, i);
        return i;
    };
    // Depth-first in document order: an element, its attributes in order, then its children.
    std::function<quint32(xmlNodePtr)> add = [&](xmlNodePtr node) -> quint32 {
        // The index is taken before the push, and parents are reached through m_elements[self]
        // rather than a reference, because the recursive push_back calls can reallocate the
        // vector.
        const auto self = quint32(m_elements.size());
        Element element{intern(xml::name(node))};
        element.firstAttr = quint32(m_attributes.size());
        for (xmlAttrPtr a = node->properties; a; a = a->next)
            m_attributes.push_back({intern(QString::fromUtf8(reinterpret_cast<const char*>(a->name))),
                                    intern(xml::attrValue(a)), a->ns != nullptr});
        element.attrCount = quint32(m_attributes.size()) - element.firstAttr;
        m_elements.push_back(element);
        quint32 previous = kNone;
        for (xmlNodePtr child = node->children; child; child = child->next) {
            // Text and comment nodes get no index; reparsed() skips them the same way so its
            // indexes line up.
            if (child->type != XML_ELEMENT_NODE)
                continue;
            const quint32 added = add(child);
            if (previous == kNone)
                m_elements[self].firstChild = added;
            else
                m_elements[previous].nextSibling = added;
            previous = added;
        }
        return self;
    };
    add(root);
    m_elements.shrink_to_fit();
    m_attributes.shrink_to_fit();
    m_strings.squeeze();
    return true;
}

std::unique_ptr<XmlDocument> ExportConfig::reparsed() const
{
    auto doc = std::make_unique<XmlDocument>();
    // The bytes were parsed once at load, but a parse error here still throws rather than writing
    // nothing.
    if (!doc->loadMemory(m_bytes, m_path))
        throw vb::VbError(vb::ErrObjectVariableNotSet,
                          QStringLiteral("The export configuration cannot be read again: %1").arg(doc->parseError()));
    if (m_changes.empty())
        return doc;
    // The elements in the order of the compact copy.
    std::vector<xmlNodePtr> elements;
    elements.reserve(m_elements.size());
    // Visits elements in the same order as add() in buildCompact(), so entry n is compact element
    // n.
    std::function<void(xmlNodePtr)> collect = [&](xmlNodePtr node) {
        elements.push_back(node);
        for (xmlNodePtr child = node->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                collect(child);
    };
    collect(doc->root());
    // Replayed in order, so the last set of one attribute wins.
    for (const Change& change : m_changes)
        if (change.element < elements.size())
            xml::setAttr(elements[change.element], change.attr, change.value);
    return doc;
}

void ExportConfig::save(ITextLookup* texts) const
{
    if (m_path.isEmpty())
        throw vb::VbError(vb::ErrPathNotFound, QStringLiteral("The export configuration has no file to save to."));
    if (!isLoaded())
        throw vb::VbError(vb::ErrObjectVariableNotSet, QStringLiteral("The export configuration is empty."));
    // A held tree is written as it stands; otherwise the bytes are parsed again with the changes
    // made.
    const QByteArray bytes = m_doc ? m_doc->toBytes("UTF-8", false) : reparsed()->toBytes("UTF-8", false);
    if (const int error = WriteFileSafely(m_path, bytes); error != 0)
        throw vb::VbError(savefailure::ErrorNumber(error), savefailure::MessageText(texts, m_path, error));
}

xmlNodePtr ExportConfig::find(const Steps& steps, const char* attr) const
{
    xmlNodePtr root = m_doc ? m_doc->root() : nullptr;
    // Any other root name makes every lookup miss, so getters return empty and setters throw.
    if (!root || xml::name(root) != QLatin1String("zandrix"))
        return nullptr;
    return walk(root, steps, 0, attr);
}

quint32 ExportConfig::attrCompact(quint32 element, const char* name) const
{
    const Element& e = m_elements[element];
    // Linear scan of the element's slice of m_attributes; the first attribute of that name matches
    // whether or not it is in a namespace.
    for (quint32 i = e.firstAttr; i < e.firstAttr + e.attrCount; ++i)
        if (m_strings[m_attributes[i].name] == QLatin1String(name))
            return m_attributes[i].value;
    return kNone;
}

bool ExportConfig::matchesCompact(quint32 element, const Step& step) const
{
    if (m_strings[m_elements[element].name] != QLatin1String(step.element))
        return false;
    if (!step.keyAttr)
        return true;
    const quint32 value = attrCompact(element, step.keyAttr);
    return value != kNone && m_strings[value] == step.key;
}

quint32 ExportConfig::walkCompact(quint32 element, const Steps& steps, size_t depth, const char* attr) const
{
    if (depth == steps.size())
        return (!attr || attrCompact(element, attr) != kNone) ? element : kNone;
    for (quint32 child = m_elements[element].firstChild; child != kNone; child = m_elements[child].nextSibling) {
        if (!matchesCompact(child, steps[depth]))
            continue;
        if (const quint32 hit = walkCompact(child, steps, depth + 1, attr); hit != kNone)
            return hit;
    }
    return kNone;
}

quint32 ExportConfig::findCompact(const Steps& steps, const char* attr) const
{
    // Element 0 is the root, since add(root) pushed it first.
    if (m_elements.empty() || m_strings[m_elements.front().name] != QLatin1String("zandrix"))
        return kNone;
    return walkCompact(0, steps, 0, attr);
}

QString ExportConfig::get(const Steps& steps, const char* attr) const
{
    if (!m_doc) {
        const quint32 element = findCompact(steps, attr);
        // A found element is known to carry attr (walkCompact checked), so attrCompact does not
        // return kNone here.
        return element == kNone ? QString() : m_strings[attrCompact(element, attr)];
    }
    xmlNodePtr node = find(steps, attr);
    return node ? xml::attr(node, attr) : QString();
}

void ExportConfig::set(const Steps& steps, const char* attr, const QString& value)
{
    // Builds the same error for both the compact and the parsed path.
    const auto missing = [attr] {
        return vb::VbError(vb::ErrObjectVariableNotSet,
                           QStringLiteral("The export configuration has no entry \"%1\" to change.").arg(QLatin1String(attr)));
    };
    if (!m_doc) {
        const quint32 element = findCompact(steps, attr);
        if (element == kNone)
            throw missing();
        // The attribute the parsed document changes: the one of this name outside any namespace.
        const Element& e = m_elements[element];
        for (quint32 i = e.firstAttr; i < e.firstAttr + e.attrCount; ++i) {
            Attribute& a = m_attributes[i];
            // Namespaced attributes are skipped, matching the one the parsed tree's setAttr
            // changes.
            if (a.inNamespace || m_strings[a.name] != QLatin1String(attr))
                continue;
            // Stored as the parsed document stores it: UTF-8 up to the first zero.
            m_strings.append(QString::fromUtf8(value.toUtf8().constData()));
            // The new value is appended without interning; the old string stays for any other
            // attribute still pointing at it.
            a.value = quint32(m_strings.size() - 1);
            m_changes.push_back({element, attr, value});
            return;
        }
        // Only one in a namespace: the parsed document adds one, and is kept parsed from here on.
        m_doc = reparsed();
        clearCompact();
    }
    // On the parsed tree, find() only returns an element that already carries attr, so a missing
    // attribute throws here and nothing is created.
    xmlNodePtr node = find(steps, attr);
    if (!node)
        throw missing();
    xml::setAttr(node, attr, value);
}

QString ExportConfig::dataPath() const { return get(dataSteps(), "path"); }
QString ExportConfig::dataName() const { return get(dataSteps(), "name"); }
QString ExportConfig::dataTableName() const { return get(dataSteps(), "tablename"); }
QString ExportConfig::filename(const QString& norm) const { return get(normSteps(norm), "filename"); }
QString ExportConfig::filepath(const QString& norm) const { return get(normSteps(norm), "path"); }

QString ExportConfig::sheetName(const QString& norm, const QString& size) const
{
    return get(bgSteps(norm, size), "name");
}

QString ExportConfig::cellPos(const QString& norm, const QString& size, const QString& slot, const QString& unit,
                              const QString& position, bool column) const
{
    // Adds the pos step; "In" with column true reads col of <pos name="In">.
    Steps s = unitSteps(norm, size, slot, unit);
    s.push_back({"pos", "name", position});
    return get(s, column ? "col" : "row");
}

bool ExportConfig::isExportPossible(const QString& norm, const QString& size, const QString& slot,
                                    const QString& unit) const
{
    if (!isLoaded())
        return false;
    // A null attr accepts the first unit element on the path whatever attributes it has.
    const bool unitFound = m_doc ? find(unitSteps(norm, size, slot, unit), nullptr) != nullptr
                                 : findCompact(unitSteps(norm, size, slot, unit), nullptr) != kNone;
    // The three lookups run only when the unit exists, each walking the tree again.
    return unitFound && !filepath(norm).isEmpty() &&
           !filename(norm).isEmpty() && !sheetName(norm, size).isEmpty();
}

void ExportConfig::setDataPath(const QString& value) { set(dataSteps(), "path", value); }
void ExportConfig::setDataName(const QString& value) { set(dataSteps(), "name", value); }
void ExportConfig::setDataTableName(const QString& value) { set(dataSteps(), "tablename", value); }
void ExportConfig::setFilename(const QString& norm, const QString& value) { set(normSteps(norm), "filename", value); }
void ExportConfig::setFilepath(const QString& norm, const QString& value) { set(normSteps(norm), "path", value); }
