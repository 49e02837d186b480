/*
 * Shows the program's message boxes through QMessageBox and sounds its warning beep through
 * QApplication. showBox reads a style code in three parts: bits 0xF0 pick the icon, bits 0x0F pick
 * the buttons, and the default-button bits pick the button Enter presses. It returns the vb result
 * code of the button pressed.
 */
#include "platform/qtmessageservice.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

void QtMessageService::playBeep()
{
    QApplication::beep();
}

int QtMessageService::showBox(const QString& prompt, int style, const QString& title)
{
    QMessageBox box(QApplication::activeWindow());
    // Prompts carry file names, causes and device texts: never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(prompt);
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
    switch (style & 0xF0) {
    case vb::vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vb::vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vb::vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vb::vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    // Each button is paired with the code it returns, and the default-button bits count along the
    // order of this list.
    struct B { QMessageBox::StandardButton button; int result; };
    QList<B> buttons;
    switch (style & 0x0F) {
    case vb::vbOKCancel: buttons = {{QMessageBox::Ok, vb::vbOK}, {QMessageBox::Cancel, vb::vbCancel}}; break;
    case vb::vbAbortRetryIgnore: buttons = {{QMessageBox::Abort, vb::vbAbort}, {QMessageBox::Retry, vb::vbRetry}, {QMessageBox::Ignore, vb::vbIgnore}}; break;
    case vb::vbYesNoCancel: buttons = {{QMessageBox::Yes, vb::vbYes}, {QMessageBox::No, vb::vbNo}, {QMessageBox::Cancel, vb::vbCancel}}; break;
    case vb::vbYesNo: buttons = {{QMessageBox::Yes, vb::vbYes}, {QMessageBox::No, vb::vbNo}}; break;
    case vb::vbRetryCancel: buttons = {{QMessageBox::Retry, vb::vbRetry}, {QMessageBox::Cancel, vb::vbCancel}}; break;
    default: buttons = {{QMessageBox::Ok, vb::vbOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : buttons)
        all |= b.button;
    box.setStandardButtons(all);
    // Button 3 is tested first, so a style with both bits set picks the third. An index past the
    // list, such as the third of a two-button box, leaves Qt's own default.
    const int defaultIndex = (style & vb::vbDefaultButton3) ? 2 : (style & vb::vbDefaultButton2) ? 1 : 0;
    if (defaultIndex < buttons.size())
        box.setDefaultButton(buttons[defaultIndex].button);
    const int pressed = box.exec();
    for (const B& b : buttons)
        if (b.button == pressed)
            return b.result;
    // Closed with Escape or the window button: the cancelling answer where there is one.
    for (const B& b : buttons)
        if (b.result == vb::vbCancel || b.result == vb::vbNo)
            return b.result;
    // Only boxes without Cancel or No get here: an OK-only box closed with Escape returns vbOK.
    return buttons.first().result;
}
