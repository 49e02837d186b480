#pragma once

// The protocol blocks of the breaker's data cycle (data mode), as the data layer flags their
// change and the identification follows it: kBlockCount blocks, numbered as the trip unit sends
// them. The settings they carry reach the pages through the settings home, not their blocks.

#include <array>

enum ProtocolBlock : int {
    kBlockCurrentsL1L2 = 0,
    kBlockCurrentsL3N = 1,
    kBlockEarthFaultCurrent = 2,
    kBlockLiveSettings1 = 3,  // the settings sent with the live data (the switch positions), in two blocks
    kBlockLiveSettings2 = 4,
    kBlockClockDate = 9,         // the clock's date and hour
    kBlockTripAlarmStatus = 10,  // the clock's last bytes, trip and alarm status (the lamps)
    kBlockStatusBytes = 11,      // the phase states
    kBlockSettings1 = 12,        // the settings the trip unit reports, in two blocks
    kBlockSettings2 = 13,
    kBlockCount = 16,
};

// One flag per protocol block: changed with the last evaluated cycle.
using BlockFlags = std::array<bool, kBlockCount>;

