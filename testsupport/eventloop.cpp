#include "testsupport/eventloop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace testsupport {

namespace {
// One pass of the event loop that sleeps until an event comes or `ms` pass. processEvents with a
// time limit never sleeps (it returns as soon as nothing is pending), so a wait built on it alone
// keeps a processor busy for its whole length; the timer wakes this pass at the latest after `ms`.
void passSleeping(int ms)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
} // namespace

bool waitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() >= timeoutMs)
            return cond();
        passSleeping(10);
    }
    return true;
}

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    // At least one pass, also when the thread was held for the whole time before its first look
    // at the clock: what is due by now is handled, whatever the machine did meanwhile.
    do
        passSleeping(std::clamp<qint64>(ms - t.elapsed(), 0, 5));
    while (t.elapsed() < ms);
}

} // namespace testsupport
