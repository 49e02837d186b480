// The lookups of one full settings conversion of the breaker data layer against the shipped
// device database: for seven settings a value, its unit and its reference quantity. The data
// layer does this several times per 250 ms poll; one conversion must stay well under 0.5 ms.

#include "device_db/kyrdevinfo.h"

#include <benchmark/benchmark.h>

namespace {

const char* const kSettings[] = {"Ir", "Ii", "Tr", "Isd", "Tsd", "Idn", "Tvdn"};

void convert(benchmark::State& state, const QString& device, const QString& fixedVersion)
{
    KyrDevInfo db;
    db.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
    if (db.GetDevices().isEmpty()) {
        state.SkipWithError("the shipped device database did not load");
        return;
    }
    db.SetTUVersion(fixedVersion);
    QStringList names;
    for (const char* s : kSettings)
        names.append(QString::fromLatin1(s));
    const QString index = QStringLiteral("3");
    for (auto _ : state) {
        for (const QString& name : names) {
            benchmark::DoNotOptimize(db.GetValue(device, name, index));
            benchmark::DoNotOptimize(db.GetUnit(device, name));
            benchmark::DoNotOptimize(db.GetDepends(device, name));
        }
    }
}

// Breaker mode: the trip unit's firmware version is fixed; the last device of the catalogue.
void BM_SettingsConversion_FixedVersion(benchmark::State& state)
{
    convert(state, QStringLiteral("QW4 1600A 3P-2"), QStringLiteral("1.5.0"));
}
BENCHMARK(BM_SettingsConversion_FixedVersion)->Unit(benchmark::kMicrosecond);

// No fixed version and a display name: every lookup also normalises the name.
void BM_SettingsConversion_DisplayName(benchmark::State& state)
{
    convert(state, QStringLiteral("QP4 1600A 4P EF  V2.0.0-V2.7.7"), QString());
}
BENCHMARK(BM_SettingsConversion_DisplayName)->Unit(benchmark::kMicrosecond);

// A plain name with no fixed version: each lookup also reads the maximum of range "1".
void BM_SettingsConversion_PlainName(benchmark::State& state)
{
    convert(state, QStringLiteral("QW4 1600A 3P-2"), QString());
}
BENCHMARK(BM_SettingsConversion_PlainName)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
