#include "ixo/clocktimer.h"

#include "platform/clock.h"

#include <limits>

namespace ixo {

ClockTimer::ClockTimer(QObject* parent) : QObject(parent)
{
    m_wakeUp.setSingleShot(true);
    m_wakeUp.setTimerType(Qt::PreciseTimer);
    connect(&m_wakeUp, &QTimer::timeout, this, &ClockTimer::processDue);
}

void ClockTimer::setInterval(int ms)
{
    m_interval = ms;
    restart();
}

void ClockTimer::setEnabled(bool on)
{
    m_enabled = on;
    restart();
}

qint64 ClockTimer::remaining() const
{
    if (!running())
        return -1;
    return std::max<qint64>(0, m_due - Clock::instance().tickCount());
}

void ClockTimer::restart()
{
    if (!running()) {
        m_wakeUp.stop();
        return;
    }
    m_due = Clock::instance().tickCount() + m_interval;
    wakeUpLater();
}

void ClockTimer::wakeUpLater()
{
    const qint64 wait = std::max<qint64>(0, m_due - Clock::instance().tickCount());
    m_wakeUp.start(int(std::min<qint64>(wait, std::numeric_limits<int>::max())));
}

void ClockTimer::processDue()
{
    if (!running())
        return;
    if (Clock::instance().tickCount() < m_due) {
        // Woken early (or the clock is stepped by hand): wait for the rest.
        wakeUpLater();
        return;
    }
    m_due += m_interval;
    emit Timer();
    // The handler may have stopped or restarted the timer; a running one waits for its next
    // deadline.
    if (running())
        wakeUpLater();
}

} // namespace ixo
