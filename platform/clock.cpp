#include "platform/clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <chrono>

namespace {
// The passes of the main thread's event loop: counted on each wake-up of its dispatcher.
quint64 s_loopPasses = 0;

// Whether passes are counted on this thread now (the main thread of a running application).
bool countingPasses()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return false;
    static QPointer<QAbstractEventDispatcher> watched;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return false;
    if (watched != dispatcher) {
        watched = dispatcher;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [] { ++s_loopPasses; });
        ++s_loopPasses;
    }
    return true;
}
} // namespace

qint64 SystemClock::steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QDateTime SystemClock::now() const
{
    // The kept moment is the main thread's: any other thread (or a program without an event
    // loop) converts on its own and leaves it alone.
    if (!countingPasses())
        return QDateTime::currentDateTime();
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (m_passTimePass == s_loopPasses && m_passTime.isValid() && ms >= m_passTimeMs &&
        ms - m_passTimeMs < 1000)
        return m_passTime;
    ++m_conversions;
    m_passTime = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    m_passTimeMs = ms;
    m_passTimePass = s_loopPasses;
    return m_passTime;
}

Clock& Clock::instance()
{
    static SystemClock system;
    Clock* const installed = s_installed;
    return installed ? *installed : system;
}

Clock* Clock::install(Clock* clock)
{
    return s_installed.exchange(clock);
}
