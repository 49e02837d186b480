// The trend chart with a week of one-second points on all five curves (3,024,000 points):
// redrawing the whole week into a 1600 × 1000 picture (goal: under 16 ms), the memory those points
// take (goal: under 60 MB), and appending one point to a curve that already holds 1 thousand up to
// 3 million points (goal: the same cost at every size); saving that week into a trend file and
// loading it back as the trend page does (goal: loading takes at most 1.5 times as long as
// saving); and appending points one by one to a chart on screen against storing them alone (goal:
// the repaints add nothing); and the same week with every tenth sample a gap and with long gaps
// (goal: loading takes at most 1.5 times as long as saving there too). Points come in as the
// program takes them: appended to the recording the chart draws, the chart told after each sample.

#include "bench/summary/benchsummary.h"
#include "trend_chart/trendchart.h"
#include "trend_chart/trendfile.h"
#include "trend_chart/trendrecording.h"
#include "trend_chart/trendseries.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>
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

int64_t msOf(double time)
{
    return std::llround(time * 86'400'000.0);
}

// One sample of the first `curves` curves, appended to the recording the chart draws as the
// recorder appends it, the chart told as the trend page tells it.
void addSample(Trend& t, double time, int i, int curves)
{
    trendchart::TrendRecording& r = *t.recording();
    for (int c = 0; c < curves; ++c)
        r.append(c, msOf(time), sample(c, i));
    t.RecordingGrew();
}

// A recording of a unit with all five curves, `points` one-second samples of the first `curves`.
void fill(Trend& t, int points, int curves = Trend::kCurveCount)
{
    trendchart::RecordedUnit unit;
    unit.setup.curves = 0x1f;
    t.recording()->setUnit(unit);
    const double t0 = startTime();
    for (int i = 0; i < points; ++i)
        addSample(t, t0 + i * kSecond, i, curves);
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
BENCHMARK(BM_TrendRedrawWeek)->Unit(benchmark::kMillisecond)->Repetitions(benchsummary::repetitions(5))->ReportAggregatesOnly(true);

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
BENCHMARK(BM_TrendRedrawLastHour)->Unit(benchmark::kMillisecond)->Repetitions(benchsummary::repetitions(5))->ReportAggregatesOnly(true);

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
        addSample(t, t0 + i * kSecond, i, 1);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrendAppendPoint)->Arg(1000)->Arg(100000)->Arg(3000000)->Unit(benchmark::kNanosecond)
    ->Repetitions(benchsummary::repetitions(5))->ReportAggregatesOnly(true);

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
    pointMegabytes = t->recording()->memoryBytes() / 1e6;
}

// Median of eleven runs of f (one in a short run), in milliseconds (a busy machine spreads single
// runs widely).
template <typename F>
double medianMs(F&& f)
{
    std::vector<double> ms;
    for (int r = 0; r < benchsummary::count(11, 1); ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// A week on five curves as a recording: every tenth sample a gap, or gaps of an hour after every
// five hours (a link that was down).
enum class Gaps { EveryTenth, Long };
std::unique_ptr<trendchart::TrendRecording> gappedWeek(Gaps gaps)
{
    auto r = std::make_unique<trendchart::TrendRecording>();
    trendchart::RecordedUnit unit;
    unit.setup.curves = 0x1f;
    r->setUnit(unit);
    const auto ms0 = static_cast<int64_t>(std::llround(startTime() * 86'400'000.0));
    for (int c = 0; c < Trend::kCurveCount; ++c) {
        trendchart::TrendSeries& s = r->curve(c);
        s.reserve(kWeekSeconds);
        for (int i = 0; i < kWeekSeconds; ++i) {
            const bool gap = gaps == Gaps::EveryTenth ? i % 10 == 9 : i % (6 * 3600) >= 5 * 3600;
            s.append(ms0 + 1000 * int64_t{i}, gap ? NAN : static_cast<float>(sample(c, i)));
        }
    }
    return r;
}

struct FileTimes {
    double saveMs = 0;
    double loadMs = 0;
};

// The recording saved as the trend page saves it (its unit column, the time column of curve 0,
// then every value column) into memory, and read back as the page reads it.
FileTimes measureRecordingFile(const trendchart::TrendRecording& week)
{
    FileTimes times;
    QByteArray bytes;
    const trendchart::RecordingLayout layout{0x1f, true, std::nullopt};
    times.saveMs = medianMs([&] {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        trendchart::writeRecording(buffer, week, layout);
    });
    trendchart::TrendRecording loaded;
    times.loadMs = medianMs([&] {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        trendchart::readRecording(buffer, loaded, 0x1f);
    });
    if (loaded.curve(4).size() != std::size_t(kWeekSeconds))
        std::printf("trend chart: the week did not load back (%zu points)\n", loaded.curve(4).size());
    return times;
}

FileTimes noGaps;
FileTimes tenthGaps;
FileTimes longGaps;

double shownFillMs = 0;
double hiddenFillMs = 0;
double storeMs = 0;

constexpr int kDayPoints = 86400;

// A day of one-second points appended to a chart, on screen or not, the event loop not running
// meanwhile (median of eleven fills, one in a short run, in milliseconds).
double fillMs(bool shown)
{
    const double t0 = startTime();
    Trend t;
    t.resize(800, 500);
    if (shown)
        t.show();
    QCoreApplication::processEvents();
    std::vector<double> ms;
    for (int r = 0; r < benchsummary::count(11, 1); ++r) {
        t.recording()->clear();
        t.RecordingGrew();
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kDayPoints; ++i)
            addSample(t, t0 + i * kSecond, i, 1);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        QCoreApplication::processEvents();
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The fills of a shown and a hidden chart, and the same points stored in a bare series.
void measureShownFill()
{
    shownFillMs = fillMs(true);
    hiddenFillMs = fillMs(false);
    const double t0 = startTime();
    const auto ms0 = static_cast<int64_t>(std::llround(t0 * 86'400'000.0));
    storeMs = medianMs([&] {
        trendchart::TrendSeries s;
        for (int i = 0; i < kDayPoints; ++i)
            s.append(ms0 + 1000 * int64_t{i}, static_cast<float>(sample(0, i)));
        benchmark::DoNotOptimize(s.size());
    });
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
        noGaps = measureRecordingFile(*weekChart().recording());
        tenthGaps = measureRecordingFile(*gappedWeek(Gaps::EveryTenth));
        longGaps = measureRecordingFile(*gappedWeek(Gaps::Long));
        measureShownFill();
        const double saveMs = noGaps.saveMs;
        const double loadMs = noGaps.loadMs;
        std::printf("trend chart: the week saves in %.1f ms and loads in %.1f ms (load/save %.2f; goal: at most 1.5)\n",
                    saveMs, loadMs, loadMs / saveMs);
        std::printf("trend chart: a day of points on a shown chart takes %.2f ms, on a hidden one %.2f ms (ratio %.2f), "
                    "stored in a bare series %.2f ms\n",
                    shownFillMs, hiddenFillMs, shownFillMs / hiddenFillMs, storeMs);
        benchsummary::row("trend_chart: save 5 x 7 days at 1 s", benchsummary::number(saveMs) + " ms", "(row below)");
        benchsummary::row("trend_chart: load 5 x 7 days at 1 s", benchsummary::number(loadMs) + " ms", "(row below)");
        benchsummary::row("trend_chart: load / save", benchsummary::number(loadMs / saveMs), "<= 1.5");
        for (const auto& [name, times] : {std::pair{"every 10th a gap", tenthGaps}, std::pair{"long gaps", longGaps}}) {
            std::printf("trend chart: the week with %s saves in %.1f ms and loads in %.1f ms (load/save %.2f; goal: at most 1.5)\n",
                        name, times.saveMs, times.loadMs, times.loadMs / times.saveMs);
            benchsummary::row(std::string("trend_chart: load / save, ") + name, benchsummary::number(times.loadMs / times.saveMs),
                              "<= 1.5");
        }
        benchsummary::row("trend_chart: shown-chart fill / hidden-chart fill", benchsummary::number(shownFillMs / hiddenFillMs),
                          "about 1 (repaints add nothing)");
        benchsummary::row("trend_chart: shown-chart fill / bare store", benchsummary::number(shownFillMs / storeMs),
                          "(the recording's checks, the chart following)");
        std::printf("trend chart: a week of one-second points on five curves holds %.1f MB "
                    "(resident growth %.1f MB; goal: under 60 MB)\n",
                    pointMegabytes, residentMegabytes);
        benchsummary::row("trend_chart: memory of 5 x 7 days at 1 s", benchsummary::number(pointMegabytes) + " MB",
                          "< 60 MB");
        benchsummary::row("trend_chart: resident growth for those points",
                          benchsummary::number(residentMegabytes) + " MB", "< 60 MB");
    });
}
