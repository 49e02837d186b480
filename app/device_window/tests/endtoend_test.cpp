// The whole program offscreen against the simulated trip unit on a pseudo-terminal: the frame
// with its menus, the device window, the main control's pages and both logs, with the shipped
// language file and device database.

#include "main_control/tests/fakes.h"
#include "main_control/tests/marventtestpeer.h"
#include "main_control/tripcurvepage.h"
#include "app/project/breakerproject.h"
#include "app/project/demodatafile.h"
#include "app/project/printpage.h"
#include "app/project/projectfiles.h"
#include "export/exportvalues.h"
#include "interfaces/devicelookup.h"
#include "app/device_window/tests/answerfiledialog.h"
#include "app/device_window/tests/quietstart.h"
#include "app/device_window/tests/writtentext.h"
#include "app/device_window/frmdialog.h"
#include "app/device_window/logwindows.h"
#include "app/device_window/tests/logsbyhand.h"
#include "app/frame/basregistry.h"
#include "app/frame/basglobalsandinits.h"
#include "app/frame/framestate.h"
#include "app/frame/frmmain.h"
#include "app/frame/pageprinter.h"
#include "app/frame/programfolder.h"
#include "app/programstart.h"
#include "breaker_data/cdatalayer.h"
#include "breaker_link/lsblockprotocol.h"
#include "breaker_link/clslscom.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"
#include "main_control/ledbar4control.h"
#include "main_control/marvent.h"
#include "trend_chart/trendchart.h"
#include "trend_chart/trendrecording.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"
#include "platform/printstep.h"
#include "platform/clock.h"
#include "trip_curves/vkennlinien.h"
#include "platform/vb.h"
#include "platform/registry.h"
#include "platform/serialport.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/simtripunit.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTest>
#include <QTreeWidget>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <vector>

struct MarventTestPeer::Sequence {
    static BreakerExportValues exportValues(const Marvent& c) { return c.page<TripCurvePage>()->exportValues(); }
};

namespace {

using devicewindowtest::answerFileDialog;
constexpr int kPort = 9;

// The first line where two texts differ, both forms of it; empty when they are the same.
std::string firstDifference(const QStringList& got, const QStringList& want)
{
    for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i) {
        const QString g = i < got.size() ? got[i] : QStringLiteral("<none>");
        const QString w = i < want.size() ? want[i] : QStringLiteral("<none>");
        if (g != w)
            return QStringLiteral("line %1: '%2' instead of '%3'").arg(i + 1).arg(g, w).toStdString();
    }
    return std::string();
}

QStringList linesOf(const QString& folder, const QString& prefix)
{
    QStringList lines;
    for (const QString& name : QDir(folder).entryList({prefix + QStringLiteral("*")}, QDir::Files, QDir::Name)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            lines += QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return lines;
}

bool showsText(QWidget* root, const QString& text)
{
    for (QLineEdit* e : root->findChildren<QLineEdit*>())
        if (e->text() == text)
            return true;
    return false;
}

// The wall clock running on from a fixed moment, so that the clock pages the program sends carry
// that moment's minute whatever the hour of the test run. The steady ticks are those of the clock
// it replaces, or run `tickScale` times as fast: every rule of the program that times the unit's
// cycles (its pace, the overdue time, the time the status line waits) then sees a unit that many
// times slower than the one on the line, whose cycles cost the test a fraction of the time.
class RunningClock : public Clock {
public:
    explicit RunningClock(const QDateTime& start, int tickScale = 1)
        : m_ticks(Clock::instance()), m_start(start), m_tickScale(tickScale), m_ticksAtStart(m_ticks.tickCount())
    {
        m_elapsed.start();
    }
    qint64 tickCount() const override { return m_ticksAtStart + m_tickScale * (m_ticks.tickCount() - m_ticksAtStart); }
    QDateTime now() const override { return m_start.addMSecs(m_elapsed.elapsed()); }

private:
    const Clock& m_ticks;
    QDateTime m_start;
    int m_tickScale;
    qint64 m_ticksAtStart;
    QElapsedTimer m_elapsed;
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        logs = dir.filePath(QStringLiteral("logs"));
        ASSERT_TRUE(QDir().mkpath(logs));
        devicewindowtest::ranBeforeSettings(dir.path());

        sim.setIdentification(0x123456, 0x02, 0x08, 0x49, 0x00, 0x00);
        sim.setSettings({8, 1, 2, 3, 4, 0, 0, 1});
        sim.setCurrents(50, 52, 48, 0, 0);
        sim.start();
        // The port is the test's own device node, as a USB adapter's is: it vanishes when the
        // cable is unplugged, and no other pseudo-terminal of the machine can take its name.
        portNode = dir.filePath(QStringLiteral("ttyKyr"));
        ASSERT_TRUE(QFile::link(sim.devicePath(), portNode));
        PortTable::instance().setPath(kPort, portNode);
        ASSERT_NO_FATAL_FAILURE(startProgram());
    }

    void TearDown() override
    {
        printstep::setDialogs({});
        if (window && window->dataLayer())
            window->Disconnect();
        program.reset();
        if (clock) {
            Clock::install(nullptr);
            clock.reset();
        }
        setProgramFolder(QString());
        frmMain() = FrameState();
        RegistryStore::instance().sync();
    }

    // The minute goes out as one byte of a clock page; in minutes 16 to 23 that byte reads as a
    // page header (0x10 to 0x17), and under heavy line noise the unit then takes misplaced answers
    // for headers so often that no cycle completes and the program rightly reports the link lost.
    // A test about what noise does to the transfers runs its clock from a minute outside that
    // range, whatever the hour of the run.
    void clockOutsideHeaderMinutes(int tickScale = 1)
    {
        clock = std::make_unique<RunningClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 0)), tickScale);
        Clock::install(clock.get());
    }

    void menu(const char* name)
    {
        QAction* a = frame->item(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }

    void selectItem(int index)
    {
        auto* tree = window->mainControl()->findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
        QTreeWidgetItemIterator it(tree);
        for (int i = 0; i < index && *it; ++i)
            ++it;
        tree->setCurrentItem(*it);
    }

    bool online() const
    {
        return frmMain().ProgramState() == 1 && window->dataLayer()->AktDaten().DatenVorhanden;
    }

    // The trend printout goes to this PDF file of the test's folder, without a dialog.
    QString trendPrintsToPdf()
    {
        const QString pdf = dir.filePath(QStringLiteral("trends.pdf"));
        printstep::setDialogs({.print = [=](QPrinter& printer, const printsystem::Known&, printstep::Choice&) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        }, .preview = {}, .sending = {}});
        return pdf;
    }
    // Disconnect, and the link is no longer online.
    void disconnectUnit()
    {
        menu("mnuDisconnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() != 1; }));
    }
    // Connect, and the breaker of this type is online and identified.
    void connectToType(const QString& type)
    {
        CDataLayer& dl = *window->dataLayer();
        menu("mnuConnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return online() && dl.m_bIdentificationData() && dl.DeviceData().strBaugruppe == type; }, 60000))
            << type.toStdString();
    }

    // The program ended and started again in breaker mode: a fresh program on the same settings.
    void restartProgram()
    {
        if (window && window->dataLayer())
            window->Disconnect();
        program.reset();
        frmMain() = FrameState();
        startProgram();
    }
    // The program started in breaker mode, on the test's port.
    void startProgram()
    {
        program = std::make_unique<KestavoProgram>(devicewindowtest::quietStart(dir.filePath(QStringLiteral("lock")), 1));
        ASSERT_TRUE(program->Main());
        frame = program->frame();
        window = dynamic_cast<frmDialog*>(frame->deviceWindow());
        ASSERT_NE(window, nullptr);
        testsupport::spin(50);
        frmMain().setComPort(kPort);
    }

    // Faults of a unit or its line, each with the script that switches it on.
    using UnitCases = std::vector<std::pair<const char*, std::function<void(testsupport::SimTripUnit&)>>>;
    void comesOnlineAndShowsItsValues(const UnitCases& cases);

    // Another unit behind the port after a silence (see anotherUnitEndsTheRecording).
    struct ReplacementCase {
        const char* what;
        int silenceMs;
        quint32 serial;
        quint8 transformer, type;
        testsupport::SimTripUnit::Settings settings;
        int identificationEvery = 1;  // the other unit sends blocks 14 and 15 in every n-th cycle
    };
    void anotherUnitEndsTheRecording(const std::vector<ReplacementCase>& cases);

    // The unit goes silent until the status says "connecting".
    void silentUntilConnecting()
    {
        sim.setSilent(true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 3; }, 60000));
    }

    // The trend page's chart, start and stop buttons and the line that says why a recording ended.
    struct TrendPageParts {
        Trend* chart = nullptr;
        QPushButton* start = nullptr;
        QPushButton* stop = nullptr;
        QLabel* ended = nullptr;
        bool found() const { return chart && start && stop && ended; }
        // Recording: Stop enabled, Start not.
        bool recording() const { return stop->isEnabled() && !start->isEnabled(); }
    };
    TrendPageParts trendPage() const
    {
        Marvent* control = window->mainControl();
        return {control->findChild<Trend*>(QStringLiteral("Trend1")), control->findChild<QPushButton*>(QStringLiteral("btnActivate")),
                control->findChild<QPushButton*>(QStringLiteral("btnStop")),
                control->findChild<QLabel*>(QStringLiteral("lblRecordingEnded"))};
    }

    static QString logText(int id) { return GetResText(id, QStringLiteral("ProtocolFile")); }
    // The event log's columns, from its headline: its separator and headings; the rows read from
    // the file each time they are asked for.
    struct EventLogColumns {
        QString file;
        QString separator;
        QStringList headings;
        bool found() const { return !separator.isEmpty(); }
        // The cells of the first row whose cell in `column` says "True".
        QStringList firstRowWith(qsizetype column) const
        {
            for (const QString& l : linesOf(file, QStringLiteral("KyrEvents"))) {
                const QStringList cells = l.split(separator);
                if (cells.size() > column && cells[column] == logText(47))
                    return cells;
            }
            return {};
        }
    };
    EventLogColumns eventLogColumns() const
    {
        const QString number = logText(1), date = logText(2);
        for (const QString& l : linesOf(logs, QStringLiteral("KyrEvents"))) {
            if (l.startsWith(number) && l.contains(logText(22))) {
                const QString separator = l.mid(number.size(), l.indexOf(date, number.size()) - number.size());
                return {logs, separator, l.split(separator)};
            }
        }
        return {};
    }

    // The event log's rows in order (its headline and header lines left out): whether each says
    // the unit is connected.
    QList<bool> eventRowsConnected() const
    {
        const QString connected = logText(49), disconnected = logText(50);
        QList<bool> rows;
        for (const QString& line : linesOf(logs, QStringLiteral("KyrEvents"))) {
            if (line.contains(disconnected))
                rows << false;
            else if (line.contains(connected))
                rows << true;
        }
        return rows;
    }
    // Whether the last row says connected; none before the first row.
    std::optional<bool> lastEventRowSaysConnected() const
    {
        const QList<bool> rows = eventRowsConnected();
        return rows.isEmpty() ? std::nullopt : std::optional<bool>(rows.last());
    }
    // How many rows from row `from` on say "Disconnected" after a row that said "Connected".
    int disconnectedRowsFrom(int from) const
    {
        const QList<bool> rows = eventRowsConnected();
        int n = 0;
        for (qsizetype i = std::max(from, 1); i < rows.size(); ++i)
            n += rows[i - 1] && !rows[i] ? 1 : 0;
        return n;
    }
    // The unit falls silent with its port still there (the cable at the breaker pulled): the
    // event log says "Disconnected" within a few seconds, while the link still says online.
    void silentUnitIsDisconnectedInTheEventLog()
    {
        ASSERT_EQ(lastEventRowSaysConnected(), true);
        sim.setSilent(true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return lastEventRowSaysConnected() == false; }, 30000));
        EXPECT_EQ(frmMain().ProgramState(), 1) << "the link says connecting already: the event log came late";
    }

    // The modes and pages the main control asked for, and when (on the program's clock), recorded
    // for as long as the record lives.
    struct PageRequests {
        QList<QPair<int, int>> asked;
        QList<qint64> at;
        QObject listening;
        bool contains(int mode, int page) const { return asked.contains(qMakePair(mode, page)); }
    };
    // Connect to the test's unit with both logs running: the unit is identified, its currents
    // are current and the event log says "Connected".
    void connectWithBothLogs()
    {
        CDataLayer& dl = *window->dataLayer();
        ASSERT_NO_FATAL_FAILURE(connectToType(QStringLiteral("QK2 160A-QK")));
        devicewindowtest::startLogsByHand(*window, logs);
        ASSERT_TRUE(testsupport::waitUntil([&] { return lastEventRowSaysConnected() == true && dl.liveCurrent(); }, 60000));
    }
    // The status line's field.
    QLabel* statusField() const { return frame->frameWidget()->findChild<QLabel*>(QStringLiteral("Panel2")); }
    // What the status line says, each text once as it comes (watched every 20 ms), for as long as
    // the watch lives.
    class StatusLineTexts {
    public:
        explicit StatusLineTexts(const QLabel& field) : m_field(field)
        {
            QObject::connect(&m_look, &QTimer::timeout, [this] {
                if (m_said.isEmpty() || m_said.last() != m_field.text())
                    m_said << m_field.text();
            });
            m_look.start(20);
        }
        const QStringList& said() const { return m_said; }
        std::string joined() const { return m_said.join(QStringLiteral(" | ")).toStdString(); }

    private:
        const QLabel& m_field;
        QStringList m_said;
        QTimer m_look;
    };

    // The diagnosis page shown, and the mode and page the main control asks for recorded into
    // `requests` from now on: the page's button that fetches the stored trip records (null where
    // there is none).
    QPushButton* diagnosisFetchButton(PageRequests& requests)
    {
        selectItem(8);
        QObject::connect(window->mainControl(), &Marvent::PageSelect, &requests.listening, [&requests](Betriebsart mode, int16_t page) {
            requests.asked << qMakePair(int(mode), int(page));
            requests.at << Clock::instance().tickCount();
        });
        return window->mainControl()->findChild<QPushButton*>(QStringLiteral("cmdFetchDiag"));
    }

    // Boxes showing this text so far.
    int boxesWith(const QString& text) const
    {
        int n = 0;
        for (const auto& m : boxes.messages())
            n += m.text == text ? 1 : 0;
        return n;
    }

    // The command to take over the switch values, confirmed, while the trip unit refuses every
    // update end: the settings go out and are never taken over.
    void takeOverSwitchValuesRefused()
    {
        sim.refuseNext(1 << 20);
        window->SendCommand(SetSwitchValues);
    }

    std::unique_ptr<RunningClock> clock;
    QTemporaryDir dir;
    QString logs;
    QString portNode;
    testsupport::MessageRecorder boxes;
    testsupport::SimTripUnit sim;
    std::unique_ptr<KestavoProgram> program;
    frmMainWindow* frame = nullptr;
    frmDialog* window = nullptr;
};

}  // namespace

// Line noise between the trip unit and the program (one random byte after every 49th byte the
// unit sends) while the unit leaves out its identification blocks 14 and 15: the link is online
// with the blocks that come whole, and nothing that depends on the identification is shown or
// handed to trends and logs: no currents, no settings in amperes, no type. Once the
// identification comes through, the breaker is identified and all of it shows.
TEST_F(EndToEnd, UnderLineNoiseAnUnidentifiedBreakerShowsNothingOfItsOwn)
{
    clockOutsideHeaderMinutes();
    sim.injectNoise(49, 20260044u);
    sim.setCycleBlocks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    selectItem(3);
    CDataLayer& dl = *window->dataLayer();
    QWidget* control = window->mainControl();
    auto* current = control->findChild<KyrStromValControl*>(QStringLiteral("ctlKyrStromVal_0"));
    auto* type = control->findChild<QLineEdit*>(QStringLiteral("txtBaugruppe"));
    QWidget* irRow = control->findChild<QWidget*>(QStringLiteral("ctlParam_3"));
    QLineEdit* ir = irRow ? irRow->findChild<QLineEdit*>(QStringLiteral("txtParamVal")) : nullptr;
    ASSERT_TRUE(current && type && ir);
    QStringList shown;
    const auto look = [&] {
        if (dl.m_bIdentificationData())
            return;
        if (dl.AktDaten().DatenVorhanden)
            shown << QStringLiteral("live data present");
        for (const QString& text : {current->relativeText(), current->absoluteText(), type->text(), ir->text()})
            if (!text.startsWith(QLatin1Char('-')))
                shown << text;
    };
    QList<LinkState> states;
    // Goes before what it listens into.
    QObject listening;
    // Runs after the main control has handled the same change.
    QObject::connect(&dl, &CDataLayer::OnDataChanged, &listening, look);
    QObject::connect(&dl, &CDataLayer::OnLinkState, &listening, [&](LinkState s) { states << s; });

    menu("mnuConnect");
    const int cycles = sim.cycles();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.cycles() >= cycles + 6; }, 60000));
    look();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(states.contains(Online)) << "blocks came whole";
    EXPECT_FALSE(dl.m_bIdentificationData());

    // The identification blocks come through: the breaker's currents and type are shown.
    sim.setCycleBlocks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    sim.injectNoise(0, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return online() && dl.m_bIdentificationData(); }, 60000));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return current->absoluteText().endsWith(QStringLiteral(" A")) && !current->absoluteText().startsWith(QLatin1Char('-')); },
        60000))
        << current->absoluteText().toStdString();
    EXPECT_EQ(type->text(), QStringLiteral("QK2 160A-QK"));
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());
}

// Lines that damage every cycle on the way from the trip unit (one, two or three bytes of every
// cycle lost), with a unit that waits until the program has restarted the link and then starts
// over with the handshake: no cycle ever ends, and a restart hands up nothing of the cycle it cuts
// short. The status says the link is connecting, never online, and no row the line changed is
// taken. Once the line is clean the unit comes online and is identified; a line that stays so
// ends, after the time a silent unit is given, with the box that no connection could be made.
TEST_F(EndToEnd, ALineThatBringsNoWholeCycleIsNeverShownOnline)
{
    clockOutsideHeaderMinutes();
    using Fault = std::function<void(testsupport::SimTripUnit&)>;
    const std::pair<const char*, Fault> lines[] = {
        {"1 byte of every cycle lost", [](testsupport::SimTripUnit& s) { s.dropInEveryCycle(1, 20260061u); }},
        {"2 bytes of every cycle lost", [](testsupport::SimTripUnit& s) { s.dropInEveryCycle(2, 20260062u); }},
        {"3 bytes of every cycle lost", [](testsupport::SimTripUnit& s) { s.dropInEveryCycle(3, 20260063u); }},
    };
    // The unit waits this long for an answer: longer than the program's reply watchdog.
    constexpr int kUnitWaitsMs = 1000;
    const auto clean = [&] {
        sim.injectNoise(0, 0);
        sim.dropInEveryCycle(0, 0);
        sim.setReplyTimeoutMs(200);
    };

    CDataLayer& dl = *window->dataLayer();
    QList<LinkState> states;
    QStringList damaged;
    // Goes before what it listens into.
    QObject listening;
    QObject::connect(&dl, &CDataLayer::OnLinkState, &listening, [&](LinkState s) { states << s; });
    QObject::connect(dl.pCommunication(), &clsLSCom::Datenuebernahme, &listening, [&](const LSBlockMatrix& rows) {
        for (int block = 0; block < 16; ++block) {
            if (rows[block][0] != 0 && !sim.sent(rows[block]))
                damaged << QStringLiteral("block %1").arg(block);
        }
    });

    for (const auto& [line, fault] : lines) {
        SCOPED_TRACE(line);
        boxes.clear();
        damaged.clear();
        states.clear();
        sim.setReplyTimeoutMs(kUnitWaitsMs);
        fault(sim);
        const int faults = sim.lineFaults();
        menu("mnuConnect");
        // The unit has sent many cycles' worth of blocks, every cycle of them cut short.
        ASSERT_TRUE(testsupport::waitUntil([&] { return sim.lineFaults() >= faults + 3 || boxes.count() > 0; }, 60000));
        EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());
        EXPECT_FALSE(states.contains(Online)) << "no cycle ended: not online";
        EXPECT_EQ(frmMain().ProgramState(), 3) << "connecting";
        EXPECT_FALSE(dl.m_bIdentificationData());

        // The line is clean again: online and identified at once.
        clean();
        ASSERT_TRUE(testsupport::waitUntil([&] { return (online() && dl.m_bIdentificationData()) || boxes.count() > 0; }, 60000));
        EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());
        EXPECT_EQ(dl.DeviceData().strBaugruppe, QStringLiteral("QK2 160A-QK"));
        EXPECT_TRUE(damaged.isEmpty()) << damaged.join(QStringLiteral(", ")).toStdString();
        menu("mnuDisconnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 2; }, 60000));
    }

    // A line that stays so: the box that no connection could be made, after the same time as for
    // a unit that does not answer at all (twice the start value of 32 poll ticks of 250 ms).
    boxes.clear();
    states.clear();
    sim.setReplyTimeoutMs(kUnitWaitsMs);
    sim.dropInEveryCycle(2, 20260064u);
    QElapsedTimer waited;
    waited.start();
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0; }, 120000));
    EXPECT_GE(waited.elapsed(), 15000);
    EXPECT_TRUE(boxes.messages()[0].text.startsWith(QStringLiteral("No connection to the trip unit could be made.")))
        << boxes.messages()[0].text.toStdString();
    EXPECT_FALSE(states.contains(Online));
    ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 2; }, 60000));
    clean();
}

// Each case's fault switched on, connect: the unit comes online, is identified and shows its
// currents, status and clock, stays so for a few more cycles, and no row the line changed is taken;
// then disconnect and the fault off.
void EndToEnd::comesOnlineAndShowsItsValues(const UnitCases& cases)
{
    clockOutsideHeaderMinutes();
    sim.setCurrents(70, 60, 50, 0, 0);
    sim.setStatusBytes({0x15, 0x02, 0x00, 0x00});
    sim.setClock(2026, 3, 2, 9, 30, 0);
    sim.runClock();
    CDataLayer& dl = *window->dataLayer();
    selectItem(3);
    auto* current = window->mainControl()->findChild<KyrStromValControl*>(QStringLiteral("ctlKyrStromVal_0"));
    ASSERT_NE(current, nullptr);
    auto* timeLine = window->mainControl()->findChild<QLabel*>(QStringLiteral("txtZeit_0"));
    ASSERT_NE(timeLine, nullptr);
    // The unit's clock, running at real time, is shown: one it reported, at most a cycle of the
    // slow unit (about 3 s) and the time to take it behind.
    QString clockShown;
    const auto clockFresh = [&] {
        const LS_DataType d = dl.AktDaten();
        clockShown = d.Datum + QLatin1Char(' ') + d.Uhrzeit;
        const QDateTime shown(QDate::fromString(d.Datum, QStringLiteral("yyyy-MM-dd")),
                              QTime::fromString(d.Uhrzeit, QStringLiteral("H:mm:ss")), Qt::UTC);
        const QDateTime unit = sim.clockNow();
        return shown.isValid() && shown <= unit && shown.secsTo(unit) <= 10 && !timeLine->isHidden() && !timeLine->text().isEmpty();
    };
    QStringList foreign;
    int blocksTaken = 0;
    // Goes before what it listens into.
    QObject listening;
    QObject::connect(dl.pCommunication(), &clsLSCom::Datenuebernahme, &listening, [&](const LSBlockMatrix& rows) {
        for (int block = 0; block < 16; ++block) {
            if (rows[block][0] == 0)
                continue;
            ++blocksTaken;
            if (!sim.sent(rows[block]))
                foreign << QStringLiteral("block %1: %2").arg(block).arg(LSBlockProtocol::rowText(rows[block]));
        }
    });

    for (const auto& [name, script] : cases) {
        SCOPED_TRACE(name);
        boxes.clear();
        foreign.clear();
        blocksTaken = 0;
        script(sim);
        menu("mnuConnect");
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                return (online() && dl.m_bIdentificationData() && current->absoluteText().endsWith(QStringLiteral(" A"))
                        && dl.AktDaten().Status.StatusBytes[2] == 0x15 && dl.AktDaten().Status.StatusBytes[3] == 0x02)
                       || boxes.count() > 0;
            },
            60000))
            << current->absoluteText().toStdString();
        EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());
        EXPECT_EQ(dl.DeviceData().strBaugruppe, QStringLiteral("QK2 160A-QK"));
        EXPECT_EQ(dl.AktDaten().IEff1, 70);
        EXPECT_EQ(dl.AktDaten().IEff3, 50);
        EXPECT_TRUE(testsupport::waitUntil([&] { return clockFresh() || boxes.count() > 0; }, 30000))
            << "clock shown: " << clockShown.toStdString() << ", the unit's: "
            << sim.clockNow().toString(Qt::ISODate).toStdString();
        // A few more cycles: still online, the line's faults among them.
        const int cycles = sim.cycles();
        ASSERT_TRUE(testsupport::waitUntil([&] { return sim.cycles() >= cycles + 8 || boxes.count() > 0; }, 60000));
        EXPECT_TRUE(online());
        EXPECT_TRUE(testsupport::waitUntil([&] { return clockFresh() || boxes.count() > 0; }, 30000))
            << "clock shown: " << clockShown.toStdString() << ", the unit's: "
            << sim.clockNow().toString(Qt::ISODate).toStdString();
        EXPECT_EQ(frmMain().ProgramState(), 1);
        EXPECT_GT(blocksTaken, 0);
        EXPECT_TRUE(foreign.isEmpty()) << foreign.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());

        menu("mnuDisconnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 2; }, 60000));
        sim.sendOnlyEvery({11, 14, 15}, 1);
        sim.dropInEveryCycle(0, 0);
        sim.dropBytes(0);
        sim.injectNoise(0, 0);
        sim.pauseInBlocks(0);
    }
}

// Trip units that leave blocks out of some cycles, and lines that lose or add a byte now and then:
// a cycle delivers the blocks that came whole, with header 0 for the others. The unit comes online,
// is identified and shows its currents, status and clock (running at real time, whatever the
// unit's pace), and no row the line changed is taken. A unit that sends its identification only
// every fourth cycle is identified from the blocks gathered over the cycles before.
TEST_F(EndToEnd, AUnitWhoseCyclesLackBlocksComesOnlineAndShowsItsValues)
{
    const UnitCases cases = {
        {"block 11 only every second cycle", [](testsupport::SimTripUnit& s) { s.sendOnlyEvery({11}, 2); }},
        {"identification blocks only every fourth cycle", [](testsupport::SimTripUnit& s) { s.sendOnlyEvery({14, 15}, 4); }},
        {"both", [](testsupport::SimTripUnit& s) {
             s.sendOnlyEvery({11}, 2);
             s.sendOnlyEvery({14, 15}, 4);
         }},
        {"a line that loses one byte of every cycle", [](testsupport::SimTripUnit& s) { s.dropInEveryCycle(1, 20260071u); }},
        // At random places: a loss on exactly every 101st byte can fall in step with the restart
        // that a lost check byte costs (both sides wait, the unit starts the link again), whose
        // bytes from one lost check byte to the next can number exactly 101, so that no cycle
        // ever ends.
        {"a line that loses one byte in 101", [](testsupport::SimTripUnit& s) { s.dropBytesAtRandom(101, 20260073u); }},
        {"a random byte after every 50th", [](testsupport::SimTripUnit& s) { s.injectNoise(50, 20260072u); }},
    };
    ASSERT_NO_FATAL_FAILURE(comesOnlineAndShowsItsValues(cases));
}

// The same for a slow unit: within the reply watchdog's 500 ms, a pause is a slow unit, not a lost
// byte. Its cycles take seconds each, so it has a start of the program of its own.
TEST_F(EndToEnd, AUnitThatPausesInEveryBlockComesOnlineAndShowsItsValues)
{
    const UnitCases cases = {
        {"a unit that pauses 200 ms inside every block", [](testsupport::SimTripUnit& s) { s.pauseInBlocks(200); }},
    };
    ASSERT_NO_FATAL_FAILURE(comesOnlineAndShowsItsValues(cases));
}

// Online, and yet no cycle can be taken: a unit whose identification changes with every cycle,
// one whose block 13 reports another mode or page in every cycle, one that pauses in block 14
// alone (what a unit that gave block 14 up after a lost byte shows). After a few seconds the
// status line says so, in words that say what to check; once the unit reads well again, it says
// online. The identification, and the mode and page, are other ones in every sending, not two
// taking turns: on a busy machine (or a program held now and then) a block can be lost (its answer
// came too late for the unit, a cycle cut by a restart), and the two sendings around it, alike,
// would be a report that came whole twice, rightly taken. So is the identification of the unit
// that pauses in block 14: the machine's own stalls pause the unit in the blocks beside it now and
// then, and such a block 14 is rightly taken; it must never agree with one taken before.
TEST_F(EndToEnd, AnOnlineUnitOfWhichNothingCanBeTakenIsToldInTheStatusLine)
{
    clockOutsideHeaderMinutes();
    using Script = std::function<void(testsupport::SimTripUnit&)>;
    struct Case {
        const char* name;
        Script fault;
        Script clean;
        int text;
    };
    // Block 13 as the unit has it (Tsd, Idn, Tvdn, the flags), its mode and page another pair in
    // each of sixteen sendings in turn: diagnosis mode in every second one, the page counting up in
    // the others' turn, so that no two sendings within sixteen of each other agree.
    const auto modeAndPageEverySending = [](testsupport::SimTripUnit& s) {
        s.formBlock(13, [](const testsupport::SimTripUnit::Data& d, int sending) {
            const int n = sending % 16;
            return testsupport::SimTripUnit::Data{d[0], d[1], d[2], quint8((d[3] & 0x0F) | (n % 2 ? 0x10 : 0) | ((n / 2) << 5))};
        });
    };
    const auto stopForming = [](testsupport::SimTripUnit& s) { s.formBlock(-1, {}); };
    const Case cases[] = {
        {"identification changing every cycle", [](auto& s) { s.changeEverySending(14); },
         [](auto& s) { s.changeEverySending(-1); }, 11350},
        {"block 13 changing mode and page every cycle", modeAndPageEverySending, stopForming, 11350},
        {"a unit that pauses in block 14",
         [](auto& s) {
             s.pauseInBlocks(200, 3, {14});
             s.changeEverySending(14);
         },
         [](auto& s) {
             s.pauseInBlocks(0);
             s.changeEverySending(-1);
         },
         11351},
    };
    CDataLayer& dl = *window->dataLayer();
    auto* panel = frame->frameWidget()->findChild<QLabel*>(QStringLiteral("Panel2"));
    ASSERT_NE(panel, nullptr);
    const QString online = GetResText(71);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const QString why = GetResText(c.text);
        ASSERT_TRUE(why.startsWith(QStringLiteral("Trip unit: online, no data"))) << why.toStdString();
        c.fault(sim);
        QElapsedTimer shown;
        shown.start();
        menu("mnuConnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return panel->text() == why || boxes.count() > 0; }, 90000))
            << panel->text().toStdString();
        EXPECT_GE(shown.elapsed(), CDataLayer::UnreadableAfterMs);
        EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());
        EXPECT_EQ(frmMain().ProgramState(), 1) << "online";
        EXPECT_FALSE(dl.m_bIdentificationData());

        c.clean(sim);
        ASSERT_TRUE(testsupport::waitUntil([&] { return (panel->text() == online && dl.m_bIdentificationData()) || boxes.count() > 0; }, 60000))
            << panel->text().toStdString();
        EXPECT_EQ(dl.DeviceData().strBaugruppe, QStringLiteral("QK2 160A-QK"));
        EXPECT_EQ(boxes.count(), 0);
        menu("mnuDisconnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 2; }, 60000));
    }
}

// Random bursts of up to 200 bytes reach the program in the middle of a run (another device on
// the line, a loose contact). A block of a burst may pass its check byte by chance; none may put
// a current into the data the pages, logs and recordings read, and the right values come back.
TEST_F(EndToEnd, NoCurrentOfARandomBurstIsTaken)
{
    clockOutsideHeaderMinutes();
    sim.setCurrents(70, 60, 50, 0, 0);
    CDataLayer& dl = *window->dataLayer();
    QStringList wrong;
    int taken = 0;
    // Goes before what it listens into.
    QObject listening;
    QObject::connect(&dl, &CDataLayer::OnDataChanged, &listening, [&] {
        const LS_DataType d = dl.AktDaten();
        if (!d.DatenVorhanden)
            return;
        if (d.IEff1 != 70 || d.IEff2 != 60 || d.IEff3 != 50)
            wrong << QStringLiteral("%1/%2/%3").arg(d.IEff1).arg(d.IEff2).arg(d.IEff3);
    });
    QObject::connect(dl.pCommunication(), &clsLSCom::Datenuebernahme, &listening, [&](const LSBlockMatrix& rows) {
        ++taken;
        // A row of the unit's own, whatever it carries: noise that reaches the unit as a command
        // (an answer to a burst's bytes in place of a page header) can put it into its diagnosis
        // pages, whose blocks carry no currents.
        for (int block = 0; block < 16; ++block) {
            if (rows[block][0] != 0 && !sim.sent(rows[block]))
                wrong << QStringLiteral("block %1: %2").arg(block).arg(LSBlockProtocol::rowText(rows[block]));
        }
    });
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return online() && dl.m_bIdentificationData(); }, 60000));

    std::mt19937 random(20260068u);
    for (int burst = 0; burst < 120; ++burst) {
        QByteArray bytes;
        const int length = 150 + int(random() % 50);
        for (int i = 0; i < length; ++i)
            bytes.append(char(random() & 0xFF));
        sim.sendBurst(bytes);
        // The link takes whole cycles again.
        const int before = taken;
        ASSERT_TRUE(testsupport::waitUntil([&] { return taken >= before + 2 || boxes.count() > 0; }, 60000)) << "burst " << burst;
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());
    EXPECT_TRUE(online());
}

// A relay that now and then changes two data bytes of a block by the same bits: the block keeps
// its check byte and each byte its parity. The identification (block 14) and the switch positions
// (block 3) changed so are never shown; the unit's switches really moved, new settings it reports
// and another unit connected are taken.
TEST_F(EndToEnd, RareBlocksChangedInPlaceAreNeverShownRealChangesAre)
{
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    const testsupport::SimTripUnit::Settings switches{6, 3, 2, 4, 2, 0, 0, 1};
    sim.setSwitches(switches);
    int32_t serial = 0x123456;
    ParameterType shownSwitches{6, 3, 2, 4, 2, 0, 0, 1};
    // While the unit's switches really move, the program may show the old positions until two
    // deliveries of the new ones agree.
    ParameterType movingFrom = shownSwitches;
    QStringList wrong;
    int looked = 0;
    // Goes before what it listens into.
    QObject listening;
    QObject::connect(&dl, &CDataLayer::OnDataChanged, &listening, [&] {
        if (!dl.m_bIdentificationData() || !dl.AktDaten().DatenVorhanden)
            return;
        ++looked;
        if (dl.DeviceData().Seriennummer != serial)
            wrong << QStringLiteral("serial %1").arg(dl.DeviceData().Seriennummer);
        if (!(dl.AktDaten().HW == shownSwitches) && !(dl.AktDaten().HW == movingFrom))
            wrong << QStringLiteral("switches Ir %1 Ii %2 tr %3 Isd %4")
                         .arg(dl.AktDaten().HW.Ir).arg(dl.AktDaten().HW.Ii).arg(dl.AktDaten().HW.Tr).arg(dl.AktDaten().HW.Isd);
    });
    connectToType(QStringLiteral("QK2 160A-QK"));

    // Now and then: bytes 2 and 3 of the serial number, or Ir and Ii of the switches, changed alike,
    // in a dozen deliveries of the block in a row (each change another), at line speed, so that
    // polls of the program meet a changed block; after each dozen the program looks at least four
    // times more (however busy the machine), each time at what it took of the changed blocks.
    sim.setPaced(true);
    for (int k = 0; k < 4; ++k) {
        const int changes = sim.inPlaceChanges();
        const int lookedBefore = looked;
        if (k % 2 == 0)
            sim.changeInPlace(14, 12, 2, 3, k == 0 ? 0x03 : 0x81);
        else
            sim.changeInPlace(3, 12, 1, 2, k == 1 ? 0x05 : 0x06);
        ASSERT_TRUE(testsupport::waitUntil([&] { return sim.inPlaceChanges() >= changes + 12; }, 60000));
        const int cycles = sim.cycles();
        ASSERT_TRUE(testsupport::waitUntil([&] { return sim.cycles() >= cycles + 3 && looked >= lookedBefore + 4; }, 60000))
            << "the program looked " << looked - lookedBefore << " times";
    }
    sim.setPaced(false);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();

    // The unit's switches really moved: the new positions are shown.
    sim.setSwitches({7, 3, 2, 4, 2, 0, 0, 1});
    shownSwitches.Ir = 7;
    wrong.clear();
    ASSERT_TRUE(testsupport::waitUntil([&] { return dl.AktDaten().HW.Ir == 7; }, 60000));
    movingFrom = shownSwitches;
    // ... and so are new settings the unit reports.
    sim.setSettings({9, 1, 2, 3, 4, 0, 0, 1});
    ASSERT_TRUE(testsupport::waitUntil([&] { return dl.AktParam().Ir == 9; }, 60000));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();

    // Another unit: identified with its own serial number.
    disconnectUnit();
    serial = 0xB2B2;
    sim.setIdentification(0xB2B2, 0x02, 0x08, 0x49, 0x00, 0x00);
    connectToType(QStringLiteral("QK2 160A-QK"));
    EXPECT_EQ(dl.DeviceData().Seriennummer, 0xB2B2);
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());
}

TEST_F(EndToEnd, ConnectReadLogTripUnplugAndReconnect)
{
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());

    // Connect from the menu: the link goes online and the pages show the breaker.
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return online(); }, 60000));
    CDataLayer& dl = *window->dataLayer();
    EXPECT_EQ(dl.DeviceData().strBaugruppe, QStringLiteral("QK2 160A-QK"));
    EXPECT_EQ(frame->linkIcon(), 3);
    ASSERT_TRUE(testsupport::waitUntil([&] { return showsText(window->mainControl(), QStringLiteral("QK2 160A-QK")); }));
    EXPECT_TRUE(showsText(window->mainControl(), QString::number(0x123456)));
    // Settings page: Ir index 8 of the shipped breaker; currents page: L1 in amperes.
    selectItem(4);
    const auto setting = [&](int row) {
        QWidget* control = window->mainControl()->findChild<QWidget*>(QStringLiteral("ctlParam_%1").arg(row));
        QLineEdit* box = control ? control->findChild<QLineEdit*>(QStringLiteral("txtParamVal")) : nullptr;
        return box ? box->text() : QString();
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return !setting(3).isEmpty() && setting(3) != QStringLiteral("--"); }))
        << setting(3).toStdString();
    EXPECT_EQ(setting(3), vb::SingleToText(dl.AktParamVal().Ir));
    selectItem(3);
    auto* current = window->mainControl()->findChild<KyrStromValControl*>(QStringLiteral("ctlKyrStromVal_0"));
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return dl.AktDatenVal().IEff1abs > 0.f && current->absoluteText().endsWith(QStringLiteral(" A")); }))
        << current->absoluteText().toStdString();

    // Both logs into a folder of the test: events by hand, currents every second.
    devicewindowtest::startLogsByHand(*window, logs);
    ASSERT_EQ(window->logEventFile().IsActive(), 1);
    ASSERT_EQ(window->logCurrentFile().IsActive(), 1);
    EXPECT_EQ(frame->panel(5)->text(), GetResText(329));
    EXPECT_EQ(frame->panel(6)->text(), GetResText(328));

    // The diagnosis store, fetched from its page: five diagnosis pages, then data mode again;
    // meanwhile the disconnect button waits.
    PageRequests requests;
    QPushButton* fetch = diagnosisFetchButton(requests);
    ASSERT_NE(fetch, nullptr);
    ASSERT_TRUE(fetch->isEnabled());
    bool disconnectHeld = false;
    QObject::connect(&sim, &testsupport::SimTripUnit::cycleCompleted, &requests.listening, [&] {
        if (sim.mode() == 1 && !window->cmdDisconnect()->isEnabled())
            disconnectHeld = true;
    });
    QTest::mouseClick(fetch, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return fetch->isEnabled() && requests.contains(1, 4) && sim.mode() == 0; }, 60000))
        << "pages asked for " << requests.asked.size() << ", trip unit mode " << sim.mode();
    EXPECT_TRUE(disconnectHeld);
    EXPECT_TRUE(window->cmdDisconnect()->isEnabled());
    EXPECT_TRUE(frame->item(QStringLiteral("mnuFile"))->isEnabled());
    ASSERT_TRUE(testsupport::waitUntil([&] { return dl.Mode() == Datamode; }, 60000));

    // A trip from the command menu after the confirmation.
    const int eventLinesBefore = linesOf(logs, QStringLiteral("KyrEvents")).size();
    boxes.clear();
    boxes.answer(vb::vbOK);
    menu("mnuCommands_3");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].text, GetResText(222));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.commands().contains(0x35); }, 60000));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return linesOf(logs, QStringLiteral("KyrEvents")).size() > eventLinesBefore; }, 10000));
    const QStringList eventLines = linesOf(logs, QStringLiteral("KyrEvents"));
    EXPECT_TRUE(eventLines.last().contains(GetResText(47, QStringLiteral("ProtocolFile"))))
        << eventLines.last().toStdString();

    // The current log has written whole intervals by now.
    ASSERT_TRUE(testsupport::waitUntil([&] { return linesOf(logs, QStringLiteral("KyrCurrents")).size() >= 3; }, 60000));

    // Unplugged: COM error, one message, the link and both logs stop.
    boxes.clear();
    sim.unplug();
    ASSERT_TRUE(QFile::remove(portNode));
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0 && frmMain().ProgramState() == 2; }, 60000));
    testsupport::spin(600);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages()[0].style, vb::vbCritical);
    EXPECT_EQ(window->logEventFile().IsActive(), 0);
    EXPECT_EQ(window->logCurrentFile().IsActive(), 0);
    EXPECT_TRUE(window->cmdConnect()->isEnabled());

    // Connect right after the unplug says that the port's device is not present.
    boxes.clear();
    QTest::mouseClick(window->cmdConnect(), Qt::LeftButton);
    ASSERT_EQ(boxes.count(), 1);
    const QString port = QStringLiteral("COM%1 (%2): ").arg(kPort).arg(portNode);
    EXPECT_EQ(boxes.messages()[0].text, port + GetResText(9300, QStringLiteral("Tessik")));
    EXPECT_NE(frmMain().ProgramState(), 1);

    // Plugged in again: connecting works as before.
    boxes.clear();
    sim.replug();
    ASSERT_TRUE(QFile::link(sim.devicePath(), portNode));
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return online(); }, 60000));
    EXPECT_EQ(boxes.count(), 0);

    // Closing while online is refused; after Disconnect it is allowed.
    EXPECT_FALSE(window->Form_QueryUnload());
    menu("mnuDisconnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 2; }));
    EXPECT_TRUE(window->Form_QueryUnload());
}

// Settings of a breaker no longer connected are marked as the last known on every page that
// shows them, as the currents are: after Disconnect and after an unplug the indicators of the
// protection settings page, the value rows of the live-data and trip-curve pages, the trip curve,
// the currents and the phase states are greyed; connected again, they look current.
TEST_F(EndToEnd, SettingsOfABreakerNoLongerConnectedLookLastKnownOnEveryPage)
{
    Marvent* control = window->mainControl();
    CDataLayer& dl = *window->dataLayer();
    auto visitSettingPages = [&] {
        for (int item : {4, 5, 3, 6}) {
            selectItem(item);
            testsupport::spin(20);
        }
    };
    // Every place showing a setting that does not look as `lastKnown` says.
    auto mismatches = [&](bool lastKnown) {
        QStringList bad;
        int places = 0;
        const QRegularExpression names(QStringLiteral("^(ctlKyrIr|ctlKyrParam_\\d+|ctlParam_([0-6]|1[6-9]|2[0-2]))$"));
        for (QWidget* w : control->findChildren<QWidget*>(names)) {
            if (w->isHidden())
                continue;
            ++places;
            if (w->isEnabled() == lastKnown)
                bad << w->objectName() + (lastKnown ? QStringLiteral(" looks current") : QStringLiteral(" greyed"));
        }
        if (places < 12)
            bad << QStringLiteral("%1 places shown").arg(places);
        auto* curve = control->findChild<VKennlinien*>(QStringLiteral("Kennlinien1"));
        if (!curve || !curve->slotEnabled(0)) {
            bad << QStringLiteral("no curve drawn");
        } else {
            const QColor c = curve->slotRgb(0);
            const bool grey = c.red() == c.green() && c.green() == c.blue();
            if (grey != lastKnown)
                bad << QStringLiteral("curve colour ") + c.name();
        }
        auto* l1 = control->findChild<KyrStromValControl*>(QStringLiteral("ctlKyrStromVal_0"));
        if (!l1 || l1->isEnabled() == lastKnown)
            bad << QStringLiteral("currents not alike");
        // The phase states L1 to L3 of the live-data page.
        for (int i = 4; i <= 6; ++i) {
            auto* phase = control->findChild<QLineEdit*>(QStringLiteral("txtPhaseMsg_%1").arg(i));
            if (!phase || phase->text() == QLatin1String("--"))
                bad << QStringLiteral("no phase state %1").arg(i);
            else if (phase->isEnabled() == lastKnown)
                bad << QStringLiteral("phase state %1 ").arg(i) + (lastKnown ? QStringLiteral("looks current") : QStringLiteral("greyed"));
        }
        return bad;
    };
    auto check = [&](bool lastKnown, const char* step) {
        SCOPED_TRACE(step);
        QStringList bad;
        testsupport::waitUntil([&] { return (bad = mismatches(lastKnown)).isEmpty(); }, 30000);
        EXPECT_TRUE(bad.isEmpty()) << bad.join(QStringLiteral(" | ")).toStdString();
        visitSettingPages();
        EXPECT_TRUE((bad = mismatches(lastKnown)).isEmpty()) << "after the pages were visited: "
                                                            << bad.join(QStringLiteral(" | ")).toStdString();
    };
    auto connectUnit = [&](const char* step) {
        menu("mnuConnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return online() && dl.m_bIdentificationData(); }, 60000)) << step;
        visitSettingPages();
        check(false, step);
    };

    connectUnit("unit A connected");
    menu("mnuDisconnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() != 1; }));
    check(true, "unit A disconnected");
    connectUnit("unit A connected again");

    sim.unplug();
    ASSERT_TRUE(QFile::remove(portNode));
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0 && frmMain().ProgramState() == 2; }, 60000));
    check(true, "unit A unplugged");
    sim.replug();
    ASSERT_TRUE(QFile::link(sim.devicePath(), portNode));
    connectUnit("unit A plugged in again");
}

// Trip unit B reports positions outside its type's lists for Ir, Ii and tr: the user is told
// once, and every place that shows, draws, exports or saves a setting takes them as not
// available. The trip curve draws no curve from them and its legend says "n/a" (never "tr = off",
// a real switch position); the export values hold none (their cells stay empty); the currents
// are shown in amperes, which need only In, but not in percent of Ir; the saved project writes
// the relative currents empty and the settings at the positions B reported, with no value, and
// its print says that the breaker reported positions outside its type's lists.
TEST_F(EndToEnd, SettingsOutsideTheirListsAreNotAvailableOnEverySurface)
{
    Marvent* control = window->mainControl();
    CDataLayer& dl = *window->dataLayer();
    sim.setIdentification(0xB2B2, 0x02, 0x08, 0x49, 0x00, 0x00);
    sim.setSettings({20, 250, 20, 2, 4, 0, 0, 1});
    sim.setCurrents(40, 45, 50, 0, 0);
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return online() && dl.m_bIdentificationData(); }, 60000));
    ASSERT_EQ(dl.DeviceData().strBaugruppe, QStringLiteral("QK2 160A-QK"));
    for (int item : {4, 5, 6, 3}) {
        selectItem(item);
        testsupport::spin(20);
    }
    auto* l1 = control->findChild<KyrStromValControl*>(QStringLiteral("ctlKyrStromVal_0"));
    ASSERT_NE(l1, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return dl.AktDatenVal().IEff1abs > 0.f && l1->absoluteText() != QStringLiteral("- A"); }, 10000))
        << l1->absoluteText().toStdString();
    EXPECT_EQ(boxes.count(), 1);

    // The value rows of the live-data and trip-curve pages: Ii 0, Ir 3, Tr 6.
    auto box = [&](int row) {
        QWidget* w = control->findChild<QWidget*>(QStringLiteral("ctlParam_%1").arg(row));
        QLineEdit* e = w ? w->findChild<QLineEdit*>(QStringLiteral("txtParamVal")) : nullptr;
        return e ? e->text() : QStringLiteral("<no row>");
    };
    for (int row : {0, 3, 6, 16, 19, 22})
        EXPECT_EQ(box(row), QStringLiteral("--")) << row;

    // The trip curve: no curve, "n/a" for Ir, tr and Ii in the legend.
    auto* curve = control->findChild<VKennlinien*>(QStringLiteral("Kennlinien1"));
    ASSERT_NE(curve, nullptr);
    const auto& legend = curve->slotLegend(0);
    const QString na = GetResText(202, QStringLiteral("KyrIxoControl"));
    EXPECT_EQ(legend[1], QStringLiteral("160 A"));
    EXPECT_EQ(legend[3], na);
    EXPECT_EQ(legend[5], na);
    EXPECT_EQ(legend[11], na);
    EXPECT_TRUE(curve->slotEnabled(0));
    EXPECT_FALSE(curve->slotCurveShown(0));

    // The export values: none for the settings not available.
    const BreakerExportValues x = MarventTestPeer::Sequence::exportValues(*control);
    EXPECT_FALSE(x.m_ir.has_value());
    EXPECT_FALSE(x.m_tr.has_value());
    EXPECT_FALSE(x.m_ii.has_value());
    EXPECT_DOUBLE_EQ(x.m_inenn, 160.0);

    // The currents: in amperes, not in percent of Ir.
    EXPECT_TRUE(l1->absoluteText().endsWith(QStringLiteral(" A")));
    EXPECT_FALSE(l1->absoluteText().startsWith(QLatin1Char('-')));
    EXPECT_EQ(l1->relativeText(), QStringLiteral("--"));

    // The saved project (and so the printed page): no relative current, the positions as B
    // reported them, none with a value.
    QString doc;
    project::DatenAusgeben(doc, {&dl, dl.obKyrInfo(), control});
    const int at = doc.indexOf(QStringLiteral("<AktuelleWerte"));
    const QString current = doc.mid(at, doc.indexOf(QStringLiteral("</AktuelleWerte>")) - at);
    const QRegularExpression rel(QStringLiteral("<IEff1rel Wert\\s*=\\s*\"([^\"]*)\""));
    const QRegularExpressionMatch relMatch = rel.match(current);
    ASSERT_TRUE(relMatch.hasMatch());
    EXPECT_EQ(relMatch.captured(1), QString());
    for (const auto& [name, position] : {std::pair{"Ir", "20"}, {"Ii", "250"}, {"Tr", "20"}}) {
        const QRegularExpression idx(QStringLiteral("<%1 Idx\\s*=\\s*\"(\\d+)\"\\s*Wert\\s*=\\s*\"([^\"]*)\"").arg(QLatin1String(name)));
        const QRegularExpressionMatch m = idx.match(current);
        EXPECT_EQ(m.captured(1), QLatin1String(position)) << name;
        EXPECT_EQ(m.captured(2), QStringLiteral("undef")) << name;
    }
    // The print's section of the reported settings says what B reported, in either language.
    for (int language : {1, 2}) {
        frame->mnuLanguages_Click(language);
        const QString file = dir.filePath(QStringLiteral("unit B %1.xml").arg(language));
        ProjectFiles files([this] { return DeviceWindowObjects(window); });
        ASSERT_TRUE(files.DatenSpeichern(file));
        ASSERT_TRUE(files.Create_HTMLPage(file));
        const QString page = testsupport::writtenText(PrintPageName(file));
        const QString title = GetResText(772, QStringLiteral("Druckvorlage"));
        const qsizetype start = page.indexOf(title + QStringLiteral("</h3>"));
        ASSERT_GE(start, 0) << title.toStdString();
        const QString section = page.mid(start, page.indexOf(QStringLiteral("<h"), start + title.size()) - start);
        EXPECT_TRUE(section.contains(GetResText(11201, QStringLiteral("Druckvorlage")))) << section.toStdString();
        EXPECT_FALSE(section.contains(GetResText(10100, QStringLiteral("Druckvorlage")))) << section.toStdString();
        EXPECT_TRUE(section.contains(QStringLiteral(">250<"))) << section.toStdString();
    }
    frame->mnuLanguages_Click(1);

    // The current log: no relative value of L1 to L3 (never a 0 % marked valid).
    window->ShowCurrentProtocol();
    CurrentProtocolControl* currents = window->currentProtocol()->panel();
    currents->set_m_path(logs);
    currents->set_m_bManual(true);
    currents->set_m_sAbtastrate(QStringLiteral("1"));
    currents->set_m_bRelValues(true);
    emit currents->CurrentsUebernehmen();
    emit currents->CurrentsAktivieren();
    ASSERT_EQ(window->logCurrentFile().IsActive(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return linesOf(logs, QStringLiteral("KyrCurrents")).size() >= 4; }, 60000));
    const QString last = linesOf(logs, QStringLiteral("KyrCurrents")).last();
    const QStringList cellsOfLast = last.split(QLatin1Char(';'));
    ASSERT_GE(cellsOfLast.size(), 8) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral(";;;"))) << last.toStdString();
}

// The regular hand-over of the clock pages (twice a second) meets the faults of a noisy line:
// the trip unit refuses its end until the link starts again, and starts the link again while an
// end it refused is still pending. The pages are lost each time; the next hand-over carries them
// again. No update the user asked for failed, so no box tells of a failed transfer, and the link
// goes on taking the clock pages over.
TEST_F(EndToEnd, LostOrRefusedClockPagesReportNoFailedTransfer)
{
    menu("mnuLanguages_2");
    const QString failed = QString::fromUtf8("Fehler bei Übergabe!");
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return online(); }, 60000));
    const int cycles = sim.cycles();
    const auto updatesGoOn = [&] {
        const int updates = sim.updatesApplied();
        return testsupport::waitUntil([&] { return sim.updatesApplied() > updates; }, 60000);
    };
    ASSERT_TRUE(updatesGoOn());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Every end refused: the link starts again after the last refusal it tolerates.
        int handshakes = sim.handshakes();
        const int ends = sim.updateEnds();
        sim.refuseNext(1 << 20);
        ASSERT_TRUE(testsupport::waitUntil([&] { return sim.handshakes() > handshakes; }, 60000));
        EXPECT_GT(sim.updateEnds(), ends + LSBlockProtocol::MaxRefusals);
        sim.stopRefusing();
        ASSERT_TRUE(updatesGoOn());

        // An end refused, and the unit starts the link again while the end is still pending.
        handshakes = sim.handshakes();
        const int refusedBefore = sim.updateEnds();
        sim.refuseNext(LSBlockProtocol::MaxRefusals);
        ASSERT_TRUE(testsupport::waitUntil([&] { return sim.updateEnds() > refusedBefore; }, 60000));
        sim.sendRestartBlock();
        ASSERT_TRUE(testsupport::waitUntil([&] { return sim.handshakes() > handshakes; }, 60000));
        sim.stopRefusing();
        ASSERT_TRUE(updatesGoOn());
    }
    testsupport::spin(200);
    EXPECT_EQ(boxesWith(failed), 0);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_GT(sim.cycles(), cycles);
}

// A settings update the trip unit refuses is told in the program's language.
TEST_F(EndToEnd, UnderLineNoiseARefusedSettingsUpdateIsToldInTheProgramsLanguage)
{
    clockOutsideHeaderMinutes();
    struct Case { const char* language; QString expected; };
    const Case cases[] = {
        {"mnuLanguages_1", QStringLiteral("Transfer failed!")},
        {"mnuLanguages_2", QString::fromUtf8("Fehler bei Übergabe!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        menu(c.language);
        EXPECT_EQ(GetResText(10500, QStringLiteral("DataLayer")), c.expected);
        menu("mnuConnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return online(); }, 60000));
        sim.injectNoise(20, 20260046u);
        const int before = boxes.count();
        const auto settings = sim.settings();
        takeOverSwitchValuesRefused();
        ASSERT_TRUE(testsupport::waitUntil([&] { return boxesWith(c.expected) > 0; }, 60000))
            << (boxes.count() > before ? boxes.messages().last().text.toStdString() : std::string("no box"));
        EXPECT_EQ(sim.settings(), settings) << "the refused settings were not taken over";
        sim.stopRefusing();
        sim.injectNoise(0, 0);
        menu("mnuDisconnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 2; }, 60000));
    }
}

// While the box of a failed transfer is still open (the user has not pressed OK yet) the program
// goes on, and a second settings update is refused as well: that gives no second box on top of
// the first, nor one after it.
TEST_F(EndToEnd, UnderLineNoiseAFailedTransferThatRepeatsWhileItsBoxIsOpenGetsNoSecondBox)
{
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    QStringList raised;
    QObject listening;  // ends with this test, before what its handler reaches
    QObject::connect(&dl, &CDataLayer::Message, &listening, [&](const QString& m) { raised << m; });
    int held = 0;
    boxes.whileShown([&](const testsupport::RecordedMessage& box) {
        if (raised.isEmpty() || box.text != raised.first() || held++ > 0)
            return;
        dl.SendCommandNew(SetSwitchValues);
        EXPECT_TRUE(testsupport::waitUntil([&] { return raised.size() >= 2; }, 60000));
        // The user reads on for a while: the link keeps running under the box.
        const int cycles = sim.cycles();
        EXPECT_TRUE(testsupport::waitUntil([&] { return sim.cycles() >= cycles + 2; }, 60000));
    });
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return online(); }, 60000));
    sim.injectNoise(20, 20260047u);
    takeOverSwitchValuesRefused();
    ASSERT_TRUE(testsupport::waitUntil([&] { return held > 0; }, 60000));
    ASSERT_GE(raised.size(), 2);
    EXPECT_EQ(raised[1], raised[0]);
    // Whatever waited behind the open box has been shown by now.
    ASSERT_TRUE(testsupport::waitUntil([&] { return MessageService::queuedBoxes() == 0; }, 60000));
    testsupport::spin(200);
    EXPECT_EQ(boxesWith(raised.first()), 1);
}

// A diagnosis read cut by an unplug, then in the same run a unit that never answers, a new
// working unit, another cut read and the first unit again. What the ended link left (the page
// command it answered the unplugged unit's last cycle with) is dropped with it: no box on the
// next connection, a connection that never came up says that it could not be made, and no box
// shows a raw command code. A trip command the line lost is told in words.
TEST_F(EndToEnd, ACutDiagnosisReadLeavesNothingForTheNextConnection)
{
    CDataLayer& dl = *window->dataLayer();
    QList<QPair<int, int>> requests;
    QObject listening;  // ends with this test, before what its handlers reach
    QObject::connect(window->mainControl(), &Marvent::PageSelect, &listening, [&](Betriebsart mode, int16_t page) {
        requests << qMakePair(int(mode), int(page));
    });
    auto* fetch = window->mainControl()->findChild<QPushButton*>(QStringLiteral("cmdFetchDiag"));
    ASSERT_NE(fetch, nullptr);
    QStringList shown;  // every box of the run
    const auto takeBoxes = [&] {
        QStringList texts;
        for (const auto& m : boxes.messages())
            texts << m.text;
        boxes.clear();
        shown += texts;
        return texts;
    };
    const QString lost = GetResText(32, QStringLiteral("DataLayer")) + QStringLiteral("\r\n") + GetResText(34, QStringLiteral("DataLayer"));
    QString advice = GetResText(34, QStringLiteral("DataLayer"));
    advice.chop(1);
    const QString neverCameUp = GetResText(33, QStringLiteral("DataLayer")) + QStringLiteral("\r\n") + advice + QLatin1Char(' ')
                                + GetResText(35, QStringLiteral("DataLayer"));

    const auto connectTo = [&](testsupport::SimTripUnit& unit, quint32 serial) {
        QFile::remove(portNode);
        ASSERT_TRUE(QFile::link(unit.devicePath(), portNode));
        menu("mnuConnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return online() && dl.DeviceData().Seriennummer == qint32(serial); }, 60000));
        testsupport::spin(1000);
        EXPECT_EQ(takeBoxes(), QStringList()) << "a box on a connection that works";
    };
    // Unplugs the unit at the end of a cycle of a diagnosis page other than the one the program
    // asks for now: the program answers that cycle with a page command the unit never sees.
    const auto cutDiagnosisRead = [&](testsupport::SimTripUnit& unit) {
        selectItem(8);
        ASSERT_TRUE(testsupport::waitUntil([&] { return fetch->isEnabled(); }, 60000));
        bool cut = false;
        QObject watching;
        QObject::connect(&unit, &testsupport::SimTripUnit::cycleCompleted, &watching, [&] {
            if (cut || unit.mode() != 1 || requests.isEmpty() || requests.last().first != 1
                || requests.last().second == unit.diagnosisPage())
                return;
            cut = true;
            unit.unplug();
        });
        requests.clear();
        QTest::mouseClick(fetch, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return cut; }, 60000));
        QFile::remove(portNode);
        ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 2 && boxes.count() > 0; }, 60000));
        testsupport::spin(600);
        EXPECT_TRUE(takeBoxes().contains(lost));
    };

    // Unit A: a diagnosis read, cut.
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return online(); }, 60000));
    cutDiagnosisRead(sim);

    // A unit that never answers: the connection could not be made; nothing else.
    {
        testsupport::SimTripUnit silent;
        QFile::remove(portNode);
        ASSERT_TRUE(QFile::link(silent.devicePath(), portNode));
        menu("mnuConnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0 && frmMain().ProgramState() == 2; }, 60000));
        testsupport::spin(600);
        EXPECT_EQ(takeBoxes(), QStringList{neverCameUp});
    }

    // A new working unit B, its own diagnosis read cut as well.
    testsupport::SimTripUnit unitB;
    unitB.setIdentification(0x654321, 0x02, 0x08, 0x49, 0x00, 0x00);
    unitB.setSettings({8, 1, 2, 3, 4, 0, 0, 1});
    unitB.setCurrents(30, 31, 32, 0, 0);
    unitB.start();
    connectTo(unitB, 0x654321);
    cutDiagnosisRead(unitB);

    // Unit A plugged in again: it works, and nothing of B's link reaches it.
    sim.replug();
    const int commandsBefore = int(sim.commands().size());
    connectTo(sim, 0x123456);
    for (quint8 c : sim.commands().mid(commandsBefore))
        EXPECT_TRUE(c == CDataLayer::CmdLeaveDiagnosis) << "command " << int(c) << " of the ended link";

    // A trip the line loses before the unit confirmed it: the box says so in words.
    sim.setSilent(true);
    testsupport::spin(50);
    boxes.answer(vb::vbOK);
    menu("mnuCommands_3");
    ASSERT_EQ(takeBoxes(), QStringList{GetResText(222)});
    sim.unplug();
    QFile::remove(portNode);
    ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 2 && boxes.count() >= 2; }, 60000));
    testsupport::spin(600);
    EXPECT_EQ(takeBoxes(), (QStringList{GetResText(10701, QStringLiteral("DataLayer")), lost}));

    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("&H"))) << text.toStdString();
}

// One run through a sequence of breakers: the demo breaker, trip unit A, a unit under line noise
// that never gets identified, trip unit B of a type without Isd and tsd that reports positions
// outside its lists, B unplugged and B again. Between the steps the pages are visited at random
// and the language changes. After each step every place that shows the breaker's values (the
// identification, the currents, the value rows of the live-data and trip-curve pages, the
// export values and a saved project, which the printed page is made from) shows the breaker
// connected then, or no value, or after an ended link the last known values, greyed.
TEST_F(EndToEnd, EveryPlaceShowsTheBreakerConnectedNowNoValueOrTheLastKnown)
{
    clockOutsideHeaderMinutes();
    project::setDemoDataWriteFolder(dir.filePath(QStringLiteral("userdata")));
    std::mt19937 random(20260053u);
    CDataLayer& dl = *window->dataLayer();
    IDeviceLookup& db = *dl.obKyrInfo();
    Marvent* control = window->mainControl();

    enum class Live { None, Current, LastKnown };
    struct Expect {
        QString type;  // empty: no breaker
        ParameterType positions;
        QStringList outside;  // settings reported outside their lists
        Live live = Live::None;
    };
    const QStringList types{QStringLiteral("QP3 400A-QP"), QStringLiteral("QK2 160A-QK")};
    QStringList seen = types;

    auto box = [&](int row) {
        QWidget* w = control->findChild<QWidget*>(QStringLiteral("ctlParam_%1").arg(row));
        QLineEdit* e = w ? w->findChild<QLineEdit*>(QStringLiteral("txtParamVal")) : nullptr;
        return e ? e->text() : QStringLiteral("<no row>");
    };
    auto offered = [&](const Expect& e, const QString& name) {
        return !e.type.isEmpty() && !db.GetType(e.type, name).isEmpty() && !e.outside.contains(name);
    };
    auto value = [&](const Expect& e, const QString& name, uint8_t pos) {
        return vb::Val(db.GetValue(e.type, name, QString::number(pos)));
    };
    auto* l1 = control->findChild<KyrStromValControl*>(QStringLiteral("ctlKyrStromVal_0"));
    auto* type = control->findChild<QLineEdit*>(QStringLiteral("txtBaugruppe"));
    ASSERT_TRUE(l1 && type);
    QString lastKnownL1;

    // Every mismatch between the places and the device expected.
    auto mismatches = [&](const Expect& e) {
        QStringList bad;
        auto expectEq = [&](const QString& what, const QString& got, const QString& want) {
            if (got != want)
                bad << what + QStringLiteral(": '") + got + QStringLiteral("' instead of '") + want + QLatin1Char('\'');
        };
        // Identification.
        if (e.type.isEmpty()) {
            if (!type->text().startsWith(QLatin1Char('-')))
                bad << QStringLiteral("type shown: ") + type->text();
        } else {
            expectEq(QStringLiteral("type"), type->text(), e.type);
        }
        // Currents.
        const bool irKnown = offered(e, QStringLiteral("Ir"));
        switch (e.live) {
        case Live::None:
            expectEq(QStringLiteral("L1"), l1->relativeText(), QStringLiteral("--"));
            break;
        case Live::Current:
            if (irKnown == l1->relativeText().startsWith(QLatin1Char('-')))
                bad << QStringLiteral("L1 shown as ") + l1->relativeText();
            break;
        case Live::LastKnown:
            expectEq(QStringLiteral("last known L1"), l1->relativeText(), lastKnownL1);
            break;
        }
        if (l1->isEnabled() != (e.live != Live::LastKnown))
            bad << QStringLiteral("L1 enabled: %1").arg(l1->isEnabled());
        // Value rows of the live-data (0..6) and trip-curve (16..22) pages: Ii 0, Isd 1, Ir 3, Tsd 4.
        const bool settings = !e.type.isEmpty();
        auto currentText = [&](const QString& name, uint8_t pos) {
            return settings && offered(e, name) ? vb::SingleToText(vb::CSng(value(e, name, pos))) : QStringLiteral("--");
        };
        const QString tsd = settings && offered(e, QStringLiteral("Tsd"))
                                ? QString::number(vb::CInt(value(e, QStringLiteral("Tsd"), e.positions.Tsd)))
                                : QStringLiteral("--");
        for (int base : {0, 16}) {
            expectEq(QStringLiteral("Ii row %1").arg(base), box(base + 0), currentText(QStringLiteral("Ii"), e.positions.Ii));
            expectEq(QStringLiteral("Isd row %1").arg(base), box(base + 1), currentText(QStringLiteral("Isd"), e.positions.Isd));
            expectEq(QStringLiteral("Ir row %1").arg(base), box(base + 3), currentText(QStringLiteral("Ir"), e.positions.Ir));
            expectEq(QStringLiteral("Tsd row %1").arg(base), box(base + 4), tsd);
        }
        // Export values: a setting without a value is its start value 0.
        const BreakerExportValues x = MarventTestPeer::Sequence::exportValues(*control);
        auto exported = [&](const QString& name, uint8_t pos) {
            return settings && offered(e, name) ? value(e, name, pos) : 0.0;
        };
        const std::array<std::pair<const char*, std::pair<double, double>>, 4> members{{
            {"export Ir", {x.m_ir.value_or(0), exported(QStringLiteral("Ir"), e.positions.Ir)}},
            {"export Ii", {x.m_ii.value_or(0), exported(QStringLiteral("Ii"), e.positions.Ii)}},
            {"export Isd", {x.m_isd.value_or(0), exported(QStringLiteral("Isd"), e.positions.Isd)}},
            {"export tsd", {x.m_tsd.value_or(0), exported(QStringLiteral("Tsd"), e.positions.Tsd)}},
        }};
        for (const auto& [what, pair] : members)
            if (std::fabs(pair.first - pair.second) > 1e-6)
                bad << QStringLiteral("%1: %2 instead of %3").arg(QLatin1String(what)).arg(pair.first).arg(pair.second);
        // The saved project: identification and the reported settings.
        QString doc;
        project::DatenAusgeben(doc, {&dl, &db, control});
        const QRegularExpression ls(QStringLiteral("<LS Baugroesse\\s*=\\s*\"([^\"]*)\""));
        const QString savedType = ls.match(doc).captured(1);
        if (e.type.isEmpty() ? seen.contains(savedType) : savedType != e.type)
            bad << QStringLiteral("project type ") + savedType;
        const int at = doc.indexOf(QStringLiteral("<AktuelleWerte"));
        const QString current = doc.mid(at, doc.indexOf(QStringLiteral("</AktuelleWerte>")) - at);
        for (const auto& [name, pos] : {std::pair{QStringLiteral("Ir"), e.positions.Ir}, std::pair{QStringLiteral("Ii"), e.positions.Ii}}) {
            const QRegularExpression idx(QLatin1Char('<') + name + QStringLiteral(" Idx\\s*=\\s*\"(\\d+)\""));
            const QRegularExpressionMatch m = idx.match(current);
            if (!settings || db.GetType(e.type, name).isEmpty())
                continue;
            // The position the unit reported, outside its list or not.
            expectEq(QStringLiteral("project ") + name, m.captured(1), QString::number(pos));
        }
        const QRegularExpression i1(QStringLiteral("<IEff1abs Wert\\s*=\\s*\"([^\"]*)\""));
        const QString savedL1 = i1.match(current).captured(1);
        if ((e.live == Live::None) != (savedL1 == QStringLiteral("0")))
            bad << QStringLiteral("project L1 ") + savedL1;
        return bad;
    };
    auto check = [&](const Expect& e, const char* step) {
        SCOPED_TRACE(step);
        QStringList bad;
        testsupport::waitUntil([&] { return (bad = mismatches(e)).isEmpty(); }, 30000);
        EXPECT_TRUE(bad.isEmpty()) << bad.join(QStringLiteral(" | ")).toStdString();
    };
    auto wander = [&](bool language) {
        for (int i = 0; i < 3; ++i) {
            selectItem(1 + int(random() % 7));
            testsupport::spin(20);
        }
        if (language)
            menu(random() % 2 ? "mnuLanguages_1" : "mnuLanguages_2");
    };
    auto disconnect = [&] {
        menu("mnuDisconnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() != 1; }));
        lastKnownL1 = l1->relativeText();
    };
    auto connectTo = [&](Expect& e, const char* step) {
        menu("mnuConnect");
        // Before the first cycle: nothing of the breaker before.
        check(Expect{}, step);
        wander(false);
        e.live = Live::Current;
        ASSERT_TRUE(testsupport::waitUntil([&] { return online() && dl.m_bIdentificationData(); }, 60000)) << step;
        wander(false);
        check(e, step);
    };

    // The demo breaker.
    menu("mnuDemomode");
    ASSERT_TRUE(frmMain().Demomode());
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return online(); }, 60000));
    Expect demo{dl.demo().DemoDeviceData().strBaugruppe, dl.demo().DemoAktParam(), {}, Live::Current};
    ASSERT_FALSE(demo.type.isEmpty());
    seen << demo.type;
    wander(false);
    check(demo, "demo breaker");
    disconnect();
    demo.live = Live::LastKnown;
    check(demo, "demo breaker disconnected");
    wander(true);
    menu("mnuDemomode");
    ASSERT_FALSE(frmMain().Demomode());

    // Trip unit A: a type with Isd and tsd.
    sim.setIdentification(0xA1A1, 0x05, 0x12, 0x49, 0x00, 0x00);
    sim.setSettings({6, 3, 2, 4, 2, 0, 0, 1});
    sim.setCurrents(50, 60, 70, 0, 0);
    Expect a{types[0], ParameterType{6, 3, 2, 4, 2, 0, 0, 1}, {}, Live::None};
    connectTo(a, "trip unit A");
    disconnect();
    a.live = Live::LastKnown;
    check(a, "trip unit A disconnected");
    wander(true);

    // A unit under noise whose identification never comes through.
    sim.injectNoise(49, 20260054u);
    sim.setCycleBlocks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    const int cyclesBefore = sim.cycles();
    menu("mnuConnect");
    check(Expect{}, "unidentified unit connecting");
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.cycles() >= cyclesBefore + 4; }, 60000));
    for (int i = 0; i < 3; ++i) {
        wander(false);
        check(Expect{}, "unidentified unit");
    }
    disconnect();
    check(Expect{}, "unidentified unit disconnected");
    wander(true);
    sim.injectNoise(0, 0);
    sim.setCycleBlocks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});

    // Trip unit B: a type without Isd and tsd, positions outside the lists of Ir and Ii.
    boxes.clear();
    sim.setIdentification(0xB2B2, 0x02, 0x08, 0x49, 0x00, 0x00);
    sim.setSettings({20, 250, 2, 250, 4, 0, 0, 1});
    sim.setCurrents(40, 45, 50, 0, 0);
    Expect b{types[1], ParameterType{20, 250, 2, 250, 4, 0, 0, 1}, {QStringLiteral("Ir"), QStringLiteral("Ii")}, Live::None};
    connectTo(b, "trip unit B");
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0; }, 60000));
    testsupport::spin(300);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.messages()[0].text.contains(QStringLiteral("Ir: 20, Ii: 250"))) << boxes.messages()[0].text.toStdString();

    // B unplugged: the values stay as the last known.
    boxes.clear();
    lastKnownL1 = l1->relativeText();
    sim.unplug();
    ASSERT_TRUE(QFile::remove(portNode));
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxes.count() > 0 && frmMain().ProgramState() == 2; }, 60000));
    b.live = Live::LastKnown;
    check(b, "trip unit B unplugged");
    wander(true);
    check(b, "trip unit B unplugged, pages visited");

    // Plugged in again.
    boxes.clear();
    sim.replug();
    ASSERT_TRUE(QFile::link(sim.devicePath(), portNode));
    connectTo(b, "trip unit B again");
    disconnect();
}

namespace {

// The text of a PDF as pdftotext gives it, its runs of white space made one blank.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

}  // namespace

// A recording belongs to the trip unit it was made on. Trends recorded on unit A, then unit B of
// another type connected, B's project saved and opened again, the trends printed: the trend page,
// the project's trend file and the printout name A with its serial number, never B, and nothing
// of the recording is lost.
TEST_F(EndToEnd, ARecordingStaysTheTripUnitsItWasMadeOnThroughAnotherUnitASaveAndAPrint)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    Marvent* control = window->mainControl();
    auto* chart = control->findChild<Trend*>(QStringLiteral("Trend1"));
    auto* heading = control->findChild<QLabel*>(QStringLiteral("lblKyrTyp_8"));
    auto* start = control->findChild<QPushButton*>(QStringLiteral("btnActivate"));
    auto* stop = control->findChild<QPushButton*>(QStringLiteral("btnStop"));
    auto* print = control->findChild<QPushButton*>(QStringLiteral("btnPrintTrends"));
    ASSERT_TRUE(chart && heading && start && stop && print);
    const QString typeA = QStringLiteral("QP3 400A-QP");
    const QString typeB = QStringLiteral("QK2 160A-QK");
    const QString serialA = QString::number(0xA1A1);
    const QString serialB = QString::number(0xB2B2);
    auto disconnect = [&] { disconnectUnit(); };
    auto connectTo = [&](const QString& type) {
        connectToType(type);
        ASSERT_TRUE(testsupport::waitUntil([&] { return showsText(control, type); })) << type.toStdString();
    };
    // The trend page names A and its serial number, not B.
    auto namesA = [&](const QString& text) {
        return text.contains(typeA) && text.contains(serialA) && !text.contains(typeB) && !text.contains(serialB);
    };

    // Unit A: a recording of a few points.
    sim.setIdentification(0xA1A1, 0x05, 0x12, 0x49, 0x00, 0x00);
    sim.setSettings({6, 3, 2, 4, 2, 0, 0, 1});
    sim.setCurrents(50, 60, 70, 0, 0);
    connectTo(typeA);
    selectItem(7);
    ASSERT_TRUE(start->isEnabled());
    start->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return chart->PointCount(0) >= 3; }, 60000));
    stop->click();
    const int recorded = chart->PointCount(0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    ASSERT_TRUE(chart->CurveExtents(0, x1, x2, y1, y2));
    EXPECT_TRUE(heading->text().contains(typeA)) << heading->text().toStdString();
    disconnect();

    // Unit B of another type: the recording is kept, and shown as A's.
    sim.setIdentification(0xB2B2, 0x02, 0x08, 0x49, 0x00, 0x00);
    sim.setSettings({8, 1, 2, 3, 4, 0, 0, 1});
    sim.setCurrents(40, 45, 50, 0, 0);
    connectTo(typeB);
    selectItem(7);
    testsupport::spin(300);
    EXPECT_EQ(chart->PointCount(0), recorded);
    EXPECT_FALSE(heading->isHidden());
    EXPECT_TRUE(namesA(heading->text())) << heading->text().toStdString();
    disconnect();

    // B's project saved as a new file and opened again: B's project, A's recording, named A's.
    const QString projB = dir.filePath(QStringLiteral("projB.xml"));
    answerFileDialog(projB);
    menu("mnuSaveAs");
    ASSERT_TRUE(QFile::exists(projB));
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("projB.trnd"))));
    answerFileDialog(projB);
    menu("mnuLoad");
    ASSERT_EQ(frmMain().SaveFileName(), projB);
    EXPECT_EQ(dl.DeviceData().strBaugruppe, typeB);
    EXPECT_EQ(chart->PointCount(0), recorded);
    double l1 = 0, l2 = 0;
    ASSERT_TRUE(chart->CurveExtents(0, l1, l2, y1, y2));
    EXPECT_DOUBLE_EQ(l1, x1);
    EXPECT_DOUBLE_EQ(l2, x2);
    EXPECT_FALSE(heading->isHidden());
    EXPECT_TRUE(namesA(heading->text())) << heading->text().toStdString();

    // The printed trends: titled with A's type, A's serial number, A's curves.
    const QString pdf = trendPrintsToPdf();
    ASSERT_TRUE(print->isEnabled());
    print->click();
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(namesA(printed)) << printed.toStdString();
    EXPECT_EQ(chart->PointCount(0), recorded);
    for (const auto& m : boxes.messages())
        ADD_FAILURE() << "box: " << m.title.toStdString() << ": " << m.text.toStdString();
}

namespace {

// A trend recording on unit A meets a moment of reconnecting (the unit silent until the link says
// "connecting", then answering again): the recording goes on, with gaps for the time without
// data, and Start stays disabled. Another unit answering after such a moment, and the link going
// offline, each end the recording, and the page says why.
TEST_F(EndToEnd, ARecordingGoesOnThroughAMomentOfReconnectingAndEndsSayingWhy)
{
    clockOutsideHeaderMinutes();
    const TrendPageParts page = trendPage();
    ASSERT_TRUE(page.found());
    const QString type = QStringLiteral("QK2 160A-QK");
    // A moment of reconnecting: the unit is silent until the status says "connecting".
    const auto momentOfReconnecting = [&] { silentUntilConnecting(); };
    const auto gapsAndValuesAfter = [&](int from, bool& gap, bool& value) {
        const trendchart::TrendSeries& s = page.chart->recording()->curve(0);
        gap = value = false;
        for (std::size_t i = std::size_t(from); i < s.size(); ++i) {
            gap = gap || std::isnan(s.valueAt(i));
            value = value || (gap && !std::isnan(s.valueAt(i)));
        }
    };

    sim.setCurrents(50, 60, 70, 0, 0);
    connectToType(type);
    selectItem(7);
    ASSERT_TRUE(page.start->isEnabled());
    page.start->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.chart->PointCount(0) >= 2; }, 60000));

    // The same unit back: the recording goes on, a gap where no data came.
    ASSERT_NO_FATAL_FAILURE(momentOfReconnecting());
    EXPECT_TRUE(page.recording()) << "connecting does not touch the recording";
    const int before = page.chart->PointCount(0);
    sim.setSilent(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 1; }, 60000));
    bool gap = false, value = false;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        gapsAndValuesAfter(before - 1, gap, value);
        return value || !page.recording();
    }, 60000));
    EXPECT_TRUE(page.recording()) << "online again: the same unit's recording goes on";
    EXPECT_TRUE(gap);
    EXPECT_FALSE(page.ended->isVisible());
    EXPECT_EQ(page.chart->recording()->unit().source->serial, 0x123456);

    // Another unit answers after such a moment: the recording ends, and the page says why.
    ASSERT_NO_FATAL_FAILURE(momentOfReconnecting());
    sim.setIdentification(0xB2B2, 0x02, 0x08, 0x49, 0x00, 0x00);
    const int points = page.chart->PointCount(0);
    sim.setSilent(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page.recording(); }, 60000));
    EXPECT_TRUE(page.ended->isVisible());
    EXPECT_EQ(page.ended->text(), QStringLiteral("Recording ended: another trip unit answered."));
    EXPECT_TRUE(page.start->isEnabled());
    gapsAndValuesAfter(points, gap, value);
    EXPECT_FALSE(value) << "no current of the other unit went into the recording";
    EXPECT_EQ(page.chart->recording()->unit().source->serial, 0x123456);

    // A new recording on it, then the link goes offline: ended, and said so.
    page.start->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.recording(); }, 60000));
    EXPECT_FALSE(page.ended->isVisible());
    disconnectUnit();
    EXPECT_FALSE(page.recording());
    EXPECT_TRUE(page.ended->isVisible());
    EXPECT_EQ(page.ended->text(), QStringLiteral("Recording ended: the trip unit went offline."));
    EXPECT_EQ(boxes.count(), 1) << "the question before a new recording replaces the old one";
}

// A recording holds one unit's currents. Unit A is replaced by another behind the same port after
// a short silence (a cable moved to the next breaker), whatever the link makes of the silence
// (it may restart without saying "connecting"): as the other unit is identified the recording
// ends, the page says why, and no current of the other unit enters it, also while its first cycles
// after the silence carry no identification; it stays A's.
void EndToEnd::anotherUnitEndsTheRecording(const std::vector<ReplacementCase>& cases)
{
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    const TrendPageParts page = trendPage();
    ASSERT_TRUE(page.found());
    const QString typeA = QStringLiteral("QP3 400A-QP");
    constexpr int kSerialA = 0x111111;
    const auto unitA = [&] {
        sim.setIdentification(kSerialA, 0x05, 0x12, 0x49, 0x00, 0x00);
        sim.setSettings({6, 3, 2, 4, 2, 0, 0, 1});
        sim.setCurrents(50, 60, 70, 0, 0);
    };
    const auto identifiedA = [&] {
        return online() && dl.m_bIdentificationData() && dl.DeviceData().strBaugruppe == typeA &&
               dl.DeviceData().Seriennummer == kSerialA;
    };
    // The unit behind the port changes while it is silent for that long.
    const auto replaced = [&](int silenceMs, const std::function<void()>& next) {
        sim.setSilent(true);
        testsupport::spin(silenceMs);
        next();
        sim.setSilent(false);
    };

    unitA();
    connectToType(typeA);
    selectItem(7);
    for (const ReplacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::waitUntil([&] { return identifiedA() && page.start->isEnabled(); }, 60000));
        page.start->click();
        ASSERT_TRUE(testsupport::waitUntil([&] { return page.chart->PointCount(0) >= 3; }, 60000));
        ASSERT_TRUE(page.recording());
        ASSERT_FALSE(page.ended->isVisible());

        replaced(c.silenceMs, [&] {
            sim.setIdentification(c.serial, c.transformer, c.type, 0x49, 0x00, 0x00);
            sim.setSettings(c.settings);
            sim.setCurrents(300, 310, 320, 0, 0);
            sim.sendOnlyEvery({14, 15}, c.identificationEvery);
        });
        ASSERT_TRUE(testsupport::waitUntil([&] { return dl.DeviceData().Seriennummer == int32_t(c.serial); }, 60000));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !page.recording(); }, 10000)) << "still recording, on the other unit";
        EXPECT_TRUE(page.ended->isVisible());
        EXPECT_EQ(page.ended->text(), QStringLiteral("Recording ended: another trip unit answered."));
        EXPECT_TRUE(page.start->isEnabled());
        ASSERT_TRUE(page.chart->recording()->unit().source);
        EXPECT_EQ(page.chart->recording()->unit().source->serial, kSerialA);
        // Every value is A's (its currents never changed); the other unit's are far above.
        const int points = page.chart->PointCount(0);
        testsupport::spin(1500);
        EXPECT_EQ(page.chart->PointCount(0), points) << "points after the end";
        const trendchart::TrendSeries& s = page.chart->recording()->curve(0);
        double first = std::numeric_limits<double>::quiet_NaN();
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double v = s.valueAt(i);
            if (std::isnan(v))
                continue;
            if (std::isnan(first))
                first = v;
            EXPECT_NEAR(v, first, 1e-6 * std::abs(first)) << "point " << i << " of " << s.size();
        }

        // A again behind the port.
        replaced(c.silenceMs, [&] {
            unitA();
            sim.sendOnlyEvery({14, 15}, 1);
        });
    }
}

// Another type after silences of each length the link may make something else of.
TEST_F(EndToEnd, AnotherUnitAfterAShortSilenceEndsTheRecordingSayingWhy)
{
    ASSERT_NO_FATAL_FAILURE(anotherUnitEndsTheRecording({
        {"another type after 2 s", 2000, 0x444444, 0x02, 0x08, {8, 1, 2, 3, 4, 0, 0, 1}},
        {"another type after 3 s", 3000, 0x444444, 0x02, 0x08, {8, 1, 2, 3, 4, 0, 0, 1}},
        {"another type after 5 s", 5000, 0x444444, 0x02, 0x08, {8, 1, 2, 3, 4, 0, 0, 1}},
    }));
}

// Another unit that differs from A less, or is slow to say what it is.
TEST_F(EndToEnd, AnotherUnitOfTheSameTypeOrSlowToIdentifyAfterAShortSilenceEndsTheRecordingSayingWhy)
{
    ASSERT_NO_FATAL_FAILURE(anotherUnitEndsTheRecording({
        {"the same type, another serial number, after 2 s", 2000, 0x222222, 0x05, 0x12, {6, 3, 2, 4, 2, 0, 0, 1}},
        {"settings outside its lists, after 3 s", 3000, 0xB2B2, 0x02, 0x08, {20, 250, 2, 250, 4, 0, 0, 1}},
        // Its first cycles carry no identification: their currents look like A's to the link.
        {"its identification in every 12th cycle, after 3 s", 3000, 0x444444, 0x02, 0x08, {8, 1, 2, 3, 4, 0, 0, 1}, 12},
    }));
}

// A unit replaced behind the port after a short silence that sends its identification only in
// every 12th cycle: the link restarts without saying "connecting…", and until the new unit's
// identification is shown, neither the live-data page nor the identification page shows its
// currents under the old unit's type or serial number; then its own identification and currents.
TEST_F(EndToEnd, AnotherUnitsCurrentsAreNeverShownUnderTheOldIdentification)
{
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    Marvent* control = window->mainControl();
    const QString typeA = QStringLiteral("QP3 400A-QP");
    const QString serialA = QString::number(0x111111);
    const QString serialD = QString::number(0x444444);
    sim.setIdentification(0x111111, 0x05, 0x12, 0x49, 0x00, 0x00);
    sim.setSettings({6, 3, 2, 4, 2, 0, 0, 1});
    sim.setCurrents(50, 60, 70, 0, 0);
    connectToType(typeA);
    selectItem(3);
    auto* current = control->findChild<KyrStromValControl*>(QStringLiteral("ctlKyrStromVal_0"));
    auto* type = control->findChild<QLineEdit*>(QStringLiteral("txtBaugruppe"));
    auto* serial = control->findChild<QLineEdit*>(QStringLiteral("txtSerialNo"));
    ASSERT_TRUE(current && type && serial);
    ASSERT_TRUE(testsupport::waitUntil([&] { return type->text() == typeA && serial->text() == serialA && !current->absoluteText().startsWith(QLatin1Char('-')); }, 60000));
    const QString currentA = current->absoluteText();

    // After the pages took each cycle: a current other than A's under A's type or serial number.
    QStringList wrong;
    int looked = 0;
    QObject listening;
    QObject::connect(&dl, &CDataLayer::OnDataChanged, &listening, [&] {
        ++looked;
        const QString shown = current->absoluteText();
        if (shown != currentA && !shown.startsWith(QLatin1Char('-')) && (type->text() == typeA || serial->text() == serialA))
            wrong << QStringLiteral("%1 under %2, serial no. %3").arg(shown, type->text(), serial->text());
    });

    sim.setSilent(true);
    testsupport::spin(3000);
    sim.setIdentification(0x444444, 0x02, 0x08, 0x49, 0x00, 0x00);
    sim.setSettings({8, 1, 2, 3, 4, 0, 0, 1});
    sim.setCurrents(300, 310, 320, 0, 0);
    sim.sendOnlyEvery({14, 15}, 12);
    sim.setSilent(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return serial->text() == serialD; }, 60000));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
    // Its own identification and currents, shown together.
    ASSERT_TRUE(testsupport::waitUntil([&] { return current->absoluteText() != currentA && !current->absoluteText().startsWith(QLatin1Char('-')); }, 60000));
    EXPECT_NE(type->text(), typeA);
    EXPECT_EQ(serial->text(), serialD);
    EXPECT_TRUE(online());
    EXPECT_GT(looked, 0);
}

// A recording started while the link says "connecting" is one the link interrupted: the same unit
// back, it goes on and takes the unit's currents; another unit back ends it, saying why.
TEST_F(EndToEnd, ARecordingStartedWhileConnectingGoesOnWhenItsUnitIsBack)
{
    clockOutsideHeaderMinutes();
    const TrendPageParts page = trendPage();
    ASSERT_TRUE(page.found());
    const auto connecting = [&] { silentUntilConnecting(); };
    const auto valueAmong = [&](int from) {
        const trendchart::TrendSeries& s = page.chart->recording()->curve(0);
        for (std::size_t i = std::size_t(from); i < s.size(); ++i)
            if (!std::isnan(s.valueAt(i)))
                return true;
        return false;
    };

    sim.setCurrents(50, 60, 70, 0, 0);
    connectToType(QStringLiteral("QK2 160A-QK"));
    selectItem(7);

    // Started while connecting; the same unit back: recording, with its currents.
    ASSERT_NO_FATAL_FAILURE(connecting());
    ASSERT_TRUE(page.start->isEnabled());
    page.start->click();
    EXPECT_TRUE(page.recording());
    sim.setSilent(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 1; }, 60000));
    EXPECT_TRUE(testsupport::waitUntil([&] { return valueAmong(0) || !page.recording(); }, 60000));
    EXPECT_TRUE(page.recording()) << "ended when its own unit came back";
    EXPECT_TRUE(valueAmong(0));
    EXPECT_FALSE(page.ended->isVisible());
    EXPECT_EQ(boxes.count(), 0);
    page.stop->click();

    // Started while connecting; another unit back: ended, and the page says why.
    ASSERT_NO_FATAL_FAILURE(connecting());
    ASSERT_TRUE(page.start->isEnabled());
    page.start->click();  // the question before a new recording replaces the old one
    ASSERT_TRUE(page.recording());
    sim.setIdentification(0xB2B2, 0x05, 0x12, 0x49, 0x00, 0x00);
    sim.setSettings({6, 3, 2, 4, 2, 0, 0, 1});
    sim.setSilent(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page.recording(); }, 60000));
    EXPECT_TRUE(page.ended->isVisible());
    EXPECT_EQ(page.ended->text(), QStringLiteral("Recording ended: another trip unit answered."));
    EXPECT_FALSE(valueAmong(0)) << "a current of the other unit went into the recording";
    EXPECT_EQ(page.chart->recording()->unit().source->serial, 0x123456);
    EXPECT_EQ(boxes.count(), 1);
}

// A recording started while the link is online but no unit is identified yet belongs to the first
// unit identified after it, with a unit that pauses 200 ms in every block (about three seconds a
// cycle) and with one that sends its identification only in every 30th cycle: it goes on under
// that unit (heading, unit of the recording, no word that another unit answered), holds no point
// from before the identification and records the unit's currents. Another unit identified after
// that ends it as before.
TEST_F(EndToEnd, ARecordingStartedBeforeTheIdentificationIsTheFirstIdentifiedUnits)
{
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    const TrendPageParts page = trendPage();
    ASSERT_TRUE(page.found());
    auto* heading = window->mainControl()->findChild<QLabel*>(QStringLiteral("lblKyrTyp_8"));
    ASSERT_NE(heading, nullptr);
    const QString type = QStringLiteral("QK2 160A-QK");
    struct Case {
        const char* what;
        std::function<void()> slow;
        std::function<void()> normal;
    };
    const Case cases[] = {
        {"a unit pausing 200 ms in every block", [&] { sim.pauseInBlocks(200); }, [&] { sim.pauseInBlocks(0); }},
        {"a unit sending its identification every 30th cycle", [&] { sim.sendOnlyEvery({14, 15}, 30); },
         [&] { sim.sendOnlyEvery({14, 15}, 1); }},
    };
    sim.setCurrents(50, 60, 70, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.slow();
        menu("mnuConnect");
        ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 1; }, 60000));
        ASSERT_FALSE(dl.m_bIdentificationData()) << "identified as it came online";
        selectItem(7);
        ASSERT_TRUE(page.start->isEnabled());
        page.start->click();  // the question before a new recording replaces the old one
        ASSERT_TRUE(page.recording());
        ASSERT_FALSE(dl.m_bIdentificationData()) << "identified before the recording started";
        // Nothing is recorded before the identification.
        const auto values = [&](bool& gap, int& count) {
            const trendchart::TrendSeries& s = page.chart->recording()->curve(0);
            gap = false;
            count = 0;
            for (std::size_t i = 0; i < s.size(); ++i) {
                gap = gap || std::isnan(s.valueAt(i));
                count += std::isnan(s.valueAt(i)) ? 0 : 1;
            }
        };
        bool gap = false;
        int count = 0;
        ASSERT_TRUE(testsupport::waitUntil([&] { return dl.m_bIdentificationData() || !page.recording(); }, 60000));
        ASSERT_TRUE(testsupport::waitUntil([&] {
            values(gap, count);
            return count >= 3 || !page.recording();
        }, 60000));
        EXPECT_TRUE(page.recording()) << "ended as its unit was identified";
        EXPECT_FALSE(page.ended->isVisible()) << page.ended->text().toStdString();
        EXPECT_FALSE(gap) << "a point before the identification";
        ASSERT_TRUE(page.chart->recording()->unit().source);
        EXPECT_EQ(page.chart->recording()->unit().source->type, type);
        EXPECT_EQ(page.chart->recording()->unit().source->serial, 0x123456);
        EXPECT_EQ(heading->text(), type);
        // Its currents never changed: the first point holds what the last holds.
        const trendchart::TrendSeries& l1 = page.chart->recording()->curve(0);
        EXPECT_GT(l1.valueAt(0), 0.0);
        EXPECT_DOUBLE_EQ(l1.valueAt(0), l1.valueAt(l1.size() - 1));
        c.normal();
        disconnectUnit();
    }

    // Started before the identification again; another unit identified after the first ends it.
    sim.pauseInBlocks(200);
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 1; }, 60000));
    ASSERT_FALSE(dl.m_bIdentificationData());
    page.start->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.chart->PointCount(0) >= 2 || !page.recording(); }, 60000));
    sim.pauseInBlocks(0);
    ASSERT_TRUE(page.recording());
    sim.setSilent(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return dl.unitIdentity().state == UnitIdentity::State::Awaited; }, 60000));
    sim.setIdentification(0xB2B2, 0x05, 0x12, 0x49, 0x00, 0x00);
    sim.setSettings({6, 3, 2, 4, 2, 0, 0, 1});
    sim.setSilent(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page.recording(); }, 60000));
    EXPECT_EQ(page.ended->text(), QStringLiteral("Recording ended: another trip unit answered."));
    EXPECT_EQ(page.chart->recording()->unit().source->serial, 0x123456);
}

// The current log writes a row as valid only where the currents were read: once the unit falls
// silent and the link restarts, the rows after it are not valid (the last currents are no reading
// of now), and the event log says the unit is disconnected, long before the link says
// "connecting…".
TEST_F(EndToEnd, TheCurrentLogMarksNoRowValidAfterTheUnitFellSilent)
{
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    connectToType(QStringLiteral("QK2 160A-QK"));
    devicewindowtest::startLogsByHand(*window, logs);
    ASSERT_EQ(window->logCurrentFile().IsActive(), 1);
    const QString yes = GetResText(51, QStringLiteral("ProtocolFile"));
    const QString disconnected = GetResText(50, QStringLiteral("ProtocolFile"));
    // A row's time (its third cell) and whether it is marked valid (its last cell).
    struct Row {
        QTime time;
        bool valid = false;
    };
    const auto rows = [&] {
        QList<Row> out;
        for (const QString& line : linesOf(logs, QStringLiteral("KyrCurrents"))) {
            const QStringList cells = line.trimmed().split(QLatin1Char(';'));
            const QTime t = cells.size() > 3 ? QTime::fromString(cells[2].left(8), QStringLiteral("HH:mm:ss")) : QTime();
            if (t.isValid())
                out << Row{t, cells.last() == yes};
        }
        return out;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QList<Row> r = rows();
        return r.size() >= 2 && r.last().valid;
    }, 60000)) << "no valid row while the unit answers";

    // Silent: the link restarts after its reply watchdog's time.
    bool restarted = false;
    QObject listening;
    QObject::connect(dl.pCommunication(), &clsLSCom::OnCommState2, &listening, [&](ComState s) {
        restarted = restarted || s == comPortOpen;
    });
    sim.setSilent(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return restarted; }, 60000));
    const QTime restartedAt = clock->now().time();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QList<Row> r = rows();
        return !r.isEmpty() && r.last().time >= restartedAt.addSecs(4);
    }, 60000));
    QStringList validAfter;
    for (const Row& r : rows())
        if (r.time >= restartedAt.addSecs(2) && r.valid)
            validAfter << r.time.toString();
    EXPECT_TRUE(validAfter.isEmpty()) << "rows marked valid after the restart at " << restartedAt.toString().toStdString() << ": "
                                      << validAfter.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(linesOf(logs, QStringLiteral("KyrEvents")).last().contains(disconnected))
        << linesOf(logs, QStringLiteral("KyrEvents")).last().toStdString();
    EXPECT_EQ(frmMain().ProgramState(), 1) << "the link says connecting already: the test came too late";
    sim.setSilent(false);
}

// A unit that goes on answering while none of its cycles is taken: its serial number changes in
// every cycle, or it reports diagnosis mode in every cycle while the program asks for its currents
// (it answers every command to leave it, and never does). While that lasts its last currents are
// last known wherever they are read, from about two seconds after its last cycle taken on: the
// Currents page shows them grey, the recording has gaps, and the current log marks no row valid;
// the currents it sends meanwhile are never taken, and the status line says that no data comes.
// Once it is normal again, the same unit's recording goes on with points and the log's rows are
// valid again.
TEST_F(EndToEnd, TheCurrentsOfAUnitWhoseCyclesAreNotTakenAreLastKnownEverywhere)
{
    clockOutsideHeaderMinutes();
    struct Case {
        const char* name;
        int block;
        testsupport::SimTripUnit::BlockForm form;
    };
    const Case cases[] = {
        {"its serial number changing in every cycle", 14,
         [](const testsupport::SimTripUnit::Data& d, int sending) {
             testsupport::SimTripUnit::Data out = d;
             out[2] = quint8(d[2] + 1 + sending % 250);
             return out;
         }},
        {"its mode reporting diagnosis in every cycle", 13,
         [](const testsupport::SimTripUnit::Data& d, int) {
             testsupport::SimTripUnit::Data out = d;
             out[3] = quint8(d[3] | 0x10);
             return out;
         }},
    };
    CDataLayer& dl = *window->dataLayer();
    const TrendPageParts page = trendPage();
    ASSERT_TRUE(page.found());
    const QString yes = GetResText(51, QStringLiteral("ProtocolFile"));
    // The current log's rows as (time, valid).
    const auto rows = [&] {
        QList<QPair<QTime, bool>> out;
        for (const QString& line : linesOf(logs, QStringLiteral("KyrCurrents"))) {
            const QStringList cells = line.trimmed().split(QLatin1Char(';'));
            const QTime t = cells.size() > 3 ? QTime::fromString(cells[2].left(8), QStringLiteral("HH:mm:ss")) : QTime();
            if (t.isValid())
                out << qMakePair(t, cells.last() == yes);
        }
        return out;
    };
    const auto currentShownGrey = [&] {
        auto* l1 = window->mainControl()->findChild<QWidget*>(QStringLiteral("ctlKyrStrom_0"));
        return l1 && !l1->isEnabled();
    };
    auto* panel = frame->frameWidget()->findChild<QLabel*>(QStringLiteral("Panel2"));
    ASSERT_NE(panel, nullptr);
    sim.setCurrents(50, 60, 70, 0, 0);
    connectToType(QStringLiteral("QK2 160A-QK"));
    devicewindowtest::startLogsByHand(*window, logs);
    selectItem(7);
    ASSERT_TRUE(page.start->isEnabled());
    page.start->click();
    const trendchart::TrendSeries& curve = page.chart->recording()->curve(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.setCurrents(50, 60, 70, 0, 0);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return dl.liveCurrent() && curve.size() >= 2 && !std::isnan(curve.valueAt(curve.size() - 1))
                && !rows().isEmpty() && rows().last().second;
        }, 60000));
        // Other currents from now on, which the program never takes.
        sim.setCurrents(90, 90, 90, 0, 0);
        sim.formBlock(c.block, c.form);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !dl.liveCurrent(); }, 30000)) << "never last known";
        const QTime lastKnownAt = clock->now().time();
        const std::size_t lastKnownPoint = curve.size();
        // The data layer marks them so with its next poll, and the pages show them so.
        ASSERT_TRUE(testsupport::waitUntil([&] { return dl.Reported().lastKnown(ReportedValues::Live) && currentShownGrey(); }, 30000))
            << "the Currents page shows them current";
        ASSERT_TRUE(testsupport::waitUntil([&] { return panel->text().startsWith(QStringLiteral("Trip unit: online, no data")); }, 30000))
            << panel->text().toStdString();
        selectItem(3);
        EXPECT_TRUE(currentShownGrey()) << "the Currents page shows them current";
        // Several sampling intervals and log rows of nothing taken.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return curve.size() >= lastKnownPoint + 4 && !rows().isEmpty() && rows().last().first >= lastKnownAt.addSecs(4);
        }, 60000));
        const QTime cleanAt = clock->now().time();
        sim.formBlock(-1, {});
        sim.setCurrents(50, 60, 70, 0, 0);
        QStringList points;
        for (std::size_t i = lastKnownPoint + 1; i < curve.size(); ++i)
            if (!std::isnan(curve.valueAt(i)))
                points << QString::number(curve.valueAt(i));
        EXPECT_TRUE(points.isEmpty()) << "points while nothing was taken: " << points.join(QStringLiteral(", ")).toStdString();
        QStringList valid;
        for (const auto& [t, v] : rows())
            if (v && t > lastKnownAt.addSecs(1) && t < cleanAt)
                valid << t.toString();
        EXPECT_TRUE(valid.isEmpty()) << "rows marked valid while nothing was taken: " << valid.join(QStringLiteral(", ")).toStdString();
        // Normal again: the same unit's values are current, recorded and logged as valid.
        ASSERT_TRUE(testsupport::waitUntil([&] { return dl.liveCurrent() && !currentShownGrey(); }, 60000));
        selectItem(7);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !std::isnan(curve.valueAt(curve.size() - 1)); }, 60000));
        EXPECT_TRUE(page.recording()) << "the same unit's recording goes on";
        EXPECT_EQ(page.chart->recording()->unit().source->serial, 0x123456);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !rows().isEmpty() && rows().last().second; }, 60000));
    }
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());
}

// Whether a picture holds a pixel of that colour.
bool holdsColour(const QImage& img, QRgb colour)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == colour)
                return true;
    return false;
}

// The unit's own cycles, timed where the unit sends them, on the program's steady clock: how often
// it went without ending a cycle for longer than its next one is overdue at its own pace (twice
// the longer of its usual times between cycles, 2 s at least and 5 s at most). Only such a gap (a
// busy machine holds the unit and the program alike) may put a "Disconnected" into the event log,
// or "no answer" into the status line, while the unit is connected.
class UnitCycleGaps {
public:
    explicit UnitCycleGaps(testsupport::SimTripUnit& unit)
    {
        QObject::connect(&unit, &testsupport::SimTripUnit::cycleCompleted, &m_listening,
                         [this] { m_ends << Clock::instance().tickCount(); });
    }
    int cycles() const { return int(m_ends.size()); }
    // The unit's usual time between two cycles, in milliseconds: the median of the times between
    // its cycles, or of every second one (the longer) where it sends some blocks only in every
    // second cycle.
    qint64 paceMs() const
    {
        std::vector<qint64> between;
        for (qsizetype i = 1; i < m_ends.size(); ++i)
            between.push_back(m_ends[i] - m_ends[i - 1]);
        if (between.empty())
            return 0;
        std::sort(between.begin(), between.end());
        return between[between.size() * 3 / 4];
    }
    // Gaps between the unit's cycles (and from its last one to now) longer than its next cycle is
    // overdue.
    int overdueGaps() const
    {
        const qint64 overdue = std::clamp<qint64>(2 * paceMs(), 2000, 5000);
        int n = 0;
        for (qsizetype i = 1; i < m_ends.size(); ++i)
            n += m_ends[i] - m_ends[i - 1] > overdue ? 1 : 0;
        n += !m_ends.isEmpty() && Clock::instance().tickCount() - m_ends.last() > overdue ? 1 : 0;
        return n;
    }

private:
    QList<qint64> m_ends;
    QObject m_listening;
};

}  // namespace

// On a line that loses a cycle now and then, the link restarts now and then and the unit answers
// again at once: the event log writes no "Disconnected" for a restart the unit recovers from
// before its next cycle is overdue, so its trips and warnings do not drown among such rows. A
// cable pulled is still "Disconnected" within a few seconds.
TEST_F(EndToEnd, TheEventLogSaysDisconnectedOnlyWhenTheUnitStopsAnswering)
{
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    connectToType(QStringLiteral("QK2 160A-QK"));
    devicewindowtest::startLogsByHand(*window, logs);
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastEventRowSaysConnected() == true; }, 60000));
    const UnitCycleGaps gaps(sim);
    const int rowsBefore = eventRowsConnected().size();
    // The line loses a cycle: silent until the link restarts, then the unit answers at once.
    int restarts = 0;
    QObject listening;
    QObject::connect(dl.pCommunication(), &clsLSCom::OnCommState2, &listening, [&](ComState s) {
        restarts += s == comPortOpen ? 1 : 0;
    });
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int before = restarts;
        sim.setSilent(true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return restarts > before; }, 30000));
        sim.setSilent(false);
        ASSERT_TRUE(testsupport::waitUntil([&] { return dl.unitIdentity().identified() && dl.liveCurrent(); }, 30000));
    }
    // The event feed's next ticks after the last restart.
    testsupport::spin(600);
    EXPECT_LE(disconnectedRowsFrom(rowsBefore), gaps.overdueGaps())
        << restarts << " restarts; the unit's own cycles every " << gaps.paceMs() << " ms";

    ASSERT_NO_FATAL_FAILURE(silentUnitIsDisconnectedInTheEventLog());
    EXPECT_EQ(window->logEventFile().IsActive(), 1);
    EXPECT_EQ(boxes.count(), 0);
    sim.setSilent(false);
}

// A unit that falls silent with its port still there (the cable at the breaker pulled, the unit
// without supply): the page on screen, the Currents page or the Operating data page, greys its
// currents as the last known within the unit's overdue time, while the link still says online,
// bars included, and the status line says that the unit does not answer; the event log says
// "Disconnected". The values shown stay, as the last known. When the unit answers again, the page
// and the status line are as before.
TEST_F(EndToEnd, ASilentUnitsValuesGreyOnThePageShownAndTheStatusLineSaysWhy)
{
    clockOutsideHeaderMinutes();
    struct Case {
        const char* page;
        int item;
        const char* display;  // the current display of L1 on that page
    };
    const Case cases[] = {
        {"Currents", 6, "ctlKyrStrom_0"},
        {"Operating data", 3, "ctlKyrStromVal_0"},
    };
    CDataLayer& dl = *window->dataLayer();
    auto* panel = frame->frameWidget()->findChild<QLabel*>(QStringLiteral("Panel2"));
    ASSERT_NE(panel, nullptr);
    const QString online = GetResText(71);
    const QString noAnswer = GetResText(11352);
    ASSERT_TRUE(noAnswer.startsWith(QStringLiteral("Trip unit: online, no answer"))) << noAnswer.toStdString();
    auto* bar = window->mainControl()->findChild<KyrStromControl*>(QStringLiteral("ctlKyrStrom_0"));
    auto* text = window->mainControl()->findChild<KyrStromValControl*>(QStringLiteral("ctlKyrStromVal_0"));
    ASSERT_TRUE(bar && text);
    connectToType(QStringLiteral("QK2 160A-QK"));
    devicewindowtest::startLogsByHand(*window, logs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        selectItem(c.item);
        QWidget* display = window->mainControl()->findChild<QWidget*>(QLatin1String(c.display));
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return display->isVisible() && display->isEnabled() && dl.liveCurrent() && panel->text() == online
                && dl.AktDatenVal().IEff1abs > 0.f && lastEventRowSaysConnected() == true;
        }, 60000)) << panel->text().toStdString();
        const QString shownBefore = text->absoluteText();
        ASSERT_TRUE(shownBefore.endsWith(QStringLiteral(" A")) && !shownBefore.startsWith(QLatin1Char('-'))) << shownBefore.toStdString();
        sim.setSilent(true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !display->isEnabled() || frmMain().ProgramState() != 1; }, 30000));
        EXPECT_EQ(frmMain().ProgramState(), 1) << "greyed only once the link said connecting";
        ASSERT_TRUE(testsupport::waitUntil([&] { return panel->text() != online || frmMain().ProgramState() != 1; }, 30000));
        EXPECT_EQ(panel->text().toStdString(), noAnswer.toStdString());
        EXPECT_EQ(frmMain().ProgramState(), 1);
        EXPECT_FALSE(display->isEnabled());
        EXPECT_TRUE(display->isVisible());
        // The last known values stay, greyed: the bar in grey, no longer in its colour.
        EXPECT_EQ(text->absoluteText(), shownBefore);
        EXPECT_GT(bar->barValue(), 0);
        EXPECT_FALSE(holdsColour(bar->grab().toImage(), pelmora::StepBar::fillColour().rgb()));
        ASSERT_TRUE(testsupport::waitUntil([&] { return lastEventRowSaysConnected() == false; }, 30000));

        sim.setSilent(false);
        ASSERT_TRUE(testsupport::waitUntil([&] { return display->isEnabled() && panel->text() == online; }, 60000))
            << panel->text().toStdString();
        EXPECT_TRUE(holdsColour(bar->grab().toImage(), pelmora::StepBar::fillColour().rgb()));
    }
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());
}

namespace {

// A unit's pace for a read of its stored trip records: it pauses inside its blocks (every block,
// or only those it sends in every second cycle, so that its cycles come 10 ms and 2.4 s apart in
// turn), on a line that runs `tickScale` times as fast as the program's clock says.
struct ReadPace {
    const char* name;
    int pauseMs;  // before the third byte of every block, or of every block sent in every second cycle
    int tickScale;
    bool uneven = false;
    // The uneven unit's mode, page and identification (blocks 13 to 15) come in every cycle, only
    // its other blocks in every second one.
    bool modeInEveryCycle = false;
};

class RecordsRead : public EndToEnd, public ::testing::WithParamInterface<ReadPace> {};

}  // namespace

// The stored trip records read from their page while both logs run, from a unit of about one cycle
// a second, one of 1.3 s, a slow one of about 3 s, and an uneven one (its cycles 10 ms and 2.4 s
// apart in turn, its mode in every second cycle or in every cycle): each of the five pages costs a
// mode or page change the program asks for (the command, the cycle of the change, the first cycle
// after it, which is held in doubt), and the unit answers every one of them. The event log writes
// no "Disconnected" meanwhile, the status line never says that nothing can be read (nor that the
// unit does not answer, but where the unit itself went without a cycle for longer than its pace
// allows), the current log's rows of data mode are valid, and the read ends in data mode with the
// currents current. Falling silent afterwards is "Disconnected" within a few seconds, while the
// link still says online. (The uneven unit wrote a Disconnected/Connected pair at every change,
// and its live values turned last known for a moment in data mode: the cycle taken after a change
// was timed twice, once as it came and again at its poll. Where its mode came only in every second
// cycle, the read never ended: a cycle without it, taken before the poll, hid the new mode.)
TEST_P(RecordsRead, TheUnitAnswersThroughoutAndTheEventLogSaysSo)
{
    const ReadPace& pace = GetParam();
    clockOutsideHeaderMinutes(pace.tickScale);
    QList<int> upper;
    for (int b = 3; b < (pace.modeInEveryCycle ? 13 : 16); ++b)
        upper << b;
    if (pace.uneven) {
        sim.sendOnlyEvery(upper, 2);
        sim.pauseInBlocks(pace.pauseMs, 3, upper);
    } else {
        sim.pauseInBlocks(pace.pauseMs);
    }
    CDataLayer& dl = *window->dataLayer();
    ASSERT_NO_FATAL_FAILURE(connectWithBothLogs());
    QLabel* panel = statusField();
    ASSERT_NE(panel, nullptr);
    // The current log's rows: whether each is marked valid (its last cell).
    const QString yes = GetResText(51, QStringLiteral("ProtocolFile"));
    const auto currentRows = [&] {
        QList<bool> valid;
        for (const QString& line : linesOf(logs, QStringLiteral("KyrCurrents"))) {
            const QStringList cells = line.trimmed().split(QLatin1Char(';'));
            if (cells.size() > 3 && QTime::fromString(cells[2].left(8), QStringLiteral("HH:mm:ss")).isValid())
                valid << (cells.last() == yes);
        }
        return valid;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return currentRows().size() >= 3 && currentRows().last(); }, 60000));
    const qsizetype firstValid = currentRows().lastIndexOf(false) + 1;
    auto status = std::make_unique<StatusLineTexts>(*panel);
    const UnitCycleGaps gaps(sim);
    const int rowsBefore = eventRowsConnected().size();

    PageRequests requests;
    QPushButton* fetch = diagnosisFetchButton(requests);
    ASSERT_NE(fetch, nullptr);
    ASSERT_TRUE(fetch->isEnabled());
    const qsizetype rowsAtClick = currentRows().size();
    QTest::mouseClick(fetch, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return fetch->isEnabled() && requests.contains(1, 4) && sim.mode() == 0 && dl.Mode() == Datamode && dl.liveCurrent();
    }, 60000)) << "pages asked for " << requests.asked.size() << ", trip unit mode " << sim.mode();
    const qsizetype rowsAtEnd = currentRows().size();
    ASSERT_TRUE(testsupport::waitUntil([&] { return currentRows().size() >= rowsAtEnd + 4; }, 30000));
    const QStringList said = status->said();
    status.reset();
    const int overdueGaps = gaps.overdueGaps();
    EXPECT_LE(disconnectedRowsFrom(rowsBefore), overdueGaps) << gaps.cycles() << " cycles of the unit, one every " << gaps.paceMs() << " ms";
    // "Trip unit: online" throughout, but where the unit itself fell silent for longer than its
    // pace allows.
    const QString joined = said.join(QStringLiteral(" | "));
    int noAnswer = 0;
    for (const QString& text : said) {
        noAnswer += text == GetResText(11352) ? 1 : 0;
        EXPECT_TRUE(text == GetResText(71) || text == GetResText(11352)) << joined.toStdString();
    }
    EXPECT_LE(noAnswer, overdueGaps) << joined.toStdString();
    // The current log's rows of data mode, before the read and after it, are valid.
    const QList<bool> rows = currentRows();
    for (qsizetype i = firstValid; i < rows.size(); ++i) {
        if (i < rowsAtClick || i > rowsAtEnd) {
            EXPECT_TRUE(rows[i] || overdueGaps > 0) << "row " << i << " of " << rows.size() << ": read from row " << rowsAtClick
                                                    << " to " << rowsAtEnd;
        }
    }
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());

    ASSERT_NO_FATAL_FAILURE(silentUnitIsDisconnectedInTheEventLog());
    sim.setSilent(false);
}

INSTANTIATE_TEST_SUITE_P(Paces, RecordsRead,
                         ::testing::Values(ReadPace{"OneSecond", 31, 2}, ReadPace{"OnePointThreeSeconds", 31, 3},
                                           ReadPace{"ThreeSeconds", 31, 6}, ReadPace{"Uneven", 62, 3, true},
                                           ReadPace{"UnevenWithItsModeInEveryCycle", 70, 3, true, true}),
                         [](const ::testing::TestParamInfo<ReadPace>& info) { return std::string(info.param.name); });

namespace {

// A unit that never changes to diagnosis mode: what it does with the command, and its pace.
struct ModeCase {
    const char* name;
    testsupport::SimTripUnit::ModeCommands how;
    int pauseMs;  // before the third byte of every block; 0: at full pace
};

class DiagnosisModeNeverReached : public EndToEnd, public ::testing::WithParamInterface<ModeCase> {};

}  // namespace

// A unit that answers every cycle but never changes to diagnosis mode (it refuses the command, or
// takes it and stays in data mode), at full pace, about 1 s and about 3 s a cycle, while both logs
// run: the read of its trip records ends within its bound (5 s, and a command sent a third time)
// as after a lost link: data mode asked for again, the read button, Disconnect and the File and
// Target System menus enabled, one box that says why, a refusal said once, its values current
// again. A unit that gives its records but never returns to data mode (it takes the command and
// stays): the read ends on screen within the same bound, with every record, no box, and the
// status line says that the unit does not change to the mode asked for. Meanwhile the status line
// never says that the identification is incomplete, the event log writes no "Disconnected" while
// the unit's cycles come, and the user can disconnect and close the window after. (The read stayed
// at 0 %, or at 100 %, for as long as it was watched, with Disconnect and the menus greyed and the
// window refusing to close; a refusing unit brought a box at every refusal, the status line blamed
// the identification, and the event log said "Disconnected".)
TEST_P(DiagnosisModeNeverReached, TheReadEndsWithinItsBoundAndTheWindowCanBeLeft)
{
    using Commands = testsupport::SimTripUnit::ModeCommands;
    clockOutsideHeaderMinutes();
    const ModeCase& c = GetParam();
    const bool recordsGiven = c.how == Commands::StaysInDiagnosis;
    sim.pauseInBlocks(c.pauseMs);
    CDataLayer& dl = *window->dataLayer();
    ASSERT_NO_FATAL_FAILURE(connectWithBothLogs());
    QLabel* panel = statusField();
    ASSERT_NE(panel, nullptr);
    auto status = std::make_unique<StatusLineTexts>(*panel);
    const UnitCycleGaps gaps(sim);
    const int rowsBefore = eventRowsConnected().size();
    boxes.clear();

    sim.setModeCommands(c.how);
    PageRequests requests;
    QPushButton* fetch = diagnosisFetchButton(requests);
    ASSERT_NE(fetch, nullptr);
    ASSERT_TRUE(fetch->isEnabled());
    auto* progress = window->mainControl()->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    auto* overview = window->mainControl()->findChild<QTreeWidget*>(QStringLiteral("SftTree1"));
    ASSERT_TRUE(progress && overview);
    const QString stopped = GetResText(245, QStringLiteral("KyrIxoControl"));
    const QString refused = GetResText(10702, QStringLiteral("DataLayer"));
    QTest::mouseClick(fetch, Qt::LeftButton);
    EXPECT_FALSE(window->cmdDisconnect()->isEnabled()) << "the read holds the connection";
    // The change the read waits on: to diagnosis mode, or back to data mode after the last page.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !recordsGiven || requests.asked.last() == qMakePair(0, 0); }, 60000));
    const int cyclesBefore = sim.cycles();
    const qint64 asked = requests.at.last();
    ASSERT_TRUE(testsupport::waitUntil([&] { return fetch->isEnabled() && window->cmdDisconnect()->isEnabled(); }, 60000))
        << "trip unit mode " << sim.mode() << ", " << sim.cycles() - cyclesBefore << " cycles since it was asked";
    const qint64 tookMs = Clock::instance().tickCount() - asked;
    const int cycles = sim.cycles() - cyclesBefore;
    // Not before the unit could have made the change, and within its bound: a command sent a
    // third time, at a slow unit's pace. (The request is recorded here in the millisecond the data
    // layer took it, or the next.)
    EXPECT_GE(tookMs, CDataLayer::UnreadableAfterMs - 1);
    if (c.pauseMs > 0) {
        EXPECT_LE(cycles, 12) << tookMs << " ms";
    }
    const QString statusAfter = GetResText(recordsGiven ? 11353 : 71);
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->text() == statusAfter && (recordsGiven || dl.liveCurrent()); }, 10000))
        << panel->text().toStdString();
    testsupport::spin(600);
    const QStringList said = status->said();
    status.reset();

    EXPECT_EQ(requests.asked.last(), qMakePair(0, 0)) << "data mode asked for again";
    EXPECT_EQ(sim.mode(), recordsGiven ? 1 : 0);
    EXPECT_EQ(overview->topLevelItemCount(), recordsGiven ? 10 : 0);
    EXPECT_TRUE(progress->isHidden());
    EXPECT_TRUE(frame->item(QStringLiteral("mnuFile"))->isEnabled());
    EXPECT_TRUE(frame->item(QStringLiteral("mnuDestSystem"))->isEnabled());
    EXPECT_EQ(frmMain().ProgramState(), 1);
    EXPECT_EQ(boxesWith(stopped), recordsGiven ? 0 : 1);
    EXPECT_EQ(boxesWith(refused), c.how == Commands::Refused ? 1 : 0);
    EXPECT_EQ(boxes.count(), boxesWith(stopped) + boxesWith(refused))
        << (boxes.count() ? boxes.messages().last().text.toStdString() : std::string());
    for (const QString& text : said)
        EXPECT_TRUE(text == GetResText(71) || text == statusAfter) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_LE(disconnectedRowsFrom(rowsBefore), gaps.overdueGaps())
        << gaps.cycles() << " cycles of the unit, one every " << gaps.paceMs() << " ms";
    EXPECT_EQ(lastEventRowSaysConnected(), true);

    // The user leaves: Disconnect, and the window closes.
    menu("mnuDisconnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 2; }));
    EXPECT_TRUE(window->Form_QueryUnload());
}

INSTANTIATE_TEST_SUITE_P(
    Units, DiagnosisModeNeverReached,
    ::testing::Values(ModeCase{"RefusedAtFullPace", testsupport::SimTripUnit::ModeCommands::Refused, 0},
                      ModeCase{"RefusedAtOneSecond", testsupport::SimTripUnit::ModeCommands::Refused, 62},
                      ModeCase{"RefusedAtThreeSeconds", testsupport::SimTripUnit::ModeCommands::Refused, 182},
                      ModeCase{"TakenNotObeyedAtFullPace", testsupport::SimTripUnit::ModeCommands::TakenNotObeyed, 0},
                      ModeCase{"TakenNotObeyedAtOneSecond", testsupport::SimTripUnit::ModeCommands::TakenNotObeyed, 62},
                      ModeCase{"TakenNotObeyedAtThreeSeconds", testsupport::SimTripUnit::ModeCommands::TakenNotObeyed, 182},
                      ModeCase{"StaysInDiagnosisAtFullPace", testsupport::SimTripUnit::ModeCommands::StaysInDiagnosis, 0},
                      ModeCase{"StaysInDiagnosisAtOneSecond", testsupport::SimTripUnit::ModeCommands::StaysInDiagnosis, 31}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// A unit that falls silent in the middle of a read of its trip records: the read ends with its box
// (the link lost), data mode asked for first, and the box is shown from the event loop, not inside
// the poll. A unit back while the box is still open is brought back to data mode and its values
// are current again, the status line says "online" and the event log "Connected", all while the
// box stays open. (The box held the polls: the unit was left in diagnosis mode under "online" for
// as long as the box was open, and "Disconnected" followed.)
TEST_F(EndToEnd, AUnitBackWhileTheBoxOfItsCutReadIsOpenIsInDataModeAgain)
{
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    ASSERT_NO_FATAL_FAILURE(connectWithBothLogs());
    QLabel* panel = statusField();
    ASSERT_NE(panel, nullptr);
    const QString lost = GetResText(244, QStringLiteral("KyrIxoControl"));
    bool backWhileOpen = false;
    QString statusWhileOpen;
    boxes.whileShown([&](const testsupport::RecordedMessage& box) {
        if (box.text != lost)
            return;
        sim.setSilent(false);
        backWhileOpen = testsupport::waitUntil([&] {
            return sim.mode() == 0 && dl.Mode() == Datamode && dl.liveCurrent() && lastEventRowSaysConnected() == true;
        }, 30000);
        testsupport::waitUntil([&] { return panel->text() == GetResText(71); }, 10000);
        statusWhileOpen = panel->text();
    });
    PageRequests requests;
    QPushButton* fetch = diagnosisFetchButton(requests);
    ASSERT_NE(fetch, nullptr);
    bool cut = false;
    QObject watching;
    QObject::connect(&sim, &testsupport::SimTripUnit::cycleCompleted, &watching, [&] {
        if (!cut && sim.mode() == 1 && sim.diagnosisPage() >= 1) {
            cut = true;
            sim.setSilent(true);
        }
    });
    QTest::mouseClick(fetch, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return boxesWith(lost) > 0; }, 60000)) << "trip unit mode " << sim.mode();
    EXPECT_TRUE(backWhileOpen) << "trip unit mode " << sim.mode() << ", data layer mode " << int(dl.Mode());
    EXPECT_EQ(statusWhileOpen.toStdString(), GetResText(71).toStdString());
    EXPECT_TRUE(requests.contains(0, 0));
    EXPECT_TRUE(window->cmdDisconnect()->isEnabled());
    EXPECT_TRUE(fetch->isEnabled());
    EXPECT_EQ(boxesWith(lost), 1);
}

// With both logs running, in either language, every status text the link's state gives stands whole
// in the status line, and so do the logs' own panels (the longest was cut: "…identification
// incomplete. Check the cabl").
TEST_F(EndToEnd, EveryStatusTextIsShownWholeWhileBothLogsRun)
{
    devicewindowtest::startLogsByHand(*window, logs);
    frame->show();
    const auto whole = [](const QLabel* label) {
        return label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text());
    };
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        frame->mnuLanguages_Click(language);
        for (int text : {71, 72, 73, 74, 11350, 11351, 11352, 11353}) {
            SCOPED_TRACE(text);
            frame->StatusUpdate(2, GetResText(text));
            testsupport::spin(20);
            for (int n : {2, 5, 6}) {
                const QLabel* label = frame->panel(n);
                ASSERT_NE(label, nullptr);
                EXPECT_TRUE(whole(label)) << "panel " << n << ": " << label->text().toStdString() << " in "
                                          << label->contentsRect().width() << " pixels";
            }
        }
    }
    frame->mnuLanguages_Click(1);
}

namespace {

// Whether the chart draws curve c anywhere, drawn as the printout draws it.
bool drawsCurve(Trend& chart, int c)
{
    QImage img(chart.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    chart.DrawTo(painter, img.rect());
    painter.end();
    return holdsColour(img, Trend::CurveColor(c).rgb());
}

}  // namespace

// A recording is drawn as it was made, whoever is connected. A's absolute recording keeps A's
// scale, limit lines and curves under unit B (In 160 A) and after Disconnect, and prints while B
// is online. B's relative recording, its Ir outside its list, holds gaps where the currents in
// percent of Ir have no value, never 0 %: on the page, in the trend file reopened and in the print.
TEST_F(EndToEnd, ARecordingKeepsItsScaleLinesAndGapsWhoeverIsConnected)
{
    clockOutsideHeaderMinutes();
    Marvent* control = window->mainControl();
    auto* chart = control->findChild<Trend*>(QStringLiteral("Trend1"));
    auto* start = control->findChild<QPushButton*>(QStringLiteral("btnActivate"));
    auto* stop = control->findChild<QPushButton*>(QStringLiteral("btnStop"));
    auto* print = control->findChild<QPushButton*>(QStringLiteral("btnPrintTrends"));
    ASSERT_TRUE(chart && start && stop && print);
    const QString typeA = QStringLiteral("QP3 400A-QP");
    const QString typeB = QStringLiteral("QK2 160A-QK");
    auto disconnect = [&] { disconnectUnit(); };
    auto connectTo = [&](const QString& type) {
        connectToType(type);
        testsupport::spin(300);
    };
    const QString pdf = trendPrintsToPdf();
    auto printed = [&] {
        QFile::remove(pdf);
        if (!print->isEnabled())
            return false;
        print->click();
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) && f.read(4) == "%PDF";
    };

    // Unit A, absolute: a recording of a few points.
    sim.setIdentification(0xA1A1, 0x05, 0x12, 0x49, 0x00, 0x00);
    sim.setSettings({6, 3, 2, 4, 2, 0, 0, 1});
    sim.setCurrents(50, 60, 70, 0, 0);
    connectTo(typeA);
    selectItem(7);
    control->setbRelativeTrendValues(false);
    ASSERT_TRUE(start->isEnabled());
    start->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return chart->PointCount(0) >= 3; }, 60000));
    stop->click();
    const double axisMax = chart->AxisRangeMax(0);
    const double line1 = chart->CurveAuxLine1(0);
    const double line2 = chart->CurveAuxLine2(0);
    const bool neutral = chart->CurveEnabled(3);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    ASSERT_TRUE(chart->CurveExtents(0, x1, x2, y1, y2));
    ASSERT_GT(line2, 0);
    ASSERT_TRUE(drawsCurve(*chart, 0));
    disconnect();

    // A's recording under B and after Disconnect: A's scale, lines and curves, drawn and printed.
    sim.setIdentification(0xB2B2, 0x02, 0x08, 0x49, 0x00, 0x00);
    sim.setSettings({20, 250, 2, 250, 4, 0, 0, 1});
    sim.setCurrents(40, 45, 50, 0, 0);
    connectTo(typeB);
    for (const char* step : {"B online", "B disconnected"}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(chart->AxisRangeMax(0), axisMax);
        EXPECT_GE(chart->AxisVisibleMax(chart->CurveAxis(0)), y2);
        EXPECT_EQ(chart->CurveAuxLine1(0), line1);
        EXPECT_EQ(chart->CurveAuxLine2(0), line2);
        EXPECT_EQ(chart->CurveEnabled(3), neutral);
        EXPECT_TRUE(drawsCurve(*chart, 0));
        EXPECT_TRUE(printed());
        if (QString(step) == QLatin1String("B online"))
            disconnect();
    }

    // B, relative, its Ir outside its list: every current in percent of Ir is a gap.
    connectTo(typeB);
    control->setbRelativeTrendValues(true);
    ASSERT_TRUE(start->isEnabled());
    start->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return chart->PointCount(0) >= 3; }, 60000));
    stop->click();
    auto allGaps = [&] {
        const trendchart::TrendSeries& s = chart->recording()->curve(0);
        for (std::size_t i = 0; i < s.size(); ++i)
            if (!std::isnan(s.valueAt(i)))
                return false;
        return s.size() >= 3;
    };
    EXPECT_TRUE(allGaps());
    EXPECT_FALSE(drawsCurve(*chart, 0));
    disconnect();

    // Saved with B's project, opened again and printed: still gaps, nothing drawn at 0 %.
    const QString projB = dir.filePath(QStringLiteral("projB.xml"));
    answerFileDialog(projB);
    menu("mnuSaveAs");
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("projB.trnd"))));
    answerFileDialog(projB);
    menu("mnuLoad");
    ASSERT_EQ(frmMain().SaveFileName(), projB);
    EXPECT_GE(chart->PointCount(0), 3);
    EXPECT_TRUE(allGaps());
    EXPECT_TRUE(chart->recording()->relative());
    EXPECT_FALSE(drawsCurve(*chart, 0));
    EXPECT_TRUE(printed());
}

namespace {

// Whether the chart's printout draws curve c anywhere.
bool printsCurve(Trend& chart, int c)
{
    QImage page(1100, 800, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    chart.PrintTo(painter, QRect(110, 80, 880, 640));
    painter.end();
    return holdsColour(page, Trend::CurveColor(c).rgb());
}

} // namespace

// Unit A records an overload of its phase I3 in percent of Ir: the overloaded phase stays in view
// on the page, after the fit-all button and in the printout. A's Ir changed while an amperes
// recording runs moves its limit lines. Unit B, whose Ir is not available, gets no lines in
// percent of it. A's recording saved with its project, opened and saved again writes the same
// trend file, byte for byte.
TEST_F(EndToEnd, AnOverloadStaysInViewAndTheLimitLinesMeanWhatTheUnitHas)
{
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    Marvent* control = window->mainControl();
    auto* chart = control->findChild<Trend*>(QStringLiteral("Trend1"));
    auto* start = control->findChild<QPushButton*>(QStringLiteral("btnActivate"));
    auto* stop = control->findChild<QPushButton*>(QStringLiteral("btnStop"));
    auto* fitAll = chart ? chart->findChild<QToolButton*>(QStringLiteral("followAllButton")) : nullptr;
    ASSERT_TRUE(chart && start && stop && fitAll);
    const QString typeA = QStringLiteral("QP3 400A-QP");
    const QString typeB = QStringLiteral("QK2 160A-QK");
    auto record = [&] {
        ASSERT_TRUE(start->isEnabled());
        start->click();
        ASSERT_TRUE(testsupport::waitUntil([&] { return chart->PointCount(0) >= 3; }, 60000));
    };

    // Unit A, relative, I3 far above Ir.
    sim.setIdentification(0xA1A1, 0x05, 0x12, 0x49, 0x00, 0x00);
    sim.setSettings({6, 3, 2, 4, 2, 0, 0, 1});
    sim.setCurrents(50, 60, 400, 0, 0);
    connectToType(typeA);
    selectItem(7);
    control->setbRelativeTrendValues(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return dl.AktDatenVal().IEff3rel > 150; }, 60000)) << dl.AktDatenVal().IEff3rel;
    const double overload = dl.AktDatenVal().IEff3rel;
    EXPECT_DOUBLE_EQ(chart->CurveAuxLine2(2), 100);
    record();
    const int axis = chart->CurveAxis(2);
    EXPECT_GT(chart->AxisVisibleMax(axis), overload);
    stop->click();
    fitAll->click();
    for (const char* step : {"recorded", "shown again"}) {
        SCOPED_TRACE(step);
        EXPECT_GT(chart->AxisVisibleMax(axis), overload);
        EXPECT_TRUE(drawsCurve(*chart, 2));
        EXPECT_TRUE(printsCurve(*chart, 2));
        chart->ResetAxisView(axis);
    }

    // In amperes, A's Ir changed while it records: the lines follow A's settings.
    control->setbRelativeTrendValues(false);
    record();
    const double line = chart->CurveAuxLine2(0);
    ASSERT_NEAR(line, dl.settings().ratedCurrent() * dl.settings().limitLineIr(), 1e-3);
    sim.setSettings({3, 3, 2, 4, 2, 0, 0, 1});
    ASSERT_TRUE(testsupport::waitUntil([&] { return std::fabs(dl.settings().ratedCurrent() * dl.settings().limitLineIr() - line) > 1; }, 60000));
    const double newLine = dl.settings().ratedCurrent() * dl.settings().limitLineIr();
    EXPECT_TRUE(testsupport::waitUntil([&] { return std::fabs(chart->CurveAuxLine2(0) - newLine) < 1e-3; }, 5000))
        << chart->CurveAuxLine2(0) << " for " << newLine;
    EXPECT_NEAR(chart->CurveAuxLine1(0), 0.7 * newLine, 1e-3);
    stop->click();

    // Saved with A's project, opened and saved again: the same trend file.
    const QString proj = dir.filePath(QStringLiteral("projA.xml"));
    const QString trend = dir.filePath(QStringLiteral("projA.trnd"));
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    answerFileDialog(proj);
    menu("mnuSaveAs");
    const QByteArray written = bytes(trend);
    ASSERT_FALSE(written.isEmpty());
    disconnectUnit();
    answerFileDialog(proj);
    menu("mnuLoad");
    ASSERT_EQ(frmMain().SaveFileName(), proj);
    EXPECT_GE(chart->PointCount(0), 3);
    const QString again = dir.filePath(QStringLiteral("projA2.xml"));
    answerFileDialog(again);
    menu("mnuSaveAs");
    EXPECT_EQ(bytes(dir.filePath(QStringLiteral("projA2.trnd"))), written);

    // Unit B, its Ir outside its list: in percent of that Ir no limit line means anything.
    sim.setIdentification(0xB2B2, 0x02, 0x08, 0x49, 0x00, 0x00);
    sim.setSettings({20, 250, 2, 250, 4, 0, 0, 1});
    sim.setCurrents(40, 45, 50, 0, 0);
    connectToType(typeB);
    testsupport::spin(300);
    control->setbRelativeTrendValues(true);
    for (int c = 0; c < 5; ++c) {
        EXPECT_TRUE(std::isnan(chart->CurveAuxLine1(c))) << c << ": " << chart->CurveAuxLine1(c);
        EXPECT_TRUE(std::isnan(chart->CurveAuxLine2(c))) << c << ": " << chart->CurveAuxLine2(c);
    }
}

namespace {

// Whether a pixel shows curve colour `colour`, as drawn or as a print rendered it.
bool nearColour(QRgb pixel, const QColor& colour)
{
    return std::abs(qRed(pixel) - colour.red()) < 40 && std::abs(qGreen(pixel) - colour.green()) < 40
           && std::abs(qBlue(pixel) - colour.blue()) < 40;
}

// Whether a pixel is part of a dark line (the frame), as drawn or as a print rendered it.
bool dark(QRgb pixel)
{
    return qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

// How curve `colour` stands at the top of the chart in `picture` (within `area`, or the whole
// picture): its highest pixel is looked at in its column, up to the frame line above it and down
// to the frame line below it. "none" when the picture holds no pixel of the curve, "merged" when
// no light row separates the curve from the frame line above, "not at the top" when the highest
// pixel lies below the top tenth of the frame (a limit line drawn in the curve's colour), else
// "inside".
QString curveAtTheTop(const QImage& picture, const QColor& colour, QRect area = QRect())
{
    if (area.isNull())
        area = picture.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!nearColour(picture.pixel(x, y), colour))
                continue;
            bool light = false;
            int top = -1;
            for (int up = y - 1; up >= 0 && top < 0; --up) {
                const QRgb p = picture.pixel(x, up);
                if (dark(p))
                    top = up;
                else if (!nearColour(p, colour))
                    light = light || (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200);
            }
            int bottom = -1;
            for (int down = y + 1; down < picture.height() && bottom < 0; ++down)
                if (dark(picture.pixel(x, down)))
                    bottom = down;
            if (top < 0 || bottom < 0)
                return QStringLiteral("no frame around it");
            if (!light)
                return QStringLiteral("merged");
            if (y - top > (bottom - top) / 10)
                return QStringLiteral("not at the top");
            return QStringLiteral("inside");
        }
    }
    return QStringLiteral("none");
}

// The first page of a PDF rendered at `dpi` (pdftoppm); a null image when it could not be.
QImage renderedPdf(const QString& pdf, int dpi)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return QImage();
    const QString prefix = pdf + QStringLiteral("-page");
    QProcess p;
    p.start(tool, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    if (!p.waitForFinished(120000))
        return QImage();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Unit A's phase I3 at exactly 150 % of Ir, the top of the relative range, and at exactly 600 A,
// the top of the absolute range (1.5 x In): recorded, stopped and fitted with the fit-all button,
// the curve stands clearly inside the frame on the page, and the printout, rendered at 150 dpi,
// shows it inside the frame too, apart from the frame line.
TEST_F(EndToEnd, APhaseAtTheTopOfTheRangeIsDrawnAndPrintedInsideTheFrame)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    Marvent* control = window->mainControl();
    auto* chart = control->findChild<Trend*>(QStringLiteral("Trend1"));
    auto* start = control->findChild<QPushButton*>(QStringLiteral("btnActivate"));
    auto* stop = control->findChild<QPushButton*>(QStringLiteral("btnStop"));
    auto* print = control->findChild<QPushButton*>(QStringLiteral("btnPrintTrends"));
    auto* fitAll = chart ? chart->findChild<QToolButton*>(QStringLiteral("followAllButton")) : nullptr;
    ASSERT_TRUE(chart && start && stop && print && fitAll);
    // Ir at 1 x In (400 A): the reading 150 is 150 % of Ir and 600 A.
    sim.setIdentification(0xA1A1, 0x05, 0x12, 0x49, 0x00, 0x00);
    sim.setSettings({12, 3, 2, 4, 2, 0, 0, 1});
    sim.setCurrents(50, 60, 150, 0, 0);
    connectToType(QStringLiteral("QP3 400A-QP"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return dl.AktDatenVal().IEff3abs == 600.f; }, 60000)) << dl.AktDatenVal().IEff3abs;
    selectItem(7);
    const QString pdf = trendPrintsToPdf();
    const QColor i3 = Trend::CurveColor(2);
    struct Case {
        const char* what;
        bool relative;
        double top;
    };
    for (const Case& c : {Case{"150 % of Ir", true, 150}, Case{"600 A", false, 600}}) {
        SCOPED_TRACE(c.what);
        control->setbRelativeTrendValues(c.relative);
        ASSERT_TRUE(start->isEnabled());
        start->click();
        ASSERT_TRUE(testsupport::waitUntil([&] { return chart->PointCount(2) >= 3; }, 60000));
        stop->click();
        fitAll->click();
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        ASSERT_TRUE(chart->CurveExtents(2, x1, x2, y1, y2));
        ASSERT_EQ(y2, c.top);
        ASSERT_EQ(chart->AxisVisibleMax(chart->CurveAxis(2)), c.top);

        const QImage page = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(curveAtTheTop(page, i3, chart->PlotRect()).toStdString(), "inside") << "on the page";

        QFile::remove(pdf);
        print->click();
        const QImage printed = renderedPdf(pdf, 150);
        ASSERT_FALSE(printed.isNull());
        EXPECT_EQ(curveAtTheTop(printed, i3).toStdString(), "inside") << "in the print";
    }
    EXPECT_EQ(boxes.count(), 0);
}

// Trip unit D (QJ3 250A-QJ) runs with I2t on, so the data layer reports each trip by Isd in its
// I2t flag. The diagnosis records read from D, the project saved from them, its print page and the
// project opened again after D is gone all tell the same trip: by Isd, with I2t; and the print
// names each record as the pages do (record 0 is "Diagnosis 01").
TEST_F(EndToEnd, ATripByIsdWithI2tOnIsTheSameOnThePagesInTheSavedProjectItsPrintAndReopened)
{
    CDataLayer& dl = *window->dataLayer();
    Marvent* control = window->mainControl();
    sim.setIdentification(0xD0D0, 0x04, 0x02, 0x49, 0x00, 0x00);
    sim.setSettings({8, 1, 2, 0, 0, 0, 0, 1});  // I2t on
    sim.setCurrents(50, 52, 48, 0, 0);
    // Ten records, each a trip by Isd on 05/03/2024 10:07:09; the even ones were taken with I2t
    // on, the odd ones with I2t off.
    for (int p = 0; p <= 4; ++p) {
        for (int k = 0; k < 2; ++k) {
            const int b = 5 * k;
            sim.setDiagnosisBlock(p, b, {24, 3, 5, 10});
            sim.setDiagnosisBlock(p, b + 1, {7, 9, 0x02, 0});
            sim.setDiagnosisBlock(p, b + 2, {0, 0, 0, 0});
            sim.setDiagnosisBlock(p, b + 3, {8, 1, 2, 0});
            sim.setDiagnosisBlock(p, b + 4, {0, 0, 0, quint8(k == 0 ? 1 : 0)});
        }
        sim.setDiagnosisBlock(p, 10, {quint8(40 + p), 0, 0, 0});
    }
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return online() && dl.m_bIdentificationData(); }, 60000));
    ASSERT_EQ(dl.DeviceData().strBaugruppe, QStringLiteral("QJ3 250A-QJ"));

    auto* fetch = control->findChild<QPushButton*>(QStringLiteral("cmdFetchDiag"));
    auto* grid = control->findChild<QTreeWidget*>(QStringLiteral("SftTree1"));
    ASSERT_TRUE(fetch && grid);
    selectItem(8);
    ASSERT_TRUE(testsupport::waitUntil([&] { return fetch->isEnabled(); }, 60000));
    QTest::mouseClick(fetch, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return fetch->isEnabled() && grid->topLevelItemCount() == 10 && grid->topLevelItem(9)->text(0) == QStringLiteral("Trip Isd"); },
        60000));
    // What the pages show of every record: the overview's status, the Isd and I2t lamps.
    const auto pagesShowIsdWithI2t = [&](const char* when) {
        SCOPED_TRACE(when);
        selectItem(8);
        ASSERT_EQ(grid->topLevelItemCount(), 10);
        for (int r = 0; r < 10; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(grid->topLevelItem(r)->text(0), QStringLiteral("Trip Isd"));
            selectItem(9 + r);
            EXPECT_EQ(control->findChild<LEDBar4Control*>(QStringLiteral("LEDBarDiag1"))->GetLEDStatus(1), LEDBar4Control::Red);
            EXPECT_EQ(control->findChild<LEDBar4Control*>(QStringLiteral("LEDBarDiag2"))->GetLEDStatus(0), LEDBar4Control::Red);
        }
    };
    pagesShowIsdWithI2t("read from the trip unit");

    // The saved project: every record with its trip by Isd and I2t.
    ProjectFiles files([this] { return DeviceWindowObjects(window); });
    const QString saved = dir.filePath(QStringLiteral("unitD.xml"));
    ASSERT_TRUE(files.DatenSpeichern(saved));
    const QString doc = testsupport::writtenText(saved);
    EXPECT_EQ(doc.count(QStringLiteral("<DiagnoseSatz ")), 10);
    for (int from = doc.indexOf(QStringLiteral("<DiagnoseSatz ")); from >= 0; from = doc.indexOf(QStringLiteral("<DiagnoseSatz "), from + 1)) {
        const QString record = doc.mid(from, doc.indexOf(QStringLiteral("</DiagnoseSatz>"), from) - from);
        SCOPED_TRACE(record.left(40).toStdString());
        EXPECT_TRUE(record.contains(QStringLiteral("<Isd Wert=\"1\"/>")));
        EXPECT_TRUE(record.contains(QStringLiteral("<I2T Wert=\"1\"/>")));
    }

    // Its print page: each record named as the pages name it, with its trip by Isd and I2t.
    ASSERT_TRUE(files.Create_HTMLPage(saved));
    const QString page = testsupport::writtenText(PrintPageName(saved));
    const QString recordName = GetResText(127, QStringLiteral("KyrIxoControl")) + QLatin1Char(' ');
    const QString yes = GetResText(800, QStringLiteral("Druckvorlage"));
    const QRegularExpression isdYes(QStringLiteral("\\(Isd\\)\\s*</td>\\s*<td>\\s*<b>") + QRegularExpression::escape(yes));
    const QRegularExpression i2tYes(QRegularExpression::escape(GetResText(786, QStringLiteral("Druckvorlage")))
                                    + QStringLiteral("\\s*</td>\\s*<td>\\s*<b>") + QRegularExpression::escape(yes));
    const int diagnosis = page.indexOf(GetResText(773, QStringLiteral("Druckvorlage")));
    ASSERT_GE(diagnosis, 0);
    for (int r = 0; r < 10; ++r) {
        SCOPED_TRACE(r);
        const QString name = recordName + QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0'));
        const int at = page.indexOf(name + QStringLiteral("</h3>"), diagnosis);
        ASSERT_GE(at, 0) << name.toStdString();
        const int next = r < 9 ? page.indexOf(QStringLiteral("<h3>") + recordName, at + 1) : page.size();
        const QString part = page.mid(at, next - at);
        EXPECT_TRUE(isdYes.match(part).hasMatch()) << part.toStdString();
        EXPECT_TRUE(i2tYes.match(part).hasMatch()) << part.toStdString();
    }

    // D is gone; the project opened again shows the same trips.
    menu("mnuDisconnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 2; }, 60000));
    sim.unplug();
    ASSERT_TRUE(files.DatenLaden(saved, false));
    pagesShowIsdWithI2t("the project opened again");
    for (const auto& m : boxes.messages())
        ADD_FAILURE() << "box: " << m.title.toStdString() << ": " << m.text.toStdString();
}

// A trip and a warning are shown and logged as they come, whatever the unit's clock: a unit whose
// clock was never set (month and day 0, its time running) at about one cycle a second and at full
// pace, and a unit that never sends block 9. The trip (Ir) lights its lamp and writes its event-log
// row; the overload that follows it as well.
TEST_F(EndToEnd, ATripAndAWarningAreShownAndLoggedWhateverTheUnitsClock)
{
    clockOutsideHeaderMinutes();
    struct Case {
        const char* name;
        bool clockSet;
        bool block9;
        int pauseMs;  // in every block: about one cycle a second
    };
    const Case cases[] = {
        {"its clock never set, about one cycle a second", false, true, 60},
        {"its clock never set, at full pace", false, true, 0},
        {"no block 9, about one cycle a second", true, false, 60},
        {"no block 9, at full pace", true, false, 0},
    };
    CDataLayer& dl = *window->dataLayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.clockSet)
            sim.setClock(2026, 12, 16, 21, 49, 40);
        else
            sim.setClock(2026, 0, 0, 21, 49, 40);
        sim.runClock();
        sim.setTripStatus(0);
        sim.setAlarmStatus(0);
        sim.setCycleBlocks(c.block9 ? QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}
                                    : QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15});
        sim.pauseInBlocks(c.pauseMs);
        QDir(logs).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(logs));
        connectToType(QStringLiteral("QK2 160A-QK"));
        devicewindowtest::startLogsByHand(*window, logs);
        EventLogColumns log;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (log = eventLogColumns()).found(); }, 60000));
        const qsizetype irColumn = log.headings.indexOf(logText(20)), overloadColumn = log.headings.indexOf(logText(17));
        ASSERT_GE(irColumn, 0);
        ASSERT_GE(overloadColumn, 0);

        sim.setTripStatus(0x04);  // tripped by Ir
        ASSERT_TRUE(testsupport::waitUntil([&] { return dl.AktDatenVal().Status_Val.bIr; }, 30000)) << "the trip never shown";
        ASSERT_TRUE(testsupport::waitUntil([&] { return !log.firstRowWith(irColumn).isEmpty(); }, 30000)) << "the trip never logged";
        sim.setTripStatus(0);
        sim.setAlarmStatus(0x02);  // overload 1
        ASSERT_TRUE(testsupport::waitUntil([&] { return dl.AktDatenVal().Status_Val.Ueberl1; }, 30000)) << "the overload never shown";
        ASSERT_TRUE(testsupport::waitUntil([&] { return !log.firstRowWith(overloadColumn).isEmpty(); }, 30000))
            << "the overload never logged";
        EXPECT_FALSE(dl.AktDatenVal().Status_Val.bIr);
        if (c.block9)
            EXPECT_EQ(dl.AktDaten().Datum, QStringLiteral("0000-00-00"));
        else
            EXPECT_TRUE(dl.AktDaten().Uhrzeit.startsWith(QStringLiteral("0:"))) << dl.AktDaten().Uhrzeit.toStdString();
        window->currentProtocol()->CurrentProtocolDeactivate();
        window->eventProtocol()->EventProtocolDeactivate();
        disconnectUnit();
    }
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.messages()[0].text.toStdString() : std::string());
}

// Unit D with I2t on trips by Isd while the event log runs: the data layer reports that trip as
// an I2t trip, and the log's line for it still names the trip and its Isd release, as the pages do.
TEST_F(EndToEnd, ATripByIsdWithI2tOnIsInTheEventLog)
{
    CDataLayer& dl = *window->dataLayer();
    sim.setIdentification(0xD0D0, 0x04, 0x02, 0x49, 0x00, 0x00);
    sim.setSettings({8, 1, 2, 0, 0, 0, 0, 1});  // I2t on
    sim.setCurrents(50, 52, 48, 0, 0);
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return online() && dl.m_bIdentificationData() && dl.AktParamVal().I2T; }, 60000));
    devicewindowtest::startLogsByHand(*window, logs);
    ASSERT_EQ(window->logEventFile().IsActive(), 1);

    EventLogColumns log;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (log = eventLogColumns()).found(); }, 60000));
    const qsizetype tripColumn = log.headings.indexOf(logText(15)), isdColumn = log.headings.indexOf(logText(22));
    ASSERT_GE(tripColumn, 0);
    ASSERT_GE(isdColumn, 0);

    sim.setTripStatus(0x02);  // tripped by Isd
    ASSERT_TRUE(testsupport::waitUntil([&] { return dl.AktDatenVal().Status_Val.bI2T; }, 60000));
    // The trip is a new event: its line follows within a few cycles.
    testsupport::waitUntil([&] { return !log.firstRowWith(tripColumn).isEmpty(); }, 20000);
    const QStringList cells = log.firstRowWith(tripColumn);
    ASSERT_FALSE(cells.isEmpty()) << "no line shows the trip: " << linesOf(logs, QStringLiteral("KyrEvents")).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(cells[isdColumn], logText(47)) << cells.join(log.separator).toStdString();
    for (const auto& m : boxes.messages())
        ADD_FAILURE() << "box: " << m.title.toStdString() << ": " << m.text.toStdString();
}

// Trip unit B reports its setting positions outside their lists: its currents show in amperes
// beside no relative value. Disconnected and connected again through a line that loses the
// identification blocks, no page shows B's amperes while the next unit is not identified: the
// currents and live-data pages show no value under "connecting".
TEST_F(EndToEnd, WhileTheNextUnitConnectsNoCurrentOfThePreviousUnitShows)
{
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    Marvent* control = window->mainControl();
    sim.setIdentification(0xB2B2, 0x02, 0x08, 0x49, 0x00, 0x00);
    sim.setSettings({20, 250, 20, 2, 4, 0, 0, 1});
    sim.setCurrents(40, 50, 60, 0, 0);
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return online() && dl.m_bIdentificationData(); }, 60000));
    for (int item : {6, 3})
        selectItem(item);
    std::array<KyrStromValControl*, 3> values{};
    std::array<KyrStromControl*, 3> bars{};
    for (int i = 0; i < 3; ++i) {
        values[i] = control->findChild<KyrStromValControl*>(QStringLiteral("ctlKyrStromVal_%1").arg(i));
        bars[i] = control->findChild<KyrStromControl*>(QStringLiteral("ctlKyrStrom_%1").arg(i));
        ASSERT_TRUE(values[i] && bars[i]);
    }
    // B's currents in amperes, no relative value.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !values[2]->absoluteText().startsWith(QLatin1Char('-')) && !bars[2]->absoluteText().startsWith(QLatin1Char('-')); },
        60000))
        << values[2]->absoluteText().toStdString();
    EXPECT_EQ(values[0]->relativeText(), QStringLiteral("--"));
    QStringList ofB;
    for (int i = 0; i < 3; ++i)
        ofB << values[i]->absoluteText() << bars[i]->absoluteText();

    menu("mnuDisconnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 2; }, 60000));
    // The next connection: the identification blocks never come through.
    sim.setCycleBlocks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    QStringList shown;
    int looks = 0;
    const auto look = [&] {
        if (dl.m_bIdentificationData())
            return;
        ++looks;
        for (int i = 0; i < 3; ++i)
            for (const QString& text : {values[i]->absoluteText(), values[i]->relativeText(), bars[i]->absoluteText()})
                if (!text.startsWith(QLatin1Char('-')))
                    shown << text;
    };
    // The cycles without them go up: the link is online, the unit not identified. Looked at while
    // the unit sends a number of them.
    const int cyclesBefore = sim.cycles();
    menu("mnuConnect");
    look();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            look();
            return frmMain().ProgramState() == 1 && sim.cycles() >= cyclesBefore + 6;
        },
        60000));
    EXPECT_GT(looks, 0);
    shown.removeDuplicates();
    EXPECT_TRUE(shown.isEmpty()) << "B's " << ofB.join(QStringLiteral(" | ")).toStdString() << "; shown: "
                                 << shown.join(QStringLiteral(" | ")).toStdString();
    menu("mnuDisconnect");
}

// A project of a type with I2t whose reported settings hold no value: the workbook export has no
// I2t switch position for it (its cell stays empty) and the trip curve's legend says "n/a" for
// I2t as for Ir, not "off"; the same project with its settings exports and shows I2t on.
TEST_F(EndToEnd, AProjectWithoutReportedSettingsHasNoI2tPositionInTheWorkbookOrTheLegend)
{
    CDataLayer& dl = *window->dataLayer();
    Marvent* control = window->mainControl();
    sim.setIdentification(0xA1A1, 0x05, 0x12, 0x49, 0x00, 0x00);
    sim.setSettings({6, 3, 2, 4, 2, 0, 0, 1});  // I2t on
    menu("mnuConnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return online() && dl.m_bIdentificationData(); }, 60000));
    ASSERT_EQ(dl.DeviceData().strBaugruppe, QStringLiteral("QP3 400A-QP"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return dl.settings().held(); }, 60000));
    selectItem(5);
    EXPECT_EQ(MarventTestPeer::Sequence::exportValues(*control).m_i2t, std::optional<bool>(true));

    ProjectFiles files([this] { return DeviceWindowObjects(window); });
    const QString withSettings = dir.filePath(QStringLiteral("unitA.xml"));
    ASSERT_TRUE(files.DatenSpeichern(withSettings));
    menu("mnuDisconnect");
    ASSERT_TRUE(testsupport::waitUntil([&] { return frmMain().ProgramState() == 2; }, 60000));

    // The same project with no value in its reported settings.
    QString text = testsupport::writtenText(withSettings);
    const int block = text.indexOf(QStringLiteral("<Parameter>"), text.indexOf(QStringLiteral("<AktuelleWerte")));
    const int end = text.indexOf(QStringLiteral("</Parameter>"), block);
    ASSERT_TRUE(block > 0 && end > block);
    QString part = text.mid(block, end - block);
    part.replace(QRegularExpression(QStringLiteral("Idx=\"[^\"]*\"")), QStringLiteral("Idx=\"255\""));
    text.replace(block, end - block, part);
    const QString withoutSettings = dir.filePath(QStringLiteral("unitA none.xml"));
    {
        QFile f(withoutSettings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xFE", 2);
        f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    const std::optional<bool> none;
    const std::pair<QString, std::optional<bool>> projects[] = {{withoutSettings, none}, {withSettings, true}, {withoutSettings, none}};
    auto* curve = control->findChild<VKennlinien*>(QStringLiteral("Kennlinien1"));
    ASSERT_NE(curve, nullptr);
    const QString na = GetResText(202, QStringLiteral("KyrIxoControl"));
    for (const auto& [file, i2t] : projects) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(files.DatenLaden(file, false));
        selectItem(4);
        selectItem(5);
        EXPECT_EQ(dl.settings().held(), i2t.has_value());
        EXPECT_EQ(MarventTestPeer::Sequence::exportValues(*control).m_i2t, i2t);
        const auto& legend = curve->slotLegend(0);
        EXPECT_EQ(legend[2].toStdString(), "Ir = ");
        EXPECT_EQ(legend[12].toStdString(), "I2t = ");
        EXPECT_EQ(legend[3] == na, !i2t.has_value()) << legend[3].toStdString();
        EXPECT_EQ(legend[13].toStdString(), (i2t ? GetResText(58, QStringLiteral("Druckvorlage")) : na).toStdString());
    }
    for (const auto& m : boxes.messages())
        ADD_FAILURE() << "box: " << m.title.toStdString() << ": " << m.text.toStdString();
}

// Units A to D in both languages: the project saved while the unit is online, opened in a fresh
// program, gives on the pages (the value rows of the live-data and trip-curve pages, the curve and
// its legend), in the print page and in the workbook the values they gave online; B's settings
// outside their lists stay not available with the positions the unit reported, and opening says
// so once. Saving the opened project again writes the file it was opened from, but for the moment
// of the save.
TEST_F(EndToEnd, AProjectSavedOnlineOpensInAFreshProgramAsItWasAndSavesAgainTheSame)
{
    struct Unit {
        const char* name;
        quint32 serial;
        quint8 transformer, type, module;
        testsupport::SimTripUnit::Settings settings;
        QString typeName;
    };
    const Unit units[] = {
        {"A", 0xA1A1, 0x05, 0x12, 0x00, {6, 3, 2, 4, 2, 0, 0, 1}, QStringLiteral("QP3 400A-QP")},
        {"B", 0xB2B2, 0x02, 0x08, 0x00, {20, 250, 20, 2, 4, 0, 0, 1}, QStringLiteral("QK2 160A-QK")},
        {"C", 0xC3C3, 0x08, 0x55, 0x11, {6, 3, 2, 4, 2, 1, 1, 0}, QStringLiteral("QP4 800A-4-QP EF")},
        {"D", 0xD0D0, 0x04, 0x02, 0x00, {8, 1, 2, 0, 0, 0, 0, 1}, QStringLiteral("QJ3 250A-QJ")},
    };
    struct Shown {
        QStringList rows;
        QStringList legend;
        bool curve = false;
        BreakerExportValues workbook;
        QString page;
    };
    const auto workbookText = [](const BreakerExportValues& x) {
        const auto v = [](const auto& o) { return o ? QString::number(double(*o)) : QStringLiteral("none"); };
        return QStringLiteral("%1 %2 %3 %4 %5 In %6 Ir %7 Isd %8 Ii %9 tr %10 tsd %11 I2t %12")
            .arg(x.m_bg)
            .arg(x.m_typ, QString::number(x.m_polzahl), x.m_norm, x.m_nam)
            .arg(x.m_inenn)
            .arg(v(x.m_ir), v(x.m_isd), v(x.m_ii), v(x.m_tr), v(x.m_tsd), v(x.m_i2t));
    };
    // What the pages, the print page of `file` and the workbook show now.
    const auto shown = [&](ProjectFiles& files, const QString& file) {
        Shown s;
        Marvent* control = window->mainControl();
        for (int item : {4, 5, 6, 3}) {
            selectItem(item);
            testsupport::spin(20);
        }
        for (int row : {0, 1, 2, 3, 4, 5, 6, 16, 17, 18, 19, 20, 21, 22}) {
            QWidget* w = control->findChild<QWidget*>(QStringLiteral("ctlParam_%1").arg(row));
            QLineEdit* e = w ? w->findChild<QLineEdit*>(QStringLiteral("txtParamVal")) : nullptr;
            s.rows << QStringLiteral("%1: %2").arg(row).arg(e && w->isVisibleTo(control) ? e->text() : QStringLiteral("-"));
        }
        auto* curve = control->findChild<VKennlinien*>(QStringLiteral("Kennlinien1"));
        if (curve) {
            s.legend = QStringList(curve->slotLegend(0).begin(), curve->slotLegend(0).end());
            s.curve = curve->slotCurveShown(0);
        }
        s.workbook = MarventTestPeer::Sequence::exportValues(*control);
        EXPECT_TRUE(files.Create_HTMLPage(file));
        s.page = testsupport::writtenText(PrintPageName(file));
        // The heading names the moment of the save.
        const qsizetype at = s.page.indexOf(QStringLiteral("<p>"));
        if (at >= 0)
            s.page.remove(at, s.page.indexOf(QStringLiteral("</p>"), at) - at);
        return s;
    };
    // The project file without the line of its root, which names the moment of the save.
    const auto withoutSaveTime = [](const QString& file) {
        QStringList lines = testsupport::writtenText(file).split(QStringLiteral("\r\n"));
        if (lines.size() > 2)
            lines.removeAt(2);
        return lines;
    };

    for (int language : {1, 2}) {
        for (const Unit& u : units) {
            SCOPED_TRACE(QStringLiteral("unit %1, language %2").arg(QLatin1String(u.name)).arg(language).toStdString());
            ASSERT_NO_FATAL_FAILURE(restartProgram());
            frame->mnuLanguages_Click(language);
            sim.setIdentification(u.serial, u.transformer, u.type, 0x49, u.module, u.module ? 0x49 : 0x00);
            sim.setSettings(u.settings);
            sim.setSwitches(u.settings);
            sim.setCurrents(50, 52, 48, u.module ? 20 : 0, u.module ? 5 : 0);
            ASSERT_NO_FATAL_FAILURE(connectToType(u.typeName));
            CDataLayer* dl = window->dataLayer();
            ASSERT_TRUE(testsupport::waitUntil([&] { return dl->settings().held() && dl->AktDatenVal().IEff1abs > 0.f; }, 60000));
            const QString saved = dir.filePath(QStringLiteral("unit %1 %2.xml").arg(QLatin1String(u.name)).arg(language));
            const QString again = dir.filePath(QStringLiteral("unit %1 %2 again.xml").arg(QLatin1String(u.name)).arg(language));
            Shown online;
            {
                ProjectFiles files([this] { return DeviceWindowObjects(window); });
                ASSERT_TRUE(files.DatenSpeichern(saved));
                online = shown(files, saved);
            }
            ASSERT_NO_FATAL_FAILURE(disconnectUnit());

            ASSERT_NO_FATAL_FAILURE(restartProgram());
            frame->mnuLanguages_Click(language);
            boxes.clear();
            ProjectFiles files([this] { return DeviceWindowObjects(window); });
            ASSERT_TRUE(files.DatenLaden(saved, false));
            ASSERT_TRUE(files.DatenSpeichern(again));
            const Shown opened = shown(files, again);
            EXPECT_EQ(opened.rows.join(QStringLiteral(" | ")).toStdString(), online.rows.join(QStringLiteral(" | ")).toStdString());
            EXPECT_EQ(opened.legend.join(QLatin1Char('|')).toStdString(), online.legend.join(QLatin1Char('|')).toStdString());
            EXPECT_EQ(opened.curve, online.curve);
            EXPECT_EQ(workbookText(opened.workbook).toStdString(), workbookText(online.workbook).toStdString());
            EXPECT_EQ(firstDifference(opened.page.split(QLatin1Char('\n')), online.page.split(QLatin1Char('\n'))), std::string())
                << "print page";
            EXPECT_EQ(firstDifference(withoutSaveTime(again), withoutSaveTime(saved)), std::string()) << "project file";
            // Unit B's reported positions outside its lists are told on opening, as they are when
            // B reports them; nothing else is.
            const bool outside = QLatin1String(u.name) == QLatin1String("B");
            int told = 0;
            for (const auto& m : boxes.messages()) {
                if (outside && m.text.contains(QStringLiteral("Ir: 20, Ii: 250, Tr: 20")))
                    ++told;
                else
                    ADD_FAILURE() << "box: " << m.title.toStdString() << ": " << m.text.toStdString();
            }
            EXPECT_EQ(told, outside ? 1 : 0);
        }
    }
}

// Text typed on the comment page of unit A and not applied is never left out without a word: a
// Save As, a print and the trend print ask whether to apply it first. Cancel does nothing, No
// prints without it and keeps it on the page, Yes applies it and saves it. Typed again and not
// applied, it goes when unit B connects: B's comment page shows the record.
TEST_F(EndToEnd, TypedCommentTextIsAppliedOrLeftOutAsTheUserSaysAndNeverShownForAnotherUnit)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    clockOutsideHeaderMinutes();
    CDataLayer& dl = *window->dataLayer();
    Marvent* control = window->mainControl();
    auto* designation = control->findChild<QLineEdit*>(QStringLiteral("txtBezeichn"));
    auto* plant = control->findChild<QLineEdit*>(QStringLiteral("txtKennz"));
    ASSERT_TRUE(designation && plant);
    sim.setIdentification(0xA1A1, 0x05, 0x12, 0x49, 0x00, 0x00);
    sim.setSettings({6, 3, 2, 4, 2, 0, 0, 1});
    connectToType(QStringLiteral("QP3 400A-QP"));
    const auto showComment = [&] {
        for (int item = 0; item < 12 && !plant->isVisibleTo(control); ++item) {
            selectItem(item);
            testsupport::spin(20);
        }
        ASSERT_TRUE(plant->isVisibleTo(control));
    };
    const auto type = [&](QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    ASSERT_NO_FATAL_FAILURE(showComment());
    type(designation, QStringLiteral("Feeder 7"));
    type(plant, QStringLiteral("=A1-Q5"));
    const QString question = GetResText(11200, QStringLiteral("KyrIxoControl"));
    ASSERT_FALSE(question.isEmpty());
    const auto asked = [&] {
        const bool once = boxes.count() == 1 && boxes.messages()[0].text == question;
        boxes.clear();
        return once;
    };
    const auto typedKept = [&] {
        return designation->text() == QLatin1String("Feeder 7") && plant->text() == QLatin1String("=A1-Q5")
               && dl.Comments().Anlagenkennzeichen.isEmpty();
    };

    // Cancel: no file (a file dialog, were it shown, would be answered).
    const QString file = dir.filePath(QStringLiteral("commented.xml"));
    const QString cancelled = dir.filePath(QStringLiteral("cancelled.xml"));
    boxes.answer(vb::vbCancel);
    QPointer<QTimer> unanswered = answerFileDialog(cancelled);
    menu("mnuSaveAs");
    testsupport::spin(200);
    delete unanswered.data();
    EXPECT_TRUE(asked());
    EXPECT_FALSE(QFile::exists(cancelled));
    EXPECT_TRUE(typedKept());

    // No: printed without it, and it stays typed.
    const QString printed = dir.filePath(QStringLiteral("page.pdf"));
    printstep::setDialogs({.print = [&](QPrinter& printer, const printsystem::Known&, printstep::Choice&) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    }, .preview = {}, .sending = {}});
    boxes.answer(vb::vbNo);
    menu("mnuPrint");
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFileInfo(printed).size() > 0; }, 60000));
    testsupport::spin(200);
    EXPECT_TRUE(asked());
    EXPECT_FALSE(pdfText(printed).contains(QStringLiteral("=A1-Q5")));
    EXPECT_TRUE(typedKept());

    // The trend print asks too; Cancel prints nothing.
    selectItem(7);
    const QString trends = trendPrintsToPdf();
    auto* start = control->findChild<QPushButton*>(QStringLiteral("btnActivate"));
    auto* stop = control->findChild<QPushButton*>(QStringLiteral("btnStop"));
    auto* print = control->findChild<QPushButton*>(QStringLiteral("btnPrintTrends"));
    auto* chart = control->findChild<Trend*>(QStringLiteral("Trend1"));
    ASSERT_TRUE(start && stop && print && chart);
    start->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return chart->PointCount(0) >= 2; }, 60000));
    stop->click();
    boxes.answer(vb::vbCancel);
    print->click();
    EXPECT_TRUE(asked());
    EXPECT_FALSE(QFile::exists(trends));

    // Yes: applied, then saved with it.
    boxes.answer(vb::vbYes);
    answerFileDialog(file);
    menu("mnuSaveAs");
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFile::exists(file); }, 10000));
    EXPECT_TRUE(asked());
    EXPECT_EQ(dl.Comments().Anlagenkennzeichen, QStringLiteral("=A1-Q5"));
    const QString saved = testsupport::writtenText(file);
    EXPECT_TRUE(saved.contains(QStringLiteral("Anlagenkennzeichen=\"=A1-Q5\""))) << saved.left(2000).toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("Bezeichnung=\"Feeder 7\"")));

    // Typed again for A, not applied; unit B connects: B's page shows the record.
    ASSERT_NO_FATAL_FAILURE(showComment());
    type(plant, QStringLiteral("=B2"));
    disconnectUnit();
    sim.setIdentification(0xB2B2, 0x02, 0x08, 0x49, 0x00, 0x00);
    sim.setSettings({20, 250, 2, 250, 4, 0, 0, 1});
    connectToType(QStringLiteral("QK2 160A-QK"));
    testsupport::spin(300);
    ASSERT_NO_FATAL_FAILURE(showComment());
    EXPECT_EQ(plant->text(), QStringLiteral("=A1-Q5"));
    EXPECT_EQ(designation->text(), QStringLiteral("Feeder 7"));
    boxes.clear();
    const QString again = dir.filePath(QStringLiteral("unit B.xml"));
    answerFileDialog(again);
    menu("mnuSaveAs");
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFile::exists(again); }, 10000));
    for (const auto& m : boxes.messages())
        ADD_FAILURE() << "box: " << m.text.toStdString();
}
