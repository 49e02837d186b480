#pragma once

// The device database: device types, their firmware ranges and setting value lists, device
// properties, keyed texts and the Ixo index tables, read from KyrDevInfo.xml.
//
// LoadData reads the file once into tables (devicetables.h); every lookup answers from them and
// compares the caller's texts in code, so a name with an apostrophe or markup in it is simply a
// name that is not found. Firmware versions compare as texts, character by character (1.10 sorts
// before 1.9), as the stored databases expect.

#include "interfaces/devicelookup.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

class ITextLookup;
struct FileReadError;

namespace devicedb {
struct Tables;
struct Device;
struct IxoTable;
} // namespace devicedb

class KyrDevInfo : public IDeviceLookup {
public:
    // The file version of the device database this program reads.
    static constexpr const char* ExpectedFileVersion = "1.2.5";
    // The shipped database is some 100 KB; no real one comes near this size. A larger file is
    // refused unread (like a damaged one: the tables stay empty).
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

    KyrDevInfo();
    ~KyrDevInfo() override;
    KyrDevInfo(const KyrDevInfo&) = delete;
    KyrDevInfo& operator=(const KyrDevInfo&) = delete;

    int32_t TransIxoGlobalSpec(const QString& typ, const QString& fw, int32_t glob) override;
    int32_t TransIxoSpecGlobal(const QString& typ, const QString& fw, int32_t spec) override;
    int32_t TransIxoGetStart(const QString& typ, const QString& fw) override;
    int32_t TransIxoGetEnd(const QString& typ, const QString& fw) override;
    int32_t TransIxoGetEndDisplay(const QString& typ, const QString& fw) override;
    QString Translate(const QString& typ, const QString& old) override;
    QString getLongTypeStr(const QString& name, const QString& fw) override;
    QString getMaxFW(const QString& nam) override;
    QString getMinFW(const QString& name2) override;
    // Loads the database; a file that cannot be used leaves empty tables (lookups find nothing)
    // and is told in a box titled with the program's name that names the file and the cause.
    void LoadData(const QString& name) override;
    // The same without the box: false, and *reason why the file cannot be used (a refusal before
    // parsing in the language of texts, English without).
    // A file not read at all (missing, not a regular file, far too large) also gives its refusal
    // in *unread.
    bool load(const QString& name, ITextLookup* texts, QString* reason, FileReadError* unread = nullptr);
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
    // Moves on each load and on each SetTUVersion that fixes another version or releases one.
    quint64 answersRevision() const override { return m_answersRevision; }
    QStringList GetSupportedIxoVersions() override;
    int32_t TransIxoGlobalIdx(const QString& typ, const QString& fw, int32_t glob) override;
    int32_t TransIxoIdxGlobal(const QString& typ, const QString& fw, int32_t idx) override;

    // The firmware version that selects a device's range, and whether SetTUVersion fixed it.
    QString selectedVersion() const { return QString::fromStdString(m_version); }
    bool isVersionFixed() const { return m_fixedVersion; }

private:
    const devicedb::Tables& tables() const;
    const devicedb::Device* normalizeDevName(const QString& text, QString* deviceName = nullptr);
    const QStringList& deviceList() const;

    std::unique_ptr<devicedb::Tables> m_tables;  // none until the first LoadData
    // What normalizeDevName found for the last name it was given (in the tables loaded now).
    struct NameAnswer {
        QString text;
        const devicedb::Device* device = nullptr;
        std::string version;  // the version the name selects while none is fixed
        QString deviceName;
    };
    std::optional<NameAnswer> m_lastName;
    std::string m_version;                  // selected firmware version (UTF-8)
    bool m_fixedVersion = false;
    quint64 m_answersRevision = 0;
};
