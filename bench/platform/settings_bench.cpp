// One settings change with the largest settings file the reader takes: a user.ini just under the
// size limit, made of about 87,000 short keys another tool left beside the program's own. The
// window waits for the change itself (a value through the program's registry functions, as every
// setting is written) and, when the event loop next turns, for the file's write: written whole,
// synced to disk and renamed over the old one. Goals:
//   BM_SettingsWriteLargestFile          the change alone (held for the flush): < 10 ms
//   BM_SettingsChangeFirstAfterRead      the first change after the file was read, with its
//                                        flush (the file read anew for each, outside the timing):
//                                        < 20 ms
//   BM_SettingsChangeLater               a later change with its flush: < 20 ms
// Beside them the same change with a settings file as the program itself makes it (about 70
// keys), for comparison.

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

// A user.ini up to `bytes`: the program's key, then at most `keys` short keys of another tool.
QByteArray settingsFile(qint64 bytes, int keys)
{
    QByteArray out = "[software]\nkestavo\\kestavo\\.key=s:\nkestavo\\kestavo\\v_language=s:1031\n\n[tool]\n";
    for (int i = 0; i < keys; ++i) {
        const QByteArray line = "k" + QByteArray::number(i) + "=s:v\n";
        if (out.size() + line.size() >= bytes)
            break;
        out += line;
    }
    return out;
}

void writeOne(benchmark::State& state, const QByteArray& file, bool flush = false, bool first = false)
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
        if (first) {
            state.PauseTiming();
            store.setFiles(dir.filePath(QStringLiteral("classes.ini")), user, dir.filePath(QStringLiteral("machine.ini")));
            store.valueNames(HKEY_CURRENT_USER_IDX, kKey);
            state.ResumeTiming();
        }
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
BENCHMARK(BM_SettingsWriteLargestFile)->Unit(benchmark::kMillisecond)->MinTime(benchsummary::minTime(2.0));

void BM_SettingsChangeFirstAfterRead(benchmark::State& state)
{
    writeOne(state, settingsFile(kLargest, 1 << 30), true, true);
}
BENCHMARK(BM_SettingsChangeFirstAfterRead)->Unit(benchmark::kMillisecond)->Iterations(benchsummary::iterations(10));

void BM_SettingsChangeLater(benchmark::State& state)
{
    writeOne(state, settingsFile(kLargest, 1 << 30), true);
}
BENCHMARK(BM_SettingsChangeLater)->Unit(benchmark::kMillisecond);

void BM_SettingsWriteProgramsOwnFile(benchmark::State& state)
{
    writeOne(state, settingsFile(RegistryStore::MaxFileBytes, 70));
}
BENCHMARK(BM_SettingsWriteProgramsOwnFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchsummary::goal("BM_SettingsWriteLargestFile", "< 10 ms");
    benchsummary::goal("BM_SettingsChangeFirstAfterRead", "< 20 ms");
    benchsummary::goal("BM_SettingsChangeLater", "< 20 ms");
    benchsummary::goal("BM_SettingsWriteProgramsOwnFile", "(none)");
    return benchsummary::run(argc, argv);
}
