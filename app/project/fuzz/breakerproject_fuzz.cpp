// Fuzzes the breaker project reader: parse, apply to the data layer, then write the result.

#include "projectfuzzbench.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static projectfuzz::Bench bench(1);
    static const QString out = QDir::tempPath() + QStringLiteral("/kestavo-project-breaker-fuzz.xml");
    bench.run(data, size, out);
    return 0;
}
