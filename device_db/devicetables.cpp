/*
 * Walks a parsed libxml2 KyrDevices tree into the plain Tables structs. Tables::read hands the
 * root to readTables, which visits each kind of top-level element. DEVICE elements go to
 * readDevice, their Parameter children to readRange, and each child of those to readSetting;
 * IxoLIdxDesc elements go to readIxoTable. Every attribute is fetched through attr as a UTF-8 key
 * plus a QString, and the first-wins rules come from keepFirst and try_emplace. A bound that does
 * not read as a finite number throws UnreadableNumber from deep inside readRange; read catches it
 * and returns empty tables that carry only the reason.
 */
#include "device_db/devicetables.h"

#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace devicedb {

namespace {

// Declared ahead so that Tables::read, which sits outside this anonymous namespace, can call it;
// the body follows read.
Tables readTables(xmlNodePtr root);

// Compares the name byte for byte and is case-sensitive; a node without a name never matches.
bool isElement(xmlNodePtr n, const char* name)
{
    return n->type == XML_ELEMENT_NODE && n->name && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// Visits only direct children, in document order, so an element of that name nested deeper is not
// reached.
template <class F>
void forEach(xmlNodePtr parent, const char* name, F&& f)
{
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (isElement(c, name))
            f(c);
}

// The element's attribute of that name (without a namespace); absent when it has none.
OptText attr(xmlNodePtr element, const char* name)
{
    for (xmlAttrPtr a = element->properties; a; a = a->next) {
        // A namespaced attribute is skipped even when its local name matches, so only the plain
        // attribute answers.
        if (a->ns || !a->name || std::strcmp(reinterpret_cast<const char*>(a->name), name) != 0)
            continue;
        const QByteArray value = xml::attrValueUtf8(a);
        // The key and the text are built from the same bytes, so they always spell the same value.
        return Text{std::string(value.constData(), static_cast<size_t>(value.size())), QString::fromUtf8(value)};
    }
    return std::nullopt;
}

// Fills the slot only while it is empty. For <Ir value="1"/> followed by <Ir value="2" typ="x"/>,
// value stays "1" and typ becomes "x".
void keepFirst(OptText& slot, xmlNodePtr element, const char* name)
{
    if (!slot)
        slot = attr(element, name);
}

// Joins one element below a Parameter into the setting of its name.
void readSetting(Setting& setting, xmlNodePtr element)
{
    keepFirst(setting.typ, element, "typ");
    keepFirst(setting.value, element, "value");
    keepFirst(setting.calcabs, element, "calcabs");
    keepFirst(setting.einheit, element, "einheit");
    // Several indexlists of one setting merge their index maps, while the bounds come from the
    // first list that carries each one.
    forEach(element, "indexlist", [&](xmlNodePtr list) {
        keepFirst(setting.listMin, list, "min");
        keepFirst(setting.listMax, list, "max");
        forEach(list, "index", [&](xmlNodePtr index) {
            const OptText idx = attr(index, "idx");
            const OptText value = attr(index, "value");
            // An index without both attributes enters neither map, so the two maps stay mirror
            // images.
            if (!idx || !value)
                return;
            // A duplicate idx or value keeps its first mapping in each direction.
            setting.valueOfIndex.try_emplace(idx->key, value->text);
            setting.indexOfValue.try_emplace(value->key, idx->text);
        });
    });
}

// A number of the document that does not read; it ends the reading of the whole document.
struct UnreadableNumber {
    QString description;
};

// Whether a bound spells a value that is no number (NaN) or has no end (infinity), as a program
// writing floating-point numbers may put them: such a bound compares with no index.
bool spellsNonFinite(const QString& text)
{
    // Whitespace, a sign and case are dropped before comparing, so " -Inf " becomes "inf" and
    // counts as non-finite.
    QString t = text.simplified().remove(QLatin1Char(' ')).toLower();
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        t.remove(0, 1);
    return t == QLatin1String("nan") || t == QLatin1String("inf") || t == QLatin1String("infinity");
}

// The bound of an index list as a number. A text whose leading number lies beyond the double
// range (or hex and octal beyond 64 bits), or that spells NaN or infinity, cannot be held: the
// database is refused.
double boundNumber(const Text& text, const std::vector<xmlNodePtr>& lists, const char* attrName)
{
    double number = 0;
    const bool nonFinite = spellsNonFinite(text.text);
    // A text that fails to read and one that reads as infinite both fall through to the refusal.
    if (!nonFinite && vb::tryVal(text.text, &number) && std::isfinite(number))
        return number;
    // The line is that of the first collected list whose attribute has this exact text; it stays 0
    // where none matches.
    long line = 0;
    for (xmlNodePtr list : lists)
        if (const OptText a = attr(list, attrName); a && a->key == text.key) {
            line = xmlGetLineNo(list);
            break;
        }
    // Only the first 40 characters of the text go into the message, which keeps it short for a
    // long attribute.
    throw UnreadableNumber{(nonFinite ? QStringLiteral("line %1: the bound \"%2\" in attribute %3 of an indexlist is not a number")
                                      : QStringLiteral("line %1: the number \"%2\" in attribute %3 of an indexlist is too large"))
                               .arg(line)
                               .arg(text.text.left(40), QString::fromLatin1(attrName))};
}

// The bounds of the index lists as numbers, once every element of the range is read.
void readBounds(Range& range, const std::vector<xmlNodePtr>& lists)
{
    // Runs after every child has been merged, because keepFirst may take a bound from any
    // indexlist of the range.
    for (auto& [name, setting] : range.settings) {
        if (setting.listMin)
            setting.listMinNumber = boundNumber(*setting.listMin, lists, "min");
        if (setting.listMax)
            setting.listMaxNumber = boundNumber(*setting.listMax, lists, "max");
    }
}

Range readRange(xmlNodePtr parameter)
{
    Range range;
    range.nr = attr(parameter, "nr");
    range.min = attr(parameter, "min");
    range.max = attr(parameter, "max");
    std::vector<xmlNodePtr> lists;  // for the line of a bound that does not read
    for (xmlNodePtr c = parameter->children; c; c = c->next) {
        // Text and comment nodes are skipped; every element, PARAM included, becomes a setting
        // keyed by its name.
        if (c->type != XML_ELEMENT_NODE || !c->name)
            continue;
        const char* name = reinterpret_cast<const char*>(c->name);
        // operator[] creates the setting on first sight, so later elements of the same name merge
        // into it.
        readSetting(range.settings[name], c);
        forEach(c, "indexlist", [&](xmlNodePtr list) { lists.push_back(list); });
        if (std::strcmp(name, "PARAM") == 0) {
            const OptText paramName = attr(c, "name");
            const OptText value = attr(c, "value");
            if (paramName && value)
                range.params.try_emplace(paramName->key, value->text);
        }
    }
    readBounds(range, lists);
    return range;
}

// A multi-range display name is built as name, "  V", min, "-V", max; ABC with 001 and 002 gives
// "ABC  V001-V002".
const QString kDisplaySeparator = QStringLiteral("  V");
const QString kRangeSeparator = QStringLiteral("-V");
const QString kUnknown = QStringLiteral("unknown");

// Adds one DEVICE element's display names to the device list: the plain name for a device with
// one range, one name per range otherwise; a device without ranges is not listed.
void listDevice(Tables& t, const OptText& name, const std::vector<xmlNodePtr>& ranges)
{
    // After the first error no later device is added. A device without Parameter ranges is skipped
    // even when it has no name.
    if (ranges.empty() || t.deviceListError)
        return;
    if (!name) {
        t.deviceListError = QStringLiteral("A device of the device database has no name");
        return;
    }
    if (ranges.size() == 1) {
        // A single-range device named "unknown" is left off the list but is still stored by
        // readDevice.
        if (name->text != kUnknown)
            t.deviceList.append(name->text);
        return;
    }
    for (xmlNodePtr p : ranges) {
        const OptText min = attr(p, "min");
        const OptText max = attr(p, "max");
        // Entries already appended for earlier ranges of this device remain in the list.
        if (!min || !max) {
            t.deviceListError = QStringLiteral("Device %1 of the device database has a range without min or max").arg(name->text);
            return;
        }
        t.deviceList.append(name->text + kDisplaySeparator + min->text + kRangeSeparator + max->text);
    }
}

void readDevice(Tables& t, xmlNodePtr element)
{
    const OptText name = attr(element, "name");
    const OptText typ = attr(element, "typ");
    std::vector<xmlNodePtr> ranges;
    forEach(element, "Parameter", [&](xmlNodePtr p) { ranges.push_back(p); });
    listDevice(t, name, ranges);
    // A nameless device has already been reported by listDevice; it is stored in no table.
    if (!name)
        return;  // no lookup finds it
    if (typ)
        t.deviceOfType.try_emplace(typ->key, name->text);

    // DEVICE elements that share a name merge into one Device, and their ranges are appended in
    // document order.
    Device& device = t.devices[name->key];
    if (!device.typ)
        device.typ = typ;
    for (xmlNodePtr p : ranges) {
        Range range = readRange(p);
        // Only range "1" fills the first-range bounds, and each bound comes from the first such
        // range that carries it.
        if (range.isNr("1")) {
            if (!device.firstRangeMin)
                device.firstRangeMin = range.min;
            if (!device.firstRangeMax)
                device.firstRangeMax = range.max;
        }
        if (range.isNr("2"))
            device.hasSecondRange = true;
        device.ranges.push_back(std::move(range));
    }
    // Only PARAM elements directly under DEVICE count here; those inside a Parameter were read
    // into that range's params.
    forEach(element, "PARAM", [&](xmlNodePtr p) {
        const OptText paramName = attr(p, "name");
        if (!paramName)
            return;
        DeviceParams& params = device.params[paramName->key];
        OptText min = attr(p, "min");
        // One entry with min marks the whole name as limited, even when that entry has no value
        // and so is not kept.
        if (min)
            params.limited = true;
        if (OptText value = attr(p, "value"))
            params.withValue.push_back({std::move(min), attr(p, "max"), value->text});
    });
}

void readIxoTable(Tables& t, xmlNodePtr element)
{
    const OptText name = attr(element, "name");
    // A nameless table could never be looked up, so it is dropped.
    if (!name)
        return;  // no lookup finds it
    IxoTable table;
    table.min = attr(element, "min");
    table.max = attr(element, "max");
    table.start = attr(element, "start");
    table.end = attr(element, "end");
    table.enddisplay = attr(element, "enddisplay");
    forEach(element, "IxoLIdx", [&](xmlNodePtr row) {
        const OptText global = attr(row, "global");
        const OptText idx = attr(row, "idx");
        const OptText spec = attr(row, "spec");
        if (global && idx) {
            table.idxOfGlobal.try_emplace(global->key, idx->text);
            table.globalOfIdx.try_emplace(idx->key, global->text);
        }
        if (global && spec) {
            table.specOfGlobal.try_emplace(global->key, spec->text);
            table.globalOfSpec.try_emplace(spec->key, global->text);
        }
    });
    // Tables of one name stay in document order, and each keeps its own version range for the
    // lookup to pick.
    t.ixoTables[name->key].push_back(std::move(table));
}

} // namespace

Tables Tables::read(xmlNodePtr root)
{
    // The throw abandons the half-built tables, so a refused document never yields partial
    // answers.
    try {
        return readTables(root);
    } catch (const UnreadableNumber& e) {
        Tables refused;
        refused.readError = e.description;
        return refused;
    }
}

namespace {

Tables readTables(xmlNodePtr root)
{
    Tables t;
    // A null root, as from a file that did not load, gives empty tables without any readError.
    if (!root || !isElement(root, "KyrDevices"))
        return t;
    if (OptText v = attr(root, "fileversion"))
        t.fileVersion = v->text;

    forEach(root, "DEVICE", [&](xmlNodePtr d) { readDevice(t, d); });
    forEach(root, "DefaultDEVICE", [&](xmlNodePtr d) {
        // Parameter ranges of every DefaultDEVICE element are collected into one list, in document
        // order.
        forEach(d, "Parameter", [&](xmlNodePtr p) { t.defaultRanges.push_back(readRange(p)); });
    });
    forEach(root, "BG", [&](xmlNodePtr bg) {
        const OptText size = attr(bg, "size");
        if (!size)
            return;
        // BG elements of one size merge, and each version comes from the first BG that carries it.
        Frame& frame = t.frames[size->key];
        keepFirst(frame.minversion, bg, "minversion");
        keepFirst(frame.maxversion, bg, "maxversion");
    });
    forEach(root, "KyrTranslate", [&](xmlNodePtr k) {
        forEach(k, "Translate", [&](xmlNodePtr tr) {
            const OptText type = attr(tr, "type");
            const OptText old = attr(tr, "old");
            OptText renamed = attr(tr, "new");
            if (!type || !old || !renamed)
                return;
            // The name table takes its copy before the next line moves the text into the general
            // table; reversing the two would copy a moved-from value.
            if (type->key == "name")
                t.nameTranslations.try_emplace(old->key, *renamed);
            t.translations[type->key].try_emplace(old->key, std::move(*renamed));
        });
    });
    forEach(root, "IxoTranslate", [&](xmlNodePtr x) { forEach(x, "IxoLIdxDesc", [&](xmlNodePtr d) { readIxoTable(t, d); }); });
    forEach(root, "SupportedIxoVersions", [&](xmlNodePtr s) {
        forEach(s, "IxoVersion", [&](xmlNodePtr v) {
            // After the first incomplete entry, later versions are ignored; the partial list stays
            // but is answered with the error.
            if (t.ixoVersionsError)
                return;
            const OptText version = attr(v, "version");
            const OptText date = attr(v, "versdate");
            if (!version || !date) {
                t.ixoVersionsError = QStringLiteral("An Ixo version of the device database lacks its version or date");
                return;
            }
            // Version 1.2 with date d is stored as "1.2;d".
            t.ixoVersions.append(version->text + QLatin1Char(';') + date->text);
        });
    });
    return t;
}

} // namespace

} // namespace devicedb
