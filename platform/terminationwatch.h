#pragma once

// A request from outside to end the program (SIGTERM: a logout, a shutdown, `kill`) handed to the
// event loop: the signal handler only writes one byte into a pipe, and the loop calls the
// callback when it next runs, so the request never lands in the middle of a save or an exchange.
// A request the loop cannot take (the program waits in a read of a stalled network file or a slow
// device) still ends the program: a second SIGTERM ends it at once, as the default action does,
// and so does the first one when the loop has not taken it within watchdogSeconds (an alarm; 0:
// no watchdog). One watch at a time; it puts back what was there before when it goes.

#include <QObject>
#include <functional>
#include <signal.h>

class QSocketNotifier;

class TerminationWatch : public QObject {
public:
    static constexpr int DefaultWatchdogSeconds = 5;
    explicit TerminationWatch(std::function<void()> onTerminate, int watchdogSeconds = DefaultWatchdogSeconds,
                              QObject* parent = nullptr);
    ~TerminationWatch() override;
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    // False when the signal could not be watched (no pipe); the default action then stays.
    bool isActive() const { return m_active; }

private:
    void takeRequest();

    std::function<void()> m_onTerminate;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previous {};
    struct sigaction m_previousAlarm {};
    bool m_active = false;
    bool m_watchdog = false;
};
