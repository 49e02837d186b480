// The print preview of a project as the print preview command makes it: the stylesheet prepared
// for the language, the project transformed into the page, the page taken by the page printer and
// its preview dialog shown with every page painted. The page reaches the page printer as the
// print command's file holds it (UTF-16 with a byte-order mark).
//
// Each repetition starts fresh processes of this program (so "first" is a process's first
// preview), each painting a main window first and then making five previews in a row:
//   - "prepared": the process first prepares printing as the main window does once it has been
//     painted (PagePrinter::PreparePrinting and project::PreparePrintPage), then, after its
//     events have run, makes the previews;
//   - "unprepared": the previews without that preparation.
//
// Figures printed (medians over the repetitions):
//   first preview, prepared          and its ratio to a later one (goal: <= 1.5)
//   first preview, unprepared        (goal: none; what the preparation saves)
//   later preview                    the median of previews 2 to 5 (goal: none)
//   memory the preparation adds      resident and anonymous (goal: small)
//   minor page faults of the first (prepared) and of a later preview (yardstick: fresh pages)
//   later preview of a project with the longest comment (lines of 80 characters), of ordinary
//   letters and of characters no installed font draws, and the ratio of the two (goal: <= 1.5),
//   in wall time and in processor time

#include "app/frame/pageprinter.h"
#include "app/project/printpage.h"
#include "app/project/projecttext.h"
#include "interfaces/projectfiles.h"
#include "bench/print_preview/printpagesample.h"
#include "bench/summary/benchsummary.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTreeWidget>
#include <QFile>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <ctime>
#include <sys/resource.h>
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

// A field of /proc/self/status in kB (VmRSS, VmHWM), or -1.
double statusKB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            const QByteArrayList parts = line.simplified().split(' ');
            bool ok = false;
            const double kB = parts.size() >= 2 ? parts[1].toDouble(&ok) : 0;
            return ok ? kB : -1;
        }
    }
    return -1;
}

// The minor page faults of this process so far (the first touches of fresh pages among them).
double minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

// Up to 500 characters that no font installed on this machine draws, asked of the font
// configuration: CJK ideographs where no font has them, else Yi syllables, else characters of
// the private use area. A machine with a CJK font draws the ideographs with that font, and a page
// of them measures the font, not the characters no font draws.
std::vector<char16_t> undrawnCharacters()
{
    std::vector<char16_t> found;
    for (const auto& [first, last] : {std::pair{0x4e00, 0x9fff}, std::pair{0xa000, 0xa48c}, std::pair{0xe000, 0xf8ff}})
        for (int c = first; c <= last && found.size() < 500; ++c)
            if (!anyFontDraws(char32_t(c)))
                found.push_back(char16_t(c));
    return found;
}

// The sample project; for a comment kind other than "none" with the longest user information
// in lines of 80 characters: "ordinary" of Latin letters, "missing" of characters no installed
// font draws (undrawnCharacters).
QByteArray projectFor(const char* comment)
{
    QByteArray bytes = printbench::sampleProject();
    if (std::strcmp(comment, "none") == 0)
        return bytes;
    const bool missing = std::strcmp(comment, "missing") == 0;
    const std::vector<char16_t> undrawn = missing ? undrawnCharacters() : std::vector<char16_t>{};
    if (missing && undrawn.empty())
        return QByteArray();
    QString info;
    for (int i = 0; info.size() < kMaxUserInformation; ++i) {
        if (i % 80 == 79)
            info += QLatin1Char('\n');
        else
            info += missing ? QChar(undrawn[std::size_t(i) % undrawn.size()]) : QChar(char16_t('a' + i % 26));
    }
    info.truncate(kMaxUserInformation);
    bytes.replace("Benutzerinformation=\"checked\"",
                  ("Benutzerinformation=\"" + project::XmlAttr(info) + "\"").toUtf8());
    return bytes;
}

// The processor time this process has used so far, in milliseconds (all its threads).
double cpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One preview from the project file; its time in milliseconds, or a negative value on failure.
double previewOnce(const QString& folder, const QByteArray& project)
{
    QElapsedTimer timer;
    timer.start();
    const std::optional<QString> page = printbench::printPage(project);
    if (!page)
        return -1;
    PagePrinter printer;
    printer.setPage(printbench::pageFile(*page), folder);
    printer.PreviewPage();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The child process: prints "prep_kb <resident memory the preparation added>" (prepared only),
// then one line "ms <t> faults <minor faults>" per preview.
int child(int argc, char** argv, bool prepare, const char* comment)
{
    const QByteArray project = projectFor(comment);
    if (project.isEmpty()) {
        std::fprintf(stderr, "every character tried is drawn by a font installed here\n");
        return 1;
    }
    QApplication app(argc, argv);
    PreviewCloser closer;
    app.installEventFilter(&closer);
    QTemporaryDir folder;
    if (prepare) {
        QApplication::processEvents();
        const double before = statusKB("VmRSS:");
        const double anonBefore = statusKB("RssAnon:");
        PagePrinter::PreparePrinting();
        project::PreparePrintPage();
        QApplication::processEvents();
        std::printf("prep_kb %.0f\n", statusKB("VmRSS:") - before);
        std::printf("prep_anon_kb %.0f\n", statusKB("RssAnon:") - anonBefore);
    }
    for (int i = 0; i < kPreviews; ++i) {
        const double faults = minorFaults();
        const double cpu = cpuMs();
        const double ms = previewOnce(folder.path(), project);
        if (ms < 0)
            return 1;
        std::printf("ms %.3f faults %.0f cpu %.3f\n", ms, minorFaults() - faults, cpuMs() - cpu);
    }
    return 0;
}

struct ChildRun {
    std::vector<double> ms, faults, cpuMs;
    std::optional<double> prepKB;
    double prepAnonKB = 0;
};

ChildRun runChild(const char* self, bool prepare, const char* comment = "none")
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QString::fromLocal8Bit(self), {QStringLiteral("--child"), prepare ? QStringLiteral("prepared")
                                                                             : QStringLiteral("unprepared"),
                                                    QString::fromLatin1(comment)});
    ChildRun run;
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return run;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QByteArrayList fields = line.split(' ');
        if (fields.size() == 6 && fields[0] == "ms" && fields[2] == "faults" && fields[4] == "cpu") {
            run.ms.push_back(fields[1].toDouble());
            run.faults.push_back(fields[3].toDouble());
            run.cpuMs.push_back(fields[5].toDouble());
        } else if (fields.size() == 2 && fields[0] == "prep_kb") {
            run.prepKB = fields[1].toDouble();
        } else if (fields.size() == 2 && fields[0] == "prep_anon_kb") {
            run.prepAnonKB = fields[1].toDouble();
        }
    }
    return run;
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
std::vector<double> g_firstPreparedFaults, g_laterFaults, g_prepMB, g_prepAnonMB;

void BM_FirstPrintPreview(benchmark::State& state)
{
    for (auto _ : state) {
        for (bool prepare : {true, false}) {
            const ChildRun run = runChild(g_self, prepare);
            const std::vector<double>& ms = run.ms;
            if (ms.size() != kPreviews || (prepare && !run.prepKB)) {
                state.SkipWithError("the preview process failed");
                return;
            }
            (prepare ? g_firstPrepared : g_firstUnprepared).push_back(ms[0]);
            g_later.insert(g_later.end(), ms.begin() + 1, ms.end());
            g_laterFaults.insert(g_laterFaults.end(), run.faults.begin() + 1, run.faults.end());
            if (prepare) {
                g_firstPreparedFaults.push_back(run.faults[0]);
                g_prepMB.push_back(*run.prepKB / 1024.0);
                g_prepAnonMB.push_back(run.prepAnonKB / 1024.0);
            }
        }
    }
    state.counters["first_prepared_ms"] = median(g_firstPrepared);
    state.counters["first_unprepared_ms"] = median(g_firstUnprepared);
    state.counters["later_ms"] = median(g_later);
}
BENCHMARK(BM_FirstPrintPreview)->Iterations(benchsummary::iterations(kRepetitions, 1))->Unit(benchmark::kMillisecond);

std::vector<double> g_ordinaryComment, g_missingComment, g_ordinaryCommentCpu, g_missingCommentCpu;

// The later previews of a project with the longest comment, of ordinary letters and of characters
// no installed font draws, the two in turns.
void BM_PrintPreviewComment(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char* comment : {"ordinary", "missing"}) {
            const ChildRun run = runChild(g_self, true, comment);
            if (run.ms.size() != kPreviews) {
                state.SkipWithError("the preview process failed");
                return;
            }
            std::vector<double>& into = std::strcmp(comment, "missing") == 0 ? g_missingComment : g_ordinaryComment;
            into.insert(into.end(), run.ms.begin() + 1, run.ms.end());
            std::vector<double>& cpuInto =
                std::strcmp(comment, "missing") == 0 ? g_missingCommentCpu : g_ordinaryCommentCpu;
            cpuInto.insert(cpuInto.end(), run.cpuMs.begin() + 1, run.cpuMs.end());
        }
    }
    state.counters["ordinary_ms"] = median(g_ordinaryComment);
    state.counters["missing_ms"] = median(g_missingComment);
}
BENCHMARK(BM_PrintPreviewComment)->Iterations(benchsummary::iterations(kRepetitions, 1))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv, std::strcmp(argv[2], "prepared") == 0, argc >= 4 ? argv[3] : "none");
    g_self = argv[0];
    return benchsummary::run(argc, argv, [] {
        const double first = median(g_firstPrepared);
        const double unprepared = median(g_firstUnprepared);
        const double later = median(g_later);
        const double ordinary = median(g_ordinaryComment);
        const double missing = median(g_missingComment);
        if (ordinary > 0) {
            std::printf("later preview with the longest comment: ordinary %.1f ms, characters no font draws %.1f ms: "
                        "ratio %.2f\n",
                        ordinary, missing, missing / ordinary);
            benchsummary::row("Print preview, longest comment: ordinary / characters no font draws ms",
                              benchsummary::number(ordinary) + " / " + benchsummary::number(missing), "");
            benchsummary::row("Print preview, longest comment: characters no font draws / ordinary",
                              benchsummary::number(missing / ordinary), "<= 1.5");
            // Processor time: what the wall time shows less clearly on a busy machine.
            const double ordinaryCpu = median(g_ordinaryCommentCpu);
            const double missingCpu = median(g_missingCommentCpu);
            std::printf("  processor time: ordinary %.1f ms, characters no font draws %.1f ms: ratio %.2f\n",
                        ordinaryCpu, missingCpu, ordinaryCpu > 0 ? missingCpu / ordinaryCpu : 0.0);
            benchsummary::row("Print preview, longest comment: characters no font draws / ordinary, processor time",
                              benchsummary::number(ordinaryCpu > 0 ? missingCpu / ordinaryCpu : 0.0), "<= 1.5");
        }
        if (later <= 0)
            return;
        std::printf("first preview %.1f ms (unprepared %.1f ms), later %.1f ms: ratio %.2f (unprepared %.2f)\n", first,
                    unprepared, later, first / later, unprepared / later);
        benchsummary::row("Print preview: first (prepared) ms", benchsummary::number(first), "");
        benchsummary::row("Print preview: first (unprepared) ms", benchsummary::number(unprepared), "");
        benchsummary::row("Print preview: later ms", benchsummary::number(later), "");
        benchsummary::row("Print preview: first / later", benchsummary::number(first / later), "<= 1.5");
        const double prepMB = median(g_prepMB);
        const double prepAnonMB = median(g_prepAnonMB);
        std::printf("the preparation added %.1f MB resident (%.1f MB of it anonymous); minor faults: first preview "
                    "(prepared) %.0f, later %.0f\n",
                    prepMB, prepAnonMB, median(g_firstPreparedFaults), median(g_laterFaults));
        benchsummary::row("Print preview: memory the preparation adds, resident (anonymous)",
                          benchsummary::number(prepMB) + " (" + benchsummary::number(prepAnonMB) + ") MB",
                          "small: the printer support's libraries and fonts, the heap the first preview needs");
        benchsummary::row("Print preview: minor page faults, first (prepared) / later",
                          benchsummary::number(median(g_firstPreparedFaults)) + " / " +
                              benchsummary::number(median(g_laterFaults)),
                          "yardstick");
    });
}
