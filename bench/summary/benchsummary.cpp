/*
 * Runs Google Benchmark through a reporter that prints the usual console table and keeps a summary
 * row for each benchmark given a goal. Callers register goals before run and may add their own
 * rows through row, usually in the `after` callback that run calls once every benchmark has
 * finished. run then appends all rows to the file named by KESTAVO_BENCH_SUMMARY and returns 1 if
 * any benchmark reported an error. The short-run helpers shrink the declared counts and times.
 */
#include "bench/summary/benchsummary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <unistd.h>

namespace benchsummary {

// Three significant figures without an exponent: 0.0123, 4.56, 78.9, 1234.
std::string number(double value)
{
    char buf[64];
    const double a = value < 0 ? -value : value;
    // The magnitude picks the format, so -45.6 is printed like 45.6 with "%.1f"; 1234.5 gives
    // "1235" and 0.0123 gives "0.0123" through "%.3g".
    std::snprintf(buf, sizeof buf, a >= 100 ? "%.0f" : a >= 10 ? "%.1f" : a >= 1 ? "%.2f" : "%.3g", value);
    return buf;
}

bool shortRun()
{
    // Read once on the first call, so later changes to the environment are ignored; only the exact
    // text "1" counts, not "true" or "2".
    static const bool on = [] {
        const char* v = std::getenv("KESTAVO_BENCH_SHORT");
        return v && std::strcmp(v, "1") == 0;
    }();
    return on;
}

int repetitions(int count)
{
    return shortRun() ? 1 : count;
}

benchmark::IterationCount iterations(benchmark::IterationCount count, benchmark::IterationCount shortCount)
{
    // In a short run iterations(1000, 2) gives 2, while iterations(1, 2) keeps 1.
    return shortRun() ? std::min(count, shortCount) : count;
}

double minTime(double seconds)
{
    return shortRun() ? 0.01 : seconds;
}

int count(int full, int inShortRun)
{
    return shortRun() ? inShortRun : full;
}

namespace {

// Whether a benchmark reported an error.
bool s_failed = false;

struct Row {
    std::string name;
    std::string value;
    std::string goal;
};

std::map<std::string, std::string>& goals()
{
    static std::map<std::string, std::string> g;
    return g;
}

std::vector<Row>& rows()
{
    static std::vector<Row> r;
    return r;
}

std::string timeText(double value, benchmark::TimeUnit unit)
{
    return number(value) + " " + benchmark::GetTimeUnitString(unit);
}

// Google Benchmark's console table, plus the medians of the benchmarks that have a goal.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Colour codes only when stdout is a terminal, so piped output stays plain.
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                s_failed = true;
                std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
            }
            // A benchmark with arguments may have a goal per argument ("BM_TrendAppendPoint/1000")
            // or one for all of them under its plain name; its rows carry the arguments.
            const std::string name = run.run_name.args.empty()
                ? run.run_name.function_name
                : run.run_name.function_name + "/" + run.run_name.args;
            // The name with arguments is tried first, e.g. "BM_TrendAppendPoint/1000", then the
            // plain function name; the row keeps the name with arguments.
            auto g = goals().find(name);
            if (g == goals().end())
                g = goals().find(run.run_name.function_name);
            if (g == goals().end() || run.error_occurred)
                continue;
            // A repeated benchmark contributes only its median aggregate, not its mean, stddev or
            // single repetitions; an unrepeated one contributes its single iteration run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (median || single)
                rows().push_back({name, timeText(run.GetAdjustedRealTime(), run.time_unit), g->second});
        }
    }
};

} // namespace

void goal(const std::string& benchmark, const std::string& text)
{
    goals()[benchmark] = text;
}

void row(const std::string& name, const std::string& value, const std::string& goal)
{
    rows().push_back({name, value, goal});
}

int run(int argc, char** argv, const std::function<void()>& after)
{
    // A short run measures each benchmark that sets no time of its own for 10 ms at most.
    std::vector<char*> args(argv, argv + argc);
    // Inserted right after the program name and kept alive in shortTime, because args holds only a
    // pointer to its characters until Initialize has parsed them.
    std::string shortTime = "--benchmark_min_time=0.01";
    if (shortRun())
        args.insert(args.begin() + 1, shortTime.data());
    int count = static_cast<int>(args.size());
    // Initialize gets a count without this null entry, keeping the argv convention.
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Runs before the file is written, so rows it adds are included.
    if (after)
        after();
    const int status = s_failed ? 1 : 0;

    const char* path = std::getenv("KESTAVO_BENCH_SUMMARY");
    if (!path || !*path)
        return status;
    // Appending lets several benchmark programs collect their rows in one file; failing to open it
    // makes the exit code 1 even when all benchmarks passed.
    std::FILE* f = std::fopen(path, "a");
    if (!f) {
        std::perror(path);
        return 1;
    }
    for (const Row& r : rows())
        std::fprintf(f, "%-44s %14s   %s\n", r.name.c_str(), r.value.c_str(), r.goal.c_str());
    std::fclose(f);
    return status;
}

} // namespace benchsummary
