// The decoding of a received cycle, fed with tables of rows: live data, diagnosis records, mode
// and page, identification bytes, serial number and firmware, and the settings block layout.

#include "breaker_data/cycledecoder.h"

#include <QList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Blocks = std::vector<std::pair<int, std::array<uint8_t, 4>>>;

// Stored rows and the flags of the blocks that arrived in the cycle.
struct Cycle {
    // The stored rows of all blocks, kept from one cycle to the next.
    LSBlockMatrix rows{};
    // The blocks that arrived in this cycle. Decoding reads a field only from a block flagged
    // here; every other field comes from the records given as before.
    DecodedCycle::BlockFlags arrived{};

    // Block b arrived with the data bytes d.
    Cycle& arrive(int b, std::array<uint8_t, 4> d)
    {
        // A row is a header byte, which is bit 7 plus the block number, followed by the four data
        // bytes. A row that has never arrived keeps header 0.
        rows[b] = {static_cast<uint8_t>(0x80 | b), d[0], d[1], d[2], d[3]};
        arrived[b] = true;
        return *this;
    }
    Cycle& arrive(const Blocks& blocks)
    {
        for (const auto& [b, d] : blocks)
            arrive(b, d);
        return *this;
    }
    // The next cycle: the rows stay stored, no block has arrived yet.
    Cycle& next()
    {
        // Clears only the arrival flags. The rows stay, so the next decode can use a stored block
        // alongside one that has just arrived.
        arrived.fill(false);
        return *this;
    }
    // Decodes against before, the records of the previous cycle, which are empty by default.
    DecodedCycle decode(const CycleRecords& before = {}) const { return decodeCycle(rows, arrived, before); }
};

} // namespace

TEST(CycleDecoder, DataModeBlocksDecodeIntoTheLiveData)
{
    // 16-bit values are read low byte first: 0x10, 0x27 is 10000; 0, 1 is 256; 0xFF, 0xFF is
    // 65535. The expected iMax equals the largest current, IEff4 here, and IdnEff comes from bytes
    // 2 and 3 of block 2.
    struct Case { const char* what; Blocks blocks; std::function<void(const LS_DataType&)> check; };
    // Block 5 holds TherMem as a signed 16-bit value (0xFFF0 is -16, 0x0080 is 128) and TempDev
    // and Phi as signed bytes (0xFB is -5, 0x80 is -128).
    const Case cases[] = {
        {"currents, low byte first", {{0, {0x10, 0x27, 5, 0}}, {1, {0, 1, 0xFF, 0xFF}}, {2, {9, 9, 3, 0}}},
         [](const LS_DataType& d) {
             EXPECT_EQ((QList<int>{d.IEff1, d.IEff2, d.IEff3, d.IEff4, d.iMax, d.IdnEff}),
                       (QList<int>{10000, 5, 256, 65535, 65535, 3}));
         }},
        {"signed values", {{5, {0x10, 0x00, 0xFB, 0x7F}}},
         [](const LS_DataType& d) { EXPECT_EQ((QList<int>{d.TherMem, d.TempDev, d.Phi}), (QList<int>{16, -5, 127})); }},
        {"negative values", {{5, {0xF0, 0xFF, 0x80, 0xFE}}},
         [](const LS_DataType& d) { EXPECT_EQ((QList<int>{d.TherMem, d.TempDev, d.Phi}), (QList<int>{-16, -128, -2})); }},
        {"thermal memory above 127", {{5, {0x80, 0x00, 0, 0}}}, [](const LS_DataType& d) { EXPECT_EQ(d.TherMem, 128); }},
        {"clock and status", {{9, {8, 3, 0, 7}}, {10, {5, 9, 0x21, 0x12}}},
         [](const LS_DataType& d) {
             // Block 9 gives year, month, day and hour, with year byte 8 becoming 2008. Block 10
             // gives minute, second, trip and alarm. The hour has no leading zero.
             EXPECT_EQ(d.Datum, "2008-03-00");
             EXPECT_EQ(d.Uhrzeit, "7:05:09");
             EXPECT_EQ(d.Status.TripStatus, 0x21);
             EXPECT_EQ(d.Status.AlarmStatus, 0x12);
         }},
        {"clock without a date", {{9, {8, 0, 0, 23}}, {10, {59, 59, 0, 0}}},
         [](const LS_DataType& d) {
             // A month of 0 gives the date "0000-00-00", even with a year byte of 8.
             EXPECT_EQ(d.Datum, "0000-00-00");
             EXPECT_EQ(d.Uhrzeit, "23:59:59");
         }},
        {"voltages", {{6, {1, 0, 2, 0}}, {7, {3, 0, 4, 0}}, {8, {0xFF, 0xFF, 6, 1}}},
         [](const LS_DataType& d) {
             // Two voltages per block, each read low byte first: 6, 1 is 262.
             EXPECT_EQ((QList<int>{d.UEff12, d.UEff23, d.UEff13, d.UEff1N, d.UEff2N, d.UEff3N}),
                       (QList<int>{1, 2, 3, 4, 65535, 262}));
         }},
        {"switch positions", {{3, {1, 2, 3, 4}}, {4, {5, 6, 7, 0xFF}}},
         [](const LS_DataType& d) { EXPECT_EQ(d.HW, (ParameterType{1, 2, 3, 4, 5, 6, 7, 3})); }},
        {"status bytes", {{11, {0x1B, 0x04, 0x55, 0x66}}},
         [](const LS_DataType& d) {
             // Blocks 3 and 4 give the switch positions in the settings layout, where flags byte
             // 0xFF keeps only its two low bits (3). Block 11 gives status bytes 2 to 5 unchanged.
             EXPECT_EQ((QList<int>{d.Status.StatusBytes[2], d.Status.StatusBytes[3], d.Status.StatusBytes[4], d.Status.StatusBytes[5]}),
                       (QList<int>{0x1B, 0x04, 0x55, 0x66}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case decodes a fresh cycle with nothing before. Data mode is the default, so the
        // live record comes out marked as holding data, with no identification and no diagnosis.
        const DecodedCycle d = Cycle{}.arrive(c.blocks).decode();
        ASSERT_TRUE(d.live.has_value());
        EXPECT_TRUE(d.live->DatenVorhanden);
        c.check(*d.live);
        EXPECT_TRUE(d.warnings.isEmpty());
        EXPECT_FALSE(d.identification.has_value()) << "no identification without blocks 14 and 15";
        EXPECT_FALSE(d.diagnosis.has_value());
    }
}

TEST(CycleDecoder, FieldsOfBlocksThatDidNotArriveKeepTheirValues)
{
    CycleRecords before;
    before.live.IEff1 = 11;
    before.live.UEff12 = 400;
    before.live.Datum = QStringLiteral("2026-01-01");
    before.settings = ParameterType{1, 2, 3, 4, 5, 6, 7, 1};
    // Block 1 replaces only IEff3 and IEff4, and block 12 only the first four settings. IEff1, the
    // voltages, the date and the last four settings stay as before, and iMax follows the largest
    // current, 11.
    const DecodedCycle d = Cycle{}.arrive(1, {7, 0, 0, 0}).arrive(12, {9, 9, 9, 9}).decode(before);
    ASSERT_TRUE(d.live.has_value());
    EXPECT_EQ(d.live->IEff1, 11);
    EXPECT_EQ(d.live->IEff3, 7);
    EXPECT_EQ(d.live->iMax, 11);
    EXPECT_EQ(d.live->UEff12, 400);
    EXPECT_EQ(d.live->Datum, "2026-01-01");
    EXPECT_EQ(d.settings, (ParameterType{9, 9, 9, 9, 5, 6, 7, 1}));
    // Without their blocks, no mode, serial number or firmware is reported.
    EXPECT_FALSE(d.modeReported);
    EXPECT_FALSE(d.serial.has_value());
    EXPECT_FALSE(d.firmware.has_value());
}

TEST(CycleDecoder, Block10AloneDecodesClockAndStatusWithTheStoredBlock9)
{
    Cycle c;
    c.arrive(9, {26, 12, 24, 18}).arrive(10, {30, 0, 0, 0});
    const DecodedCycle first = c.decode();
    ASSERT_TRUE(first.live.has_value());
    CycleRecords before;
    before.live = *first.live;
    // In the next cycle only block 10 arrives. The date and hour come from the stored row of block
    // 9; minute, second and status come from block 10.
    const DecodedCycle d = c.next().arrive(10, {31, 15, 0x04, 0x01}).decode(before);
    ASSERT_TRUE(d.live.has_value());
    EXPECT_EQ(d.live->Datum, "2026-12-24");
    EXPECT_EQ(d.live->Uhrzeit, "18:31:15");
    EXPECT_EQ(d.live->Status.TripStatus, 0x04);
    EXPECT_EQ(d.live->Status.AlarmStatus, 0x01);
}

TEST(CycleDecoder, Block13ReportsModePageAndTheSecondHalfOfTheSettings)
{
    struct Case { uint8_t byte4; Betriebsart mode; int16_t page; uint8_t flags; };
    // In byte 4 of block 13, bits 0 and 1 are the settings flags, bit 4 selects diagnosis mode and
    // bits 5 to 7 are the page. So 0x75 is diagnosis, page 3, flags 1, and 0x23 is data mode, page
    // 1, flags 3.
    const Case cases[] = {
        {0x00, Datamode, 0, 0},
        {0x75, Diagnosemode, 3, 1},
        {0x50, Diagnosemode, 2, 0},
        {0xFE, Diagnosemode, 7, 2},
        {0x23, Datamode, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte4));
        const DecodedCycle d = Cycle{}.arrive(13, {1, 2, 3, c.byte4}).decode();
        EXPECT_TRUE(d.modeReported);
        EXPECT_EQ(d.mode, c.mode);
        EXPECT_EQ(d.page, c.page);
        EXPECT_EQ(d.settings, (ParameterType{0, 0, 0, 0, 1, 2, 3, c.flags}));
        // Live data is decoded only in data mode.
        EXPECT_EQ(d.live.has_value(), c.mode == Datamode);
    }

    // Without block 13 mode and page stay as they were.
    CycleRecords before;
    before.mode = Diagnosemode;
    before.page = 1;
    // Mode and page come from before: diagnosis page 1, so block 0 fills records starting at 2,
    // and no live record comes out.
    const DecodedCycle d = Cycle{}.arrive(0, {1, 0, 0, 0}).decode(before);
    EXPECT_FALSE(d.modeReported);
    EXPECT_EQ(d.mode, Diagnosemode);
    EXPECT_EQ(d.page, 1);
    EXPECT_FALSE(d.live.has_value());
    ASSERT_TRUE(d.diagnosis.has_value());
    EXPECT_EQ(d.diagnosis->first, 2);
}

TEST(CycleDecoder, DiagnosisPageTwoFillsRecordsFourAndFive)
{
    Cycle c;
    // Page 2 fills records 4 and 5. Blocks 0 to 4 make the first record, blocks 5 to 9 the second,
    // and block 10 gives the switching cycles.
    c.arrive(13, {0, 0, 0, 0x50});  // diagnosis mode, page 2
    c.arrive(0, {9, 11, 12, 13});
    c.arrive(1, {14, 15, 0x02, 0x04});
    c.arrive(2, {0x1B, 0x04, 1, 2});
    c.arrive(3, {1, 2, 3, 4});
    c.arrive(4, {5, 6, 7, 0xFE});
    c.arrive(5, {255, 1, 2, 3});  // no event stored: still decoded
    c.arrive(6, {4, 5, 0x01, 0});
    c.arrive(8, {12, 0, 0, 0});
    c.arrive(10, {77, 0, 0, 0});
    DiagnoseType stored;
    stored.Nr[5].Status.StatusBytes[2] = 0x33;  // block 7 did not arrive: kept
    CycleRecords before;
    before.diagnosis = &stored;
    const DecodedCycle d = c.decode(before);

    EXPECT_FALSE(d.live.has_value());
    EXPECT_TRUE(d.warnings.isEmpty());
    ASSERT_TRUE(d.diagnosis.has_value());
    EXPECT_EQ(d.diagnosis->first, 4);
    const LS_DiagType& a = d.diagnosis->records[0];
    // The first record: year byte 9 is 2009, and block 1 gives 14 minutes and 15 seconds with trip
    // 0x02 and alarm 0x04. Its settings come from blocks 3 and 4, with flags 0xFE kept as 2.
    EXPECT_TRUE(a.DatenVorhanden);
    EXPECT_EQ(a.Datum, "2009-11-12");
    EXPECT_EQ(a.Uhrzeit, "13:14:15");
    EXPECT_EQ(a.Status.TripStatus, 0x02);
    EXPECT_EQ(a.Status.AlarmStatus, 0x04);
    EXPECT_EQ(a.Status.StatusBytes[2], 0x1B);
    EXPECT_EQ(a.Status.StatusBytes[5], 2);
    EXPECT_EQ(a.Params, (ParameterType{1, 2, 3, 4, 5, 6, 7, 2}));
    const LS_DiagType& b = d.diagnosis->records[1];
    // With year byte 255 the record is marked as holding no data, yet its date 2255-01-02 and time
    // 3:04:05 are still decoded.
    EXPECT_FALSE(b.DatenVorhanden);
    EXPECT_EQ(b.Datum, "2255-01-02");
    EXPECT_EQ(b.Uhrzeit, "3:04:05");
    EXPECT_EQ(b.Status.TripStatus, 0x01);
    EXPECT_EQ(b.Status.StatusBytes[2], 0x33);
    EXPECT_EQ(b.Params.Ir, 12);
    EXPECT_EQ(d.diagnosis->switchingCycles, std::optional<uint8_t>(77));

    // Without block 10 the switching cycles are not reported.
    EXPECT_FALSE(c.next().arrive(0, {9, 11, 12, 13}).decode(before).diagnosis->switchingCycles.has_value());
}

TEST(CycleDecoder, APageOutsideTheDiagnosisMemoryIsAWarningAndDecodesNoRecord)
{
    // Pages 5 to 7 lie past the ten records, since pages 0 to 4 hold two each. The decoder warns
    // with the page and decodes neither a record nor live data, even though blocks 0 to 10
    // arrived.
    for (uint8_t page : {5, 6, 7}) {
        SCOPED_TRACE(int(page));
        Cycle c;
        c.arrive(13, {0, 0, 0, static_cast<uint8_t>(0x10 | page << 5)});
        for (int b = 0; b <= 10; ++b)
            c.arrive(b, {1, 2, 3, 4});
        const DecodedCycle d = c.decode();
        EXPECT_EQ(d.warnings, (QList<CycleWarning>{{CycleWarning::DiagnosisPageOutsideMemory, page}}));
        EXPECT_FALSE(d.diagnosis.has_value());
        EXPECT_FALSE(d.live.has_value());
    }
}

TEST(CycleDecoder, IdentificationNeedsBothIdentificationBlocks)
{
    Cycle c;
    // Firmware byte 0x49 splits into fields of 2, 3 and 3 bits, 01 001 001, giving "1.1.1"; the
    // module software byte 0x4A gives "1.1.2".
    c.arrive(15, {0x08, 0x49, 0x12, 0x4A});  // block 14 never received: header 0
    DecodedCycle d = c.decode();
    EXPECT_FALSE(d.identification.has_value());
    ASSERT_TRUE(d.firmware.has_value());
    EXPECT_EQ(d.firmware->tripUnitByte, 0x49);
    EXPECT_EQ(d.firmware->tripUnit, "1.1.1");
    EXPECT_EQ(d.firmware->moduleHardware, "2");
    EXPECT_EQ(d.firmware->moduleType, "1");
    EXPECT_EQ(d.firmware->moduleSoftware, "1.1.2");

    // With block 14 stored as well the identification bytes are there; the variant number of
    // block 2 counts only in data mode.
    c.next().arrive(14, {1, 2, 3, 7}).arrive(15, {0x34, 0x49, 0, 0}).arrive(2, {4, 1, 0, 0});
    d = c.decode();
    // Block 14 byte 3 gives 7 and block 15 byte 0 gives 0x34. The variant number is block 2's
    // bytes 0 and 1, low first: 4 + 1 × 256 = 260.
    EXPECT_EQ(d.identification, (DecodedCycle::Identification{7, 0x34, 0, 260}));
    ASSERT_TRUE(d.serial.has_value());
    // The serial number is block 14 bytes 0 to 2, high byte first: 1 × 65536 + 2 × 256 + 3 =
    // 66051.
    EXPECT_EQ(d.serial->number, 66051);
    EXPECT_EQ(d.serial->bytes, (std::array<uint8_t, 3>{1, 2, 3}));
    CycleRecords diagnosis;
    diagnosis.mode = Diagnosemode;
    // In diagnosis mode block 2 belongs to a diagnosis record, so the variant number is 0.
    EXPECT_EQ(c.decode(diagnosis).identification, (DecodedCycle::Identification{7, 0x34, 0, 0}));

    // One of the two blocks in the cycle is enough while the other is stored.
    EXPECT_TRUE(c.next().arrive(14, {1, 2, 3, 7}).decode().identification.has_value());
    EXPECT_FALSE(c.next().arrive(0, {0, 0, 0, 0}).decode().identification.has_value());
}

TEST(CycleDecoder, TheSettingsBlockIsReadAndWrittenInOneLayout)
{
    // The flags byte keeps its two bits when read; written, it goes out as it is.
    const ParameterType p{1, 2, 3, 4, 5, 6, 7, 3};
    LSBlockRow first{0x13, 0, 0, 0, 0};
    LSBlockRow second{0x14, 0, 0, 0, 0};
    // writeSettings fills only the four data bytes of each row and leaves the headers 0x13 and
    // 0x14 as they were.
    writeSettings(p, first, second);
    EXPECT_EQ(first, (LSBlockRow{0x13, 1, 2, 3, 4}));
    EXPECT_EQ(second, (LSBlockRow{0x14, 5, 6, 7, 3}));
    EXPECT_EQ(readSettings({}, first, true, second, true), p);

    second[4] = 0xFE;
    // When read, flags byte 0xFE keeps only its two low bits, which give 2.
    EXPECT_EQ(readSettings({}, first, true, second, true).ParamByte, 2);
    const ParameterType kept{9, 9, 9, 9, 8, 8, 8, 1};
    // A row that did not arrive leaves its four settings as they are in kept.
    EXPECT_EQ(readSettings(kept, first, false, second, true), (ParameterType{9, 9, 9, 9, 5, 6, 7, 2}));
    EXPECT_EQ(readSettings(kept, first, true, second, false), (ParameterType{1, 2, 3, 4, 8, 8, 8, 1}));

    // The same layout in the switch positions (3, 4), the reported settings (12, 13) and both
    // diagnosis records (3, 4 and 8, 9).
    Cycle c;
    c.arrive(3, {1, 2, 3, 4}).arrive(4, {5, 6, 7, 3}).arrive(12, {1, 2, 3, 4}).arrive(13, {5, 6, 7, 3});
    DecodedCycle d = c.decode();
    EXPECT_EQ(d.live->HW, p);
    EXPECT_EQ(d.settings, p);
    // Byte 4 0x13 switches to diagnosis page 0, so blocks 3 and 4 become record 0 and blocks 8 and
    // 9 become record 1, in the same layout.
    c.arrive(13, {5, 6, 7, 0x13}).arrive(8, {1, 2, 3, 4}).arrive(9, {5, 6, 7, 3});
    d = c.decode();
    ASSERT_TRUE(d.diagnosis.has_value());
    EXPECT_EQ(d.diagnosis->records[0].Params, p);
    EXPECT_EQ(d.diagnosis->records[1].Params, p);
}

TEST(CycleDecoder, FirmwareTexts)
{
    struct Case { uint8_t byte; const char* text; };
    // Read as fields of 2, 3 and 3 bits, 0x60 is 01 100 000, giving "1.4.0", and 0xFF is "3.7.7".
    for (const Case& c : {Case{0x00, "0.0.0"}, Case{0x49, "1.1.1"}, Case{0x60, "1.4.0"}, Case{0xFF, "3.7.7"}})
        EXPECT_EQ(firmwareText(c.byte), QLatin1String(c.text)) << c.text;
}
