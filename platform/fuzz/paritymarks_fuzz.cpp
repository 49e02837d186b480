// Fuzzes the serial port's parity-mark decoder with the input split at the places its first
// byte chooses, so marks cut across reads are covered.

#include "platform/serialport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t step = size_t(data[0] % 7) + 1;
    ParityMarkDecoder decoder;
    qsizetype out = 0;
    for (size_t at = 1; at < size; at += step) {
        const size_t n = std::min(step, size - at);
        const ParityMarkDecoder::Decoded d = decoder.feed(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(n)));
        for (const auto& mark : d.marks) {
            if (mark.offset < 0 || mark.offset > d.bytes.size())
                __builtin_trap();
        }
        out += d.bytes.size();
    }
    if (out > qsizetype(size))
        __builtin_trap();
    return 0;
}
