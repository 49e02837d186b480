// One settings write (a value through the program's registry functions, as every setting is
// written) with the largest settings file the reader takes: a user.ini just under the size limit
// made of short keys. A write must cost the same whatever else the file holds: goal well under
// 10 ms. Beside it the same write with a settings file as the program itself makes it (about 70
// keys), for comparison. The file itself is written once for all the writes of a turn of the
// event loop: BM_SettingsFlushLargestFile is one write with that flush (the file written and
// synced to disk), listed without a goal: it is paid once per batch, not per setting.

#include "bench/summary/benchsummary.h"
#include "platform/regfunctions.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kKey = QStringLiteral("Software\\Kestavo\\Kestavo");
// The largest file the reader takes, less the room the write's parent keys take in it (a file
// the reader would refuse is never written).
constexpr qint64 kLargest = RegistryStore::MaxFileBytes - 64;

// A user.ini of short keys up to `bytes` (or of `keys` keys).
QByteArray settingsFile(qint64 bytes, int keys)
{
    QByteArray out = "[software]\nkestavo\\kestavo\\.key=s:\nkestavo\\kestavo\\v_language=s:1031\n";
    for (int i = 0; i < keys; ++i) {
        const QByteArray line = "kestavo\\kestavo\\v_k" + QByteArray::number(i) + "=s:v\n";
        if (out.size() + line.size() >= bytes)
            break;
        out += line;
    }
    return out;
}

void writeOne(benchmark::State& state, const QByteArray& file, bool flush = false)
{
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user.ini"));
    {
        QFile f(user);
        if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size()) {
            state.SkipWithError("the settings file could not be made");
            return;
        }
    }
    RegistryStore& store = RegistryStore::instance();
    store.setFiles(dir.filePath(QStringLiteral("classes.ini")), user, dir.filePath(QStringLiteral("machine.ini")));
    if (store.valueNames(HKEY_CURRENT_USER_IDX, kKey).isEmpty()) {  // read once, outside the timing
        state.SkipWithError("the settings file was not read");
        return;
    }
    qint64 n = 0;
    for (auto _ : state) {
        WriteRegString(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("Language"), QString::number(1031 + (++n % 2)));
        if (flush)
            store.sync();
    }
    store.sync();
    if (store.lastWriteError() != 0 || ReadRegValue(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("Language")).isEmpty())
        state.SkipWithError("the settings were not written");
    store.setFiles(QString(), QString(), QString());
}

void BM_SettingsWriteLargestFile(benchmark::State& state)
{
    writeOne(state, settingsFile(kLargest, 1 << 30));
}
BENCHMARK(BM_SettingsWriteLargestFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SettingsWriteProgramsOwnFile(benchmark::State& state)
{
    writeOne(state, settingsFile(RegistryStore::MaxFileBytes, 70));
}
BENCHMARK(BM_SettingsWriteProgramsOwnFile)->Unit(benchmark::kMillisecond);

void BM_SettingsFlushLargestFile(benchmark::State& state)
{
    writeOne(state, settingsFile(kLargest, 1 << 30), true);
}
BENCHMARK(BM_SettingsFlushLargestFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchsummary::goal("BM_SettingsWriteLargestFile", "< 10 ms");
    benchsummary::goal("BM_SettingsWriteProgramsOwnFile", "(none)");
    benchsummary::goal("BM_SettingsFlushLargestFile", "(none: once per batch)");
    return benchsummary::run(argc, argv);
}
