// Fuzzes the reader of the print server's list of printers: the answer taken piece by piece as it
// arrives (cut at the places its first byte chooses) agrees with the answer read whole, and what is
// read stays within what the bytes hold.

#include "platform/printerlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t step = size_t(data[0]) * 13 % 4099 + 1;
    const QByteArray answer(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    printerlist::Arrival arrival;
    for (qsizetype end = 0; end < answer.size();) {
        end = std::min<qsizetype>(answer.size(), end + qsizetype(step));
        printerlist::arrived(QByteArrayView(answer).first(end), arrival);
        if (arrival.next > end)
            __builtin_trap();
    }
    const printerlist::List list = printerlist::read(answer);
    if (list.whole != arrival.whole || list.printers.size() > printerlist::kMostPrinters)
        __builtin_trap();
    qsizetype text = 0;
    for (const printerlist::Printer& p : list.printers) {
        if (p.name.isEmpty())
            __builtin_trap();
        text += p.name.size() + p.info.size() + p.location.size() + p.media.size();
    }
    if (text > answer.size())
        __builtin_trap();
    return 0;
}
