// Laying out a print page whose tables are left open, each following table inside the one before
// (ten levels deep, over several pages: a garbled page from the printed-page corpus), against the
// real page it came from, both as printing lays them out at a printer's resolution. The page
// printer keeps tables in cells to three levels and lays out deeper ones as their text, so the
// garbled page costs about what the real one does (it took some forty times as long).
//
// Figures printed:
//   BM_LayoutPrintPage/0   the real page (goal: none)
//   BM_LayoutPrintPage/1   the garbled page (goal: none)
//   garbled ÷ real         the ratio of the two medians (goal: < 10)

#include "app/frame/pageprinter.h"
#include "bench/summary/benchsummary.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QByteArray corpusPage(const char* name)
{
    QFile f(QStringLiteral(KESTAVO_PRINTED_PAGE_CORPUS "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<double> g_nanoseconds[2];

void BM_LayoutPrintPage(benchmark::State& state)
{
    const QByteArray bytes = corpusPage(state.range(0) ? "slow-table-layout-4ad246be" : "breaker_de.htm");
    if (bytes.isEmpty()) {
        state.SkipWithError("the corpus page is missing");
        return;
    }
    QTemporaryDir dir;
    PagePrinter printer;
    printer.setPage(bytes, dir.path());
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    for (auto _ : state) {
        QPrinter device(QPrinter::HighResolution);
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setOutputFileName(pdf);
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<QTextDocument> body(printer.document().clone());
        body->documentLayout()->setPaintDevice(&device);
        body->setPageSize(QSizeF(device.width(), device.height()));
        benchmark::DoNotOptimize(body->pageCount());
        g_nanoseconds[state.range(0) ? 1 : 0].push_back(
            double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()));
    }
}
BENCHMARK(BM_LayoutPrintPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(benchsummary::repetitions(5))->ReportAggregatesOnly(true);

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return benchsummary::run(argc, argv, [] {
        const double real = median(g_nanoseconds[0]);
        const double garbled = median(g_nanoseconds[1]);
        benchsummary::row("Print page with tables left open: layout, garbled ÷ real",
                          real > 0 && garbled > 0 ? benchsummary::number(garbled / real) : std::string("n/a"), "< 10");
    });
}
