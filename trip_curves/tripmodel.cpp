/*
 * Evaluates one trip unit's time at a current. The constructor works out everything independent of
 * the current: type constants, the long-time constant, the long-time time at isd and the period
 * factor. Errors from the last two are stored, not raised, and evaluate() raises them only when a
 * current reaches a zone that uses them. evaluate() picks long-time or short-time, lets
 * instantaneous replace a longer time, then applies the 1 ms and icu cut-offs.
 */
#include "trip_curves/tripmodel.h"

#include "platform/vb.h"
#include "trip_curves/checkedmath.h"

#include <cmath>
#include <limits>

namespace kennlinien {

namespace {

constexpr double kTwoPi = 6.28318530717958;
constexpr double kArcsinOfOne = 9999999999.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double square(double x)
{
    return x * x;
}

// Raises error 5 on a negative or NaN argument instead of returning NaN; this is how arcsin fails
// beyond ±1.
double squareRoot(double x)
{
    if (x < 0.0 || std::isnan(x))
        checked::fail(vb::ErrInvalidProcedureCall);
    return std::sqrt(x);
}

struct TypeConstants {
    double a;            // added to short-time and instantaneous times, ms
    double b;            // long-time reference: at 6·Ip/B the long-time time is tr
    double c;            // least short-time time with a delay, ms
    double lnReference;  // ln(1 − (B/6)²)
};

// For type 2 with B 1.125: (1.125/6)² = 0.03515625 and ln(0.96484375) ≈ −0.0358, so tr 6000 gives
// a constant of about 167,650 ms.
TypeConstants makeConstants(double a, double b, double c)
{
    return {a, b, c, checked::ln(1.0 - square(b / 6.0))};
}

const TypeConstants& typeConstants(int16_t typ)
{
    static const TypeConstants type2 = makeConstants(1.1, 1.125, 18);
    static const TypeConstants type3 = makeConstants(1.2, 1.1, 18);
    static const TypeConstants type4 = makeConstants(1.125, 1.1, 18);
    static const TypeConstants other = makeConstants(1.0, 1.0, 0);
    switch (typ) {
    case 2: return type2;
    case 3: return type3;
    case 4: return type4;
    default: return other;
    }
}

// Runs f and tells the number of the run-time error it raises (0 for none).
template <typename F>
int errorOf(F&& f)
{
    // Catches only vb::VbError, so the constructor can record the error number instead of
    // throwing; other exceptions pass through.
    try {
        f();
    } catch (const vb::VbError& e) {
        return e.number();
    }
    return 0;
}

} // namespace

TripModel::TripModel(const TripSettings& settings) : m_s(settings)
{
    const TypeConstants& k = typeConstants(m_s.typ);
    m_a = k.a;
    m_c = k.c;
    m_ip = 1.1 * m_s.ir;
    // Long-time constant: at i = 6·Ip/B the long-time time equals tr. The reference term is
    // never 0, so this cannot fail.
    m_tau = checked::divide(-static_cast<double>(m_s.tr), k.lnReference);

    m_longTimeAtIsd = kNoTrip;
    m_longTimeAtIsdError = 0;
    // Without a long-time zone the value stays kNoTrip and never limits the short-time time.
    // Example with typ 2, ir 50, tr 6000, isd 100: Ip 55, 1 − 0.55² = 0.6975, ln ≈ −0.360, about
    // 60,400 ms.
    if (!(m_s.ir <= 0 || m_s.tr < 0))
        m_longTimeAtIsdError = errorOf([&] { m_longTimeAtIsd = -m_tau * checked::ln(1.0 - square(m_ip / m_s.isd)); });

    // 1 / (hz · 2π): the period term of the short-time and instantaneous zones; needs hz > 0.
    m_period = kNaN;
    m_periodError = 0;
    if (m_s.hz < 0)
        m_periodError = vb::ErrInvalidProcedureCall;
    else
        m_periodError = errorOf([&] { m_period = checked::divide(1.0, m_s.hz * kTwoPi); });
}

double TripModel::arcsin(double d)
{
    if (d == 1.0)
        return kArcsinOfOne;
    return std::atan(checked::divide(d, squareRoot(1.0 - d * d)));
}

TripModel::Result TripModel::evaluate(double i) const
{
    const TripSettings& s = m_s;
    Result r{kNoTrip, TripZone::NoTrip};
    auto period = [&] {
        if (m_periodError)
            checked::fail(m_periodError);
        return m_period;
    };

    // Strictly above Ip, up to and including ii, and below isd when a short-time zone exists; with
    // Ip 55 and isd 100, i 60 is long-time and i 100 is not.
    const bool longTime = s.ir > 0 && m_ip < i && i <= s.ii && !(s.isd > 0 && i >= s.isd);
    if (longTime) {
        // With tr negative the long-time zone still matches, so the short-time branch is skipped
        // and only instantaneous can give a time.
        if (s.tr >= 0)
            r = {-m_tau * checked::ln(1.0 - square(m_ip / i)), TripZone::LongTime};
    } else if (s.isd > 0 && i >= s.isd) {
        const double m = i > s.ii ? s.ii : i;
        if (m_longTimeAtIsdError)
            checked::fail(m_longTimeAtIsdError);
        const double tL = m_longTimeAtIsd;
        // At i = isd arcsin gives 9,999,999,999, so only tL below bounds the time; at i = 2·isd
        // and hz 50, 0.5236 · 1000 / 314.16 ≈ 1.67 ms.
        const double f = period() * arcsin(s.isd / i) * 1000.0;
        if (s.i2t) {
            if (s.ii < 0)
                checked::fail(vb::ErrInvalidProcedureCall);
            r = {checked::divide(s.tsd, square(m / s.isd)) + m_a + f, TripZone::ShortTime};
        } else {
            r = {(s.tsd + m_a) + f, TripZone::ShortTime};
        }
        if (s.tsd > 0 && r.time < m_c)
            r = {m_c, TripZone::ShortTimeLeast};
        if (tL < r.time)
            r = {tL, tL == kNoTrip ? TripZone::NoTrip : TripZone::LongTimeAtPickup};
    }
    if (s.ii > 0 && i >= s.ii) {
        const double tI = period() * arcsin(s.ii / i) * 1000.0 + m_a;
        if (tI < r.time)
            r = {tI, TripZone::Instantaneous};
    }
    // The cut-offs run last, after any stored error has been raised, so failing settings still
    // fail above icu.
    if (r.time < 1)
        r = {kNoTrip, TripZone::NoTrip};
    if (i > s.icu)
        r = {kNoTrip, TripZone::NoTrip};
    if (r.time == kNoTrip)
        r.zone = TripZone::NoTrip;
    return r;
}

TripModel::Pickups TripModel::pickups() const
{
    return {m_s.ir > 0 ? m_ip : kNaN, m_s.isd > 0 ? m_s.isd : kNaN, m_s.ii > 0 ? m_s.ii : kNaN, m_s.icu};
}

} // namespace kennlinien
