// Fuzzes the settings store's reading of a user settings file: the file check, the typed values,
// the key walk, one write and the moving aside of a file that cannot be parsed or is far too
// large.

#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static int run = 0;
    // A new file each run: the store's INI reader caches what it read by file name.
    const QString user = dir.filePath(QStringLiteral("user-%1.ini").arg(++run));
    {
        QFile f(user);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    RegistryStore store;
    store.setFiles(dir.filePath(QStringLiteral("classes.ini")), user, dir.filePath(QStringLiteral("machine.ini")));
    const RegistryStore::FileCheck check = store.checkFile(HKEY_CURRENT_USER_IDX);
    if (check == RegistryStore::FileCheck::Unparseable || check == RegistryStore::FileCheck::TooLarge) {
        store.moveFileAside(HKEY_CURRENT_USER_IDX, QStringLiteral("fuzz"));
    } else {
        const QString key = QStringLiteral("Software\\Kestavo\\Kestavo");
        int walked = 0;
        for (const QString& sub : store.subKeys(HKEY_CURRENT_USER_IDX, QStringLiteral("Software"))) {
            store.keyExists(HKEY_CURRENT_USER_IDX, QStringLiteral("Software\\") + sub);
            if (++walked > 8)
                break;
        }
        for (const QString& name : store.valueNames(HKEY_CURRENT_USER_IDX, key))
            store.readValue(HKEY_CURRENT_USER_IDX, key, name);
        store.readValue(HKEY_CURRENT_USER_IDX, key, QStringLiteral("PortNr"));
        if (store.createKey(HKEY_CURRENT_USER_IDX, key))
            store.writeDWord(HKEY_CURRENT_USER_IDX, key, QStringLiteral("Fuzz"), 7);
    }
    for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(dir.filePath(f));
    return 0;
}
