#include "simulation_panels/steppedtimers.h"

#include "platform/clock.h"

#include <QScopedValueRollback>
#include <limits>

SteppedTimers::SteppedTimers(QObject* parent) : QObject(parent)
{
    m_wakeUp.setSingleShot(true);
    // A coarse timer may wake a little before the deadline it was given.
    m_wakeUp.setTimerType(Qt::PreciseTimer);
    connect(&m_wakeUp, &QTimer::timeout, this, &SteppedTimers::wakeUp);
}

int SteppedTimers::add(std::function<void()> onExpiry)
{
    Timer t;
    t.onExpiry = std::move(onExpiry);
    m_timers.push_back(std::move(t));
    return static_cast<int>(m_timers.size()) - 1;
}

qint64 SteppedTimers::remaining(int id) const
{
    if (!running(id))
        return -1;
    return std::max<qint64>(0, m_timers[id].due - Clock::instance().tickCount());
}

void SteppedTimers::start(int id, int intervalMs)
{
    Timer& t = m_timers[id];
    t.interval = intervalMs;
    t.enabled = true;
    t.onGrid = false;
    t.due = Clock::instance().tickCount() + intervalMs;
    reschedule();
}

void SteppedTimers::startOnGrid(int id, int intervalMs)
{
    Timer& t = m_timers[id];
    t.interval = intervalMs;
    t.enabled = true;
    t.onGrid = intervalMs > 0;
    const Clock& clock = Clock::instance();
    const qint64 now = clock.tickCount();
    t.due = now + intervalMs;
    if (t.onGrid) {
        const qint64 at = clock.tickOrigin() + now;
        t.due = now + intervalMs - ((at % intervalMs) + intervalMs) % intervalMs;
    }
    reschedule();
}

void SteppedTimers::stop(int id)
{
    m_timers[id].enabled = false;
    reschedule();
}

void SteppedTimers::processDue()
{
    // A handler may start or stop timers; the loop below picks those changes up itself, so the
    // nested reschedule calls are held back until it ends.
    {
        QScopedValueRollback<bool> busy(m_processing, true);
        for (;;) {
            const qint64 now = Clock::instance().tickCount();
            int next = -1;
            for (int i = 0; i < static_cast<int>(m_timers.size()); ++i) {
                if (running(i) && m_timers[i].due <= now && (next < 0 || m_timers[i].due < m_timers[next].due))
                    next = i;
            }
            if (next < 0)
                break;
            Timer& t = m_timers[next];
            t.due += t.interval;  // periodic unless the handler stops or restarts it
            ++m_fired;
            t.onExpiry();
        }
    }
    reschedule();
}

void SteppedTimers::wakeUp()
{
    const int fired = m_fired;
    processDue();
    if (m_fired == fired)
        ++m_idleWakeUps;
}

void SteppedTimers::reschedule()
{
    if (m_processing)
        return;
    qint64 earliest = std::numeric_limits<qint64>::max();
    // Whether every timer due first lies on the grid.
    bool onGrid = true;
    for (int i = 0; i < static_cast<int>(m_timers.size()); ++i) {
        if (!running(i))
            continue;
        const Timer& t = m_timers[i];
        if (t.due < earliest) {
            earliest = t.due;
            onGrid = t.onGrid;
        } else if (t.due == earliest) {
            onGrid = onGrid && t.onGrid;
        }
    }
    if (earliest == std::numeric_limits<qint64>::max()) {
        m_wakeUp.stop();
        return;
    }
    const qint64 wait = std::max<qint64>(0, earliest - Clock::instance().tickCount());
    // A deadline on the grid is waited for as a coarse timer: Qt wakes it on the same millisecond
    // as its own coarse timers there, with the others. Where Qt's rounding moves it, it comes late
    // by 5 % of the wait at most, or early, and then finds nothing due and waits out the rest.
    m_wakeUp.setTimerType(onGrid && wait > 20 ? Qt::CoarseTimer : Qt::PreciseTimer);
    m_wakeUp.start(static_cast<int>(std::min<qint64>(wait, std::numeric_limits<int>::max())));
}
