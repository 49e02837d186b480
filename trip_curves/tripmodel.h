#pragma once

// The trip-time model of a trip unit: for one set of protection settings, the time in ms after
// which a current trips the breaker. A plain value: the chart, its printout and any other view
// of the curves share it without a widget.
//
// The curve has four zones. Long-time: above the pick-up 1.1·ir up to ii (and below isd), the
// thermal curve through tr at 6·1.1·ir/B. Short-time: from isd on, tsd (falling with 1/i² when
// I²t is on, then held at least at C) plus the period term, never above the long-time time at
// isd. Instantaneous: from ii on, the period term plus A, where that is shorter. Above icu, and
// where the time works out below 1 ms, there is no trip. A, B and C depend on the unit type.
//
// Settings the formulas cannot work with fail with vb::VbError when a current reaches the zone
// that needs them (e.g. hz 0 in the short-time zone: error 11), never earlier.

#include <cstdint>

namespace kennlinien {

struct TripSettings {
    double ir = 0;      // long-time setting, A; the long-time pick-up is 1.1·ir
    int32_t tr = 0;     // long-time delay, ms; negative: no long-time trip
    double isd = 0;     // short-time pick-up, A; 0 or less: no short-time zone
    int32_t tsd = 0;    // short-time delay, ms
    double ii = 0;      // instantaneous pick-up, A; 0 or less: no instantaneous zone
    bool i2t = false;   // short-time delay falls with the square of the current
    double icu = 0;     // breaking capacity, A: above it no trip
    int16_t typ = 0;    // unit type: 2, 3 and 4 have constants of their own
    int32_t hz = 0;     // mains frequency, Hz

    bool operator==(const TripSettings&) const = default;
};

// The formula that gives the trip time at a current.
enum class TripZone : uint8_t {
    NoTrip,
    LongTime,
    ShortTime,
    ShortTimeLeast,       // short-time time held at its least value C
    LongTimeAtPickup,     // short-time zone, limited by the long-time time at isd
    Instantaneous,
};

class TripModel {
public:
    // Trip time that stands for "no trip": three hours, the top of the chart.
    static constexpr double kNoTrip = 10800000.0;

    struct Result {
        double time;   // ms; kNoTrip for no trip
        TripZone zone;
    };

    TripModel() : TripModel(TripSettings{}) {}
    explicit TripModel(const TripSettings& settings);

    const TripSettings& settings() const { return m_s; }

    // Trip time in ms at current i (A).
    double tripTime(double i) const { return evaluate(i).time; }
    // Trip time and the zone whose formula gave it.
    Result evaluate(double i) const;

    // The currents at which the curve jumps or its formula changes by a setting: the long-time
    // pick-up, isd, ii and icu. Zones that do not exist give NaN. The time at exactly such a
    // current may belong to either side; the curve changes between its neighbouring doubles.
    struct Pickups {
        double longTime;
        double shortTime;
        double instantaneous;
        double limit;
    };
    Pickups pickups() const;

    // Arc sine from the arc tangent: 1 gives 9,999,999,999; -1 divides by zero (error 11);
    // beyond ±1: error 5.
    static double arcsin(double d);

private:
    TripSettings m_s;
    double m_a;              // added to the short-time and instantaneous times, ms
    double m_c;              // least short-time time with a delay, ms
    double m_tau;            // long-time constant, ms
    double m_ip;             // long-time pick-up, A
    // The long-time time at isd (which limits the short-time zone) and the period factor
    // 1/(2π·hz), or the error that working either out raises.
    double m_longTimeAtIsd;
    int m_longTimeAtIsdError;
    double m_period;
    int m_periodError;
};

} // namespace kennlinien
