#pragma once

// Which rows of a delivered receive cycle the data layer takes. One check byte per block cannot
// see two data bytes changed by the same bits on the line; what the trip unit reports that changes
// rarely (its identification, its switch positions and settings, the variant number, the diagnosis
// records) is therefore taken only when two deliveries of that block in a row agree, one delivery
// later than it came; its clock, by how it moved (below). Currents and status are taken as they
// come. The mode and page in block 13 and the identification in blocks 14 and 15 say what the
// other blocks mean: a cycle whose block 13 reports another mode or page than the one taken, or
// whose block 14 or 15 differs from the one taken (the first cycle of a link, a mode or page
// change, another unit, or damage), is not taken at all. After the link restarted with a unit
// identified, the unit behind it may be another (a cable moved to the next breaker during a short
// silence) that sends its identification only now and then: no cycle is taken until blocks 14 and
// 15 came again and agree with the ones taken, so that another unit's currents are never taken
// under the identification before.
//
// Two deliveries agree on the bits the data layer decodes; a bit it never reads decides nothing.
// Values spread over two blocks (a trip record's date and hour in one, its minutes and seconds in
// the next) are taken together, from deliveries that each agree with the one before them, so that
// an hour is never shown with the minutes of another.
//
// The unit's clock (data mode: date and hour in block 9, minutes and seconds in block 10) changes
// with every second, so two deliveries of it rarely agree. It is taken from blocks 9 and 10 of one
// cycle (a block the cycle left out as last delivered) when that clock follows from an earlier
// one: the clock of the last cycle that brought it, the same or advanced by the time between the
// two cycles, or the last clock taken, advanced so. Each cycle comes with its time on the steady
// clock; a clock within kClockToleranceMs of the one advanced follows from it. The clock taken is
// the latest cycle's, from the second cycle that brings it on; a clock that stands is taken once
// two cycles agree; one whose date is no day of the calendar (never set: month and day 0; set in
// part: month or day 0 alone) whose time runs follows by its time of day, its date standing. A block the unit has not sent since the link began counts as the 0 the data layer
// holds of it. The trip and alarm status in block 10 are taken as they come, whether a clock was
// taken or not: a value that waits for its confirmation never holds back one beside it.

#include "breaker_link/lsblockprotocol.h"

#include <array>
#include <optional>

class DeliveryCheck {
public:
    // How far, in milliseconds, a clock may be from an earlier one advanced by the time between
    // the two cycles. The unit reports whole seconds and its seconds tick on their own: two
    // clocks differ from the time between them by less than a second. The time from the clock
    // blocks to the cycle's end, when the cycle is handed in, varies by up to about a second
    // more (a slow unit's pauses in the blocks after them, blocks left out, a late event loop).
    // Two bytes of block 9 or 10 changed alike on the line, which the block's check byte cannot
    // see, move the clock by an hour or more, or by 57 s or more (minutes and seconds), or
    // change the seconds beside a status byte, which is looked at apart.
    static constexpr qint64 kClockToleranceMs = 2000;

    // The rows taken from `delivered`, a cycle handed in at `tick` (milliseconds on a steady
    // clock): a row not taken has header 0; a row of which only the bits that change fast are
    // taken carries the bits last taken in the others. A block that did not come in this cycle
    // goes up once with the bits taken of it when they were taken together with another block's.
    LSBlockMatrix take(const LSBlockMatrix& delivered, qint64 tick);
    // Every delivery before is forgotten (a new mode or page requested); a wait for the unit's
    // identification goes on.
    void forget();
    // A new link: every delivery before is forgotten, and nothing is awaited.
    void reset();
    // The link restarted: no cycle is taken until blocks 14 and 15 came again and agree with the
    // ones taken (those of another unit are taken as in any cycle, once two deliveries agree).
    void awaitIdentification();
    bool awaitingIdentification() const { return m_awaited[0] || m_awaited[1]; }
    // The last cycle identified the unit again after a restart as another unit than the one
    // before it: nothing of the unit before is taken any more, and what the data layer holds of
    // it is not this unit's.
    bool identifiedAnother() const { return m_identifiedAnother; }
    // The last cycle was not taken at all: its identification, mode or page was not the one taken.
    bool lastInDoubt() const { return m_lastInDoubt; }
    // Whether a clock of the unit was taken since the deliveries were last forgotten: until then
    // the rows taken of blocks 9 and 10 carry the trip and alarm status alone, and no clock.
    bool clockTaken() const { return m_clockTaken.has_value(); }

    // The bits of data bytes 1 to 4 (index 1 to 4; index 0, the header, is 0) of `block` that the
    // data layer decodes and that change rarely, and those it decodes as they come, in diagnosis
    // mode or not.
    static LSBlockRow rareBits(int block, bool diagnosis);
    static LSBlockRow fastBits(int block, bool diagnosis);
    // The block whose rare bits are taken together with those of `block`, or -1.
    static int takenWith(int block, bool diagnosis);

private:
    // Blocks 9 and 10 of one cycle, and the time the cycle was handed in.
    struct ClockReport {
        LSBlockRow date;
        LSBlockRow time;
        qint64 tick = 0;
    };
    // Whether the clock of blocks 9 and 10 as delivered at `tick` follows from the last one
    // delivered or the last one taken.
    bool clockFollows(const LSBlockRow& date, const LSBlockRow& time, qint64 tick) const;
    // Whether blocks 9 and 10 of this cycle are taken as the unit's clock.
    bool clockConfirmed(const LSBlockRow& date, const LSBlockRow& time, qint64 tick) const;

    // The last delivery of every block, and whether it agreed with the one before it.
    std::array<std::optional<LSBlockRow>, 16> m_last;
    std::array<bool, 16> m_confirmed{};
    // The rows whose rare bits were last taken, and whether the data layer was given those bits.
    std::array<std::optional<LSBlockRow>, 16> m_taken;
    std::array<bool, 16> m_given{};
    bool m_lastInDoubt = false;
    // Blocks 14 and 15 awaited after a restart of the link, those taken before it, and whether
    // the last cycle identified another unit. The unit's identification as last taken is kept when
    // the rest is forgotten (a new mode or page of the same unit): it is the unit before a restart.
    std::array<bool, 2> m_awaited{};
    std::array<std::optional<LSBlockRow>, 2> m_identity;
    std::array<std::optional<LSBlockRow>, 2> m_beforeRestart;
    bool m_identifiedAnother = false;
    // The clock of the last cycle of data mode that brought block 9 or 10, and the last clock
    // taken.
    std::optional<ClockReport> m_clockLast;
    std::optional<ClockReport> m_clockTaken;
};
