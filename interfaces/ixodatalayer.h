#pragma once

// The interface-device (Ixo) data layer as the main control uses it: the device's parameter
// record, its identification and comment records, the default settings, and four events.
// The data layer of the interface device implements it; tests use fakes.
//
// Events are signals raised synchronously on the user-interface thread.

#include "interfaces/sharedtypes.h"

#include <QObject>
#include <QString>
#include <cstdint>

class IDeviceLookup;

// The Ixo device's parameter record: the fields the main control reads and writes.
// Setting indices: 15 for IR and 9 for the other six settings mean "not defined".
struct Ixo_ParameterType {
    uint8_t IR = 0;
    uint8_t II = 0;
    uint8_t ISD = 0;
    uint8_t IDN = 0;
    uint8_t TR = 0;
    uint8_t TSD = 0;
    uint8_t TVDN = 0;
    uint8_t ParamByte = 0;       // bit 0: I2t on
    int16_t Motorfunktion = 0;   // 100 and above: a motor function
    bool operator==(const Ixo_ParameterType&) const = default;
};

// The user's comment on an Ixo device's settings.
struct CommentTypeIxo {
    QString Bezeichnung;
    QString Anlagenkennzeichen;
    QString Autor;
    QString Datum;
    QString Uhrzeit;
    QString Benutzerinformation;
    bool operator==(const CommentTypeIxo&) const = default;
};

// The breaker type attached to the Ixo device.
struct IxoDeviceDataType {
    int16_t Baugroesse = 0;
    int16_t Iu = 0;            // rated current In in A
    QString strBaugruppe;      // long type name, the device-database key
    bool operator==(const IxoDeviceDataType&) const = default;
};

class CDataLayerIxo : public QObject {
    Q_OBJECT
public:
    explicit CDataLayerIxo(QObject* parent = nullptr);
    ~CDataLayerIxo() override;

    // The device's present settings (after an upload, a read-back or a load).
    virtual Ixo_ParameterType AktIxoParam() const = 0;
    // Writes the device's default settings into the record: the seven setting bytes and
    // ParamByte become 0.
    virtual void InitIxoParameter(Ixo_ParameterType& IxoParam) = 0;
    virtual CommentTypeIxo Comments() const = 0;
    virtual void setComments(const CommentTypeIxo& v) = 0;
    virtual IxoDeviceDataType DeviceData() const = 0;
    // The device database shared with the breaker data layer.
    virtual IDeviceLookup* obKyrInfo() const = 0;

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
