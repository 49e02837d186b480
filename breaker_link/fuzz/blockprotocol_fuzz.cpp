// Fuzzes the block protocol with bytes from the trip unit, interleaved with the owner's calls
// (commands, hand-overs, parity errors, re-initialisations) that the input chooses.
//
// Input: bytes are fed one by one, except that 0xFE takes the next byte as an owner call:
//   0 queue a command (the byte after it), 1 hand over new pages asking for pages 3 and 4,
//   2 hand over new pages, 3 abandon the block (parity error), 4 re-initialise, 5 the trip unit
//   silent in a block.

#include "breaker_link/lsblockprotocol.h"

#include <QStringList>
#include <vector>

namespace {

class Host : public LSBlockProtocol::Host {
public:
    LSBlockProtocol* protocol = nullptr;
    int depth = 0;
    // The blocks that passed their check since the last cycle end.
    std::vector<LSBlockRow> accepted;

    void sendByte(quint8) override {}
    void restartWatchdog(int) override {}
    void reinitialise(int) override
    {
        protocol->resetLink();
        protocol->clearReceiveBuffers();
        accepted.clear();
    }
    void cycleEnd(LSBlockMatrix& rows) override
    {
        // Every row that goes up is one that passed its check in this cycle.
        for (int n = 0; n < 16; ++n) {
            if (rows[n][0] == 0)
                continue;
            bool passed = false;
            for (const LSBlockRow& row : accepted)
                passed = passed || row == rows[n];
            if ((rows[n][0] & 0x0F) != n || !passed)
                __builtin_trap();
        }
        accepted.clear();
    }
    void commandAcknowledged() override {}
    void updateAcknowledged() override {}
    bool traceWanted() const override { return true; }
    bool traceSendenWanted() const override { return true; }
    void trace(const QString& line) override
    {
        // "RxBlock= <n> MyData = <five bytes>": a block that passed its check.
        if (!line.startsWith(QLatin1String("RxBlock=")))
            return;
        const QStringList bytes = line.section(QLatin1String("MyData = "), 1).split(QLatin1Char(','));
        LSBlockRow row{};
        for (int i = 0; i < 5 && i < bytes.size(); ++i)
            row[i] = quint8(bytes[i].toUInt());
        accepted.push_back(row);
    }
    void traceSenden(const QString&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Host host;
    LSBlockProtocol protocol(host);
    host.protocol = &protocol;
    protocol.initSendBuffers();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0xFE || i + 1 >= size) {
            protocol.feed(data[i]);
            continue;
        }
        const quint8 op = data[++i];
        switch (op % 6) {
        case 0:
            if (i + 1 < size)
                protocol.queueCommand(data[++i]);
            break;
        case 1:
        case 2: {
            LSPageMatrix pages{};
            if (op % 6 == 1)
                pages[7][4] = LSBlockProtocol::ParamsChangedMarker;
            protocol.handOver(pages);
            break;
        }
        case 3:
            protocol.abandonBlock();
            break;
        case 5:
            protocol.unitPausedInBlock();
            break;
        default:
            host.reinitialise(200);
            break;
        }
    }
    return 0;
}
