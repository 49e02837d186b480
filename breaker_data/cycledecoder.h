#pragma once

// The decoding of one receive cycle of the trip unit: the 16 stored rows (five bytes, byte 0 the
// header, 0 for a block never received) and the flags of the blocks that arrived in the cycle,
// turned into breaker records. No link, no signals, no boxes and no device database: what the
// bytes mean for the identified device (setting values, the device name) is the data layer's part.
//
// Fields of blocks that did not arrive keep the values of the records the cycle is decoded
// against; fields spread over two blocks (the clock) are decoded from both stored rows as soon
// as either of them arrived.

#include "breaker_data/breakerrecords.h"
#include "breaker_link/lsblockprotocol.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The eight settings in two consecutive rows: Ir, Ii, Tr, Isd in bytes 1-4 of the first row,
// Tsd, Idn, Tvdn and the flags byte (bit 0 I2t, bit 1 asymmetry) in bytes 1-4 of the second.
// The trip unit reports its settings in blocks 12 and 13, its switch positions in blocks 3 and 4
// and the settings of each diagnosis record in the record's fourth and fifth block; send pages 3
// and 4 carry new settings to it. Read back, only the bits of `mask` belong to the setting (the
// flags byte of block 13 also carries mode and page).
struct SettingsByte {
    uint8_t ParameterType::*field;
    int row;  // 0 the first row, 1 the second
    int byte;
    uint8_t mask;
};
inline constexpr std::array<SettingsByte, 8> kSettingsBlock{{
    {&ParameterType::Ir, 0, 1, 0xFF},
    {&ParameterType::Ii, 0, 2, 0xFF},
    {&ParameterType::Tr, 0, 3, 0xFF},
    {&ParameterType::Isd, 0, 4, 0xFF},
    {&ParameterType::Tsd, 1, 1, 0xFF},
    {&ParameterType::Idn, 1, 2, 0xFF},
    {&ParameterType::Tvdn, 1, 3, 0xFF},
    {&ParameterType::ParamByte, 1, 4, 0x03},
}};

// Settings from the rows that arrived; the other row's settings stay as in `settings`.
ParameterType readSettings(ParameterType settings, const LSBlockRow& first, bool firstArrived,
                           const LSBlockRow& second, bool secondArrived);
// The settings into bytes 1-4 of two rows, as they are (no mask).
void writeSettings(const ParameterType& settings, LSBlockRow& first, LSBlockRow& second);

// A firmware byte as its version text "major.minor.patch" (bits 7-6, 5-3, 2-0).
QString firmwareText(uint8_t b);

// Something in the cycle that could not be decoded. The records it concerns are left as they were.
struct CycleWarning {
    enum Kind {
        // The reported diagnosis page has no records in the trip unit's memory (pages 0-4).
        DiagnosisPageOutsideMemory,
    };
    Kind kind;
    int value;  // the page
    bool operator==(const CycleWarning&) const = default;
};

// The records a cycle is decoded against: what the data layer holds before it.
struct CycleRecords {
    Betriebsart mode = Datamode;
    int16_t page = 0;
    ParameterType settings;
    LS_DataType live;
    const DiagnoseType* diagnosis = nullptr;  // null: all records empty
};

struct DecodedCycle {
    using BlockFlags = std::array<bool, 16>;

    // Mode and page the trip unit reports in block 13; as before when it did not arrive.
    bool modeReported = false;
    Betriebsart mode = Datamode;
    int16_t page = 0;

    // The identification bytes, when both identification blocks are stored and one of them
    // arrived. The variant number comes with block 2 in data mode only; 0 when not sent.
    struct Identification {
        uint8_t transformer = 0;  // block 14 byte 4, its low four bits (the transformer code)
        uint8_t type = 0;         // block 15 byte 1
        uint8_t module = 0;       // block 15 byte 3
        int32_t variant = 0;
        bool operator==(const Identification&) const = default;
    };
    std::optional<Identification> identification;

    // The reported settings (blocks 12, 13).
    ParameterType settings;

    // Serial number (block 14), as a number and as its three bytes, high byte first.
    struct Serial {
        int32_t number = 0;
        std::array<uint8_t, 3> bytes{};
        bool operator==(const Serial&) const = default;
    };
    std::optional<Serial> serial;

    // Firmware of the trip unit and its module (block 15).
    struct Firmware {
        uint8_t tripUnitByte = 0;
        QString tripUnit;
        QString moduleHardware;
        QString moduleType;
        QString moduleSoftware;
        bool operator==(const Firmware&) const = default;
    };
    std::optional<Firmware> firmware;

    // Data mode: the live data (blocks 0-11), marked present, with iMax the highest phase current.
    std::optional<LS_DataType> live;

    // Diagnosis mode: records 2p and 2p + 1 of the reported page p (blocks 0-4 and 5-9) and the
    // switching cycles (block 10) when it arrived.
    struct DiagnosisPage {
        int first = 0;
        std::array<LS_DiagType, 2> records;
        std::optional<uint8_t> switchingCycles;
        bool operator==(const DiagnosisPage&) const = default;
    };
    std::optional<DiagnosisPage> diagnosis;

    QList<CycleWarning> warnings;
};

// Decodes the stored rows of a cycle against the records as they stand.
DecodedCycle decodeCycle(const LSBlockMatrix& rows, const DecodedCycle::BlockFlags& arrived, const CycleRecords& before);
