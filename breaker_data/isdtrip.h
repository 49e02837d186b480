#pragma once

// How a status record shows a trip by the Isd release. The data layer reports such a trip in
// bI2T instead of bIsd while I2t is on; the live-data and diagnosis pages and the project file
// (and so its print) all show a record's trip by this one rule.

#include "breaker_data/breakerrecords.h"

struct IsdTripShown {
    bool isd = false;  // a trip by the Isd release
    bool i2t = false;  // that trip with the I2t characteristic on
    bool operator==(const IsdTripShown&) const = default;
};

// i2tOn: I2t of the settings the record goes with (for the live values the switch position or the
// reported setting, for a diagnosis record its own settings).
inline IsdTripShown isdTripShown(const StatusValType& s, bool i2tOn)
{
    const bool isd = s.bIsd || s.bI2T;
    return {isd, s.bI2T || (isd && i2tOn)};
}
