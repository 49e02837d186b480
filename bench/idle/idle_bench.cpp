// The whole program idle: demo mode connected, a trend recording running, both logs writing, the
// live-data page on screen, nobody at the keyboard.
//
// The benchmark starts itself as a child process that runs the program offscreen with its own
// settings, data and log folders, brings it into that state and lets it settle. Then, over a
// window without anything attached, the child measures its own processor time, its wake-ups
// (voluntary context switches of all its threads) and its resident memory; over a second window
// the benchmark attaches strace and counts the child's system calls and the look-ups of the
// local time zone file (/etc/localtime) that the C library makes on each local-time conversion
// when TZ is unset.
//
// Figures printed (medians over the repetitions):
//   processor time, percent of one core  (goal: <= 0.3 %)
//   wake-ups per second                  (goal: none; yardstick)
//   system calls per second              (goal: none; yardstick)
//   /etc/localtime look-ups per second   (goal: no more than the wake-ups: one conversion per tick)
//   resident memory growth over the run  (goal: flat)
//
// KESTAVO_IDLE_SECONDS sets the length of each window (default 20 s).

#include "app/device_window/tests/quietstart.h"
#include "app/device_window/frmdialog.h"
#include "app/device_window/logwindows.h"
#include "app/device_window/tests/logsbyhand.h"
#include "app/frame/basmain.h"
#include "app/frame/framestate.h"
#include "app/frame/frmmain.h"
#include "app/frame/programfolder.h"
#include "app/programstart.h"
#include "bench/summary/benchsummary.h"
#include "breaker_data/cdatalayer.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"
#include "main_control/marvent.h"
#include "platform/messageservice.h"
#include "testsupport/eventloop.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <unistd.h>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kRepetitions = 3;
constexpr int kSettleMs = 4000;

int windowSeconds()
{
    const char* text = std::getenv("KESTAVO_IDLE_SECONDS");
    const int s = text ? std::atoi(text) : 0;
    return s > 0 ? s : benchsummary::count(20, 2);
}

// Boxes are answered at once and told on stderr: an idle program shows none.
class Boxes : public MessageService {
protected:
    int showBox(const QString& prompt, int, const QString&) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(prompt));
        return vb::vbOK;
    }
};

// The sum of a field of /proc/self/task/*/status (the context switches of every thread).
double taskStatusSum(const char* field)
{
    double sum = 0;
    const QString tasksPath = QStringLiteral("/proc/%1/task").arg(::getpid());
    const QDir tasks(tasksPath);
    for (const QString& task : tasks.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        QFile status(tasksPath + QLatin1Char('/') + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field))
                sum += line.mid(qsizetype(std::strlen(field))).trimmed().toDouble();
    }
    return sum;
}

double residentKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return -1;
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop as the program's own does, for this long: asleep until the next event.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void selectItem(frmDialog* window, int index)
{
    auto* tree = window->mainControl()->findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
    QTreeWidgetItemIterator it(tree);
    for (int i = 0; i < index && *it; ++i)
        ++it;
    tree->setCurrentItem(*it);
}

// The child: the program brought into the idle state; prints "cpu", "wakeups" and "rss" lines
// for the first window, "trace" when the second window begins, and ends after it.
int child(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestavo"));
    Boxes boxes;
    MessageService::install(&boxes);
    QTemporaryDir dir;
    const QString logs = dir.filePath(QStringLiteral("logs"));
    QDir().mkpath(logs);
    setProgramFolder(QStringLiteral(KESTAVO_SOURCE_DATA_DIR));

    KestavoProgram program(devicewindowtest::quietStart(dir.filePath(QStringLiteral("lock")), 1));
    if (!program.Main()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    frmMainWindow* frame = program.frame();
    auto* window = dynamic_cast<frmDialog*>(frame->deviceWindow());
    if (!window || !frmMain().Demomode()) {
        std::fprintf(stderr, "no device window in demo mode\n");
        return 1;
    }
    testsupport::spin(200);
    frame->item(QStringLiteral("mnuConnect"))->trigger();
    if (!testsupport::waitUntil([&] {
            return frmMain().ProgramState() == 1 && window->dataLayer()->AktDaten().DatenVorhanden;
        })) {
        std::fprintf(stderr, "demo mode did not go online\n");
        return 1;
    }

    // Both logs into the child's folder, by hand; currents every second.
    devicewindowtest::startLogsByHand(*window, logs);
    // A trend recording from the trend page, then the live-data page on screen.
    selectItem(window, 7);
    auto* record = window->mainControl()->findChild<QPushButton*>(QStringLiteral("btnActivate"));
    if (!record || window->logEventFile().IsActive() != 1 || window->logCurrentFile().IsActive() != 1) {
        std::fprintf(stderr, "the logs or the trend recording did not start\n");
        return 1;
    }
    record->click();
    selectItem(window, 3);
    idle(kSettleMs);

    const int seconds = windowSeconds();
    const double cpu0 = cpuSeconds();
    const double wake0 = taskStatusSum("voluntary_ctxt_switches:");
    const double rss0 = residentKB();
    idle(seconds * 1000);
    const double cpu = cpuSeconds() - cpu0;
    const double wakeups = taskStatusSum("voluntary_ctxt_switches:") - wake0;
    std::printf("cpu %.6f\nwakeups %.1f\nrss %.0f %.0f\n", 100.0 * cpu / seconds, wakeups / seconds, rss0,
                residentKB());
    std::printf("trace\n");
    std::fflush(stdout);
    idle(seconds * 1000 + 3000);
    const double rss1 = residentKB();
    std::printf("rss_end %.0f\n", rss1);
    std::fflush(stdout);
    window->Disconnect();
    MessageService::install(nullptr);
    return 0;
}

struct Run {
    double cpuPercent = -1, wakeups = -1, syscalls = -1, localtime = -1, rssGrowthKB = 0;
};

// Counts the child's system calls (all threads) for `seconds` with strace attached.
bool traceCounts(qint64 pid, int seconds, Run& run)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("trace"));
    QProcess strace;
    strace.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), out,
                                            QStringLiteral("-p"), QString::number(pid)});
    if (!strace.waitForStarted(10000)) {
        std::fprintf(stderr, "strace did not start (scripts/install-deps installs it)\n");
        return false;
    }
    QThread::sleep(static_cast<unsigned long>(seconds));
    ::kill(pid_t(strace.processId()), SIGINT);
    strace.waitForFinished(10000);
    QFile trace(out);
    if (!trace.open(QIODevice::ReadOnly))
        return false;
    qint64 calls = 0, localtime = 0;
    for (const QByteArray& line : trace.readAll().split('\n')) {
        if (line.isEmpty() || line.contains("resumed>") || line.contains("+++") || line.contains("---"))
            continue;
        ++calls;
        if (line.contains("\"/etc/localtime\""))
            ++localtime;
    }
    run.syscalls = double(calls) / seconds;
    run.localtime = double(localtime) / seconds;
    return true;
}

Run runChild(const char* self)
{
    Run run;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QLatin1String(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QLatin1String(name), folder);
    }
    env.remove(QStringLiteral("TZ"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QString::fromLocal8Bit(self), {QStringLiteral("--child")});
    const int seconds = windowSeconds();
    QByteArray out;
    bool traced = false;
    QElapsedTimer deadline;
    deadline.start();
    while (p.state() != QProcess::NotRunning && deadline.elapsed() < 120000 + 3 * seconds * 1000) {
        p.waitForReadyRead(200);
        out += p.readAllStandardOutput();
        if (!traced && out.contains("trace\n")) {
            traced = true;
            if (!traceCounts(p.processId(), seconds, run))
                run.syscalls = run.localtime = -1;
        }
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    out += p.readAllStandardOutput();
    double rss0 = 0, rssEnd = 0;
    for (const QByteArray& line : out.split('\n')) {
        const QByteArrayList f = line.split(' ');
        if (f.size() == 2 && f[0] == "cpu")
            run.cpuPercent = f[1].toDouble();
        else if (f.size() == 2 && f[0] == "wakeups")
            run.wakeups = f[1].toDouble();
        else if (f.size() == 3 && f[0] == "rss")
            rss0 = f[1].toDouble();
        else if (f.size() == 2 && f[0] == "rss_end")
            rssEnd = f[1].toDouble();
    }
    run.rssGrowthKB = rssEnd > 0 && rss0 > 0 ? rssEnd - rss0 : -1;
    return run;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const char* g_self = nullptr;
std::vector<double> g_cpu, g_wakeups, g_syscalls, g_localtime, g_rss;

void BM_IdleDemoRecordingAndLogs(benchmark::State& state)
{
    for (auto _ : state) {
        const Run run = runChild(g_self);
        if (run.cpuPercent < 0 || run.syscalls < 0) {
            state.SkipWithError("the idle program did not run to the end");
            return;
        }
        g_cpu.push_back(run.cpuPercent);
        g_wakeups.push_back(run.wakeups);
        g_syscalls.push_back(run.syscalls);
        g_localtime.push_back(run.localtime);
        g_rss.push_back(run.rssGrowthKB);
    }
    state.counters["cpu_percent"] = median(g_cpu);
    state.counters["wakeups_per_s"] = median(g_wakeups);
    state.counters["syscalls_per_s"] = median(g_syscalls);
    state.counters["localtime_per_s"] = median(g_localtime);
}
BENCHMARK(BM_IdleDemoRecordingAndLogs)->Iterations(benchsummary::iterations(kRepetitions, 1))->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    g_self = argv[0];
    return benchsummary::run(argc, argv, [] {
        if (g_cpu.empty())
            return;
        const int seconds = windowSeconds();
        std::printf("idle over %d s windows: cpu %.3f %% of a core, %.1f wake-ups/s, %.1f system calls/s, "
                    "%.1f /etc/localtime look-ups/s, resident memory %+.0f kB over %d s\n",
                    seconds, median(g_cpu), median(g_wakeups), median(g_syscalls), median(g_localtime),
                    median(g_rss), 2 * seconds + 3);
        benchsummary::row("Idle (demo, recording, logs): CPU % of a core", benchsummary::number(median(g_cpu)),
                          "<= 0.3");
        benchsummary::row("Idle: wake-ups per second", benchsummary::number(median(g_wakeups)), "yardstick");
        benchsummary::row("Idle: system calls per second", benchsummary::number(median(g_syscalls)), "yardstick");
        benchsummary::row("Idle: /etc/localtime look-ups per second", benchsummary::number(median(g_localtime)),
                          "<= wake-ups per second (one per tick)");
        benchsummary::row("Idle: resident memory growth kB over the run", benchsummary::number(median(g_rss)),
                          "flat");
    });
}
