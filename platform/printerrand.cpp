/*
 * Runs a piece of work on a detached thread and carries its news back through a socket pair: the
 * thread writes single bytes to ends[1], and a notifier on ends[0], living on the context, calls
 * progress for each arriving byte and, on the finished byte or the end of the stream, copies the
 * result under its lock and hands it to arrived. The connection lock lets the window's side shut
 * the thread's server connection whichever of hold and giveUp comes first.
 */
#include "platform/printerrand.h"

#include "platform/platformlog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace printsystem {

namespace {

// The bytes the thread writes to its end of the pair.
constexpr char kFinished = 1;
constexpr char kArriving = 2;

// MSG_NOSIGNAL makes a write to a pair whose other end is closed fail instead of raising SIGPIPE;
// that failure is ignored.
void tell(Errand& errand, char what)
{
    (void)::send(errand.ends[1], &what, 1, MSG_NOSIGNAL);
}

} // namespace

Errand::~Errand()
{
    for (const int fd : ends)
        if (fd >= 0)
            ::close(fd);
}

void Errand::hold(int connection)
{
    const std::lock_guard<std::mutex> locked(m_connectionLock);
    m_connection = connection;
    // A giveUp that came before the connection was held shuts it here, as soon as it is held.
    if (m_givenUp && m_connection >= 0)
        ::shutdown(m_connection, SHUT_RDWR);
}

void Errand::letGo()
{
    const std::lock_guard<std::mutex> locked(m_connectionLock);
    m_connection = -1;
}

void Errand::giveUp()
{
    const std::lock_guard<std::mutex> locked(m_connectionLock);
    m_givenUp = true;
    if (m_connection >= 0)
        ::shutdown(m_connection, SHUT_RDWR);
}

void tellArriving(Errand& errand)
{
    tell(errand, kArriving);
}

void finished(Errand& errand)
{
    tell(errand, kFinished);
}

std::shared_ptr<Errand> runErrand(QObject* context, const std::function<void(Errand&)>& work,
                                  const std::function<void(const Result&)>& arrived, const std::function<void()>& progress)
{
    auto errand = std::make_shared<Errand>();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, errand->ends) != 0) {
        qCWarning(lcPlatform) << "the print system cannot be asked (no socket pair):" << strerror(errno);
        return nullptr;
    }
    auto* notifier = new QSocketNotifier(errand->ends[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [errand, notifier, arrived, progress] {
        char bytes[64];
        const ssize_t n = ::recv(errand->ends[0], bytes, sizeof bytes, MSG_DONTWAIT);
        // With nothing to read yet, recv returns -1, so the loop is skipped and the notifier keeps
        // waiting.
        bool done = n == 0;  // the thread's end gone without a word: nothing more comes
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == kFinished)
                done = true;
            else if (progress)
                progress();
        }
        if (!done)
            return;
        // Disabled first so that the pair, once its other end is closed, fires it no more before
        // deleteLater takes it.
        notifier->setEnabled(false);
        notifier->deleteLater();
        Result result;
        {
            const std::lock_guard<std::mutex> hold(errand->lock);
            result = errand->result;
        }
        arrived(result);
    });
    try {
        std::thread([errand, work] { work(*errand); }).detach();
    } catch (const std::system_error& e) {
        qCWarning(lcPlatform) << "the print system cannot be asked (no thread):" << e.what();
        delete notifier;
        return nullptr;
    }
    return errand;
}

} // namespace printsystem
