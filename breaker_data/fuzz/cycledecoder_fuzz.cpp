// Fuzzes the decoding of a receive cycle: 16 rows of five bytes, the flags of the blocks that
// arrived, and the mode and page the records stood at, all from the input. The rows go through the
// data layer's check of deliveries first (a first delivery, then the rows again with each further
// run of the input's bytes laid over them, each 0 to 63 seconds after the one before by the high
// six bits of the mode byte, the link restarted before it where the run's first byte is odd).

#include "breaker_data/cycledecoder.h"
#include "breaker_data/deliverycheck.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t rowBytes = 16 * 5;
    if (size < rowBytes + 4)
        return 0;
    LSBlockMatrix rows{};
    std::memcpy(rows.data(), data, rowBytes);
    DecodedCycle::BlockFlags arrived{};
    const uint16_t flags = uint16_t(data[rowBytes] | (data[rowBytes + 1] << 8));
    for (int i = 0; i < 16; ++i)
        arrived[size_t(i)] = (flags >> i) & 1;
    CycleRecords before;
    before.mode = (data[rowBytes + 2] & 1) ? Diagnosemode : Datamode;
    before.page = int16_t(int8_t(data[rowBytes + 3]));
    DiagnoseType diagnosis{};
    if (data[rowBytes + 2] & 2)
        before.diagnosis = &diagnosis;
    const DecodedCycle decoded = decodeCycle(rows, arrived, before);
    (void)decoded;

    DeliveryCheck check;
    (void)check.take(rows, 0);
    // Each further run of up to 80 bytes is laid over the rows delivered before and delivered
    // again, the mode byte's high six bits in seconds after the one before.
    LSBlockMatrix again = rows;
    qint64 tick = 0;
    for (size_t at = rowBytes + 4; at < size && at < rowBytes + 4 + 64 * rowBytes; at += rowBytes) {
        const size_t rest = std::min(size - at, rowBytes);
        std::memcpy(again.data(), data + at, rest);
        tick += qint64(data[rowBytes + 2] >> 2) * 1000;
        // The link restarted before this delivery where the run's first byte is odd.
        if (data[at] & 1)
            check.awaitIdentification();
        const LSBlockMatrix taken = check.take(again, tick);
        (void)check.identifiedAnother();
        (void)check.clockTaken();
        (void)decodeCycle(taken, arrived, before);
    }
    return 0;
}
