// Kestavo: commissioning and service tool for the electronic trip units of moulded-case breakers.
#include "app/frame/basmain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestavo"));
    KestavoProgram program;
    if (!program.Main())
        return 0;
    return app.exec();
}
