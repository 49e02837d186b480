/*
 * Decodes one cycle's received block matrix into breaker records. Fields start from the previous
 * cycle's records, and only blocks flagged as arrived overwrite them. Block 13 gives mode and
 * page, blocks 14 and 15 the identification, serial and firmware, and blocks 12 and 13 the
 * settings. After that, data mode fills the live record from blocks 0 to 11, and diagnosis mode
 * fills one page of two records, five blocks each. readSettings and writeSettings map the settings
 * fields through kSettingsBlock, so that one table serves decoding and encoding.
 */
#include "breaker_data/cycledecoder.h"

#include <algorithm>

namespace {

int32_t unsigned16(uint8_t low, uint8_t high)
{
    // Low byte first and unsigned: low 0x34 with high 0x12 gives 4660.
    return static_cast<int32_t>(high) * 256 + low;
}

int32_t signed16(uint8_t low, uint8_t high)
{
    // The same byte order read as two's complement: 0xFF, 0xFF gives -1.
    return static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
}

int16_t signed8(uint8_t b)
{
    // One byte as two's complement: 0xF6 gives -10.
    return static_cast<int8_t>(b);
}

// "YYYY-MM-DD" from the year byte (years since 2000), or "0000-00-00" when month and day are 0.
QString dateText(uint8_t year, uint8_t month, uint8_t day)
{
    // A zero month and day give the placeholder even when the year byte is set; otherwise year,
    // month and day are zero-padded to four, two and two digits.
    if (month == 0 && day == 0)
        return QStringLiteral("0000-00-00");
    return QStringLiteral("%1-%2-%3")
        .arg(2000 + year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// "H:MM:SS", the hour without a leading zero.
QString timeText(uint8_t hour, uint8_t minute, uint8_t second)
{
    // Hour 9, minute 5, second 7 give "9:05:07".
    return QStringLiteral("%1:%2:%3")
        .arg(hour)
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'));
}

// Status bytes 2-5 from bytes 1-4 of a row.
void readStatusBytes(StatusType& status, const LSBlockRow& row)
{
    // Byte 0 of the row is not part of the status.
    for (int i = 2; i <= 5; ++i)
        status.StatusBytes[i] = row[i - 1];
}

LS_DataType decodeLive(const LSBlockMatrix& rx, const DecodedCycle::BlockFlags& arrived, LS_DataType d)
{
    if (arrived[0]) {
        d.IEff1 = unsigned16(rx[0][1], rx[0][2]);
        d.IEff2 = unsigned16(rx[0][3], rx[0][4]);
    }
    if (arrived[1]) {
        d.IEff3 = unsigned16(rx[1][1], rx[1][2]);
        d.IEff4 = unsigned16(rx[1][3], rx[1][4]);
    }
    if (arrived[2])
        d.IdnEff = unsigned16(rx[2][3], rx[2][4]);
    d.HW = readSettings(d.HW, rx[3], arrived[3], rx[4], arrived[4]);
    if (arrived[5]) {
        d.TherMem = signed16(rx[5][1], rx[5][2]);
        d.TempDev = signed8(rx[5][3]);
        d.Phi = signed8(rx[5][4]);
    }
    if (arrived[6]) {
        d.UEff12 = unsigned16(rx[6][1], rx[6][2]);
        d.UEff23 = unsigned16(rx[6][3], rx[6][4]);
    }
    if (arrived[7]) {
        d.UEff13 = unsigned16(rx[7][1], rx[7][2]);
        d.UEff1N = unsigned16(rx[7][3], rx[7][4]);
    }
    if (arrived[8]) {
        d.UEff2N = unsigned16(rx[8][1], rx[8][2]);
        d.UEff3N = unsigned16(rx[8][3], rx[8][4]);
    }
    // Date and time span blocks 9 and 10, so when only one has arrived, the other row's stored
    // bytes fill the rest.
    if (arrived[9] || arrived[10]) {
        d.Datum = dateText(rx[9][1], rx[9][2], rx[9][3]);
        d.Uhrzeit = timeText(rx[9][4], rx[10][1], rx[10][2]);
        d.Status.TripStatus = rx[10][3];
        d.Status.AlarmStatus = rx[10][4];
    }
    if (arrived[11])
        readStatusBytes(d.Status, rx[11]);
    // The live record is marked as holding data after every data-mode cycle, even when no block
    // arrived.
    d.DatenVorhanden = true;
    // The highest of the four phase currents, and never below 0.
    d.iMax = std::max({0, d.IEff1, d.IEff2, d.IEff3, d.IEff4});
    return d;
}

// A diagnosis record from its five blocks starting at `base`.
LS_DiagType decodeRecord(const LSBlockMatrix& rx, const DecodedCycle::BlockFlags& arrived, int base, LS_DiagType e)
{
    // Each record's date and time span its first two blocks, and the second block also holds the
    // trip and alarm bytes.
    if (arrived[base] || arrived[base + 1]) {
        e.Datum = dateText(rx[base][1], rx[base][2], rx[base][3]);
        e.Uhrzeit = timeText(rx[base][4], rx[base + 1][1], rx[base + 1][2]);
        e.Status.TripStatus = rx[base + 1][3];
        e.Status.AlarmStatus = rx[base + 1][4];
    }
    if (arrived[base + 2])
        readStatusBytes(e.Status, rx[base + 2]);
    e.Params = readSettings(e.Params, rx[base + 3], arrived[base + 3], rx[base + 4], arrived[base + 4]);
    // A year byte of 255 marks a record slot that holds no event.
    e.DatenVorhanden = rx[base][1] != 255;
    return e;
}

} // namespace

ParameterType readSettings(ParameterType settings, const LSBlockRow& first, bool firstArrived,
                           const LSBlockRow& second, bool secondArrived)
{
    const LSBlockRow* rows[2] = {&first, &second};
    const bool arrived[2] = {firstArrived, secondArrived};
    for (const SettingsByte& s : kSettingsBlock) {
        // Each table entry names a row, a byte, a mask and a field; entries of rows that did not
        // arrive leave their field unchanged.
        if (arrived[s.row])
            settings.*s.field = (*rows[s.row])[s.byte] & s.mask;
    }
    return settings;
}

void writeSettings(const ParameterType& settings, LSBlockRow& first, LSBlockRow& second)
{
    LSBlockRow* rows[2] = {&first, &second};
    // Fields are written back unmasked, into the same row and byte the table reads them from.
    for (const SettingsByte& s : kSettingsBlock)
        (*rows[s.row])[s.byte] = settings.*s.field;
}

QString firmwareText(uint8_t b)
{
    // Bits 6 and 7, bits 3 to 5, then bits 0 to 2: 0x4B gives "1.1.3".
    return QStringLiteral("%1.%2.%3").arg(b >> 6).arg((b >> 3) & 7).arg(b & 7);
}

DecodedCycle decodeCycle(const LSBlockMatrix& rx, const DecodedCycle::BlockFlags& arrived, const CycleRecords& before)
{
    DecodedCycle out;

    // Mode and page: bit 4 diagnosis mode, bits 5-7 the page.
    out.mode = before.mode;
    out.page = before.page;
    if (arrived[13]) {
        const uint8_t b = rx[13][4];
        out.modeReported = true;
        out.mode = (b & 0x10) ? Diagnosemode : Datamode;
        // 0x70 sets bit 4, which means diagnosis mode, and gives page 3.
        out.page = static_cast<int16_t>((b & 0xE0) / 32);
    }

    // Identification, once both identification blocks are stored.
    if ((arrived[14] || arrived[15]) && rx[14][0] != 0 && rx[15][0] != 0) {
        DecodedCycle::Identification id;
        id.transformer = rx[14][4] & 0x0F;
        id.type = rx[15][1];
        id.module = rx[15][3];
        // Block 2 carries the variant number only in data mode.
        if (out.mode == Datamode && arrived[2])
            id.variant = unsigned16(rx[2][1], rx[2][2]);
        out.identification = id;
    }

    out.settings = readSettings(before.settings, rx[12], arrived[12], rx[13], arrived[13]);

    if (arrived[14]) {
        DecodedCycle::Serial serial;
        serial.bytes = {rx[14][1], rx[14][2], rx[14][3]};
        // Bytes 1 to 3 of block 14 form a number with the high byte first: 0x01, 0x02, 0x03 gives
        // 66051.
        serial.number = (static_cast<int32_t>(rx[14][1]) * 256 + rx[14][2]) * 256 + rx[14][3];
        out.serial = serial;
    }

    if (arrived[15]) {
        DecodedCycle::Firmware fw;
        fw.tripUnitByte = rx[15][2];
        fw.tripUnit = firmwareText(rx[15][2]);
        // The module byte's low nibble is the hardware and its high nibble the type.
        fw.moduleHardware = QString::number(rx[15][3] & 15);
        fw.moduleType = QString::number((rx[15][3] & 0xF0) / 16);
        fw.moduleSoftware = firmwareText(rx[15][4]);
        out.firmware = fw;
    }

    // In data mode no diagnosis page is produced.
    if (out.mode == Datamode) {
        out.live = decodeLive(rx, arrived, before.live);
        return out;
    }

    // Diagnosis mode: two records per page, five pages in the trip unit's memory.
    const int first = 2 * out.page;
    // Pages 0 to 4 cover records 0 to 9; pages 5 to 7 give no page and only a warning.
    if (first < 0 || first + 1 > 9) {
        out.warnings.append({CycleWarning::DiagnosisPageOutsideMemory, out.page});
        return out;
    }
    DecodedCycle::DiagnosisPage page;
    page.first = first;
    for (int k = 0; k < 2; ++k)
        page.records[k] = decodeRecord(rx, arrived, 5 * k, before.diagnosis ? before.diagnosis->Nr[first + k] : LS_DiagType{});
    if (arrived[10])
        page.switchingCycles = rx[10][1];
    out.diagnosis = page;
    return out;
}
