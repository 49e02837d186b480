#include "platform/printerquestion.h"
#include "platform/clock.h"

#include "platform/cupsclient.h"
#include "platform/lpoptions.h"
#include "platform/platformlog.h"
#include "platform/printerlist.h"
#include "platform/printerrand.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace printsystem {

namespace {

// How long a connection to the server may take to be made.
constexpr int kConnectWithinMs = 30000;
// The largest answer read (a list of 10,000 printers is some 9 MB where the server sends every
// attribute it has).
constexpr qint64 kMostAnswerBytes = 32 * 1024 * 1024;

// What an error for an answer says, by its HTTP status (the library's "login cancelled" where the
// server asked for a login and no password was given) or its IPP status.
Refusal refusalOfHttp(int status)
{
    if (status == 401 || status == kHttpStatusLoginCancelled)
        return Refusal::Login;
    if (status >= 300 && status < 400)
        return Refusal::Moved;
    if (status >= 500 && status < 600)
        return Refusal::ServerError;
    return Refusal::Refused;
}
Refusal refusalOfIpp(int status)
{
    if (status == kIppStatusNotAuthenticated)
        return Refusal::Login;
    return status >= kIppStatusServerError ? Refusal::ServerError : Refusal::Refused;
}
Outcome refused(Result& result, Refusal refusal, const QString& status)
{
    result.refusal = refusal;
    result.status = status;
    return Outcome::Refused;
}

// The question for the printers on an open connection: the printers as the server lists them. The
// answer is read in pieces as large as the connection gives and read once it is whole (the
// library's own reading of an answer asks the system for the few bytes of each field in turn, and
// builds a structure of the whole: a list of 10,000 printers took seconds). That the answer
// arrives is told to the window's thread; it arrives until the thread ends, until it stops coming
// for kAnswerWithinMs, or until kAnswerWholeWithinMs have passed on the program's clock since it began.
Outcome askForPrinters(Errand& errand, const Cups& c, void* http, Result& result)
{
    static const char* const wanted[] = {"printer-name", "printer-info", "printer-location", "printer-type", "media-default"};
    void* request = c.ippNewRequest(kIppOpCupsGetPrinters);
    c.ippAddStrings(request, kIppTagOperation, kIppTagKeyword, "requested-attributes", int(std::size(wanted)), nullptr, wanted);
    c.ippAddString(request, kIppTagOperation, kIppTagName, "requesting-user-name", nullptr, c.user());
    int status = c.sendRequest(http, request, "/", c.ippLength(request));
    c.ippDelete(request);
    if (status == kHttpStatusError)
        return Outcome::NoAnswer;
    // The answer's status. An error for an answer the library has read and put aside already (a
    // redirect) leaves the connection waiting for the next request, where each update says
    // "continue" at once: its status is the one read last.
    while (status == kHttpStatusContinue || status == kHttpStatusOk) {
        if (const int read = c.httpGetStatus(http); read >= kHttpStatusMultipleChoices) {
            status = read;
            break;
        }
        status = c.httpUpdate(http);
        if (status != kHttpStatusContinue)
            break;
    }
    if (status == kHttpStatusError)
        return Outcome::NoAnswer;
    if (status != kHttpStatusOk) {
        qCWarning(lcPlatform) << "the print server refused the question for its printers: HTTP status" << status;
        return refused(result, refusalOfHttp(status), QStringLiteral("HTTP %1").arg(status == kHttpStatusLoginCancelled ? 401 : status));
    }
    // The time to arrive whole runs from the first bytes on the program's clock, read once for
    // both sides before the window's thread is told that the answer arrives.
    const qint64 since = Clock::instance().tickCount();
    const qint64 wholeBy = since + kAnswerWholeWithinMs;
    errand.arrivingSince = since;
    tellArriving(errand);
    QByteArray answer;
    printerlist::Arrival arrival;
    const char* failure = nullptr;
    while (!arrival.whole && !failure) {
        constexpr qsizetype kPiece = 65536;
        if (answer.size() + kPiece > kMostAnswerBytes) {
            failure = "it is larger than the most read";
            break;
        }
        const qint64 left = wholeBy - Clock::instance().tickCount();
        if (left <= 0) {
            failure = "it did not arrive whole in time";
            break;
        }
        if (!c.httpWait(http, int(std::min<qint64>(left, kAnswerWithinMs)))) {
            failure = left < kAnswerWithinMs ? "it did not arrive whole in time" : "it stopped arriving";
            break;
        }
        const qsizetype had = answer.size();
        answer.resize(had + kPiece);
        const ssize_t got = c.httpRead(http, answer.data() + had, std::size_t(kPiece));
        answer.resize(had + std::max<qsizetype>(got, 0));
        if (got <= 0)
            failure = "it ended early";
        else
            printerlist::arrived(answer, arrival);
    }
    if (!arrival.whole) {
        qCWarning(lcPlatform) << "the print server's answer could not be read:" << failure << "(" << answer.size() << "bytes read)";
        return Outcome::NoAnswer;
    }
    printerlist::List list = printerlist::read(answer);
    if (!list.whole) {
        qCWarning(lcPlatform) << "the print server's answer is damaged (" << answer.size() << "bytes)";
        return Outcome::NoAnswer;
    }
    if (list.status == kIppStatusNotFound) {
        // A server without printers says so by refusing (client-error-not-found).
        qCInfo(lcPlatform) << "the print server lists no printers: IPP status" << Qt::hex << list.status;
        return Outcome::Answered;
    }
    if (list.status >= kIppStatusClientError) {
        qCWarning(lcPlatform) << "the print server refused the question for its printers: IPP status" << Qt::hex << list.status;
        return refused(result, refusalOfIpp(list.status), QStringLiteral("IPP 0x%1").arg(list.status, 4, 16, QLatin1Char('0')));
    }
    result.more = list.more;
    std::vector<Printer>& printers = result.printers;
    printers = std::move(list.printers);
    // In the order of their names, as the library lists them.
    std::stable_sort(printers.begin(), printers.end(),
                     [](const Printer& a, const Printer& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    return Outcome::Answered;
}

// How long the one more try to connect may take that finds why no connection was made.
constexpr int kTryWithinMs = 5000;

// Why no connection to the server could be made, in the system's words. The library says only that
// none of the server's addresses took a connection ("host is down") or that the time ran out; the
// cause (the connection refused, no such socket, no such host) comes from one more try.
QString whyNotConnected(const QByteArray& host, int port, int libraryError)
{
    if (libraryError == ETIMEDOUT)
        return QString::fromLocal8Bit(std::strerror(ETIMEDOUT));
    int error = 0;
    if (host.startsWith('/')) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (std::size_t(host.size()) >= sizeof address.sun_path) {
            error = ENAMETOOLONG;
        } else {
            std::memcpy(address.sun_path, host.constData(), std::size_t(host.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                error = errno;
            else if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                error = errno;
            if (fd >= 0)
                ::close(fd);
        }
    } else {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const QByteArray service = QByteArray::number(port);
        if (const int r = ::getaddrinfo(host.constData(), service.constData(), &hints, &found); r != 0)
            return QString::fromLocal8Bit(r == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(r));
        for (const addrinfo* a = found; a; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (fd < 0) {
                error = errno;
                continue;
            }
            int e = 0;
            if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
                e = errno;
                if (e == EINPROGRESS) {
                    pollfd p{fd, POLLOUT, 0};
                    socklen_t length = sizeof e;
                    if (::poll(&p, 1, kTryWithinMs) == 0)
                        e = ETIMEDOUT;
                    else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &length) != 0)
                        e = errno;
                }
            }
            ::close(fd);
            error = e;
            if (e == 0)
                break;  // it takes a connection now: the library's word stands
        }
        ::freeaddrinfo(found);
    }
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : libraryError != 0 ? libraryError : ECONNREFUSED));
}

// A connection to the print server for a question, the server's name in the result at once; null
// where none could be made (the result says why).
void* connectFor(Errand& errand, const Cups& c, Result& result)
{
    c.setPasswordCallback(&noPassword, nullptr);
    result.server = serverOf(c);
    {
        const std::lock_guard<std::mutex> hold(errand.lock);
        errand.result.server = result.server;
    }
    const QByteArray host(c.server());
    void* http = c.httpConnect(host.constData(), c.port(), nullptr, AF_UNSPEC, c.encryption(), 1, 0, nullptr);
    if (!http) {
        result.outcome = Outcome::Unreachable;
        result.error = QString::fromLocal8Bit(std::strerror(ENOMEM));
    } else if (c.httpReconnect(http, kConnectWithinMs, nullptr) != 0) {
        result.outcome = Outcome::Unreachable;
        result.error = whyNotConnected(host, c.port(), c.httpError(http));
        c.httpClose(http);
        http = nullptr;
    }
    return http;
}

// The value of option `option` in an options text, as the library reads option lists; empty where
// it names none.
QString optionIn(const Cups& c, const QByteArray& options, const QByteArray& option)
{
    CupsOption* parsed = nullptr;
    const int count = c.parseOptions(options.constData(), 0, &parsed);
    QString value;
    for (int o = 0; o < count; ++o)
        if (parsed[o].name && parsed[o].value && option == parsed[o].name)
            value = QString::fromUtf8(parsed[o].value);
    c.freeOptions(count, parsed);
    return value;
}

// The paper the user's or the machine's options name for the printer; empty where they name none.
QString chosenPaper(const Cups& c, const QByteArray& printer)
{
    return lpoptions::chosenFor(printer, "media", [&c](const QByteArray& options, const QByteArray& option) {
        return optionIn(c, options, option);
    });
}

// What bounds the library's waits on the question's connection: each wait of kAnswerWithinMs
// without a byte asks whether to wait on. Before the answer begins to arrive it waits until the
// question is kAnswerWholeWithinMs old; an answer that has begun to arrive and stops that long is
// given up, as is everything once the window's side gave the question up.
struct Waiting {
    Errand* errand;
    qint64 firstAnswerBy;  // on the program's clock
};
int waitOn(void*, void* data)
{
    const Waiting& w = *static_cast<const Waiting*>(data);
    if (w.errand->givenUp() || w.errand->arriving())
        return 0;
    return Clock::instance().tickCount() < w.firstAnswerBy ? 1 : 0;
}

void deliver(Errand& errand, Result&& result)
{
    {
        const std::lock_guard<std::mutex> hold(errand.lock);
        errand.result = std::move(result);
    }
    finished(errand);
}

} // namespace

void putQuestion(Errand& errand, const Cups& c, qint64 putAt)
{
    Result result;
    if (void* http = connectFor(errand, c, result)) {
        errand.hold(c.httpGetFd(http));
        Waiting waiting{.errand = &errand, .firstAnswerBy = putAt + kAnswerWholeWithinMs};
        c.httpSetTimeout(http, kAnswerWithinMs / 1000.0, &waitOn, &waiting);
        result.outcome = askForPrinters(errand, c, http, result);
        errand.letGo();
        c.httpClose(http);
    }
    if (result.outcome == Outcome::Answered && !result.printers.empty()) {
        // The default one the user's or the machine's settings name (compared as the server
        // compares names, without regard to case), else the one the server marks. The settings'
        // files are read here, never by the library: it would read a pipe or a device in their
        // place for ever.
        const QString named = QString::fromUtf8(lpoptions::defaultPrinter());
        const auto chosen = std::find_if(result.printers.begin(), result.printers.end(), [&](const Printer& p) {
            return !named.isEmpty() && p.name.compare(named, Qt::CaseInsensitive) == 0;
        });
        if (chosen != result.printers.end())
            for (Printer& p : result.printers)
                p.isDefault = &p == &*chosen;
        // Its paper: the one the settings name for it, else the server's.
        for (Printer& p : result.printers)
            if (p.isDefault)
                if (const QString paper = chosenPaper(c, p.name.toUtf8()); !paper.isEmpty())
                    p.media = paper;
    }
    deliver(errand, std::move(result));
}

void putPaperQuestion(Errand& errand, const Cups& c, const QByteArray& printer)
{
    Result result;
    // The user's own paper for it (lpoptions -p NAME -o media=...) wins over the server's: where
    // there is one, the server is not asked (a server slow to answer does not leave it out).
    result.media = chosenPaper(c, printer);
    if (!result.media.isEmpty()) {
        result.outcome = Outcome::Answered;
        result.server = serverOf(c);
    } else if (void* http = connectFor(errand, c, result)) {
        // The print waits for the paper no longer than an answer may take to begin: a server that
        // goes that long without a byte is given up (the library's waits end then), and the
        // thread ends.
        c.httpSetTimeout(http, kAnswerWithinMs / 1000.0, nullptr, nullptr);
        // The printer's paper as the server describes it, asked of the printer by its URI.
        static const char* const wanted[] = {"media-default"};
        void* request = c.ippNewRequest(kIppOpGetPrinterAttributes);
        c.ippAddString(request, kIppTagOperation, kIppTagUri, "printer-uri", nullptr, printerUri(c, printer).constData());
        c.ippAddString(request, kIppTagOperation, kIppTagName, "requesting-user-name", nullptr, c.user());
        c.ippAddStrings(request, kIppTagOperation, kIppTagKeyword, "requested-attributes", int(std::size(wanted)), nullptr, wanted);
        // The request goes with the call; the answer is ours.
        if (void* response = c.doRequest(http, request, "/")) {
            if (c.ippGetStatusCode(response) < kIppStatusRedirection) {
                result.outcome = Outcome::Answered;
                if (void* media = c.ippFindAttribute(response, "media-default", kIppTagZero))
                    if (const char* value = c.ippGetString(media, 0, nullptr))
                        result.media = QString::fromUtf8(value);
            } else {
                qCInfo(lcPlatform) << "the print server does not describe the printer" << printer << ": IPP status" << Qt::hex
                                   << c.ippGetStatusCode(response);
            }
            c.ippDelete(response);
        }
        c.httpClose(http);
    }
    deliver(errand, std::move(result));
}

} // namespace printsystem
