#include "platform/messageservice.h"

#include "platform/outsidetext.h"
#include "platform/platformlog.h"
#include "platform/vb.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

namespace {

// Answers every box with its default button; used until the program installs a real service.
class HeadlessMessageService : public MessageService {
protected:
    int showBox(const QString& prompt, int style, const QString& title) override
    {
        qCWarning(lcPlatform) << "message box without a message service:" << title << prompt;
        return defaultAnswer(style);
    }
};

struct QueuedBox {
    QString prompt;
    int style;
    QString title;
};

MessageService* g_installed = nullptr;
int g_stepDepth = 0;
bool g_showingQueued = false;
bool g_drainScheduled = false;
std::deque<QueuedBox> g_queue;
// The boxes open now, innermost last (each runs a nested event loop inside the one before).
std::deque<QueuedBox> g_shown;

void scheduleDrain(void (*drain)())
{
    if (g_drainScheduled || g_queue.empty())
        return;
    if (!QCoreApplication::instance()) {
        qCWarning(lcPlatform) << "no event loop to show" << g_queue.size() << "queued message boxes";
        return;
    }
    g_drainScheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [drain] {
        g_drainScheduled = false;
        drain();
    });
}

} // namespace

int MessageService::MsgBox(const QString& promptIn, int style, const QString& titleIn)
{
    // A prompt names files, causes and device texts: their control and direction characters are
    // marked here, for every box of the program.
    const QString prompt = outsidetext::lines(promptIn);
    const QString title = outsidetext::line(titleIn);
    if (g_stepDepth > 0) {
        g_queue.push_back({prompt, style, title});
        return defaultAnswer(style);
    }
    // Boxes asked for earlier, inside a step, come first.
    showQueued();
    return showNow(prompt, style, title);
}

void MessageService::tell(const QString& prompt, int style, const QString& title)
{
    g_queue.push_back({outsidetext::lines(prompt), style, outsidetext::line(title)});
    if (g_stepDepth == 0)
        scheduleDrain(&MessageService::showQueued);
}

int MessageService::showNow(const QString& prompt, int style, const QString& title)
{
    g_shown.push_back({prompt, style, title});
    const auto closed = qScopeGuard([] { g_shown.pop_back(); });
    return showBox(prompt, style, title);
}

void MessageService::showError(const QString& procedure, int number, const QString& description, int line)
{
    MsgBox(vb::errorText(number, description, line), vb::vbOKOnly, procedure);
}

void MessageService::showError(const QString& procedure, const std::exception& e)
{
    const vb::ErrorReport report = vb::errorReport(e);
    showError(procedure, report.number, report.description, report.line);
}

void MessageService::beep()
{
    playBeep();
}

int MessageService::defaultAnswer(int style)
{
    QList<int> buttons;
    switch (style & 0x0F) {
    case vb::vbOKCancel: buttons = {vb::vbOK, vb::vbCancel}; break;
    case vb::vbAbortRetryIgnore: buttons = {vb::vbAbort, vb::vbRetry, vb::vbIgnore}; break;
    case vb::vbYesNoCancel: buttons = {vb::vbYes, vb::vbNo, vb::vbCancel}; break;
    case vb::vbYesNo: buttons = {vb::vbYes, vb::vbNo}; break;
    case vb::vbRetryCancel: buttons = {vb::vbRetry, vb::vbCancel}; break;
    default: buttons = {vb::vbOK}; break;
    }
    const int index = (style & vb::vbDefaultButton3) ? 2 : (style & vb::vbDefaultButton2) ? 1 : 0;
    return index < buttons.size() ? buttons[index] : buttons.first();
}

MessageService::StepScope::StepScope()
{
    ++g_stepDepth;
}

MessageService::StepScope::~StepScope()
{
    if (--g_stepDepth == 0)
        scheduleDrain(&MessageService::showQueued);
}

bool MessageService::inStep()
{
    return g_stepDepth > 0;
}

int MessageService::queuedBoxes()
{
    return int(g_queue.size());
}

bool MessageService::isShownOrQueued(const QString& promptIn, const QString& titleIn)
{
    const QString prompt = outsidetext::lines(promptIn);
    const QString title = outsidetext::line(titleIn);
    const auto same = [&](const QueuedBox& box) { return box.prompt == prompt && box.title == title; };
    return std::any_of(g_shown.begin(), g_shown.end(), same) || std::any_of(g_queue.begin(), g_queue.end(), same);
}

void MessageService::showQueued()
{
    // A queued box runs a nested event loop; a step inside it may queue more boxes and a further
    // drain may be scheduled from there. That drain leaves them to this loop, which shows them
    // in order after the open box.
    if (g_showingQueued)
        return;
    const QScopedValueRollback<bool> showing(g_showingQueued, true);
    while (!g_queue.empty() && g_stepDepth == 0) {
        const QueuedBox box = g_queue.front();
        g_queue.pop_front();
        instance().showNow(box.prompt, box.style, box.title);
    }
    // Stopped because a step opened (a box was asked for from inside one of our boxes' event
    // loops while a step ran): the rest waits for that step's end.
}

MessageService& MessageService::instance()
{
    static HeadlessMessageService fallback;
    return g_installed ? *g_installed : fallback;
}

MessageService* MessageService::install(MessageService* service)
{
    MessageService* previous = g_installed;
    g_installed = service;
    return previous;
}

int MsgBox(const QString& prompt, int style, const QString& title)
{
    return MessageService::instance().MsgBox(prompt, style, title);
}
