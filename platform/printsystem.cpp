#include "platform/printsystem.h"

#include "platform/platformlog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace printsystem {

namespace {

// More questions than this waiting for a server that holds them are not put: the next one is put
// once one of them ends.
constexpr int kMostQuestionsWaiting = 4;

// The few calls of the print system's client library used here, found in the library Qt's print
// support loads as well (the same copy, so that the server set for a thread is the one its
// printing uses). The library keeps its settings per thread.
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

struct Cups {
    using GetDests = int (*)(void* http, CupsDest** dests);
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

    GetDests getDests = nullptr;
    FreeDests freeDests = nullptr;
    SetPasswordCallback setPasswordCallback = nullptr;
    SetServer setServer = nullptr;
    Server server = nullptr;
    Port port = nullptr;
    PrintFile printFile = nullptr;
    LastErrorString lastErrorString = nullptr;
    LastError lastError = nullptr;  // may be missing: then the error's text tells

    bool usable() const
    {
        return getDests && freeDests && setPasswordCallback && setServer && server && port && printFile && lastErrorString;
    }
};

const Cups& cups()
{
    static const Cups found = [] {
        Cups c;
        void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qCInfo(lcPlatform) << "no print system on this machine (libcups.so.2 not found)";
            return c;
        }
        c.getDests = reinterpret_cast<Cups::GetDests>(::dlsym(library, "cupsGetDests2"));
        c.freeDests = reinterpret_cast<Cups::FreeDests>(::dlsym(library, "cupsFreeDests"));
        c.setPasswordCallback = reinterpret_cast<Cups::SetPasswordCallback>(::dlsym(library, "cupsSetPasswordCB2"));
        c.setServer = reinterpret_cast<Cups::SetServer>(::dlsym(library, "cupsSetServer"));
        c.server = reinterpret_cast<Cups::Server>(::dlsym(library, "cupsServer"));
        c.port = reinterpret_cast<Cups::Port>(::dlsym(library, "ippPort"));
        c.printFile = reinterpret_cast<Cups::PrintFile>(::dlsym(library, "cupsPrintFile2"));
        c.lastErrorString = reinterpret_cast<Cups::LastErrorString>(::dlsym(library, "cupsLastErrorString"));
        c.lastError = reinterpret_cast<Cups::LastError>(::dlsym(library, "cupsLastError"));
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

// One piece of work on a thread of its own: the thread fills in the result and writes a byte to
// its end of the pair; the window's event loop then takes the result. Held by the thread and by
// the window's side; what the last one lets go of is closed, so a thread that outlives the window
// (a server that holds it until the program ends) touches nothing that is gone.
struct Result {
    QString server;
    std::vector<Printer> printers;
    Sent sent;
};
struct Errand {
    int ends[2] = {-1, -1};
    std::mutex lock;
    Result result;  // under lock
    ~Errand()
    {
        for (const int fd : ends)
            if (fd >= 0)
                ::close(fd);
    }
};

void finished(Errand& errand)
{
    const char byte = 1;
    (void)::send(errand.ends[1], &byte, 1, MSG_NOSIGNAL);
}

// The question: the print server's name, then its printers with their options (the request that
// waits).
void putQuestion(Errand& errand, const Cups& c)
{
    c.setPasswordCallback(&noPassword, nullptr);
    {
        const std::lock_guard<std::mutex> hold(errand.lock);
        errand.result.server = serverOf(c);
    }
    CupsDest* dests = nullptr;
    const int count = c.getDests(nullptr, &dests);
    std::vector<Printer> printers;
    for (int i = 0; dests && i < count; ++i) {
        const CupsDest& d = dests[i];
        if (!d.name || d.instance)
            continue;  // an instance is a set of options of a printer listed besides
        Printer p;
        p.name = QString::fromUtf8(d.name);
        p.isDefault = d.isDefault != 0;
        for (int o = 0; o < d.optionCount; ++o) {
            const QByteArray key(d.options[o].name ? d.options[o].name : "");
            const QString value = QString::fromUtf8(d.options[o].value ? d.options[o].value : "");
            if (key == "printer-info")
                p.info = value;
            else if (key == "printer-location")
                p.location = value;
            else if (key == "media")
                p.media = value;
        }
        printers.push_back(std::move(p));
    }
    if (dests)
        c.freeDests(count, dests);
    {
        const std::lock_guard<std::mutex> hold(errand.lock);
        errand.result.printers = std::move(printers);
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

// What the window's thread knows of the print system.
struct State {
    QPointer<QObject> context;  // the notifiers and time limits live on it (the application's child)
    Known known;
    int waiting = 0;            // questions put and not yet answered
    QElapsedTimer lastPut;      // when the last question was put
    qint64 lastAnswered = -1;   // the number of the last question answered
    int count = 0;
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

void changed()
{
    auto watchers = state().watchers;  // a watcher may add one
    for (const auto& [object, call] : watchers)
        if (object)
            call();
    std::erase_if(state().watchers, [](const auto& w) { return w.first.isNull(); });
}

// Runs `work` on a thread of its own and `arrived` from the event loop once it is done. False
// where no thread could be made (the errand is not run).
bool runErrand(const std::function<void(Errand&)>& work, const std::function<void(const Result&)>& arrived)
{
    auto errand = std::make_shared<Errand>();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, errand->ends) != 0) {
        qCWarning(lcPlatform) << "the print system cannot be asked (no socket pair):" << strerror(errno);
        return false;
    }
    auto* notifier = new QSocketNotifier(errand->ends[0], QSocketNotifier::Read, context());
    QObject::connect(notifier, &QSocketNotifier::activated, context(), [errand, notifier, arrived] {
        char byte = 0;
        (void)::recv(errand->ends[0], &byte, 1, MSG_DONTWAIT);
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
        return false;
    }
    return true;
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
    return state().known;
}

void ask()
{
    if (!cups().usable())
        return;
    State& s = state();
    const bool overdue = s.waiting > 0 && s.lastPut.elapsed() > kAnswerWithinMs;
    if (s.waiting > 0 && (!overdue || s.waiting >= kMostQuestionsWaiting))
        return;
    const qint64 number = ++s.count;
    const bool put = runErrand([c = cups()](Errand& e) { putQuestion(e, c); },
                               [number](const Result& e) {
                                   State& st = state();
                                   --st.waiting;
                                   // An answer to an older question than the one answered last is no news.
                                   if (number < st.lastAnswered)
                                       return;
                                   st.lastAnswered = number;
                                   const qint64 took = st.lastPut.elapsed();
                                   st.known.answer = Answer::Printers;
                                   st.known.server = e.server;
                                   st.known.printers = e.printers;
                                   qCInfo(lcPlatform) << "the print server" << e.server << "offers" << e.printers.size()
                                                      << "printers (answered question" << number << ")" << took << "ms after the last question";
                                   changed();
                               });
    if (!put) {
        if (s.known.answer == Answer::Asking) {
            s.known.answer = Answer::Silent;
            QTimer::singleShot(0, context(), [] { changed(); });
        }
        return;
    }
    ++s.waiting;
    s.lastPut.start();
    QTimer::singleShot(kAnswerWithinMs, context(), [number] {
        State& st = state();
        // Answered meanwhile (this question or a later one): nothing to say.
        if (st.lastAnswered >= number || st.known.answer == Answer::Silent)
            return;
        if (st.known.server.isEmpty())
            st.known.server = configuredServer();
        st.known.answer = Answer::Silent;
        qCInfo(lcPlatform) << "the print server" << st.known.server << "did not answer within" << kAnswerWithinMs << "ms";
        changed();
    });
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
    const bool sent = runErrand(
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
