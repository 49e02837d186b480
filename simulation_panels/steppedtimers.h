#pragma once

// A small set of timers run from Clock::instance(): each has an interval and an enabled flag and
// fires once its deadline has passed. An interval of 0 (or less) never fires. processDue() fires
// every due timer in deadline order; in the program one QTimer calls it at the next deadline
// (never before it: a wake-up that found nothing due would only sleep again), tests step a
// ManualClock and call it themselves. A timer started on the grid has its deadlines where the
// program's coarse timers of its interval wake, so the program wakes once for all of them.

#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

class SteppedTimers : public QObject {
    Q_OBJECT
public:
    explicit SteppedTimers(QObject* parent = nullptr);

    // Adds a timer; the returned id names it in the calls below.
    int add(std::function<void()> onExpiry);

    int interval(int id) const { return m_timers[id].interval; }
    bool enabled(int id) const { return m_timers[id].enabled; }
    // Whether the timer will fire: enabled with an interval above 0.
    bool running(int id) const { return m_timers[id].enabled && m_timers[id].interval > 0; }
    // Milliseconds until it fires, -1 when it does not run.
    qint64 remaining(int id) const;

    // Starts the timer with the interval: a new period begins.
    void start(int id, int intervalMs);
    // Starts the timer with its deadlines on the clock's grid of the interval (Clock::tickOrigin):
    // the first within one interval, then one an interval.
    void startOnGrid(int id, int intervalMs);
    void stop(int id);

    // Fires every timer whose deadline has passed, earliest first; a periodic timer fires once
    // per elapsed period.
    void processDue();

    // Wake-ups of the program's timer that found no timer due.
    int idleWakeUps() const { return m_idleWakeUps; }

private:
    struct Timer {
        int interval = 0;
        bool enabled = false;
        bool onGrid = false;
        qint64 due = 0;
        std::function<void()> onExpiry;
    };
    void reschedule();
    void wakeUp();

    std::vector<Timer> m_timers;
    QTimer m_wakeUp;
    bool m_processing = false;
    int m_fired = 0;
    int m_idleWakeUps = 0;
};
