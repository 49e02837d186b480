// The trip-time model and the log-log scale of the chart.

#include "platform/vb.h"
#include "trip_curves/vkennlinien.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.28318530717958;
constexpr double kE = 2.71828182845905;
constexpr double kMaxCurrent = 100000.0;
constexpr double kArcsinOfOne = 9999999999.0;

[[noreturn]] void fail(int number)
{
    throw vb::VbError::standard(number);
}

// Division as the original arithmetic reports it: 0/0 overflows, x/0 divides by zero.
double divide(double a, double b)
{
    if (b == 0.0)
        fail(a == 0.0 ? vb::ErrOverflow : vb::ErrDivisionByZero);
    const double r = a / b;
    if (!std::isfinite(r))
        fail(vb::ErrOverflow);
    return r;
}

double ln(double x)
{
    if (!(x > 0.0))
        fail(vb::ErrInvalidProcedureCall);
    return std::log(x);
}

double squareRoot(double x)
{
    if (x < 0.0 || std::isnan(x))
        fail(vb::ErrInvalidProcedureCall);
    return std::sqrt(x);
}

double square(double x)
{
    return x * x;
}

// 1 / (hz · 2π): the period term of the short-time and instantaneous zones; needs hz > 0.
double periodFactor(int32_t hz)
{
    if (hz < 0)
        fail(vb::ErrInvalidProcedureCall);
    return divide(1.0, hz * kTwoPi);
}

struct TypeConstants {
    double a;
    double b;
    double c;
    double lnReference;  // ln(1 − (B/6)²), the long-time reference term
};

TypeConstants makeConstants(double a, double b, double c)
{
    return {a, b, c, ln(1.0 - square(b / 6.0))};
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

// ln of the axis ends, worked out once.
const double kLnMaxCurrent = std::log(kMaxCurrent);
const double kLnNoTrip = std::log(10800000.0);

} // namespace

double VKennlinien::Arcsin(double d) const
{
    if (d == 1.0)
        return kArcsinOfOne;
    return std::atan(divide(d, squareRoot(1.0 - d * d)));
}

double VKennlinien::KL(double i, double /*inenn*/, double ir, int32_t tr, double isd, int32_t tsd, double ii,
                       bool i2t, double icu, int16_t typ, int32_t hz) const
{
    const TypeConstants& k = typeConstants(typ);
    const double ip = 1.1 * ir;
    double t = kNoTrip;
    // Long-time constant: at i = 6·Ip/B the long-time time equals tr.
    auto tau = [&] { return divide(-static_cast<double>(tr), k.lnReference); };

    const bool longTime = ir > 0 && ip < i && i <= ii && !(isd > 0 && i >= isd);
    if (longTime) {
        t = tr < 0 ? kNoTrip : -tau() * ln(1.0 - square(ip / i));
    } else if (isd > 0 && i >= isd) {
        const double m = i > ii ? ii : i;
        const double tL = (ir <= 0 || tr < 0) ? kNoTrip : -tau() * ln(1.0 - square(ip / isd));
        const double f = periodFactor(hz) * Arcsin(isd / i) * 1000.0;
        if (i2t) {
            if (ii < 0)
                fail(vb::ErrInvalidProcedureCall);
            t = divide(tsd, square(m / isd)) + k.a + f;
        } else {
            t = (tsd + k.a) + f;
        }
        if (tsd > 0 && t < k.c)
            t = k.c;
        if (tL < t)
            t = tL;
    }
    if (ii > 0 && i >= ii) {
        const double tI = periodFactor(hz) * Arcsin(ii / i) * 1000.0 + k.a;
        if (tI < t)
            t = tI;
    }
    if (t < 1)
        t = kNoTrip;
    if (i > icu)
        t = kNoTrip;
    return t;
}

double VKennlinien::lnXstart() const
{
    if (!(m_xstart == m_lnXstartOf)) {
        m_lnXstart = ln(m_xstart);
        m_lnXstartOf = m_xstart;
    }
    return m_lnXstart;
}

int32_t VKennlinien::CalcX(double x) const
{
    const double lnStart = lnXstart();
    return vb::CLng(divide((ln(x) - lnStart) * m_plotWidth, kLnMaxCurrent - lnStart));
}

int32_t VKennlinien::CalcY(double y) const
{
    return vb::CLng(divide(ln(y) * m_plotHeight, kLnNoTrip));
}

double VKennlinien::RevCalcX(int32_t x) const
{
    const double lnStart = lnXstart();
    const double exponent = divide(x * (kLnMaxCurrent - lnStart), m_plotWidth) + lnStart;
    const double r = std::pow(kE, exponent);
    if (!std::isfinite(r))
        fail(vb::ErrOverflow);
    return r;
}
