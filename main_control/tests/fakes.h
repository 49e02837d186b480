#pragma once

// Fakes for the main control's tests: a text object answering "K<n>" and both data layers with
// records the test sets and events the test raises.

#include "breaker_data/cdatalayer.h"
#include "platform/clock.h"
#include "interfaces/ixodatalayer.h"
#include "interfaces/textlookup.h"
#include "platform/registry.h"
#include "platform/vb.h"
#include "testsupport/nulldevicelookup.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace maincontroltest {

// Points the store's machine settings at a new file of their own whose QTV_Konf, under each of
// the keys, names a small export configuration, so that the control's export set-up loads one.
// The program only reads the machine settings: the values are written through the user hive
// pointed at that file for the time.
inline void setExportConfiguration(const QStringList& keys = {QStringLiteral("Filename8")})
{
    static QTemporaryDir folder;
    static int made = 0;
    const QString machine = folder.filePath(QStringLiteral("machine-%1.ini").arg(++made));
    const QString config = folder.filePath(QStringLiteral("export.xml"));
    QFile cfg(config);
    if (cfg.open(QIODevice::WriteOnly))
        cfg.write("<zandrix><export><norm value=\"IEC\" path=\".\" filename=\"book.xlsx\"/></export></zandrix>");
    RegistryStore& reg = RegistryStore::instance();
    const QString classes = reg.file(HKEY_CLASSES_ROOT_IDX);
    const QString user = reg.file(HKEY_CURRENT_USER_IDX);
    reg.setFiles(classes, machine, machine);
    for (const QString& key : keys) {
        reg.createKey(HKEY_CURRENT_USER_IDX, key);
        reg.writeString(HKEY_CURRENT_USER_IDX, key, QStringLiteral("QTV_Konf"), config);
    }
    reg.setFiles(classes, user, machine);
}

// Settings in a temporary folder with an export configuration set (setExportConfiguration); the
// store's files are restored at the end. Declare it before the control.
class ExportSettings {
public:
    explicit ExportSettings(const QStringList& keys = {QStringLiteral("Filename8")})
    {
        RegistryStore& reg = RegistryStore::instance();
        for (int h = 0; h < 3; ++h)
            m_old[h] = reg.file(h);
        reg.setFiles(m_dir.filePath(QStringLiteral("hkcr.ini")), m_dir.filePath(QStringLiteral("hkcu.ini")), m_old[2]);
        setExportConfiguration(keys);
    }
    ~ExportSettings() { RegistryStore::instance().setFiles(m_old[0], m_old[1], m_old[2]); }
    ExportSettings(const ExportSettings&) = delete;
    ExportSettings& operator=(const ExportSettings&) = delete;

private:
    QTemporaryDir m_dir;
    QString m_old[3];
};

class FakeTexts : public ITextLookup {
public:
    QString GetResourceText(const QString& objectName, int number) override
    {
        if (objectName == QLatin1String("KyrIxoControl"))
            return QStringLiteral("K%1").arg(number);
        return objectName + QString::number(number);
    }
};

// The breaker data layer with the block flags and the reported mode set by the test.
class FakeDataLayer : public CDataLayer {
public:
    void setChangedBlocks(std::initializer_list<int> blocks, bool any = true)
    {
        m_bBlock_Changed.fill(false);
        for (int b : blocks)
            m_bBlock_Changed[b] = true;
        m_anyBlockChanged = any;
    }
    void setReportedMode(Betriebsart mode) { m_reportedMode = mode; }
    // The device connected now reported its settings, each at a position of its list but those
    // `outside` it.
    void reportSettings(std::initializer_list<Setting> outside = {})
    {
        std::array<bool, ReportedValues::SettingCount> inList{};
        inList.fill(true);
        for (Setting s : outside)
            inList[size_t(settingIndex(s))] = false;
        m_reported.settingsReported(inList, {});
        publishSettings();
    }
    // The live values were read just now, as a cycle taken from the unit reads them.
    void liveReadNow()
    {
        m_reported.liveReported(Clock::instance().tickCount());
        m_pace.came(Clock::instance().tickCount());
        m_pace.taken(Clock::instance().tickCount());
    }
    // The unit of the device record is identified behind the port, as a cycle from it identifies
    // it (told to whoever follows the unit).
    void identify()
    {
        m_reported.identificationReported();
        updateIdentity();
        tellIdentity();
    }
    // No unit identified behind the port yet (a new link); the records keep their values,
    // reported.
    void noUnitIdentified()
    {
        m_reported.reset(false);
        m_reported.liveReported(std::nullopt);
        reportSettings();
        updateIdentity();
        tellIdentity();
    }
    // The link restarted by itself (the unit fell silent): the unit behind the port is awaited
    // again.
    void linkRestarted()
    {
        set_m_bIdentificationData(true);
        mSchnittstelle_OnCommState2(comPortOpen);
    }
    void setSerialNumber(int32_t serial)
    {
        DeviceDataType d = DeviceData();
        d.Seriennummer = serial;
        setDeviceData(d);
    }
};

class FakeDataLayerIxo : public IIxoDataLayer {
public:
    Ixo_ParameterType AktIxoParam() const override
    {
        if (failRecord)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        return m_param;
    }
    void setAktIxoParam(const Ixo_ParameterType& v) override { m_param = v; }
    void setNewIxoParam(const Ixo_ParameterType& v) override
    {
        m_newParam = v;
        ++newParamCalls;
    }
    void InitIxoParameter(Ixo_ParameterType& IxoParam) override
    {
        ++initCalls;
        IxoParam = Ixo_ParameterType{};
    }
    CommentTypeIxo Comments() const override { return m_comments; }
    void setComments(const CommentTypeIxo& v) override { m_comments = v; }
    IxoDeviceDataType DeviceData() const override { return m_device; }
    void setDeviceData(const IxoDeviceDataType& v) override { m_device = v; }
    IDeviceLookup* obKyrInfo() const override
    {
        return m_lookup_override ? m_lookup_override : const_cast<testsupport::NullDeviceLookup*>(&m_lookup);
    }
    bool ReceivedReadBack() const override { return readBack; }

    Ixo_ParameterType m_param;
    Ixo_ParameterType m_newParam;
    int newParamCalls = 0;
    CommentTypeIxo m_comments;
    IxoDeviceDataType m_device;
    testsupport::NullDeviceLookup m_lookup;
    IDeviceLookup* m_lookup_override = nullptr;  // a test's own device database
    int initCalls = 0;
    bool failRecord = false;
    bool readBack = false;  // the next OnDataReceived announces a download's read-back
};

} // namespace maincontroltest
