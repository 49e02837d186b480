// What the user reads and types, the whole program offscreen in demo mode, both device modes,
// each language chosen from the frame's menu, on systems of several regions. Numbers and numeric
// dates take the forms of the user's region (the language's where the system has none, with ISO
// dates), names the program's language, on every page, in the simulation windows and in the
// logging panels, and a language switch keeps every value shown. Labels say what they show; typed
// text stays until it is applied.

#include "app/device_window/tests/quietstart.h"
#include "app/device_window/demosimulation.h"
#include "app/device_window/frmdialog.h"
#include "app/device_window/logwindows.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "app/frame/frmmain.h"
#include "app/frame/programfolder.h"
#include "app/project/demodatafile.h"
#include "app/project/frmsimulation.h"
#include "app/project/projectfiles.h"
#include "app/programstart.h"
#include "ixo/clocktimer.h"
#include "ixo/datalayerixo.h"
#include "main_control/marvent.h"
#include "main_control/tests/fakes.h"
#include "platform/clock.h"
#include "platform/regionalforms.h"
#include "platform/registry.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

constexpr int kBreaker = 1;
constexpr int kIxo = 2;

struct Language {
    const char* id;
    QLocale::Language language;
    QChar decimalSign;
};
constexpr Language kEnglish{"1033", QLocale::English, u'.'};
constexpr Language kGerman{"1031", QLocale::German, u','};
const Language kLanguages[] = {kEnglish, kGerman};

// A system's locale with the program's language, and what the user then reads.
struct Region {
    const char* system;
    Language language;
    QChar decimalSign;
    const char* demoClock;  // the demo device's clock, 2026-03-04 05:06:07, on the settings page
    const char* today;      // the program clock's day, 2026-12-14
};
const Region kRegions[] = {
    {"en_GB", kGerman, u'.', "05:06:07   04/03/2026", "14/12/2026"},
    {"en_US", kEnglish, u'.', "5:06:07 AM   3/4/2026", "12/14/2026"},
    {"C", kGerman, u',', "05:06:07   2026-03-04", "2026-12-14"},
    {"de_DE", kEnglish, u',', "05:06:07   04.03.2026", "14.12.2026"},
    {"de_DE", kGerman, u',', "05:06:07   04.03.2026", "14.12.2026"},
    {"C", kEnglish, u'.', "5:06:07 AM   2026-03-04", "2026-12-14"},
};
// Each entry changes the language, so that the menu selects the forms anew.

std::string nameOf(const Region& r)
{
    return std::string(r.system) + " " + r.language.id;
}

// Qt writes a narrow no-break space before AM/PM in some versions.
QString plain(QString text)
{
    text.replace(QChar(0x202f), QLatin1Char(' '));
    return text;
}

// The texts a user reads in a window: labels, boxes, the chosen entries of lists and buttons of
// the widgets shown.
QStringList shownTexts(const QWidget* root)
{
    QStringList out;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        if (const auto* l = qobject_cast<const QLabel*>(w))
            out << l->text();
        else if (const auto* e = qobject_cast<const QLineEdit*>(w))
            out << e->displayText();
        else if (const auto* c = qobject_cast<const QComboBox*>(w))
            out << c->currentText();
        else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            out << b->text();
    }
    out.removeAll(QString());
    return out;
}

// Numbers with a decimal part: one sign between digits, not part of a version, date or time.
const QRegularExpression kDecimal(QStringLiteral("(?<![\\d.,:/])\\d+([.,])\\d+(?![\\d.,:/])"));
// A time unit glued to its number.
const QRegularExpression kGluedUnit(QStringLiteral("\\b\\d+(?:[.,]\\d+)?m?s\\b"));

// What a language's pages got wrong: decimals with another sign, units without their blank.
// `decimals` counts the decimals written right, so that a check over no number says so.
QStringList numberFaults(const QStringList& texts, QChar sign, int& decimals)
{
    QStringList faults;
    for (const QString& t : texts) {
        for (auto it = kDecimal.globalMatch(t); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1) == sign)
                ++decimals;
            else
                faults << QStringLiteral("decimal sign: \"%1\" in \"%2\"").arg(m.captured(), t);
        }
        for (auto it = kGluedUnit.globalMatch(t); it.hasNext();)
            faults << QStringLiteral("unit without a blank: \"%1\" in \"%2\"").arg(it.next().captured(), t);
    }
    return faults;
}

class WhatTheUserReads : public ::testing::Test {
protected:
    // The whole program in demo mode and the given device mode, in English.
    void start(int mode)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        RegistryStore::instance().setFiles(path("c.ini"), path("u.ini"), path("m.ini"));
        maincontroltest::setExportConfiguration({QStringLiteral("Software\\Kestavo\\Kestavo")});
        frmMain() = FrameState();
        setProgramFolder(QStringLiteral(KESTAVO_SOURCE_DATA_DIR));
        project::setDemoDataWriteFolder(path("userdata"));
        WriteRegString(HKEY_CURRENT_USER_IDX, QStringLiteral("Software\\Kestavo\\Kestavo"), QStringLiteral("Demomode"),
                       QStringLiteral("true"));
        m_previousClock = Clock::install(&m_clock);
        m_program = std::make_unique<KestavoProgram>(devicewindowtest::quietStart(path("lock"), mode));
        ASSERT_TRUE(m_program->Main());
        m_frame = m_program->frame();
        m_window = dynamic_cast<frmDialog*>(m_frame->deviceWindow());
        ASSERT_NE(m_window, nullptr);
        testsupport::spin(20);
        ASSERT_EQ(m_boxes.count(), 0) << m_boxes.messages()[0].text.toStdString();
    }

    void TearDown() override
    {
        if (m_window && m_window->dataLayer() && m_window->dataLayer()->CommunicationRunning())
            m_window->Disconnect();
        m_program.reset();
        m_frame = nullptr;
        m_window = nullptr;
        Clock::install(m_previousClock);
        project::setDemoDataWriteFolder(QString());
        setProgramFolder(QString());
        frmMain() = FrameState();
        RegistryStore::instance().sync();
        regional::SetSystem(QLocale(QLocale::English, QLocale::UnitedStates));
        QLocale::setDefault(m_locale);
    }

    QString path(const char* name) const { return m_dir->filePath(QLatin1String(name)); }
    Marvent* control() const { return m_window->mainControl(); }

    template <typename T>
    T* child(const QString& name) const
    {
        T* w = control()->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // The region's system, then its language chosen from the frame's menu (a change of language,
    // which selects the forms anew).
    void choose(const Region& r)
    {
        regional::SetSystem(QLocale(QLatin1String(r.system)));
        choose(r.language);
    }

    // The language's entry of the frame's language menu.
    void choose(const Language& l)
    {
        for (int i = 1;; ++i) {
            QAction* a = m_frame->item(QStringLiteral("mnuLanguages_%1").arg(i));
            ASSERT_TRUE(a && a->isVisible()) << "no menu entry for " << l.id;
            if (frmMain().obKyrResText()->GetLanguageID(i) == QLatin1String(l.id)) {
                ASSERT_TRUE(a->isEnabled());
                a->trigger();
                return;
            }
        }
    }

    // Steps the program clock so that the Ixo data layer's demo timers fire.
    void advance(int ms)
    {
        m_clock.advance(ms);
        m_window->dataLayerIxo()->rcvTimer().processDue();
        m_window->dataLayerIxo()->WaitTimer().processDue();
        QCoreApplication::processEvents();
    }

    // Ixo mode: the demo device's record read in, its result box answered.
    void upload()
    {
        QTest::mouseClick(m_window->cmdConnect(), Qt::LeftButton);
        advance(CDataLayerIxo::DemoReplyMs);
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_boxes.count() > 0 && frmMain().ProgramState() == 2; }, 60000));
        testsupport::spin(150);
        ASSERT_EQ(m_boxes.count(), 1) << m_boxes.messages().last().text.toStdString();
        m_boxes.clear();
    }

    // Ixo mode: the first type of the first frame size taken over.
    void takeTypeOver()
    {
        for (QRadioButton* option : control()->findChildren<QRadioButton*>()) {
            if (!option->objectName().startsWith(QLatin1String("optBG_")))
                continue;
            option->click();
            auto* list = child<QListWidget>(QStringLiteral("lstTypen"));
            if (list->count() < 2)
                continue;
            list->setCurrentRow(1);
            child<QPushButton>(QStringLiteral("cmdSetNewType"))->click();
            return;
        }
        ADD_FAILURE() << "no type to take over";
    }

    // Breaker mode: connected to the simulated trip unit, its front panel open, data polled.
    void connectDemo()
    {
        m_window->Connect();
        frmSimulation* simulation = demosimulation::Find(*m_window);
        ASSERT_NE(simulation, nullptr);
        simulation->btnSimulTripUnit()->click();
        ASSERT_NE(simulation->tripUnitWindow(), nullptr);
        for (int i = 0; i < 3; ++i)
            m_window->DataPolling();
    }

    // Every page of the tree in turn; the texts each shows, with the page's name.
    QStringList textsOfEveryPage()
    {
        QStringList out;
        auto* tree = child<QTreeWidget>(QStringLiteral("Tree_Kyr"));
        QList<QTreeWidgetItem*> pages;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (!(*it)->isHidden())
                pages << *it;
        for (QTreeWidgetItem* page : pages) {
            tree->setCurrentItem(page);
            QCoreApplication::processEvents();
            for (const QString& t : shownTexts(control()))
                out << page->text(0) + QStringLiteral(": ") + t;
        }
        return out;
    }

    QString clockLine() const
    {
        auto* line = child<QLabel>(QStringLiteral("txtZeit_2"));
        // Shown on its page (which need not be the page in front).
        return line && !line->isHidden() ? line->text() : QString();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(17, 5, 9))};
    Clock* m_previousClock = nullptr;
    const QLocale m_locale;
    std::unique_ptr<KestavoProgram> m_program;
    frmMainWindow* m_frame = nullptr;
    frmDialog* m_window = nullptr;
    testsupport::MessageRecorder m_boxes;
};

// Every page writes its numbers in the user's regional form, with the values the pages got in one
// language rewritten after a switch to the other.
TEST_F(WhatTheUserReads, EveryPageWritesNumbersInTheUsersRegionalForm)
{
    for (int mode : {kBreaker, kIxo}) {
        start(mode);
        for (const Region& r : kRegions) {
            SCOPED_TRACE(std::string(mode == kBreaker ? "breaker " : "Ixo ") + nameOf(r));
            QStringList texts;
            if (mode == kBreaker) {
                // The language is chosen while the link is down.
                if (m_window->dataLayer()->CommunicationRunning())
                    m_window->Disconnect();
                choose(r);
                connectDemo();
                frmSimulation* simulation = demosimulation::Find(*m_window);
                texts << shownTexts(simulation) << shownTexts(simulation->tripUnitWindow());
            } else {
                choose(r);
                if (!m_window->dataLayerIxo()->AktIxoParam().Tag) {
                    upload();
                    takeTypeOver();
                }
            }
            texts << textsOfEveryPage();
            int decimals = 0;
            const QStringList faults = numberFaults(texts, r.decimalSign, decimals);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            EXPECT_GT(decimals, 2) << "the pages should show decimals";
            EXPECT_EQ(m_boxes.count(), 0);
        }
        TearDown();
    }
}

// The Ixo device's clock on the settings page: in the user's regional forms with a four-digit
// year (ISO where the system has no region), and still shown after a language switch.
TEST_F(WhatTheUserReads, TheIxoClockLineCannotBeMisreadAndOutlivesALanguageSwitch)
{
    start(kIxo);
    upload();
    EXPECT_EQ(plain(clockLine()), QStringLiteral("5:06:07 AM   3/4/2026"));  // a US system
    for (const Region& r : kRegions) {
        SCOPED_TRACE(nameOf(r));
        choose(r);
        EXPECT_EQ(plain(clockLine()), QLatin1String(r.demoClock));
    }
    EXPECT_EQ(m_boxes.count(), 0);
}

// The help beside the Ixo breaker parameters names the mark of a setting that is not defined as
// the sliders' scales write it.
TEST_F(WhatTheUserReads, TheBreakerParameterHelpNamesTheScalesMark)
{
    start(kIxo);
    for (const Language& l : {kGerman, kEnglish}) {
        SCOPED_TRACE(l.id);
        choose(l);
        auto* help = child<QLabel>(QStringLiteral("lblLeg_3"));
        auto* slider = child<QWidget>(QStringLiteral("ctlIxoLSParam_0"));
        ASSERT_TRUE(help && slider);
        const QString mark = help->text().section(QLatin1Char(':'), 0, 0);
        EXPECT_FALSE(mark.isEmpty());
        EXPECT_TRUE(shownTexts(slider).contains(mark)) << mark.toStdString() << " is not on the scale: "
                                                       << shownTexts(slider).join(QLatin1Char(' ')).toStdString();
    }
}

// Text typed on the comment page and not applied stays in its box over page visits, language and
// device-mode switches; applying takes it into the record; an upload or a project load brings
// another record, and the boxes show that.
TEST_F(WhatTheUserReads, TypedCommentStaysUntilAppliedOrTheRecordChanges)
{
    start(kIxo);
    upload();
    auto* tree = child<QTreeWidget>(QStringLiteral("Tree_Kyr"));
    auto page = [&](int n) {
        QTreeWidgetItemIterator it(tree);
        for (int i = 0; i < n && *it; ++i)
            ++it;
        ASSERT_NE(*it, nullptr);
        tree->setCurrentItem(*it);
        QCoreApplication::processEvents();
    };
    auto type = [&](const char* box, const QString& text) {
        auto* edit = child<QLineEdit>(QLatin1String(box));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    auto plant = [&] { return child<QLineEdit>(QStringLiteral("txtKennz"))->text(); };
    const int comment = 2;  // the tree's third entry in Ixo mode
    page(comment);
    type("txtKennz", QStringLiteral("=A1-Q5"));
    type("txtAutor", QStringLiteral("Ana"));

    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"another page and back", [&] { page(4); page(comment); }},
        {"a language switch", [&] { choose(kGerman); page(comment); }},
        {"the breaker mode and back",
         [&] {
             m_frame->item(QStringLiteral("mnuModeKyr"))->trigger();
             m_frame->item(QStringLiteral("mnuModeIxo"))->trigger();
             page(comment);
         }},
        {"the language back", [&] { choose(kEnglish); page(comment); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_EQ(plant(), QStringLiteral("=A1-Q5"));
        EXPECT_EQ(child<QLineEdit>(QStringLiteral("txtAutor"))->text(), QStringLiteral("Ana"));
        EXPECT_EQ(m_window->dataLayerIxo()->Comments().Anlagenkennzeichen, QString()) << "nothing applied yet";
    }

    child<QPushButton>(QStringLiteral("cmdApplyComment"))->click();
    EXPECT_EQ(m_window->dataLayerIxo()->Comments().Anlagenkennzeichen, QStringLiteral("=A1-Q5"));

    // Typed again, then another record arrives: the boxes show that record.
    type("txtKennz", QStringLiteral("=B2"));
    upload();
    page(comment);
    EXPECT_EQ(plant(), QStringLiteral("=A1-Q5"));
    type("txtKennz", QStringLiteral("=C3"));
    CommentTypeIxo loaded = m_window->dataLayerIxo()->Comments();
    loaded.Anlagenkennzeichen = QStringLiteral("=D4");
    m_window->dataLayerIxo()->setComments(loaded);
    emit m_window->dataLayerIxo()->OnLoadData();
    page(comment);
    EXPECT_EQ(plant(), QStringLiteral("=D4"));
    EXPECT_EQ(m_boxes.count(), 0) << m_boxes.messages()[0].text.toStdString();
}

// The simulated breaker's comment, from the demo data file, ends with demo mode: it never stands
// in a project beside a real trip unit's data. A comment the user applied stays.
TEST_F(WhatTheUserReads, TheDemoBreakersCommentEndsWithDemoMode)
{
    struct Case {
        const char* what;
        const char* applied;      // the designation the user applied in demo mode, if any
        const char* designation;  // the comment's designation once demo mode ended
    };
    const Case cases[] = {{"as the demo data file gave it", nullptr, ""}, {"applied by the user", "Pump 7", "Pump 7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(kBreaker);
        connectDemo();
        EXPECT_EQ(m_window->dataLayer()->Comments().Bezeichnung, QStringLiteral("Demo breaker"));
        if (c.applied) {
            auto* tree = child<QTreeWidget>(QStringLiteral("Tree_Kyr"));
            tree->setCurrentItem(tree->topLevelItem(0)->child(1));  // the comment page
            auto* designation = child<QLineEdit>(QStringLiteral("txtBezeichn"));
            designation->clear();
            QTest::keyClicks(designation, QString::fromUtf8(c.applied));
            child<QPushButton>(QStringLiteral("cmdApplyComment"))->click();
        }
        m_window->Disconnect();
        m_frame->item(QStringLiteral("mnuDemomode"))->trigger();
        ASSERT_FALSE(frmMain().Demomode());
        EXPECT_EQ(m_window->dataLayer()->Comments().Bezeichnung, QString::fromUtf8(c.designation));
        EXPECT_NE(child<QLineEdit>(QStringLiteral("txtBezeichn"))->text(), QStringLiteral("Demo breaker"));

        const QString file = path("after demo.xml");
        ProjectFiles files([this] { return DeviceWindowObjects(m_window); });
        ASSERT_TRUE(files.DatenSpeichern(file));
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        EXPECT_FALSE(text.contains(QStringLiteral("Demo breaker")));
        EXPECT_TRUE(text.contains(QStringLiteral("Bezeichnung=\"%1\"").arg(QString::fromUtf8(c.designation))));
        EXPECT_EQ(m_boxes.count(), 0) << m_boxes.messages()[0].text.toStdString();
        TearDown();
    }
}

// The frame's File > Save writes the project of the device mode from the objects of the window
// the program hosts, with its print page beside it.
TEST_F(WhatTheUserReads, TheFramesSaveWritesTheProjectOfTheHostedWindow)
{
    for (int mode : {kBreaker, kIxo}) {
        SCOPED_TRACE(mode == kBreaker ? "breaker" : "Ixo");
        start(mode);
        QString root, mark;
        if (mode == kBreaker) {
            connectDemo();
            root = QStringLiteral("<Kyr ");
            mark = QStringLiteral("Bezeichnung=\"%1\"").arg(m_window->dataLayer()->Comments().Bezeichnung);
        } else {
            upload();
            root = QStringLiteral("<Ixo ");
            mark = QStringLiteral("Seriennummer=\"%1\"").arg(m_window->dataLayerIxo()->AktIxoParam().Seriennr_Start);
        }
        const QString file = path("saved by the frame.xml");
        frmMain().setSaveFileName(file);
        m_frame->mnuSave_Click();
        EXPECT_EQ(m_boxes.count(), 0) << m_boxes.messages()[0].text.toStdString();
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        ASSERT_GT(bytes.size(), 2);
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        EXPECT_TRUE(text.contains(root)) << text.left(300).toStdString();
        EXPECT_TRUE(text.contains(mark)) << mark.toStdString();
        EXPECT_TRUE(QFileInfo::exists(PrintPageName(file)));
        TearDown();
    }
}

// The logging panels' period: written in the user's regional form with a four-digit year, and
// again after a language switch.
TEST_F(WhatTheUserReads, TheLoggingPanelsWriteTheirPeriodInTheUsersForm)
{
    start(kBreaker);
    frmEventProtocol* events = m_window->eventProtocol();
    frmCurrentProtocol* currents = m_window->currentProtocol();
    ASSERT_TRUE(events && currents);
    for (const Region& r : kRegions) {
        SCOPED_TRACE(nameOf(r));
        choose(r);
        for (QWidget* window : {static_cast<QWidget*>(events), static_cast<QWidget*>(currents)}) {
            auto* from = window->findChild<QLineEdit*>(QStringLiteral("txtDateFrom"));
            ASSERT_NE(from, nullptr);
            EXPECT_EQ(from->text(), QLatin1String(r.today));
        }
    }
    EXPECT_EQ(m_boxes.count(), 0);
}

}  // namespace
