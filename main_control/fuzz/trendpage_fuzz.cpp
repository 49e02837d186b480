// Fuzzes the trend page's handling of trend files: the page loads the trend file beside a project
// (the "_trnd" name first, then ".trnd") into its chart, sets the window and value range from
// what was read and stores its settings, then writes the trend file again. The first input byte
// chooses the file name (bit 0), the shared time column (bit 1) and which of the five curves are
// shown (bits 2-6); the rest is the file.

#include "main_control/marvent.h"
#include "platform/registry.h"
#include "testsupport/messagerecorder.h"
#include "trend_chart/trendchart.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

Marvent& page()
{
    static Marvent* control = new Marvent;  // lives for the whole run
    return *control;
}

} // namespace

// The font library keeps allocations of its caches out of reach on purpose; the chart's drawing
// reaches it. Leaks from it are not the page's leaks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "main_control_trendpage_fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    if (!folder().isValid())
        return 1;
    const QDir dir(folder().path());
    RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("classes.ini")), dir.filePath(QStringLiteral("user.ini")),
                                       dir.filePath(QStringLiteral("machine.ini")));
    return page().findChild<Trend*>(QStringLiteral("Trend1")) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    const QDir dir(folder().path());
    const QString project = dir.filePath(QStringLiteral("plant.xml"));
    const QString trend = (choice & 1) ? project + QStringLiteral("_trnd") : dir.filePath(QStringLiteral("plant.trnd"));
    {
        QFile f(trend);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    Trend* chart = page().findChild<Trend*>(QStringLiteral("Trend1"));
    chart->setIdenticalXData(choice & 2);
    for (int c = 0; c < 5; ++c)
        chart->setCurveVisible(c, choice & (4 << c));
    {
        testsupport::MessageRecorder boxes;
        page().LoadTrend(project);
        page().SaveTrend(project);
    }
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(f));
    return 0;
}
