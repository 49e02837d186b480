#pragma once

// Time as the logic sees it. Code that depends on elapsed or wall time asks Clock::instance(),
// so tests can install a ManualClock and step it. The tick count may be read on any thread (the
// print system's threads read it).

#include <QDateTime>
#include <QElapsedTimer>

#include <atomic>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, monotonic.
    virtual qint64 tickCount() const = 0;
    // Local wall time.
    virtual QDateTime now() const = 0;
    // The same moment as milliseconds since 1970-01-01 00:00 UTC; on the system clock this needs
    // no time-zone lookup.
    virtual qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
    // Where the system's coarse timers wake: a tick count t lies on their grid of g ms when
    // (tickOrigin() + t) % g == 0. Qt wakes its coarse timers of 250 ms, 500 ms and 1 s on such
    // multiples of the steady clock's milliseconds; a manual clock's grid begins at its tick 0.
    virtual qint64 tickOrigin() const { return 0; }

    static Clock& instance();
    // Installs a clock (not owned); nullptr restores the system clock. Returns the previous one.
    static Clock* install(Clock* clock);
    // Whether no clock is installed, so that instance() is the system clock: a caller that reads
    // the wall time very often may then ask the system directly.
    static bool isSystem() { return s_installed == nullptr; }

private:
    static inline std::atomic<Clock*> s_installed = nullptr;
};

// The system's clock. Its local time is converted once per pass of the main thread's event loop
// (and at least once a second within a long pass): every conversion makes the C library look at
// the zone file when TZ is unset, and one timer tick asks for the time in many places. Within a
// pass every caller gets the same moment, the time of that tick. Another thread gets a moment of
// its own and leaves the main thread's alone.
class SystemClock : public Clock {
public:
    SystemClock() : m_origin(steadyMs()) {}
    // The steady clock's whole milliseconds since the start, so that tickOrigin() + tickCount()
    // is the steady clock's whole milliseconds the system's timers reckon with.
    qint64 tickCount() const override { return steadyMs() - m_origin; }
    qint64 tickOrigin() const override { return m_origin; }
    QDateTime now() const override;
    qint64 msecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }

    // Local-time conversions made so far for the main thread (a test sees that one pass converts
    // once).
    qint64 conversions() const { return m_conversions; }

private:
    static qint64 steadyMs();

    qint64 m_origin;
    mutable QDateTime m_passTime;
    mutable qint64 m_passTimeMs = 0;
    mutable quint64 m_passTimePass = 0;
    mutable qint64 m_conversions = 0;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(const QDateTime& start = QDateTime(QDate(2026, 1, 1), QTime(12, 0, 0)))
        : m_now(start) {}
    qint64 tickCount() const override { return m_ticks; }
    QDateTime now() const override { return m_now; }
    void advance(qint64 ms) { m_ticks += ms; m_now = m_now.addMSecs(ms); }
    void setNow(const QDateTime& dt) { m_now = dt; }

private:
    std::atomic<qint64> m_ticks = 0;
    QDateTime m_now;
};
