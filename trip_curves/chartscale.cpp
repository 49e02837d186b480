/*
 * Maps currents and times to twip offsets on the log-log chart and back. The constructor caches ln
 * xstart only for a positive xstart. Every mapping first goes through lnXstart, which fails on any
 * other xstart, so m_lnXstart is never read while it is still NaN.
 */
#include "trip_curves/chartscale.h"

#include "platform/vb.h"
#include "trip_curves/checkedmath.h"

#include <cmath>

namespace kennlinien {

namespace {

// e to 15 digits: revCalcX raises this value to a power, so its result can differ in the last bits
// from the one std::exp gives in currentAt.
constexpr double kE = 2.71828182845905;

// ln of the axis ends, worked out once.
const double kLnMaxCurrent = std::log(ChartScale::kMaxCurrent);
const double kLnMaxTime = std::log(ChartScale::kMaxTime);

} // namespace

ChartScale::ChartScale(double xstart, int32_t plotWidth, int32_t plotHeight)
    : m_xstart(xstart), m_plotWidth(plotWidth), m_plotHeight(plotHeight)
{
    if (xstart > 0.0)
        m_lnXstart = std::log(xstart);
}

double ChartScale::lnXstart() const
{
    if (!(m_xstart > 0.0))
        checked::fail(vb::ErrInvalidProcedureCall);
    return m_lnXstart;
}

double ChartScale::xOf(double current) const
{
    const double lnStart = lnXstart();
    // xstart maps to 0 and 100 kA to the full width; with xstart 10 and width 6000, 100 A gives
    // 6000 · ln 10 / ln 10000 = 1500.
    return checked::divide((checked::ln(current) - lnStart) * m_plotWidth, kLnMaxCurrent - lnStart);
}

double ChartScale::yOf(double time) const
{
    // Time 1 ms has ln 0, so it lies on the bottom edge.
    return checked::divide(checked::ln(time) * m_plotHeight, kLnMaxTime);
}

int32_t ChartScale::calcX(double current) const
{
    return vb::CLng(xOf(current));
}

int32_t ChartScale::calcY(double time) const
{
    return vb::CLng(yOf(time));
}

double ChartScale::revCalcX(int32_t x) const
{
    const double lnStart = lnXstart();
    const double exponent = checked::divide(x * (kLnMaxCurrent - lnStart), m_plotWidth) + lnStart;
    const double r = std::pow(kE, exponent);
    if (!std::isfinite(r))
        checked::fail(vb::ErrOverflow);
    return r;
}

double ChartScale::currentAt(double x) const
{
    const double lnStart = lnXstart();
    const double r = std::exp(checked::divide(x * (kLnMaxCurrent - lnStart), m_plotWidth) + lnStart);
    if (!std::isfinite(r))
        checked::fail(vb::ErrOverflow);
    return r;
}

} // namespace kennlinien
