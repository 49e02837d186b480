#include "platform/printsystem.h"

#include "platform/clock.h"
#include "platform/cupsclient.h"
#include "platform/platformlog.h"
#include "platform/printerquestion.h"
#include "platform/printerrand.h"
#include "platform/printjobsend.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <pthread.h>

namespace printsystem {

namespace {

// More questions than this waiting for a server that holds them are not put: the next one is put
// once one of them ends.
constexpr int kMostQuestionsWaiting = 4;

// Whether this thread's print calls are pointed at no server.
thread_local bool t_offTheNetwork = false;
// Where a thread's print calls are pointed when they must reach no server: a path that is never a
// socket, so a connection there fails at once.
constexpr const char* kNoServer = "/dev/null";

// A question put: when (on the program's clock), its thread's errand while it runs, and whether
// it was given up (past its time to be answered whole, whatever its thread does).
struct Question {
    qint64 number = 0;
    qint64 putAt = 0;
    std::shared_ptr<Errand> errand;  // null once the thread ended
    bool givenUp = false;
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

// Set in a child process as it begins (a test forks to print): its print system starts afresh.
std::atomic<bool> g_forked{false};
void forkedChild()
{
    g_forked = true;
}

State& state()
{
    static State s;
    static const bool watched = ::pthread_atfork(nullptr, nullptr, &forkedChild) == 0;
    (void)watched;
    if (g_forked.exchange(false)) {
        // The parent's questions and jobs are not the child's: their threads are not in it, and
        // their notifiers (on the context) would take what the parent's threads tell the parent.
        // They go with the context, on the thread that owns it.
        if (s.context && s.context->thread() == QThread::currentThread())
            delete s.context.data();
        s = State();
    }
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

// The print server the client settings name (CUPS_SERVER, client.conf, else the local one), as
// the library names it; none where the settings are not read. The calling thread's calls are
// pointed at it meanwhile, and at no server again where they must ask nothing.
QString configuredServer()
{
    if (!cups().usable())
        return QString();
    const ClientSettings settings = clientSettings();
    if (settings.refusal)
        return QString();
    settle(cups(), settings, settings.server.constData());
    const QString name = serverOf(cups());
    if (t_offTheNetwork)
        cups().setServer(kNoServer);
    return name;
}

qint64 now()
{
    return Clock::instance().tickCount();
}

bool running(const Question& q)
{
    return q.errand != nullptr;
}

// When a question still running is given up: kAnswerWholeWithinMs after its answer began to
// arrive (as its thread read the clock), or after it was put where none began.
qint64 giveUpAt(const Question& q)
{
    const qint64 since = q.errand->arrivingSince;
    return (since >= 0 ? since : q.putAt) + kAnswerWholeWithinMs;
}

// Keeps of the questions what still tells something: one whose time passed unanswered makes the
// server silent until the next answer; one answered, or ended and past its time, goes. One past
// the time to be answered whole is given up, whatever its thread does: its connection is shut, so
// the thread's calls return; it counts as running until its thread ended.
void settle()
{
    State& s = state();
    const qint64 at = now();
    for (Question& q : s.questions)
        if (running(q) && !q.givenUp && at >= giveUpAt(q)) {
            q.givenUp = true;
            q.errand->giveUp();
            qCInfo(lcPlatform) << "the print server" << serverName() << "gave no whole answer to question" << q.number << "within"
                               << kAnswerWholeWithinMs << "ms: given up";
        }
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
    return std::any_of(s.questions.begin(), s.questions.end(), [&](const Question& q) {
        return running(q) && !q.givenUp && q.number > s.lastAnswered && q.errand->arriving();
    });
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
// still unanswered passes, or a question running is given up.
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
    // Every moment here lies ahead: settle() passed the ones behind.
    qint64 next = -1;
    const auto due = [&next](qint64 at) {
        if (next < 0 || at < next)
            next = at;
    };
    for (const Question& q : s.questions) {
        if (q.number > s.lastAnswered && !s.silent)
            due(q.putAt + kAnswerWithinMs);
        if (running(q) && !q.givenUp)
            due(giveUpAt(q));
    }
    if (!s.timer) {
        s.timer = new QTimer(context());
        s.timer->setSingleShot(true);
        s.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(s.timer, &QTimer::timeout, context(), [] { recheck(); });
    }
    if (next < 0)
        s.timer->stop();
    else
        s.timer->start(int(std::clamp<qint64>(next - now(), 0, kAnswerWholeWithinMs)) + 1);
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
    st.known.printers.clear();
    st.known.more = false;
    st.known.error.clear();
    st.known.status.clear();
    if (e.outcome == Outcome::Unreachable) {
        st.known.answer = Answer::Unreachable;
        st.known.error = e.error;
        qCInfo(lcPlatform) << "the print server" << e.server << "cannot be reached:" << e.error << "(question" << number << ")";
    } else if (e.outcome == Outcome::Refused) {
        st.known.answer = Answer::Refused;
        st.known.refusal = e.refusal;
        st.known.status = e.status;
        qCInfo(lcPlatform) << "the print server" << e.server << "answered the question for its printers with" << e.status
                           << "(question" << number << ")";
    } else {
        st.known.answer = Answer::Printers;
        st.known.printers = e.printers;
        st.known.more = e.more;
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
    if (const FileReadError e = clientSettings().refusal) {
        Known unconfigured;
        unconfigured.answer = Answer::Unconfigured;
        unconfigured.error = e.text(readablefile::textObject());
        return unconfigured;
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
    const ClientSettings settings = clientSettings();
    if (settings.refusal) {
        // No question is put (its settings are not known): what is known says why, and the
        // watchers hear it as they would an answer.
        qCInfo(lcPlatform) << "the print system's client settings are not read: no question put";
        QTimer::singleShot(0, context(), [] { changed(); });
        return;
    }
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
    const qint64 putAt = now();
    const auto errand = runErrand(context(),
                                  [c = cups(), putAt, settings](Errand& e) {
                                      settle(c, settings, settings.server.constData());
                                      putQuestion(e, c, putAt);
                                  },
                                  [number](const Result& e) { questionEnded(number, e); }, [] { recheck(); });
    if (!errand) {
        if (s.known.answer == Answer::Asking) {
            s.silent = true;
            QTimer::singleShot(0, context(), [] { recheck(); });
        }
        return;
    }
    s.questions.push_back(Question{.number = number, .putAt = putAt, .errand = errand});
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
    const ClientSettings settings = clientSettings();
    if (settings.refusal)
        return refuse(settings.refusal.text(readablefile::textObject()));
    const bool sent = nullptr != runErrand(context(),
        [c = cups(), settings, f = QFile::encodeName(file), p = printer.toUtf8(), t = title.toUtf8(), copies](Errand& e) {
            settle(c, settings, settings.server.constData());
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

void askPaper(const QString& printer, std::function<void(const QString&)> done)
{
    const ClientSettings settings = cups().usable() ? clientSettings() : ClientSettings();
    const auto errand = cups().usable() && !settings.refusal ? runErrand(
                                              context(),
                                              [c = cups(), settings, p = printer.toUtf8()](Errand& e) {
                                                  settle(c, settings, settings.server.constData());
                                                  putPaperQuestion(e, c, p);
                                              },
                                              [done](const Result& e) { done(e.media); })
                                        : nullptr;
    if (!errand)
        QTimer::singleShot(0, context(), [done] { done(QString()); });
}

void keepOffTheNetwork()
{
    if (t_offTheNetwork || !cups().usable())
        return;
    // Its server, encryption and user are set from the settings the program read, so the library
    // opens none of its settings files on it.
    const ClientSettings settings = clientSettings();
    if (settings.refusal)
        qCInfo(lcPlatform) << "the print system's client settings are not read:" << settings.refusal.text(nullptr);
    settle(cups(), settings, kNoServer);
    t_offTheNetwork = true;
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