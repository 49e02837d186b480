// The second yardstick of the start-up benchmark: the least a start shaped like the program's
// shows, with none of the program's own work. A splash window with a picture of the splash's size
// and a version line, the device-mode chooser (a text, a list of the two modes, OK and Cancel),
// then a main window of the frame's size with the frame's six menus and one line of text. The
// probe answers the two dialogs as it answers the program's.
//
// What this window costs beyond the bare window is what any start with a splash, a chooser and
// text on screen pays (the font set-up, three windows drawn); what the program costs beyond it is
// the program's own start.
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void showSplash()
{
    QDialog splash;
    splash.setObjectName(QStringLiteral("frmStart"));
    splash.setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    auto* grid = new QGridLayout(&splash);
    grid->setContentsMargins(0, 0, 0, 0);
    QPixmap picture(480, 280);
    picture.fill(Qt::darkBlue);
    auto* image = new QLabel(&splash);
    image->setPixmap(picture);
    grid->addWidget(image, 0, 0);
    auto* version = new QLabel(QStringLiteral("Version 1.0.0"), &splash);
    version->setMargin(8);
    grid->addWidget(version, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    splash.exec();
}

void showChooser()
{
    QDialog chooser;
    chooser.setObjectName(QStringLiteral("frmProgMode"));
    chooser.setWindowTitle(QStringLiteral("Floor window"));
    auto* text = new QLabel(QStringLiteral("Choose the device the program works with."), &chooser);
    text->setWordWrap(true);
    auto* modes = new QListWidget(&chooser);
    modes->addItem(QStringLiteral("Breaker"));
    modes->addItem(QStringLiteral("Interface device"));
    modes->setCurrentRow(0);
    auto* ok = new QPushButton(QStringLiteral("OK"), &chooser);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &chooser);
    QObject::connect(ok, &QPushButton::clicked, &chooser, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &chooser, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&chooser);
    layout->addWidget(text);
    layout->addWidget(modes);
    layout->addLayout(buttons);
    chooser.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    showSplash();
    showChooser();
    QMainWindow window;
    window.setObjectName(QStringLiteral("floorWindow"));
    window.setWindowTitle(QStringLiteral("Floor window"));
    for (const char* menu : {"&File", "&Device", "&Port", "&Logging", "&Settings", "&?"})
        window.menuBar()->addMenu(QString::fromLatin1(menu));
    window.setCentralWidget(new QLabel(QStringLiteral("Protection settings")));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
