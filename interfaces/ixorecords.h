#pragma once

// The Ixo interface device's records that its data layer's interface carries: its parameter
// record, the identification of the breaker type it serves and the comment record, with their
// start values. The firmware operation (FWUpdateMode) and the link state (LinkState) are shared
// enumerations in interfaces/sharedtypes.h.
//
// Records are plain values, copied whole on every get and set.

#include "interfaces/breakersetting.h"
#include "interfaces/sharedtypes.h"

#include <QString>
#include <array>
#include <cstdint>

// The Ixo device's parameter record. A default-constructed record holds the start values; the
// device clock fields start at 0 ("never written").
struct Ixo_ParameterType {
    // The record holds values copied from the device: 0 false, -1 true (16 bits).
    int16_t Uebernahme = 0;
    uint8_t HWVersion = 255;         // 255: no version read
    uint8_t SWVersion = 88;          // firmware version byte a·64 + b·8 + c (88 = 1.3.0)
    uint8_t LanguageID = 0;          // display language 0..5
    uint8_t DarstellungAbsolut = 0;  // 1: absolute values on the display, 0: relative
    uint8_t ProfibusProfil = 7;      // fieldbus data profile 0..7
    uint8_t AnlaufHalt = 1;          // start-up stop on a new breaker serial number
    uint8_t SelektEingaenge = 0;     // input selection (1.2 and later)
    int32_t Passwort = 0;            // 0..9999, 0 = no password
    // Setting indices into the device database's value lists. For the main control's pages 15
    // (IR) and 9 (the other six) mean "not defined".
    uint8_t IR = 0;
    uint8_t II = 0;
    uint8_t ISD = 0;
    uint8_t IDN = 0;
    uint8_t TR = 0;
    uint8_t TSD = 0;
    uint8_t TVDN = 0;
    uint8_t ParamByte = 0;           // bit 0: I2t on (only bit 0 is verified)
    int16_t Umschaltzeit = 1;        // changeover time of the motor function, 1..999 tenths of a second
    int16_t Motorfunktion = 99;      // 99 none, 100..103 a motor function (global "Out" indices)
    int16_t SchaltelementTyp = 0;    // 0..1
    uint8_t Sommerzeit = 0;          // daylight saving time on
    uint8_t Sekunden = 0;
    uint8_t Minuten = 0;
    uint8_t Stunden = 0;
    uint8_t Tag = 0;
    uint8_t Monat = 0;
    uint8_t Jahr = 0;                // last two digits
    // Condition of outputs Q0..Q5 as global indices of the device database's "Out" table.
    std::array<uint8_t, 6> Ausgangbedingung{15, 15, 15, 15, 15, 15};
    int32_t Seriennr_Start = 0;      // 24 bits
    int32_t Seriennr_Verlauf = 0;    // carried along; never sent nor read
    // Default display lines 1..6 as global indices of the device database's "Display" table.
    std::array<uint8_t, 6> Zeile{};

    bool operator==(const Ixo_ParameterType&) const = default;
};

// The position that marks a setting of the record as not defined.
constexpr uint8_t ixoNotDefined(Setting s)
{
    return s == Setting::Ir ? 15 : 9;
}

// The position field of setting `s` in an Ixo parameter record.
inline uint8_t& ixoSettingPosition(Ixo_ParameterType& p, Setting s)
{
    switch (s) {
    case Setting::Ir: return p.IR;
    case Setting::Ii: return p.II;
    case Setting::Tr: return p.TR;
    case Setting::Isd: return p.ISD;
    case Setting::Tsd: return p.TSD;
    case Setting::Idn: return p.IDN;
    case Setting::Tvdn: break;
    }
    return p.TVDN;
}
inline uint8_t ixoSettingPosition(const Ixo_ParameterType& p, Setting s)
{
    return ixoSettingPosition(const_cast<Ixo_ParameterType&>(p), s);
}
static_assert(sizeof(Ixo_ParameterType) == 60, "the parameter record keeps its 60-byte layout");

// Writes the start values into a record; the six clock fields keep their values.
inline void initIxoParameter(Ixo_ParameterType& p)
{
    Ixo_ParameterType start;
    start.Sekunden = p.Sekunden;
    start.Minuten = p.Minuten;
    start.Stunden = p.Stunden;
    start.Tag = p.Tag;
    start.Monat = p.Monat;
    start.Jahr = p.Jahr;
    p = start;
}

// The user's comment on an Ixo device's settings; stored only.
struct CommentTypeIxo {
    QString Bezeichnung;
    QString Anlagenkennzeichen;
    QString Autor;
    QString Datum;
    QString Uhrzeit;
    QString Benutzerinformation;
    bool operator==(const CommentTypeIxo&) const = default;
};

// The breaker type attached to the Ixo device: the breaker's identification record without its
// relative current. Stored only; the type-selection page fills it.
struct IxoDeviceDataType {
    int32_t Seriennummer = 0;
    QString VersionLS_SW;
    QString VersionModul_HW;
    QString ModulTyp;
    QString VersionModul_SW;
    int16_t Baugroesse = 0;
    int16_t Iu = 0;            // rated current In in A
    QString strBaugruppe;      // long type name, the device-database key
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
