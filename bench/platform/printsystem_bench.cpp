// The printers of a print server that offers 10,000 of them (the tests' print server on the
// loopback address, whose answer of every attribute it has is some 9 MB, sent at once): the time
// from the question to the printers known on the window's thread, the server's making of its
// answer included. Goals:
//   BM_PrintersOfALargeServer        the 10,000 printers read: < 500 ms
// Beside it the same question to a server with one printer, for comparison.

#include "bench/summary/benchsummary.h"
#include "platform/printsystem.h"
#include "testsupport/fakeprintserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>

namespace {

QStringList printerNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Printer-%1").arg(i, 5, 10, QLatin1Char('0'));
    return names;
}

void askAndWait(benchmark::State& state, int printers)
{
    const testsupport::FakePrintServer server({}, printerNames(printers));
    if (server.address().isEmpty()) {
        state.SkipWithError("no print server could be made");
        return;
    }
    ::setenv("CUPS_SERVER", server.address().constData(), 1);
    QObject watcher;
    int answers = 0;
    printsystem::watch(&watcher, [&] {
        if (printsystem::known().answer == printsystem::Answer::Printers)
            ++answers;
    });
    for (auto _ : state) {
        const int before = answers;
        printsystem::ask();
        QElapsedTimer clock;
        clock.start();
        while (answers == before && clock.elapsed() < 120000) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (answers == before) {
            state.SkipWithError("the printers did not arrive within two minutes");
            break;
        }
        if (int(printsystem::known().printers.size()) != printers) {
            state.SkipWithError("not every printer arrived");
            break;
        }
    }
}

void BM_PrintersOfALargeServer(benchmark::State& state)
{
    askAndWait(state, 10000);
}
BENCHMARK(BM_PrintersOfALargeServer)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(benchsummary::repetitions(7))
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_PrintersOfASmallServer(benchmark::State& state)
{
    askAndWait(state, 1);
}
BENCHMARK(BM_PrintersOfASmallServer)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(benchsummary::repetitions(7))
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchsummary::goal("BM_PrintersOfALargeServer", "< 500 ms");
    benchsummary::goal("BM_PrintersOfASmallServer", "(none)");
    return benchsummary::run(argc, argv);
}
