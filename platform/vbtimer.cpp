/*
 * Relays each timeout of the inner QTimer as the Timer signal; each setter stores its value, then
 * apply starts or stops that timer.
 */
#include "platform/vbtimer.h"

VbTimer::VbTimer(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &VbTimer::Timer);
}

void VbTimer::setInterval(int ms)
{
    m_interval = ms;
    apply();
}

void VbTimer::setEnabled(bool on)
{
    m_enabled = on;
    apply();
}

void VbTimer::apply()
{
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);  // a new period starts with every change
    else
        m_timer.stop();
}
