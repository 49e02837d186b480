/*
 * Finds where the print server is and checks, without blocking, whether something answers there.
 * configuredServer tries the CUPS_SERVER variable, then the user's and then the system's
 * client.conf, then the local socket path, and finally localhost. It returns either a socket path
 * or a text ending in a port. probe parses that text and opens a non-blocking stream socket to the
 * path or to a numeric address. Once the connect is under way, probe hands the socket to a Probe
 * object on the event loop. The Probe sends one request when the socket becomes writable, waits
 * for one byte, reports once through the callback and then deletes itself; a timer caps the wait.
 */
#include "app/frame/printserviceprobe.h"

#include "app/frame/framelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace printservice {

namespace {

// The ServerName a client.conf names, or empty.
QString serverNameIn(const QString& path)
{
    // Takes the first matching line of the file, or empty when there is no such line or the file
    // cannot be opened.
    QFile file(path);
    // Only a regular file is read (a pipe in its place would wait for a writer).
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    // Only the first 64 KiB are read, however large the file is.
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    for (const QByteArray& raw : lines) {
        // Each line is trimmed before matching. The key is compared without regard to case and
        // must be followed by a space or tab, so "ServerNameX a" or a bare "ServerName" with no
        // value is skipped. For example, "  servername\tprint.local:632 " gives "print.local:632".
        const QByteArray line = raw.trimmed();
        if (line.size() > 11 && line.left(10).compare("ServerName", Qt::CaseInsensitive) == 0
            && (line.at(10) == ' ' || line.at(10) == '\t'))
            return QString::fromUtf8(line.mid(11).trimmed());
    }
    return {};
}

// The IPP_PORT variable when it parses as a number from 1 to 65535; otherwise 631. An unset
// variable, "abc", "0" and "70000" all give 631.
int defaultPort()
{
    bool ok = false;
    const int port = qEnvironmentVariable("IPP_PORT").toInt(&ok);
    return ok && port > 0 && port < 65536 ? port : 631;
}

// The request the server answers at once, whatever it serves.
const char kRequest[] = "OPTIONS * HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";

// One probe: the socket, its notifiers and the time limit; deletes itself when done.
class Probe : public QObject {
public:
    // Takes over the socket, which the destructor closes. Write readiness marks the end of the
    // non-blocking connect. The single-shot timer has this object as its context, so it does not
    // fire once the object is gone; until then it reports Silent unless something else finished
    // first.
    Probe(int fd, int timeoutMs, std::function<void(Answer)> done) : m_fd(fd), m_done(std::move(done))
    {
        m_write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        connect(m_write, &QSocketNotifier::activated, this, [this] { connected(); });
        QTimer::singleShot(timeoutMs, this, [this] { finish(Answer::Silent); });
    }
    ~Probe() override { ::close(m_fd); }

private:
    // The write notifier is turned off at once, because a writable socket would keep firing it on
    // every pass of the loop. SO_ERROR holds the outcome of the connect. A failure there, or a
    // send that does not write the whole request in one call, counts as NoService. MSG_NOSIGNAL
    // keeps a closed peer from raising SIGPIPE.
    void connected()
    {
        m_write->setEnabled(false);
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0
            || ::send(m_fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) != ssize_t(sizeof kRequest - 1)) {
            finish(Answer::NoService);
            return;
        }
        // Any byte read means the server answered. A zero read (the peer closed) or an error
        // counts as NoService.
        m_read = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_read, &QSocketNotifier::activated, this, [this] {
            char byte = 0;
            finish(::recv(m_fd, &byte, 1, MSG_DONTWAIT) > 0 ? Answer::Answered : Answer::NoService);
        });
    }
    // Reports at most once: the emptied m_done stops a second report when the timer and a notifier
    // both fire. The callback is moved to a local copy first. The notifiers are disabled and
    // deletion is deferred to the event loop, so the object outlives this call and the callback
    // can run last.
    void finish(Answer answer)
    {
        if (!m_done)
            return;
        const auto done = std::move(m_done);
        m_done = nullptr;
        if (m_write)
            m_write->setEnabled(false);
        if (m_read)
            m_read->setEnabled(false);
        deleteLater();
        done(answer);
    }

    int m_fd;
    std::function<void(Answer)> m_done;
    QSocketNotifier* m_write = nullptr;
    QSocketNotifier* m_read = nullptr;
};

} // namespace

// Sources in order: CUPS_SERVER, ~/.cups/client.conf, /etc/cups/client.conf, then
// /run/cups/cups.sock if it exists, else localhost. A path, meaning text beginning with '/', is
// returned as it stands.
QString configuredServer()
{
    QString server = qEnvironmentVariable("CUPS_SERVER").trimmed();
    if (server.isEmpty())
        server = serverNameIn(QDir::homePath() + QStringLiteral("/.cups/client.conf"));
    if (server.isEmpty())
        server = serverNameIn(QStringLiteral("/etc/cups/client.conf"));
    if (server.isEmpty())
        server = QFileInfo::exists(QStringLiteral("/run/cups/cups.sock")) ? QStringLiteral("/run/cups/cups.sock")
                                                                        : QStringLiteral("localhost");
    if (server.startsWith(QLatin1Char('/')))
        return server;
    // "host", "host:port", "[v6 address]:port"
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    // A port is appended where the text has none. That is the case when there is no colon
    // ("printhost" becomes "printhost:631"). It is also the case when the last colon lies before a
    // closing bracket ("[::1]" becomes "[::1]:631"), or when unbracketed text has several colons
    // and so is a bare IPv6 address ("::1" becomes "::1:631"). "host:632" and "[::1]:632" are kept
    // as they are.
    const qsizetype bracket = server.lastIndexOf(QLatin1Char(']'));
    if (colon < 0 || colon < bracket || (bracket < 0 && server.count(QLatin1Char(':')) > 1))
        return server + QLatin1Char(':') + QString::number(defaultPort());
    return server;
}

// Results known at once (no usable address, a failed socket or connect) are handed to done before
// this returns, so done may run inside this call. Otherwise the Probe reports later from the event
// loop.
void probe(const QString& server, int timeoutMs, std::function<void(Answer)> done)
{
    int fd = -1;
    int result = -1;
    if (server.startsWith(QLatin1Char('/'))) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(server);
        // The path must fit in sun_path with room for its terminating zero, which the zeroed
        // struct supplies. A longer path leaves fd at -1 and is reported as NoService.
        if (size_t(path.size()) < sizeof address.sun_path) {
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd >= 0)
                result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
    } else {
        // Splits at the last colon, so "[fe80::1]:631" gives the host "[fe80::1]", whose brackets
        // are then removed. A port that does not parse gives 0, which fails both address branches
        // and ends in the "not an address" branch.
        const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
        QString host = server.left(colon);
        const int port = server.mid(colon + 1).toInt();
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        // localhost is turned into the loopback address so that the usual default needs no name
        // lookup.
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            host = QStringLiteral("127.0.0.1");
        // Only an address is connected to here: a name would wait for the name service.
        sockaddr_in v4{};
        sockaddr_in6 v6{};
        const QByteArray text = host.toLatin1();
        if (port > 0 && port < 65536 && ::inet_pton(AF_INET, text.constData(), &v4.sin_addr) == 1) {
            v4.sin_family = AF_INET;
            v4.sin_port = htons(quint16(port));
            fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd >= 0)
                result = ::connect(fd, reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
        } else if (port > 0 && port < 65536 && ::inet_pton(AF_INET6, text.constData(), &v6.sin6_addr) == 1) {
            v6.sin6_family = AF_INET6;
            v6.sin6_port = htons(quint16(port));
            fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd >= 0)
                result = ::connect(fd, reinterpret_cast<const sockaddr*>(&v6), sizeof v6);
        } else {
            // Any other host name ends here with Silent rather than NoService, because a server
            // may exist there but was not asked.
            qCInfo(lcApp) << "print server named, not an address; not asked at start:" << server;
            done(Answer::Silent);
            return;
        }
    }
    // A non-blocking connect normally fails with EINPROGRESS, or with EAGAIN for a local socket
    // whose queue is full; any other failure is NoService at once. A connect that succeeds at once
    // (result 0) also goes to the Probe, whose write notifier then fires right away.
    if (fd < 0 || (result != 0 && errno != EINPROGRESS && errno != EAGAIN)) {
        if (fd >= 0)
            ::close(fd);
        done(Answer::NoService);
        return;
    }
    // The Probe owns the socket from here on and has no parent. It deletes itself after calling
    // done.
    new Probe(fd, timeoutMs, std::move(done));
}

} // namespace printservice
