// Fuzzes the Ixo project reader: parse, apply to the Ixo data layer, then write the result.

#include "projectfuzzbench.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static projectfuzz::Bench bench(2);
    static const QString out = QDir::tempPath() + QStringLiteral("/kestavo-project-ixo-fuzz.xml");
    bench.run(data, size, out);
    return 0;
}
