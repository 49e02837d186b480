/*
 * Implements the fakes that the frame window tests drive, and the fixture that builds the frame on
 * them. SetUp runs the base fixture first, which points the store at the temporary folder and
 * resets frmMain. It then sets the program folder, swaps in the language text object, and lets
 * makeFrame build the window on the fake ports, dialogs and project files. loadFrame sets the
 * device mode, runs Init_Frame and clears the recorded messages and device calls, so a test sees
 * only what its own steps cause. TearDown destroys the frame before the base TearDown resets the
 * state and the store.
 */
#include "frame_fixture.h"

#include "app/frame/basregistry.h"
#include "app/frame/programfolder.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>

// File-name numbers 8 and 13 to 15 return real names, and any other number becomes fileN.txt. For
// example, number 3 gives file3.txt, which the help tests expect to find under the program folder.
QString LanguageTexts::GetResourceText(const QString& object, int number)
{
    if (object == QLatin1String("Filename")) {
        switch (number) {
        case 8: return QStringLiteral("Software\\Kestavo\\Kestavo");
        case 13: return QStringLiteral("KyrProject.xml");
        case 14: return QStringLiteral("IxoProject.xml");
        case 15: return QStringLiteral("Print.xml");
        default: return QStringLiteral("file%1.txt").arg(number);
        }
    }
    // Only the selected id 1031 gives the De prefix; every other id gives En. For example, number
    // 42 after selecting 1031 gives "De _42".
    const QString text = QStringLiteral("%1 _%2").arg(selected == QLatin1String("1031") ? QStringLiteral("De") : QStringLiteral("En"))
        .arg(number);
    // The texts about files that are not read, and about a print folder that cannot be made, name
    // the file or folder and the cause in their places.
    if (object == QLatin1String("Rahmen") && ((number >= 10200 && number < 10220) || number == 11322))
        return text + QStringLiteral("(%1|%2)");
    return text;
}

qint32 FakePorts::GetNumberOfComPorts()
{
    // Each count resets the listing cursor, so the listing starts again from the first port after
    // every count, and each count adds one to looks.
    m_next = 0;
    ++looks;
    // reported lets a test claim more ports than are listed. With reported 40 and ports {3}, the
    // count says 40 while only one port is listed.
    return reported >= 0 ? reported : ports.size();
}

qint32 FakePorts::GetAvailableComPorts(qint32& number, QString& name)
{
    // Once the list is exhausted this returns 0, and it keeps returning 0 until the next count.
    if (m_next >= ports.size())
        return 0;
    number = ports[m_next++];
    name = QStringLiteral("COM%1").arg(number);
    return 1;
}

std::optional<QString> FakeDialogs::next()
{
    if (answers.empty())
        return std::nullopt;
    // Answers are taken in order. An empty queue and a queued nullopt both read as a cancelled
    // dialog.
    std::optional<QString> a = std::move(answers.front());
    answers.pop_front();
    if (!a)
        return std::nullopt;
    return QString(*a);
}

std::optional<QString> FakeDialogs::ShowOpen(QWidget*, const FileDialogSetup& s)
{
    opened << s;
    return next();
}

std::optional<QString> FakeDialogs::ShowSave(QWidget*, const FileDialogSetup& s)
{
    saved << s;
    return next();
}

bool FakeProjectFiles::DatenSpeichern(const QString& file, ProjectUse)
{
    calls << QStringLiteral("DatenSpeichern ") + file;
    // With writes off, the save fails without touching the disk. With writeFolderInstead set, it
    // makes a non-empty folder where the file should be and still reports success.
    if (!writes)
        return false;
    if (writeFolderInstead) {
        QDir().mkpath(file);
        QFile inside(file + QStringLiteral("/keep"));
        inside.open(QIODevice::WriteOnly);
        return true;
    }
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write("<Project/>");
    return true;
}

bool FakeProjectFiles::DatenLaden(const QString& file, bool upload)
{
    calls << QStringLiteral("DatenLaden %1 %2").arg(file).arg(upload);
    return reads;
}

bool FakeProjectFiles::Create_HTMLPage(const QString& file, ProjectUse)
{
    calls << QStringLiteral("Create_HTMLPage ") + file;
    if (!makesPages)
        return false;
    // The page is written under the name PrintPageName derives from the project file, so tests can
    // check that it exists.
    QFile f(PrintPageName(file));
    f.open(QIODevice::WriteOnly);
    f.write("<html><body>page</body></html>");
    return true;
}

void FrameWindowTest::SetUp()
{
    // The base SetUp must run first: it resets frmMain, which would otherwise wipe the text object
    // and language count set next.
    FrameTest::SetUp();
    setProgramFolder(dir.path());
    frmMain().setobKyrResText(&languages);
    // The count is taken from ids at this point, so a test that adds ids later must set the count
    // again.
    frmMain().setLanguageCount(static_cast<qint16>(languages.ids.size()));
    makeFrame();
}

void FrameWindowTest::makeFrame()
{
    frmMainWindow::Services services;
    services.ports = &ports;
    services.dialogs = &dialogs;
    services.projectFiles = &files;
    // The window keeps pointers to the fakes, which stay alive because TearDown destroys the frame
    // first.
    frame = std::make_unique<frmMainWindow>(services);
    frame->setDeviceWindow(&device);
}

void FrameWindowTest::TearDown()
{
    // The frame goes first, so it is gone before the program folder, frame state and store it uses
    // are reset.
    frame.reset();
    setProgramFolder(QString());
    FrameTest::TearDown();
}

frmMainWindow& FrameWindowTest::loadFrame(int deviceMode)
{
    frmMain().setDeviceMode(deviceMode);
    frame->Init_Frame();
    // Clearing here drops what the load itself recorded.
    messages.clear();
    device.calls.clear();
    device.control.calls.clear();
    return *frame;
}

QString FrameWindowTest::userValue(const QString& name) const
{
    // Pending writes are flushed first, so the read sees the value the frame has just stored.
    RegistryStore::instance().sync();
    return ReadRegValue(HKEY_CURRENT_USER_IDX, kKey, name);
}
