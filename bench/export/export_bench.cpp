// The workbook layer on workbooks built to exhaust it: a small file whose worksheet unpacks to
// 250 MB of empty rows must be refused within a few seconds and under 200 MB, and the largest
// worksheet the layer takes must be written within the same bounds. Each run goes in a child
// process of its own, so its peak memory is its own.

#include "bench/summary/benchsummary.h"
#include "export/xlsxworkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

namespace {

// Each of the five package parts starts with this XML declaration.
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Namespaces spliced into the workbook and worksheet elements and into the relationship types
// below.
const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A one-sheet workbook ("Frame 3") with this worksheet body inside sheetData.
bool writeWorkbook(const QString& path, const QByteArray& rows)
{
    // The smallest package the layer opens: content types, a root relationship to the workbook,
    // the workbook naming the sheet with id rId1, the workbook's relationship mapping rId1 to
    // sheet1.xml, and the worksheet itself.
    const std::vector<std::pair<const char*, QByteArray>> parts = {
        {"[Content_Types].xml",
         kDecl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                 "<Override PartName=\"/xl/workbook.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                 "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
        {"_rels/.rels", kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\"" + kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                "</Relationships>"},
        {"xl/workbook.xml", kDecl + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>"
                                    "<sheet name=\"Frame 3\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                 "</Relationships>"},
        {"xl/worksheets/sheet1.xml", kDecl + "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + rows +
                                         "</sheetData></worksheet>"},
    };
    int code = 0;
    // ZIP_TRUNCATE replaces any earlier file at the path, so a rerun starts from an empty archive.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return false;
    for (const auto& [name, data] : parts) {
        // With freep 0 the source neither copies nor frees the bytes; libzip reads them at
        // zip_close, so parts has to stay alive until then, which it does as a local of this
        // function.
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        // A null source short-circuits to -1, so the failure branch below handles both errors.
        const zip_int64_t index = src ? zip_file_add(z, name, src, 0) : -1;
        // Deflate at level 9 on every entry is what shrinks 250 MB of identical "<row/>" into a
        // file of a few hundred kilobytes.
        if (index < 0 || zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0) {
            zip_source_free(src);
            // zip_discard writes nothing, so a failed build leaves no half-written archive.
            zip_discard(z);
            return false;
        }
    }
    // Compression and writing happen here, so the result is only known after zip_close.
    return zip_close(z) == 0;
}

// Overwrites the unpacked size the package states for an entry (local and central header).
bool forgeStatedSize(const QString& path, const QByteArray& name, quint32 size)
{
    // The whole archive is read into memory, which stays small because only the packed file is
    // loaded.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    // Little-endian 16-bit field; e.g. bytes 0x18 0x00 give 24, the length of
    // "xl/worksheets/sheet1.xml".
    const auto u16 = [&](qsizetype at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
    int patched = 0;
    // The i + 46 bound keeps every fixed header field inside the array; mid() returns a short
    // array near the end, so a name comparison there just fails.
    for (qsizetype i = 0; (i = bytes.indexOf("PK", i)) >= 0 && i + 46 <= bytes.size(); ++i) {
        qsizetype at = -1;
        // Local header: name length at offset 26, name at 30, unpacked size at 22; central header:
        // name length at 28, name at 46, unpacked size at 24. Checking both length and name keeps
        // a chance "PK" inside compressed data from matching.
        if (bytes.mid(i, 4) == QByteArray("PK\x03\x04", 4) && u16(i + 26) == name.size() && bytes.mid(i + 30, name.size()) == name)
            at = i + 22;
        else if (bytes.mid(i, 4) == QByteArray("PK\x01\x02", 4) && u16(i + 28) == name.size() && bytes.mid(i + 46, name.size()) == name)
            at = i + 24;
        if (at < 0)
            continue;
        // Stored little-endian; e.g. 15 MB = 15728640 = 0x00F00000 gives bytes 00 00 F0 00.
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = char((size >> (8 * k)) & 0xFF);
        ++patched;
    }
    // One entry has one local and one central header, so exactly two patches are required; the
    // length is unchanged, so rewriting from offset 0 overwrites the file in place.
    return patched == 2 && f.seek(0) && f.write(bytes) == bytes.size();
}

// Runs `work` in a child process; its wall time, processor time and peak resident memory.
struct ChildRun {
    // True only when the child exited normally with status 0.
    bool ok = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMb = 0;
};

template <typename F>
ChildRun inChild(F work)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    // _exit skips atexit handlers and static destructors, so the child never removes the shared
    // temporary folder it inherited.
    if (pid == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    // wait4 blocks until this child ends and fills usage with that child's resources alone, not
    // the parent's.
    const pid_t waited = ::wait4(pid, &status, 0, &usage);
    ChildRun run;
    // Wall time includes the fork and the wait, not just the work.
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // User plus system time; e.g. 1 s 700000 µs user and 0 s 500000 µs system give 1 + 1.2 = 2.2
    // s.
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // On Linux ru_maxrss is in kilobytes, so 204800 becomes 200 MB.
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    return run;
}

QTemporaryDir& folder()
{
    // One folder for the whole process, so workbooks built by one benchmark are reused by its
    // repetitions.
    static QTemporaryDir dir;
    return dir;
}

// Built in a child too, so this process never holds the unpacked worksheet. A stated size above
// zero is forged into the worksheet's headers.
QString workbook(const char* name, long long rowCount, bool bomb, quint32 statedSize = 0)
{
    const QString path = folder().filePath(QString::fromLatin1(name));
    // Built once: a later call with the same name returns the existing file whatever the other
    // arguments.
    if (QFileInfo::exists(path))
        return path;
    inChild([&] {
        QByteArray rows;
        if (bomb) {
            // 250 * 1024 * 1024 / 6 = 43690666 rows of six bytes each, about 250 MB unpacked.
            rows = QByteArray("<row/>").repeated(qsizetype(rowCount));
        } else {
            // For r = 3 this appends <row r="3"><c r="A3"><v>3</v></c></row>.
            for (long long r = 1; r <= rowCount; ++r)
                rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                        QByteArray::number(r) + "</v></c></row>";
        }
        // The forged size is written only after zip_close has produced the finished archive.
        return writeWorkbook(path, rows) &&
               (statedSize == 0 || forgeStatedSize(path, "xl/worksheets/sheet1.xml", statedSize));
    });
    return path;
}

// Aggregated over repetitions: the largest memory and processor time seen, and ok only if every
// run succeeded.
struct Peak {
    double mb = 0;
    double cpu = 0;
    bool ok = true;
};
Peak g_bombPeak;
Peak g_forgedPeak;
Peak g_largestPeak;

// A text cell and a number cell, the same pair for the refusals and the write.
const std::vector<CellWrite> kCells = {{QStringLiteral("C5"), QStringLiteral("Feeder")}, {QStringLiteral("C8"), 250.0}};

// Refuses the worksheet; the run's figures go to `peak`.
void refuse(benchmark::State& state, const QString& path, Peak& peak)
{
    for (auto _ : state) {
        // The child succeeds only if the workbook opens but setCells is refused with a named
        // cause; accepting the worksheet counts as a failed run.
        const ChildRun run = inChild([&] {
            XlsxWorkbook book;
            return book.open(path) == XlsxWorkbook::Status::Ok && !book.setCells(QStringLiteral("Frame 3"), kCells) &&
                   book.refusal().cause != WorkbookRefusal::Cause::None;
        });
        // Manual time is the child's wall time, fork and wait included.
        state.SetIterationTime(run.wallSeconds);
        peak.mb = std::max(peak.mb, run.peakMb);
        peak.cpu = std::max(peak.cpu, run.cpuSeconds);
        peak.ok = peak.ok && run.ok;
    }
    // The packed size on disk, to show how small the file is next to what it unpacks to.
    state.counters["file_kB"] = double(QFileInfo(path).size()) / 1024.0;
}

// 250 MB of "<row/>" in a file of under 400 kB: refused by the size the package states.
void BM_RefuseWorksheetOf250MbOfEmptyRows(benchmark::State& state)
{
    refuse(state, workbook("bomb.xlsx", 250ll * 1024 * 1024 / 6, true), g_bombPeak);
}
BENCHMARK(BM_RefuseWorksheetOf250MbOfEmptyRows)->UseManualTime()->Iterations(benchsummary::iterations(1))->Repetitions(benchsummary::repetitions(3))->Unit(benchmark::kMillisecond);

// The same worksheet stating 15 MB: refused while it is read, at the entry limit.
void BM_RefuseForgedWorksheetOf250MbOfEmptyRows(benchmark::State& state)
{
    // 15 * 1024 * 1024 = 15728640 bytes stated, far below the real 250 MB.
    refuse(state, workbook("forged.xlsx", 250ll * 1024 * 1024 / 6, true, 15 * 1024 * 1024), g_forgedPeak);
}
BENCHMARK(BM_RefuseForgedWorksheetOf250MbOfEmptyRows)->UseManualTime()->Iterations(benchsummary::iterations(1))->Repetitions(benchsummary::repetitions(3))->Unit(benchmark::kMillisecond);

// The largest worksheet taken: rows with one number cell each, just below the entry limit
// (eight entries a row), written and saved.
void BM_WriteLargestWorksheetTaken(benchmark::State& state)
{
    // At eight entries a row, the 100 rows held back leave 800 entries of margin under the limit.
    const QString path = workbook("largest.xlsx", xlsx::kMaxPartEntries / 8 - 100, false);
    for (auto _ : state) {
        // A fresh copy each iteration, so save never changes the workbook the next iteration
        // opens.
        const QString copy = folder().filePath(QStringLiteral("largest-copy.xlsx"));
        QFile::remove(copy);
        QFile::copy(path, copy);
        const ChildRun run = inChild([&] {
            XlsxWorkbook book;
            return book.open(copy) == XlsxWorkbook::Status::Ok && book.setCells(QStringLiteral("Frame 3"), kCells) &&
                   book.save() == XlsxWorkbook::Status::Ok;
        });
        state.SetIterationTime(run.wallSeconds);
        g_largestPeak.mb = std::max(g_largestPeak.mb, run.peakMb);
        g_largestPeak.cpu = std::max(g_largestPeak.cpu, run.cpuSeconds);
        g_largestPeak.ok = g_largestPeak.ok && run.ok;
    }
}
BENCHMARK(BM_WriteLargestWorksheetTaken)->UseManualTime()->Iterations(benchsummary::iterations(1))->Repetitions(benchsummary::repetitions(3))->Unit(benchmark::kMillisecond);

std::string figure(const Peak& p, double value, const char* unit)
{
    // One failed run in any repetition turns the whole figure into FAILED.
    return p.ok ? benchsummary::number(value) + unit : std::string("FAILED");
}

} // namespace

int main(int argc, char** argv)
{
    benchsummary::goal("BM_RefuseWorksheetOf250MbOfEmptyRows", "< 5 s");
    benchsummary::goal("BM_RefuseForgedWorksheetOf250MbOfEmptyRows", "< 5 s");
    benchsummary::goal("BM_WriteLargestWorksheetTaken", "< 5 s");
    // The callback adds the memory and processor rows after the benchmarks have filled the three
    // Peak records.
    return benchsummary::run(argc, argv, [] {
        benchsummary::row("250 MB row bomb: peak memory", figure(g_bombPeak, g_bombPeak.mb, " MB"), "< 200 MB");
        benchsummary::row("250 MB row bomb: processor time", figure(g_bombPeak, g_bombPeak.cpu, " s"), "a few s");
        benchsummary::row("250 MB row bomb stating 15 MB: peak memory", figure(g_forgedPeak, g_forgedPeak.mb, " MB"),
                          "< 200 MB");
        benchsummary::row("250 MB row bomb stating 15 MB: processor time",
                          figure(g_forgedPeak, g_forgedPeak.cpu, " s"), "a few s");
        benchsummary::row("largest worksheet taken: peak memory", figure(g_largestPeak, g_largestPeak.mb, " MB"),
                          "< 200 MB");
        benchsummary::row("largest worksheet taken: processor time", figure(g_largestPeak, g_largestPeak.cpu, " s"),
                          "a few s");
    });
}
