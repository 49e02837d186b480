#include "platform/terminationwatch.h"

#include "platform/platformlog.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The write end of the active watch's pipe; -1 while none is active.
volatile sig_atomic_t g_writeEnd = -1;
// How long the event loop has to take a request before the default action ends the program.
volatile sig_atomic_t g_watchdogSeconds = 0;

// The signal's default action for SIGTERM, and the signal raised again: the program ends as if
// it had never watched it.
void endAsTheDefaultActionDoes()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::raise(SIGTERM);
}

extern "C" void onTerminationSignal(int)
{
    // The action was reset on entry (SA_RESETHAND): a second SIGTERM ends the program at once,
    // also while it waits in a read that the event loop never gets back from.
    const int saved = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);  // a full pipe already holds a request
    }
    if (g_watchdogSeconds > 0)
        ::alarm(unsigned(g_watchdogSeconds));
    errno = saved;
}

extern "C" void onWatchdog(int)
{
    endAsTheDefaultActionDoes();
}
} // namespace

TerminationWatch::TerminationWatch(std::function<void()> onTerminate, int watchdogSeconds, QObject* parent)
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
    struct sigaction watchdog {};
    watchdog.sa_handler = onWatchdog;
    sigemptyset(&watchdog.sa_mask);
    m_watchdog = watchdogSeconds > 0 && ::sigaction(SIGALRM, &watchdog, &m_previousAlarm) == 0;
    g_watchdogSeconds = m_watchdog ? watchdogSeconds : 0;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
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
    if (m_watchdog) {
        ::alarm(0);
        ::sigaction(SIGALRM, &m_previousAlarm, nullptr);
        g_watchdogSeconds = 0;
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
    // Taken in time: the watchdog is not needed (a second SIGTERM still ends the program).
    if (m_watchdog)
        ::alarm(0);
    qCInfo(lcPlatform) << "termination requested (SIGTERM)";
    if (m_onTerminate)
        m_onTerminate();
}
