#pragma once

// A memo in front of the device database for the data layer's poll step.
//
// Every poll evaluates a full cycle: the identification and the setting values of the reported
// settings and the switch positions are looked up again, although they depend only on the device
// name, the setting, the index and the firmware version that selects the device's range. The
// database answers each of them by walking its document, so the memo keeps those answers.
//
// The database is shared: other components fix another version or release it between two polls,
// and while no version is fixed each device-name lookup moves the selected version. So an answer
// that depends on the version is given from memory only while the database, asked at that very
// moment, has exactly the version fixed that the answer was taken under; then its lookup would
// neither change anything nor answer differently. Otherwise the lookup goes to the database.
// The keyed texts and the device name of a type key depend on the document alone and are kept
// until another database or another document is loaded through the memo. Without a way to ask
// the database for its fixed version everything is passed through.
#include "interfaces/devicelookup.h"

#include <QHash>
#include <QString>
#include <functional>

class LookupMemo final : public IDeviceLookup {
public:
    // The version the database has fixed at this moment, or the empty text while none is fixed.
    using FixedVersion = std::function<QString()>;

    // The database behind the memo and how to ask it for its fixed version; a different database
    // clears the memory.
    void setTarget(IDeviceLookup* target, FixedVersion fixedVersion = {});
    IDeviceLookup* target() const { return m_target; }

    int32_t TransIxoGlobalSpec(const QString& typ, const QString& fw, int32_t glob) override;
    int32_t TransIxoSpecGlobal(const QString& typ, const QString& fw, int32_t spec) override;
    int32_t TransIxoGetStart(const QString& typ, const QString& fw) override;
    int32_t TransIxoGetEnd(const QString& typ, const QString& fw) override;
    int32_t TransIxoGetEndDisplay(const QString& typ, const QString& fw) override;
    QString Translate(const QString& typ, const QString& old) override;
    QString getLongTypeStr(const QString& name, const QString& fw) override;
    QString getMaxFW(const QString& nam) override;
    QString getMinFW(const QString& name2) override;
    void LoadData(const QString& name) override;
    QStringList GetDevices() override;
    QString GetXMLDevices() override;
    QString GetDevTypeStr(const QString& hwtyp) override;
    QString GetDevHWTypeStr(const QString& typ) override;
    QString GetDevParam(const QString& typ, const QString& name) override;
    bool DevExists(const QString& typ) override;
    QString GetType(const QString& typ, const QString& name) override;
    bool CheckParamFWVersion(const QString& typ, const QString& fw) override;
    QString GetFileVersion() override;
    QString GetMinVersion(const QString& typ) override;
    QString GetMaxVersion(const QString& typ) override;
    QString GetMin(const QString& typ2, const QString& name) override;
    QString GetMax(const QString& typ2, const QString& name) override;
    QString GetFixValue(const QString& typ2, const QString& name) override;
    QString GetValue(const QString& typ2, const QString& name, const QString& index) override;
    QString GetIndex(const QString& typ2, const QString& name, const QString& value) override;
    QString GetDepends(const QString& typ2, const QString& name) override;
    QString GetUnit(const QString& typ2, const QString& name) override;
    int32_t SetTUVersion(const QString& vers) override;
    QStringList GetSupportedIxoVersions() override;
    int32_t TransIxoGlobalIdx(const QString& typ, const QString& fw, int32_t glob) override;
    int32_t TransIxoIdxGlobal(const QString& typ, const QString& fw, int32_t idx) override;

private:
    template <typename Fn>
    QString remembered(char kind, bool byVersion, const QString& a, const QString& b, const QString& c, Fn lookup);
    void forget();

    IDeviceLookup* m_target = nullptr;
    FixedVersion m_fixedVersion;
    QString m_version;                        // the fixed version m_byVersion was taken under
    QHash<QString, QString> m_byVersion;      // answers that depend on the selected version
    QHash<QString, QString> m_byDocument;     // answers that depend on the document alone
};
