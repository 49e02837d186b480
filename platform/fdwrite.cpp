/*
 * Writes a whole buffer to a descriptor in two ways. writeAllWithin keeps writing to a
 * non-blocking descriptor and uses poll to wait for room between attempts, with one time budget
 * for the whole call; it reports how many bytes went and why it stopped. writeAll keeps calling a
 * blocking write until every byte is taken, and returns an error number otherwise.
 */
#include "platform/fdwrite.h"

#include <QElapsedTimer>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

FdWriteResult writeAllWithin(int fd, const QByteArray& bytes, int budgetMs)
{
    FdWriteResult r;
    QElapsedTimer timer;
    timer.start();
    while (r.written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + r.written, size_t(bytes.size() - r.written));
        if (n > 0) {
            r.written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns zero, like EAGAIN, is not a failure: it falls through to the wait
        // for room below.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            r.status = FdWriteResult::Failed;
            r.error = errno;
            return r;
        }
        // The budget covers the whole call, not each wait: with budgetMs 500 and 320 ms already
        // gone, poll waits at most 180 ms.
        const int left = budgetMs - int(timer.elapsed());
        if (left <= 0) {
            r.status = FdWriteResult::TimedOut;
            return r;
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno != EINTR) {
            r.status = FdWriteResult::Failed;
            r.error = errno;
            return r;
        }
        // An error or hangup without POLLOUT means the device will take no more data. When POLLOUT
        // is also set, the loop writes again and that write reports the cause.
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
            r.status = FdWriteResult::HungUp;
            return r;
        }
    }
    return r;
}

int writeAll(int fd, const char* data, std::size_t size)
{
    for (std::size_t at = 0; at < size;) {
        const ssize_t n = ::write(fd, data + at, size - at);
        if (n > 0)
            at += std::size_t(n);
        else if (n == 0)
            return ENOSPC;  // nothing taken: no room
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}
