// The print preview of a project as the print preview command makes it: the stylesheet prepared
// for the language, the project transformed into the page, the page taken by the page printer and
// its preview dialog shown with every page painted.
//
// Each repetition starts fresh processes of this program (so "first" is a process's first
// preview), each making five previews in a row:
//   - "prepared": the process first prepares printing as the main window does once it has been
//     painted (PagePrinter::PreparePrinting and project::PreparePrintPage), then, after its
//     events have run, makes the previews;
//   - "unprepared": the previews without that preparation.
//
// Figures printed (medians over the repetitions):
//   first preview, prepared          and its ratio to a later one (goal: <= 1.5)
//   first preview, unprepared        (goal: none; what the preparation saves)
//   later preview                    the median of previews 2 to 5 (goal: none)

#include "app/frame/pageprinter.h"
#include "app/project/printpage.h"
#include "bench/print_preview/printpagesample.h"
#include "bench/summary/benchsummary.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kPreviews = 5;
constexpr int kRepetitions = 9;

// Closes a preview dialog once it has been painted, so that its exec() returns.
class PreviewCloser : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(watched)) {
                QTimer::singleShot(0, dialog, [d = QPointer<QDialog>(dialog)] {
                    if (d)
                        d->reject();
                });
            }
        }
        return false;
    }
};

// One preview from the project file; its time in milliseconds, or a negative value on failure.
double previewOnce(const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    const std::optional<QString> page = printbench::printPage(printbench::sampleProject());
    if (!page)
        return -1;
    PagePrinter printer;
    printer.setPage(page->toUtf8(), folder);
    printer.PreviewPage();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The child process: prints one line "ms <t>" per preview.
int child(int argc, char** argv, bool prepare)
{
    QApplication app(argc, argv);
    PreviewCloser closer;
    app.installEventFilter(&closer);
    QTemporaryDir folder;
    if (prepare) {
        PagePrinter::PreparePrinting();
        project::PreparePrintPage();
        QApplication::processEvents();
    }
    for (int i = 0; i < kPreviews; ++i) {
        const double ms = previewOnce(folder.path());
        if (ms < 0)
            return 1;
        std::printf("ms %.3f\n", ms);
    }
    return 0;
}

std::vector<double> runChild(const char* self, bool prepare)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QString::fromLocal8Bit(self), {QStringLiteral("--child"), prepare ? QStringLiteral("prepared")
                                                                             : QStringLiteral("unprepared")});
    std::vector<double> ms;
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return ms;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("ms "))
            ms.push_back(line.mid(3).toDouble());
    return ms;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const char* g_self = nullptr;
std::vector<double> g_firstPrepared, g_firstUnprepared, g_later;

void BM_FirstPrintPreview(benchmark::State& state)
{
    for (auto _ : state) {
        for (bool prepare : {true, false}) {
            const std::vector<double> ms = runChild(g_self, prepare);
            if (ms.size() != kPreviews) {
                state.SkipWithError("the preview process failed");
                return;
            }
            (prepare ? g_firstPrepared : g_firstUnprepared).push_back(ms[0]);
            g_later.insert(g_later.end(), ms.begin() + 1, ms.end());
        }
    }
    state.counters["first_prepared_ms"] = median(g_firstPrepared);
    state.counters["first_unprepared_ms"] = median(g_firstUnprepared);
    state.counters["later_ms"] = median(g_later);
}
BENCHMARK(BM_FirstPrintPreview)->Iterations(kRepetitions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv, std::strcmp(argv[2], "prepared") == 0);
    g_self = argv[0];
    return benchsummary::run(argc, argv, [] {
        const double first = median(g_firstPrepared);
        const double unprepared = median(g_firstUnprepared);
        const double later = median(g_later);
        if (later <= 0)
            return;
        std::printf("first preview %.1f ms (unprepared %.1f ms), later %.1f ms: ratio %.2f (unprepared %.2f)\n", first,
                    unprepared, later, first / later, unprepared / later);
        benchsummary::row("Print preview: first (prepared) ms", benchsummary::number(first), "");
        benchsummary::row("Print preview: first (unprepared) ms", benchsummary::number(unprepared), "");
        benchsummary::row("Print preview: later ms", benchsummary::number(later), "");
        benchsummary::row("Print preview: first / later", benchsummary::number(first / later), "<= 1.5");
    });
}
