// The trend chart with a week of one-second points on all five curves (3,024,000 points):
// redrawing the whole week into a 1600 × 1000 picture (goal: under 16 ms), the memory those points
// take (goal: under 60 MB), and appending one point to a curve that already holds 1 thousand up to
// 3 million points (goal: the same cost at every size).

#include "bench/summary/benchsummary.h"
#include "trend_chart/trendchart.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kWeekSeconds = 7 * 86400;
constexpr double kSecond = 1.0 / 86400;

double startTime()
{
    return Trend::TimeValue(2026, 3, 2, 0, 0, 0);
}

// Values like a recording: a slow swing, noise and now and then a short peak.
double sample(int c, int i)
{
    const unsigned h = static_cast<unsigned>(i) * 2654435761u + static_cast<unsigned>(c) * 40503u;
    return 60 + 25 * std::sin(i / 5000.0 + c) + (h % 1000) / 100.0 + (h % 9973 == 0 ? 80 : 0);
}

void fill(Trend& t, int points, int curves = Trend::kCurveCount)
{
    const double t0 = startTime();
    for (int i = 0; i < points; ++i) {
        t.setNextTime(t0 + i * kSecond);
        for (int c = 0; c < curves; ++c)
            t.AddPoint(c, sample(c, i));
    }
}

void setUpAxes(Trend& t)
{
    t.setAutoScaleVisibility(true);
    t.setTimeAxisAsDate(true);
    for (int a = 0; a < Trend::kAxisCount; ++a) {
        t.setAxisVisibleMin(a, 0);
        t.setAxisVisibleMax(a, 150);
    }
    for (int c = 0; c < Trend::kCurveCount; ++c) {
        t.setCurveAuxLine1(c, 70);
        t.setCurveAuxLine2(c, 100);
    }
}

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long total = 0;
    long resident = 0;
    statm >> total >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// One chart with the full week, built once for the redraw benchmark.
Trend& weekChart()
{
    static Trend* chart = [] {
        auto* t = new Trend;
        setUpAxes(*t);
        fill(*t, kWeekSeconds);
        t->setWindowStart(startTime());
        t->setWindowEnd(startTime() + (kWeekSeconds - 1) * kSecond);
        return t;
    }();
    return *chart;
}

void BM_TrendRedrawWeek(benchmark::State& state)
{
    Trend& t = weekChart();
    QImage picture(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&picture);
        t.DrawTo(p, picture.rect());
        p.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["points"] = 5.0 * kWeekSeconds;
}
BENCHMARK(BM_TrendRedrawWeek)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same week, shown over its last hour only (a zoomed window cuts the curves at both edges).
void BM_TrendRedrawLastHour(benchmark::State& state)
{
    Trend& t = weekChart();
    const double end = startTime() + (kWeekSeconds - 1) * kSecond;
    t.setWindowStart(end - 1.0 / 24);
    t.setWindowEnd(end);
    QImage picture(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&picture);
        t.DrawTo(p, picture.rect());
        p.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
    t.setWindowStart(startTime());
    t.setWindowEnd(end);
}
BENCHMARK(BM_TrendRedrawLastHour)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Appending to one curve that already holds state.range(0) points; the time per point must not
// grow with the size.
void BM_TrendAppendPoint(benchmark::State& state)
{
    const auto held = static_cast<int>(state.range(0));
    Trend t;
    fill(t, held, 1);
    const double t0 = startTime() + held * kSecond;
    int i = 0;
    for (auto _ : state) {
        t.setNextTime(t0 + i * kSecond);
        t.AddPoint(0, sample(0, i));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrendAppendPoint)->Arg(1000)->Arg(100000)->Arg(3000000)->Unit(benchmark::kNanosecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

double pointMegabytes = 0;
double residentMegabytes = 0;

// The memory of a week on five curves: the chart's own count of the bytes it holds for points, and
// the growth of the process's resident memory while the points are added.
void measureMemory()
{
    const long before = residentBytes();
    auto t = std::make_unique<Trend>();
    fill(*t, kWeekSeconds);
    residentMegabytes = (residentBytes() - before) / 1e6;
    pointMegabytes = t->PointMemoryBytes() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    measureMemory();
    benchsummary::goal("BM_TrendRedrawWeek", "< 16 ms");
    benchsummary::goal("BM_TrendRedrawLastHour", "< 16 ms");
    benchsummary::goal("BM_TrendAppendPoint/1000", "O(1): same at every size");
    benchsummary::goal("BM_TrendAppendPoint/100000", "O(1): same at every size");
    benchsummary::goal("BM_TrendAppendPoint/3000000", "O(1): same at every size");
    return benchsummary::run(argc, argv, [] {
        std::printf("trend chart: a week of one-second points on five curves holds %.1f MB "
                    "(resident growth %.1f MB; goal: under 60 MB)\n",
                    pointMegabytes, residentMegabytes);
        benchsummary::row("trend_chart: memory of 5 x 7 days at 1 s", benchsummary::number(pointMegabytes) + " MB",
                          "< 60 MB");
        benchsummary::row("trend_chart: resident growth for those points",
                          benchsummary::number(residentMegabytes) + " MB", "< 60 MB");
    });
}
