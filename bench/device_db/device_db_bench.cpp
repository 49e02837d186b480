// The lookups of one full settings conversion of the breaker data layer against the shipped
// device database: for seven settings a value, its unit and its reference quantity. The data
// layer does this several times per 250 ms poll; one conversion must stay under 10 µs.
// A second group times the other lookups one poll step with identification makes.

#include "bench/summary/benchsummary.h"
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
    convert(state, QStringLiteral("QW4 1600A-QW-2"), QStringLiteral("1.5.0"));
}
BENCHMARK(BM_SettingsConversion_FixedVersion)->Unit(benchmark::kMicrosecond)->Repetitions(benchsummary::repetitions(9))->ReportAggregatesOnly(true);

// No fixed version and a display name: every lookup also normalises the name.
void BM_SettingsConversion_DisplayName(benchmark::State& state)
{
    convert(state, QStringLiteral("QP4 1600A-4-QP EF  V2.0.0-V2.7.7"), QString());
}
BENCHMARK(BM_SettingsConversion_DisplayName)->Unit(benchmark::kMicrosecond)->Repetitions(benchsummary::repetitions(9))->ReportAggregatesOnly(true);

// A plain name with no fixed version: each lookup also reads the maximum of range "1".
void BM_SettingsConversion_PlainName(benchmark::State& state)
{
    convert(state, QStringLiteral("QW4 1600A-QW-2"), QString());
}
BENCHMARK(BM_SettingsConversion_PlainName)->Unit(benchmark::kMicrosecond)->Repetitions(benchsummary::repetitions(9))->ReportAggregatesOnly(true);

// The identification lookups of one poll step: the type key's texts, the transformer's texts,
// the device of the type, its properties, the firmware check that fixes the version, and
// whether the device has settings.
void BM_Identification(benchmark::State& state)
{
    KyrDevInfo db;
    db.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
    const QString typeKey = QStringLiteral("typ_52");
    const QString wandlerKey = QStringLiteral("wandler_11");
    const QString hwType = QStringLiteral("QW4-1600-3P-2");
    const QString firmware = QStringLiteral("1.5.0");
    const QString properties[] = {QStringLiteral("Nennstrom"), QStringLiteral("Wandlerstrom"), QStringLiteral("Pole"),
                                  QStringLiteral("Norm"), QStringLiteral("Baugroesse")};
    const QString ir = QStringLiteral("Ir");
    QString device;
    for (auto _ : state) {
        db.SetTUVersion(QString());
        benchmark::DoNotOptimize(db.GetMinVersion(typeKey));
        benchmark::DoNotOptimize(db.GetMaxVersion(typeKey));
        benchmark::DoNotOptimize(db.GetMinVersion(wandlerKey));
        benchmark::DoNotOptimize(db.GetMaxVersion(wandlerKey));
        device = db.GetDevTypeStr(hwType);
        for (const QString& p : properties)
            benchmark::DoNotOptimize(db.GetDevParam(device, p));
        if (db.CheckParamFWVersion(device, firmware))
            db.SetTUVersion(firmware);
        benchmark::DoNotOptimize(db.GetType(device, ir));
    }
    if (device.isEmpty())
        state.SkipWithError("the type key names no device of the shipped database");
}
BENCHMARK(BM_Identification)->Unit(benchmark::kMicrosecond)->Repetitions(benchsummary::repetitions(9))->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    benchsummary::goal("BM_SettingsConversion_FixedVersion", "< 10 us");
    benchsummary::goal("BM_SettingsConversion_DisplayName", "< 10 us");
    benchsummary::goal("BM_SettingsConversion_PlainName", "< 10 us");
    benchsummary::goal("BM_Identification", "(none; part of the < 20 us poll step)");
    return benchsummary::run(argc, argv);
}
