#pragma once

// Every message box of the system goes through this service. The program installs the
// QMessageBox implementation (QtMessageService, platform/qtmessageservice.h); tests install a
// recorder with scripted answers.
//
// No box opens inside a step of the serial link: a modal box runs a nested event loop, and the
// trip unit waits for the answer of the half-finished step. The link opens a StepScope for each
// step; a box asked for while any step is open is queued and shown once the outermost step has
// closed, from the event loop, in the order the boxes were asked for.

#include <QString>
#include <deque>
#include <exception>

namespace vb {
// Buttons and icons; a style combines one button set, one icon and one default button.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};
// Answers.
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};
} // namespace vb

class MessageService {
public:
    virtual ~MessageService() = default;

    // Shows a modal box and returns the button pressed (vb::vbOK, vb::vbYes, ...). While a step
    // is open (see StepScope) the box is queued instead and the call returns defaultAnswer(style).
    // Outside a step, boxes still queued from an earlier step are shown first.
    // The prompt and the title are plain text; their control and direction characters are shown
    // as outsidetext marks them (platform/outsidetext.h), line breaks and tabs of the prompt kept.
    int MsgBox(const QString& prompt, int style = vb::vbOKOnly, const QString& title = QString());

    // A box that only tells (its answer is not needed), shown from the event loop once what runs
    // now has returned, in order with the boxes queued by steps. For a box asked for inside a
    // poll of the unit, which must go on while the box is open: a box shown inside it would hold
    // the polls for as long as the user leaves it open.
    void tell(const QString& prompt, int style = vb::vbOKOnly, const QString& title = QString());

    // The standard error box: OK button, no icon, titled with the procedure's name,
    // text "Error(n): description" with " Zeile: n" where line >= 0. Queued like MsgBox.
    void showError(const QString& procedure, int number, const QString& description, int line = -1);
    // The same box for a caught exception, as vb::errorReport gives it: a VbError with its number,
    // description and line, anything else as error 51 with its what() text.
    void showError(const QString& procedure, const std::exception& e);

    // The warning sound that goes with an error box. Plays at once, also inside a step (it runs
    // no event loop).
    void beep();

    // The button a box of this style has as its default (vbDefaultButton1/2/3 of its buttons).
    static int defaultAnswer(int style);

    // A step of the serial link: from construction to destruction no box is shown. Steps nest;
    // boxes queued meanwhile are shown after the outermost one has closed, from the event loop
    // (a zero-time timer), never inside the step that asked for them.
    class StepScope {
    public:
        StepScope();
        ~StepScope();
        StepScope(const StepScope&) = delete;
        StepScope& operator=(const StepScope&) = delete;
    };
    // True while any StepScope is open.
    static bool inStep();
    // Boxes waiting for the end of a step.
    static int queuedBoxes();
    // True while a box with this text and title is shown, or waits for the end of a step.
    static bool isShownOrQueued(const QString& prompt, const QString& title);
    // Shows the queued boxes now, in order, unless a step is open. The event loop does this after
    // each outermost step; a test recorder does it before it is removed, so boxes of one test are
    // never shown to the next.
    static void showQueued();

    // The installed service; without one a headless service that logs each box (category
    // kestavo.platform) and answers it with its default button.
    static MessageService& instance();
    // Installs a service (not owned); nullptr restores the default. Returns the previous one.
    static MessageService* install(MessageService* service);

private:
    // Shows the box now through showBox, remembered as shown while it is open.
    int showNow(const QString& prompt, int style, const QString& title);

protected:
    // The implementation: shows the box now and returns the button pressed.
    virtual int showBox(const QString& prompt, int style, const QString& title) = 0;
    // The implementation of beep(); silent unless overridden.
    virtual void playBeep() {}
};

// Shortcut for MessageService::instance().MsgBox(...).
int MsgBox(const QString& prompt, int style = vb::vbOKOnly, const QString& title = QString());
