// The device window online with the simulated trip unit paced like the real line (19200 baud,
// 11 bits per character), the trend page on screen holding a week of one-second points on all
// five curves.
//
// Figures printed:
//   BM_AnswerDelayWhileOnline  per byte, the time from the simulator writing it to reading the
//       answer, over whole cycles while the window polls, the pages refresh and the chart
//       repaints: reply_max_us (goal: no answer later than 5 ms) and reply_p99_us
//   BM_PollTick  one poll step (DataPolling: evaluation of the received cycle, the pages'
//       refresh, the send step every second tick) as the poll timer runs it (goal: < 1 ms)
//   BM_PollTickWithoutPages  the same step with the main control unbound: the window's and the
//       data layer's own share

#include "app/device_window/frmdialog.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/frame/programfolder.h"
#include "interfaces/resourcetext.h"
#include "bench/summary/benchsummary.h"
#include "breaker_data/cdatalayer.h"
#include "interfaces/framewindow.h"
#include "main_control/marvent.h"
#include "platform/messageservice.h"
#include "platform/registry.h"
#include "platform/serialport.h"
#include "testsupport/eventloop.h"
#include "testsupport/simtripunit.h"
#include "trend_chart/trendchart.h"
#include "trend_chart/trendrecording.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kPort = 5;

class Texts : public IResourceText {
public:
    QString GetResourceText(const QString& object, int number) override
    {
        if (object == QLatin1String("Filename") && number == 11)
            return QStringLiteral("KyrDevInfo.xml");
        if (object == QLatin1String("Filename") && number == 17)
            return QStringLiteral("1.0");
        return QString::number(number);
    }
    void LoadData(const QString&) override {}
    int GetSupportedLanguages() override { return 1; }
    QString GetLanguageName(int) override { return QStringLiteral("English"); }
    QString GetLanguageID(int) override { return QStringLiteral("1033"); }
    void SelectLanguage2(const QString&) override {}
};

class Frame : public IFrameWindow {
public:
    void StatusUpdate(qint32, const QString&) override {}
    void Config_Menu() override {}
    void SetMainCaption(bool, const QString&) override {}
    void setSaveEnabled(bool) override {}
    QString HelpFile() const override { return QString(); }
    QString FirmwareFolder() const override { return QString(); }
    QWidget* frameWidget() override { return nullptr; }
};

// Boxes are answered at once; the benchmark counts them.
class Boxes : public MessageService {
public:
    int count = 0;

protected:
    int showBox(const QString& prompt, int, const QString&) override
    {
        ++count;
        std::fprintf(stderr, "box: %s\n", qPrintable(prompt));
        return vb::vbOK;
    }
};

// The window online against the paced simulated trip unit, the trend page showing a week.
struct Setup {
    QTemporaryDir dir;
    Texts texts;
    Frame frame;
    Boxes boxes;
    testsupport::SimTripUnit sim;
    std::unique_ptr<frmDialog> window;
    bool online = false;

    Setup()
    {
        MessageService::install(&boxes);
        RegistryStore::instance().setFiles(dir.filePath(QStringLiteral("c.ini")), dir.filePath(QStringLiteral("u.ini")),
                                           dir.filePath(QStringLiteral("m.ini")));
        frmMain().setREGISTRY_SUBKEY(QStringLiteral("Software\\Kestavo\\Bench"));
        frmMain().setobKyrResText(&texts);
        frmMain().setDeviceMode(1);
        setProgramFolder(QStringLiteral(KESTAVO_SOURCE_DATA_DIR));

        sim.setPaced(true);
        sim.setIdentification(0x123456, 0x02, 0x08, 0x49, 0x00, 0x00);
        sim.setSettings({8, 1, 2, 3, 4, 0, 0, 1});
        sim.setCurrents(50, 52, 48, 0, 0);
        sim.start();
        PortTable::instance().setPath(kPort, sim.devicePath());
        frmMain().setComPort(kPort);

        window = std::make_unique<frmDialog>(frame);
        window->resize(1280, 900);
        window->Form_Load();
        window->show();
        showWeekOfTrends();
        window->Connect();
        online = testsupport::waitUntil(
            [&] { return frmMain().ProgramState() == 1 && window->dataLayer()->AktDaten().DatenVorhanden; });
        testsupport::spin(1000);
    }

    ~Setup()
    {
        window->Disconnect();
        testsupport::spin(100);
        window->Form_Unload();
        window.reset();
        MessageService::install(nullptr);
    }

    void showWeekOfTrends()
    {
        auto* tree = window->mainControl()->findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
        QTreeWidgetItemIterator it(tree);
        for (int i = 0; i < 7 && *it; ++i)
            ++it;
        tree->setCurrentItem(*it);
        Trend* chart = window->mainControl()->findChild<Trend*>(QStringLiteral("Trend1"));
        if (!chart)
            return;
        const double t0 = Trend::TimeValue(2026, 3, 2, 0, 0, 0);
        constexpr int kWeek = 7 * 86400;
        // Appended to the recording the chart draws, as the recorder appends; the chart told after
        // each sample, as the trend page tells it.
        trendchart::TrendRecording& recording = *chart->recording();
        for (int i = 0; i < kWeek; ++i) {
            const auto ms = static_cast<int64_t>(std::llround((t0 + i / 86400.0) * 86'400'000.0));
            for (int c = 0; c < Trend::kCurveCount; ++c)
                recording.append(c, ms, 60 + 25 * std::sin(i / 5000.0 + c) + (i * 7 + c * 13) % 10);
            chart->RecordingGrew();
        }
        chart->update();
    }
};

Setup& setup()
{
    static Setup* s = new Setup;
    return *s;
}

double replyMaxUs = -1;
double replyP99Us = -1;

void BM_AnswerDelayWhileOnline(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.online) {
        state.SkipWithError("the window did not go online");
        return;
    }
    s.sim.setRecordRoundTrips(true);
    s.sim.clearRoundTrips();
    int cycles = 0;
    const auto conn = QObject::connect(&s.sim, &testsupport::SimTripUnit::cycleCompleted, [&] { ++cycles; });
    for (auto _ : state) {
        const int target = cycles + 1;
        if (!testsupport::waitUntil([&] { return cycles >= target; })) {
            state.SkipWithError("cycle did not complete");
            break;
        }
    }
    QObject::disconnect(conn);
    s.sim.setRecordRoundTrips(false);
    QList<qint64> rtt = s.sim.roundTripsNs();
    if (rtt.isEmpty())
        return;
    std::sort(rtt.begin(), rtt.end());
    replyMaxUs = double(rtt.back()) / 1000.0;
    replyP99Us = double(rtt[rtt.size() * 99 / 100]) / 1000.0;
    state.counters["reply_p50_us"] = double(rtt[rtt.size() / 2]) / 1000.0;
    state.counters["reply_p99_us"] = replyP99Us;
    state.counters["reply_max_us"] = replyMaxUs;
    std::printf("answer delay over %zu bytes: p50 %.0f us, p99 %.0f us, max %.0f us (goal: max < 5000 us)\n", static_cast<size_t>(rtt.size()),
                double(rtt[rtt.size() / 2]) / 1000.0, replyP99Us, replyMaxUs);
}

void BM_PollTick(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.online) {
        state.SkipWithError("the window did not go online");
        return;
    }
    // The timer's ticks stay out of the way; each measured tick follows a received cycle.
    s.window->pollTimer().stop();
    int cycles = 0;
    const auto conn = QObject::connect(&s.sim, &testsupport::SimTripUnit::cycleCompleted, [&] { ++cycles; });
    QElapsedTimer clock;
    for (auto _ : state) {
        const int target = cycles + 1;
        testsupport::waitUntil([&] { return cycles >= target; });
        clock.start();
        s.window->DataPolling();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    QObject::disconnect(conn);
    s.window->pollTimer().start();
}

BENCHMARK(BM_AnswerDelayWhileOnline)->Iterations(benchsummary::iterations(40))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollTick)->Iterations(benchsummary::iterations(40))->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same step with the main control unbound from the data layer: the window's and the data
// layer's own share, without the pages' refresh.
void BM_PollTickWithoutPages(benchmark::State& state)
{
    Setup& s = setup();
    s.window->mainControl()->setpDataLayer(nullptr);
    BM_PollTick(state);
    s.window->mainControl()->setpDataLayer(s.window->dataLayer());
}
BENCHMARK(BM_PollTickWithoutPages)->Iterations(benchsummary::iterations(40))->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchsummary::goal("BM_PollTick", "< 1 ms");
    benchsummary::goal("BM_PollTickWithoutPages", "< 1 ms");
    return benchsummary::run(argc, argv, [] {
        if (replyMaxUs < 0)
            return;
        benchsummary::row("device_window: answer delay max (online, week of trends)", benchsummary::number(replyMaxUs) + " us",
                          "< 5000 us");
        benchsummary::row("device_window: answer delay p99", benchsummary::number(replyP99Us) + " us", "");
    });
}
