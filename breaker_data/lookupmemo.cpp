/*
 * Puts a memory in front of a device lookup: six keyed lookups go through remembered, while every
 * other call passes straight to the target. Answers are held in two hashes, one for answers that
 * depend on the selected version, tied to the version they were taken under, and one for answers
 * that depend on the document alone. setTarget has to come first, since every call with no target
 * throws the object-variable-not-set error. Changing the target or loading a document through the
 * memo empties both hashes.
 */
#include "breaker_data/lookupmemo.h"

#include "platform/vb.h"

namespace {

// Bounds the memory should a caller walk through many devices or indices.
constexpr int kMaxAnswers = 4096;

// Every call goes through here, so a memo without a target throws instead of dereferencing null.
IDeviceLookup& db(IDeviceLookup* target)
{
    if (!target)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *target;
}

} // namespace

void LookupMemo::setTarget(IDeviceLookup* target, FixedVersion fixedVersion)
{
    // The version accessor is replaced on every call, but the remembered answers are dropped only
    // when the database itself changes.
    m_fixedVersion = std::move(fixedVersion);
    if (target != m_target) {
        m_target = target;
        forget();
    }
}

void LookupMemo::forget()
{
    // Clearing m_version too means the next version-dependent lookup starts a fresh set under
    // whatever version is fixed then.
    m_version.clear();
    m_byVersion.clear();
    m_byDocument.clear();
}

template <typename Fn>
QString LookupMemo::remembered(char kind, bool byVersion, const QString& a, const QString& b, const QString& c, Fn lookup)
{
    // With no way to ask for the fixed version, nothing is stored and every answer comes from the
    // database.
    if (!m_fixedVersion)
        return lookup();
    if (byVersion) {
        // This is asked on each call because other components may fix another version between two
        // polls.
        const QString fixed = m_fixedVersion();
        if (fixed.isEmpty())
            return lookup();  // the lookup may move the selected version: the database does it
        // A different fixed version drops the old version's answers; for example, after a switch
        // from version A to B, only answers taken under B are kept.
        if (fixed != m_version) {
            m_byVersion.clear();
            m_version = fixed;
        }
    }
    // Document-only answers skip the version check entirely and stay until forget.
    QHash<QString, QString>& answers = byVersion ? m_byVersion : m_byDocument;
    // Unit separators keep the parts apart; database texts do not contain them.
    const QString key = QLatin1Char(kind) + a + QChar(0x1F) + b + QChar(0x1F) + c;
    const auto it = answers.constFind(key);
    if (it != answers.constEnd())
        return *it;
    const QString answer = lookup();  // a failing lookup throws and is not remembered
    // The 4096th new answer empties the hash before it is stored.
    if (answers.size() >= kMaxAnswers)
        answers.clear();
    answers.insert(key, answer);
    return answer;
}

int32_t LookupMemo::SetTUVersion(const QString& vers)
{
    // This is not remembered and clears nothing; a changed version is caught by the fixed-version
    // check on the next lookup.
    return db(m_target).SetTUVersion(vers);
}

void LookupMemo::LoadData(const QString& name)
{
    // The memory is cleared only after the load returns; if LoadData throws, the old answers stay.
    db(m_target).LoadData(name);
    forget();
}

QString LookupMemo::GetDevTypeStr(const QString& hwtyp)
{
    // The letter 't' marks an answer kept per document, whatever version is fixed.
    return remembered('t', false, hwtyp, {}, {}, [&] { return db(m_target).GetDevTypeStr(hwtyp); });
}

QString LookupMemo::GetDevParam(const QString& typ, const QString& name)
{
    // The letter 'p' marks an answer kept only under the fixed version it was taken with.
    return remembered('p', true, typ, name, {}, [&] { return db(m_target).GetDevParam(typ, name); });
}

QString LookupMemo::GetType(const QString& typ, const QString& name)
{
    return remembered('y', true, typ, name, {}, [&] { return db(m_target).GetType(typ, name); });
}

QString LookupMemo::GetMinVersion(const QString& typ)
{
    return remembered('n', false, typ, {}, {}, [&] { return db(m_target).GetMinVersion(typ); });
}

QString LookupMemo::GetMaxVersion(const QString& typ)
{
    return remembered('x', false, typ, {}, {}, [&] { return db(m_target).GetMaxVersion(typ); });
}

QString LookupMemo::GetValue(const QString& typ2, const QString& name, const QString& index)
{
    // This is the only lookup that uses all three key parts.
    return remembered('v', true, typ2, name, index, [&] { return db(m_target).GetValue(typ2, name, index); });
}

// Passed through.

int32_t LookupMemo::TransIxoGlobalSpec(const QString& typ, const QString& fw, int32_t glob)
{
    // These calls are never stored, so each one reaches the database and throws like the others
    // when no target is set.
    return db(m_target).TransIxoGlobalSpec(typ, fw, glob);
}

int32_t LookupMemo::TransIxoSpecGlobal(const QString& typ, const QString& fw, int32_t spec)
{
    return db(m_target).TransIxoSpecGlobal(typ, fw, spec);
}

int32_t LookupMemo::TransIxoGetStart(const QString& typ, const QString& fw)
{
    return db(m_target).TransIxoGetStart(typ, fw);
}

int32_t LookupMemo::TransIxoGetEnd(const QString& typ, const QString& fw)
{
    return db(m_target).TransIxoGetEnd(typ, fw);
}

int32_t LookupMemo::TransIxoGetEndDisplay(const QString& typ, const QString& fw)
{
    return db(m_target).TransIxoGetEndDisplay(typ, fw);
}

QString LookupMemo::Translate(const QString& typ, const QString& old)
{
    return db(m_target).Translate(typ, old);
}

QString LookupMemo::getLongTypeStr(const QString& name, const QString& fw)
{
    return db(m_target).getLongTypeStr(name, fw);
}

QString LookupMemo::getMaxFW(const QString& nam)
{
    return db(m_target).getMaxFW(nam);
}

QString LookupMemo::getMinFW(const QString& name2)
{
    return db(m_target).getMinFW(name2);
}

QStringList LookupMemo::GetDevices()
{
    return db(m_target).GetDevices();
}

QString LookupMemo::GetXMLDevices()
{
    return db(m_target).GetXMLDevices();
}

QString LookupMemo::GetDevHWTypeStr(const QString& typ)
{
    return db(m_target).GetDevHWTypeStr(typ);
}

bool LookupMemo::DevExists(const QString& typ)
{
    return db(m_target).DevExists(typ);
}

bool LookupMemo::CheckParamFWVersion(const QString& typ, const QString& fw)
{
    return db(m_target).CheckParamFWVersion(typ, fw);
}

QString LookupMemo::GetFileVersion()
{
    return db(m_target).GetFileVersion();
}

QString LookupMemo::GetMin(const QString& typ2, const QString& name)
{
    return db(m_target).GetMin(typ2, name);
}

QString LookupMemo::GetMax(const QString& typ2, const QString& name)
{
    return db(m_target).GetMax(typ2, name);
}

QString LookupMemo::GetFixValue(const QString& typ2, const QString& name)
{
    return db(m_target).GetFixValue(typ2, name);
}

QString LookupMemo::GetIndex(const QString& typ2, const QString& name, const QString& value)
{
    return db(m_target).GetIndex(typ2, name, value);
}

QString LookupMemo::GetDepends(const QString& typ2, const QString& name)
{
    return db(m_target).GetDepends(typ2, name);
}

QString LookupMemo::GetUnit(const QString& typ2, const QString& name)
{
    return db(m_target).GetUnit(typ2, name);
}

QStringList LookupMemo::GetSupportedIxoVersions()
{
    return db(m_target).GetSupportedIxoVersions();
}

int32_t LookupMemo::TransIxoGlobalIdx(const QString& typ, const QString& fw, int32_t glob)
{
    return db(m_target).TransIxoGlobalIdx(typ, fw, glob);
}

int32_t LookupMemo::TransIxoIdxGlobal(const QString& typ, const QString& fw, int32_t idx)
{
    return db(m_target).TransIxoIdxGlobal(typ, fw, idx);
}
