// The program's print dialog opened with the printers of a print server that offers 50,000 of them
// (the tests' print server on the loopback address, its answer known before the dialog opens): the
// time from the print to the dialog open and cancelled, at every opening, and the time its printer
// box takes to open its list (the window's thread does nothing else meanwhile). Goals:
//   BM_PrintDialogWithManyPrinters   each opening: < 300 ms (it held the window 2.2-3.7 s)
//   BM_PrinterListOpensWithManyPrinters  each opening of the list: < 500 ms

#include "bench/summary/benchsummary.h"
#include "platform/printerlist.h"
#include "platform/printstep.h"
#include "platform/printsystem.h"
#include "testsupport/eventloop.h"
#include "testsupport/fakeprintserver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {

// The printers of the tests' print server, as many as are taken, known before the dialog opens
// (for the whole run: the print system's state is the process's); whether they are.
bool manyPrintersKnown()
{
    static const bool known = [] {
        QStringList names;
        for (std::size_t i = 0; i < printerlist::kMostPrinters; ++i)
            names << QStringLiteral("Printer-%1").arg(i, 5, 10, QLatin1Char('0'));
        static const testsupport::FakePrintServer server({.fewAttributes = true}, names);
        if (server.address().isEmpty())
            return false;
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        printsystem::ask();
        testsupport::waitUntil([] { return printsystem::known().answer == printsystem::Answer::Printers; }, 120000);
        return printsystem::known().printers.size() == printerlist::kMostPrinters;
    }();
    return known;
}

void printOnePage()
{
    printstep::print({QStringLiteral("job"), nullptr, nullptr, QPageLayout::Portrait},
                     [](QPrinter& printer) { QPainter(&printer).drawText(QPointF(10, 10), QStringLiteral("x")); });
}

void BM_PrintDialogWithManyPrinters(benchmark::State& state)
{
    if (!manyPrintersKnown()) {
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
        printOnePage();
    if (opened != qint64(state.iterations()))
        state.SkipWithError("a print opened no dialog");
}
BENCHMARK(BM_PrintDialogWithManyPrinters)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(benchsummary::repetitions(5))
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The user opens the printer box's list in a dialog just opened, as at every print: the time the
// list takes to show and be drawn (the window's thread does nothing else meanwhile).
void BM_PrinterListOpensWithManyPrinters(benchmark::State& state)
{
    if (!manyPrintersKnown()) {
        state.SkipWithError("the printers did not arrive");
        return;
    }
    printstep::setDialogs({});
    QTimer open;
    qint64 opened = 0;
    double seconds = -1;
    QObject::connect(&open, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* printers = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
        if (!printers || !dialog->isVisible())
            return;
        QElapsedTimer took;
        took.start();
        printers->showPopup();
        // Drawn once, as it shows.
        printers->view()->window()->repaint();
        seconds = double(took.nsecsElapsed()) / 1e9;
        if (printers->view()->isVisible() && printers->view()->model()->rowCount() == int(printerlist::kMostPrinters) + 1)
            ++opened;
        printers->hidePopup();
        dialog->reject();
    });
    open.start(1);
    for (auto _ : state) {
        seconds = -1;
        printOnePage();
        state.SetIterationTime(std::max(0.0, seconds));
    }
    if (opened != qint64(state.iterations()))
        state.SkipWithError("a dialog's printer list did not open with every printer");
}
BENCHMARK(BM_PrinterListOpensWithManyPrinters)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(benchsummary::repetitions(5))
    ->ReportAggregatesOnly(true)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchsummary::goal("BM_PrintDialogWithManyPrinters", "< 300 ms");
    benchsummary::goal("BM_PrinterListOpensWithManyPrinters", "< 500 ms");
    return benchsummary::run(argc, argv);
}
