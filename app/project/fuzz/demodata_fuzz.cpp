// Fuzzes the demo data reader: parse, read into the demo records, then write the demo data file
// from what the poll presents, so that the writer sees whatever a file handed over.

#include "projectfuzzbench.h"

#include "app/project/demodatafile.h"

#include <QDir>

namespace {
projectfuzz::Bench& bench()
{
    static projectfuzz::Bench b(1);
    return b;
}
const QString& out()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/kestavo-demodata-fuzz.xml");
    return path;
}
CommentType& comments()
{
    static CommentType c;
    return c;
}
project::DemoDataObjects objects()
{
    project::DemoDataObjects o;
    o.breaker = {&bench().dl, &bench().db, &bench().control};
    o.comments = &comments();
    o.serialNumber = [](const QString& type) { return static_cast<int32_t>(4128760 + type.size()); };
    return o;
}
bool run(const QString& file)
{
    testsupport::MessageRecorder boxes;
    CDataLayer& dl = bench().dl;
    if (!project::LoadDefaultData(file, objects()) || boxes.count() > 0)
        return false;
    // What the demo poll does with the records before the file is written again.
    dl.setDeviceData(dl.demo().DemoDeviceData());
    dl.setAktParam(dl.demo().DemoAktParam());
    dl.setAktParamVal(dl.demo().DemoAktParamVal());
    dl.setAktDatenVal(dl.demo().DemoAktDatenVal());
    dl.setAktDaten(dl.demo().DemoAktDaten());
    project::SaveDefaultData(out(), objects());
    return true;
}
} // namespace

// The font library keeps allocations of its caches out of reach on purpose; the main control's
// pages reach it. Leaks from it are not the reader's leaks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bench().dl.setDemoMode(true);
    if (run(QStringLiteral(KESTAVO_PROJECT_FUZZ_SEEDS "/corpus_demodata/demo4_utf16.xml")))
        return 0;
    std::fprintf(stderr, "the warm-up demo data file did not load\n");
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    testsupport::FuzzFile file(data, size);
    run(file.path());
    return 0;
}
