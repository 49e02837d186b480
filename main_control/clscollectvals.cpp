/*
 * Adds samples to a running sum and a count, and derives the average from those two values only.
 * GetAverage reports its own errors through the message service and then answers -1 instead of
 * throwing.
 */
#include "main_control/clscollectvals.h"

#include "platform/messageservice.h"
#include "platform/vb.h"

#include <cmath>

void clsCollectVals::AddNewVal(const double& dNewVal)
{
    m_total += dNewVal;
    ++m_count;
}

double clsCollectVals::GetAverage()
{
    double result = -1;
    try {
        // An empty gathering answers -1 before any division, so a zero count never divides.
        if (m_count == 0)
            return result;
        const double average = m_total / double(m_count);
        if (!std::isfinite(average))
            throw vb::VbError::standard(vb::ErrOverflow);
        // The average is rounded to two decimals by rounding its hundredfold. For example, 3.125
        // gives 312.5, which rounds to the even 312, so the result is 3.12.
        result = vb::roundHalfEven(average * 100.0) / 100.0;
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("GetAverage"), e.number(), e.description());
    }
    return result;
}

void clsCollectVals::ResetVals()
{
    m_total = 0;
    m_count = 0;
}

double clsCollectVals::Data(int32_t i) const
{
    // Only indices 0 and 1 pass; both give 0.
    if (i != 0 && i != 1)
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    return 0.0;
}
