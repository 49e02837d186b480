// Drawing the trip-curve chart with ten enabled curves on a 1600 × 1000 screen picture, in two
// cases: every drawing after the settings of all ten curves changed (their points are worked out
// anew; goal: median under 1.5 ms), and a drawing again with nothing changed (goal: median under
// 0.5 ms). Apart from the drawing, working out the points of the same ten curves (one per pixel
// column plus their breaks).

#include "bench/summary/benchsummary.h"
#include "trip_curves/curvepoints.h"
#include "trip_curves/vkennlinien.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kChangedGoalMs = 1.5;
constexpr double kUnchangedGoalMs = 0.5;
constexpr int kCurves = 10;

// The medians of the last runs with ten curves, printed with the goals at the end.
struct Figure {
    double medianMs = 0;
    std::size_t drawings = 0;
};
Figure changedFigure;
Figure unchangedFigure;

// Settings of curve nr; `variant` 1 gives each curve a longer long-time delay, so that switching
// between the variants changes every curve.
kennlinien::TripSettings curveSettings(int nr, int variant = 0)
{
    const double ir = 40 + 30 * nr;
    return {ir,   (6000 + 500 * nr) * (variant == 0 ? 4 : 5) / 4, 2.5 * ir, 20 * (nr % 4), 12 * ir, nr % 2 == 1, 100000,
            static_cast<int16_t>(2 + nr % 3), 50};
}

void setCurve(VKennlinien& k, int16_t nr, int variant)
{
    const kennlinien::TripSettings s = curveSettings(nr, variant);
    k.setLParam(nr, true, QStringLiteral("Curve %1").arg(nr), static_cast<int16_t>(20 * nr), 40,
                static_cast<int16_t>(200 - 15 * nr), s.typ, s.ir, s.tr, s.isd, s.tsd, s.ii, s.i2t, s.ir, s.icu, s.hz);
}

void fillChart(VKennlinien& k, int curves)
{
    k.resize(1600, 1000);
    k.setXstart(25);
    k.setTitel(QStringLiteral("Curves"));
    k.setTopText(QStringLiteral("Trip characteristics"));
    k.setXText(QStringLiteral("t"));
    k.setYText(QStringLiteral("I"));
    k.setBottomText2(QStringLiteral("ten settings"));
    for (int16_t nr = 0; nr < curves; ++nr) {
        setCurve(k, nr, 0);
        const kennlinien::TripSettings s = curveSettings(nr);
        k.setLText(nr, QStringLiteral("In:"), QStringLiteral("%1").arg(s.ir), QStringLiteral("Ir:"), QStringLiteral("1"),
                   QStringLiteral("tr:"), QStringLiteral("6s"), {}, {}, {}, {}, QStringLiteral("Ii:"),
                   QStringLiteral("12"), {}, {}, {}, {});
    }
}

double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Draws the chart once per iteration; before each drawing, `change` (when set) changes the curves.
// The state argument is the number of curves: 0 shows what grid, labels and legend cost alone.
template <typename Change>
void drawRepeatedly(benchmark::State& state, Figure& figure, Change&& change)
{
    const int curves = static_cast<int>(state.range(0));
    VKennlinien k;
    fillChart(k, curves);
    k.MyDraw();
    std::vector<double> ms;
    int iteration = 0;
    for (auto _ : state) {
        change(k, curves, ++iteration);
        const auto start = std::chrono::steady_clock::now();
        k.MyDraw();
        benchmark::DoNotOptimize(k.pictureImage().constBits());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const double median = medianOf(ms);
    state.counters["median_ms"] = median;
    state.counters["plotWidth"] = k.plotWidth();
    if (curves == kCurves)
        figure = {median, ms.size()};
}

// Every drawing after the settings of all curves changed.
void BM_DrawChangedCurves(benchmark::State& state)
{
    drawRepeatedly(state, changedFigure, [](VKennlinien& k, int curves, int iteration) {
        for (int16_t nr = 0; nr < curves; ++nr)
            setCurve(k, nr, iteration % 2);
    });
}
BENCHMARK(BM_DrawChangedCurves)->Arg(0)->Arg(kCurves)->Unit(benchmark::kMillisecond)->MinTime(benchsummary::minTime(1.0));

// Drawing again with nothing changed.
void BM_RedrawUnchanged(benchmark::State& state)
{
    drawRepeatedly(state, unchangedFigure, [](VKennlinien&, int, int) {});
}
BENCHMARK(BM_RedrawUnchanged)->Arg(kCurves)->Unit(benchmark::kMillisecond)->MinTime(benchsummary::minTime(1.0));

// The points of the ten curves on the 1540-pixel plot of the chart above.
void BM_CurvePoints(benchmark::State& state)
{
    const kennlinien::ChartScale scale(25, 1600 * 15 - 900, 1000 * 15 - 900);
    std::vector<kennlinien::TripModel> models;
    for (int nr = 0; nr < kCurves; ++nr)
        models.emplace_back(curveSettings(nr));
    std::size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (const kennlinien::TripModel& m : models) {
            const std::vector<kennlinien::CurvePoint> p = kennlinien::curvePoints(m, scale, 1.0 / 15, 600);
            points += p.size();
            benchmark::DoNotOptimize(p.data());
        }
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_CurvePoints)->Unit(benchmark::kMicrosecond);

void report(const char* what, const Figure& f, double goalMs)
{
    if (f.drawings == 0)
        return;
    std::printf("trip curves: %s: median %.3f ms over %zu drawings (goal: under %.1f ms) %s\n", what, f.medianMs,
                f.drawings, goalMs, f.medianMs < goalMs ? "met" : "NOT met");
    benchsummary::row(std::string("trip_curves: ") + what, benchsummary::number(f.medianMs) + " ms",
                      "< " + benchsummary::number(goalMs) + " ms");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsummary::run(argc, argv, [] {
        report("ten curves changed, 1600x1000", changedFigure, kChangedGoalMs);
        report("redraw, nothing changed", unchangedFigure, kUnchangedGoalMs);
    });
}
