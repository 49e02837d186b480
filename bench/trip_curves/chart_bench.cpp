// Drawing the trip-curve chart with ten enabled curves on a 1600 × 1000 screen picture
// (goal: median under 3 ms per drawing), and, apart from the drawing, working out the points of
// the same ten curves (one per pixel column plus their breaks).

#include "bench/summary/benchsummary.h"
#include "trip_curves/curvepoints.h"
#include "trip_curves/vkennlinien.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr double kGoalMs = 3.0;
constexpr int kCurves = 10;

// The median of the last run with ten curves, printed with the goal at the end.
double tenCurvesMedianMs = 0;
std::size_t tenCurvesDrawings = 0;

kennlinien::TripSettings curveSettings(int nr)
{
    const double ir = 40 + 30 * nr;
    return {ir, 6000 + 500 * nr, 2.5 * ir, 20 * (nr % 4), 12 * ir, nr % 2 == 1, 100000, static_cast<int16_t>(2 + nr % 3), 50};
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
        const kennlinien::TripSettings s = curveSettings(nr);
        k.setLParam(nr, true, QStringLiteral("Curve %1").arg(nr), static_cast<int16_t>(20 * nr), 40,
                    static_cast<int16_t>(200 - 15 * nr), s.typ, s.ir, s.tr, s.isd, s.tsd, s.ii, s.i2t, s.ir, s.icu, s.hz);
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

// The state argument is the number of curves: 0 shows what grid, labels and legend cost alone.
void BM_DrawChart(benchmark::State& state)
{
    const int curves = static_cast<int>(state.range(0));
    VKennlinien k;
    fillChart(k, curves);
    k.MyDraw();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        k.MyDraw();
        benchmark::DoNotOptimize(k.pictureImage().constBits());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const double median = medianOf(ms);
    state.counters["median_ms"] = median;
    state.counters["plotWidth"] = k.plotWidth();
    if (curves == kCurves) {
        tenCurvesMedianMs = median;
        tenCurvesDrawings = ms.size();
    }
}
BENCHMARK(BM_DrawChart)->Arg(0)->Arg(kCurves)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsummary::run(argc, argv, [] {
        if (tenCurvesDrawings == 0)
            return;
        std::printf("trip curves: ten curves into 1600x1000: median %.2f ms over %zu drawings (goal: under %.0f ms) %s\n",
                    tenCurvesMedianMs, tenCurvesDrawings, kGoalMs, tenCurvesMedianMs < kGoalMs ? "met" : "NOT met");
        benchsummary::row("trip_curves: ten curves into 1600x1000", benchsummary::number(tenCurvesMedianMs) + " ms",
                          "< " + benchsummary::number(kGoalMs) + " ms");
    });
}
