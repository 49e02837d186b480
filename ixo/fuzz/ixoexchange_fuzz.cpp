// Fuzzes the Ixo exchange with bytes from the device, for every operation, with the received rows
// copied in and verified by the row maps against a small device database.
//
// Input: byte 0 chooses the operation (upload, version read, download, delete) and the firmware
// band of the record sent; then the device's bytes, fed one by one, except that 0xFE takes the
// next byte as an event: 0 receive time-out, 1 expiry of the time limit, anything else a burst of the
// following (next byte % 16) bytes fed in one piece.

#include "ixo/ixoexchange.h"
#include "ixo/ixorowmaps.h"
#include "platform/messageservice.h"
#include "testsupport/nulldevicelookup.h"

#include <QLoggingCategory>

namespace {

// Answers every box with its default button, silently.
class QuietBoxes : public MessageService {
protected:
    int showBox(const QString&, int style, const QString&) override { return defaultAnswer(style); }
};

class Db : public testsupport::NullDeviceLookup {
public:
    int32_t TransIxoGlobalSpec(const QString&, const QString&, int32_t glob) override { return glob < 40 ? glob : -1; }
    int32_t TransIxoSpecGlobal(const QString&, const QString&, int32_t spec) override { return spec < 40 ? spec : -1; }
    int32_t TransIxoGetEnd(const QString&, const QString&) override { return 39; }
    QString GetMinVersion(const QString&) override { return QStringLiteral("0.0.0"); }
    QString GetMaxVersion(const QString&) override { return QStringLiteral("3.7.7"); }
    QString GetMin(const QString&, const QString&) override { return QStringLiteral("0"); }
    QString GetMax(const QString&, const QString&) override { return QStringLiteral("15"); }
};

class Host : public ixo::IxoExchange::Host {
public:
    ixo::IxoLinkOwner* link = nullptr;
    ixo::IxoExchange* machine = nullptr;
    int restarts = 0;

    void sendByte(uint8_t) override {}
    void startReceiveTimer(int) override {}
    void stopReceiveTimer() override {}
    void drainOutput() override {}
    void closePort(bool) override {}
    void restartDelete() override
    {
        if (++restarts < 3)
            machine->startDelete();
    }
    ixo::IxoLinkOwner* owner() override { return link; }
    QString text(int) override { return QStringLiteral("?"); }
    void linkState(LinkState) override {}
    void textToMonitor(const QString&) override {}
    void dataReceived() override {}
    void recordEndedEarly() override {}
    void fwDeleted() override {}
    bool traceWanted() const override { return true; }
    void debugMessage(const QString&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietBoxes boxes;
    static const bool quiet = [] {
        MessageService::install(&boxes);
        QLoggingCategory::setFilterRules(QStringLiteral("kestavo.*=false"));
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    Db db;
    ixo::IxoRowMaps maps;
    maps.setDevices(&db);
    Host host;
    host.link = &maps;
    ixo::IxoExchange machine(host);
    host.machine = &machine;

    const uint8_t choice = data[0];
    static const uint8_t versions[] = {40, 73, 74, 88};
    maps.NewIxoParam.SWVersion = versions[(choice >> 2) & 3];
    maps.NewIxoParam.Motorfunktion = int16_t(99 + ((choice >> 4) & 7));
    switch (choice & 3) {
    case 0:
        machine.setCommMode(ixo::IxoExchange::Upload);
        machine.prepareUpload();
        machine.start();
        break;
    case 1:
        machine.setCommMode(ixo::IxoExchange::VersionRead);
        machine.prepareUpload();
        machine.start();
        break;
    case 2:
        machine.setCommMode(ixo::IxoExchange::Download);
        maps.LadeNeueIxoParameter(machine.sendTable());
        maps.SWVersion = maps.NewIxoParam.SWVersion;
        machine.prepareDownload();
        machine.start();
        break;
    default:
        machine.setCommMode(ixo::IxoExchange::FirmwareDelete);
        machine.setKillBootloader(1);
        machine.startDelete();
        break;
    }
    for (size_t i = 1; i < size; ++i) {
        if (data[i] != 0xFE || i + 1 >= size) {
            machine.feed(data[i]);
            continue;
        }
        const uint8_t op = data[++i];
        if (op == 0) {
            machine.receiveTimeout();
        } else if (op == 1) {
            machine.guardExpired();
        } else {
            const size_t n = std::min<size_t>(op % 16, size - i - 1);
            machine.processInput(QByteArray(reinterpret_cast<const char*>(data + i + 1), qsizetype(n)));
            i += n;
        }
        if (machine.progState() == ixo::IxoExchange::Idle)
            machine.start();
    }
    return 0;
}
