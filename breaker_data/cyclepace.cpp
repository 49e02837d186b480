/*
 * Keeps the last two gaps between arrivals; overdueMs doubles the longer gap, clamped to 2000-5000
 * ms.
 */
#include "breaker_data/cyclepace.h"

#include <algorithm>

void CyclePace::came(qint64 tick)
{
    if (m_lastCame && tick >= *m_lastCame)
        m_between = {m_between[1], tick - *m_lastCame};
    m_lastCame = tick;
}

qint64 CyclePace::overdueMs() const
{
    const qint64 longer = std::max(m_between[0], m_between[1]);
    if (longer <= 0)
        return kMaxOverdueMs;
    // Gaps of 700 and 1800 ms give 3600 ms; a lone gap of 300 ms gives 2000 ms.
    return std::clamp(2 * longer, kMinOverdueMs, kMaxOverdueMs);
}
