// The whole program's print dialog comes back after a question with what the user chose: the PDF
// file, the name typed, the copies and the focus, whatever the print server's answer brings before,
// during or after the question, on each of the program's four prints (File → Print, the print
// preview's print button, the trip curve's and the trend page's Print). Each case runs the program
// in a child process of its own against the test's print server (the print system's state is the
// process's), connected to the simulated trip unit on a pseudo-terminal.

#include "app/device_window/frmdialog.h"
#include "app/device_window/tests/quietstart.h"
#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/frame/frmmain.h"
#include "app/frame/programfolder.h"
#include "app/programstart.h"
#include "breaker_data/cdatalayer.h"
#include "main_control/marvent.h"
#include "main_control/tests/fakes.h"
#include "platform/printsystem.h"
#include "platform/registry.h"
#include "platform/serialport.h"
#include "testsupport/boundedchild.h"
#include "testsupport/eventloop.h"
#include "testsupport/fakeprintserver.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/simtripunit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int kChoicePort = 9;

// Where the printers arrive, as the user sees it.
enum class Arrival {
    Before,  // a server that answers at once: known before the dialog opens (and again meanwhile)
    During,  // a slow server: the answer arrives while the question is open
    After,   // a slow server: the question answered at once, the answer arrives later
};

// One of the program's prints, started as the user starts it; it returns once the print ended.
enum class PrintPath { FilePrint, PreviewButton, TripCurve, Trends };

const char* nameOf(PrintPath path)
{
    switch (path) {
    case PrintPath::FilePrint: return "FilePrint";
    case PrintPath::PreviewButton: return "PreviewPrintButton";
    case PrintPath::TripCurve: return "TripCurvePrint";
    case PrintPath::Trends: return "TrendPrint";
    }
    return "?";
}

// What the dialog showed when it came back, and what the print did.
struct Seen {
    int dialogs = 0;        // print dialogs shown
    int questions = 0;      // questions to replace the file
    QString printer = QStringLiteral("?");  // the entry chosen in the dialog that came back ("": the PDF file)
    QString file;           // the name in its file field
    bool fileEnabled = false;
    int copies = 0;
    bool focusInFile = false;
    QStringList boxes;      // every other box
};

// The program's print dialog as the user drives it: the first time the PDF file is chosen, the
// name of an existing file typed and 3 copies set, then Enter; the question to replace the file
// is answered No (while it is open, the test waits for the printers where they arrive during
// it). The dialog that comes back is looked at once the printers have arrived (and every
// question put is answered), and Enter is pressed there as well: with the PDF file still chosen
// the question comes again, No again, and the third dialog is cancelled.
class Driver {
public:
    // `answers`: the answers with printers that arrived since the program started.
    Driver(Arrival arrival, QString existing, const int& answers)
        : m_arrival(arrival), m_existing(std::move(existing)), m_answers(answers)
    {
        m_boxes.whileShown([this](const testsupport::RecordedMessage& box) {
            if (!box.text.contains(QStringLiteral("exists already"))) {
                m_seen.boxes << box.text;
                return;
            }
            ++m_seen.questions;
            if (m_arrival == Arrival::During && m_seen.questions == 1)
                testsupport::waitUntil([] { return printsystem::known().answer == printsystem::Answer::Printers; });
        });
        for (int i = 0; i < 8; ++i)
            m_boxes.answer(vb::vbNo);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
        m_poll.start(20);
    }
    const Seen& seen() const { return m_seen; }

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal)) {
            // The preview: its print button once, then it is closed.
            if (m_previewPrinted) {
                preview->reject();
                return;
            }
            m_previewPrinted = true;
            const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
            for (QAction* action : preview->findChildren<QAction*>())
                if (action->text() == printText) {
                    // From the event loop: this poll does not fire again until it returns.
                    QTimer::singleShot(0, action, &QAction::trigger);
                    return;
                }
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(modal);
        auto* printers = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
        auto* file = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("file")) : nullptr;
        auto* copies = dialog ? dialog->findChild<QSpinBox*>() : nullptr;
        if (!printers || !file || !copies || dialog == m_handled)
            return;
        // The user acts once the dialog has the keyboard.
        if (QApplication::activeWindow() != dialog) {
            dialog->activateWindow();
            return;
        }
        m_handled = dialog;
        ++m_seen.dialogs;
        if (m_seen.dialogs == 1) {
            // The PDF file (the last entry), the name, the copies; Enter in the name.
            printers->setFocus(Qt::TabFocusReason);
            QTest::keyClick(printers, Qt::Key_End);
            copies->setFocus(Qt::TabFocusReason);
            copies->selectAll();
            QTest::keyClicks(copies, QStringLiteral("3"));
            file->setFocus(Qt::MouseFocusReason);
            file->selectAll();
            QTest::keyClicks(file, m_existing);
            QTest::keyClick(file, Qt::Key_Return);
            return;
        }
        if (m_seen.dialogs == 2) {
            // Once the printers are shown and every question put is answered.
            testsupport::waitUntil([&] { return printers->count() > 1; });
            testsupport::waitUntil([&] { return m_answers >= printsystem::questionCount(); }, 20000);
            testsupport::spin(100);
            m_seen.printer = printers->currentData().toString();
            m_seen.file = file->text();
            m_seen.fileEnabled = file->isEnabled();
            m_seen.copies = copies->value();
            m_seen.focusInFile = dialog->focusWidget() == file;
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
            return;
        }
        dialog->reject();
    }

    Arrival m_arrival;
    QString m_existing;
    Seen m_seen;
    const int& m_answers;
    bool m_previewPrinted = false;
    QPointer<QDialog> m_handled;
    QTimer m_poll;
    testsupport::MessageRecorder m_boxes;
};

class PrintChoice : public ::testing::TestWithParam<PrintPath> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        devicewindowtest::ranBeforeSettings(dir.path());
    }
    void TearDown() override
    {
        setProgramFolder(QString());
        frmMain() = FrameState();
        RegistryStore::instance().sync();
    }

    // The program started in breaker mode, connected to the simulated unit, then the print of
    // `path` started with the driver at the dialog. The child's status: 0 when the dialog came
    // back as the user left it.
    int printInChild(PrintPath path, Arrival arrival, const QString& existing)
    {
        // Every answer with printers, counted from the start (the dialog waits for the last one).
        int answers = 0;
        QObject counting;
        printsystem::watch(&counting, [&answers] {
            if (printsystem::known().answer == printsystem::Answer::Printers)
                ++answers;
        });
        testsupport::SimTripUnit sim;
        sim.setIdentification(0x123456, 0x02, 0x08, 0x49, 0x00, 0x00);
        sim.setSettings({8, 1, 2, 3, 4, 0, 0, 1});
        sim.setCurrents(50, 52, 48, 0, 0);
        sim.start();
        const QString port = dir.filePath(QStringLiteral("ttyKyr"));
        QFile::remove(port);
        if (!QFile::link(sim.devicePath(), port))
            return 90;
        PortTable::instance().setPath(kChoicePort, port);
        auto program = std::make_unique<KestavoProgram>(devicewindowtest::quietStart(dir.filePath(QStringLiteral("lock")), 1));
        if (!program->Main())
            return 91;
        auto* window = dynamic_cast<frmDialog*>(program->frame()->deviceWindow());
        if (!window)
            return 92;
        testsupport::spin(50);
        frmMain().setComPort(kChoicePort);
        program->frame()->item(QStringLiteral("mnuConnect"))->trigger();
        CDataLayer& dl = *window->dataLayer();
        if (!testsupport::waitUntil([&] { return frmMain().ProgramState() == 1 && dl.AktDaten().DatenVorhanden && dl.m_bIdentificationData(); }))
            return 93;
        Marvent* control = window->mainControl();
        // The page of the trip curve (item 5) or of the trends (item 7) shown.
        const auto showPage = [&](int item) {
            auto* tree = control->findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
            QTreeWidgetItemIterator it(tree);
            for (int i = 0; i < item && *it; ++i)
                ++it;
            tree->setCurrentItem(*it);
        };
        if (path == PrintPath::TripCurve) {
            showPage(5);
            if (!control->findChild<QPushButton*>(QStringLiteral("btnPrintKennl")))
                return 97;
        }
        if (path == PrintPath::Trends) {
            // A recording started and stopped: its Print is on.
            showPage(7);
            auto* start = control->findChild<QPushButton*>(QStringLiteral("btnActivate"));
            auto* stop = control->findChild<QPushButton*>(QStringLiteral("btnStop"));
            if (!start || !stop || !start->isEnabled())
                return 94;
            start->click();
            if (!testsupport::waitUntil([&] { return stop->isEnabled() && control->findChild<QPushButton*>(QStringLiteral("btnPrintTrends"))->isEnabled(); }))
                return 95;
            stop->click();
        }
        if (arrival == Arrival::Before
            && !testsupport::waitUntil([] { return printsystem::known().answer == printsystem::Answer::Printers; }))
            return 96;
        Driver driver(arrival, existing, answers);
        switch (path) {
        case PrintPath::FilePrint: program->frame()->item(QStringLiteral("mnuPrint"))->trigger(); break;
        case PrintPath::PreviewButton: program->frame()->item(QStringLiteral("mnuPrintPreview"))->trigger(); break;
        case PrintPath::TripCurve: control->findChild<QPushButton*>(QStringLiteral("btnPrintKennl"))->click(); break;
        case PrintPath::Trends: control->findChild<QPushButton*>(QStringLiteral("btnPrintTrends"))->click(); break;
        }
        // Each print runs to its end within the call that starts it (File → Print and its preview
        // load the page first).
        testsupport::spin(200);
        const Seen& seen = driver.seen();
        std::fprintf(stderr,
                     "%s: %d dialogs, %d questions; came back with printer '%s', file '%s' (enabled %d), %d copies, focus "
                     "in the file %d; other boxes: %s\n",
                     nameOf(path), seen.dialogs, seen.questions, qPrintable(seen.printer), qPrintable(seen.file),
                     seen.fileEnabled, seen.copies, seen.focusInFile, qPrintable(seen.boxes.join(QStringLiteral(" | "))));
        window->Disconnect();
        if (seen.dialogs < 2 || seen.questions < 1)
            return 1;
        if (!seen.printer.isEmpty() || !seen.fileEnabled)
            return 2;  // the PDF file no longer chosen
        if (seen.file != existing)
            return 3;
        if (seen.copies != 3)
            return 4;
        if (!seen.focusInFile)
            return 5;
        if (seen.dialogs != 3 || seen.questions != 2)
            return 6;  // Enter in the dialog that came back did not ask again
        return seen.boxes.isEmpty() ? 0 : 7;
    }

    QTemporaryDir dir;
};

} // namespace

// "No" to the question to replace the file brings the dialog back as the user left it: the PDF
// file chosen, the name typed, 3 copies, the focus in the name, and Enter there asks again; the
// printer never gets the print, the file stays as it was. (The dialog came back with the default
// printer chosen and the name greyed, and Enter printed on paper.)
TEST_P(PrintChoice, NoToTheQuestionKeepsThePdfFileNameCopiesAndFocus)
{
    struct Case {
        const char* what;
        Arrival arrival;
        int delayMs;
    };
    const Case cases[] = {
        {"a server that answers at once", Arrival::Before, 0},
        {"printers arriving during the question", Arrival::During, 1500},
        {"printers arriving after the question", Arrival::After, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::FakePrintServer server({.delayMs = c.delayMs, .answered = -1}, {QStringLiteral("Office"), QStringLiteral("Lab")});
        ASSERT_FALSE(server.address().isEmpty());
        const QString existing = dir.filePath(QStringLiteral("exists.pdf"));
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write("earlier file"), 12);
        old.close();
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(2048, 110, [&] {
            ::setenv("CUPS_SERVER", server.address().constData(), 1);
            return printInChild(GetParam(), c.arrival, existing);
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: out of time), status " << end.code;
        EXPECT_EQ(server.documents(), 0);
        QFile kept(existing);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "earlier file");
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("exists_2.pdf"))));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPrint, PrintChoice,
                         ::testing::Values(PrintPath::FilePrint, PrintPath::PreviewButton, PrintPath::TripCurve, PrintPath::Trends),
                         [](const ::testing::TestParamInfo<PrintPath>& info) { return std::string(nameOf(info.param)); });
