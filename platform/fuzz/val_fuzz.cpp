// Fuzzes the number reading of the language semantics module (Val and the conversions built on it).

#include "platform/vb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        vb::Val(text);
    } catch (const vb::VbError&) {
        // Overflow is the answer to a number too large.
    }
    return 0;
}
