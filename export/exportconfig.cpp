#include "export/exportconfig.h"

#include "export/exportlog.h"
#include "platform/loadfailure.h"
#include "platform/safefile.h"
#include "platform/savefailure.h"
#include "platform/vb.h"


namespace {

using Steps = std::vector<ExportConfig::Step>;

Steps normSteps(const QString& norm)
{
    return {{"export", nullptr, {}}, {"norm", "value", norm}};
}

Steps bgSteps(const QString& norm, const QString& size)
{
    Steps s = normSteps(norm);
    s.push_back({"family", "name", QStringLiteral("Kyr")});
    s.push_back({"bg", "value", size});
    return s;
}

Steps unitSteps(const QString& norm, const QString& size, const QString& slot, const QString& unit)
{
    Steps s = bgSteps(norm, size);
    s.push_back({"col", "nr", slot});
    s.push_back({"unit", "name", unit});
    return s;
}

const Steps& dataSteps()
{
    static const Steps s = {{"export", nullptr, {}}, {"datafile", nullptr, {}}};
    return s;
}

bool matches(xmlNodePtr node, const ExportConfig::Step& step)
{
    if (node->type != XML_ELEMENT_NODE || xml::name(node) != QLatin1String(step.element))
        return false;
    return !step.keyAttr || (xml::hasAttr(node, step.keyAttr) && xml::attr(node, step.keyAttr) == step.key);
}

// Depth-first in document order, so the first hit is the first match of the whole path.
xmlNodePtr walk(xmlNodePtr node, const Steps& steps, size_t depth, const char* attr)
{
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

bool ExportConfig::load(const QString& path, ITextLookup* texts)
{
    if (path.isEmpty()) {
        m_doc.loadMemory(QByteArray());  // leaves the document empty
        m_error = QStringLiteral("no configuration file named");
        return false;
    }
    if (!m_doc.loadFile(path, MaxFileBytes)) {
        m_error = loadfailure::ReasonText(texts, m_doc);
        qCWarning(lcExport) << "export configuration" << path << "does not load:" << m_error;
        return false;
    }
    m_error.clear();
    m_path = path;
    return true;
}

void ExportConfig::save(ITextLookup* texts) const
{
    if (m_path.isEmpty())
        throw vb::VbError(vb::ErrPathNotFound, QStringLiteral("The export configuration has no file to save to."));
    if (!m_doc.isLoaded())
        throw vb::VbError(vb::ErrObjectVariableNotSet, QStringLiteral("The export configuration is empty."));
    if (const int error = WriteFileSafely(m_path, m_doc.toBytes("UTF-8", false)); error != 0)
        throw vb::VbError(savefailure::ErrorNumber(error), savefailure::MessageText(texts, m_path, error));
}

xmlNodePtr ExportConfig::find(const Steps& steps, const char* attr) const
{
    xmlNodePtr root = m_doc.root();
    if (!root || xml::name(root) != QLatin1String("zandrix"))
        return nullptr;
    return walk(root, steps, 0, attr);
}

QString ExportConfig::get(const Steps& steps, const char* attr) const
{
    xmlNodePtr node = find(steps, attr);
    return node ? xml::attr(node, attr) : QString();
}

void ExportConfig::set(const Steps& steps, const char* attr, const QString& value)
{
    xmlNodePtr node = find(steps, attr);
    if (!node)
        throw vb::VbError(vb::ErrObjectVariableNotSet,
                          QStringLiteral("The export configuration has no entry \"%1\" to change.").arg(QLatin1String(attr)));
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
    Steps s = unitSteps(norm, size, slot, unit);
    s.push_back({"pos", "name", position});
    return get(s, column ? "col" : "row");
}

bool ExportConfig::isExportPossible(const QString& norm, const QString& size, const QString& slot,
                                    const QString& unit) const
{
    if (!m_doc.isLoaded())
        return false;
    return find(unitSteps(norm, size, slot, unit), nullptr) != nullptr && !filepath(norm).isEmpty() &&
           !filename(norm).isEmpty() && !sheetName(norm, size).isEmpty();
}

void ExportConfig::setDataPath(const QString& value) { set(dataSteps(), "path", value); }
void ExportConfig::setDataName(const QString& value) { set(dataSteps(), "name", value); }
void ExportConfig::setDataTableName(const QString& value) { set(dataSteps(), "tablename", value); }
void ExportConfig::setFilename(const QString& norm, const QString& value) { set(normSteps(norm), "filename", value); }
void ExportConfig::setFilepath(const QString& norm, const QString& value) { set(normSteps(norm), "path", value); }
