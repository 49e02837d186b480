// The host's share of a firmware update of a full 64 KB image: reading the HEX file and giving
// all 4096 records with the progress window following each one. On the line the records take
// about 92 s (4096 x 43 characters at 1920 characters per second), one every 22 ms; the host's
// work must stay a small fraction of that so the window stays responsive throughout.

#include "bench/summary/benchsummary.h"
#include "ixo/firmwareimage.h"
#include "ixo/firmwarewindow.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// A HEX file of 0xFFF0 bytes: the largest image a file may fill in full 16-byte records.
QByteArray fullImageFile()
{
    QByteArray file;
    for (int a = 0; a < 0xFFF0; a += 16) {
        QByteArray line = QByteArrayLiteral(":10") + QByteArray::number(a, 16).toUpper().rightJustified(4, '0') + "00";
        int sum = 16 + (a >> 8) + (a & 0xFF);
        for (int i = 0; i < 16; ++i) {
            const int b = (a + i * 7) & 0xFF;
            sum += b;
            line += QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
        }
        line += QByteArray::number((0x100 - (sum & 0xFF)) & 0xFF, 16).toUpper().rightJustified(2, '0') + "\r\n";
        file += line;
    }
    return file + ":00000001FF\r\n";
}

void BM_IxoFirmware64k(benchmark::State& state)
{
    const QByteArray file = fullImageFile();
    ixo::FirmwareImage image;
    ixo::FirmwareWindow window;
    image.setProgress(&window);
    int records = 0;
    for (auto _ : state) {
        if (image.read(file).rejected()) {
            state.SkipWithError("the image was rejected");
            return;
        }
        bool first = true;
        records = 0;
        for (QString r = image.GetNextRecord(first); !r.isEmpty(); r = image.GetNextRecord(first)) {
            first = false;
            ++records;
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["records"] = records;
}
BENCHMARK(BM_IxoFirmware64k)->Unit(benchmark::kMillisecond)->Repetitions(benchsummary::repetitions(5))->ReportAggregatesOnly(true);

// One record with its window update: the work between two answers of the device.
void BM_IxoFirmwareRecordStep(benchmark::State& state)
{
    const QByteArray file = fullImageFile();
    ixo::FirmwareImage image;
    ixo::FirmwareWindow window;
    image.setProgress(&window);
    image.read(file);
    bool first = true;
    for (auto _ : state) {
        QString r = image.GetNextRecord(first);
        first = false;
        if (r.isEmpty()) {
            first = true;
            r = image.GetNextRecord(first);
            first = false;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_IxoFirmwareRecordStep)->Unit(benchmark::kMicrosecond)->Repetitions(benchsummary::repetitions(5))->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchsummary::goal("BM_IxoFirmware64k", "< 1 s (1 % of the 92 s the line takes)");
    benchsummary::goal("BM_IxoFirmwareRecordStep", "< 1 ms (a record leaves every 22 ms)");
    return benchsummary::run(argc, argv);
}
