#pragma once

// The interface-device (Ixo) data layer as the main control uses it: the device's parameter
// record, its identification and comment records, the default settings, and four events.
// The data layer of the interface device implements it; tests use fakes.
//
// Events are signals raised synchronously on the user-interface thread.

#include "interfaces/sharedtypes.h"

#include <QObject>
#include <QString>
#include <array>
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
    // Device, settings and clock fields the Ixo project file keeps.
    uint8_t HWVersion = 0;       // 255: unknown
    uint8_t SWVersion = 0;       // firmware byte a*64 + b*8 + c
    uint8_t LanguageID = 0;
    uint8_t DarstellungAbsolut = 0;
    uint8_t ProfibusProfil = 0;
    uint8_t AnlaufHalt = 0;
    uint8_t SelektEingaenge = 0;
    int32_t Passwort = 0;        // 0: no password
    int16_t Umschaltzeit = 0;
    int16_t SchaltelementTyp = 0;
    uint8_t Sommerzeit = 0;      // acknowledgement from firmware 1.2.0 on
    std::array<uint8_t, 6> Ausgangbedingung{};
    int32_t Seriennr_Start = 0;
    std::array<uint8_t, 6> Zeile{};
    bool Uebernahme = false;
    uint8_t Sekunden = 0;
    uint8_t Minuten = 0;
    uint8_t Stunden = 0;
    uint8_t Tag = 0;
    uint8_t Monat = 0;
    uint8_t Jahr = 0;            // years after 2000
    int32_t Seriennr_Verlauf = 0;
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
    // The rest of the breaker's identification, as the Ixo project file keeps it.
    int32_t Seriennummer = 0;
    QString VersionLS_SW;
    QString VersionModul_HW;
    QString ModulTyp;
    QString VersionModul_SW;
    QString strGeraetetyp;
    QString strGeraet;
    int16_t iGeraetetyp = 0;
    int16_t iWandlertyp = 0;
    QString strNullstrom;
    bool bNullstrom = false;
    int16_t Polzahl = 0;
    bool bMitModul = false;
    bool bMitIdnModul = false;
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
