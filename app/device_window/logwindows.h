#pragma once

// The two logging windows: each hosts the settings panel of one log and moves its settings
// between panel and log writer, starts and stops the log and reports its state in the frame's
// status bar. The device window creates a window hidden when it needs one; the frame's Logging
// menu shows it. Closing a window does not stop its log.

#include <QDialog>
#include <QString>
#include <functional>

class CurrentProtocolControl;
class EventProtocolControl;
class IFrameWindow;
class ILogWindowHost;
class LogCurrentFile;
class LogEventFile;

namespace logwindows {

// A date and a time as a settings panel shows them: the program's short date (with a four-digit
// year) and long time formats.
QString DateText(const QDate& d);
QString TimeText(const QTime& t);
QDate ReadDate(const QString& text);
QTime ReadTime(const QString& text);
// A writer's stored window edge as panel texts: an invalid date gives today's date, an invalid
// time the present time.
QString DateFromParts(int year, int month, int day);
QString TimeFromParts(int hour, int minute, int second);

// The settings of the event-log panel.
struct EventPanelSettings {
    QString name, path, anzDatens, comment, trenn;
    QString dateFrom, dateTo, timeFrom, timeTo;
    bool headlines = false, header = false, newFileAtDatechange = false, manual = false;
    bool allParams = false, allPhases = false, allTrips = false;
    bool asym = false, lastwarnung = false, overload1 = false, overload2 = false;
};

// The settings of the current-log panel.
struct CurrentPanelSettings {
    QString name, path, anzDatens, comment, trenn, abtastrate;
    QString dateFrom, dateTo, timeFrom, timeTo;
    bool headlines = false, header = false, newFileAtDatechange = false, manual = false;
    bool relValues = false, absValues = false, erdschlussstrom = false, nulleiterstrom = false, phasenstroeme = false;
};

// Writer to panel (the window's load) and panel to writer (the take-over).
EventPanelSettings FromWriter(const LogEventFile& w);
CurrentPanelSettings FromWriter(const LogCurrentFile& w);
void ToWriter(const EventPanelSettings& s, LogEventFile& w);
void ToWriter(const CurrentPanelSettings& s, LogCurrentFile& w);

}  // namespace logwindows

// What both windows share: the status report, start and stop of their writer.
class LogWindowBase : public QDialog {
    Q_OBJECT
public:
    // Frame status: 0 nothing, 1 waiting for the recording window, 2 recording.
    void StatusBarUpdate(int16_t iStatus);
    int16_t reportedStatus() const { return m_status; }
    void LinkStateIsChanged(bool bIsOnline);
    void UpdateStatus();
    virtual void ChangeLanguage() = 0;

    // What the panel was last told: recording state and link.
    bool panelActive() const { return m_panelActive; }
    bool panelOnline() const { return m_panelOnline; }

protected:
    LogWindowBase(ILogWindowHost& owner, IFrameWindow& frame, QWidget* parent);
    // The writer's state as flags.
    virtual int32_t writerIsActive() const = 0;
    virtual int statusMode() const = 0;        // frame status mode of this log
    virtual int statusText(int status) const = 0;
    // Starts the writer after the header block and reports the outcome; on a file that does not
    // open the log stays off and a box names the file.
    bool startWriter(const std::function<int32_t()>& activate, const std::function<void()>& deactivate,
                     const std::function<void(bool)>& setActive, const std::function<QString()>& fileName);
    void SetActive(bool on);
    virtual void panelSetActive(bool on) = 0;
    virtual void panelSetOnline(bool on) = 0;
    // Runs a handler of a panel event; an error is reported, never passed on to the panel.
    void handle(const char* procedure, const std::function<void()>& fn);

    ILogWindowHost& m_owner;
    IFrameWindow& m_frame;

private:
    int16_t m_status = 0;
    bool m_panelActive = false;
    bool m_panelOnline = false;
};

class frmEventProtocol : public LogWindowBase {
    Q_OBJECT
public:
    frmEventProtocol(ILogWindowHost& owner, IFrameWindow& frame, QWidget* parent = nullptr);
    ~frmEventProtocol() override;

    void ChangeLanguage() override;
    void CopySettingsToControl();
    void EventProtocolDeactivate();
    // The panel's three actions.
    void EventsUebernehmen();
    void EventsAktivieren();
    void EventsStoppen();

    EventProtocolControl* panel() const { return m_panel; }

protected:
    int32_t writerIsActive() const override;
    int statusMode() const override { return 9; }
    int statusText(int status) const override { return status == 1 ? 332 : 329; }
    void panelSetActive(bool on) override;
    void panelSetOnline(bool on) override;

private:
    EventProtocolControl* m_panel;
};

class frmCurrentProtocol : public LogWindowBase {
    Q_OBJECT
public:
    frmCurrentProtocol(ILogWindowHost& owner, IFrameWindow& frame, QWidget* parent = nullptr);
    ~frmCurrentProtocol() override;

    void ChangeLanguage() override;
    void CopySettingsToControl();
    void CurrentProtocolDeactivate();
    void CurrentsUebernehmen();
    void CurrentsAktivieren();
    void CurrentsStoppen();

    CurrentProtocolControl* panel() const { return m_panel; }

protected:
    int32_t writerIsActive() const override;
    int statusMode() const override { return 10; }
    int statusText(int status) const override { return status == 1 ? 331 : 328; }
    void panelSetActive(bool on) override;
    void panelSetOnline(bool on) override;

private:
    CurrentProtocolControl* m_panel;
};
