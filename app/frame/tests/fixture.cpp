#include "fixture.h"

#include "app/frame/basregistry.h"
#include "platform/registry.h"

namespace {
void pointStoreAt(RegistryStore& store, const QTemporaryDir& dir)
{
    store.setFiles(dir.filePath(QStringLiteral("classes.ini")), dir.filePath(QStringLiteral("user.ini")),
                   dir.filePath(QStringLiteral("machine.ini")));
}
} // namespace

void FrameTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    pointStoreAt(RegistryStore::instance(), dir);
    ForgetSettingsWriteReport();
    frmMain() = FrameState();
    frmMain().setREGISTRY_SUBKEY(kKey);
    frmMain().setobKyrResText(&texts);
    frmMain().setLanguageCount(2);
    texts.set(QStringLiteral("Filename"), 7, QStringLiteral("Ixo.hex"));
    texts.set(QStringLiteral("Rahmen"), 48, QStringLiteral("_OK"));
    texts.set(QStringLiteral("Rahmen"), 49, QStringLiteral("_Cancel"));
}

void FrameTest::TearDown()
{
    frmMain() = FrameState();
    RegistryStore::instance().sync();
    // What the hives still hold (a change no flush could write: a folder in the file's place, a
    // file past the size limit) is dropped now, tried once more in this test's folder: pointing
    // the store elsewhere writes it to the files it came from, and the next test would make this
    // folder again for it once it is gone.
    pointStoreAt(RegistryStore::instance(), dir);
}

void FrameTest::seedMachine(const QString& name, const QString& value)
{
    RegistryStore::instance().sync();
    {
        // The machine file, opened as a writable hive by a second store.
        RegistryStore installer;
        installer.setFiles(dir.filePath(QStringLiteral("x1.ini")), dir.filePath(QStringLiteral("machine.ini")),
                           dir.filePath(QStringLiteral("x2.ini")));
        ASSERT_TRUE(installer.createKey(1, kKey));
        ASSERT_TRUE(installer.writeString(1, kKey, name, value));
        installer.sync();
    }
    pointStoreAt(RegistryStore::instance(), dir);
}
