// Drawing the trip-curve chart with ten enabled curves on a 1600 × 1000 screen picture.

#include "trip_curves/vkennlinien.h"

#include <benchmark/benchmark.h>

#include <QApplication>

static void BM_DrawChartTenCurves(benchmark::State& state)
{
    VKennlinien k;
    k.resize(1600, 1000);
    k.setXstart(25);
    k.setTitel(QStringLiteral("Curves"));
    k.setTopText(QStringLiteral("Trip characteristics"));
    k.setXText(QStringLiteral("t"));
    k.setYText(QStringLiteral("I"));
    k.setBottomText2(QStringLiteral("ten settings"));
    for (int16_t nr = 0; nr < 10; ++nr) {
        const double ir = 40 + 30 * nr;
        const bool i2t = nr % 2 == 1;
        k.setLParam(nr, true, QStringLiteral("Curve %1").arg(nr), static_cast<int16_t>(20 * nr), 40,
                    static_cast<int16_t>(200 - 15 * nr), static_cast<int16_t>(2 + nr % 3), ir, 6000 + 500 * nr, 2.5 * ir,
                    20 * (nr % 4), 12 * ir, i2t, ir, 100000, 50);
        k.setLText(nr, QStringLiteral("In:"), QStringLiteral("%1").arg(ir), QStringLiteral("Ir:"), QStringLiteral("1"),
                   QStringLiteral("tr:"), QStringLiteral("6s"), {}, {}, {}, {}, QStringLiteral("Ii:"),
                   QStringLiteral("12"), {}, {}, {}, {});
    }
    k.MyDraw();
    for (auto _ : state) {
        k.MyDraw();
        benchmark::DoNotOptimize(k.pictureImage().constBits());
    }
    state.counters["plotWidth"] = k.plotWidth();
}
BENCHMARK(BM_DrawChartTenCurves)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
