#pragma once

// Fakes for the main control's tests: a text object answering "K<n>" and both data layers with
// records the test sets and events the test raises.

#include "breaker_data/cdatalayer.h"
#include "interfaces/ixodatalayer.h"
#include "interfaces/textlookup.h"
#include "platform/vb.h"
#include "testsupport/nulldevicelookup.h"

#include <QStringList>

namespace maincontroltest {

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

    Ixo_ParameterType m_param;
    Ixo_ParameterType m_newParam;
    int newParamCalls = 0;
    CommentTypeIxo m_comments;
    IxoDeviceDataType m_device;
    testsupport::NullDeviceLookup m_lookup;
    IDeviceLookup* m_lookup_override = nullptr;  // a test's own device database
    int initCalls = 0;
    bool failRecord = false;
};

} // namespace maincontroltest
