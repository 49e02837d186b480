// What the user sees and sends must be true: the whole program offscreen in Ixo mode uploads a
// device's record, the user looks around (pages, languages, the type selection without taking a
// type over, a project saved and opened again), and the download sends back exactly what was
// uploaded, apart from the clock every download sets. With one edit in between, only the edited
// setting changes. Against the simulated device on a pseudo-terminal and in demo mode. A second
// device uploaded after the first (with or without a breaker type taken over for the first) is
// sent back what it held in the same way: nothing chosen for the first reaches the second.
//
// The sequences are drawn from seeded generators; every sequence that once failed stays below as
// a fixed case, written in the same short script the generator prints on a failure:
//   P<n>  select the n-th entry of the page tree (modulo the entries)
//   L<n>  choose language n (modulo the languages) from the frame's menu
//   T<n>  browse the type selection with seed n: filters, reset, list entries, never "Set"
//   S     save the project under a new name, then open it again
//   E<n>  edit n of the edit table (at most one per script)
//   Y<n>  take over type n of the type list (modulo the types; never the no-type entry)
// A run with two devices prints as the first device's script, " | ", the second's.

#include "main_control/tests/fakes.h"
#include "app/device_window/tests/quietstart.h"
#include "app/device_window/frmdialog.h"
#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/frame/frmmain.h"
#include "app/frame/programfolder.h"
#include "app/project/demodatafile.h"
#include "app/project/projectfiles.h"
#include "app/programstart.h"
#include "ixo/clocktimer.h"
#include "ixo/datalayerixo.h"
#include "main_control/marvent.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/serialport.h"
#include "platform/vb.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"
#include "testsupport/simixo.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

constexpr int kPort2 = 11;
constexpr int kWaitMs = 60000;
using Data = testsupport::SimIxo::Data;
using Rows = std::array<Data, 16>;

// A device of firmware 1.3.0 whose breaker settings are not defined (Ir 15, the other six 9: the
// breaker's own switches act), with password 1234, serial number 0x123456, outputs and display
// lines that the database knows.
Rows deviceRows()
{
    Rows r{};
    r[0] = {2, 88, 1, 0};
    r[1] = {0, 1, 0, 0};
    r[2] = {0x04, 0xD2, 0, 0};  // 1234
    r[3] = {15, 9, 9, 9};       // IR II TR ISD
    r[4] = {9, 9, 9, 0};        // TSD IDN TVDN ParamByte
    r[5] = {0, 20, 0, 0};
    r[6] = {0, 0, 30, 45};
    r[7] = {11, 25, 3, 26};
    r[8] = {0, 0x12, 0x34, 0x56};
    r[9] = {1, 2, 3, 4};
    r[10] = {5, 6, 1, 2};
    r[11] = {3, 4, 5, 6};
    return r;
}

// A second device of firmware 1.3.0 whose settings differ from the first one's: Ir and tr not
// defined, an earth-fault setting (Idn 2, tvdn 3), another serial number, language, display mode,
// changeover time and display lines.
Rows secondDeviceRows()
{
    Rows r = deviceRows();
    r[0] = {2, 88, 2, 1};
    r[1] = {0, 0, 0, 0};
    r[3] = {15, 4, 9, 9};  // IR II TR ISD
    r[4] = {9, 2, 3, 0};   // TSD IDN TVDN ParamByte
    r[5] = {0, 35, 0, 0};
    r[8] = {0, 0x0A, 0x0B, 0x0C};
    r[10] = {5, 6, 3, 4};
    r[11] = {1, 2, 5, 6};
    return r;
}

// The rows every download rewrites: the device clock.
bool isClockRow(int r)
{
    return r == 6 || r == 7;
}

enum class Step { Page, Language, Types, SaveOpen, Edit, TakeType };
struct Action {
    Step step;
    int arg = 0;
};
using Script = std::vector<Action>;

QString describe(const Script& s)
{
    QStringList parts;
    for (const Action& a : s) {
        switch (a.step) {
        case Step::Page: parts << QStringLiteral("P%1").arg(a.arg); break;
        case Step::Language: parts << QStringLiteral("L%1").arg(a.arg); break;
        case Step::Types: parts << QStringLiteral("T%1").arg(a.arg); break;
        case Step::SaveOpen: parts << QStringLiteral("S"); break;
        case Step::Edit: parts << QStringLiteral("E%1").arg(a.arg); break;
        case Step::TakeType: parts << QStringLiteral("Y%1").arg(a.arg); break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

Script parse(const char* text)
{
    Script s;
    for (const QString& part : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int arg = part.mid(1).toInt();
        switch (part[0].toLatin1()) {
        case 'P': s.push_back({Step::Page, arg}); break;
        case 'L': s.push_back({Step::Language, arg}); break;
        case 'T': s.push_back({Step::Types, arg}); break;
        case 'S': s.push_back({Step::SaveOpen}); break;
        case 'E': s.push_back({Step::Edit, arg}); break;
        case 'Y': s.push_back({Step::TakeType, arg}); break;
        default: ADD_FAILURE() << "unknown step " << part.toStdString();
        }
    }
    return s;
}

// A sequence of looking around without an edit; with edit >= 0 that edit sits somewhere in it.
Script randomScript(std::mt19937& rng, int edit)
{
    std::uniform_int_distribution<int> length(1, 7), kind(0, 9), arg(0, 99);
    Script s;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        const int k = kind(rng);
        if (k < 3)
            s.push_back({Step::Page, arg(rng)});
        else if (k < 6)
            s.push_back({Step::Language, arg(rng)});
        else if (k < 8)
            s.push_back({Step::Types, arg(rng)});
        else
            s.push_back({Step::SaveOpen});
    }
    if (edit >= 0) {
        std::uniform_int_distribution<int> at(0, n);
        s.insert(s.begin() + at(rng), Action{Step::Edit, edit});
    }
    return s;
}

class IxoRoundTrip : public ::testing::Test {
protected:
    // The whole program in Ixo mode, fresh: a new session for every script.
    void start(bool demo)
    {
        m_demo = demo;
        m_password = 1234;
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        RegistryStore::instance().setFiles(path("c.ini"), path("u.ini"), path("m.ini"));
        maincontroltest::setExportConfiguration({QStringLiteral("Software\\Kestavo\\Kestavo")});
        frmMain() = FrameState();
        setProgramFolder(QStringLiteral(KESTAVO_SOURCE_DATA_DIR));
        project::setDemoDataWriteFolder(path("userdata"));
        WriteRegString(HKEY_CURRENT_USER_IDX, QStringLiteral("Software\\Kestavo\\Kestavo"), QStringLiteral("Demomode"),
                       demo ? QStringLiteral("true") : QStringLiteral("false"));
        if (demo) {
            m_clock = std::make_unique<ManualClock>();
            m_previousClock = Clock::install(m_clock.get());
        } else {
            m_sim = std::make_unique<testsupport::SimIxo>();
            m_sim->setVersions(2, 88);
            const Rows rows = deviceRows();
            for (int r = 0; r < 16; ++r)
                m_sim->setRow(r, rows[r]);
            PortTable::instance().setPath(kPort2, m_sim->devicePath());
        }

        m_program = std::make_unique<KestavoProgram>(devicewindowtest::quietStart(path("lock"), 2));
        ASSERT_TRUE(m_program->Main());
        m_frame = m_program->frame();
        m_window = dynamic_cast<frmDialog*>(m_frame->deviceWindow());
        ASSERT_NE(m_window, nullptr);
        ASSERT_EQ(m_window->dataLayerIxo()->DemoMode(), demo);
        testsupport::spin(20);
        frmMain().setComPort2(kPort2);
        ASSERT_EQ(m_boxes.count(), 0) << m_boxes.messages()[0].text.toStdString();
    }

    void stop()
    {
        m_program.reset();
        m_frame = nullptr;
        m_window = nullptr;
        m_sim.reset();
        m_second.reset();
        if (m_clock) {
            Clock::install(m_previousClock);
            m_clock.reset();
        }
        project::setDemoDataWriteFolder(QString());
        setProgramFolder(QString());
        frmMain() = FrameState();
        RegistryStore::instance().sync();
        m_dir.reset();
        m_boxes.clear();
    }

    void TearDown() override
    {
        if (m_program)
            stop();
    }

    QString path(const char* name) const { return m_dir->filePath(QLatin1String(name)); }
    Marvent* control() const { return m_window->mainControl(); }
    CDataLayerIxo* layer() const { return m_window->dataLayerIxo(); }

    template <typename T>
    T* child(const QString& name) const
    {
        T* w = control()->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // Demo mode: steps the program clock and lets the data layer's timers fire.
    void advance(int ms)
    {
        m_clock->advance(ms);
        layer()->rcvTimer().processDue();
        layer()->WaitTimer().processDue();
        QCoreApplication::processEvents();
    }

    // The device window's result box of an upload (306) or a download (307), and nothing worse.
    void expectResult(int text)
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_boxes.count() > 0 && frmMain().ProgramState() == 2; }, kWaitMs));
        // The receipt checks run 100 ms after the record arrived.
        testsupport::spin(150);
        ASSERT_EQ(m_boxes.count(), 1) << m_boxes.messages().last().text.toStdString();
        EXPECT_EQ(m_boxes.messages()[0].text, GetResText(text));
        m_boxes.clear();
    }

    void upload()
    {
        if (m_demo) {
            // The demo device is the shipped demo data file, here with a password, read from the
            // user's data folder.
            QFile shipped(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/IxoDemo.xml"));
            ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
            QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(shipped.readAll().constData() + 2),
                                              (shipped.size() - 2) / 2);
            ASSERT_TRUE(text.contains(QStringLiteral("Passwort=\"0000\"")));
            text.replace(QStringLiteral("Passwort=\"0000\""), QStringLiteral("Passwort=\"1234\""));
            ASSERT_TRUE(QDir().mkpath(path("userdata")));
            QFile own(path("userdata/IxoDemo.xml"));
            ASSERT_TRUE(own.open(QIODevice::WriteOnly));
            own.write("\xFF\xFE");
            own.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            own.close();
            QTest::mouseClick(m_window->cmdConnect(), Qt::LeftButton);
            advance(CDataLayerIxo::DemoReplyMs);
            m_uploaded = layer()->AktIxoParam();
            ASSERT_EQ(m_uploaded.Passwort, 1234);
        } else {
            QTest::mouseClick(m_window->cmdConnect(), Qt::LeftButton);
        }
        expectResult(306);
    }

    void download()
    {
        QAction* a = m_frame->item(QStringLiteral("mnuDownload"));
        ASSERT_TRUE(a && a->isEnabled());
        a->trigger();
        if (m_demo) {
            m_sent = layer()->AktIxoParam();
            for (int ms : {CDataLayerIxo::DemoShortMs, CDataLayerIxo::DemoShortMs, CDataLayerIxo::DemoReplyMs})
                advance(ms);
        }
        expectResult(307);
    }

    // --- the user's steps ---

    void visitPage(int n)
    {
        auto* tree = child<QTreeWidget>(QStringLiteral("Tree_Kyr"));
        QList<QTreeWidgetItem*> items;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (!(*it)->isHidden())
                items << *it;
        ASSERT_FALSE(items.isEmpty());
        tree->setCurrentItem(items[n % items.size()]);
    }

    void chooseLanguage(int n)
    {
        QList<QAction*> languages;
        for (int i = 1;; ++i) {
            QAction* a = m_frame->item(QStringLiteral("mnuLanguages_%1").arg(i));
            if (!a || !a->isVisible())
                break;
            languages << a;
        }
        ASSERT_GE(languages.size(), 2);
        QAction* a = languages[n % languages.size()];
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
    }

    // Filters, the filter reset and entries of the type list; the type is never taken over.
    void browseTypes(int seed)
    {
        std::mt19937 rng(seed);
        QList<QAbstractButton*> buttons;
        for (QRadioButton* b : control()->findChildren<QRadioButton*>())
            if (b->objectName().startsWith(QLatin1String("optEinsatzbereich_")) || b->objectName().startsWith(QLatin1String("optBG_"))
                || b->objectName().startsWith(QLatin1String("optNorm_")) || b->objectName().startsWith(QLatin1String("optPol_")))
                buttons << b;
        buttons << child<QPushButton>(QStringLiteral("cmdDelete"));
        ASSERT_GE(buttons.size(), 10);
        auto* list = child<QListWidget>(QStringLiteral("lstTypen"));
        const int clicks = 1 + int(rng() % 5);
        for (int i = 0; i < clicks; ++i) {
            QAbstractButton* b = buttons[int(rng() % buttons.size())];
            if (b->isEnabled())
                b->click();
            if (list->count() > 0)
                list->setCurrentRow(int(rng() % list->count()));
        }
    }

    // Takes over the n-th type of the unfiltered list (the no-type entry left out) with "Set".
    void takeType(int n)
    {
        child<QPushButton>(QStringLiteral("cmdDelete"))->click();
        auto* list = child<QListWidget>(QStringLiteral("lstTypen"));
        const QString noType = GetResText(111, QStringLiteral("KyrIxoControl"));
        QList<int> rows;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() != noType)
                rows << i;
        ASSERT_GE(rows.size(), 10);
        list->setCurrentRow(rows[n % rows.size()]);
        m_typeTaken = list->currentItem()->text();
        child<QPushButton>(QStringLiteral("cmdSetNewType"))->click();
        ASSERT_FALSE(layer()->DeviceData().strBaugruppe.isEmpty()) << m_typeTaken.toStdString();
    }

    // The type page as after a fresh start: no type chosen, none in the device record.
    void expectNoType(const char* when)
    {
        EXPECT_TRUE(layer()->DeviceData().strBaugruppe.isEmpty()) << when << ": " << m_typeTaken.toStdString();
        auto* summary = child<QListWidget>(QStringLiteral("lstSelectedType"));
        EXPECT_EQ(summary->count(), 1) << when;
        if (summary->count() > 0) {
            EXPECT_EQ(summary->item(0)->text(), GetResText(111, QStringLiteral("KyrIxoControl"))) << when;
        }
        for (int i : {0, 1, 7})
            EXPECT_FALSE(child<QLabel>(QStringLiteral("lblKyrTyp_%1").arg(i))->isVisibleTo(control())) << when << " label " << i;
    }

    void saveAndOpen()
    {
        const QString file = m_dir->filePath(QStringLiteral("project %1.xml").arg(++m_saves));
        ProjectFiles files([this] { return DeviceWindowObjects(m_window); });
        ASSERT_TRUE(files.DatenSpeichern(file));
        ASSERT_TRUE(files.DatenLaden(file, false));
        // Opening a project that holds a password says so; nothing else is to be said.
        for (const testsupport::RecordedMessage& m : m_boxes.messages())
            ASSERT_EQ(m.text, GetResText(256));
        m_boxes.clear();
    }

    // Types text into a line box as a user does, then leaves it with Enter.
    static void typeInto(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClicks(box, text);
    }

    struct Edit {
        const char* name;
        std::function<void(IxoRoundTrip&)> apply;
        // What the device's rows then hold.
        std::function<void(Rows&)> expect;
        int32_t password = 1234;  // the password the next download sends once it is made
    };
    static const std::vector<Edit>& edits();

    void run(const Script& s)
    {
        for (const Action& a : s) {
            switch (a.step) {
            case Step::Page: visitPage(a.arg); break;
            case Step::Language: chooseLanguage(a.arg); break;
            case Step::Types: browseTypes(a.arg); break;
            case Step::SaveOpen: saveAndOpen(); break;
            case Step::Edit:
                edits().at(size_t(a.arg)).apply(*this);
                m_password = edits().at(size_t(a.arg)).password;
                break;
            case Step::TakeType: takeType(a.arg); break;
            }
            if (::testing::Test::HasFatalFailure())
                return;
            expectPasswordShown(describe({a}));
            ASSERT_EQ(m_boxes.count(), 0) << describe({a}).toStdString() << ": " << m_boxes.messages()[0].text.toStdString();
        }
    }

    // The settings page shows the password the next download sends, and whether there is one.
    void expectPasswordShown(const QString& after)
    {
        const QString shown = QStringLiteral("%1").arg(m_password, 4, 10, QLatin1Char('0'));
        for (const char* name : {"txtPasswortVal_0", "txtPasswortVal_1"})
            EXPECT_EQ(child<QLineEdit>(QLatin1String(name))->text(), shown) << "after " << after.toStdString();
        EXPECT_EQ(child<QCheckBox>(QStringLiteral("chkPasswortactive"))->isChecked(), m_password > 0)
            << "after " << after.toStdString();
    }

    int editOf(const Script& s) const
    {
        for (const Action& a : s)
            if (a.step == Step::Edit)
                return a.arg;
        return -1;
    }

    // Upload, the script, download; false once one of them failed.
    bool uploadRunDownload(const Script& s)
    {
        upload();
        if (!HasFatalFailure()) {
            expectPasswordShown(QStringLiteral("the upload"));
            run(s);
        }
        if (!HasFatalFailure())
            download();
        return !HasFatalFailure();
    }

    // One session against the simulated device: upload, the script, download; the device then
    // holds what it held, apart from its clock and the edit.
    void checkDevice(const Script& s)
    {
        SCOPED_TRACE(describe(s).toStdString());
        start(false);
        if (HasFatalFailure())
            return;
        if (uploadRunDownload(s))
            expectRows(*m_sim, deviceRows(), s, "device");
        stop();
    }

    // The device's rows after a download: those it held, apart from its clock and the edit of
    // the script. A type taken over decides the breaker settings (rows 3 and 4) by itself: those
    // it lacks go out as not defined, those it fixes at their fixed position.
    void expectRows(const testsupport::SimIxo& device, Rows expected, const Script& s, const char* which)
    {
        const int e = editOf(s);
        if (e >= 0)
            edits().at(size_t(e)).expect(expected);
        const bool typeTaken = std::any_of(s.begin(), s.end(), [](const Action& a) { return a.step == Step::TakeType; });
        EXPECT_EQ(device.takeOvers(), 1) << which;
        for (int r = 0; r < 16; ++r) {
            if (isClockRow(r) || (typeTaken && (r == 3 || r == 4)))
                continue;
            EXPECT_EQ(device.row(r), expected[size_t(r)]) << which << " row " << r;
        }
    }

    // Two devices in one session: the first is uploaded, looked at (perhaps a type taken over) and
    // downloaded; then the second is uploaded, starts without the first one's type, and its
    // download sends what it held.
    void checkTwoDevices(const Script& first, const Script& second)
    {
        SCOPED_TRACE((describe(first) + QStringLiteral(" | ") + describe(second)).toStdString());
        start(false);
        if (HasFatalFailure())
            return;
        m_typeTaken.clear();
        if (uploadRunDownload(first)) {
            SCOPED_TRACE(m_typeTaken.toStdString());
            expectRows(*m_sim, deviceRows(), first, "first device");
            // The read-back of a download keeps the type it was written with.
            EXPECT_EQ(layer()->DeviceData().strBaugruppe.isEmpty(), m_typeTaken.isEmpty());
            m_second = std::make_unique<testsupport::SimIxo>();
            m_second->setVersions(2, 88);
            const Rows rows = secondDeviceRows();
            for (int r = 0; r < 16; ++r)
                m_second->setRow(r, rows[r]);
            PortTable::instance().setPath(kPort2, m_second->devicePath());
            m_password = 1234;
            upload();
            if (!HasFatalFailure()) {
                expectNoType("after the second upload");
                expectPasswordShown(QStringLiteral("the second upload"));
                run(second);
            }
            if (!HasFatalFailure())
                download();
            if (!HasFatalFailure())
                expectRows(*m_second, rows, second, "second device");
        }
        stop();
    }

    // The same in demo mode: the record the demo device takes equals the one it showed.
    void checkDemo(const Script& s, const std::function<void(Ixo_ParameterType&)>& edited = {})
    {
        SCOPED_TRACE(describe(s).toStdString());
        start(true);
        if (HasFatalFailure())
            return;
        if (uploadRunDownload(s)) {
            Ixo_ParameterType expected = m_uploaded;
            if (edited)
                edited(expected);
            Ixo_ParameterType sent = m_sent;
            for (Ixo_ParameterType* p : {&expected, &sent}) {
                p->Sekunden = p->Minuten = p->Stunden = p->Tag = p->Monat = p->Jahr = 0;
                p->Seriennr_Verlauf = p->Seriennr_Start;
            }
            // Read from the device, never written by a download.
            sent.HWVersion = expected.HWVersion;
            sent.ProfibusProfil = expected.ProfibusProfil;
            EXPECT_EQ(sent.IR, expected.IR);
            EXPECT_EQ(sent.II, expected.II);
            EXPECT_EQ(sent.ISD, expected.ISD);
            EXPECT_EQ(sent.IDN, expected.IDN);
            EXPECT_EQ(sent.TR, expected.TR);
            EXPECT_EQ(sent.TSD, expected.TSD);
            EXPECT_EQ(sent.TVDN, expected.TVDN);
            EXPECT_EQ(sent.Passwort, expected.Passwort);
            EXPECT_TRUE(sent == expected);
        }
        stop();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    testsupport::MessageRecorder m_boxes;
    std::unique_ptr<testsupport::SimIxo> m_sim;
    std::unique_ptr<testsupport::SimIxo> m_second;
    QString m_typeTaken;
    std::unique_ptr<ManualClock> m_clock;
    Clock* m_previousClock = nullptr;
    std::unique_ptr<KestavoProgram> m_program;
    frmMainWindow* m_frame = nullptr;
    frmDialog* m_window = nullptr;
    bool m_demo = false;
    int m_saves = 0;
    int32_t m_password = 1234;
    Ixo_ParameterType m_uploaded;
    Ixo_ParameterType m_sent;
};

const std::vector<IxoRoundTrip::Edit>& IxoRoundTrip::edits()
{
    static const std::vector<Edit> table{
        {"serial number 4711",
         [](IxoRoundTrip& t) {
             QLineEdit* box = t.child<QLineEdit>(QStringLiteral("txtSNVal"));
             box->selectAll();
             typeInto(box, QStringLiteral("4711"));
             QTest::keyClick(box, Qt::Key_Return);
         },
         [](Rows& r) { r[8] = {0, 0, 0x12, 0x67}; }},
        {"password 4321, typed and confirmed",
         [](IxoRoundTrip& t) {
             QLineEdit* entry = t.child<QLineEdit>(QStringLiteral("txtPasswortVal_0"));
             QLineEdit* confirm = t.child<QLineEdit>(QStringLiteral("txtPasswortVal_1"));
             entry->clear();
             typeInto(entry, QStringLiteral("4321"));
             typeInto(confirm, QStringLiteral("4321"));
             QTest::keyClick(confirm, Qt::Key_Return);
         },
         [](Rows& r) { r[2][0] = 0x10, r[2][1] = 0xE1; },
         4321},
        {"Ir to position 5",
         [](IxoRoundTrip& t) {
             auto* slider = t.child<QWidget>(QStringLiteral("ctlIxoLSIr"))->findChild<QSlider*>();
             ASSERT_NE(slider, nullptr);
             slider->setValue(slider->maximum() - 5);
         },
         [](Rows& r) { r[3][0] = 5; }},
        {"tr to position 3",
         [](IxoRoundTrip& t) {
             auto* slider = t.child<QWidget>(QStringLiteral("ctlIxoLSParam_6"))->findChild<QSlider*>();
             ASSERT_NE(slider, nullptr);
             slider->setValue(slider->maximum() - 3);
         },
         [](Rows& r) { r[3][2] = 3; }},
        {"absolute display on",
         [](IxoRoundTrip& t) { t.child<QCheckBox>(QStringLiteral("chkDarstellung"))->click(); },
         [](Rows& r) { r[0][3] = 1; }},
        {"display line 1 shows entry 7",
         [](IxoRoundTrip& t) { t.child<QComboBox>(QStringLiteral("cmbListe_0"))->setCurrentIndex(7); },
         [](Rows& r) { r[10][2] = 7; }},
    };
    return table;
}

} // namespace

// Sequences that failed once: every download limited the undefined settings, and a language
// switch lost the password (also one typed and confirmed before it, and also when a project was
// saved after the switch).
TEST_F(IxoRoundTrip, FixedCasesSendWhatWasUploaded)
{
    const char* cases[] = {
        "P1 T9",
        "L1",
        "L1 S",
        "L41 T23 P27 L51 S L5",
        "E1 L1",
        "P39 L55 T26 L39 E1 L26 L68 P6",
        "E2 L1 S",
        "P75 S P50 L51 L25 T63 S E0",
    };
    for (const char* c : cases) {
        checkDevice(parse(c));
        if (HasFatalFailure())
            return;
    }
}

TEST_F(IxoRoundTrip, LookingAroundChangesNothingOnTheDevice)
{
    std::mt19937 rng(20261214);
    for (int i = 0; i < 16; ++i) {
        checkDevice(randomScript(rng, -1));
        if (HasFailure()) {
            // The failing script is in the trace above: keep it as a fixed case.
            return;
        }
    }
}

TEST_F(IxoRoundTrip, OneEditChangesOnlyThatSetting)
{
    std::mt19937 rng(1412);
    for (int i = 0; i < 18; ++i) {
        const int edit = i % int(edits().size());
        SCOPED_TRACE(edits()[size_t(edit)].name);
        checkDevice(randomScript(rng, edit));
        if (HasFailure())
            return;
    }
}

// Two devices one after the other, with a type taken over for the first or none: the second
// device starts without a type and is sent back what it held. In the shipped database type 0 of
// the list has no earth-fault settings and fixes tr, types 35 and 44 have earth-fault settings,
// type 40 has none.
TEST_F(IxoRoundTrip, TheSecondDeviceGetsNothingOfTheFirst)
{
    const std::pair<const char*, const char*> fixed[] = {
        {"", ""},
        {"Y0", ""},
        {"Y35", "P3"},
        {"Y0 L1", "T4 S"},
        {"P5 Y40", "L1 E3"},
        {"Y44 S", "E2"},
    };
    for (const auto& [first, second] : fixed) {
        checkTwoDevices(parse(first), parse(second));
        if (HasFatalFailure())
            return;
    }
    std::mt19937 rng(4402);
    std::uniform_int_distribution<int> type(0, 99), withType(0, 2);
    for (int i = 0; i < 8; ++i) {
        Script first = randomScript(rng, -1);
        if (withType(rng) > 0)
            first.insert(first.begin() + int(rng() % (first.size() + 1)), Action{Step::TakeType, type(rng)});
        const int edit = withType(rng) == 0 ? int(rng() % edits().size()) : -1;
        checkTwoDevices(first, randomScript(rng, edit));
        if (HasFailure())
            return;
    }
}

TEST_F(IxoRoundTrip, DemoModeSendsWhatItShowed)
{
    for (const char* c : {"", "L1", "T2 L1 S", "P3 L1 L0"}) {
        checkDemo(parse(c));
        if (HasFatalFailure())
            return;
    }
    checkDemo(parse("E1 L1"), [](Ixo_ParameterType& p) { p.Passwort = 4321; });
    checkDemo(parse("E2 L1"), [](Ixo_ParameterType& p) { p.IR = 5; });
}
