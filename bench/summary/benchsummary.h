#pragma once

// The summary rows of `make bench`: every benchmark program runs through benchsummary::run, which
// prints Google Benchmark's own table and appends one row per benchmark that has a goal (its
// median, or its one measurement when it is not repeated) to the file named by the environment
// variable KESTAVO_BENCH_SUMMARY. `make bench` prints those rows as one table at the end.
//
// A short run (the environment variable KESTAVO_BENCH_SHORT set to 1, as `make test` runs every
// benchmark program) measures each benchmark once and briefly, so that a benchmark that no longer
// works is seen at once; its figures mean nothing. A benchmark that reports an error (SkipWithError)
// makes the program fail, in a short run and in a full one.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace benchsummary {

// Whether this is a short run.
bool shortRun();
// What a benchmark declares, as a short run takes it: repetitions 1, at most `shortCount`
// iterations, a measuring time of 10 ms; a full run takes them as given. Also for the counts of a
// benchmark's own measuring loops.
int repetitions(int count);
benchmark::IterationCount iterations(benchmark::IterationCount count, benchmark::IterationCount shortCount = 2);
double minTime(double seconds);
// A count of a benchmark's own (the value in a short run, the count in a full one).
int count(int full, int inShortRun);

// The goal shown beside a benchmark's median, e.g. goal("BM_DrawChartTenCurves", "< 3 ms").
void goal(const std::string& benchmark, const std::string& text);
// Three significant figures without an exponent, for rows the benchmark measures itself.
std::string number(double value);
// A row the benchmark measures itself (a ratio, a percentile): name, measured value, goal.
void row(const std::string& name, const std::string& value, const std::string& goal);
// Initialises Google Benchmark with the arguments, runs the selected benchmarks, calls `after`
// (where the benchmark adds the rows it measured itself) and writes the summary rows. Returns the
// program's exit code.
int run(int argc, char** argv, const std::function<void()>& after = {});

} // namespace benchsummary
