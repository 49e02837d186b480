#include "platform/printsystem.h"

#include "platform/clock.h"
#include "platform/platformlog.h"
#include "platform/printerlist.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <system_error>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace printsystem {

namespace {

// More questions than this waiting for a server that holds them are not put: the next one is put
// once one of them ends.
constexpr int kMostQuestionsWaiting = 4;

// The calls of the print system's client library used here, found in the library Qt's print
// support loads as well (the same copy, so that the server set for a thread is the one its
// printing uses). The library keeps its settings per thread. Its connections, requests and
// answers are opaque here (void*); its enumerations are ints.
struct CupsOption {
    char* name;
    char* value;
};
struct CupsDest {
    char* name;
    char* instance;
    int isDefault;
    int optionCount;
    CupsOption* options;
};

// The library's values used here.
constexpr int kHttpStatusError = -1;
constexpr int kHttpStatusContinue = 100;
constexpr int kHttpStatusOk = 200;
constexpr int kIppTagOperation = 0x01;
constexpr int kIppTagName = 0x42;
constexpr int kIppTagKeyword = 0x44;
constexpr int kIppOpCupsGetPrinters = 0x4002;
constexpr int kIppStatusClientError = 0x0400;  // and above: the request was refused

struct Cups {
    using FreeDests = void (*)(int count, CupsDest* dests);
    using PasswordCallback = const char* (*)(const char* prompt, void* http, const char* method, const char* resource,
                                             void* data);
    using SetPasswordCallback = void (*)(PasswordCallback callback, void* data);
    using SetServer = void (*)(const char* server);
    using Server = const char* (*)();
    using Port = int (*)();
    using PrintFile = int (*)(void* http, const char* name, const char* filename, const char* title, int optionCount,
                              CupsOption* options);
    using LastErrorString = const char* (*)();
    using LastError = int (*)();
    using Encryption = int (*)();
    using User = const char* (*)();
    using HttpConnect = void* (*)(const char* host, int port, void* addresses, int family, int encryption, int blocking, int msec,
                                  int* cancel);
    using HttpReconnect = int (*)(void* http, int msec, int* cancel);
    using HttpError = int (*)(void* http);
    using HttpClose = void (*)(void* http);
    using HttpUpdate = int (*)(void* http);
    using HttpRead = ssize_t (*)(void* http, char* buffer, size_t length);
    using HttpWait = int (*)(void* http, int msec);
    using SendRequest = int (*)(void* http, void* request, const char* resource, size_t length);
    using GetNamedDest = CupsDest* (*)(void* http, const char* name, const char* instance);
    using IppNewRequest = void* (*)(int operation);
    using IppDelete = void (*)(void* ipp);
    using IppLength = size_t (*)(void* ipp);
    using IppAddString = void* (*)(void* ipp, int group, int valueTag, const char* name, const char* language, const char* value);
    using IppAddStrings = void* (*)(void* ipp, int group, int valueTag, const char* name, int count, const char* language,
                                    const char* const* values);

    FreeDests freeDests = nullptr;
    SetPasswordCallback setPasswordCallback = nullptr;
    SetServer setServer = nullptr;
    Server server = nullptr;
    Port port = nullptr;
    PrintFile printFile = nullptr;
    LastErrorString lastErrorString = nullptr;
    LastError lastError = nullptr;  // may be missing: then the error's text tells
    Encryption encryption = nullptr;
    User user = nullptr;
    HttpConnect httpConnect = nullptr;
    HttpReconnect httpReconnect = nullptr;
    HttpError httpError = nullptr;
    HttpClose httpClose = nullptr;
    HttpUpdate httpUpdate = nullptr;
    HttpRead httpRead = nullptr;
    HttpWait httpWait = nullptr;
    SendRequest sendRequest = nullptr;
    GetNamedDest getNamedDest = nullptr;
    IppNewRequest ippNewRequest = nullptr;
    IppDelete ippDelete = nullptr;
    IppLength ippLength = nullptr;
    IppAddString ippAddString = nullptr;
    IppAddStrings ippAddStrings = nullptr;

    bool usable() const
    {
        return freeDests && setPasswordCallback && setServer && server && port && printFile && lastErrorString
               && encryption && user && httpConnect && httpReconnect && httpError && httpClose && httpUpdate && httpRead
               && httpWait && sendRequest && getNamedDest && ippNewRequest && ippDelete && ippLength && ippAddString
               && ippAddStrings;
    }
};

template <typename Call>
void find(void* library, Call& call, const char* name)
{
    call = reinterpret_cast<Call>(::dlsym(library, name));
}

const Cups& cups()
{
    static const Cups found = [] {
        Cups c;
        void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qCInfo(lcPlatform) << "no print system on this machine (libcups.so.2 not found)";
            return c;
        }
        find(library, c.freeDests, "cupsFreeDests");
        find(library, c.setPasswordCallback, "cupsSetPasswordCB2");
        find(library, c.setServer, "cupsSetServer");
        find(library, c.server, "cupsServer");
        find(library, c.port, "ippPort");
        find(library, c.printFile, "cupsPrintFile2");
        find(library, c.lastErrorString, "cupsLastErrorString");
        find(library, c.lastError, "cupsLastError");
        find(library, c.encryption, "cupsEncryption");
        find(library, c.user, "cupsUser");
        find(library, c.httpConnect, "httpConnect2");
        find(library, c.httpReconnect, "httpReconnect2");
        find(library, c.httpError, "httpError");
        find(library, c.httpClose, "httpClose");
        find(library, c.httpUpdate, "httpUpdate");
        find(library, c.httpRead, "httpRead2");
        find(library, c.httpWait, "httpWait");
        find(library, c.sendRequest, "cupsSendRequest");
        find(library, c.getNamedDest, "cupsGetNamedDest");
        find(library, c.ippNewRequest, "ippNewRequest");
        find(library, c.ippDelete, "ippDelete");
        find(library, c.ippLength, "ippLength");
        find(library, c.ippAddString, "ippAddString");
        find(library, c.ippAddStrings, "ippAddStrings");
        if (!c.usable())
            qCWarning(lcPlatform) << "the print system's library lacks a call this program uses; it is not asked";
        return c;
    }();
    return found;
}

// The print system's threads never ask the user for a password (the library would read one from
// the terminal); a server that wants one refuses the request.
const char* noPassword(const char*, void*, const char*, const char*, void*)
{
    return nullptr;
}

QString serverOf(const Cups& c)
{
    const QString name = QString::fromLocal8Bit(c.server());
    return name.startsWith(QLatin1Char('/')) ? name : name + QLatin1Char(':') + QString::number(c.port());
}

// Whether this thread's print calls are pointed at no server.
thread_local bool t_offTheNetwork = false;

// The print server the configuration names (CUPS_SERVER, client.conf, else the local one), as
// the window's thread found it before its print calls were pointed at no server.
QString configuredServer()
{
    static QString name;
    if (name.isEmpty() && !t_offTheNetwork && cups().usable())
        name = serverOf(cups());
    return name;
}

// How a question ended.
enum class Outcome {
    Answered,     // the server answered: its printers (none where it refused the request)
    Unreachable,  // no connection to the server
    NoAnswer,     // the server took the connection and gave no whole answer (closed it, held it, stopped sending)
};

// One piece of work on a thread of its own: the thread fills in the result and writes a byte to
// its end of the pair; the window's event loop then takes the result. Held by the thread and by
// the window's side; what the last one lets go of is closed, so a thread that outlives the window
// (a server that holds it until the program ends) touches nothing that is gone.
struct Result {
    QString server;
    Outcome outcome = Outcome::NoAnswer;
    std::vector<Printer> printers;
    QString error;  // why it was not answered, in the system's words
    Sent sent;
};
struct Errand {
    int ends[2] = {-1, -1};
    std::mutex lock;
    Result result;  // under lock
    // A question's answer is arriving: its first bytes came, and the rest keeps coming.
    std::atomic<bool> arriving{false};
    ~Errand()
    {
        for (const int fd : ends)
            if (fd >= 0)
                ::close(fd);
    }
};

// The bytes the thread writes to its end of the pair.
constexpr char kFinished = 1;
constexpr char kArriving = 2;

void tell(Errand& errand, char what)
{
    (void)::send(errand.ends[1], &what, 1, MSG_NOSIGNAL);
}

void finished(Errand& errand)
{
    tell(errand, kFinished);
}

// How long a connection to the server may take to be made.
constexpr int kConnectWithinMs = 30000;
// The largest answer read (a list of 10,000 printers is some 9 MB where the server sends every
// attribute it has).
constexpr qint64 kMostAnswerBytes = 32 * 1024 * 1024;

// The question for the printers on an open connection: the printers as the server lists them. The
// answer is read in pieces as large as the connection gives and read once it is whole (the
// library's own reading of an answer asks the system for the few bytes of each field in turn, and
// builds a structure of the whole: a list of 10,000 printers took seconds). That the answer
// arrives is told to the window's thread; it arrives until the thread ends, until it stops coming
// for kAnswerWithinMs, or until kAnswerWholeWithinMs have passed on the program's clock since it began.
Outcome askForPrinters(Errand& errand, const Cups& c, void* http, std::vector<Printer>& printers)
{
    static const char* const wanted[] = {"printer-name", "printer-info", "printer-location", "printer-type", "media-default"};
    void* request = c.ippNewRequest(kIppOpCupsGetPrinters);
    c.ippAddStrings(request, kIppTagOperation, kIppTagKeyword, "requested-attributes", int(std::size(wanted)), nullptr, wanted);
    c.ippAddString(request, kIppTagOperation, kIppTagName, "requesting-user-name", nullptr, c.user());
    int status = c.sendRequest(http, request, "/", c.ippLength(request));
    c.ippDelete(request);
    if (status == kHttpStatusError)
        return Outcome::NoAnswer;
    if (status == kHttpStatusContinue || status == kHttpStatusOk) {
        do
            status = c.httpUpdate(http);
        while (status == kHttpStatusContinue);
    }
    if (status == kHttpStatusError)
        return Outcome::NoAnswer;
    if (status != kHttpStatusOk) {
        qCWarning(lcPlatform) << "the print server refused the question for its printers: HTTP status" << status;
        return Outcome::Answered;
    }
    // The time to arrive whole runs from the first bytes on the program's clock, read before the
    // window's thread is told that the answer arrives.
    const qint64 wholeBy = Clock::instance().tickCount() + kAnswerWholeWithinMs;
    errand.arriving = true;
    tell(errand, kArriving);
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
    if (list.status >= kIppStatusClientError) {
        // A server without printers says so by refusing (client-error-not-found).
        qCInfo(lcPlatform) << "the print server lists no printers: IPP status" << Qt::hex << list.status;
        return Outcome::Answered;
    }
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

// The question: the print server's name, then which printer is the default one (the user's, the
// machine's or the server's, as the library finds it), then the printers (the large answer, asked
// last, so that nothing else is waited for once it begins to arrive).
void putQuestion(Errand& errand, const Cups& c)
{
    c.setPasswordCallback(&noPassword, nullptr);
    Result result;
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
    } else {
        QString chosen;
        QString media;
        if (CupsDest* d = c.getNamedDest(http, nullptr, nullptr)) {
            if (d->name)
                chosen = QString::fromUtf8(d->name);  // of an instance (a set of options), its printer
            for (int o = 0; o < d->optionCount; ++o)
                if (d->options[o].name && d->options[o].value && std::strcmp(d->options[o].name, "media") == 0)
                    media = QString::fromUtf8(d->options[o].value);
            c.freeDests(1, d);
        }
        result.outcome = askForPrinters(errand, c, http, result.printers);
        // The default one the library found, else the one the server marks.
        if (!chosen.isEmpty() && std::any_of(result.printers.begin(), result.printers.end(),
                                             [&](const Printer& p) { return p.name == chosen; })) {
            for (Printer& p : result.printers) {
                p.isDefault = p.name == chosen;
                if (p.isDefault && !media.isEmpty())
                    p.media = media;
            }
        }
    }
    if (http)
        c.httpClose(http);
    {
        const std::lock_guard<std::mutex> hold(errand.lock);
        errand.result = std::move(result);
    }
    finished(errand);
}

// Whether the last request succeeded although it brought no job number (an IPP status of the
// successful kind, below 0x0100).
bool lastRequestSucceeded(const Cups& c)
{
    if (c.lastError)
        return c.lastError() < 0x0100;
    const char* text = c.lastErrorString();
    return text && std::strncmp(text, "successful", 10) == 0;
}

// The copies of a job, one after another; then the file goes.
void putJob(Errand& errand, const Cups& c, const QByteArray& file, const QByteArray& printer, const QByteArray& title, int copies)
{
    c.setPasswordCallback(&noPassword, nullptr);
    {
        const std::lock_guard<std::mutex> hold(errand.lock);
        errand.result.server = serverOf(c);
    }
    Sent sent;
    for (int copy = 0; copy < copies; ++copy) {
        const int job = c.printFile(nullptr, printer.constData(), file.constData(), title.constData(), 0, nullptr);
        if (job > 0) {
            ++sent.taken;
            sent.job = job;
        } else if (lastRequestSucceeded(c)) {
            ++sent.taken;
            sent.numbered = false;
        } else {
            sent.error = QString::fromUtf8(c.lastErrorString() ? c.lastErrorString() : "");
            if (sent.error.isEmpty())
                sent.error = QStringLiteral("?");
            break;
        }
    }
    ::unlink(file.constData());
    {
        const std::lock_guard<std::mutex> hold(errand.lock);
        errand.result.sent = sent;
    }
    finished(errand);
}

// A question put: when (on the program's clock), and its thread's errand while it runs.
struct Question {
    qint64 number = 0;
    qint64 putAt = 0;
    std::shared_ptr<Errand> errand;  // null once the thread ended
};

// What the window's thread knows of the print system. Whether the server is silent is worked out
// from the questions' times whenever it is read, so that every reader (what is known, the next
// question, the watchers) gets the same answer at the same moment; a timer only wakes the
// watchers when that answer changes by itself.
struct State {
    QPointer<QObject> context;  // the notifiers and the timer live on it (the application's child)
    QPointer<QTimer> timer;     // wakes the watchers when a question's time has passed
    Known known;                // what the last answer brought (answer Asking before the first)
    // The questions put after the last one answered that still run, or whose time has not passed
    // yet; in the order put.
    std::vector<Question> questions;
    bool silent = false;        // a question put after the last answer went unanswered past its time
    qint64 lastAnswered = 0;    // the number of the last question answered
    int count = 0;
    Answer told = Answer::Asking;  // what the watchers were last told
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> watchers;
};

State& state()
{
    static State s;
    return s;
}

QObject* context()
{
    State& s = state();
    if (!s.context) {
        s.context = new QObject(QCoreApplication::instance());
        s.context->setObjectName(QStringLiteral("printSystem"));
    }
    return s.context;
}

qint64 now()
{
    return Clock::instance().tickCount();
}

bool running(const Question& q)
{
    return q.errand != nullptr;
}

// Keeps of the questions what still tells something: one whose time passed unanswered makes the
// server silent until the next answer; one answered, or ended and past its time, goes.
void settle()
{
    State& s = state();
    const qint64 at = now();
    for (const Question& q : s.questions)
        if (q.number > s.lastAnswered && at - q.putAt >= kAnswerWithinMs)
            s.silent = true;
    std::erase_if(s.questions, [&](const Question& q) {
        return !running(q) && (q.number <= s.lastAnswered || at - q.putAt >= kAnswerWithinMs);
    });
}

// Whether the answer to a question put after the last answer is arriving.
bool answerArriving()
{
    const State& s = state();
    return std::any_of(s.questions.begin(), s.questions.end(),
                       [&](const Question& q) { return running(q) && q.number > s.lastAnswered && q.errand->arriving; });
}

// What is known now: silent where a question went unanswered past its time and no answer is
// arriving, else what the last answer brought.
Answer currentAnswer()
{
    settle();
    const State& s = state();
    return s.silent && !answerArriving() ? Answer::Silent : s.known.answer;
}

void changed()
{
    auto watchers = state().watchers;  // a watcher may add one
    for (const auto& [object, call] : watchers)
        if (object)
            call();
    std::erase_if(state().watchers, [](const auto& w) { return w.first.isNull(); });
}

// Tells the watchers where what is known changed (always where `news`: an answer came), and sets
// the timer for the next moment it may change by itself: when the time of the oldest question
// still unanswered passes.
void recheck(bool news = false)
{
    State& s = state();
    const Answer answer = currentAnswer();
    if (answer != s.told || news) {
        if (answer == Answer::Silent && s.told != Answer::Silent)
            qCInfo(lcPlatform) << "the print server" << serverName() << "did not answer within" << kAnswerWithinMs << "ms";
        s.told = answer;
        changed();
    }
    qint64 next = -1;
    for (const Question& q : s.questions)
        if (q.number > s.lastAnswered && (next < 0 || q.putAt < next))
            next = q.putAt;
    if (!s.timer) {
        s.timer = new QTimer(context());
        s.timer->setSingleShot(true);
        s.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(s.timer, &QTimer::timeout, context(), [] { recheck(); });
    }
    if (next < 0 || s.silent)
        s.timer->stop();
    else
        s.timer->start(int(std::clamp<qint64>(next + kAnswerWithinMs - now(), 0, kAnswerWithinMs)) + 1);
}

// Runs `work` on a thread of its own, `progress` from the event loop whenever the thread says its
// errand moved on, and `arrived` once it is done. Null where no thread could be made (the errand
// is not run).
std::shared_ptr<Errand> runErrand(const std::function<void(Errand&)>& work, const std::function<void(const Result&)>& arrived,
                                  const std::function<void()>& progress = {})
{
    auto errand = std::make_shared<Errand>();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, errand->ends) != 0) {
        qCWarning(lcPlatform) << "the print system cannot be asked (no socket pair):" << strerror(errno);
        return nullptr;
    }
    auto* notifier = new QSocketNotifier(errand->ends[0], QSocketNotifier::Read, context());
    QObject::connect(notifier, &QSocketNotifier::activated, context(), [errand, notifier, arrived, progress] {
        char bytes[64];
        const ssize_t n = ::recv(errand->ends[0], bytes, sizeof bytes, MSG_DONTWAIT);
        bool done = n == 0;  // the thread's end gone without a word: nothing more comes
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == kFinished)
                done = true;
            else if (progress)
                progress();
        }
        if (!done)
            return;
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

// The answer to question `number` arrived (or the question ended without one).
void questionEnded(qint64 number, const Result& e)
{
    State& st = state();
    for (Question& q : st.questions)
        if (q.number == number)
            q.errand.reset();
    // An answer to an older question than the one answered last is no news.
    if (e.outcome == Outcome::NoAnswer || number < st.lastAnswered) {
        if (e.outcome == Outcome::NoAnswer)
            qCInfo(lcPlatform) << "the print server" << e.server << "gave no answer to question" << number;
        recheck();
        return;
    }
    st.lastAnswered = number;
    st.silent = false;
    st.known.server = e.server;
    if (e.outcome == Outcome::Unreachable) {
        st.known.answer = Answer::Unreachable;
        st.known.printers.clear();
        st.known.error = e.error;
        qCInfo(lcPlatform) << "the print server" << e.server << "cannot be reached:" << e.error << "(question" << number << ")";
    } else {
        st.known.answer = Answer::Printers;
        st.known.printers = e.printers;
        st.known.error.clear();
        qCInfo(lcPlatform) << "the print server" << e.server << "offers" << e.printers.size() << "printers (answered question"
                           << number << ")";
    }
    recheck(true);
}

} // namespace

const Printer* Known::defaultPrinter() const
{
    for (const Printer& p : printers)
        if (p.isDefault)
            return &p;
    return nullptr;
}

Known known()
{
    if (!cups().usable()) {
        Known none;
        none.answer = Answer::None;
        return none;
    }
    Known k = state().known;
    k.answer = currentAnswer();
    if (k.answer == Answer::Silent && k.server.isEmpty())
        k.server = configuredServer();
    return k;
}

void ask()
{
    if (!cups().usable())
        return;
    State& s = state();
    settle();
    // A question runs: another is put only where the last one put is past its time with no
    // answer arriving (a server that holds one question may answer the next), and not too many.
    const auto runningNow = std::count_if(s.questions.begin(), s.questions.end(), running);
    if (runningNow > 0) {
        qint64 lastPut = 0;
        for (const Question& q : s.questions)
            if (running(q))
                lastPut = std::max(lastPut, q.putAt);
        const bool overdue = now() - lastPut >= kAnswerWithinMs;
        if (!overdue || answerArriving() || runningNow >= kMostQuestionsWaiting)
            return;
    }
    const qint64 number = ++s.count;
    const auto errand = runErrand([c = cups()](Errand& e) { putQuestion(e, c); },
                                  [number](const Result& e) { questionEnded(number, e); }, [] { recheck(); });
    if (!errand) {
        if (s.known.answer == Answer::Asking) {
            s.silent = true;
            QTimer::singleShot(0, context(), [] { recheck(); });
        }
        return;
    }
    s.questions.push_back(Question{.number = number, .putAt = now(), .errand = errand});
    recheck();
}

void watch(QObject* object, std::function<void()> call)
{
    state().watchers.emplace_back(object, std::move(call));
}

void send(const QString& file, const QString& printer, const QString& title, int copies, std::function<void(const Sent&)> done)
{
    const auto refuse = [&](const QString& error) {
        QFile::remove(file);
        QTimer::singleShot(0, context(), [done, error] { done(Sent{.taken = 0, .job = 0, .numbered = true, .error = error}); });
    };
    if (!cups().usable())
        return refuse(QStringLiteral("no print system"));
    const bool sent = nullptr != runErrand(
        [c = cups(), f = QFile::encodeName(file), p = printer.toUtf8(), t = title.toUtf8(), copies](Errand& e) {
            putJob(e, c, f, p, t, std::max(1, copies));
        },
        [done, printer](const Result& e) {
            qCInfo(lcPlatform) << "print job for" << printer << ":" << e.sent.taken << "copies taken, last job" << e.sent.job
                               << (e.sent.error.isEmpty() ? QString() : QStringLiteral("refused: ") + e.sent.error);
            done(e.sent);
        });
    if (!sent)
        refuse(QString::fromLocal8Bit(std::strerror(EAGAIN)));
}

void keepOffTheNetwork()
{
    if (t_offTheNetwork || !cups().usable())
        return;
    configuredServer();
    t_offTheNetwork = true;
    // A path that is never a socket: a connection there fails at once.
    cups().setServer("/dev/null");
}

QString serverName()
{
    State& s = state();
    return s.known.server.isEmpty() ? configuredServer() : s.known.server;
}

int questionCount()
{
    return state().count;
}

} // namespace printsystem
