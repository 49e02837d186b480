// The device window's part of logging: the log windows, the feed timers and the header block.

#include "app/device_window/device_windowlog.h"
#include "app/device_window/frmdialog.h"
#include "app/device_window/logfeeds.h"
#include "app/device_window/logsettings.h"
#include "app/device_window/logwindows.h"
#include "app/frame/basglobalsandinits.h"
#include "breaker_data/cdatalayer.h"
#include "device_db/kyrdevinfo.h"
#include "interfaces/framewindow.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"
#include "log_writers/logfile.h"

namespace {

// Adapts GetResText to the TextFn form that the logsettings and logfeeds builders take: a number
// and a section name in, the language text out.
logsettings::TextFn resText()
{
    return [](int n, const QString& s) { return GetResText(n, s); };
}

// Takes a snapshot of the data layer for one tick. Without a layer, only isOnline is set and every
// other flag stays false, so the event state's comState is 0 and the current sample is invalid.
logfeeds::FeedInput feedInput(const CDataLayer* layer, bool isOnline)
{
    logfeeds::FeedInput in;
    in.isOnline = isOnline;
    if (!layer)
        return in;
    in.communicationRunning = layer->CommunicationRunning();
    in.dataPresent = layer->AktDaten().DatenVorhanden;
    in.unitAnswers = layer->unitAnswers();
    in.liveCurrent = layer->liveCurrent();
    in.device = layer->DeviceData();
    in.values = layer->AktDatenVal();
    in.settings = layer->settings().values();
    in.irRelative = layer->settings().relativeKnown(Setting::Ir);
    in.idnRelative = layer->settings().relativeKnown(Setting::Idn);
    return in;
}

}  // namespace

// Creates the window on first use, parented to the frame widget, and returns that same window
// afterwards. The feed timers call this too, so a tick can create the window even if the user
// never opened it.
frmEventProtocol* frmDialog::eventProtocol()
{
    if (!m_eventWindow)
        m_eventWindow = new frmEventProtocol(*this, m_frame, m_frame.frameWidget());
    return m_eventWindow;
}

frmCurrentProtocol* frmDialog::currentProtocol()
{
    if (!m_currentWindow)
        m_currentWindow = new frmCurrentProtocol(*this, m_frame, m_frame.frameWidget());
    return m_currentWindow;
}

// Open means the window has been created and the pointer is not null, not that the window is
// visible.
bool frmDialog::isEventProtocolOpen() const
{
    return !m_eventWindow.isNull();
}

bool frmDialog::isCurrentProtocolOpen() const
{
    return !m_currentWindow.isNull();
}

// Does nothing until the dialog has loaded. raise() brings an already shown window to the front.
void frmDialog::ShowEventProtocol()
{
    if (!m_loaded)
        return;
    frmEventProtocol* w = eventProtocol();
    w->show();
    w->raise();
}

void frmDialog::ShowCurrentProtocol()
{
    if (!m_loaded)
        return;
    frmCurrentProtocol* w = currentProtocol();
    w->show();
    w->raise();
}

// m_bEventsRecording marks that the writer has been seen recording. Clearing it on activation
// keeps a flag left from an earlier session from making the first tick deactivate the window.
void frmDialog::setEventProtocolIsActive(bool b)
{
    m_eventProtocolActive = b;
    if (b) {
        m_bEventsRecording = false;
        m_TimerLogFileEvents.start();
    } else {
        m_TimerLogFileEvents.stop();
    }
}

void frmDialog::setCurrentProtocolIsActive(bool b)
{
    m_currentProtocolActive = b;
    if (b) {
        m_bCurrentsRecording = false;
        m_TimerLogFileCurrents.start();
    } else {
        m_TimerLogFileCurrents.stop();
    }
}

// Each tick returns at once while the writer is inactive. Status 2 is shown while it records and 1
// while it waits. Once recording was seen and has stopped, the window is deactivated and nothing
// more is fed. Exceptions are logged, not passed on, so the timer keeps ticking.
void frmDialog::TimerLogFileEvents_Timer()
{
    try {
        LogEventFile& w = *m_eventWriter;
        if (w.IsActive() == 0)
            return;
        if (w.IsRecording() != 0) {
            eventProtocol()->StatusBarUpdate(2);
            m_bEventsRecording = true;
        } else if (m_bEventsRecording) {
            eventProtocol()->EventProtocolDeactivate();
            return;
        } else {
            eventProtocol()->StatusBarUpdate(1);
        }
        // m_eventFeed reuses its setting cells while the settings, the writer's separator, the
        // locale and the texts stay unchanged. Only the status part is rebuilt on each tick.
        const logfeeds::EventState state =
            m_eventFeed.build(feedInput(m_obDataLayer.get(), m_bIsOnline), logwriters::separatorFromName(w.Separator()),
                              resText());
        logfeeds::ApplyEventState(state, w);
    } catch (const std::exception& e) {
        qCWarning(lcDeviceWindow) << "event log feed:" << e.what();
    }
}

// Follows the same recording and deactivation steps as the event tick, but builds a fresh current
// sample on each tick with no caching.
void frmDialog::TimerLogFileCurrents_Timer()
{
    try {
        LogCurrentFile& w = *m_currentWriter;
        if (w.IsActive() == 0)
            return;
        if (w.IsRecording() != 0) {
            currentProtocol()->StatusBarUpdate(2);
            m_bCurrentsRecording = true;
        } else if (m_bCurrentsRecording) {
            currentProtocol()->CurrentProtocolDeactivate();
            return;
        } else {
            currentProtocol()->StatusBarUpdate(1);
        }
        logfeeds::ApplyCurrentSample(logfeeds::BuildCurrentSample(feedInput(m_obDataLayer.get(), m_bIsOnline)), w);
    } catch (const std::exception& e) {
        qCWarning(lcDeviceWindow) << "current log feed:" << e.what();
    }
}

// False when there is no data layer.
bool frmDialog::linkRunning() const
{
    return m_obDataLayer && m_obDataLayer->CommunicationRunning();
}

// Empty without a data layer. logsettings::GetHeaderText also returns empty until the device has a
// module name and data have been received.
QString frmDialog::GetHeaderText(const QString& strSeperator) const
{
    if (!m_obDataLayer)
        return QString();
    return logsettings::GetHeaderText(strSeperator, m_obDataLayer->DeviceData(),
                                      m_obDataLayer->AktDaten().DatenVorhanden, resText());
}
