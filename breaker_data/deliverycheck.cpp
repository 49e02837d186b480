#include "breaker_data/deliverycheck.h"

#include <QDate>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kDateBlock = 9;
constexpr int kTimeBlock = 10;
constexpr int kModeBlock = 13;
constexpr int kSerialBlock = 14;
constexpr int kTypeBlock = 15;
constexpr int kModeByte = 4;
constexpr quint8 kModeAndPage = 0xF0;  // bit 4 diagnosis mode, bits 5-7 the page
constexpr quint8 kDiagnosisMode = 0x10;
constexpr quint8 A = 0xFF;

// What the data layer decodes of a block's data bytes (index 1 to 4), bit by bit: the bits that
// change rarely and wait for a second delivery, the bits taken as they come, and the block whose
// rare bits belong with this one's. A bit in neither is read by no one.
struct Decoded {
    LSBlockRow rare;
    LSBlockRow fast;
    int with = -1;
};

// Data mode: the live data. Blocks 12 to 15 read the same in both modes.
constexpr std::array<Decoded, 16> kDataMode{{
    {{}, {0, A, A, A, A}},             // 0  currents L1, L2
    {{}, {0, A, A, A, A}},             // 1  currents L3, N
    {{0, A, A, 0, 0}, {0, 0, 0, A, A}}, // 2  variant number; earth-fault current
    {{0, A, A, A, A}, {}},             // 3  switch positions Ir, Ii, Tr, Isd
    {{0, A, A, A, 0x03}, {}},          // 4  switch positions Tsd, Idn, Tvdn, I2t and asymmetry
    {{}, {0, A, A, A, A}},             // 5  thermal memory, temperature, phase angle
    {{}, {0, A, A, A, A}},             // 6  voltages
    {{}, {0, A, A, A, A}},             // 7
    {{}, {0, A, A, A, A}},             // 8
    {{0, A, A, A, A}, {}, 10},         // 9  clock: year, month, day, hour
    {{0, A, A, 0, 0}, {0, 0, 0, A, A}, 9}, // 10 clock: minutes, seconds; trip and alarm status
    {{}, {0, A, A, A, A}},             // 11 status bytes
    {{0, A, A, A, A}, {}},             // 12 settings Ir, Ii, Tr, Isd
    {{0, A, A, A, 0xF3}, {}},          // 13 settings Tsd, Idn, Tvdn, I2t and asymmetry, mode, page
    {{0, A, A, A, 0x0F}, {}},          // 14 serial number, transformer code
    {{0, A, A, A, A}, {}},             // 15 type, firmware, module, module firmware
}};

// Diagnosis mode, blocks 0 to 11: two stored trip records of five blocks each, the switching
// cycles in block 10.
constexpr std::array<Decoded, 12> kDiagnosisRows{{
    {{0, A, A, A, A}, {}, 1},          // 0  record: year, month, day, hour
    {{0, A, A, A, A}, {}, 0},          // 1  record: minutes, seconds, trip and alarm status
    {{0, A, A, A, A}, {}},             // 2  record: status bytes
    {{0, A, A, A, A}, {}},             // 3  record: settings
    {{0, A, A, A, 0x03}, {}},          // 4  record: settings
    {{0, A, A, A, A}, {}, 6},          // 5  the second record, as blocks 0 to 4
    {{0, A, A, A, A}, {}, 5},          // 6
    {{0, A, A, A, A}, {}},             // 7
    {{0, A, A, A, A}, {}},             // 8
    {{0, A, A, A, 0x03}, {}},          // 9
    {{0, A, 0, 0, 0}, {}},             // 10 switching cycles
    {{}, {}},                          // 11 not used
}};

const Decoded& decoded(int block, bool diagnosis)
{
    return diagnosis && block < int(kDiagnosisRows.size()) ? kDiagnosisRows[std::size_t(block)]
                                                           : kDataMode[std::size_t(block)];
}

bool any(const LSBlockRow& bits)
{
    return (bits[1] | bits[2] | bits[3] | bits[4]) != 0;
}

bool sameBits(const LSBlockRow& a, const LSBlockRow& b, const LSBlockRow& bits)
{
    for (int i = 1; i <= 4; ++i)
        if ((a[i] & bits[i]) != (b[i] & bits[i]))
            return false;
    return true;
}

// The unit's clock in seconds: year (since 2000), month, day and hour in bytes 1 to 4 of block 9,
// the minutes and seconds given apart; none for a time that is none. A clock whose date is no day
// of the calendar (never set: month and day 0; set in part: month or day 0 alone; a day its month
// does not have) reports that date while its time of day runs: its seconds are those of the time
// of day alone, on a date that stands.
struct ClockSeconds {
    qint64 seconds = 0;
    bool dateStands = false;
};

std::optional<ClockSeconds> clockSeconds(const LSBlockRow& date, quint8 minute, quint8 second)
{
    if (date[4] > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const qint64 timeOfDay = (qint64(date[4]) * 60 + minute) * 60 + second;
    const QDate day(2000 + date[1], date[2], date[3]);
    if (!day.isValid())
        return ClockSeconds{timeOfDay, true};
    return ClockSeconds{day.toJulianDay() * 86400 + timeOfDay, false};
}

// How far, in milliseconds, the clock `now` is from `then` advanced by `elapsedMs`; none where the
// one cannot follow from the other (a day of the calendar and a date that stands, or two dates
// that stand and are not the same). Two clocks on a date that stands differ by their times of day,
// over midnight as well.
std::optional<qint64> clockOffsetMs(const ClockSeconds& now, const LSBlockRow& nowDate, const ClockSeconds& then,
                                    const LSBlockRow& thenDate, qint64 elapsedMs)
{
    if (now.dateStands != then.dateStands)
        return std::nullopt;
    const qint64 offset = (now.seconds - then.seconds) * 1000 - elapsedMs;
    if (!now.dateStands)
        return std::llabs(offset);
    if (nowDate[1] != thenDate[1] || nowDate[2] != thenDate[2] || nowDate[3] != thenDate[3])
        return std::nullopt;
    constexpr qint64 kDayMs = 86400000;
    const qint64 inDay = ((offset % kDayMs) + kDayMs) % kDayMs;
    return std::min(inDay, kDayMs - inDay);
}

} // namespace

bool DeliveryCheck::clockFollows(const LSBlockRow& date, const LSBlockRow& time, qint64 tick) const
{
    // The same clock as the last cycle's (a clock that stands, or two cycles within a second).
    if (m_clockLast && sameBits(m_clockLast->date, date, rareBits(kDateBlock, false))
        && sameBits(m_clockLast->time, time, rareBits(kTimeBlock, false)))
        return true;
    const std::optional<ClockSeconds> now = clockSeconds(date, time[1], time[2]);
    if (!now)
        return false;
    for (const std::optional<ClockReport>& earlier : {m_clockLast, m_clockTaken}) {
        if (!earlier)
            continue;
        const std::optional<ClockSeconds> then = clockSeconds(earlier->date, earlier->time[1], earlier->time[2]);
        if (!then)
            continue;
        const std::optional<qint64> offset = clockOffsetMs(*now, date, *then, earlier->date, tick - earlier->tick);
        if (offset && *offset <= kClockToleranceMs)
            return true;
    }
    return false;
}

bool DeliveryCheck::clockConfirmed(const LSBlockRow& date, const LSBlockRow& time, qint64 tick) const
{
    if (!clockFollows(date, time, tick))
        return false;
    // The seconds share block 10's check byte with the trip and alarm status: the line may change
    // the seconds and a status byte by the same bits, and seconds a little off still follow. Where
    // a status byte differs from the block 10 delivered before, the clock is not taken if the
    // seconds with those bits changed back would follow as well; it comes with the next cycle.
    if (m_last[kTimeBlock]) {
        for (int byte : {3, 4}) {
            const quint8 changed = quint8(time[byte] ^ (*m_last[kTimeBlock])[byte]);
            LSBlockRow back = time;
            back[2] = quint8(back[2] ^ changed);
            if (changed != 0 && clockFollows(date, back, tick))
                return false;
        }
    }
    return true;
}

LSBlockRow DeliveryCheck::rareBits(int block, bool diagnosis)
{
    return decoded(block, diagnosis).rare;
}

LSBlockRow DeliveryCheck::fastBits(int block, bool diagnosis)
{
    return decoded(block, diagnosis).fast;
}

int DeliveryCheck::takenWith(int block, bool diagnosis)
{
    return decoded(block, diagnosis).with;
}

LSBlockMatrix DeliveryCheck::take(const LSBlockMatrix& delivered, qint64 tick)
{
    const auto came = [&](int n) { return delivered[n][0] != 0; };
    // Whether block n's delivery in this cycle agrees with the one before it on the bits read.
    const auto agrees = [&](int n, const LSBlockRow& bits) {
        return came(n) && m_last[n] && sameBits(*m_last[n], delivered[n], bits);
    };
    const auto takeRow = [&](int n, const LSBlockRow& row, const LSBlockRow& bits) {
        if (!m_taken[n] || !sameBits(*m_taken[n], row, bits))
            m_given[n] = false;
        m_taken[n] = row;
        if (n == kSerialBlock || n == kTypeBlock)
            m_identity[std::size_t(n - kSerialBlock)] = row;
    };

    // Mode and page, and the unit's identification, first: they say what every other block means
    // (and read the same in both modes).
    for (int n : {kModeBlock, kSerialBlock, kTypeBlock})
        if (agrees(n, rareBits(n, false)))
            takeRow(n, delivered[n], rareBits(n, false));
    // A unit that has not reported its mode yet is taken to be in data mode, as the data layer
    // does.
    const auto differs = [&](int n, quint8 mask, int byte) {
        return came(n) && (!m_taken[n] || (delivered[n][byte] & mask) != ((*m_taken[n])[byte] & mask));
    };
    const auto identityDiffers = [&](int n) {
        return came(n) && (!m_taken[n] || !sameBits(*m_taken[n], delivered[n], rareBits(n, false)));
    };
    const bool doubt = differs(kModeBlock, kModeAndPage, kModeByte) || identityDiffers(kSerialBlock) || identityDiffers(kTypeBlock);
    m_lastInDoubt = doubt;
    // After a restart: the unit is identified again by blocks 14 and 15 that agree with the ones
    // taken (taken in this cycle, or before).
    const bool wasAwaiting = awaitingIdentification();
    for (int i = 0; i < 2; ++i) {
        const int n = kSerialBlock + i;
        if (came(n) && !identityDiffers(n))
            m_awaited[std::size_t(i)] = false;
    }
    const bool awaiting = awaitingIdentification();
    // Identified again as another unit than the one before the restart (a cable moved to the next
    // breaker): nothing taken of the unit before stays, its clock included; of the blocks this
    // cycle did not bring, its last deliveries go too (no delivery of it agrees with one of this).
    m_identifiedAnother = false;
    if (wasAwaiting && !awaiting && !doubt) {
        for (int n : {kSerialBlock, kTypeBlock}) {
            const std::optional<LSBlockRow>& before = m_beforeRestart[std::size_t(n - kSerialBlock)];
            if (!before || !m_taken[n] || !sameBits(*before, *m_taken[n], rareBits(n, false)))
                m_identifiedAnother = true;
        }
    }
    if (m_identifiedAnother) {
        for (int n = 0; n < 16; ++n) {
            if (n == kModeBlock || n == kSerialBlock || n == kTypeBlock)
                continue;
            m_taken[n].reset();
            m_given[n] = false;
            if (!came(n)) {
                m_last[n].reset();
                m_confirmed[n] = false;
            }
        }
        m_clockTaken.reset();
    }
    const bool diagnosis = m_taken[kModeBlock] && ((*m_taken[kModeBlock])[kModeByte] & kDiagnosisMode) != 0;

    // Rare bits: a block is taken when its delivery agrees with the one before it, and, where its
    // bits belong with another block's, when that block's last delivery agreed as well (came in
    // this cycle and agrees, or came before and agreed then); both are taken then.
    std::array<bool, 16> taken{};
    std::array<bool, 16> agreed{};
    for (int n = 0; n < 16; ++n)
        agreed[n] = agrees(n, rareBits(n, diagnosis));
    for (int n = 0; n < 16; ++n) {
        if (!came(n) || !any(rareBits(n, diagnosis)) || !agreed[n])
            continue;
        // The unit's clock is taken below.
        if (!diagnosis && (n == kDateBlock || n == kTimeBlock))
            continue;
        const int other = takenWith(n, diagnosis);
        // A block the unit has not sent since the link began holds nothing back.
        if (other >= 0 && !(came(other) ? agreed[other] : !m_last[other] || m_confirmed[other]))
            continue;
        taken[n] = true;
        takeRow(n, delivered[n], rareBits(n, diagnosis));
        if (other >= 0 && m_last[other]) {
            taken[other] = true;
            takeRow(other, came(other) ? delivered[other] : *m_last[other], rareBits(other, diagnosis));
        }
    }

    // The unit's clock, in a cycle of data mode that brought block 9 or 10: the blocks of this
    // cycle, a block left out as last delivered (the data layer decodes the clock from both rows
    // it holds; that of a block 9 never delivered holds 0, a date never set; no clock is taken
    // before the unit sent a block 10, which holds the minutes and seconds). Taken when it follows
    // from an earlier one, which a date or hour of one cycle with the minutes of another does not,
    // and only with a cycle that goes up, so that the rows taken of it are the ones the data layer
    // holds. The first cycle of a link, not taken, is such an earlier one; a cycle that reports
    // diagnosis mode carries trip records in these blocks.
    const bool reportsDiagnosis = came(kModeBlock) && (delivered[kModeBlock][kModeByte] & kDiagnosisMode) != 0;
    const bool timeSent = came(kTimeBlock) || m_last[kTimeBlock].has_value();
    if (!diagnosis && !reportsDiagnosis && (came(kDateBlock) || came(kTimeBlock)) && timeSent) {
        const auto stored = [&](int n) { return came(n) ? delivered[n] : m_last[n].value_or(LSBlockRow{}); };
        const ClockReport report{stored(kDateBlock), stored(kTimeBlock), tick};
        if (!doubt && !awaiting && clockConfirmed(report.date, report.time, tick)) {
            taken[kDateBlock] = taken[kTimeBlock] = true;
            takeRow(kDateBlock, report.date, rareBits(kDateBlock, false));
            takeRow(kTimeBlock, report.time, rareBits(kTimeBlock, false));
            m_clockTaken = report;
        }
        m_clockLast = report;
    }

    LSBlockMatrix out{};
    for (int n = 0; n < 16; ++n) {
        const LSBlockRow& rare = rareBits(n, diagnosis);
        if (came(n)) {
            m_confirmed[n] = agreed[n];
            m_last[n] = delivered[n];
        }
        if (doubt || awaiting)
            continue;
        if (!came(n)) {
            // Taken together with a block that came: the data layer gets the bits taken.
            if (taken[n] && !m_given[n]) {
                out[n] = *m_taken[n];
                m_given[n] = true;
            }
            continue;
        }
        if (!any(rare) || taken[n]) {
            out[n] = delivered[n];
            m_given[n] = m_given[n] || taken[n];
        } else if (any(fastBits(n, diagnosis)) && (m_taken[n] || (!diagnosis && n == kTimeBlock))) {
            // The fast bits as they came, the rare ones as last taken. The trip and alarm status
            // beside the clock come before any clock was taken: its bits are 0 then, and the data
            // layer shows no clock of them (clockTaken).
            out[n] = delivered[n];
            const LSBlockRow before = m_taken[n].value_or(LSBlockRow{});
            for (int i = 1; i <= 4; ++i)
                out[n][i] = quint8((delivered[n][i] & ~rare[i]) | (before[i] & rare[i]));
            m_given[n] = m_given[n] || m_taken[n].has_value();
        }
    }
    // The cycle that identifies the unit again carries its identification as taken, wherever in
    // the cycles since the restart its two blocks came, so that it is decoded with this cycle.
    if (wasAwaiting && !awaiting && !doubt) {
        for (int n : {kSerialBlock, kTypeBlock}) {
            if (out[n][0] == 0 && m_taken[n]) {
                out[n] = *m_taken[n];
                m_given[n] = true;
            }
        }
    }
    return out;
}

void DeliveryCheck::forget()
{
    m_identifiedAnother = false;
    m_last = {};
    m_confirmed = {};
    m_taken = {};
    m_given = {};
    m_lastInDoubt = false;
    m_clockLast.reset();
    m_clockTaken.reset();
}

void DeliveryCheck::reset()
{
    forget();
    m_awaited = {};
    m_identity = {};
}

void DeliveryCheck::awaitIdentification()
{
    // A restart while already awaiting keeps the unit before the first restart.
    if (!awaitingIdentification())
        m_beforeRestart = m_identity;
    m_awaited = {true, true};
}
