#pragma once

// Every message box of the system goes through this service. The program installs the
// QMessageBox implementation; tests install a recorder with scripted answers.

#include <QString>

namespace vb {
// Buttons and icons, combinable as in the original message-box calls.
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

    // Shows a modal box and returns the button pressed (vb::vbOK, vb::vbYes, ...).
    virtual int MsgBox(const QString& prompt, int style = vb::vbOKOnly, const QString& title = QString()) = 0;

    // The standard error box: OK button, no icon, titled with the procedure's name,
    // text "Error(n): description" with " Zeile: n" where line >= 0.
    void showError(const QString& procedure, int number, const QString& description, int line = -1);

    // The installed service; a QMessageBox implementation unless something else was installed.
    static MessageService& instance();
    // Installs a service (not owned); nullptr restores the default. Returns the previous one.
    static MessageService* install(MessageService* service);
};

// Shortcut for MessageService::instance().MsgBox(...).
int MsgBox(const QString& prompt, int style = vb::vbOKOnly, const QString& title = QString());

// The QMessageBox implementation.
class QtMessageService : public MessageService {
public:
    int MsgBox(const QString& prompt, int style, const QString& title) override;
};
