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
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace printsystem {

namespace {

// More questions than this waiting for a server that holds them are not put: the next one is put
// once one of them ends.
constexpr int kMostQuestionsWaiting = 4;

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
    const auto errand = runErrand(context(), [c = cups()](Errand& e) { putQuestion(e, c); },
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
    const bool sent = nullptr != runErrand(context(),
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

void askPaper(const QString& printer, std::function<void(const QString&)> done)
{
    const auto errand = cups().usable() ? runErrand(
                                              context(),
                                              [c = cups(), p = printer.toUtf8()](Errand& e) { putPaperQuestion(e, c, p); },
                                              [done](const Result& e) { done(e.media); })
                                        : nullptr;
    if (!errand)
        QTimer::singleShot(0, context(), [done] { done(QString()); });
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