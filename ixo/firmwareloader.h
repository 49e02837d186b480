#pragma once

// The Ixo device's firmware update through its bootloader, as a state machine: text in, records
// out. It knows nothing of ports or timers; its host moves the text, runs the receive timer,
// closes the port and raises the link's events.
//
// The dialogue: "U" (echoed alone), then command records in Intel HEX syntax, each answered by a
// line (ending in CR LF) that must contain "."; then every record of the firmware image (data,
// checksum, end), and two closing commands whose check is repeated up to three times. Records go
// out without line ends.

#include "interfaces/sharedtypes.h"
#include "ixo/firmwareimage.h"

#include <QByteArray>
#include <QString>

class ITextLookup;

namespace ixo {

class FirmwareLoader {
public:
    class Host {
    public:
        virtual ~Host() = default;
        virtual void sendText(const QByteArray& text) = 0;
        // Stops the receive timer, sets its interval and starts it.
        virtual void startReceiveTimer(int ms) = 0;
        virtual void stopReceiveTimer() = 0;
        // Closes the port; reports ComError or Offline.
        virtual void closePort(bool comError) = 0;
        // Lets pending user-interface events run (the window stays responsive during the update).
        virtual void letEventsRun() = 0;
        virtual ITextLookup* texts() = 0;
        virtual void linkState(LinkState state) = 0;
        virtual void textToMonitor(const QString& text) = 0;
        // The dialogue completed; skipped: the device kept its firmware (the image was not sent).
        virtual void fwUpdated(bool skipped) = 0;
        // A failure hides the progress window.
        virtual void hideProgress() = 0;
        // The link is being destroyed: nothing is sent any more.
        virtual bool terminating() const = 0;
        virtual bool traceWanted() const = 0;
        virtual void debugMessage(const QString& text) = 0;
    };

    enum Step : int { Echo = 0, Hello = 1, Erase1 = 2, Erase2 = 3, Mode = 4, Start = 5, Records = 6, Close = 8, Check = 9,
                      SkipClose = 11 };

    static constexpr int EchoMs = 10000;
    static constexpr int ShortMs = 5000;
    static constexpr int LongMs = 20000;
    static constexpr int RecordMs = 2000;
    static constexpr int TimeoutIntervalAfter = 1000;
    static constexpr int MaxCheckMisses = 3;

    static const QByteArray RecHello, RecErase1, RecErase2, RecMode, RecModeVariant, RecStart, RecClose, RecCheck;
    static const QByteArray CheckAnswer;

    explicit FirmwareLoader(Host& host);

    // The port is open: test and read the file, then send "U". fileName is the name without its
    // folder (it selects whether a variant device takes the image).
    void start(const QString& path);
    // Text received from the port.
    void feed(const QByteArray& text);
    void receiveTimeout();
    // The port closed under the dialogue.
    void closed() { m_active = false; }

    bool active() const { return m_active; }
    int updateState() const { return m_step; }
    int checkMisses() const { return m_misses; }
    FirmwareImage& image() { return m_image; }

    // False when characters 5..7 of the file name are "110", "120" or "121": a device whose
    // bootloader answers "EC." does not take such an image.
    static bool Check_FWFileName(const QString& fileName);

    // Text numbers of section DataLayerIxo.
    enum Text : int { TxtNoBootloader = 4, TxtBadAnswer = 5, TxtNotErased = 6, TxtNotChecked = 8, TxtUpdated = 9,
                      TxtHello = 17, TxtErase1 = 18, TxtErase2 = 19, TxtMode = 20, TxtStart = 21, TxtClose = 22,
                      TxtCheck = 23, TxtEcho = 24, TxtTimeout1 = 28, TxtTimeout2 = 26, TxtTimeout3 = 29,
                      TxtTimeout4 = 30, TxtTimeout5 = 31, TxtTimeout6 = 32, TxtRestart = 33, TxtSkipped = 38,
                      TxtNoBootloaderStarted = 10801 };

    // The last update ended without the bootloader ever answering (no echo of "U"): a device
    // that still runs its firmware does not start its bootloader, so the firmware may have to be
    // deleted first.
    bool bootloaderNeverAnswered() const { return m_bootloaderSilent; }

private:
    void sendStep();
    void send(int monitorText, const QByteArray& record, int ms);
    void judge();
    void fail(int text, bool quiet = false);
    void finish();
    QString text(int number);
    void trace(const QString& text);

    Host& m_host;
    FirmwareImage m_image;
    QString m_fileName;
    QByteArray m_rx;
    int m_step = Echo;
    int m_misses = 0;
    bool m_active = false;
    bool m_variant = false;
    bool m_skipped = false;
    bool m_first = false;
    bool m_bootloaderSilent = false;
};

} // namespace ixo
