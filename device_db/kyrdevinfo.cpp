#include "device_db/kyrdevinfo.h"

#include "platform/messageservice.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <libxml/tree.h>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kDisplaySeparator = "  V";
constexpr std::string_view kRangeSeparator = "-V";

std::string utf8(const QString& s)
{
    return s.toStdString();
}

QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool isElement(xmlNodePtr n, const char* name)
{
    return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0;
}

bool isElement(xmlNodePtr n, std::string_view name)
{
    if (n->type != XML_ELEMENT_NODE || !n->name)
        return false;
    return std::string_view(reinterpret_cast<const char*>(n->name)) == name;
}

// An attribute's value as the DOM gives it; absent when the element lacks the attribute.
// Plain values are read in place; values the parser split into several nodes are joined.
class Attr {
public:
    Attr(xmlNodePtr element, const char* name)
    {
        for (xmlAttrPtr a = element ? element->properties : nullptr; a; a = a->next) {
            if (a->ns || xmlStrcmp(a->name, BAD_CAST name) != 0)
                continue;
            m_present = true;
            xmlNodePtr c = a->children;
            if (!c) {
                m_text = {};
            } else if (!c->next && c->type == XML_TEXT_NODE) {
                m_text = c->content ? std::string_view(reinterpret_cast<const char*>(c->content)) : std::string_view();
            } else {
                xmlChar* joined = xmlNodeListGetString(element->doc, c, 0);  // entity references stay unexpanded
                m_joined = joined ? reinterpret_cast<const char*>(joined) : "";
                xmlFree(joined);
                m_text = m_joined;
            }
            return;
        }
    }
    Attr(const Attr&) = delete;
    Attr& operator=(const Attr&) = delete;

    bool present() const { return m_present; }
    std::string_view text() const { return m_text; }
    bool equals(std::string_view v) const { return m_present && m_text == v; }
    std::optional<QString> value() const
    {
        if (!m_present)
            return std::nullopt;
        return fromUtf8(m_text);
    }

private:
    bool m_present = false;
    std::string_view m_text;
    std::string m_joined;
};

bool attrEquals(xmlNodePtr n, const char* name, std::string_view v)
{
    return Attr(n, name).equals(v);
}

// Calls f for each child element of that name, in document order, until f gives an answer.
template <class Name, class F>
std::optional<QString> firstOf(xmlNodePtr parent, Name name, F&& f)
{
    if (!parent)
        return std::nullopt;
    for (xmlNodePtr c = parent->children; c; c = c->next) {
        if (!isElement(c, name))
            continue;
        if (std::optional<QString> r = f(c))
            return r;
    }
    return std::nullopt;
}

template <class Name, class F>
void forEach(xmlNodePtr parent, Name name, F&& f)
{
    if (!parent)
        return;
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (isElement(c, name))
            f(c);
}

// Version ranges compare as texts, character by character; an element without min or max
// holds no version.
bool rangeHolds(xmlNodePtr element, std::string_view version)
{
    Attr min(element, "min");
    Attr max(element, "max");
    return min.present() && max.present() && min.text() <= version && max.text() >= version;
}

// The Parameter ranges that the selected version picks: those that hold it, or range "1"
// while no version is selected.
bool selectedRange(xmlNodePtr parameter, std::string_view version)
{
    return rangeHolds(parameter, version) || (version.empty() && attrEquals(parameter, "nr", "1"));
}

std::string_view afterFirst(std::string_view text, std::string_view separator)
{
    const size_t at = text.find(separator);
    return at == std::string_view::npos ? text : text.substr(at + separator.size());
}

// A setting entry's answer below the setting's element: "/@attr", "/indexlist/@attr" or
// "/indexlist/index[@key='value']/@attr".
struct Ending {
    enum Kind { SettingAttr, IndexListAttr, IndexAttr };
    Kind kind;
    const char* attr;
    const char* key;
    std::string keyValue;

    static Ending setting(const char* attr) { return {SettingAttr, attr, nullptr, {}}; }
    static Ending indexList(const char* attr) { return {IndexListAttr, attr, nullptr, {}}; }
    static Ending index(const char* key, const QString& keyValue, const char* attr)
    {
        return {IndexAttr, attr, key, keyValue.toStdString()};
    }

    std::optional<QString> operator()(xmlNodePtr setting) const
    {
        if (kind == SettingAttr)
            return Attr(setting, attr).value();
        return firstOf(setting, "indexlist", [&](xmlNodePtr list) -> std::optional<QString> {
            if (kind == IndexListAttr)
                return Attr(list, attr).value();
            return firstOf(list, "index", [&](xmlNodePtr index) -> std::optional<QString> {
                if (!attrEquals(index, key, keyValue))
                    return std::nullopt;
                return Attr(index, attr).value();
            });
        });
    }
};

QString escapeAttribute(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

// The walks below share these: the root element (only a "KyrDevices" root answers) and the
// devices of one name.
namespace {
struct Db {
    xmlNodePtr root = nullptr;

    template <class F>
    std::optional<QString> inDevices(std::string_view device, F&& f) const
    {
        return firstOf(root, "DEVICE", [&](xmlNodePtr d) -> std::optional<QString> {
            if (!attrEquals(d, "name", device))
                return std::nullopt;
            return f(d);
        });
    }

    template <class Test, class F>
    std::optional<QString> inRanges(std::string_view device, Test test, F&& f) const
    {
        return inDevices(device, [&](xmlNodePtr d) {
            return firstOf(d, "Parameter", [&](xmlNodePtr p) -> std::optional<QString> {
                if (!test(p))
                    return std::nullopt;
                return f(p);
            });
        });
    }

    // The maximum of range "1" of a device.
    std::optional<QString> firstRangeAttr(std::string_view device, const char* attr) const
    {
        return inRanges(
            device, [](xmlNodePtr p) { return attrEquals(p, "nr", "1"); },
            [&](xmlNodePtr p) { return Attr(p, attr).value(); });
    }

    // A setting of the device in the selected range, optionally repeated in DefaultDEVICE.
    QString setting(std::string_view device, std::string_view version, std::string_view name, const Ending& ending,
                    bool withDefault) const
    {
        std::optional<QString> r = inRanges(
            device, [&](xmlNodePtr p) { return selectedRange(p, version); },
            [&](xmlNodePtr p) { return firstOf(p, name, ending); });
        if (!r && withDefault) {
            r = firstOf(root, "DefaultDEVICE", [&](xmlNodePtr d) {
                return firstOf(d, "Parameter", [&](xmlNodePtr p) { return firstOf(p, name, ending); });
            });
        }
        return r.value_or(QString());
    }

    std::optional<QString> bgAttr(std::string_view key, const char* attr) const
    {
        return firstOf(root, "BG", [&](xmlNodePtr bg) -> std::optional<QString> {
            if (!attrEquals(bg, "size", key))
                return std::nullopt;
            return Attr(bg, attr).value();
        });
    }

    // The Ixo tables of that name whose firmware range holds fw, in document order.
    template <class F>
    std::optional<QString> inIxoTables(std::string_view typ, std::string_view fw, F&& f) const
    {
        return firstOf(root, "IxoTranslate", [&](xmlNodePtr t) {
            return firstOf(t, "IxoLIdxDesc", [&](xmlNodePtr table) -> std::optional<QString> {
                if (!attrEquals(table, "name", typ) || !rangeHolds(table, fw))
                    return std::nullopt;
                return f(table);
            });
        });
    }
};

// Every lookup needs a loaded database; before the first LoadData that is an error for the
// caller. After a load that failed the document is empty and lookups find nothing.
Db openDb(const XmlDocument* doc)
{
    if (!doc)
        throw vb::VbError(vb::ErrObjectVariableNotSet, QStringLiteral("The device database is not loaded"));
    Db db;
    if (xmlNodePtr r = doc->root(); r && isElement(r, "KyrDevices"))
        db.root = r;
    return db;
}
} // namespace

KyrDevInfo::KyrDevInfo() = default;
KyrDevInfo::~KyrDevInfo() = default;

void KyrDevInfo::LoadData(const QString& name)
{
    if (name.isEmpty())
        return;
    if (!m_doc)
        m_doc = std::make_unique<XmlDocument>();
    if (!m_doc->loadFile(name))
        MessageService::instance().MsgBox(m_doc->parseError(), vb::vbOKOnly, QString());
}

std::string KyrDevInfo::translateName(const std::string& old) const
{
    const Db db = openDb(m_doc.get());
    std::optional<QString> r = firstOf(db.root, "KyrTranslate", [&](xmlNodePtr k) {
        return firstOf(k, "Translate", [&](xmlNodePtr t) -> std::optional<QString> {
            if (!attrEquals(t, "type", "name") || !attrEquals(t, "old", old))
                return std::nullopt;
            return Attr(t, "new").value();
        });
    });
    return r ? utf8(*r) : old;
}

QString KyrDevInfo::Translate(const QString& typ, const QString& old)
{
    const Db db = openDb(m_doc.get());
    const std::string t = utf8(typ);
    const std::string o = utf8(old);
    std::optional<QString> r = firstOf(db.root, "KyrTranslate", [&](xmlNodePtr k) {
        return firstOf(k, "Translate", [&](xmlNodePtr tr) -> std::optional<QString> {
            if (!attrEquals(tr, "type", t) || !attrEquals(tr, "old", o))
                return std::nullopt;
            return Attr(tr, "new").value();
        });
    });
    return r.value_or(old);
}

// The device name of a device or display name. While the version is not fixed this selects
// the version: a display name's upper bound, or the upper bound of the device's range "1".
std::string KyrDevInfo::normalizeDevName(const QString& text)
{
    const Db db = openDb(m_doc.get());
    const std::string t = utf8(text);
    const size_t at = t.find(kDisplaySeparator);
    if (at != std::string::npos) {
        const std::string device = translateName(t.substr(0, at));
        if (!m_fixedVersion)
            m_version = std::string(afterFirst(std::string_view(t).substr(at + kDisplaySeparator.size()), kRangeSeparator));
        return device;
    }
    const std::string device = translateName(t);
    if (!m_fixedVersion)
        m_version = utf8(db.firstRangeAttr(device, "max").value_or(QString()));
    return device;
}

int32_t KyrDevInfo::SetTUVersion(const QString& vers)
{
    m_fixedVersion = !vers.isEmpty();
    m_version = utf8(vers);
    return 0;
}

void KyrDevInfo::listDevices(const std::function<void(const QString&)>& add)
{
    const Db db = openDb(m_doc.get());
    forEach(db.root, "DEVICE", [&](xmlNodePtr d) {
        std::vector<xmlNodePtr> ranges;
        forEach(d, "Parameter", [&](xmlNodePtr p) { ranges.push_back(p); });
        if (ranges.empty())
            return;
        Attr name(d, "name");
        if (!name.present())
            throw vb::VbError(vb::ErrObjectVariableNotSet, QStringLiteral("A device of the device database has no name"));
        const QString device = fromUtf8(name.text());
        if (ranges.size() == 1) {
            if (device != QLatin1String("unknown"))
                add(device);
            return;
        }
        for (xmlNodePtr p : ranges) {
            Attr min(p, "min");
            Attr max(p, "max");
            if (!min.present() || !max.present())
                throw vb::VbError(vb::ErrObjectVariableNotSet,
                                  QStringLiteral("Device %1 of the device database has a range without min or max").arg(device));
            const QString entry = device + fromUtf8(kDisplaySeparator) + fromUtf8(min.text()) + fromUtf8(kRangeSeparator)
                + fromUtf8(max.text());
            if (entry != QLatin1String("unknown"))
                add(entry);
        }
    });
}

QStringList KyrDevInfo::GetDevices()
{
    QStringList out;
    listDevices([&](const QString& entry) { out.append(entry); });
    return out;
}

QString KyrDevInfo::GetXMLDevices()
{
    QString out = QStringLiteral("<Devices>\\n");
    int k = 0;
    listDevices([&](const QString& entry) {
        out += QLatin1String("<dev id='") + QString::number(k++) + QLatin1String("' name='") + escapeAttribute(entry)
            + QLatin1String("'/>");
    });
    out += QStringLiteral("\\n</Devices>\\n");
    return out;
}

QString KyrDevInfo::GetDevTypeStr(const QString& hwtyp)
{
    const Db db = openDb(m_doc.get());
    const std::string h = utf8(hwtyp);
    return firstOf(db.root, "DEVICE", [&](xmlNodePtr d) -> std::optional<QString> {
               if (!attrEquals(d, "typ", h))
                   return std::nullopt;
               return Attr(d, "name").value();
           })
        .value_or(QString());
}

QString KyrDevInfo::GetDevHWTypeStr(const QString& typ)
{
    const std::string device = normalizeDevName(typ);
    const Db db = openDb(m_doc.get());
    return db.inDevices(device, [](xmlNodePtr d) { return Attr(d, "typ").value(); }).value_or(QString());
}

bool KyrDevInfo::DevExists(const QString& typ)
{
    const std::string device = normalizeDevName(typ);
    const Db db = openDb(m_doc.get());
    return db.inDevices(device, [](xmlNodePtr) { return std::optional<QString>(QString()); }).has_value();
}

bool KyrDevInfo::CheckParamFWVersion(const QString& typ, const QString& fw)
{
    const std::string device = normalizeDevName(typ);
    const Db db = openDb(m_doc.get());
    const std::string f = utf8(fw);
    return db.inRanges(
                 device, [&](xmlNodePtr p) { return rangeHolds(p, f); },
                 [](xmlNodePtr) { return std::optional<QString>(QString()); })
        .has_value();
}

QString KyrDevInfo::GetFileVersion()
{
    const Db db = openDb(m_doc.get());
    return db.root ? Attr(db.root, "fileversion").value().value_or(QString()) : QString();
}

QString KyrDevInfo::GetMinVersion(const QString& typ)
{
    const Db db = openDb(m_doc.get());
    return db.bgAttr(utf8(typ), "minversion").value_or(QString());
}

QString KyrDevInfo::GetMaxVersion(const QString& typ)
{
    const Db db = openDb(m_doc.get());
    return db.bgAttr(utf8(typ), "maxversion").value_or(QString());
}

QString KyrDevInfo::getLongTypeStr(const QString& name, const QString& fw)
{
    const std::string device = normalizeDevName(name);
    const Db db = openDb(m_doc.get());
    const bool secondRange = db.inRanges(
                                   device, [](xmlNodePtr p) { return attrEquals(p, "nr", "2"); },
                                   [](xmlNodePtr p) { return Attr(p, "nr").value(); })
                                 .value_or(QString())
        == QLatin1String("2");
    const QString plain = fromUtf8(device);
    if (!secondRange)
        return plain;
    const std::string f = utf8(fw);
    auto bound = [&](const char* attr) {
        return db.inRanges(
                     device, [&](xmlNodePtr p) { return rangeHolds(p, f); },
                     [&](xmlNodePtr p) { return Attr(p, attr).value(); })
            .value_or(QString());
    };
    return plain + fromUtf8(kDisplaySeparator) + bound("min") + fromUtf8(kRangeSeparator) + bound("max");
}

QString KyrDevInfo::getMaxFW(const QString& nam)
{
    const std::string t = utf8(nam);
    const size_t at = t.find(kDisplaySeparator);
    if (at != std::string::npos) {
        const std::string_view v = afterFirst(std::string_view(t).substr(at + kDisplaySeparator.size()), kRangeSeparator);
        if (!v.empty())
            return fromUtf8(v);
    }
    const std::string device = normalizeDevName(nam);
    const Db db = openDb(m_doc.get());
    return db.firstRangeAttr(device, "max").value_or(QString());
}

QString KyrDevInfo::getMinFW(const QString& name2)
{
    const std::string t = utf8(name2);
    const size_t at = t.find(kDisplaySeparator);
    if (at != std::string::npos) {
        std::string_view v = std::string_view(t).substr(at + kDisplaySeparator.size());
        if (const size_t dash = v.find('-'); dash != std::string_view::npos)
            v = v.substr(0, dash);
        if (!v.empty())
            return fromUtf8(v);
    }
    const std::string device = normalizeDevName(name2);
    const Db db = openDb(m_doc.get());
    return db.firstRangeAttr(device, "min").value_or(QString());
}

QString KyrDevInfo::GetDevParam(const QString& typ, const QString& name)
{
    const std::string device = normalizeDevName(typ);
    const Db db = openDb(m_doc.get());
    const std::string n = utf8(name);
    const std::string_view version = m_version;
    auto paramValue = [&](xmlNodePtr parent, auto&& test) {
        return firstOf(parent, "PARAM", [&](xmlNodePtr p) -> std::optional<QString> {
            if (!attrEquals(p, "name", n) || !test(p))
                return std::nullopt;
            return Attr(p, "value").value();
        });
    };
    auto any = [](xmlNodePtr) { return true; };

    // A property of the range that holds the selected version comes first.
    if (std::optional<QString> r = db.inRanges(
            device, [&](xmlNodePtr p) { return rangeHolds(p, version); },
            [&](xmlNodePtr p) { return paramValue(p, any); }))
        return *r;

    // Device-level properties, limited to firmware ranges where they carry min.
    const bool limited = db.inDevices(device, [&](xmlNodePtr d) {
                               return firstOf(d, "PARAM", [&](xmlNodePtr p) -> std::optional<QString> {
                                   if (!attrEquals(p, "name", n))
                                       return std::nullopt;
                                   return Attr(p, "min").value();
                               });
                           })
                             .has_value();
    if (limited)
        return db.inDevices(device, [&](xmlNodePtr d) {
                     return paramValue(d, [&](xmlNodePtr p) { return rangeHolds(p, version); });
                 })
            .value_or(QString());
    return db.inDevices(device, [&](xmlNodePtr d) { return paramValue(d, any); }).value_or(QString());
}

QString KyrDevInfo::GetType(const QString& typ, const QString& name)
{
    const std::string device = normalizeDevName(typ);
    const Db db = openDb(m_doc.get());
    return db.setting(device, m_version, utf8(name), Ending::setting("typ"), false);
}

QString KyrDevInfo::GetMin(const QString& typ2, const QString& name)
{
    const std::string device = normalizeDevName(typ2);
    const Db db = openDb(m_doc.get());
    return db.setting(device, m_version, utf8(name), Ending::indexList("min"), true);
}

QString KyrDevInfo::GetMax(const QString& typ2, const QString& name)
{
    const std::string device = normalizeDevName(typ2);
    const Db db = openDb(m_doc.get());
    return db.setting(device, m_version, utf8(name), Ending::indexList("max"), true);
}

QString KyrDevInfo::GetFixValue(const QString& typ2, const QString& name)
{
    const std::string device = normalizeDevName(typ2);
    const Db db = openDb(m_doc.get());
    return db.setting(device, m_version, utf8(name), Ending::setting("value"), false);
}

QString KyrDevInfo::GetIndex(const QString& typ2, const QString& name, const QString& value)
{
    const std::string device = normalizeDevName(typ2);
    const Db db = openDb(m_doc.get());
    return db.setting(device, m_version, utf8(name), Ending::index("value", value, "idx"), true);
}

QString KyrDevInfo::GetDepends(const QString& typ2, const QString& name)
{
    const std::string device = normalizeDevName(typ2);
    const Db db = openDb(m_doc.get());
    return db.setting(device, m_version, utf8(name), Ending::setting("calcabs"), false);
}

QString KyrDevInfo::GetUnit(const QString& typ2, const QString& name)
{
    const std::string device = normalizeDevName(typ2);
    const Db db = openDb(m_doc.get());
    return db.setting(device, m_version, utf8(name), Ending::setting("einheit"), false);
}

// The bounds come from the same range as the value: the device name is normalised once, so a
// display name answers from its own range.
QString KyrDevInfo::GetValue(const QString& typ2, const QString& name, const QString& index)
{
    const std::string device = normalizeDevName(typ2);
    const Db db = openDb(m_doc.get());
    const std::string n = utf8(name);
    const QString maxText = db.setting(device, m_version, n, Ending::indexList("max"), true);
    const QString minText = db.setting(device, m_version, n, Ending::indexList("min"), true);
    const int upper = vb::CInt(vb::Val(maxText));
    const int lower = vb::CInt(vb::Val(minText));
    const double v = vb::Val(index);
    if (v > upper || v < lower)
        return QStringLiteral("undef");
    return db.setting(device, m_version, n, Ending::index("idx", index, "value"), true);
}

QStringList KyrDevInfo::GetSupportedIxoVersions()
{
    const Db db = openDb(m_doc.get());
    QStringList out;
    forEach(db.root, "SupportedIxoVersions", [&](xmlNodePtr s) {
        forEach(s, "IxoVersion", [&](xmlNodePtr v) {
            Attr version(v, "version");
            Attr date(v, "versdate");
            if (!version.present() || !date.present())
                throw vb::VbError(vb::ErrObjectVariableNotSet,
                                  QStringLiteral("An Ixo version of the device database lacks its version or date"));
            out.append(fromUtf8(version.text()) + QLatin1Char(';') + fromUtf8(date.text()));
        });
    });
    return out;
}

int32_t KyrDevInfo::ixoLookup(const QString& typ, const QString& fw, const char* keyAttr, int32_t key, const char* resultAttr)
{
    const Db db = openDb(m_doc.get());
    const std::string k = std::to_string(key);
    const std::optional<QString> r = db.inIxoTables(utf8(typ), utf8(fw), [&](xmlNodePtr table) {
        return firstOf(table, "IxoLIdx", [&](xmlNodePtr row) -> std::optional<QString> {
            if (!attrEquals(row, keyAttr, k))
                return std::nullopt;
            return Attr(row, resultAttr).value();
        });
    });
    if (!r || r->isEmpty())
        return -1;
    return vb::CLng(vb::Val(*r));
}

int32_t KyrDevInfo::ixoTableValue(const QString& typ, const QString& fw, const char* attr)
{
    const Db db = openDb(m_doc.get());
    const std::optional<QString> r =
        db.inIxoTables(utf8(typ), utf8(fw), [&](xmlNodePtr table) { return Attr(table, attr).value(); });
    if (!r)
        return -1;
    return vb::CLng(vb::Val(*r));
}

int32_t KyrDevInfo::TransIxoGlobalIdx(const QString& typ, const QString& fw, int32_t glob)
{
    return ixoLookup(typ, fw, "global", glob, "idx");
}

int32_t KyrDevInfo::TransIxoIdxGlobal(const QString& typ, const QString& fw, int32_t idx)
{
    return ixoLookup(typ, fw, "idx", idx, "global");
}

int32_t KyrDevInfo::TransIxoGlobalSpec(const QString& typ, const QString& fw, int32_t glob)
{
    return ixoLookup(typ, fw, "global", glob, "spec");
}

int32_t KyrDevInfo::TransIxoSpecGlobal(const QString& typ, const QString& fw, int32_t spec)
{
    return ixoLookup(typ, fw, "spec", spec, "global");
}

int32_t KyrDevInfo::TransIxoGetStart(const QString& typ, const QString& fw)
{
    return ixoTableValue(typ, fw, "start");
}

int32_t KyrDevInfo::TransIxoGetEnd(const QString& typ, const QString& fw)
{
    return ixoTableValue(typ, fw, "end");
}

int32_t KyrDevInfo::TransIxoGetEndDisplay(const QString& typ, const QString& fw)
{
    return ixoTableValue(typ, fw, "enddisplay");
}
