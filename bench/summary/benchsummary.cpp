#include "bench/summary/benchsummary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include <unistd.h>

namespace benchsummary {

// Three significant figures without an exponent: 0.0123, 4.56, 78.9, 1234.
std::string number(double value)
{
    char buf[64];
    const double a = value < 0 ? -value : value;
    std::snprintf(buf, sizeof buf, a >= 100 ? "%.0f" : a >= 10 ? "%.1f" : a >= 1 ? "%.2f" : "%.3g", value);
    return buf;
}

namespace {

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
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A benchmark with arguments may have a goal per argument ("BM_TrendAppendPoint/1000")
            // or one for all of them under its plain name; its rows carry the arguments.
            const std::string name = run.run_name.args.empty()
                ? run.run_name.function_name
                : run.run_name.function_name + "/" + run.run_name.args;
            auto g = goals().find(name);
            if (g == goals().end())
                g = goals().find(run.run_name.function_name);
            if (g == goals().end() || run.error_occurred)
                continue;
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (after)
        after();

    const char* path = std::getenv("KESTAVO_BENCH_SUMMARY");
    if (!path || !*path)
        return 0;
    std::FILE* f = std::fopen(path, "a");
    if (!f) {
        std::perror(path);
        return 1;
    }
    for (const Row& r : rows())
        std::fprintf(f, "%-44s %14s   %s\n", r.name.c_str(), r.value.c_str(), r.goal.c_str());
    std::fclose(f);
    return 0;
}

} // namespace benchsummary
