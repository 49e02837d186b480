#pragma once

// A memo in front of the device database for the data layer's poll step.
//
// Every poll evaluates a full cycle: the identification and the setting values of the reported
// settings and the switch positions are looked up again, although they depend only on the device
// name, the setting, the index and the firmware version that selects the device's range. The
// database answers each of them by walking its document, so the memo keeps those answers.
//
// It only answers from memory while the firmware version is fixed (a non-empty SetTUVersion
// passed through it, as the firmware check does every cycle): then the database's lookups have
// no side effects and their answers depend on the version alone. A different version, the empty
// version or another database clears it; until a version is fixed every call goes through.
// Everything else is passed through unchanged.

#include "interfaces/devicelookup.h"

#include <QHash>
#include <QString>

class LookupMemo final : public IDeviceLookup {
public:
    // The database behind the memo; a different one clears the memory.
    void setTarget(IDeviceLookup* target);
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
    QString remembered(char kind, const QString& a, const QString& b, const QString& c, Fn lookup);
    void forget();

    IDeviceLookup* m_target = nullptr;
    QString m_version;  // the fixed version the memory belongs to; empty: nothing is kept
    QHash<QString, QString> m_answers;
};
