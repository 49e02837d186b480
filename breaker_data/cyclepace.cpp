#include "breaker_data/cyclepace.h"

#include <algorithm>

void CyclePace::taken(qint64 tick)
{
    answered(tick);
    m_lastTaken = tick;
}

void CyclePace::answered(qint64 tick)
{
    if (m_lastAnswer && tick >= *m_lastAnswer)
        m_between = {m_between[1], tick - *m_lastAnswer};
    m_lastAnswer = tick;
}

qint64 CyclePace::overdueMs() const
{
    const qint64 longer = std::max(m_between[0], m_between[1]);
    if (longer <= 0)
        return kMaxOverdueMs;
    return std::clamp(2 * longer, kMinOverdueMs, kMaxOverdueMs);
}
