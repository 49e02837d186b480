/*
 * Provides a loopback TCP listener that lets connections wait in its backlog and never serves
 * them. It also provides a watch that measures event-loop holds net of time spent waiting for a
 * processor, and a helper that joins both around a print call. The watch reads the thread's
 * schedstat at start and on every query, so both held() and the gaps between 20 ms ticks leave
 * scheduler waiting out.
 */
#include "testsupport/loopbacklistener.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

LoopbackListener::LoopbackListener()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname reads back
    // below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Connections complete in the backlog; nothing is ever read or sent.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 64) != 0
        || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_address = "127.0.0.1:" + QByteArray::number(m_port);
}

bool LoopbackListener::connected() const
{
    // POLLIN on a listening socket means a connection is waiting to be accepted.
    pollfd p{m_fd, POLLIN, 0};
    return m_fd >= 0 && ::poll(&p, 1, 50) > 0;
}

LoopbackListener::~LoopbackListener()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// Nanoseconds the calling thread has stood ready for a processor since it started (the second
// field of its schedstat); 0 where the kernel does not keep it.
qint64 readyWaitNs()
{
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "re");
    if (!f)
        return 0;
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    const bool read = std::fscanf(f, "%llu %llu", &running, &waiting) == 2;
    std::fclose(f);
    return read ? qint64(waiting) : 0;
}

} // namespace

LoopWatch::LoopWatch()
    : m_readyAtStartNs(readyWaitNs())
{
    m_clock.start();
    QObject::connect(&m_tick, &QTimer::timeout, [this] {
        const qint64 now = held();
        m_longestGap = std::max(m_longestGap, now - m_last);
        m_last = now;
    });
    m_tick.start(20);
}

qint64 LoopWatch::held() const
{
    // Example: 5000 ms elapsed with 1.2e9 ns more ready-wait than at start gives 5000 - 1200 =
    // 3800 ms.
    return m_clock.elapsed() - (readyWaitNs() - m_readyAtStartNs) / 1000000;
}

qint64 LoopWatch::longestGap() const
{
    // Includes the time since the last tick, so a hold that is still under way when asked also
    // counts.
    return std::max(m_longestGap, held() - m_last);
}

ChildEnd RunWithSilentPrintServer(const std::function<int()>& print)
{
    const LoopbackListener server;
    if (server.address().isEmpty())
        return {};
    return RunBoundedChild(1024, 60, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        const LoopWatch watch;
        const int status = print();
        // A non-zero print status is passed on unchanged. Otherwise the result is 0 when no gap
        // reached 10000 ms and 3 when one did.
        return status != 0 ? status : watch.longestGap() < 10000 ? 0 : 3;
    });
}

} // namespace testsupport
