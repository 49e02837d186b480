#pragma once

// The simulated breaker of demo mode while no simulation has given the data layer one: a
// three-pole breaker of the device database with mid-range settings and moderate currents, so
// Connect in demo mode shows a breaker's data on every page without hardware.

class CDataLayer;
class IDeviceLookup;

namespace demobreaker {

// Fills the data layer's demo records, unless they already hold a simulated breaker. False when
// the device database lists no breaker.
bool SeedIfEmpty(CDataLayer& layer, IDeviceLookup& devices);

}  // namespace demobreaker
