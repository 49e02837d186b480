#include "testsupport/loopbacklistener.h"

#include <algorithm>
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
    pollfd p{m_fd, POLLIN, 0};
    return m_fd >= 0 && ::poll(&p, 1, 50) > 0;
}

LoopbackListener::~LoopbackListener()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

LoopWatch::LoopWatch()
{
    m_clock.start();
    QObject::connect(&m_tick, &QTimer::timeout, [this] {
        m_longestGap = std::max(m_longestGap, m_clock.elapsed() - m_last);
        m_last = m_clock.elapsed();
    });
    m_tick.start(20);
}

qint64 LoopWatch::longestGap() const
{
    return std::max(m_longestGap, m_clock.elapsed() - m_last);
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
        return status != 0 ? status : watch.longestGap() < 10000 ? 0 : 3;
    });
}

} // namespace testsupport
