/*
 * Gives each device window test its own settings store in a temporary folder, and resets the
 * shared texts and the frame state to breaker mode with the shipped device database and demo data.
 * Tests call load() to build and load a window on the fixture's frame, optionally with another
 * database. TearDown unloads any window still loaded, then clears the program folder, the demo
 * folder and the frame state, so the next test starts from the same point.
 */
#include "dwfixture.h"

#include "app/frame/basregistry.h"
#include "app/frame/programfolder.h"
#include "app/project/demodatafile.h"
#include "main_control/tests/fakes.h"
#include "platform/registry.h"

#include <QFileInfo>

namespace dwtest {

Texts& DeviceWindowTest::sharedTexts()
{
    // Built on the first call and kept for the whole run; SetUp clears its overrides, so no test
    // sees texts set by another.
    static Texts t;
    return t;
}

void DeviceWindowTest::SetUp()
{
    // The text object is shared, so its overrides must be cleared before anything reads a text.
    texts.overrides.clear();
    ASSERT_TRUE(dir.isValid());
    // All three settings files live in the test's temporary folder, so whatever the window writes
    // disappears with it.
    RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("classes.ini")), dir.filePath(QStringLiteral("user.ini")),
                                       dir.filePath(QStringLiteral("machine.ini")));
    maincontroltest::setExportConfiguration({QStringLiteral("Filename 8")});
    ForgetSettingsWriteReport();
    // Assigning a default FrameState drops everything an earlier test set, before this test sets
    // its own values.
    frmMain() = FrameState();
    frmMain().setREGISTRY_SUBKEY(kKey);
    frmMain().setobKyrResText(&texts);
    frmMain().setDeviceMode(1);
    frmMain().setiLanguage(1);
    texts.set(QStringLiteral("Filename"), 11, QStringLiteral("KyrDevInfo.xml"));
    texts.set(QStringLiteral("Filename"), 17, QStringLiteral("1.2"));
    // The shipped data folder becomes the program folder, so load() without a database reads the
    // shipped file named by text 11.
    setProgramFolder(QStringLiteral(KESTAVO_SOURCE_DATA_DIR));
    // Demo mode reads the shipped demo data file and writes it into the test's folder.
    texts.set(QStringLiteral("Filename"), 19, QStringLiteral("KyrDemo.xml"));
    project::setDemoDataWriteFolder(dir.filePath(QStringLiteral("userdata")));
}

void DeviceWindowTest::TearDown()
{
    // Tests that already unloaded and reset their window leave it null here, so it is not unloaded
    // twice.
    if (window && window->dataLayer())
        window->Form_Unload();
    window.reset();
    setProgramFolder(QString());
    project::setDemoDataWriteFolder(QString());
    frmMain() = FrameState();
    RegistryStore::instance().sync();
}

frmDialog& DeviceWindowTest::load(const QString& database)
{
    // A given database moves the program folder to its directory and puts its file name under text
    // 11, e.g. ".../db_v2.xml" gives the folder "..." and the name "db_v2.xml".
    if (!database.isEmpty()) {
        const QFileInfo info(database);
        setProgramFolder(info.absolutePath());
        texts.set(QStringLiteral("Filename"), 11, info.fileName());
    }
    // Any earlier window is destroyed only after the new one is built, when the unique pointer is
    // reassigned.
    window = std::make_unique<frmDialog>(frame);
    window->Form_Load();
    return *window;
}

QString DeviceWindowTest::userValue(const QString& subkey, const QString& name) const
{
    // The store is synced first, so the read sees what the window has just written.
    RegistryStore::instance().sync();
    return ReadRegValue(HKEY_CURRENT_USER_IDX, kKey + QLatin1Char('\\') + subkey, name);
}

}  // namespace dwtest
