#include "device_db/kyrdevinfo.h"

#include "device_db/device_dblog.h"
#include "device_db/devicetables.h"
#include "platform/loadfailure.h"
#include "platform/messageservice.h"
#include "platform/readablefile.h"
#include "platform/regfunctions.h"
#include "platform/vb.h"
#include "platform/xmldocument.h"

#include <atomic>
#include <charconv>
#include <utility>
#include <string_view>

using devicedb::Device;
using devicedb::IxoTable;
using devicedb::OptText;
using devicedb::Range;
using devicedb::Setting;
using devicedb::StringMap;
using devicedb::Tables;

namespace {

constexpr std::string_view kDisplaySeparator = "  V";
constexpr std::string_view kRangeSeparator = "-V";

QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A caller's text as UTF-8, to compare with the tables; a short ASCII text needs no allocation.
class Utf8 {
public:
    explicit Utf8(const QString& text)
    {
        const qsizetype n = text.size();
        if (n <= kInline) {
            const QChar* c = text.constData();
            qsizetype i = 0;
            for (; i < n && c[i].unicode() < 0x80; ++i)
                m_inline[i] = static_cast<char>(c[i].unicode());
            if (i == n) {
                m_view = std::string_view(m_inline, static_cast<size_t>(n));
                return;
            }
        }
        m_other = text.toUtf8();
        m_view = std::string_view(m_other.constData(), static_cast<size_t>(m_other.size()));
    }
    Utf8(const Utf8&) = delete;
    Utf8& operator=(const Utf8&) = delete;

    std::string_view view() const { return m_view; }

private:
    static constexpr qsizetype kInline = 64;
    char m_inline[kInline];
    QByteArray m_other;
    std::string_view m_view;
};

std::string_view afterFirst(std::string_view text, std::string_view separator)
{
    const size_t at = text.find(separator);
    return at == std::string_view::npos ? text : text.substr(at + separator.size());
}

template <class T>
const T* find(const StringMap<T>& map, std::string_view key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

const QString* textOf(const OptText& t)
{
    return t ? &t->text : nullptr;
}

// The ranges of a device that the selected version picks: those that hold it, or range "1"
// while no version is selected.
bool selectedRange(const Range& range, std::string_view version)
{
    return range.holds(version) || (version.empty() && range.isNr("1"));
}

// The first answer of a setting in the device's selected ranges, in document order; for the
// index lists also from the default device. pick gives a pointer to the answer of one setting, or
// nullptr where it has none; the result is nullptr where no setting answers.
template <class Pick>
auto settingAnswer(const Tables& t, const Device* device, std::string_view version, std::string_view name, bool withDefault,
                   Pick&& pick) -> decltype(pick(std::declval<const Setting&>()))
{
    if (device) {
        for (const Range& range : device->ranges) {
            if (!selectedRange(range, version))
                continue;
            if (const Setting* s = find(range.settings, name))
                if (const auto answer = pick(*s))
                    return answer;
        }
    }
    if (withDefault) {
        for (const Range& range : t.defaultRanges)
            if (const Setting* s = find(range.settings, name))
                if (const auto answer = pick(*s))
                    return answer;
    }
    return nullptr;
}

QString settingText(const Tables& t, const Device* device, std::string_view version, const QString& name,
                    OptText Setting::*attr, bool withDefault)
{
    const Utf8 n(name);
    const QString* answer = settingAnswer(t, device, version, n.view(), withDefault, [&](const Setting& s) { return textOf(s.*attr); });
    return answer ? *answer : QString();
}

QString settingEntry(const Tables& t, const Device* device, std::string_view version, std::string_view name,
                     StringMap<QString> Setting::*list, std::string_view key)
{
    const QString* answer = settingAnswer(t, device, version, name, true, [&](const Setting& s) { return find(s.*list, key); });
    return answer ? *answer : QString();
}

// vb::Val of a caller's index: a plain whole number is read directly, anything else by Val.
double indexNumber(const QString& index)
{
    const qsizetype n = index.size();
    const QChar* c = index.constData();
    qsizetype i = n > 0 && (c[0] == QLatin1Char('-') || c[0] == QLatin1Char('+')) ? 1 : 0;
    if (n - i < 1 || n - i > 9)
        return vb::Val(index);
    int32_t v = 0;
    for (qsizetype k = i; k < n; ++k) {
        const char16_t u = c[k].unicode();
        if (u < '0' || u > '9')
            return vb::Val(index);
        v = v * 10 + (u - '0');
    }
    return c[0] == QLatin1Char('-') ? -double(v) : double(v);
}

// The Ixo tables of that name that hold fw, in document order, until f gives an answer.
template <class F>
const QString* inIxoTables(const Tables& t, const QString& typ, const QString& fw, F&& f)
{
    const Utf8 name(typ);
    const auto* tables = find(t.ixoTables, name.view());
    if (!tables)
        return nullptr;
    const Utf8 version(fw);
    for (const IxoTable& table : *tables) {
        if (!table.holds(version.view()))
            continue;
        if (const QString* answer = f(table))
            return answer;
    }
    return nullptr;
}

int32_t ixoLookup(const Tables& t, const QString& typ, const QString& fw, StringMap<QString> IxoTable::*rows, int32_t key)
{
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, key).ptr;
    const std::string_view k(buffer, static_cast<size_t>(end - buffer));
    const QString* r = inIxoTables(t, typ, fw, [&](const IxoTable& table) { return find(table.*rows, k); });
    if (!r || r->isEmpty())
        return -1;
    return vb::CLng(vb::Val(*r));
}

int32_t ixoTableValue(const Tables& t, const QString& typ, const QString& fw, OptText IxoTable::*attr)
{
    const QString* r = inIxoTables(t, typ, fw, [&](const IxoTable& table) { return textOf(table.*attr); });
    if (!r)
        return -1;
    return vb::CLng(vb::Val(*r));
}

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

namespace {
// Revisions are numbered across every database object, so that an answer kept for one object is
// never taken for another's that later lives at the same address.
quint64 nextAnswersRevision()
{
    static std::atomic<quint64> next{0};
    return ++next;
}
} // namespace

KyrDevInfo::KyrDevInfo() : m_answersRevision(nextAnswersRevision()) {}
KyrDevInfo::~KyrDevInfo() = default;

void KyrDevInfo::LoadData(const QString& name)
{
    QString reason;
    FileReadError unread;
    if (name.isEmpty() || load(name, nullptr, &reason, &unread))
        return;
    // A file not read at all is named by its refusal; otherwise the file, then the cause.
    const QString what = unread ? unread.text(readablefile::textObject()) : name + QStringLiteral("\r\n") + reason;
    MessageService::instance().MsgBox(QStringLiteral("The device database cannot be used; no device is known:\r\n") + what,
                                      vb::vbOKOnly | vb::vbCritical, ProgramTitle());
}

bool KyrDevInfo::load(const QString& name, ITextLookup* texts, QString* reason, FileReadError* unread)
{
    // The document is read once into the tables and then dropped. A file that does not load
    // leaves empty tables: lookups find nothing and raise nothing.
    // A document with a number the tables cannot hold is refused the same way, with the reason.
    XmlDocument doc;
    doc.setReadOnly(true);
    const bool loaded = doc.loadFile(name, MaxFileBytes);
    m_lastName.reset();
    m_tables = std::make_unique<Tables>(Tables::read(loaded ? doc.root() : nullptr));
    m_answersRevision = nextAnswersRevision();
    if (loaded && !m_tables->readError)
        return true;
    *reason = !loaded ? loadfailure::ReasonText(texts, doc) : *m_tables->readError;
    if (unread)
        *unread = doc.readError();
    qCWarning(lcDeviceDb) << "the device database" << name << "did not load:" << *reason;
    return false;
}

// Every lookup needs a loaded database; before the first LoadData that is an error for the caller.
const Tables& KyrDevInfo::tables() const
{
    if (!m_tables)
        throw vb::VbError(vb::ErrObjectVariableNotSet, QStringLiteral("The device database is not loaded"));
    return *m_tables;
}

QString KyrDevInfo::Translate(const QString& typ, const QString& old)
{
    const Tables& t = tables();
    const Utf8 type(typ);
    if (const StringMap<devicedb::Text>* renames = find(t.translations, type.view())) {
        const Utf8 o(old);
        if (const devicedb::Text* renamed = find(*renames, o.view()))
            return renamed->text;
    }
    return old;
}

// The device of a device or display name, after renaming. While the version is not fixed this
// selects the version: a display name's upper bound, or the upper bound of the device's range "1".
const Device* KyrDevInfo::normalizeDevName(const QString& text, QString* deviceName)
{
    const Tables& t = tables();
    // Callers ask about the same breaker over and over (several look-ups on every poll): the
    // answer for the last name is kept until another name or another database comes.
    if (!m_lastName || m_lastName->text != text) {
        const Utf8 u(text);
        const std::string_view s = u.view();
        const size_t at = s.find(kDisplaySeparator);
        const std::string_view given = at == std::string_view::npos ? s : s.substr(0, at);
        const devicedb::Text* renamed = find(t.nameTranslations, given);
        const std::string_view name = renamed ? std::string_view(renamed->key) : given;
        NameAnswer answer;
        answer.text = text;
        answer.device = find(t.devices, name);
        if (at != std::string_view::npos)
            answer.version = afterFirst(s.substr(at + kDisplaySeparator.size()), kRangeSeparator);
        else if (answer.device && answer.device->firstRangeMax)
            answer.version = answer.device->firstRangeMax->key;
        answer.deviceName = renamed ? renamed->text : fromUtf8(given);
        m_lastName = std::move(answer);
    }
    if (!m_fixedVersion)
        m_version = m_lastName->version;
    if (deviceName)
        *deviceName = m_lastName->deviceName;
    return m_lastName->device;
}

int32_t KyrDevInfo::SetTUVersion(const QString& vers)
{
    const bool fixed = !vers.isEmpty();
    std::string version(Utf8(vers).view());
    // While no version is fixed, each name selects its own; only a fixed one changes answers.
    if (fixed != m_fixedVersion || (fixed && version != m_version))
        m_answersRevision = nextAnswersRevision();
    m_fixedVersion = fixed;
    m_version = std::move(version);
    return 0;
}

const QStringList& KyrDevInfo::deviceList() const
{
    const Tables& t = tables();
    if (t.deviceListError)
        throw vb::VbError(vb::ErrObjectVariableNotSet, *t.deviceListError);
    return t.deviceList;
}

QStringList KyrDevInfo::GetDevices()
{
    return deviceList();
}

QString KyrDevInfo::GetXMLDevices()
{
    const QStringList& devices = deviceList();
    QString out = QStringLiteral("<Devices>\\n");
    int k = 0;
    for (const QString& entry : devices)
        out += QLatin1String("<dev id='") + QString::number(k++) + QLatin1String("' name='") + escapeAttribute(entry)
            + QLatin1String("'/>");
    out += QStringLiteral("\\n</Devices>\\n");
    return out;
}

QString KyrDevInfo::GetDevTypeStr(const QString& hwtyp)
{
    const Tables& t = tables();
    const Utf8 h(hwtyp);
    const QString* name = find(t.deviceOfType, h.view());
    return name ? *name : QString();
}

QString KyrDevInfo::GetDevHWTypeStr(const QString& typ)
{
    const Device* device = normalizeDevName(typ);
    return device && device->typ ? device->typ->text : QString();
}

bool KyrDevInfo::DevExists(const QString& typ)
{
    return normalizeDevName(typ) != nullptr;
}

bool KyrDevInfo::CheckParamFWVersion(const QString& typ, const QString& fw)
{
    const Device* device = normalizeDevName(typ);
    if (!device)
        return false;
    const Utf8 f(fw);
    for (const Range& range : device->ranges)
        if (range.holds(f.view()))
            return true;
    return false;
}

QString KyrDevInfo::GetFileVersion()
{
    return tables().fileVersion;
}

QString KyrDevInfo::GetMinVersion(const QString& typ)
{
    const Tables& t = tables();
    const Utf8 key(typ);
    const devicedb::Frame* frame = find(t.frames, key.view());
    return frame && frame->minversion ? frame->minversion->text : QString();
}

QString KyrDevInfo::GetMaxVersion(const QString& typ)
{
    const Tables& t = tables();
    const Utf8 key(typ);
    const devicedb::Frame* frame = find(t.frames, key.view());
    return frame && frame->maxversion ? frame->maxversion->text : QString();
}

QString KyrDevInfo::getLongTypeStr(const QString& name, const QString& fw)
{
    QString plain;
    const Device* device = normalizeDevName(name, &plain);
    if (!device || !device->hasSecondRange)
        return plain;
    const Utf8 f(fw);
    QString min, max;
    for (const Range& range : device->ranges) {
        if (range.holds(f.view())) {
            min = range.min->text;
            max = range.max->text;
            break;
        }
    }
    return plain + fromUtf8(kDisplaySeparator) + min + fromUtf8(kRangeSeparator) + max;
}

QString KyrDevInfo::getMaxFW(const QString& nam)
{
    {
        const Utf8 t(nam);
        const size_t at = t.view().find(kDisplaySeparator);
        if (at != std::string_view::npos) {
            const std::string_view v = afterFirst(t.view().substr(at + kDisplaySeparator.size()), kRangeSeparator);
            if (!v.empty())
                return fromUtf8(v);
        }
    }
    const Device* device = normalizeDevName(nam);
    return device && device->firstRangeMax ? device->firstRangeMax->text : QString();
}

QString KyrDevInfo::getMinFW(const QString& name2)
{
    {
        const Utf8 t(name2);
        const size_t at = t.view().find(kDisplaySeparator);
        if (at != std::string_view::npos) {
            std::string_view v = t.view().substr(at + kDisplaySeparator.size());
            if (const size_t dash = v.find('-'); dash != std::string_view::npos)
                v = v.substr(0, dash);
            if (!v.empty())
                return fromUtf8(v);
        }
    }
    const Device* device = normalizeDevName(name2);
    return device && device->firstRangeMin ? device->firstRangeMin->text : QString();
}

QString KyrDevInfo::GetDevParam(const QString& typ, const QString& name)
{
    const Device* device = normalizeDevName(typ);
    if (!device)
        return QString();
    const Utf8 n(name);
    const std::string_view version = m_version;

    // A property of the range that holds the selected version comes first.
    for (const Range& range : device->ranges)
        if (range.holds(version))
            if (const QString* value = find(range.params, n.view()))
                return *value;

    // Device-level properties, limited to firmware ranges where they carry min.
    const devicedb::DeviceParams* params = find(device->params, n.view());
    if (!params)
        return QString();
    for (const devicedb::DeviceParams::Entry& entry : params->withValue)
        if (!params->limited || devicedb::holds(entry.min, entry.max, version))
            return entry.value;
    return QString();
}

QString KyrDevInfo::GetType(const QString& typ, const QString& name)
{
    const Device* device = normalizeDevName(typ);
    return settingText(tables(), device, m_version, name, &Setting::typ, false);
}

QString KyrDevInfo::GetMin(const QString& typ2, const QString& name)
{
    const Device* device = normalizeDevName(typ2);
    return settingText(tables(), device, m_version, name, &Setting::listMin, true);
}

QString KyrDevInfo::GetMax(const QString& typ2, const QString& name)
{
    const Device* device = normalizeDevName(typ2);
    return settingText(tables(), device, m_version, name, &Setting::listMax, true);
}

QString KyrDevInfo::GetFixValue(const QString& typ2, const QString& name)
{
    const Device* device = normalizeDevName(typ2);
    return settingText(tables(), device, m_version, name, &Setting::value, false);
}

QString KyrDevInfo::GetIndex(const QString& typ2, const QString& name, const QString& value)
{
    const Device* device = normalizeDevName(typ2);
    const Utf8 n(name);
    const Utf8 v(value);
    return settingEntry(tables(), device, m_version, n.view(), &Setting::indexOfValue, v.view());
}

QString KyrDevInfo::GetDepends(const QString& typ2, const QString& name)
{
    const Device* device = normalizeDevName(typ2);
    return settingText(tables(), device, m_version, name, &Setting::calcabs, false);
}

QString KyrDevInfo::GetUnit(const QString& typ2, const QString& name)
{
    const Device* device = normalizeDevName(typ2);
    return settingText(tables(), device, m_version, name, &Setting::einheit, false);
}

// The bounds come from the same range as the value: the device name is normalised once, so a
// display name answers from its own range.
QString KyrDevInfo::GetValue(const QString& typ2, const QString& name, const QString& index)
{
    const Device* device = normalizeDevName(typ2);
    const Tables& t = tables();
    const Utf8 n(name);
    const std::string_view version = m_version;
    // Both bounds in one pass: each is the first one any selected setting carries.
    const double* maxNumber = nullptr;
    const double* minNumber = nullptr;
    settingAnswer(t, device, version, n.view(), true, [&](const Setting& s) -> const Setting* {
        if (!maxNumber && s.listMax)
            maxNumber = &s.listMaxNumber;
        if (!minNumber && s.listMin)
            minNumber = &s.listMinNumber;
        return maxNumber && minNumber ? &s : nullptr;
    });
    const int upper = vb::CInt(maxNumber ? *maxNumber : 0.0);
    const int lower = vb::CInt(minNumber ? *minNumber : 0.0);
    const double v = indexNumber(index);
    if (v > upper || v < lower)
        return QStringLiteral("undef");
    const Utf8 i(index);
    return settingEntry(t, device, version, n.view(), &Setting::valueOfIndex, i.view());
}

QStringList KyrDevInfo::GetSupportedIxoVersions()
{
    const Tables& t = tables();
    if (t.ixoVersionsError)
        throw vb::VbError(vb::ErrObjectVariableNotSet, *t.ixoVersionsError);
    return t.ixoVersions;
}

int32_t KyrDevInfo::TransIxoGlobalIdx(const QString& typ, const QString& fw, int32_t glob)
{
    return ixoLookup(tables(), typ, fw, &IxoTable::idxOfGlobal, glob);
}

int32_t KyrDevInfo::TransIxoIdxGlobal(const QString& typ, const QString& fw, int32_t idx)
{
    return ixoLookup(tables(), typ, fw, &IxoTable::globalOfIdx, idx);
}

int32_t KyrDevInfo::TransIxoGlobalSpec(const QString& typ, const QString& fw, int32_t glob)
{
    return ixoLookup(tables(), typ, fw, &IxoTable::specOfGlobal, glob);
}

int32_t KyrDevInfo::TransIxoSpecGlobal(const QString& typ, const QString& fw, int32_t spec)
{
    return ixoLookup(tables(), typ, fw, &IxoTable::globalOfSpec, spec);
}

int32_t KyrDevInfo::TransIxoGetStart(const QString& typ, const QString& fw)
{
    return ixoTableValue(tables(), typ, fw, &IxoTable::start);
}

int32_t KyrDevInfo::TransIxoGetEnd(const QString& typ, const QString& fw)
{
    return ixoTableValue(tables(), typ, fw, &IxoTable::end);
}

int32_t KyrDevInfo::TransIxoGetEndDisplay(const QString& typ, const QString& fw)
{
    return ixoTableValue(tables(), typ, fw, &IxoTable::enddisplay);
}
