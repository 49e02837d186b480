#pragma once

// Time as the logic sees it. Code that depends on elapsed or wall time asks Clock::instance(),
// so tests can install a ManualClock and step it.

#include <QDateTime>
#include <QElapsedTimer>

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

    static Clock& instance();
    // Installs a clock (not owned); nullptr restores the system clock. Returns the previous one.
    static Clock* install(Clock* clock);
    // Whether no clock is installed, so that instance() is the system clock: a caller that reads
    // the wall time very often may then ask the system directly.
    static bool isSystem() { return s_installed == nullptr; }

private:
    static inline Clock* s_installed = nullptr;
};

class SystemClock : public Clock {
public:
    SystemClock() { m_timer.start(); }
    qint64 tickCount() const override { return m_timer.elapsed(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 msecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }

private:
    QElapsedTimer m_timer;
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
    qint64 m_ticks = 0;
    QDateTime m_now;
};
