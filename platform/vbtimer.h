#pragma once

// A timer driven by two properties, Interval and Enabled: it fires every Interval ms while Enabled,
// and an Interval of 0 (or less) never fires (a plain QTimer with 0 fires continuously). Setting
// either property restarts the period.

#include <QObject>
#include <QTimer>

class VbTimer : public QObject {
    Q_OBJECT
public:
    explicit VbTimer(QObject* parent = nullptr);

    int Interval() const { return m_interval; }
    void setInterval(int ms);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Qt::CoarseTimer (the default) may fire up to 5 % early or late; Qt::PreciseTimer never early.
    void setTimerType(Qt::TimerType type) { m_timer.setTimerType(type); }
    // Whether the underlying timer is really running.
    bool isRunning() const { return m_timer.isActive(); }

signals:
    void Timer();

private:
    void apply();
    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = true;
};
