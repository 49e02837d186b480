// The logging windows over a host of their own: what they ask of the window that owns the logs.

#include "dwfixture.h"

#include "app/device_window/logwindowhost.h"
#include "app/device_window/logwindows.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"
#include "logging_panels/currentprotocolcontrol.h"
#include "logging_panels/eventprotocolcontrol.h"

namespace {

using dwtest::DeviceWindowTest;

// A host that owns the two writers and records what the windows tell it.
class RecordingHost : public ILogWindowHost {
public:
    // The windows reach both log writers only through the host, so returning the mutable members
    // lets a const accessor hand out writers the windows can start and stop.
    LogEventFile& logEventFile() const override { return events; }
    LogCurrentFile& logCurrentFile() const override { return currents; }
    // Each separator the windows ask a header for is recorded, so the test can check which
    // separators were passed and in what order.
    QString GetHeaderText(const QString& strSeperator) const override
    {
        separators << strSeperator;
        return QStringLiteral("device header");
    }
    bool linkRunning() const override { return running; }
    void setEventProtocolIsActive(bool b) override { told << QStringLiteral("events %1").arg(b); }
    void setCurrentProtocolIsActive(bool b) override { told << QStringLiteral("currents %1").arg(b); }

    // Mutable because the host's accessors are const yet return writers and record calls.
    mutable LogEventFile events;
    mutable LogCurrentFile currents;
    mutable QStringList separators;
    // Each activity report in the order it came; QString::arg writes the bool as 1 or 0.
    QStringList told;
    bool running = false;
};

class LogWindowHostTest : public DeviceWindowTest {};

TEST_F(LogWindowHostTest, EachWindowOpensOnTheHostsLinkAndStartsAndStopsItsLogThroughIt)
{
    // The same run with the link down and up: each panel's online flag must follow linkRunning().
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "link running" : "no link");
        RecordingHost host;
        host.running = running;
        host.events.setPath(dir.path());
        host.events.setSeparator(QStringLiteral("[TAB]"));
        host.currents.setPath(dir.path());
        host.currents.setSeparator(QStringLiteral(";"));
        host.currents.setDirectRecord(1);

        frmEventProtocol events(host, frame);
        frmCurrentProtocol currents(host, frame);
        EXPECT_EQ(events.panel()->bIsOnline(), running);
        EXPECT_EQ(currents.panel()->bIsOnline(), running);
        EXPECT_EQ(events.panel()->m_path(), dir.path());

        // Starting each log must activate its writer, take the host's header text and report the
        // start to the host.
        events.EventsAktivieren();
        currents.CurrentsAktivieren();
        EXPECT_EQ(host.events.IsActive(), 1);
        EXPECT_EQ(host.currents.IsActive(), 1);
        EXPECT_EQ(host.events.sHeaderText(), QStringLiteral("device header"));
        // Events first, then currents. The events writer's separator was set as "[TAB]", but the
        // host is expected to be asked with a real tab character.
        EXPECT_EQ(host.separators, QStringList({QStringLiteral("\t"), QStringLiteral(";")}));
        EXPECT_EQ(frame.status.value(10), QStringLiteral("Rahmen 328"));

        events.EventsStoppen();
        currents.CurrentsStoppen();
        EXPECT_EQ(host.events.IsActive(), 0);
        EXPECT_EQ(host.currents.IsActive(), 0);
        // Both starts are reported before both stops, in window order, as "events 1", "currents
        // 1", "events 0", "currents 0".
        EXPECT_EQ(host.told, QStringList({QStringLiteral("events 1"), QStringLiteral("currents 1"),
                                          QStringLiteral("events 0"), QStringLiteral("currents 0")}));
        // Neither link state may show a message box.
        EXPECT_EQ(boxes.count(), 0);
    }
}

}  // namespace
