// Kestavo: commissioning and service tool for the electronic trip units of moulded-case breakers.
#include "app/programstart.h"
#include "platform/qtmessageservice.h"

#include <QApplication>
#include <QScopeGuard>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestavo"));
    // Every box of the program is a QMessageBox.
    QtMessageService messages;
    MessageService::install(&messages);
    // Whichever way main ends, the boxes go with their service: what still runs as the
    // application object goes (the settings' last flush) finds only the one that logs.
    const auto uninstall = qScopeGuard([] { MessageService::install(nullptr); });
    KestavoProgram program(ProgramHooks());
    if (!program.Main())
        return 0;
    const int result = program.exec();
    MessageService::install(nullptr);
    return result;
}
