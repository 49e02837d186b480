#pragma once

// The breaker records and enumerations shared by the data layer, the main control, the device
// window, the project and demo files and the simulation panels. Records are values: gets return
// copies, lets copy the whole record in.
//
// Widths: byte uint8_t, integer int16_t, long int32_t, single float, text QString. Booleans are
// bool here; where one is exposed as a number it is -1/0 (vb::BoolToVb).

#include "interfaces/breakersetting.h"
#include "interfaces/sharedtypes.h"
#include "platform/vb.h"

#include <QString>
#include <array>
#include <cstdint>

// A fixed array with the declared bounds Lo..Hi, stored inline and copied with its record.
// An index outside the bounds throws run-time error 9.
template <typename T, int Lo, int Hi>
struct BoundedArray {
    static_assert(Hi >= Lo);
    static constexpr int lower = Lo;
    static constexpr int upper = Hi;
    std::array<T, Hi - Lo + 1> items{};

    T& operator[](int i) { return items[slot(i)]; }
    const T& operator[](int i) const { return items[slot(i)]; }
    static constexpr int size() { return Hi - Lo + 1; }
    bool operator==(const BoundedArray&) const = default;

private:
    static std::size_t slot(int i)
    {
        if (i < Lo || i > Hi)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        return static_cast<std::size_t>(i - Lo);
    }
};

// Kind of the latest status change of a (simulated) breaker.
enum StatusAend : int {
    Status_Ok = 0,
    Status_Ii = 1,
    Status_Isd = 2,
    Status_Ir = 3,
    Status_Com = 4,
    Status_Strom = 5,
    Status_Lastw = 6,
    Status_Uebl1 = 7,
    Status_Uebl2 = 8,
    Status_Unsym = 9,
    Status_Motor = 10,
};

// Frame size; BGX is an unknown frame. There is no member 1.
enum Baugroesse : int {
    BGX = 0,
    BG2 = 2,
    BG3 = 3,
    BG4 = 4,
};

// Trip-unit type number (bits 3-5 of the type byte). There is no member 3.
enum Geaetetype : int {
    IEC_HR = 0,
    IEC_HRK = 1,
    IEC_HRP = 2,
    UL_CSA_HR_T_NA = 4,
    UL_CSA_HR_P_NA = 5,
    UL_CSA_HR_WC_NA = 6,
    UL_CSA_HR_W_NA = 7,
};

// Current-transformer code: frame size and transformer rating.
enum Wandlertype : int {
    BG2_63A = 0,
    BG2_100A = 1,
    BG2_160A = 2,
    BG2_250A = 3,
    BG3_250A = 4,
    BG3_400A = 5,
    BG3_630A = 6,
    BG4_630A = 7,
    BG4_800A = 8,
    BG4_1000A = 9,
    BG4_1250A = 10,
    BG4_1600A = 11,
};

// Rated currents in amperes; 0 is unknown.
enum Nennstrom : int {
    Nennstrom_undef = 0,
    Nennstrom_63 = 63,
    Nennstrom_100 = 100,
    Nennstrom_160 = 160,
    Nennstrom_250 = 250,
    Nennstrom_400 = 400,
    Nennstrom_630 = 630,
    Nennstrom_800 = 800,
    Nennstrom_1000 = 1000,
    Nennstrom_1250 = 1250,
    Nennstrom_1600 = 1600,
};

// Neutral-conductor variant ("0", "60", "100"); -1 unknown.
enum Nullstrom : int {
    Nullstrom_undef = -1,
    Nullstrom_Null = 0,
    Nullstrom_60 = 60,
    Nullstrom_100 = 100,
};

// Markers: type unknown, transformer unknown, a setting byte without a value, start of indices.
enum UnDefined : int {
    Geraetetype_undef = -1,
    Wandlertype_undef = -1,
    Parameter_undef = 255,
    Parameter_init = 0,
};

// One set of protection settings as indices into the device database's value lists.
// ParamByte: bit 0 I2t on, bit 1 asymmetry protection on.
struct ParameterType {
    uint8_t Ir = Parameter_init;
    uint8_t Ii = Parameter_init;
    uint8_t Tr = Parameter_init;
    uint8_t Isd = Parameter_init;
    uint8_t Tsd = Parameter_init;
    uint8_t Idn = Parameter_init;
    uint8_t Tvdn = Parameter_init;
    uint8_t ParamByte = Parameter_init;
    bool operator==(const ParameterType&) const = default;
};

// The same settings as values: currents as multiples of their reference, Tr in s (0 = "o.Bi."),
// Tsd and Tvdn in ms.
struct ParameterValType {
    float Ir = 0;
    float Ii = 0;
    int16_t Tr = 0;
    float Isd = 0;
    int16_t Tsd = 0;
    float Idn = 0;
    int16_t Tvdn = 0;
    bool Asym = false;
    bool I2T = false;
    bool operator==(const ParameterValType&) const = default;
};

// The position of setting `s` in a settings record.
inline uint8_t& settingPosition(ParameterType& p, Setting s)
{
    switch (s) {
    case Setting::Ir: return p.Ir;
    case Setting::Ii: return p.Ii;
    case Setting::Tr: return p.Tr;
    case Setting::Isd: return p.Isd;
    case Setting::Tsd: return p.Tsd;
    case Setting::Idn: return p.Idn;
    case Setting::Tvdn: break;
    }
    return p.Tvdn;
}
inline uint8_t settingPosition(const ParameterType& p, Setting s)
{
    return settingPosition(const_cast<ParameterType&>(p), s);
}

// The value of setting `s` in a values record (times as whole numbers).
inline float settingValue(const ParameterValType& v, Setting s)
{
    switch (s) {
    case Setting::Ir: return v.Ir;
    case Setting::Ii: return v.Ii;
    case Setting::Tr: return float(v.Tr);
    case Setting::Isd: return v.Isd;
    case Setting::Tsd: return float(v.Tsd);
    case Setting::Idn: return v.Idn;
    case Setting::Tvdn: break;
    }
    return float(v.Tvdn);
}

// Sets the value of setting `s` in a values record (a time given as a whole number).
inline void setSettingValue(ParameterValType& v, Setting s, float value)
{
    switch (s) {
    case Setting::Ir: v.Ir = value; return;
    case Setting::Ii: v.Ii = value; return;
    case Setting::Tr: v.Tr = int16_t(value); return;
    case Setting::Isd: v.Isd = value; return;
    case Setting::Tsd: v.Tsd = int16_t(value); return;
    case Setting::Idn: v.Idn = value; return;
    case Setting::Tvdn: v.Tvdn = int16_t(value); return;
    }
}

// Trip and alarm status as reported. StatusBytes[2]: load level of the four phases (two bits
// each); StatusBytes[3]: bits 0-3 mark phases 1-4 as tripped; [4] and [5] are kept, not read.
struct StatusType {
    uint8_t TripStatus = 0;
    uint8_t AlarmStatus = 0;
    BoundedArray<uint8_t, 2, 5> StatusBytes{};
    bool operator==(const StatusType&) const = default;
};

// A StatusType decoded.
struct StatusValType {
    bool bIi = false;
    bool bIsd = false;
    bool bIr = false;
    bool bIdn = false;
    bool bI2T = false;
    bool HSel = false;
    bool Com = false;
    bool Temp = false;
    bool HWErr = false;
    bool Ueberl1 = false;
    bool Ueberl2 = false;
    bool Lastwng = false;
    bool Unsymm = false;
    QString Phase1;
    QString Phase2;
    QString Phase3;
    QString Phase4;
    bool operator==(const StatusValType&) const = default;
};

// Live data in data mode: currents in percent of RelativStrom, raw voltages, clock texts.
struct LS_DataType {
    bool DatenVorhanden = false;
    int32_t IEff1 = 0;
    int32_t IEff2 = 0;
    int32_t IEff3 = 0;
    int32_t IEff4 = 0;
    int32_t iMax = 0;
    int32_t IdnEff = 0;
    ParameterType HW;
    int32_t TherMem = 0;
    int16_t TempDev = 0;
    int16_t Phi = 0;
    int32_t UEff12 = 0;
    int32_t UEff23 = 0;
    int32_t UEff13 = 0;
    int32_t UEff1N = 0;
    int32_t UEff2N = 0;
    int32_t UEff3N = 0;
    QString Datum;
    QString Uhrzeit;
    StatusType Status;
    bool operator==(const LS_DataType&) const = default;
};

// Live data for display: relative currents in percent of the set Ir (earth fault: of the set
// Idn), absolute currents in amperes.
struct LS_DataValType {
    float IEff1rel = 0;
    float IEff1abs = 0;
    float IEff2rel = 0;
    float IEff2abs = 0;
    float IEff3rel = 0;
    float IEff3abs = 0;
    float IEff4rel = 0;
    float IEff4abs = 0;
    float Imaxrel = 0;
    float Imaxabs = 0;
    float IdnEffrel = 0;
    float IdnEffabs = 0;
    ParameterValType HW_Val;
    StatusValType Status_Val;
    bool operator==(const LS_DataValType&) const = default;
};

// One diagnosis record: a trip event stored in the trip unit.
struct LS_DiagType {
    bool DatenVorhanden = false;
    QString Datum;
    QString Uhrzeit;
    StatusType Status;
    ParameterType Params;
    bool operator==(const LS_DiagType&) const = default;
};

// The diagnosis memory: ten records, two per diagnosis page, and the switching-cycle count.
struct DiagnoseType {
    BoundedArray<LS_DiagType, 0, 9> Nr{};
    uint8_t Schaltspiele = 0;
    bool operator==(const DiagnoseType&) const = default;
};

struct LS_DiagValType {
    StatusValType Status_Val;
    ParameterValType Params_Val;
    bool operator==(const LS_DiagValType&) const = default;
};

struct DiagnoseValType {
    BoundedArray<LS_DiagValType, 0, 9> Nr{};
    bool operator==(const DiagnoseValType&) const = default;
};

// Identification of the breaker.
struct DeviceDataType {
    int32_t Seriennummer = 0;
    QString VersionLS_SW;
    QString VersionModul_HW;
    QString ModulTyp;
    QString VersionModul_SW;
    int16_t Baugroesse = BGX;
    int16_t Iu = 0;
    QString strBaugruppe;
    QString strGeraetetyp = QStringLiteral("-1");
    QString strGeraet;
    int16_t iGeraetetyp = Geraetetype_undef;
    int16_t iWandlertyp = Wandlertype_undef;
    QString strNullstrom = QStringLiteral("-");
    bool bNullstrom = false;
    int16_t Polzahl = 0;
    bool bMitModul = false;
    bool bMitIdnModul = false;
    float RelativStrom = 0;
    bool operator==(const DeviceDataType&) const = default;
};

// The user's comment on a breaker's settings; never interpreted.
struct CommentType {
    QString Bezeichnung;
    QString Anlagenkennzeichen;
    QString Autor;
    QString Datum;
    QString Uhrzeit;
    QString Benutzerinformation;
    bool operator==(const CommentType&) const = default;
};
