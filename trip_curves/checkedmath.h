#pragma once

// Arithmetic of the trip-time model and the chart scale that fails with the run-time errors the
// callers expect: 0/0 and a result too large overflow (error 6), x/0 divides by zero (error 11),
// the logarithm of 0 or less is an invalid call (error 5).

#include "platform/vb.h"

#include <cmath>

namespace kennlinien::checked {

[[noreturn]] inline void fail(int number)
{
    throw vb::VbError::standard(number);
}

inline double divide(double a, double b)
{
    if (b == 0.0)
        fail(a == 0.0 ? vb::ErrOverflow : vb::ErrDivisionByZero);
    const double r = a / b;
    if (!std::isfinite(r))
        fail(vb::ErrOverflow);
    return r;
}

inline double ln(double x)
{
    if (!(x > 0.0))
        fail(vb::ErrInvalidProcedureCall);
    return std::log(x);
}

} // namespace kennlinien::checked
