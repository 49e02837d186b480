// One poll step of the breaker data layer against the shipped device database: the link hands
// over a receive cycle in which all 16 blocks arrived (so the device is identified again and every
// group of fields is decoded and converted), after a first cycle like it, then NewData. The host polls every 250 ms on the
// user-interface thread, beside the link's own work; goal: a median under 20 us per step.

#include "breaker_data/cdatalayer.h"
#include "device_db/kyrdevinfo.h"
#include "testsupport/pty.h"
#include "texts/resourcetext.h"

#include <QCoreApplication>
#include "bench/summary/benchsummary.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kGoalMicroseconds = 20.0;

struct Breaker {
    const char* name;
    uint8_t transformer, type, firmware, module;
};

void poll(benchmark::State& state, const Breaker& breaker)
{
    KyrDevInfo db;
    db.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
    CResourceText texts;
    texts.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrResourceText.xml"));
    texts.GetSupportedLanguages();
    testsupport::PtyPair pty;

    CDataLayer dl;
    dl.setDebugmessage(false);
    dl.setobKyrInfo(&db);
    dl.setobKyrResText(&texts);
    dl.setiLanguage(1);
    dl.setStartwert(32);
    dl.pCommunication()->setDevicePath(pty.slavePath());
    dl.Link();
    int changed = 0;
    QObject::connect(&dl, &CDataLayer::OnDataChanged, [&](bool) { ++changed; });

    CDataLayer::ReceiveMatrix cycle{};
    for (int b = 0; b < 16; ++b)
        cycle[b] = {static_cast<uint8_t>(0x80 | b), 0, 0, 0, 0};
    cycle[3] = {0x83, 8, 2, 3, 4};
    cycle[4] = {0x84, 5, 2, 6, 1};
    cycle[9] = {0x89, 26, 12, 13, 7};
    cycle[12] = {0x8C, 8, 2, 3, 4};
    cycle[13] = {0x8D, 5, 2, 6, 1};
    cycle[14] = {0x8E, 1, 2, 3, breaker.transformer};
    cycle[15] = {0x8F, breaker.type, breaker.firmware, breaker.module, 0x49};
    cycle[2][1] = 1;  // variant number 1

    uint8_t n = 0;
    // The currents and status change from cycle to cycle; the rest stays, as on a unit running.
    const auto step = [&] {
        ++n;
        cycle[0][1] = n;
        cycle[1][3] = n;
        cycle[2][3] = static_cast<uint8_t>(n / 2);
        cycle[5][1] = n;
        cycle[10][2] = n % 60;
        cycle[11][1] = n;
        emit dl.pCommunication()->Datenuebernahme(cycle);
        dl.NewData();
    };
    // The link's first cycle, not measured: the data layer takes the blocks that change rarely
    // (the identification among them) only from a second delivery that agrees, so it evaluates
    // from the second cycle on.
    step();
    changed = 0;
    for (auto _ : state)
        step();
    if (changed != static_cast<int>(state.iterations()) || dl.DeviceData().strBaugruppe != QLatin1String(breaker.name))
        state.SkipWithError(("the cycle was not evaluated: " + dl.DeviceData().strBaugruppe).toStdString().c_str());
    dl.Unlink();
}

// The worked example: a three-pole frame-2 breaker near the top of the catalogue.
void BM_NewData_Frame2ThreePole(benchmark::State& state)
{
    poll(state, {"QK2 160A-QK", 0x02, 0x08, 0x49, 0x00});
}
BENCHMARK(BM_NewData_Frame2ThreePole)->Unit(benchmark::kMicrosecond)->Repetitions(benchsummary::repetitions(9))->ReportAggregatesOnly(true);

// A four-pole frame-4 breaker with earth-fault module near the end of the catalogue.
void BM_NewData_Frame4EarthFault(benchmark::State& state)
{
    poll(state, {"QP4 1600A-4-QP EF", 0x0B, 85, 0x49, 0x12});
}
BENCHMARK(BM_NewData_Frame4EarthFault)->Unit(benchmark::kMicrosecond)->Repetitions(benchsummary::repetitions(9))->ReportAggregatesOnly(true);

// A north-American frame-4 breaker: the variant number is part of its name.
void BM_NewData_Frame4Variant(benchmark::State& state)
{
    poll(state, {"QW4 1600A-QW-1", 0x0B, 52, 0x51, 0x00});
}
BENCHMARK(BM_NewData_Frame4Variant)->Unit(benchmark::kMicrosecond)->Repetitions(benchsummary::repetitions(9))->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string goal = "< " + benchsummary::number(kGoalMicroseconds) + " us";
    for (const char* name : {"BM_NewData_Frame2ThreePole", "BM_NewData_Frame4EarthFault", "BM_NewData_Frame4Variant"})
        benchsummary::goal(name, goal);
    return benchsummary::run(argc, argv);
}
