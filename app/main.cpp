// Kestavo: commissioning and service tool for the electronic trip units of moulded-case breakers.
#include "app/programstart.h"
#include "platform/qtmessageservice.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestavo"));
    // Every box of the program is a QMessageBox.
    QtMessageService messages;
    MessageService::install(&messages);
    KestavoProgram program(ProgramHooks());
    if (!program.Main())
        return 0;
    const int result = program.exec();
    MessageService::install(nullptr);
    return result;
}
