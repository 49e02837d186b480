// Kestavo: commissioning and service tool for the electronic trip units of moulded-case breakers.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestavo"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestavo"));
    auto* label = new QLabel(QStringLiteral("Kestavo"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(800, 600);
    window.show();
    return app.exec();
}
