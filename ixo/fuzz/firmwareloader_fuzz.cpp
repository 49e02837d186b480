// Fuzzes the bootloader dialogue with text from the device: the update of a small image runs
// against arbitrary answers, split into arbitrary reads, with receive time-outs in between.
//
// Input: byte 0 chooses the file name (bit 0: a name a variant device refuses); then the device's
// text, fed in reads of one byte, except that 0xFE takes the next byte as an event: 0 a receive
// time-out, anything else a read of the following (next byte % 32) bytes in one piece.

#include "ixo/firmwareloader.h"
#include "platform/messageservice.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

namespace {

class QuietBoxes : public MessageService {
protected:
    int showBox(const QString&, int style, const QString&) override { return defaultAnswer(style); }
};

class Host : public ixo::FirmwareLoader::Host {
public:
    bool open = true;
    int sent = 0;
    void sendText(const QByteArray& text) override
    {
        if (!open || text.isEmpty())
            std::abort();
        ++sent;
    }
    void startReceiveTimer(int ms) override
    {
        if (ms <= 0)
            std::abort();
    }
    void stopReceiveTimer() override {}
    void closePort(bool) override
    {
        if (!open)
            std::abort(); // closed twice
        open = false;
    }
    void letEventsRun() override {}
    ITextLookup* texts() override { return nullptr; }
    void linkState(LinkState) override {}
    void textToMonitor(const QString&) override {}
    void fwUpdated(bool) override
    {
        if (open)
            std::abort(); // the end is raised after the port closed
    }
    void hideProgress() override {}
    bool terminating() const override { return false; }
    bool traceWanted() const override { return false; }
    void debugMessage(const QString&) override {}
};

QString filePath(bool refused)
{
    const QString dir = QDir::tempPath();
    const QString path = dir + (refused ? QStringLiteral("/ixo_110_fuzz.hex") : QStringLiteral("/ixo_111_fuzz.hex"));
    if (!QFile::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(":10000000000102030405060708090A0B0C0D0E0F78\n:0400100010111213A6\n:00000001FF\n");
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QuietBoxes boxes;
    MessageService::install(&boxes);
    QLoggingCategory::setFilterRules(QStringLiteral("kestavo.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Host host;
    ixo::FirmwareLoader loader(host);
    loader.start(filePath(data[0] & 1));
    if (!loader.active())
        std::abort(); // the file is valid
    size_t i = 1;
    while (i < size && loader.active()) {
        if (data[i] == 0xFE && i + 1 < size) {
            const uint8_t event = data[i + 1];
            i += 2;
            if (event == 0) {
                loader.receiveTimeout();
            } else {
                const size_t n = std::min<size_t>(event % 32, size - i);
                loader.feed(QByteArray(reinterpret_cast<const char*>(data + i), int(n)));
                i += n;
            }
        } else {
            loader.feed(QByteArray(1, char(data[i])));
            ++i;
        }
        if (loader.active() != host.open)
            std::abort(); // active exactly while the port is open
        if (host.sent > 600)
            std::abort(); // the image has 2 data records; the check repeats at most three times
    }
    return 0;
}
