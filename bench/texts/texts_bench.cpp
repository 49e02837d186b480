// Text lookups on the shipped language file: the pages fetch dozens of texts on every poll.

#include "bench/summary/benchsummary.h"
#include "texts/resourcetext.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

CResourceText& shippedTexts()
{
    static CResourceText texts;
    static bool loaded = [] {
        texts.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrResourceText.xml"));
        texts.GetSupportedLanguages();
        texts.SelectLanguage2(QStringLiteral("1031"));
        return true;
    }();
    (void)loaded;
    return texts;
}

void BM_FoundText(benchmark::State& state)
{
    CResourceText& texts = shippedTexts();
    const QString object = QStringLiteral("Rahmen");
    for (auto _ : state)
        benchmark::DoNotOptimize(texts.GetResourceText(object, 311));
}
BENCHMARK(BM_FoundText);

void BM_MissingText(benchmark::State& state)
{
    CResourceText& texts = shippedTexts();
    const QString object = QStringLiteral("Rahmen");
    for (auto _ : state)
        benchmark::DoNotOptimize(texts.GetResourceText(object, 9999));
}
BENCHMARK(BM_MissingText);

// One poll's worth: every referenced text of the frame once.
void BM_FrameTexts(benchmark::State& state)
{
    CResourceText& texts = shippedTexts();
    const QString object = QStringLiteral("Rahmen");
    for (auto _ : state)
        for (int n = 1; n <= 340; ++n)
            benchmark::DoNotOptimize(texts.GetResourceText(object, n));
    state.SetItemsProcessed(state.iterations() * 340);
}
BENCHMARK(BM_FrameTexts);

} // namespace

int main(int argc, char** argv)
{
    // A text lookup has no goal of its own; its time is listed for comparison.
    benchsummary::goal("BM_FoundText", "(none)");
    benchsummary::goal("BM_FrameTexts", "(none)");
    return benchsummary::run(argc, argv);
}
