#pragma once

// The summary rows of `make bench`: every benchmark program runs through benchsummary::run, which
// prints Google Benchmark's own table and appends one row per benchmark that has a goal (its
// median, or its one measurement when it is not repeated) to the file named by the environment
// variable KESTAVO_BENCH_SUMMARY. `make bench` prints those rows as one table at the end.

#include <functional>
#include <string>

namespace benchsummary {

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
