#include "platform/terminationwatch.h"

#include "platform/platformlog.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The write end of the active watch's pipe; -1 while none is active.
volatile sig_atomic_t g_writeEnd = -1;

extern "C" void onTerminationSignal(int)
{
    const int saved = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);  // a full pipe already holds a request
    }
    errno = saved;
}
} // namespace

TerminationWatch::TerminationWatch(std::function<void()> onTerminate, QObject* parent)
    : QObject(parent), m_onTerminate(std::move(onTerminate))
{
    if (g_writeEnd >= 0 || ::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcPlatform) << "termination requests are not watched: errno" << errno;
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatch::takeRequest);
    g_writeEnd = m_pipe[1];
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_active = ::sigaction(SIGTERM, &action, &m_previous) == 0;
    if (!m_active)
        g_writeEnd = -1;
}

TerminationWatch::~TerminationWatch()
{
    if (m_active) {
        ::sigaction(SIGTERM, &m_previous, nullptr);
        g_writeEnd = -1;
    }
    delete m_notifier;
    for (int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

void TerminationWatch::takeRequest()
{
    char bytes[64];
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    qCInfo(lcPlatform) << "termination requested (SIGTERM)";
    if (m_onTerminate)
        m_onTerminate();
}
