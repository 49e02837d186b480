// The program's start, beside a bare Qt Widgets window started the same way in the same run.
//
// Each repetition launches the bare window, the floor window (floorwindow.cpp: a splash, the
// mode chooser and a main window with menus and one line of text, none of the program's own
// work) and then the real program binary, each in a fresh process with the probe (shownprobe.cpp)
// preloaded, and measures the time from the launch to the first paint of its main window, the
// peak resident memory (VmHWM) and the minor page faults up to that moment. The probe
// answers the splash window and the device-mode chooser at once, so no waiting for a user is
// counted. The program runs on the platform of QT_QPA_PLATFORM (offscreen when unset) with its
// own home, settings, data, runtime and temporary folders. One start before the measured ones
// leaves the settings of a returning user in demo mode (the first start's choice); every
// measured start begins from them.
//
// KESTAVO_STARTUP_PROGRAM names another build's program to measure instead of this build's, so
// two builds can be compared on the same machine in turn.
//
// Figures printed:
//   BM_StartupMainWindow  launch to the frame shown (goal: < 250 ms), with the counters
//       program_MB (peak resident), bare_ms, bare_MB and floor_ms; its summary rows give the
//       medians with their ratio to the bare window, the floor window beside them, and the page
//       faults of each. The memory goal is the program's peak beyond the floor window's, in the
//       same run (<= 12 MB): some three quarters of the whole are the pages of Qt, the C++ and
//       font libraries and the fonts that any such window touches, which differ from machine to
//       machine; the program's own part is its heap, its code and the libraries only it uses.
//   what the first touch of a fresh page of memory costs on this machine (a page fault), so that
//       the faults can be read as time.
//   the libraries only an export needs (libzip and the libcrypto it brings) that the program had
//       mapped when its window showed, on any measured start (goal: none; they load at the first
//       export).

#include "bench/summary/benchsummary.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QSysInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRepetitions = 15;
constexpr int kShownTimeoutMs = 60000;

struct Start {
    double ms = 0;     // launch to the window painted
    double peakMB = 0; // VmHWM at that moment
    double minorFaults = 0; // minor page faults of the process up to that moment
    QStringList exportLibraries;  // the libraries only an export needs, mapped at that moment
};

struct Samples {
    std::vector<double> programMs, programMB, bareMs, bareMB, floorMs, floorMB;
    std::vector<double> programFaults, bareFaults, floorFaults;
    QStringList exportLibraries;
    std::vector<double> leftoverShownMs, leftoverGoneMs;
    int leftoversNotGone = 0;  // starts after which some of the folders were still there
};

Samples& samples()
{
    static Samples s;
    return s;
}

// The folders a start reads and writes, shared by every start of the run.
QTemporaryDir& runFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kestavo-startup-bench-XXXXXX"));
    return dir;
}

std::string folder(const char* name)
{
    const QString path = runFolder().filePath(QString::fromLatin1(name));
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path.toStdString();
}

std::vector<std::string> environmentFor(int probeFd, const char* window)
{
    static const char* const replaced[] = {"LD_PRELOAD=", "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                           "XDG_CACHE_HOME=", "XDG_RUNTIME_DIR=", "TMPDIR=",
                                           "KESTAVO_PROBE_FD=", "KESTAVO_PROBE_WINDOW="};
    std::vector<std::string> env;
    bool platformSet = false;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::any_of(std::begin(replaced), std::end(replaced),
                        [&](const char* p) { return entry.rfind(p, 0) == 0; }))
            continue;
        platformSet = platformSet || entry.rfind("QT_QPA_PLATFORM=", 0) == 0;
        env.push_back(entry);
    }
    if (!platformSet)
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("LD_PRELOAD=" KESTAVO_STARTUP_PROBE);
    env.push_back("HOME=" + folder("home"));
    env.push_back("XDG_CONFIG_HOME=" + folder("config"));
    env.push_back("XDG_DATA_HOME=" + folder("data"));
    env.push_back("XDG_CACHE_HOME=" + folder("cache"));
    env.push_back("XDG_RUNTIME_DIR=" + folder("runtime"));
    env.push_back("TMPDIR=" + folder("tmp"));
    env.push_back("KESTAVO_PROBE_FD=" + std::to_string(probeFd));
    env.push_back(std::string("KESTAVO_PROBE_WINDOW=") + window);
    return env;
}

// The libraries mapped in the process that only an export needs: the zip library and the crypto
// library it depends on.
QStringList exportLibrariesMapped(pid_t pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.lastIndexOf('/');
        const QByteArray file = slash < 0 ? QByteArray() : line.mid(slash + 1);
        const QString name = QString::fromLatin1(file);
        if ((name.startsWith(QLatin1String("libzip.so")) || name.startsWith(QLatin1String("libcrypto.so"))) &&
            !found.contains(name))
            found.append(name);
    }
    return found;
}

std::optional<double> peakResidentMB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            const QByteArrayList parts = line.simplified().split(' ');
            bool ok = false;
            const double kB = parts.size() >= 2 ? parts[1].toDouble(&ok) : 0;
            if (ok)
                return kB / 1024.0;
        }
    }
    return std::nullopt;
}

// Field 10 of /proc/<pid>/stat: the minor faults of the process so far.
std::optional<double> minorFaults(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces; the fields after it are plain.
    const qsizetype close = line.lastIndexOf(')');
    const QByteArrayList fields = line.mid(close + 2).split(' ');
    bool ok = false;
    const double faults = fields.size() > 7 ? fields[7].toDouble(&ok) : 0;
    return ok ? std::optional<double>(faults) : std::nullopt;
}

// Launches the binary, waits for the probe's line, takes the peak memory, runs `whileRunning` and
// ends the process. Empty when the window did not show; the reason is on stderr.
std::optional<Start> startOnce(const char* binary, const char* window, const std::function<void()>& whileRunning = {})
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        return std::nullopt;
    }
    // The child's end of the pipe is descriptor 3 there; nothing else is passed on.
    constexpr int childFd = 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
    const std::string log = runFolder().filePath(QStringLiteral("program.log")).toStdString();
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    std::vector<std::string> env = environmentFor(childFd, window);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = binary;
    char* argv[] = {program.data(), nullptr};

    pid_t pid = 0;
    const Clock::time_point launched = Clock::now();
    const int spawned = posix_spawn(&pid, binary, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "%s cannot be started: %s\n", binary, std::strerror(spawned));
        ::close(fds[0]);
        return std::nullopt;
    }

    std::optional<Start> result;
    char buffer[16] = {};
    pollfd p{fds[0], POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, kShownTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    const ssize_t got = ready > 0 ? ::read(fds[0], buffer, sizeof buffer - 1) : -1;
    const Clock::time_point shown = Clock::now();
    if (got > 0 && std::strncmp(buffer, "shown", 5) == 0) {
        const std::optional<double> mb = peakResidentMB(pid);
        const std::optional<double> faults = minorFaults(pid);
        if (mb && faults)
            result = Start{std::chrono::duration<double, std::milli>(shown - launched).count(), *mb, *faults,
                           exportLibrariesMapped(pid)};
        else
            std::fprintf(stderr, "%s: no VmHWM or page faults in /proc/%d\n", binary, int(pid));
        if (result && whileRunning)
            whileRunning();
    } else {
        std::fprintf(stderr, "%s did not show its window \"%s\" within %d s (its output: %s)\n", binary, window,
                     kShownTimeoutMs / 1000, log.c_str());
    }
    ::close(fds[0]);

    // The program writes its settings as they change, so nothing is lost by ending it here.
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return result;
}

const char* measuredProgram()
{
    static const std::string path = [] {
        const char* other = std::getenv("KESTAVO_STARTUP_PROGRAM");
        return std::string(other && *other ? other : KESTAVO_PROGRAM);
    }();
    return path.c_str();
}

constexpr int kLeftoverFolders = 2000;
constexpr int kLeftoversGoneTimeoutMs = 120000;

// The print folders in the start's temporary folder.
int printFoldersLeft()
{
    const std::string tmp = folder("tmp");
    DIR* list = ::opendir(tmp.c_str());
    if (!list)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(list))
        if (std::strncmp(entry->d_name, "kestavo-print-", 14) == 0)
            ++count;
    ::closedir(list);
    return count;
}

// `count` print folders in the start's temporary folder as killed runs leave them: private, with a
// lock file that names a process of this computer that has ended (in the form QLockFile writes),
// and a run's print files.
bool makeLeftoverPrintFolders(int count)
{
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    if (ended < 0 || ::waitpid(ended, nullptr, 0) != ended)
        return false;
    const QByteArray lock = QByteArray::number(ended) + "\nkestavo\n" + QSysInfo::machineHostName().toUtf8() + '\n'
                            + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
    const std::string tmp = folder("tmp");
    const auto put = [](const std::string& file, const QByteArray& bytes) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/kestavo-print-%06d", i);
        const std::string path = tmp + name;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (!put(path + "/.kestavo-print.lock", lock))
            return false;
        for (const char* file : {"/KestavoPrint.xml", "/KestavoPrint.htm", "/KestavoPrint.ini"})
            if (!put(path + file, QByteArray(2048, 'x')))
                return false;
    }
    return true;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_StartupMainWindow(benchmark::State& state)
{
    for (auto _ : state) {
        const std::optional<Start> bare = startOnce(KESTAVO_BARE_WINDOW, "bareWindow");
        const std::optional<Start> floor = startOnce(KESTAVO_FLOOR_WINDOW, "floorWindow");
        const std::optional<Start> program = startOnce(measuredProgram(), "frmMain");
        if (!bare || !floor || !program) {
            state.SkipWithError("a window did not show");
            return;
        }
        state.SetIterationTime(program->ms / 1000.0);
        state.counters["program_MB"] = program->peakMB;
        state.counters["bare_ms"] = bare->ms;
        state.counters["bare_MB"] = bare->peakMB;
        state.counters["floor_ms"] = floor->ms;
        Samples& s = samples();
        s.programMs.push_back(program->ms);
        s.programMB.push_back(program->peakMB);
        s.bareMs.push_back(bare->ms);
        s.bareMB.push_back(bare->peakMB);
        s.floorMs.push_back(floor->ms);
        s.floorMB.push_back(floor->peakMB);
        s.programFaults.push_back(program->minorFaults);
        s.bareFaults.push_back(bare->minorFaults);
        s.floorFaults.push_back(floor->minorFaults);
        for (const QString& library : program->exportLibraries)
            if (!s.exportLibraries.contains(library))
                s.exportLibraries.append(library);
    }
}
BENCHMARK(BM_StartupMainWindow)
    ->Iterations(benchsummary::iterations(1))
    ->Repetitions(benchsummary::repetitions(kRepetitions))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_StartupWithLeftoverPrintFolders(benchmark::State& state)
{
    const int folders = benchsummary::count(kLeftoverFolders, 200);
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = makeLeftoverPrintFolders(folders);
        // What the making wrote goes to the disk before the start, not during it.
        ::sync();
        state.ResumeTiming();
        if (!made) {
            state.SkipWithError("the print folders could not be made");
            return;
        }
        double goneMs = -1;
        const Clock::time_point launched = Clock::now();
        const std::optional<Start> program = startOnce(measuredProgram(), "frmMain", [&] {
            // The program runs on; the sweep ends with the last folder gone.
            while (printFoldersLeft() > 0 && Clock::now() - launched < std::chrono::milliseconds(kLeftoversGoneTimeoutMs))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (printFoldersLeft() == 0)
                goneMs = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
        });
        if (!program) {
            state.SkipWithError("the window did not show");
            return;
        }
        state.SetIterationTime(program->ms / 1000.0);
        Samples& s = samples();
        s.leftoverShownMs.push_back(program->ms);
        if (goneMs >= 0)
            s.leftoverGoneMs.push_back(goneMs);
        else
            ++s.leftoversNotGone;
        state.counters["gone_ms"] = goneMs;
    }
}
BENCHMARK(BM_StartupWithLeftoverPrintFolders)
    ->Iterations(benchsummary::iterations(1))
    ->Repetitions(benchsummary::repetitions(9))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Microseconds the first touch of a fresh page of memory takes here (the page fault it raises):
// the median of five rounds over 16 MiB. On a virtual machine this is many times what it is on
// bare hardware, and it prices every page a start touches.
double freshPageMicroseconds()
{
    constexpr size_t kPages = 4096;
    const size_t pageSize = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        void* memory = ::mmap(nullptr, kPages * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return 0;
        auto* bytes = static_cast<volatile char*>(memory);
        const Clock::time_point start = Clock::now();
        for (size_t page = 0; page < kPages; ++page)
            bytes[page * pageSize] = 1;
        rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kPages);
        ::munmap(memory, kPages * pageSize);
    }
    return median(rounds);
}

void addRows()
{
    const Samples& s = samples();
    if (s.programMs.empty())
        return;
    const double programMs = median(s.programMs), bareMs = median(s.bareMs), floorMs = median(s.floorMs);
    const double programMB = median(s.programMB), bareMB = median(s.bareMB), floorMB = median(s.floorMB);
    const double programFaults = median(s.programFaults), bareFaults = median(s.bareFaults),
                 floorFaults = median(s.floorFaults);
    const double pageUs = freshPageMicroseconds();
    const auto ratio = [](double a, double b) { return b > 0 ? benchsummary::number(a / b) : std::string("-"); };
    std::printf("\nmedians of %zu starts          program    bare window   ratio     floor window   ratio\n",
                s.programMs.size());
    std::printf("launch to main window shown  %7.0f ms  %7.0f ms   %sx  %7.0f ms   %sx\n", programMs, bareMs,
                ratio(programMs, bareMs).c_str(), floorMs, ratio(floorMs, bareMs).c_str());
    std::printf("peak resident (VmHWM)        %7.1f MB  %7.1f MB   %sx  %7.1f MB   %sx\n", programMB, bareMB,
                ratio(programMB, bareMB).c_str(), floorMB, ratio(floorMB, bareMB).c_str());
    std::printf("minor page faults            %7.0f     %7.0f      %sx  %7.0f      %sx\n", programFaults, bareFaults,
                ratio(programFaults, bareFaults).c_str(), floorFaults, ratio(floorFaults, bareFaults).c_str());
    std::printf("first touch of a fresh page: %.2f us (the program's faults beyond the bare window's: %.0f ms of it)\n",
                pageUs, (programFaults - bareFaults) * pageUs / 1000.0);
    benchsummary::row("Startup: launch to main window shown", benchsummary::number(programMs) + " ms",
                      "< 250 ms; " + ratio(programMs, bareMs) + "x bare window (" + benchsummary::number(bareMs) + " ms)");
    const std::string early =
        s.exportLibraries.isEmpty() ? std::string("none") : s.exportLibraries.join(QStringLiteral(", ")).toStdString();
    std::printf("export-only libraries mapped at start: %s\n", early.c_str());
    benchsummary::row("Startup: export-only libraries (libzip, libcrypto) mapped", early,
                      "none; loaded at the first export");
    benchsummary::row("Startup: peak resident memory", benchsummary::number(programMB) + " MB",
                      "yardstick; " + ratio(programMB, bareMB) + "x bare window (" + benchsummary::number(bareMB) +
                          " MB), floor window " + benchsummary::number(floorMB) + " MB");
    benchsummary::row("Startup: peak resident memory beyond the floor window's", benchsummary::number(programMB - floorMB) + " MB",
                      "<= 12 MB");
    benchsummary::row("Startup: floor window (splash, chooser, menus, one text) shown",
                      benchsummary::number(floorMs) + " ms",
                      "yardstick; " + ratio(floorMs, bareMs) + "x bare window, program " +
                          ratio(programMs, floorMs) + "x floor");
    if (!s.leftoverShownMs.empty()) {
        const double shown = median(s.leftoverShownMs);
        const std::string gone = s.leftoverGoneMs.empty() ? std::string("-") : benchsummary::number(median(s.leftoverGoneMs)) + " ms";
        std::printf("with %d print folders killed runs left: window shown %.0f ms (%sx the start without them), all "
                    "removed %s after the launch; starts after which some stayed: %d\n",
                    benchsummary::count(kLeftoverFolders, 200), shown, ratio(shown, programMs).c_str(), gone.c_str(),
                    s.leftoversNotGone);
        benchsummary::row("Startup with 2,000 print folders killed runs left: window shown", benchsummary::number(shown) + " ms",
                          "< 250 ms, <= 1.2x the start without them; " + ratio(shown, programMs) + "x");
        benchsummary::row("Startup with 2,000 print folders killed runs left: all removed", gone,
                          "yardstick; removed beside the window (" + std::to_string(s.leftoversNotGone) +
                              " starts left some)");
    }
    benchsummary::row("Startup: minor page faults to the window shown", benchsummary::number(programFaults),
                      "yardstick; bare window " + benchsummary::number(bareFaults) + ", floor window " +
                          benchsummary::number(floorFaults) + ", " + benchsummary::number(pageUs) +
                          " us per fresh page here");
}

} // namespace

int main(int argc, char** argv)
{
    if (!runFolder().isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(runFolder().errorString()));
        return 1;
    }
    // The first start of a new user, not measured: it leaves the settings every measured start
    // reads, and brings the program's files into the page cache as for the bare window.
    startOnce(KESTAVO_BARE_WINDOW, "bareWindow");
    startOnce(KESTAVO_FLOOR_WINDOW, "floorWindow");
    if (!startOnce(measuredProgram(), "frmMain"))
        return 1;
    return benchsummary::run(argc, argv, addRows);
}
