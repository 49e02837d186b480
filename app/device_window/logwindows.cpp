/*
 * Carries the two logs' settings between the log writers and their panels, and runs the two
 * logging windows that start, stop and report a log. The free functions convert between writer
 * fields (0/1 integer flags, separate date and time parts, numbers) and panel settings (bools and
 * texts). LogWindowBase keeps the status last sent to the frame and what the panel was last told.
 * Each window routes its panel's three signals through handle, and fills the panel from the writer
 * when it is built. It copies the panel back to the writer on take-over, and on start sets the
 * writer's header text before startWriter opens the file.
 */
#include "app/device_window/logwindows.h"

#include "app/device_window/device_windowlog.h"
#include "app/device_window/logwindowhost.h"
#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "interfaces/framewindow.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"
#include "log_writers/logfile.h"
#include "logging_panels/currentprotocolcontrol.h"
#include "logging_panels/eventprotocolcontrol.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QLocale>
#include <QVBoxLayout>

namespace logwindows {

namespace {

int32_t number(const QString& text)
{
    // A text that tryWholeVal does not turn into a whole number becomes 0, so an empty or
    // non-numeric line count or interval reaches the writer as 0.
    return vb::tryWholeVal<int32_t>(text).value_or(0);
}

// The writers hold their switches as 0/1 integers; any nonzero value read back counts as true.
int32_t flag(bool b)
{
    return b ? 1 : 0;
}

}  // namespace

QString DateText(const QDate& d)
{
    return ProtocolControl::dateText(d);
}

QString TimeText(const QTime& t)
{
    return ProtocolControl::timeText(t);
}

QDate ReadDate(const QString& text)
{
    return ProtocolControl::dateFromText(text);
}

QTime ReadTime(const QString& text)
{
    return ProtocolControl::timeFromText(text);
}

QString DateFromParts(int year, int month, int day)
{
    // The parts go through an ISO text and back so that impossible parts give an invalid date. For
    // example, parts still all zero give "0000-00-00", which does not parse, and the panel then
    // shows today's date.
    const QDate d = QDate::fromString(QString::asprintf("%04d-%02d-%02d", year, month, day), Qt::ISODate);
    return DateText(d.isValid() ? d : Clock::instance().now().date());
}

QString TimeFromParts(int hour, int minute, int second)
{
    // For example, hour 25 gives "25:00:00", which is invalid, so the panel shows the present
    // time.
    const QTime t = QTime::fromString(QString::asprintf("%02d:%02d:%02d", hour, minute, second), Qt::ISODate);
    return TimeText(t.isValid() ? t : Clock::instance().now().time());
}

EventPanelSettings FromWriter(const LogEventFile& w)
{
    EventPanelSettings s;
    s.name = w.Filename();
    s.path = w.Path();
    s.anzDatens = QString::number(w.lMaxLines());
    s.headlines = w.bHeadline() != 0;
    s.header = w.bHeader() != 0;
    s.newFileAtDatechange = w.bDateSplit() != 0;
    s.comment = w.sComment();
    s.trenn = w.Separator();
    // For the event log, "manual" is the inverse of timer mode; the current log (below) maps it
    // straight onto DirectRecord.
    s.manual = w.bTimerMode() == 0;
    s.allParams = w.bLogParamChange() != 0;
    s.allPhases = w.bLogPhaseState() != 0;
    s.allTrips = w.bLogTrip() != 0;
    s.asym = w.bLogAsym() != 0;
    s.lastwarnung = w.bLogLoadwarning() != 0;
    s.overload1 = w.bLogOverload1() != 0;
    s.overload2 = w.bLogOverload2() != 0;
    // The stored start and stop parts become panel texts here, so a writer with unset parts opens
    // with today and now as its period.
    s.dateFrom = DateFromParts(w.lStartYear(), w.lStartMonth(), w.lStartDay());
    s.dateTo = DateFromParts(w.lStopYear(), w.lStopMonth(), w.lStopDay());
    s.timeFrom = TimeFromParts(w.lStartHour(), w.lStartMinute(), w.lStartSecond());
    s.timeTo = TimeFromParts(w.lStopHour(), w.lStopMinute(), w.lStopSecond());
    return s;
}

CurrentPanelSettings FromWriter(const LogCurrentFile& w)
{
    CurrentPanelSettings s;
    s.name = w.Filename();
    s.path = w.Path();
    s.anzDatens = QString::number(w.MaxLines());
    s.headlines = w.Headline() != 0;
    s.header = w.Header() != 0;
    s.newFileAtDatechange = w.DateSplitt() != 0;
    s.comment = w.Comment();
    s.trenn = w.Separator();
    s.manual = w.DirectRecord() != 0;
    s.abtastrate = QString::number(w.Intervall());
    s.relValues = w.LogRelativeValues() != 0;
    // The panel's absolute-values box is filled from the writer, but ToWriter derives that flag
    // from relValues and never reads it back.
    s.absValues = w.bLogAvsValues() != 0;
    s.erdschlussstrom = w.LogIDN() != 0;
    s.nulleiterstrom = w.LogIN() != 0;
    s.phasenstroeme = w.LogI123() != 0;
    s.dateFrom = DateFromParts(w.StartYear(), w.StartMonth(), w.StartDay());
    s.dateTo = DateFromParts(w.StopYear(), w.StopMonth(), w.StopDay());
    s.timeFrom = TimeFromParts(w.StartHour(), w.StartMinute(), w.StartSecond());
    s.timeTo = TimeFromParts(w.StopHour(), w.StopMinute(), w.StopSecond());
    return s;
}

void ToWriter(const EventPanelSettings& s, LogEventFile& w)
{
    w.setFilename(s.name);
    w.setPath(s.path);
    w.setsComment(s.comment);
    w.setbDateSplit(flag(s.newFileAtDatechange));
    // Inverse of the mapping in FromWriter, so a round trip keeps the mode.
    w.setbTimerMode(flag(!s.manual));
    w.setbHeader(flag(s.header));
    w.setbHeadline(flag(s.headlines));
    w.setlMaxLines(number(s.anzDatens));
    w.setSeparator(s.trenn);
    w.setbLogAsym(flag(s.asym));
    // Logging of the communication state is switched on at every take-over; no panel setting
    // controls it.
    w.setbLogCommState(1);
    w.setbLogLoadwarning(flag(s.lastwarnung));
    w.setbLogOverload1(flag(s.overload1));
    w.setbLogOverload2(flag(s.overload2));
    w.setbLogParamChange(flag(s.allParams));
    w.setbLogPhaseState(flag(s.allPhases));
    w.setbLogTrip(flag(s.allTrips));
    // The writer's start and stop parts are taken from the parsed panel texts, one field at a
    // time.
    const QDate from = ReadDate(s.dateFrom), to = ReadDate(s.dateTo);
    const QTime tFrom = ReadTime(s.timeFrom), tTo = ReadTime(s.timeTo);
    w.setlStartDay(from.day());
    w.setlStartMonth(from.month());
    w.setlStartYear(from.year());
    w.setlStartHour(tFrom.hour());
    w.setlStartMinute(tFrom.minute());
    w.setlStartSecond(tFrom.second());
    w.setlStopDay(to.day());
    w.setlStopMonth(to.month());
    w.setlStopYear(to.year());
    w.setlStopHour(tTo.hour());
    w.setlStopMinute(tTo.minute());
    w.setlStopSecond(tTo.second());
}

void ToWriter(const CurrentPanelSettings& s, LogCurrentFile& w)
{
    w.setFilename(s.name);
    w.setPath(s.path);
    w.setComment(s.comment);
    w.setDateSplitt(flag(s.newFileAtDatechange));
    w.setDirectRecord(flag(s.manual));
    w.setHeader(flag(s.header));
    w.setHeadline(flag(s.headlines));
    w.setIntervall(number(s.abtastrate));
    w.setLogI123(flag(s.phasenstroeme));
    w.setLogIDN(flag(s.erdschlussstrom));
    w.setLogIN(flag(s.nulleiterstrom));
    w.setLogRelativeValues(flag(s.relValues));
    // Absolute values are always stored as the opposite of relative values.
    w.setbLogAvsValues(flag(!s.relValues));
    w.setMaxLines(number(s.anzDatens));
    w.setSeparator(s.trenn);
    const QDate from = ReadDate(s.dateFrom), to = ReadDate(s.dateTo);
    const QTime tFrom = ReadTime(s.timeFrom), tTo = ReadTime(s.timeTo);
    w.setStartDay(from.day());
    w.setStartMonth(from.month());
    w.setStartYear(from.year());
    w.setStartHour(tFrom.hour());
    w.setStartMinute(tFrom.minute());
    w.setStartSecond(tFrom.second());
    w.setStopDay(to.day());
    w.setStopMonth(to.month());
    w.setStopYear(to.year());
    w.setStopHour(tTo.hour());
    w.setStopMinute(tTo.minute());
    w.setStopSecond(tTo.second());
}

}  // namespace logwindows

// ---------------------------------------------------------------------------------------------

LogWindowBase::LogWindowBase(ILogWindowHost& owner, IFrameWindow& frame, QWidget* parent)
    : QDialog(parent)
    , m_owner(owner)
    , m_frame(frame)
{
    // Not modal, so the device window stays usable while a log window is open.
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The panels' texts come from the program's text object, which the panel of a derived window
    // already reads while it is made: a text object of an earlier program is gone by then.
    ProtocolControl::setobKyrResText(frmMain().obKyrResText());
}

void LogWindowBase::StatusBarUpdate(int16_t iStatus)
{
    // Reporting the same status twice does not touch the frame again.
    if (iStatus == m_status)
        return;
    m_status = iStatus;
    // Status 0 clears the frame's text; 1 and 2 send the text number given by the derived window.
    // For example, the event window with status 1 sends mode 9 and text 332. Any other value is
    // stored but not reported.
    if (iStatus == 0)
        m_frame.StatusUpdate(statusMode(), QString());
    else if (iStatus == 1 || iStatus == 2)
        m_frame.StatusUpdate(statusMode(), GetResText(statusText(iStatus)));
}

void LogWindowBase::SetActive(bool on)
{
    // Remembered so that panelActive() can tell what the panel last showed.
    m_panelActive = on;
    panelSetActive(on);
}

void LogWindowBase::LinkStateIsChanged(bool bIsOnline)
{
    m_panelOnline = bIsOnline;
    panelSetOnline(bIsOnline);
    // After a link change the panel's recording state is taken again from the writer; any nonzero
    // writer state counts as active.
    SetActive(writerIsActive() != 0);
}

void LogWindowBase::handle(const char* procedure, const std::function<void()>& fn)
{
    // Only exceptions derived from std::exception are caught and shown under the procedure's name.
    try {
        fn();
    } catch (const std::exception& e) {
        const vb::ErrorReport report = vb::errorReport(e);
        MessageService::instance().showError(QLatin1String(procedure), report.number, report.description);
    }
}

void LogWindowBase::UpdateStatus()
{
    // Only a writer state of exactly 1 counts as active here, while LinkStateIsChanged counts any
    // nonzero value.
    SetActive(writerIsActive() == 1);
}

bool LogWindowBase::startWriter(const std::function<int32_t()>& activate, const std::function<void()>& deactivate,
                                const std::function<void(bool)>& setActive, const std::function<QString()>& fileName)
{
    // Read before activation: when the writer was already running, the result of activate is not
    // checked.
    const bool wasActive = writerIsActive() != 0;
    // The owner is marked active before the file opens, and the mark is undone below if opening
    // fails.
    setActive(true);
    const int32_t opened = activate();
    // Only -1 counts as a successful first open. For example, a return of 0 from a writer that was
    // off stops the writer and clears the owner's flag, the panel and the status. It then shows
    // text 390 with the file name.
    if (wasActive || opened == -1)
        return true;
    // The writer could not open its first file: it would run without writing anything.
    deactivate();
    setActive(false);
    SetActive(false);
    StatusBarUpdate(0);
    MsgBox(GetResText(390) + QLatin1Char('\n') + fileName(), vb::vbCritical, ProgramTitle());
    return false;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The settings both log panels share, in the order the panels take them: the file settings first,
// the recording period after the log's own choices.
template <class Settings, class Panel>
void fileSettingsToPanel(const Settings& s, Panel& p)
{
    p.set_m_name(s.name);
    p.set_m_path(s.path);
    p.set_m_anzDatens(s.anzDatens);
    p.set_m_bHeadlines(s.headlines);
    p.set_m_bHeader(s.header);
    p.set_m_bNewFileAtDatechange(s.newFileAtDatechange);
    p.set_m_comment(s.comment);
    p.set_m_trenn(s.trenn);
    p.set_m_bManual(s.manual);
}

template <class Settings, class Panel>
void periodToPanel(const Settings& s, Panel& p)
{
    p.set_m_sDateFrom(s.dateFrom);
    p.set_m_sDateTo(s.dateTo);
    p.set_m_sTimeFrom(s.timeFrom);
    p.set_m_sTimeTo(s.timeTo);
}

template <class Panel, class Settings>
void commonFromPanel(const Panel& p, Settings& s)
{
    // Reads the file settings and the period together; the caller adds the log's own choices
    // afterwards.
    s.name = p.m_name();
    s.path = p.m_path();
    s.comment = p.m_comment();
    s.newFileAtDatechange = p.m_bNewFileAtDatechange();
    s.manual = p.m_bManual();
    s.header = p.m_bHeader();
    s.headlines = p.m_bHeadlines();
    s.anzDatens = p.m_anzDatens();
    s.trenn = p.m_trenn();
    s.dateFrom = p.m_sDateFrom();
    s.timeFrom = p.m_sTimeFrom();
    s.dateTo = p.m_sDateTo();
    s.timeTo = p.m_sTimeTo();
}

}  // namespace

frmEventProtocol::frmEventProtocol(ILogWindowHost& owner, IFrameWindow& frame, QWidget* parent)
    : LogWindowBase(owner, frame, parent)
    , m_panel(new EventProtocolControl(this))
{
    setObjectName(QStringLiteral("frmEventProtocol"));
    // This German title is replaced by text 321 when ChangeLanguage runs below.
    setWindowTitle(QStringLiteral("Protokollierung Ereignisse"));
    m_panel->setObjectName(QStringLiteral("EventProtocolControl1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    connect(m_panel, &EventProtocolControl::EventsUebernehmen, this,
            [this] { handle("EventsUebernehmen", [this] { EventsUebernehmen(); }); });
    connect(m_panel, &EventProtocolControl::EventsAktivieren, this,
            [this] { handle("EventsAktivieren", [this] { EventsAktivieren(); }); });
    connect(m_panel, &EventProtocolControl::EventsStoppen, this,
            [this] { handle("EventsStoppen", [this] { EventsStoppen(); }); });
    // The load steps are wrapped so that an error is shown under "Form_Load" and the window is
    // still built.
    try {
        ProtocolControl::setobKyrResText(frmMain().obKyrResText());
        ChangeLanguage();
        // Settings reach the panel before the link and recording state are applied to it.
        CopySettingsToControl();
        LinkStateIsChanged(owner.linkRunning());
        UpdateStatus();
    } catch (const std::exception& e) {
        const vb::ErrorReport report = vb::errorReport(e);
        MessageService::instance().showError(QStringLiteral("Form_Load"), report.number, report.description);
    }
}

frmEventProtocol::~frmEventProtocol() = default;

int32_t frmEventProtocol::writerIsActive() const
{
    // The writer's state as the integer it reports.
    return m_owner.logEventFile().IsActive();
}

void frmEventProtocol::panelSetActive(bool on)
{
    m_panel->SetActive(on);
}

void frmEventProtocol::panelSetOnline(bool on)
{
    m_panel->setbIsOnline(on);
}

void frmEventProtocol::ChangeLanguage()
{
    setWindowTitle(GetResText(321));
    m_panel->ChangeLanguage(frmMain().iLanguage());
    m_panel->Initialize_Tooltip(this);
}

void frmEventProtocol::CopySettingsToControl()
{
    const logwindows::EventPanelSettings s = logwindows::FromWriter(m_owner.logEventFile());
    EventProtocolControl& p = *m_panel;
    fileSettingsToPanel(s, p);
    p.set_m_bAllParams(s.allParams);
    p.set_m_bAllPhases(s.allPhases);
    p.set_m_bAllTrips(s.allTrips);
    p.set_m_bAsym(s.asym);
    p.set_m_bLastwarnung(s.lastwarnung);
    p.set_m_bOverload1(s.overload1);
    p.set_m_bOverload2(s.overload2);
    periodToPanel(s, p);
}

// The whole panel state, period included, replaces the writer's settings; nothing is merged with
// the old values.
void frmEventProtocol::EventsUebernehmen()
{
    const EventProtocolControl& p = *m_panel;
    logwindows::EventPanelSettings s;
    commonFromPanel(p, s);
    s.asym = p.m_bAsym();
    s.lastwarnung = p.m_bLastwarnung();
    s.overload1 = p.m_bOverload1();
    s.overload2 = p.m_bOverload2();
    s.allParams = p.m_bAllParams();
    s.allPhases = p.m_bAllPhases();
    s.allTrips = p.m_bAllTrips();
    logwindows::ToWriter(s, m_owner.logEventFile());
}

void frmEventProtocol::EventsAktivieren()
{
    LogEventFile& w = m_owner.logEventFile();
    // The header block must be on the writer before startWriter activates it, because opening the
    // first file uses it. The separator is stored by name and converted with separatorFromName.
    w.setsHeaderText(m_owner.GetHeaderText(logwriters::separatorFromName(w.Separator())));
    if (!startWriter([&] { return w.Activate(); }, [&] { w.Deactivate(); },
                     [&](bool on) { m_owner.setEventProtocolIsActive(on); }, [&] { return w.GetFileName(); }))
        return;
    // Timer mode reports status 1 (waiting for the recording window); otherwise status 2
    // (recording).
    StatusBarUpdate(w.bTimerMode() != 0 ? 1 : 2);
}

void frmEventProtocol::EventsStoppen()
{
    EventProtocolDeactivate();
}

void frmEventProtocol::EventProtocolDeactivate()
{
    // The writer stops first, then the owner stops feeding it, then the panel and status bar are
    // cleared; no error is caught here.
    m_owner.logEventFile().Deactivate();
    m_owner.setEventProtocolIsActive(false);
    SetActive(false);
    StatusBarUpdate(0);
}

// ---------------------------------------------------------------------------------------------

frmCurrentProtocol::frmCurrentProtocol(ILogWindowHost& owner, IFrameWindow& frame, QWidget* parent)
    : LogWindowBase(owner, frame, parent)
    , m_panel(new CurrentProtocolControl(this))
{
    setObjectName(QStringLiteral("frmCurrentProtocol"));
    setWindowTitle(QStringLiteral("Protokollierung Ströme"));
    m_panel->setObjectName(QStringLiteral("CurrentProtocolControl1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    connect(m_panel, &CurrentProtocolControl::CurrentsUebernehmen, this,
            [this] { handle("CurrentsUebernehmen", [this] { CurrentsUebernehmen(); }); });
    connect(m_panel, &CurrentProtocolControl::CurrentsAktivieren, this,
            [this] { handle("CurrentsAktivieren", [this] { CurrentsAktivieren(); }); });
    connect(m_panel, &CurrentProtocolControl::CurrentsStoppen, this,
            [this] { handle("CurrentsStoppen", [this] { CurrentsStoppen(); }); });
    // Unlike the event window, these load steps are not wrapped, so an exception leaves the
    // constructor.
    ProtocolControl::setobKyrResText(frmMain().obKyrResText());
    ChangeLanguage();
    CopySettingsToControl();
    LinkStateIsChanged(owner.linkRunning());
    UpdateStatus();
}

frmCurrentProtocol::~frmCurrentProtocol() = default;

int32_t frmCurrentProtocol::writerIsActive() const
{
    return m_owner.logCurrentFile().IsActive();
}

void frmCurrentProtocol::panelSetActive(bool on)
{
    m_panel->SetActive(on);
}

void frmCurrentProtocol::panelSetOnline(bool on)
{
    m_panel->setbIsOnline(on);
}

void frmCurrentProtocol::ChangeLanguage()
{
    setWindowTitle(GetResText(320));
    m_panel->ChangeLanguage(frmMain().iLanguage());
    m_panel->Initialize_Tooltip(this);
}

void frmCurrentProtocol::CopySettingsToControl()
{
    const logwindows::CurrentPanelSettings s = logwindows::FromWriter(m_owner.logCurrentFile());
    CurrentProtocolControl& p = *m_panel;
    fileSettingsToPanel(s, p);
    p.set_m_sAbtastrate(s.abtastrate);
    p.set_m_bRelValues(s.relValues);
    p.set_m_bAbsValues(s.absValues);
    p.set_m_bErdschlussstrom(s.erdschlussstrom);
    p.set_m_bNulleiterstrom(s.nulleiterstrom);
    p.set_m_bPhasenstroeme(s.phasenstroeme);
    periodToPanel(s, p);
}

void frmCurrentProtocol::CurrentsUebernehmen()
{
    const CurrentProtocolControl& p = *m_panel;
    logwindows::CurrentPanelSettings s;
    commonFromPanel(p, s);
    // The sampling rate text becomes the writer's interval through number(), so a non-numeric
    // entry gives 0.
    s.abtastrate = p.m_sAbtastrate();
    s.phasenstroeme = p.m_bPhasenstroeme();
    s.erdschlussstrom = p.m_bErdschlussstrom();
    s.nulleiterstrom = p.m_bNulleiterstrom();
    s.relValues = p.m_bRelValues();
    logwindows::ToWriter(s, m_owner.logCurrentFile());
}

void frmCurrentProtocol::CurrentsAktivieren()
{
    LogCurrentFile& w = m_owner.logCurrentFile();
    w.setsHeaderText(m_owner.GetHeaderText(logwriters::separatorFromName(w.Separator())));
    if (!startWriter([&] { return w.Activate(); }, [&] { w.Deactivate(); },
                     [&](bool on) { m_owner.setCurrentProtocolIsActive(on); }, [&] { return w.GetFileName(); }))
        return;
    // The mapping is reversed compared with the event log: direct recording reports 2 (recording),
    // otherwise 1 (waiting).
    StatusBarUpdate(w.DirectRecord() != 0 ? 2 : 1);
}

void frmCurrentProtocol::CurrentsStoppen()
{
    CurrentProtocolDeactivate();
}

void frmCurrentProtocol::CurrentProtocolDeactivate()
{
    // Records the last step reached so the error report names it. For example, a failure while
    // telling the owner reports 2.
    int line = 1;
    try {
        m_owner.logCurrentFile().Deactivate();
        line = 2;
        m_owner.setCurrentProtocolIsActive(false);
        line = 3;
        SetActive(false);
        line = 4;
        StatusBarUpdate(0);
    } catch (const std::exception& e) {
        const vb::ErrorReport report = vb::errorReport(e);
        MessageService::instance().showError(QStringLiteral("CurrentProtocolDeactivate"), report.number,
                                             report.description, line);
    }
}
