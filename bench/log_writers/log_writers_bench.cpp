// The log writers on the 250 ms feed of the device window.
//
// - An event line is formatted and handed to the system at once (no line waits in a buffer),
//   and the log must keep up with 100,000 lines a second over many files: one line < 10 us.
// - The feed of a tick without a change (ten Set calls and Commit for the event log, one sample
//   with no line due for the current log) allocates nothing: every operator new of the program is
//   counted, and the summary shows the allocations per tick.

#include "bench/summary/benchsummary.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

namespace {
long long g_allocations = 0;
} // namespace

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

double g_eventFeedAllocations = -1;
double g_currentFeedAllocations = -1;

struct Settings {
    QString ir = QStringLiteral("100"), ii = QStringLiteral("1000"), tr = QStringLiteral("10"),
            isd = QStringLiteral("200"), tsd = QStringLiteral("0.1"), idn = QStringLiteral("30"),
            tvdn = QStringLiteral("0.06"), i2t = QStringLiteral("OFF");
};

// One tick of the event feed as the device window makes it.
void feed(LogEventFile& w, const Settings& s, int phaseState)
{
    w.SetTripReason(0, 0, 0, 0, 0, 0, 0, 0, 0);
    w.SetWarning(phaseState == 1, 0, 0, 0, 0, 1);
    w.SetPhase1(phaseState == 0, phaseState == 1, 0, 0);
    w.SetPhase2(1, 0, 0, 0);
    w.SetPhase3(1, 0, 0, 0);
    w.SetPhase4(1, 0, 0, 0);
    w.SetPhaseTrip(0, 0, 0, 0);
    w.SetSwitchPos(1);
    w.SetParam(s.ir, s.ii, s.tr, s.isd, s.tsd, s.idn, s.tvdn, s.i2t);
    w.SetComState(1, 0, 0);
    w.Commit();
}

void setUp(LogEventFile& w, const QTemporaryDir& dir)
{
    w.setPath(dir.path());
    w.setlMaxLines(100000);  // a new file every 100,000 lines
    w.setbDateSplit(1);
    w.setbHeader(1);
    w.setsSWPos(QStringLiteral("Switch"));
}

// Every tick a change: one line each, written through to the system.
void BM_EventLine(benchmark::State& state)
{
    QTemporaryDir dir;
    LogEventFile w;
    setUp(w, dir);
    Settings s;
    if (w.Activate() != -1) {
        state.SkipWithError("the log file did not open");
        return;
    }
    int phase = 0;
    for (auto _ : state) {
        phase ^= 1;
        feed(w, s, phase);
    }
    if (w.IsActive() == 0)
        state.SkipWithError("the log stopped");
    w.Deactivate();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventLine)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);

// A tick without a change.
void BM_EventFeedNoChange(benchmark::State& state)
{
    QTemporaryDir dir;
    LogEventFile w;
    setUp(w, dir);
    Settings s;
    w.Activate();
    feed(w, s, 0);  // the first line
    feed(w, s, 0);
    const long long before = g_allocations;
    for (auto _ : state)
        feed(w, s, 0);
    g_eventFeedAllocations = double(g_allocations - before) / double(state.iterations());
    state.counters["allocs_per_tick"] = g_eventFeedAllocations;
    w.Deactivate();
}
BENCHMARK(BM_EventFeedNoChange)->Unit(benchmark::kMicrosecond);

// One current sample with no line due (an interval of an hour).
void BM_CurrentFeedNoLine(benchmark::State& state)
{
    QTemporaryDir dir;
    LogCurrentFile w;
    w.setPath(dir.path());
    w.setIntervall(3600);
    w.setDateSplitt(1);
    w.Activate();
    int32_t v = 0;
    const long long before = g_allocations;
    for (auto _ : state) {
        ++v;
        w.AddCurrents(v, v + 1, v + 2, v, v, v, v, v, v, v, -1);
    }
    g_currentFeedAllocations = double(g_allocations - before) / double(state.iterations());
    state.counters["allocs_per_tick"] = g_currentFeedAllocations;
    w.Deactivate();
}
BENCHMARK(BM_CurrentFeedNoLine)->Unit(benchmark::kMicrosecond);

// One current line per sample (an interval of 0 seconds).
void BM_CurrentLine(benchmark::State& state)
{
    QTemporaryDir dir;
    LogCurrentFile w;
    w.setPath(dir.path());
    w.setIntervall(0);
    w.setMaxLines(100000);
    if (w.Activate() != -1) {
        state.SkipWithError("the log file did not open");
        return;
    }
    int32_t v = 0;
    for (auto _ : state) {
        ++v;
        w.AddCurrents(v, v + 1, v + 2, v, v, v, v, v, v, v, -1);
    }
    w.Deactivate();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurrentLine)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    benchsummary::goal("BM_EventLine", "< 10 us (100,000 lines/s)");
    benchsummary::goal("BM_EventFeedNoChange", "(no allocation, row below)");
    benchsummary::goal("BM_CurrentFeedNoLine", "(no allocation, row below)");
    benchsummary::goal("BM_CurrentLine", "(none)");
    return benchsummary::run(argc, argv, [] {
        if (g_eventFeedAllocations >= 0)
            benchsummary::row("Event feed without change: allocations per tick",
                              benchsummary::number(g_eventFeedAllocations), "0");
        if (g_currentFeedAllocations >= 0)
            benchsummary::row("Current feed without line: allocations per tick",
                              benchsummary::number(g_currentFeedAllocations), "0");
    });
}
