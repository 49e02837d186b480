#pragma once

// A timer on Clock::instance(), driven like the other timers of this program by two properties,
// Interval and Enabled: while enabled it fires every Interval ms; an Interval of 0 (or less)
// never fires. Setting either property starts a new period.
//
// The expiry is decided by the clock, not by the wake-up: in the program a precise QTimer calls
// processDue() at the deadline; tests step a ManualClock and call processDue() themselves.

#include <QObject>
#include <QTimer>

namespace ixo {

class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject* parent = nullptr);

    int Interval() const { return m_interval; }
    void setInterval(int ms);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Whether it will fire: enabled with an interval above 0.
    bool running() const { return m_enabled && m_interval > 0; }
    // Milliseconds until it fires; -1 when it does not run.
    qint64 remaining() const;

    // Fires once when the deadline has passed (a handler may stop or restart the timer); the next
    // period starts from the deadline.
    void processDue();

signals:
    void Timer();

private:
    void restart();
    void wakeUpLater();

    QTimer m_wakeUp;
    int m_interval = 0;
    bool m_enabled = false;
    qint64 m_due = 0;
};

} // namespace ixo
