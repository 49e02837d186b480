// Fuzzes the settings reading at start over all three settings files: the input holds the user
// file, then the install file beside the program, then the classes file, each part ended by a
// line "%%". The start's steps run on them: the check of the user file (and its moving aside),
// the frame's settings, the version text of the install file and the port table; then every key
// and value of each file is walked as the settings store reads them.

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "platform/registry.h"
#include "platform/serialport.h"
#include "testsupport/messagerecorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

const QString kKey = QStringLiteral("Software\\Kestavo\\Kestavo");

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Reads every value below a key, a few levels deep, as the program's readers do.
void walk(const RegistryStore& store, int hive, const QString& key, int depth, int& budget)
{
    if (depth > 4 || budget <= 0)
        return;
    for (const QString& name : store.valueNames(hive, key)) {
        if (--budget <= 0)
            return;
        (void)ReadRegValue(hive, key, name);
    }
    for (const QString& sub : store.subKeys(hive, key)) {
        if (--budget <= 0)
            return;
        walk(store, hive, key.isEmpty() ? sub : key + QLatin1Char('\\') + sub, depth + 1, budget);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "frame_settings_fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return folder().isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int run = 0;
    ++run;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QByteArray parts[3];
    int part = 0;
    qsizetype from = 0;
    while (part < 2) {
        const qsizetype end = input.indexOf("\n%%\n", from);
        if (end < 0)
            break;
        parts[part++] = input.mid(from, end + 1 - from);
        from = end + 4;
    }
    parts[part] = input.mid(from);
    // A password in the clear is replaced by its stored form at start, which takes the full work
    // factor of the key derivation: many seconds under the sanitizers. The user file keeps no line
    // that could name the password value (also not through a %-escape in a key).
    QByteArray user;
    for (const QByteArray& line : parts[0].split('\n'))
        if (!line.contains('%') && !line.toLower().contains("check"))
            user += line + '\n';
    parts[0] = user;

    // New file names each run: the INI reader caches what it read by file name.
    QDir dir(folder().path());
    const QString userFile = dir.filePath(QStringLiteral("user-%1.ini").arg(run));
    const QString machine = dir.filePath(QStringLiteral("machine-%1.ini").arg(run));
    const QString classes = dir.filePath(QStringLiteral("classes-%1.ini").arg(run));
    write(userFile, parts[0]);
    write(machine, parts[1]);
    write(classes, parts[2]);

    {
        testsupport::MessageRecorder boxes;
        RegistryStore& store = RegistryStore::instance();
        store.setFiles(classes, userFile, machine);
        FrameState& frame = frmMain();
        frame = FrameState();
        frame.setREGISTRY_SUBKEY(kKey);
        ReportSetAsideSettings(SetAsideUnreadableSettings(QDateTime::fromSecsSinceEpoch(1700000000)));
        frame.GetRegSettings();
        (void)GetVersionString(1);
        (void)PortTable::instance().entries();
        (void)PortTable::instance().path(frame.ComPort());
        for (int hive : {HKEY_CLASSES_ROOT_IDX, HKEY_CURRENT_USER_IDX, HKEY_LOCAL_MACHINE_IDX}) {
            (void)store.checkFile(hive);
            int budget = 200;
            walk(store, hive, QString(), 0, budget);
        }
        store.sync();
    }
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(f));
    return 0;
}
