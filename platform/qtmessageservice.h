#pragma once

// The message service of the program: QMessageBox, and QApplication::beep for the warning sound.
// Lives in kestavo_platform_widgets so that the layers below the user interface need no widgets.

#include "platform/messageservice.h"

class QtMessageService : public MessageService {
protected:
    int showBox(const QString& prompt, int style, const QString& title) override;
    void playBeep() override;
};
