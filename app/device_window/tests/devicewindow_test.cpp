// The device window against the real data layer, main control and log writers: the database
// check, link states, messages, commands, the poll cadence, the close guard and the log start.

#include "dwfixture.h"

#include "app/device_window/logwindows.h"
#include "app/frame/basregistry.h"
#include "app/frame/programfolder.h"
#include "breaker_data/cdatalayer.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"
#include "logging_panels/currentprotocolcontrol.h"
#include "main_control/marvent.h"
#include "platform/clock.h"
#include "testsupport/eventloop.h"

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace dwtest;

namespace {

// The section the window reads its texts from; the fixture answers every number not set under it
// as "Rahmen <number>", and the expectations below compare against that form.
const QString R = QStringLiteral("Rahmen");

// Connects in demo mode and polls until the simulated breaker's data are present.
void connectDemo(frmDialog& w)
{
    // Both the frame state and the window's data layer are put into demo mode before Connect, so
    // the link starts against the simulated breaker.
    frmMain().setDemomode(true);
    w.obDataLayer()->setDemoMode(true);
    w.Connect();
    // The fixed four polls stand in for a wait. The asserts below record a fatal failure but only
    // return from this helper, so the calling test goes on.
    for (int i = 0; i < 4; ++i)
        w.DataPolling();
    ASSERT_TRUE(w.dataLayer()->CommunicationRunning());
    ASSERT_TRUE(w.dataLayer()->AktDaten().DatenVorhanden);
}

}  // namespace

// The shipped database must bring no box and leave the frame shown. A database of another version,
// or one without a version, must bring exactly one critical box and close the frame.
TEST_F(DeviceWindowTest, DatabaseVersionCheckEndsTheProgramOnAnotherOrMissingVersion)
{
    // The texts are given their own wording so the expected prefixes can show the file name the
    // window fills in; the window appends text 215 after a space.
    texts.set(R, 214, QStringLiteral("db 'dxyhas vxy, axy cannot use it."));
    texts.set(R, 216, QStringLiteral("db 'dxy' unreadable."));
    texts.set(R, 215, QStringLiteral("ends."));
    struct Case {
        const char* database;  // empty: the shipped one
        const char* expected;  // part of the message; empty: no message
    };
    // An empty database string makes load() keep the folder and file name that SetUp chose, i.e.
    // the shipped database.
    const Case cases[] = {
        {"", ""},
        {KESTAVO_TEST_DATA_DIR "/db_v2.xml", "db 'db_v2.xml'\r\nhas 2.0.1, "},
        {KESTAVO_TEST_DATA_DIR "/db_noversion.xml", "db 'db_noversion.xml' unreadable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        // The recorder and the frame's visibility are reset for each case, because a failing case
        // leaves the frame hidden.
        boxes.clear();
        frame.top.show();
        load(QString::fromUtf8(c.database));
        // The check runs from the event loop rather than inside Form_Load, so events are processed
        // before anything is compared.
        QCoreApplication::processEvents();
        window->Form_Activate();  // a second activation shows nothing more
        QCoreApplication::processEvents();
        if (*c.expected == 0) {
            EXPECT_EQ(boxes.count(), 0);
            EXPECT_TRUE(frame.top.isVisible());
        } else {
            ASSERT_EQ(boxes.count(), 1);
            // The full text is streamed only on failure, so that a mismatched prefix can be seen.
            EXPECT_TRUE(boxes.messages()[0].text.startsWith(QString::fromUtf8(c.expected))) << boxes.messages()[0].text.toStdString();
            EXPECT_TRUE(boxes.messages()[0].text.endsWith(QStringLiteral(" ends.")));
            EXPECT_EQ(boxes.messages()[0].style, vb::vbCritical);
            EXPECT_FALSE(frame.top.isVisible());  // the frame closed: the program ends
        }
        // Each case unloads and drops its window, so the next load() starts from a fresh one.
        window->Form_Unload();
        window.reset();
    }
}

// A database that cannot be used is said once: one titled box names the file and the cause, and
// says that the program ends.
TEST_F(DeviceWindowTest, AnUnusableDatabaseIsSaidOnceAndTheProgramEnds)
{
    texts.set(R, 216, QStringLiteral("db 'dxy' unreadable."));
    texts.set(R, 215, QStringLiteral("ends."));
    // The box text is text 10320 with the database's full path and the parser's cause filled in,
    // followed by a line that says Kestavo ends.
    texts.set(R, 10320, QStringLiteral("db %1 unusable: %2"));
    QTemporaryDir folder;
    // An empty file with the database's name: opening it for writing creates it with no content,
    // and the temporary QFile closes it at once.
    const QString empty = folder.filePath(QStringLiteral("KyrDevInfo.xml"));
    QFile(empty).open(QIODevice::WriteOnly);
    struct Case {
        const char* name;
        QString database;
        QString cause;
    };
    const Case cases[] = {
        {"a number it cannot hold", QStringLiteral(KESTAVO_TEST_DATA_DIR "/db_overflow.xml"),
         QStringLiteral("line 3: the number \"1e999\" in attribute max of an indexlist is too large")},
        {"empty", empty, QStringLiteral("line 1: Document is empty")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        frame.top.show();
        // Neither broken file may throw out of load(); the failure has to arrive as the one box.
        ASSERT_NO_THROW(load(c.database));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();  // the check, then the queued close
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("db %1 unusable: %2\r\nKestavo ends.").arg(c.database, c.cause));
        EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Kestavo"));
        EXPECT_EQ(boxes.messages()[0].style, vb::vbCritical);
        EXPECT_FALSE(frame.top.isVisible());
        window->Form_Unload();
        window.reset();
    }

    // A language file without the database's name: that is the cause, no folder is opened.
    boxes.clear();
    // An empty text 11 gives no file name, so the expected path is the program folder followed by
    // a bare slash, e.g. "<folder>/ unusable: no name".
    texts.set(QStringLiteral("Filename"), 11, QString());
    texts.set(R, 10321, QStringLiteral("no name"));
    frame.top.show();
    load();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("db %1/ unusable: no name\r\nKestavo ends.").arg(ProgramFolder()));
}

// For each link state, the table gives the status mode and the text number that must appear, the
// resulting program state, and whether Connect (rather than Disconnect) is enabled.
TEST_F(DeviceWindowTest, LinkStatesDriveStatusProgramStateMenusAndButtons)
{
    frmDialog& w = load();
    struct Case {
        LinkState state;
        int statusMode;
        int text;
        int programState;
        bool connectEnabled;
    };
    const Case cases[] = {
        {TryConnect, 4, 73, 3, false},
        {Online, 2, 71, 1, false},
        {ComError, 5, 74, 3, false},
        {Offline, 3, 72, 2, true},
    };
    // Demo mode: the link reports TryConnect and waits for the first poll.
    frmMain().setDemomode(true);
    w.obDataLayer()->setDemoMode(true);
    w.Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        // The menu counter is read before each emit, so each state has to cause exactly one
        // Config_Menu pass.
        const int menus = frame.configMenu;
        emit w.dataLayer()->OnLinkState(c.state);
        EXPECT_EQ(frame.status.value(c.statusMode), QStringLiteral("Rahmen %1").arg(c.text));
        EXPECT_EQ(frmMain().ProgramState(), c.programState);
        EXPECT_EQ(frame.configMenu, menus + 1);
        EXPECT_EQ(w.cmdConnect()->isEnabled(), c.connectEnabled);
        EXPECT_EQ(w.cmdDisconnect()->isEnabled(), !c.connectEnabled);
    }
    // The cases end with Offline, so after them the poll timer must be stopped and the window must
    // report it as off.
    EXPECT_FALSE(w.pollTimer().isActive());
    EXPECT_FALSE(w.IsTimerEnabled());
}

TEST_F(DeviceWindowTest, MessageAfterComErrorDisconnectsAndStopsActiveLogs)
{
    frmDialog& w = load();
    // Both writers point to the temporary folder, so that activation can create their files.
    w.logEventFile().setPath(dir.path());
    w.logCurrentFile().setPath(dir.path());
    w.eventProtocol()->EventsAktivieren();
    w.currentProtocol()->CurrentsAktivieren();
    ASSERT_EQ(w.logEventFile().IsActive(), 1);
    boxes.clear();

    // The COM error state comes first; the second message below, sent after the link went offline,
    // shows that a message alone only brings a box.
    emit w.dataLayer()->OnLinkState(ComError);
    emit w.dataLayer()->Message(QStringLiteral("link lost"));

    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("link lost"));
    EXPECT_EQ(boxes.messages()[0].style, vb::vbCritical);
    EXPECT_EQ(frmMain().ProgramState(), 2);  // Disconnect reported Offline
    EXPECT_EQ(w.logEventFile().IsActive(), 0);
    EXPECT_EQ(w.logCurrentFile().IsActive(), 0);
    EXPECT_FALSE(w.EventProtocolIsActive());
    // Mode 9 is the event log's status line (see the log file test below); it is emptied when the
    // log stops.
    EXPECT_EQ(frame.status.value(9), QString());

    // A message without a COM error only shows the box, critical while no data arrived.
    emit w.dataLayer()->Message(QStringLiteral("device unknown"));
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.messages()[1].style, vb::vbCritical);
}

// State 1 is Online in the link-state table: with data present, a message neither disconnects nor
// carries an icon.
TEST_F(DeviceWindowTest, MessageWithDataPresentHasNoIcon)
{
    frmDialog& w = load();
    connectDemo(w);
    boxes.clear();
    emit w.dataLayer()->Message(QStringLiteral("note"));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].style, vb::vbOKOnly);
    EXPECT_EQ(frmMain().ProgramState(), 1);
}

TEST_F(DeviceWindowTest, CommandsAlwaysAskTheConfirmationAndThePasswordOnlyWhenOneIsSet)
{
    frmDialog& w = load();
    connectDemo(w);
    // Counts the trip commands that reach the simulated breaker; each case clears it first.
    QSignalSpy trips(w.dataLayer(), &CDataLayer::OnTripCommandDemo);
    struct Case {
        const char* name;
        QString password;
        bool passwordRight;
        int answer;
        bool prompted;
        bool asked;
        bool sent;
    };
    // A wrong password ends the command before the confirmation, so no answer is queued for that
    // case and no box is expected.
    const Case cases[] = {
        {"no password, OK", QString(), false, vb::vbOK, false, true, true},
        {"no password, Cancel", QString(), false, vb::vbCancel, false, true, false},
        {"password wrong", QStringLiteral("stored"), false, vb::vbOK, true, false, false},
        {"password right, OK", QStringLiteral("stored"), true, vb::vbOK, true, true, true},
        {"password right, Cancel", QStringLiteral("stored"), true, vb::vbCancel, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmMain().setPassword(c.password);
        bool prompted = false;
        // The prompt is replaced by a lambda that records the call and returns the case's verdict,
        // so no dialog opens.
        w.passwordPrompt = [&] {
            prompted = true;
            return c.passwordRight;
        };
        boxes.clear();
        trips.clear();
        if (c.asked)
            boxes.answer(c.answer);
        w.SendCommand(SetToTrip);
        EXPECT_EQ(prompted, c.prompted);
        ASSERT_EQ(boxes.count(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Rahmen 222"));
            EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Rahmen 223"));
            // The confirmation combines the exclamation icon with OK and Cancel buttons.
            EXPECT_EQ(boxes.messages()[0].style, vb::vbExclamation | vb::vbOKCancel);
        }
        EXPECT_EQ(trips.count(), c.sent ? 1 : 0);
    }
}

TEST_F(DeviceWindowTest, CommandsWithoutCommunicationDoNothing)
{
    frmDialog& w = load();
    bool prompted = false;
    // The lambda records the call and grants the password, so only the missing communication can
    // keep the command from going on.
    w.passwordPrompt = [&] { return prompted = true; };
    frmMain().setPassword(QStringLiteral("stored"));
    w.SendCommand(SetToTrip);
    EXPECT_FALSE(prompted);
    EXPECT_EQ(boxes.count(), 0);
}

// In data mode the tick counter runs 0, 1, 0; with a diagnosis page it runs 0, 1, 2, 3, 0.
TEST_F(DeviceWindowTest, SendStepEverySecondTickInDataModeAndEveryFourthWithADiagnosisPage)
{
    frmDialog& w = load();
    connectDemo(w);
    // Only the window asks for pages here; the main control's own page requests stay out.
    w.mainControl()->setpDataLayer(nullptr);
    const auto ticks = [&](int n) {
        QList<int> seen;
        for (int i = 0; i < n; ++i) {
            w.DataPolling();
            seen << w.tickCount();
        }
        return seen;
    };
    // Polls until the counter wraps to 0, so both sequences below start in the same phase.
    while (w.tickCount() != 0)
        w.DataPolling();
    EXPECT_EQ(ticks(4), (QList<int>{1, 0, 1, 0}));
    emit w.mainControl()->PageSelect(Diagnosemode, 0);
    // On a diagnosis page Disconnect is disabled; it is enabled again once the data page and
    // ParamUpdate have arrived.
    EXPECT_FALSE(w.cmdDisconnect()->isEnabled());
    EXPECT_EQ(ticks(4), (QList<int>{1, 2, 3, 0}));
    // Back to a data page: the counter goes on until the shorter interval is met.
    w.DataPolling();
    emit w.mainControl()->PageSelect(Datamode, 0);
    emit w.mainControl()->ParamUpdate();
    EXPECT_TRUE(w.cmdDisconnect()->isEnabled());
    // The counter stood at 1 from the poll above; the next tick reaches the data interval of two
    // and wraps to 0, then counts 1.
    EXPECT_EQ(ticks(2), (QList<int>{0, 1}));
}

TEST_F(DeviceWindowTest, ClosingIsRefusedWhileOnlineConnectingOrInComErrorAndSavesTheLogSettings)
{
    frmDialog& w = load();
    // In the link-state table, 1 is Online and 3 is connecting or COM error; only 0 and 2 may
    // close.
    for (int state : {0, 1, 2, 3}) {
        SCOPED_TRACE(state);
        frmMain().setProgramState(state);
        boxes.clear();
        const bool allowed = w.Form_QueryUnload();
        EXPECT_EQ(allowed, state == 0 || state == 2);
        ASSERT_EQ(boxes.count(), allowed ? 0 : 1);
        if (!allowed) {
            EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("Rahmen 304"));
            EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Rahmen 305"));
        }
    }
    // The log settings are read back from the store: the event writer's file name and the current
    // writer's interval as a decimal string.
    EXPECT_EQ(userValue(QStringLiteral("LogEvents"), QStringLiteral("Filename")), w.logEventFile().Filename());
    EXPECT_EQ(userValue(QStringLiteral("LogCurrents"), QStringLiteral("Abtastrate")),
              QString::number(w.logCurrentFile().Intervall()));
}

TEST_F(DeviceWindowTest, ALogWhoseFileCannotBeCreatedIsReportedAndStaysOff)
{
    frmDialog& w = load();
    texts.set(R, 390, QStringLiteral("no log file:"));
    struct Case {
        bool events;
        bool folderExists;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.events).arg(c.folderExists).toStdString());
        boxes.clear();
        const QString folder = c.folderExists ? dir.path() : dir.filePath(QStringLiteral("missing"));
        // Status mode 9 carries the event log and mode 10 the current log.
        const int statusMode = c.events ? 9 : 10;
        // Removed first, so a line left by an earlier case cannot satisfy the checks.
        frame.status.remove(statusMode);
        bool active;
        if (c.events) {
            w.logEventFile().setPath(folder);
            w.eventProtocol()->EventsAktivieren();
            // Active means both that the writer reports 1 and that the window's flag is set;
            // either alone does not count.
            active = w.logEventFile().IsActive() == 1 && w.EventProtocolIsActive();
        } else {
            w.logCurrentFile().setPath(folder);
            w.currentProtocol()->CurrentsAktivieren();
            active = w.logCurrentFile().IsActive() == 1 && w.CurrentProtocolIsActive();
        }
        EXPECT_EQ(active, c.folderExists);
        if (c.folderExists) {
            EXPECT_EQ(boxes.count(), 0);
            EXPECT_EQ(frame.status.value(statusMode), QStringLiteral("Rahmen %1").arg(c.events ? 329 : 328));
            // Stopping right away leaves the writer off for the next case, and the common check
            // below then needs an empty line.
            c.events ? w.eventProtocol()->EventsStoppen() : w.currentProtocol()->CurrentsStoppen();
        } else {
            ASSERT_EQ(boxes.count(), 1);
            // Text 390, a line break, then the folder that could not be used.
            EXPECT_TRUE(boxes.messages()[0].text.startsWith(QStringLiteral("no log file:\n") + folder));
            EXPECT_EQ(frame.status.value(statusMode), QString());  // never "recording"
        }
        EXPECT_EQ(frame.status.value(statusMode), QString());
    }
}

TEST_F(DeviceWindowTest, DisconnectButtonAsksWhileLoggingAndStopsBothLogsOnYes)
{
    frmDialog& w = load();
    connectDemo(w);
    w.logEventFile().setPath(dir.path());
    w.eventProtocol()->EventsAktivieren();
    // The text holds a literal "/n"; the box must show a real line break in its place.
    texts.set(R, 327, QStringLiteral("stop/nlogs?"));
    boxes.clear();
    // With No the program stays online (state 1) and the event log keeps recording.
    boxes.answer(vb::vbNo);
    w.cmdDisconnect_Click();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("stop\nlogs?"));
    EXPECT_EQ(frmMain().ProgramState(), 1);
    EXPECT_EQ(w.logEventFile().IsActive(), 1);

    // With Yes the link goes offline (state 2) and the log, and its panel, stop.
    boxes.answer(vb::vbYes);
    w.cmdDisconnect_Click();
    EXPECT_EQ(frmMain().ProgramState(), 2);
    EXPECT_EQ(w.logEventFile().IsActive(), 0);
    EXPECT_FALSE(w.eventProtocol()->panelActive());
}

TEST_F(DeviceWindowTest, RecordingWatchReportsWaitingThenRecordingAndStopsAtTheWindowsEnd)
{
    // A manual clock lets the test reach the writer's start and stop times by advancing it; the
    // previous clock is put back at the end.
    ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0)));
    Clock* previous = Clock::install(&clock);
    frmDialog& w = load();
    LogEventFile& writer = w.logEventFile();
    writer.setPath(dir.path());
    // In timer mode 1 the writer does not record on activation: the status shows text 332 until
    // its start time is passed.
    writer.setbTimerMode(1);
    const auto edge = [](LogEventFile& f, bool start, int h, int m) {
        if (start) {
            f.setlStartYear(2026), f.setlStartMonth(3), f.setlStartDay(2), f.setlStartHour(h), f.setlStartMinute(m),
                f.setlStartSecond(0);
        } else {
            f.setlStopYear(2026), f.setlStopMonth(3), f.setlStopDay(2), f.setlStopHour(h), f.setlStopMinute(m),
                f.setlStopSecond(0);
        }
    };
    // The clock starts at 10:00:00, the window opens at 10:01:00 and closes at 10:02:00, so each
    // one-minute advance lands exactly on an edge.
    edge(writer, true, 10, 1);
    edge(writer, false, 10, 2);
    w.eventProtocol()->EventsAktivieren();
    EXPECT_EQ(frame.status.value(9), QStringLiteral("Rahmen 332"));
    // A tick before the start time changes nothing.
    w.TimerLogFileEvents_Timer();
    EXPECT_EQ(frame.status.value(9), QStringLiteral("Rahmen 332"));
    // The writer sees its window open at the commit of the window's second; the tick after
    // reports it.
    clock.advance(60 * 1000);
    w.TimerLogFileEvents_Timer();
    w.TimerLogFileEvents_Timer();
    EXPECT_EQ(frame.status.value(9), QStringLiteral("Rahmen 329"));
    EXPECT_EQ(writer.IsActive(), 1);
    // The second minute reaches 10:02:00; again two ticks let the writer close and the window
    // clear the line.
    clock.advance(60 * 1000);
    w.TimerLogFileEvents_Timer();
    w.TimerLogFileEvents_Timer();
    EXPECT_EQ(writer.IsActive(), 0);
    EXPECT_FALSE(w.EventProtocolIsActive());
    EXPECT_EQ(frame.status.value(9), QString());
    Clock::install(previous);
}

// Mode 2 closes both open log windows and enables Disconnect; going back to breaker mode 1 leaves
// them closed and disables it again.
TEST_F(DeviceWindowTest, ChangingToTheInterfaceDeviceClosesOpenLogWindows)
{
    frmDialog& w = load();
    w.ShowEventProtocol();
    w.ShowCurrentProtocol();
    ASSERT_TRUE(w.isEventProtocolOpen());
    frmMain().setDeviceMode(2);
    w.Change_Mode();
    EXPECT_FALSE(w.isEventProtocolOpen());
    EXPECT_FALSE(w.isCurrentProtocolOpen());
    EXPECT_TRUE(w.cmdDisconnect()->isEnabled());
    frmMain().setDeviceMode(1);
    w.Change_Mode();
    EXPECT_FALSE(w.isEventProtocolOpen());
    EXPECT_FALSE(w.cmdDisconnect()->isEnabled());
}

TEST_F(DeviceWindowTest, PanelActionsReachTheWriterAndTheLinkReachesThePanel)
{
    frmDialog& w = load();
    w.ShowCurrentProtocol();
    CurrentProtocolControl* panel = w.currentProtocol()->panel();
    ASSERT_NE(panel, nullptr);
    // The panel opens showing the writer's current path.
    EXPECT_EQ(panel->m_path(), w.logCurrentFile().Path());

    panel->set_m_path(dir.path());
    // A manual panel gives DirectRecord 1 in the writer; the separator passes through as the text
    // "[TAB]".
    panel->set_m_bManual(true);
    panel->set_m_sAbtastrate(QStringLiteral("5"));
    panel->set_m_trenn(QStringLiteral("[TAB]"));
    // The panel's values reach the writer only when this signal is emitted.
    emit panel->CurrentsUebernehmen();
    EXPECT_EQ(w.logCurrentFile().Path(), dir.path());
    EXPECT_EQ(w.logCurrentFile().DirectRecord(), 1);
    EXPECT_EQ(w.logCurrentFile().Intervall(), 5);
    EXPECT_EQ(w.logCurrentFile().Separator(), QStringLiteral("[TAB]"));

    emit panel->CurrentsAktivieren();
    EXPECT_EQ(w.logCurrentFile().IsActive(), 1);
    EXPECT_TRUE(w.CurrentProtocolIsActive());
    EXPECT_EQ(frame.status.value(10), QStringLiteral("Rahmen 328"));

    // Link states from the data layer are passed on to the open panel's online flag.
    emit w.dataLayer()->OnLinkState(Online);
    EXPECT_TRUE(panel->bIsOnline());
    emit w.dataLayer()->OnLinkState(Offline);
    EXPECT_FALSE(panel->bIsOnline());

    emit panel->CurrentsStoppen();
    EXPECT_EQ(w.logCurrentFile().IsActive(), 0);
    EXPECT_FALSE(w.CurrentProtocolIsActive());
    EXPECT_EQ(frame.status.value(10), QString());
    // Nothing along the way may raise a box.
    EXPECT_EQ(boxes.count(), 0);
}
