// Fuzzes the breaker project reader: parse, apply to the data layer, then write the result.

#include "projectfuzzbench.h"

#include <QDir>

namespace {
projectfuzz::Bench& bench()
{
    static projectfuzz::Bench b(1);
    return b;
}
const QString& out()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/kestavo-project-breaker-fuzz.xml");
    return path;
}
} // namespace

// The font library keeps allocations of its caches out of reach on purpose; the main control's
// pages reach it while they show loaded data. Leaks from it are not the readers' leaks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return bench().warmUp(KESTAVO_PROJECT_FUZZ_SEEDS "/corpus_breaker/breaker4_utf16.xml", out()) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bench().run(data, size, out());
    return 0;
}
