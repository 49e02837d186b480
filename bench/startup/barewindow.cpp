// The yardstick of the start-up benchmark: a bare Qt Widgets main window of the frame's size,
// started and shown the way the program shows its frame.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setObjectName(QStringLiteral("bareWindow"));
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
