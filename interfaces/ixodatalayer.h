#pragma once

// The interface-device (Ixo) data layer as the main control uses it: the device's parameter
// record, its identification and comment records, the default settings, and four events.
// The data layer of the interface device implements it; tests use fakes.
//
// Events are signals raised synchronously on the user-interface thread.

#include "interfaces/sharedtypes.h"
#include "interfaces/ixorecords.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

class IDeviceLookup;

class IIxoDataLayer : public QObject {
    Q_OBJECT
public:
    explicit IIxoDataLayer(QObject* parent = nullptr);
    ~IIxoDataLayer() override;

    // The device's present settings (after an upload, a read-back or a load).
    virtual Ixo_ParameterType AktIxoParam() const = 0;
    virtual void setAktIxoParam(const Ixo_ParameterType& v) = 0;
    // The record the next download writes.
    virtual void setNewIxoParam(const Ixo_ParameterType& v) = 0;
    // Writes the device's default settings into the record: the seven setting bytes and
    // ParamByte become 0.
    virtual void InitIxoParameter(Ixo_ParameterType& IxoParam) = 0;
    virtual CommentTypeIxo Comments() const = 0;
    virtual void setComments(const CommentTypeIxo& v) = 0;
    virtual IxoDeviceDataType DeviceData() const = 0;
    virtual void setDeviceData(const IxoDeviceDataType& v) = 0;
    // The device database shared with the breaker data layer.
    virtual IDeviceLookup* obKyrInfo() const = 0;
    // Whether the record OnDataReceived announced last is a download's read-back (the settings
    // just written) rather than a device's own record from an upload.
    virtual bool ReceivedReadBack() const = 0;

signals:
    // An upload or the read-back of a download has been copied into AktIxoParam.
    void OnDataReceived();
    // Every change of the Ixo link state.
    void OnLinkState(LinkState myLinkState);
    // Project or demo data have been loaded into the records.
    void OnLoadData();
    // A progress text for the download monitor; "" empties it.
    void TextToMonitor(const QString& strText);
};
