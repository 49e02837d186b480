#include "testsupport/eventloop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace testsupport {

bool waitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() >= timeoutMs)
            return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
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
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    while (t.elapsed() < ms);
}

} // namespace testsupport
