// The print page of a project with the longest user information a project keeps: the stylesheet
// prepared for the language, the project transformed into the page. Two comments of that length:
// every character a line break (the most lines there can be) and lines of 80 characters.
//
// Figures printed:
//   BM_PrintPageLongestComment/0   time per page, one empty line per character (goal: < 500 ms)
//   BM_PrintPageLongestComment/80  time per page, lines of 80 characters (goal: < 500 ms)
//   peak memory of the first page  growth of the process's peak resident size (goal: < 48 MB)

#include "app/project/projecttext.h"
#include "bench/print_preview/printpagesample.h"
#include "bench/summary/benchsummary.h"
#include "interfaces/projectfiles.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The sample breaker project with the user information replaced by `info`, as the file holds it.
QByteArray projectWith(const QString& info)
{
    QByteArray bytes = printbench::sampleProject();
    bytes.replace("Benutzerinformation=\"checked\"", ("Benutzerinformation=\"" + project::XmlAttr(info) + "\"").toUtf8());
    return bytes;
}

// The longest user information: lines of `width` characters joined by LF (as the comment page
// gives them), or only line breaks for width 0.
QString longestInformation(int width)
{
    QString info;
    info.reserve(kMaxUserInformation);
    while (info.size() < kMaxUserInformation) {
        if (width > 0 && !info.isEmpty())
            info += QLatin1Char('\n');
        info += width > 0 ? QString(width, QLatin1Char('w')) : QStringLiteral("\n");
    }
    info.truncate(kMaxUserInformation);
    return info;
}

// The page of the project; its length in characters, or -1 on failure.
qsizetype page(const QByteArray& projectBytes)
{
    const std::optional<QString> page = printbench::printPage(projectBytes);
    return page ? page->size() : -1;
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double g_firstPageMiB = -1;

void BM_PrintPageLongestComment(benchmark::State& state)
{
    const QByteArray bytes = projectWith(longestInformation(int(state.range(0))));
    for (auto _ : state) {
        if (page(bytes) < kMaxUserInformation / 2) {
            state.SkipWithError("no page, or a page without the comment");
            return;
        }
    }
}
BENCHMARK(BM_PrintPageLongestComment)->Arg(0)->Arg(80)->Unit(benchmark::kMillisecond)->Repetitions(benchsummary::repetitions(5))->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The first page of the process, before anything else has raised its peak.
    const QByteArray lines = projectWith(longestInformation(0));
    const long before = peakKiB();
    if (page(lines) < 0) {
        std::fprintf(stderr, "the page of the longest comment was not made\n");
        return 1;
    }
    g_firstPageMiB = double(peakKiB() - before) / 1024;
    std::printf("peak memory of the first page: %.1f MB more\n", g_firstPageMiB);
    benchsummary::goal("BM_PrintPageLongestComment/0", "< 500 ms");
    benchsummary::goal("BM_PrintPageLongestComment/80", "< 500 ms");
    return benchsummary::run(argc, argv, [] {
        benchsummary::row("Print page, longest comment: peak memory MB", benchsummary::number(g_firstPageMiB), "< 48");
    });
}
