// Fuzzes the decoding of a receive cycle: 16 rows of five bytes, the flags of the blocks that
// arrived, and the mode and page the records stood at, all from the input. The rows go through the
// data layer's check of deliveries first (a first delivery, then the rows again with the input's
// remaining bytes laid over them, 0 to 63 seconds later by the high six bits of the mode byte).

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
    LSBlockMatrix again = rows;
    const size_t rest = std::min(size - (rowBytes + 4), rowBytes);
    std::memcpy(again.data(), data + rowBytes + 4, rest);
    const LSBlockMatrix taken = check.take(again, qint64(data[rowBytes + 2] >> 2) * 1000);
    (void)decodeCycle(taken, arrived, before);
    return 0;
}
