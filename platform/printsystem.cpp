#include "platform/printsystem.h"

#include "interfaces/textlookup.h"
#include "platform/messageservice.h"
#include "platform/platformlog.h"
#include "platform/vb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace printsystem {

namespace {

// Texts of object "Rahmen": the print box's title, and what it says when the print server does
// not answer ("%1": the server).
constexpr int kTextPrintTitle = 10780;
constexpr int kTextPrintServerSilent = 11060;

// The few calls of the print system's client library used here, found in the library Qt's print
// support loads as well (the same copy, so the server set for a thread is the one its printing
// uses). The library keeps its settings per thread.
struct Cups {
    using GetDests = int (*)(void* http, void** dests);
    using FreeDests = void (*)(int count, void* dests);
    using PasswordCallback = const char* (*)(const char* prompt, void* http, const char* method, const char* resource,
                                             void* data);
    using SetPasswordCallback = void (*)(PasswordCallback callback, void* data);
    using SetServer = void (*)(const char* server);
    using Server = const char* (*)();
    using Port = int (*)();

    GetDests getDests = nullptr;
    FreeDests freeDests = nullptr;
    SetPasswordCallback setPasswordCallback = nullptr;
    SetServer setServer = nullptr;
    Server server = nullptr;
    Port port = nullptr;

    bool usable() const { return getDests && freeDests && setPasswordCallback && setServer && server && port; }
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
        if (!c.usable())
            qCWarning(lcPlatform) << "the print system's library lacks a call this program uses; it is not asked";
        return c;
    }();
    return found;
}

// The asking thread never asks the user for a password (the library would read one from the
// terminal); a server that wants one has answered all the same.
const char* noPassword(const char*, void*, const char*, const char*, void*)
{
    return nullptr;
}

// One question: the asking thread writes a byte to its end of the pair when it has the answer.
// Held by the thread and by the window's side; what the last one lets go of is closed.
struct Question {
    int ends[2] = {-1, -1};
    std::mutex lock;
    QString server;  // under lock: known before the question is put
    ~Question()
    {
        for (const int fd : ends)
            if (fd >= 0)
                ::close(fd);
    }
};

// The asking thread: the print server's name, then the printers (the request that waits).
void putQuestion(const std::shared_ptr<Question>& question, const Cups& c)
{
    c.setPasswordCallback(&noPassword, nullptr);
    const QString name = QString::fromLocal8Bit(c.server());
    {
        const std::lock_guard<std::mutex> hold(question->lock);
        question->server = name.startsWith(QLatin1Char('/')) ? name : name + QLatin1Char(':') + QString::number(c.port());
    }
    void* dests = nullptr;
    const int count = c.getDests(nullptr, &dests);
    if (dests)
        c.freeDests(count, dests);
    const char byte = 1;
    (void)::send(question->ends[1], &byte, 1, MSG_NOSIGNAL);
}

// What the window's thread knows of the print system.
struct State {
    QPointer<QObject> context;  // the notifier and the time limit live on it (the application's child)
    std::shared_ptr<Question> question;  // the question running, if any
    QSocketNotifier* notifier = nullptr;
    QElapsedTimer asked;
    bool slow = false;            // the last question did not come back in time
    bool pointedNowhere = false;  // this thread's print calls go to no server
    QString server;
    std::vector<std::function<void(bool)>> waiting;
    int count = 0;
};

State& state()
{
    static State s;
    return s;
}

void pointThisThread(bool atServer)
{
    State& s = state();
    if (s.pointedNowhere == !atServer)
        return;
    s.pointedNowhere = !atServer;
    // A path that is never a socket: a connection there fails at once.
    cups().setServer(atServer ? nullptr : "/dev/null");
    qCInfo(lcPlatform) << (atServer ? "printing asks the print server" : "printing asks no print server: it does not answer")
                       << s.server;
}

void deliver(bool answered)
{
    auto waiting = std::move(state().waiting);
    state().waiting.clear();
    for (const auto& done : waiting)
        done(answered);
}

QString serverOf(Question& question)
{
    const std::lock_guard<std::mutex> hold(question.lock);
    return question.server;
}

void answerArrived()
{
    State& s = state();
    if (!s.question)
        return;
    char byte = 0;
    (void)::recv(s.question->ends[0], &byte, 1, MSG_DONTWAIT);
    s.server = serverOf(*s.question);
    s.notifier->setEnabled(false);
    s.notifier->deleteLater();
    s.notifier = nullptr;
    s.question.reset();
    const bool inTime = s.asked.elapsed() <= kAnswerWithinMs;
    s.slow = !inTime;
    pointThisThread(inTime);
    if (!inTime)
        qCInfo(lcPlatform) << "the print server" << s.server << "answered after" << s.asked.elapsed() << "ms";
    deliver(inTime);
}

void outOfTime(const std::shared_ptr<Question>& question)
{
    State& s = state();
    if (s.question != question)
        return;
    s.server = serverOf(*question);
    s.slow = true;
    qCInfo(lcPlatform) << "the print server" << s.server << "did not answer within" << kAnswerWithinMs << "ms";
    pointThisThread(false);
    deliver(false);
}

void startQuestion()
{
    State& s = state();
    if (!s.context) {
        s.context = new QObject(QCoreApplication::instance());
        s.context->setObjectName(QStringLiteral("printSystemQuestion"));
    }
    auto question = std::make_shared<Question>();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, question->ends) != 0) {
        qCWarning(lcPlatform) << "the print system cannot be asked (no socket pair):" << strerror(errno);
        QTimer::singleShot(0, s.context, [] {
            state().slow = true;
            deliver(false);
        });
        return;
    }
    s.question = question;
    s.asked.start();
    ++s.count;
    s.notifier = new QSocketNotifier(question->ends[0], QSocketNotifier::Read, s.context);
    QObject::connect(s.notifier, &QSocketNotifier::activated, s.context, [] { answerArrived(); });
    QTimer::singleShot(kAnswerWithinMs, s.context, [question] { outOfTime(question); });
    try {
        std::thread([question, c = cups()] { putQuestion(question, c); }).detach();
    } catch (const std::system_error& e) {
        qCWarning(lcPlatform) << "the print system cannot be asked (no thread):" << e.what();
    }
}

} // namespace

void ask(std::function<void(bool answered)> done)
{
    if (!cups().usable()) {
        done(true);
        return;
    }
    State& s = state();
    if (s.question && s.asked.elapsed() > kAnswerWithinMs) {
        done(false);
        return;
    }
    s.waiting.push_back(std::move(done));
    if (!s.question)
        startQuestion();
}

bool answersForPrinting()
{
    if (!cups().usable())
        return true;
    State& s = state();
    if (s.slow) {
        if (!s.question)
            startQuestion();
        return false;
    }
    bool finished = false;
    bool answered = false;
    QEventLoop loop;
    ask([&](bool a) {
        finished = true;
        answered = a;
        loop.quit();
    });
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answered;
}

bool printersAnswer(ITextLookup* texts)
{
    if (answersForPrinting())
        return true;
    const QString frame = QStringLiteral("Rahmen");
    MsgBox(lookupText(texts, frame, kTextPrintServerSilent).arg(serverName()), vb::vbExclamation,
           lookupText(texts, frame, kTextPrintTitle));
    return false;
}

QString serverName()
{
    return state().server;
}

int questionCount()
{
    return state().count;
}

} // namespace printsystem
