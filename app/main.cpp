// Kestavo: commissioning and service tool for the electronic trip units of moulded-case breakers.
#include "app/device_window/frmdialog.h"
#include "app/frame/basmain.h"
#include "app/frame/frmmain.h"
#include "platform/qtmessageservice.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestavo"));
    // Every box of the program is a QMessageBox.
    QtMessageService messages;
    MessageService::install(&messages);
    KestavoProgram::Hooks hooks;
    hooks.makeDeviceWindow = [](frmMainWindow& frame) -> IDeviceWindow* { return new frmDialog(frame); };
    KestavoProgram program(hooks);
    if (!program.Main())
        return 0;
    const int result = app.exec();
    MessageService::install(nullptr);
    return result;
}
