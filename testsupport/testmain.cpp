// The main of every test program: an offscreen QApplication, then GoogleTest.
#include "platform/regionalforms.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestavo-tests"));
    // Every test runs in one region whatever the machine's: a US system, unless a test chooses.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    regional::SetSystem(us);
    QLocale::setDefault(us);
    return RUN_ALL_TESTS();
}
