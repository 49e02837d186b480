#pragma once

// Which rows of a delivered receive cycle the data layer takes. One check byte per block cannot
// see two data bytes changed by the same bits on the line; what the trip unit reports that changes
// rarely (its identification, its switch positions and settings, its clock's date and hour, the
// variant number, the diagnosis records) is therefore taken only when two deliveries of that
// block in a row agree, one delivery later than it came. Currents and status are taken as they
// come. The mode and page in block 13 and the identification in blocks 14 and 15 say what the
// other blocks mean: a cycle whose block 13 reports another mode or page than the one taken, or
// whose block 14 or 15 differs from the one taken (the first cycle of a link, a mode or page
// change, another unit, or damage), is not taken at all.

#include "breaker_link/lsblockprotocol.h"

#include <array>
#include <optional>

class DeliveryCheck {
public:
    // The rows taken from `delivered`: a row not taken has header 0; a row of which only the
    // bytes that change fast are taken carries the bytes last taken in the others.
    LSBlockMatrix take(const LSBlockMatrix& delivered);
    // Every delivery before is forgotten (a new link, a new mode or page requested).
    void forget();

    // Data bytes (bit b for byte b, 1 to 4) of `block` that change rarely, in diagnosis mode or not.
    static quint8 rareBytes(int block, bool diagnosis);

private:
    // The last delivery of every block, and the rarely changing bytes last taken of it.
    std::array<std::optional<LSBlockRow>, 16> m_last;
    std::array<std::optional<LSBlockRow>, 16> m_taken;
};
