// The program's print dialog opened with the printers of a print server that offers 50,000 of them
// (the tests' print server on the loopback address, its answer known before the dialog opens): the
// time from the print to the dialog open and cancelled, at every opening. Goals:
//   BM_PrintDialogWithManyPrinters   each opening: < 300 ms (it held the window 2.2-3.7 s)

#include "bench/summary/benchsummary.h"
#include "platform/printerlist.h"
#include "platform/printstep.h"
#include "platform/printsystem.h"
#include "testsupport/eventloop.h"
#include "testsupport/fakeprintserver.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

#include <cstdlib>

namespace {

void BM_PrintDialogWithManyPrinters(benchmark::State& state)
{
    QStringList names;
    for (std::size_t i = 0; i < printerlist::kMostPrinters; ++i)
        names << QStringLiteral("Printer-%1").arg(i, 5, 10, QLatin1Char('0'));
    const testsupport::FakePrintServer server({.fewAttributes = true}, names);
    if (server.address().isEmpty()) {
        state.SkipWithError("no print server could be made");
        return;
    }
    ::setenv("CUPS_SERVER", server.address().constData(), 1);
    printsystem::ask();
    testsupport::waitUntil([] { return printsystem::known().answer == printsystem::Answer::Printers; }, 120000);
    if (printsystem::known().printers.size() != printerlist::kMostPrinters) {
        state.SkipWithError("the printers did not arrive");
        return;
    }
    printstep::setDialogs({});
    // The dialog is cancelled as soon as it is open; each opening is counted.
    QTimer cancel;
    qint64 opened = 0;
    QObject::connect(&cancel, &QTimer::timeout, [&opened] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++opened;
            dialog->reject();
        }
    });
    cancel.start(1);
    for (auto _ : state)
        printstep::print({QStringLiteral("job"), nullptr, nullptr, QPageLayout::Portrait},
                         [](QPrinter& printer) { QPainter(&printer).drawText(QPointF(10, 10), QStringLiteral("x")); });
    if (opened != qint64(state.iterations()))
        state.SkipWithError("a print opened no dialog");
}
BENCHMARK(BM_PrintDialogWithManyPrinters)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(benchsummary::repetitions(5))
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchsummary::goal("BM_PrintDialogWithManyPrinters", "< 300 ms");
    return benchsummary::run(argc, argv);
}
