// The log writers on the 250 ms feed of the device window.
//
// - An event line is formatted and handed to the system at once (no line waits in a buffer),
//   and the log must keep up with 100,000 lines a second over many files: one line < 10 us.
// - Lines per second written through, event and current log, against writing the very same
//   lines one write per line (the least a written-through log can cost), measured in the same
//   run so a busy machine shows in both: goal 300,000 lines/s. The summary row shows the lines
//   per second and, in brackets, the ratio to the one-write-per-line baseline. For the current
//   log, what the log adds to each line's write (the line made, the clock read, the count kept):
//   the time per line beyond the baseline's, in wall and in processor time, goal <= 0.5 us. The
//   ratio itself is a yardstick: the log's own part is about the same on every machine, the
//   write's cost is the machine's, so the same program gives a lower ratio where writes are
//   cheaper.
// - The feed of a tick without a change (ten Set calls and Commit for the event log, one sample
//   with no line due for the current log) allocates nothing: every operator new of the program is
//   counted, and the summary shows the allocations per tick.

#include "bench/summary/benchsummary.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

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
BENCHMARK(BM_EventLine)->Unit(benchmark::kMicrosecond)->MinTime(benchsummary::minTime(2.0))->Repetitions(benchsummary::repetitions(5))->ReportAggregatesOnly(true);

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
BENCHMARK(BM_CurrentLine)->Unit(benchmark::kMicrosecond)->MinTime(benchsummary::minTime(1.0));

struct Throughput {
    double writerLinesPerSecond = 0;
    double baselineLinesPerSecond = 0;
    double ratio = 0;     // writer against baseline, run by run
    double cpuRatio = 0;  // the same in lines per second of the thread's processor time
    double addedUs = 0;     // microseconds a line costs beyond the baseline's, run by run
    double addedCpuUs = 0;  // the same in processor time
};

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The processor time of this thread (user and system), in seconds: what a line costs, without
// the time the thread waits for a processor on a busy machine.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Rate {
    double wall = 0;  // lines per second
    double cpu = 0;   // lines per second of processor time
};

// The lines of every log file in the folder, each with its line end.
std::vector<std::string> linesOf(const QString& folder)
{
    std::vector<std::string> lines;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile f(folder + u'/' + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray all = f.readAll();
        qsizetype at = 0;
        while (at < all.size()) {
            qsizetype end = all.indexOf('\n', at);
            end = end < 0 ? all.size() : end + 1;
            lines.emplace_back(all.constData() + at, size_t(end - at));
            at = end;
        }
    }
    return lines;
}

// The same lines, one write each, into a new file of the folder.
Rate baselineLinesPerSecond(const QString& folder, const std::vector<std::string>& lines)
{
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/baseline.log"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return {};
    const double cpu0 = threadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string& l : lines)
        if (::write(fd, l.data(), l.size()) != ssize_t(l.size()))
            break;
    const double s = secondsSince(t0);
    const double cpu = threadCpuSeconds() - cpu0;
    ::close(fd);
    return {double(lines.size()) / s, double(lines.size()) / cpu};
}

constexpr int kThroughputLines = 200000;

constexpr int kThroughputRuns = 7;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Medians of seven runs: the writer's lines per second, the baseline's over the lines of the
// same run, and the ratio of the two within a run (a busy machine slows both alike), in wall
// time and in processor time (which a busy machine hardly moves).
template <typename Run>
Throughput measureThroughput(Run&& run)
{
    std::vector<double> writer, baseline, ratio, cpuRatio, added, addedCpu;
    for (int r = 0; r < benchsummary::count(kThroughputRuns, 1); ++r) {
        QTemporaryDir logs, copy;
        const double cpu0 = threadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        if (!run(logs.path()))
            return {};
        writer.push_back(kThroughputLines / secondsSince(t0));
        const double writerCpu = kThroughputLines / (threadCpuSeconds() - cpu0);
        const Rate base = baselineLinesPerSecond(copy.path(), linesOf(logs.path()));
        baseline.push_back(base.wall);
        ratio.push_back(base.wall > 0 ? writer.back() / base.wall : 0.0);
        cpuRatio.push_back(base.cpu > 0 ? writerCpu / base.cpu : 0.0);
        added.push_back(base.wall > 0 ? 1e6 / writer.back() - 1e6 / base.wall : 0.0);
        addedCpu.push_back(base.cpu > 0 ? 1e6 / writerCpu - 1e6 / base.cpu : 0.0);
    }
    return {median(writer), median(baseline), median(ratio), median(cpuRatio), median(added), median(addedCpu)};
}

Throughput eventThroughput()
{
    return measureThroughput([](const QString& folder) {
        LogEventFile w;
        w.setPath(folder);
        w.setlMaxLines(100000);
        w.setbDateSplit(1);
        w.setbHeader(1);
        w.setsSWPos(QStringLiteral("Switch"));
        Settings s;
        if (w.Activate() != -1)
            return false;
        for (int i = 0; i < kThroughputLines; ++i)
            feed(w, s, i & 1);
        const bool ok = w.IsActive() != 0;
        w.Deactivate();
        return ok;
    });
}

Throughput currentThroughput()
{
    return measureThroughput([](const QString& folder) {
        LogCurrentFile w;
        w.setPath(folder);
        w.setIntervall(0);
        w.setMaxLines(100000);
        if (w.Activate() != -1)
            return false;
        for (int32_t v = 0; v < kThroughputLines; ++v)
            w.AddCurrents(v, v + 1, v + 2, v, v, v, v, v, v, v, -1);
        const bool ok = w.IsActive() != 0;
        w.Deactivate();
        return ok;
    });
}

// One summary row a log: its lines per second written through, with the ratio to writing the
// same lines one write each in brackets.
void throughputRow(const char* log, const Throughput& t)
{
    std::printf("%s log: %.0f lines/s written through; the same lines one write each: %.0f lines/s (ratio %.2f)\n",
                log, t.writerLinesPerSecond, t.baselineLinesPerSecond, t.ratio);
    benchsummary::row(std::string(log) + " log: lines/s written through",
                      benchsummary::number(t.writerLinesPerSecond) + " (" + benchsummary::number(t.ratio) + ")",
                      ">= 300,000 (ratio to one write per line)");
}

// The rows of what a log adds to each line's write, in wall time and in processor time, and its
// ratio to the one-write-per-line baseline (a yardstick: it falls where writes are cheaper).
void addedRows(const char* log, const Throughput& t, const char* goal)
{
    std::printf("%s log: %.3f us a line beyond one write per line (goal: %s), in processor time %.3f us; %.2f times "
                "one write per line, in processor time %.2f\n",
                log, t.addedUs, goal, t.addedCpuUs, t.ratio, t.cpuRatio);
    benchsummary::row(std::string(log) + " log: us a line beyond one write per line", benchsummary::number(t.addedUs), goal);
    benchsummary::row(std::string(log) + " log: us a line beyond one write per line (cpu)",
                      benchsummary::number(t.addedCpuUs), goal);
    benchsummary::row(std::string(log) + " log / one write per line, wall (cpu)", benchsummary::number(t.ratio) + " (" +
                      benchsummary::number(t.cpuRatio) + ")", "yardstick; the write's cost is the machine's");
}

} // namespace

int main(int argc, char** argv)
{
    benchsummary::goal("BM_EventLine", "< 10 us (100,000 lines/s)");
    benchsummary::goal("BM_EventFeedNoChange", "(no allocation, row below)");
    benchsummary::goal("BM_CurrentFeedNoLine", "(no allocation, row below)");
    benchsummary::goal("BM_CurrentLine", "(none)");
    return benchsummary::run(argc, argv, [] {
        throughputRow("event", eventThroughput());
        const Throughput current = currentThroughput();
        throughputRow("current", current);
        addedRows("current", current, "<= 0.5 us");
        if (g_eventFeedAllocations >= 0)
            benchsummary::row("Event feed without change: allocations per tick",
                              benchsummary::number(g_eventFeedAllocations), "0");
        if (g_currentFeedAllocations >= 0)
            benchsummary::row("Current feed without line: allocations per tick",
                              benchsummary::number(g_currentFeedAllocations), "0");
    });
}
