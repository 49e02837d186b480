/*
 * Checks the settings both logging panels share, and some of each panel's own, by driving them
 * only through their properties, their named child controls and their three signals. The fixture
 * swaps in a fixed clock, a scripted folder browser and the shared text object for each test, and
 * puts the previous ones back afterwards. Every default period therefore starts from one known
 * moment, and every folder pick is answered without a dialog. Message boxes go to a recorder, so
 * the tests compare their texts and titles. Tables of cases run through one panel, or through both
 * by way of the kPanels factories.
 */
#include "interfaces/textlookup.h"
#include "logging_panels/currentprotocolcontrol.h"
#include "logging_panels/eventprotocolcontrol.h"
#include "logging_panels/folderbrowser.h"
#include "platform/clock.h"
#include "platform/vb.h"
#include "testsupport/messagerecorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Lets googletest print QString values as quoted text in failure messages. It sits outside the
// anonymous namespace, at the same scope as QString, so googletest's lookup finds it.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Texts "PC <n>" for the panels; text 48 of ProtocolFile (the log's word for a clear flag) as set.
class Texts : public ITextLookup {
public:
    // The flag word the event estimate counts in each line. Tests change it to watch the estimate
    // move: 'F' instead of 'False' takes 10000 records from 864 kB down to 649 kB.
    QString falseWord = QStringLiteral("False");
    QString GetResourceText(const QString& objectName, int number) override
    {
        if (objectName == QStringLiteral("ProtocolFile") && number == 48)
            return falseWord;
        // Text 22 carries '_' before its access key, so the tests can see accessKeyText turn it
        // into '&Take over'. Every other ProtocolControl text reads 'PC <n>', so a box text names
        // the text number it came from.
        if (objectName == QStringLiteral("ProtocolControl"))
            return number == 22 ? QStringLiteral("_Take over") : QStringLiteral("PC %1").arg(number);
        // Every other section gets an empty text.
        return QString();
    }
};

// Answers the panels' folder requests without a dialog. It records the start folder and the number
// of calls, and it returns the scripted answer; no value counts as a cancel.
class ScriptedBrowser : public IFolderBrowser {
public:
    std::optional<QString> answer;
    QString startFolder;
    int calls = 0;
    std::optional<QString> browseForFolder(QWidget*, const QString& start) override
    {
        ++calls;
        startFolder = start;
        return answer;
    }
};

// Both panels seen through what they share, with their three events.
struct Panel {
    // The spies are declared after the widget, so they are destroyed before the panel they watch.
    std::unique_ptr<ProtocolControl> widget;
    std::unique_ptr<QSignalSpy> takeOver, start, stop;

    template <typename T>
    T* child(const char* name) const
    {
        // Looks a child up by objectName. A missing one fails the test with its name and comes
        // back null.
        T* c = widget->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

// Creates an event panel and spies on its take-over, start and stop signals, which the shared
// tests read through takeOver, start and stop.
Panel makeEvent()
{
    auto* p = new EventProtocolControl;
    Panel panel{std::unique_ptr<ProtocolControl>(p), nullptr, nullptr, nullptr};
    panel.takeOver = std::make_unique<QSignalSpy>(p, &EventProtocolControl::EventsUebernehmen);
    panel.start = std::make_unique<QSignalSpy>(p, &EventProtocolControl::EventsAktivieren);
    panel.stop = std::make_unique<QSignalSpy>(p, &EventProtocolControl::EventsStoppen);
    return panel;
}

// Does the same for the current panel and its three signals.
Panel makeCurrent()
{
    auto* p = new CurrentProtocolControl;
    Panel panel{std::unique_ptr<ProtocolControl>(p), nullptr, nullptr, nullptr};
    panel.takeOver = std::make_unique<QSignalSpy>(p, &CurrentProtocolControl::CurrentsUebernehmen);
    panel.start = std::make_unique<QSignalSpy>(p, &CurrentProtocolControl::CurrentsAktivieren);
    panel.stop = std::make_unique<QSignalSpy>(p, &CurrentProtocolControl::CurrentsStoppen);
    return panel;
}

// The shared tests loop over this table, so each case runs once on a fresh event panel and once on
// a fresh current panel.
const std::pair<const char*, std::function<Panel()>> kPanels[] = {{"event", makeEvent}, {"current", makeCurrent}};

class ProtocolControlTest : public ::testing::Test {
protected:
    // The clock is fixed at 08:05:09, so the default period and the period move can be compared as
    // exact texts.
    ProtocolControlTest() : clock(QDateTime(QDate(2026, 3, 12), QTime(8, 5, 9)))
    {
        // Each install returns the object it replaces, and the destructor puts those back in
        // reverse order.
        previousClock = Clock::install(&clock);
        previousBrowser = IFolderBrowser::install(&browser);
        // The text object is one static for both panels. The destructor must clear it, or the next
        // test would find it pointing at this test's destroyed Texts.
        ProtocolControl::setobKyrResText(&texts);
    }
    ~ProtocolControlTest() override
    {
        ProtocolControl::setobKyrResText(nullptr);
        IFolderBrowser::install(previousBrowser);
        Clock::install(previousClock);
    }

    Texts texts;
    ManualClock clock;
    Clock* previousClock = nullptr;
    ScriptedBrowser browser;
    IFolderBrowser* previousBrowser = nullptr;
    testsupport::MessageRecorder boxes;
    // Provides a folder that exists, so the take-over's folder check passes whenever its path is
    // used.
    QTemporaryDir folder;
};

// --- size estimates ---------------------------------------------------------------------------

TEST_F(ProtocolControlTest, EventEstimateFollowsRecordsSeparatorAndFlagWord)
{
    struct Case {
        const char* records;
        const char* separator;
        const char* word;
        const char* caption;
    };
    // Counts 11853 and 11854 show where the caption switches from kB to MB, just past 1024 kB.
    // Counts below 100 give no estimate, and so do counts of ten characters or text that is not a
    // number.
    const Case cases[] = {
        {"10000", ";", "False", "{ 864kB }"},
        {"10000", ";", "F", "{ 649kB }"},
        {"1000000", ";", "False", "{ 84MB }"},
        {"99", ";", "False", "{ ---- kB }"},
        {"100", ";", "False", "{ 9kB }"},
        {"352", ";", "False", "{ 30kB }"},  // 30.5: halves go to the even neighbour
        {"11853", ";", "False", "{ 1024kB }"},
        {"11854", ";", "False", "{ 1MB }"},
        {"999999999", ";", "False", "{ 84400MB }"},
        {"1000000000", ";", "False", "{ ---- kB }"},
        {"1e999", ";", "False", "{ ---- kB }"},  // beyond any number: no estimate, no error
        {"abc", ";", "False", "{ ---- kB }"},
        {"10000", "[TAB]", "False", "{ 864kB }"},
        {"10000", "[SPACE]", "False", "{ 864kB }"},
        {"10000", "abc", "False", "{ 1MB }"},  // 56 bytes more per line: 1138 kB
    };
    EventProtocolControl panel;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.records) + " " + c.separator + " " + c.word);
        // The word is set before the setters below, because their recompute reads it.
        texts.falseWord = QString::fromUtf8(c.word);
        panel.set_m_trenn(QString::fromUtf8(c.separator));
        // The count is set last, so its recompute sees the separator and the word of this case.
        panel.set_m_anzDatens(QString::fromUtf8(c.records));
        EXPECT_EQ(panel.m_filesize(), QString::fromUtf8(c.caption));
    }
}

TEST_F(ProtocolControlTest, EventEstimateDefaultsAndTriggers)
{
    EventProtocolControl panel;
    // The defaults of a fresh panel give the same caption as 10000 records with ';' and 'False'.
    EXPECT_EQ(panel.m_filesize(), QStringLiteral("{ 864kB }"));
    // Without a text object the word is "?": one character.
    ProtocolControl::setobKyrResText(nullptr);
    EventProtocolControl bare;
    EXPECT_EQ(bare.m_filesize(), QStringLiteral("{ 649kB }"));
    ProtocolControl::setobKyrResText(&texts);

    // Typing into the record count recomputes; the caption let always ends with the estimate.
    auto* records = panel.findChild<QLineEdit*>(QStringLiteral("txtNumberofRecords"));
    records->setText(QStringLiteral("100"));
    EXPECT_EQ(panel.m_filesize(), QStringLiteral("{ 9kB }"));
    panel.set_m_filesize(QStringLiteral("anything"));
    EXPECT_EQ(panel.m_filesize(), QStringLiteral("{ 9kB }"));
    // A pick in the separator box recomputes.
    panel.set_m_anzDatens(QStringLiteral("10000"));
    // 'abc' is not one of the listed entries, so it is taken as typed text. Its three characters
    // push 10000 records past 1024 kB, which shows as 1 MB.
    panel.findChild<QComboBox*>(QStringLiteral("cmbSeparator"))->setCurrentText(QStringLiteral("abc"));
    EXPECT_EQ(panel.m_filesize(), QStringLiteral("{ 1MB }"));
}

TEST_F(ProtocolControlTest, CurrentEstimateFollowsCountIntervalDayFileAndChannels)
{
    struct Case {
        const char* records;
        const char* interval;
        bool dailyFile;
        const char* separator;
        bool phases, neutral, earth;
        const char* caption;
    };
    // The baseline of 269 kB is three channels, ';', no daily file and interval 1. With all
    // channels off the estimate drops to 122 kB, and a three-character separator raises it to 346
    // kB. With a daily file the count is capped at one day's samples: 86400 / 5 = 17280 is below
    // 100000, so the estimate is 464 kB instead of 3 MB.
    const Case cases[] = {
        {"10000", "1", false, ";", true, true, true, "{ 269kB }"},
        {"143", "1", false, ";", true, true, true, "{ 4kB }"},  // 4.5 halves to 4
        {"1000000", "1", false, ";", true, true, true, "{ 26MB }"},
        {"100000", "5", true, ";", true, true, true, "{ 464kB }"},  // one day: 17280 samples
        {"100000", "5", false, ";", true, true, true, "{ 3MB }"},
        {"10000", "900", true, ";", true, true, true, "{ ---- kB }"},  // 96 a day: too few
        {"10000", "3600", true, ";", true, true, true, "{ ---- kB }"},
        {"10000", "0", true, ";", true, true, true, "{ 269kB }"},      // no interval: no day cap
        {"10000", "abc", true, ";", true, true, true, "{ 269kB }"},
        {"10000", "1", false, "[TAB]", true, true, true, "{ 269kB }"},
        {"10000", "1", false, "abc", true, true, true, "{ 346kB }"},
        {"10000", "1", false, ";", false, false, false, "{ 122kB }"},
        {"99", "1", false, ";", true, true, true, "{ ---- kB }"},
        {"1000000000", "1", false, ";", true, true, true, "{ ---- kB }"},
    };
    CurrentProtocolControl panel;
    // The defaults of a fresh current panel match the first row.
    EXPECT_EQ(panel.m_filesize(), QStringLiteral("{ 269kB }"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.records) + " / " + c.interval + " / " + c.separator);
        panel.set_m_bPhasenstroeme(c.phases);
        panel.set_m_bNulleiterstrom(c.neutral);
        panel.set_m_bErdschlussstrom(c.earth);
        panel.set_m_trenn(QString::fromUtf8(c.separator));
        panel.set_m_bNewFileAtDatechange(c.dailyFile);
        panel.set_m_sAbtastrate(QString::fromUtf8(c.interval));
        // The count is set last, so its recompute sees every other setting of the case.
        panel.set_m_anzDatens(QString::fromUtf8(c.records));
        EXPECT_EQ(panel.m_filesize(), QString::fromUtf8(c.caption));
    }
}

TEST_F(ProtocolControlTest, CurrentEstimateIgnoresTheHeadlineSwitchButFollowsTheChannelBoxes)
{
    CurrentProtocolControl panel;
    // Whatever text the setter is given, the computed caption replaces it.
    panel.set_m_filesize(QStringLiteral("x"));
    ASSERT_EQ(panel.m_filesize(), QStringLiteral("{ 269kB }"));
    auto* label = panel.findChild<QLabel*>(QStringLiteral("lblFiledim"));
    // Writing the label directly goes around the computation, so the text only changes if some
    // control triggers a recompute.
    label->setText(QStringLiteral("stale"));
    panel.findChild<QCheckBox*>(QStringLiteral("chkSpaltenkopf"))->click();
    // On this panel the headline switch triggers no recompute, so the stale text stays.
    EXPECT_EQ(panel.m_filesize(), QStringLiteral("stale"));
    panel.findChild<QCheckBox*>(QStringLiteral("chkAuswahl_0"))->click();
    // The first channel box does recompute: with one channel fewer the estimate falls from 269 kB
    // to 181 kB.
    EXPECT_EQ(panel.m_filesize(), QStringLiteral("{ 181kB }"));
}

// --- take-over --------------------------------------------------------------------------------

TEST_F(ProtocolControlTest, TakeOverChecksInOrderAndStopsAtTheFirstFailure)
{
    // A path that exists but names a file, not a folder; it feeds the folder check's second case.
    QFile plainFile(folder.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();

    struct Case {
        const char* name;
        QString path;
        const char* separator;
        const char* file;
        const char* records;
        int text;  // 0: success
        // This is the separator box's text afterwards. An empty separator becomes ';' once the
        // folder check has passed, but it stays empty when the folder check refuses first.
        const char* separatorAfter;
    };
    const QString good = folder.path();
    const QString missing = folder.filePath(QStringLiteral("missing"));
    // Each refusal has its own box text: 96 for the folder, 99 for the separator, 97 for the name
    // and 98 for the count. Each row also breaks the later checks, so the first failing check is
    // the one reported. A count of ten characters is refused whatever its value, so '0000000100'
    // fails while '999999999' passes.
    const Case cases[] = {
        {"every fault: the folder first", missing, "", "a:b", "99", 96, ""},
        {"an existing file is no folder", plainFile.fileName(), ";", "log", "1000", 96, ";"},
        {"empty path", QString(), ";", "log", "1000", 96, ";"},
        {"empty separator before the name", good, "", "a:b", "99", 99, ";"},
        {"name before the count", good, ";", "a:b", "99", 97, ";"},
        {"name with a bar", good, ";", "a|b", "1000", 97, ";"},
        {"name with a backslash", good, ";", "a\\b", "1000", 97, ";"},
        {"count below 100", good, ";", "log", "99", 98, ";"},
        {"empty count", good, ";", "log", "", 98, ";"},
        {"count of ten characters", good, ";", "log", "1000000000", 98, ";"},
        {"count of ten characters with a small value", good, ";", "log", "0000000100", 98, ";"},
        {"no number", good, ";", "log", "abc", 98, ";"},
        {"largest count", good, ";", "log", "999999999", 0, ";"},
        {"empty name passes", good, ",", "", "100", 0, ","},
    };
    for (const auto& [kind, make] : kPanels) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + ": " + c.name);
            Panel p = make();
            p.widget->set_m_path(c.path);
            p.widget->set_m_trenn(QString::fromUtf8(c.separator));
            p.widget->set_m_name(QString::fromUtf8(c.file));
            p.widget->set_m_anzDatens(QString::fromUtf8(c.records));
            // Stays -1 unless the take-over signal fires.
            int boxesAtEvent = -1;
            boxes.clear();
            // The recorder was just cleared, so this is the base from which the single new box is
            // counted.
            const int boxesBefore = boxes.count();
            // The event follows the closed success box.
            auto onEvent = [&] { boxesAtEvent = boxes.count(); };
            // The two panels raise different take-over signals, so the cast picks which one to
            // connect.
            if (auto* e = qobject_cast<EventProtocolControl*>(p.widget.get()))
                QObject::connect(e, &EventProtocolControl::EventsUebernehmen, onEvent);
            else
                QObject::connect(static_cast<CurrentProtocolControl*>(p.widget.get()),
                                 &CurrentProtocolControl::CurrentsUebernehmen, onEvent);
            p.child<QPushButton>("cmdSet")->click();
            // Each path through the checks shows exactly one box, success included.
            ASSERT_EQ(boxes.count(), boxesBefore + 1);
            const auto& box = boxes.messages().last();
            if (c.text == 0) {
                EXPECT_EQ(box.text, QStringLiteral("PC 118"));
                // Success and refusal boxes carry different titles.
                EXPECT_EQ(box.title, QStringLiteral("Kyr-Uvo-Soft"));
                EXPECT_EQ(p.takeOver->count(), 1);
                EXPECT_EQ(boxesAtEvent, boxesBefore + 1);
            } else {
                EXPECT_EQ(box.text, QStringLiteral("PC %1").arg(c.text));
                EXPECT_EQ(box.title, QStringLiteral("Rondex"));
                EXPECT_EQ(p.takeOver->count(), 0);
            }
            EXPECT_EQ(box.style, 0);  // OK only, no icon
            EXPECT_EQ(p.child<QComboBox>("cmbSeparator")->currentText(), QString::fromUtf8(c.separatorAfter));
            // The take-over button stays enabled whatever the outcome.
            EXPECT_TRUE(p.child<QPushButton>("cmdSet")->isEnabled());
        }
    }
}

TEST_F(ProtocolControlTest, CurrentTakeOverRepairsTheIntervalAfterTheNameCheck)
{
    // The interval is checked after the name and before the count. A refused name leaves '0'
    // untouched, while a refused count arrives after '0' has already become '1'. Intervals such as
    // 0, 0.5 and abc are replaced by 1, while 5 is kept.
    struct Case {
        const char* file;
        const char* records;
        const char* interval;
        int text;
        const char* intervalAfter;
    };
    const Case cases[] = {
        {"a*b", "1000", "0", 97, "0"},  // refused before the interval is looked at
        {"log", "99", "0", 98, "1"},     // repaired, then the count refuses
        {"log", "1000", "0.5", 118, "1"},
        {"log", "1000", "abc", 118, "1"},
        {"log", "1000", "5", 118, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.records + " " + c.interval);
        CurrentProtocolControl panel;
        QSignalSpy takeOver(&panel, &CurrentProtocolControl::CurrentsUebernehmen);
        panel.set_m_path(folder.path());
        panel.set_m_name(QString::fromUtf8(c.file));
        panel.set_m_anzDatens(QString::fromUtf8(c.records));
        panel.set_m_sAbtastrate(QString::fromUtf8(c.interval));
        boxes.clear();
        panel.findChild<QPushButton*>(QStringLiteral("cmdSet"))->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.messages().last().text, QStringLiteral("PC %1").arg(c.text));
        // Only success, shown as text 118, raises the take-over signal.
        EXPECT_EQ(takeOver.count(), c.text == 118 ? 1 : 0);
        EXPECT_EQ(panel.m_sAbtastrate(), QString::fromUtf8(c.intervalAfter));
    }
}

// --- file name and separator ------------------------------------------------------------------

TEST_F(ProtocolControlTest, FileNameSetterTakesOffOnlyItsOwnSuffix)
{
    // A name ending in '_<date>_<time>' followed by '.csv' or '.txt' is split into the file text
    // and the extension. '.CSV' comes back as '.txt'. A name without that ending goes whole into
    // the file box, and the getter then appends the suffix.
    struct Case {
        const char* given;
        const char* file;
        const char* ext;  // shown in FExt afterwards
        const char* name; // what the getter returns afterwards
    };
    const Case cases[] = {
        {"KyrEvents_<date>_<time>.txt", "KyrEvents", ".txt", "KyrEvents_<date>_<time>.txt"},
        {"KyrEvents_<date>_<time>.csv", "KyrEvents", ".csv", "KyrEvents_<date>_<time>.csv"},
        {"KyrEvents_<date>_<time>.CSV", "KyrEvents", ".txt", "KyrEvents_<date>_<time>.txt"},
        {"KyrEvents_<date>_<time>", "KyrEvents", "", "KyrEvents_<date>_<time>"},
        {"_<date>_<time>.csv", "", ".csv", "_<date>_<time>.csv"},
        {"Events.csv", "Events.csv", "", "Events.csv_<date>_<time>"},
        // Long names without the suffix stay whole (they used to lose their last 18 characters).
        {"Substation_North_Feeder_3", "Substation_North_Feeder_3", "", "Substation_North_Feeder_3_<date>_<time>"},
        {"MeasurementLogFile.csv", "MeasurementLogFile.csv", "", "MeasurementLogFile.csv_<date>_<time>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EventProtocolControl panel;
        // A fresh event panel has no extension chosen, so its template ends at the suffix.
        EXPECT_EQ(panel.m_name(), QStringLiteral("KyrEvents_<date>_<time>"));
        panel.set_m_name(QString::fromUtf8(c.given));
        EXPECT_EQ(panel.findChild<QLineEdit*>(QStringLiteral("txtFile"))->text(), QString::fromUtf8(c.file));
        EXPECT_EQ(panel.findChild<QComboBox*>(QStringLiteral("FExt"))->currentText(), QString::fromUtf8(c.ext));
        EXPECT_EQ(panel.m_name(), QString::fromUtf8(c.name));
        // What the getter gives the setter takes back unchanged.
        panel.set_m_name(panel.m_name());
        EXPECT_EQ(panel.m_name(), QString::fromUtf8(c.name));
    }
    // A name without the suffix leaves a chosen extension alone.
    CurrentProtocolControl current;
    // The first call chooses '.csv'. The second call has no suffix, so it replaces only the text
    // of the file box.
    current.set_m_name(QStringLiteral("KyrCurrents_<date>_<time>.csv"));
    current.set_m_name(QStringLiteral("Events.csv"));
    EXPECT_EQ(current.m_name(), QStringLiteral("Events.csv_<date>_<time>.csv"));
}

TEST_F(ProtocolControlTest, SeparatorShowsTabAndBlankByName)
{
    struct Case {
        const char* given;
        const char* shown;
        const char* read;
    };
    // Only a single blank and a single tab are shown by name. Two blanks, empty text and any other
    // text are shown and read as typed.
    const Case cases[] = {{" ", "[SPACE]", " "}, {"\t", "[TAB]", "\t"}, {";", ";", ";"},
                          {"abc", "abc", "abc"}, {"  ", "  ", "  "}, {"", "", ""}};
    CurrentProtocolControl panel;
    auto* box = panel.findChild<QComboBox*>(QStringLiteral("cmbSeparator"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        panel.set_m_trenn(QString::fromUtf8(c.given));
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(panel.m_trenn(), QString::fromUtf8(c.read));
    }
    // Picking '[TAB]' from the list goes through the same mapping as the setter, so the getter
    // returns a tab.
    EXPECT_EQ(box->count(), 4);
    box->setCurrentIndex(2);  // the user picks "[TAB]"
    EXPECT_EQ(panel.m_trenn(), QStringLiteral("\t"));
}

// --- states -----------------------------------------------------------------------------------

TEST_F(ProtocolControlTest, StartStopAndSetActiveSwitchButtonsAndLockTheSettings)
{
    for (const auto& [kind, make] : kPanels) {
        SCOPED_TRACE(kind);
        Panel p = make();
        auto* set = p.child<QPushButton>("cmdSet");
        auto* start = p.child<QPushButton>("cmdStart");
        auto* stop = p.child<QPushButton>("cmdStop");
        auto* path = p.child<QLineEdit>("txtPath");
        auto* frame = p.child<QWidget>("frFileSettings");
        // Reads the enabled state of take-over, start and stop as one triple.
        auto buttons = [&] { return std::tuple{set->isEnabled(), start->isEnabled(), stop->isEnabled()}; };

        EXPECT_EQ(buttons(), std::tuple(true, false, false));  // before the host's first SetActive

        p.widget->setbIsOnline(true);
        EXPECT_EQ(buttons(), std::tuple(true, false, false));  // stored only
        p.widget->SetActive(false);
        // In the editing state, start follows the bIsOnline value stored just before.
        EXPECT_EQ(buttons(), std::tuple(true, true, false));

        start->click();
        // Clicking start switches to the recording state and raises the start signal: only stop
        // stays enabled and the settings are locked.
        EXPECT_EQ(buttons(), std::tuple(false, false, true));
        EXPECT_FALSE(path->isEnabled());
        EXPECT_TRUE(frame->isEnabled());  // frames and labels are left alone
        EXPECT_EQ(p.start->count(), 1);

        p.widget->setbIsOnline(false);
        stop->click();
        EXPECT_EQ(buttons(), std::tuple(true, true, false));  // start offered even offline
        EXPECT_TRUE(path->isEnabled());
        EXPECT_EQ(p.stop->count(), 1);
        p.widget->SetActive(false);
        // SetActive reads bIsOnline again, now false, so start is disabled.
        EXPECT_EQ(buttons(), std::tuple(true, false, false));

        p.widget->SetActive(true);
        EXPECT_EQ(buttons(), std::tuple(false, false, true));
        EXPECT_FALSE(path->isEnabled());
        EXPECT_EQ(p.start->count(), 1);  // SetActive raises nothing
        EXPECT_EQ(p.stop->count(), 1);
    }
}

TEST_F(ProtocolControlTest, RecordingLocksEachPanelsOwnSettings)
{
    EventProtocolControl events;
    events.SetActive(true);
    // Recording disables both the shared controls and the event panel's own selection boxes.
    for (const char* name : {"chkAuswahl_0", "chkAuswahl_3", "chkWarning_2", "FExt", "cmbSeparator", "txtComment",
                             "optAufzeichnung_1", "txtTimeTo", "chkFileHeader"})
        EXPECT_FALSE(events.findChild<QWidget*>(QLatin1String(name))->isEnabled()) << name;

    CurrentProtocolControl currents;
    currents.SetActive(true);
    for (const char* name : {"chkAuswahl_2", "optCurrentValues_0", "optCurrentValues_1", "cmbSamplingRate", "cmdPath",
                             "txtDateFrom", "chkSpaltenkopf"})
        EXPECT_FALSE(currents.findChild<QWidget*>(QLatin1String(name))->isEnabled()) << name;
    // Labels stay enabled.
    EXPECT_TRUE(currents.findChild<QWidget*>(QStringLiteral("lblSamplingRate"))->isEnabled());
}

TEST_F(ProtocolControlTest, StartFailureInTheHostIsReportedInABox)
{
    CurrentProtocolControl panel;
    // The host's start slot throws. The panel catches the error and reports its number, its text
    // and a line marker in a box titled after the click handler.
    QObject::connect(&panel, &CurrentProtocolControl::CurrentsAktivieren,
                     [] { throw vb::VbError(53, QStringLiteral("File not found")); });
    // Enabled by hand, because no SetActive with bIsOnline set has run.
    panel.findChild<QPushButton*>(QStringLiteral("cmdStart"))->setEnabled(true);
    panel.findChild<QPushButton*>(QStringLiteral("cmdStart"))->click();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages().last().title, QStringLiteral("cmdStart_Click"));
    EXPECT_TRUE(boxes.messages().last().text.startsWith(QStringLiteral("Error(53): File not found Zeile: ")));
}

// --- event and current selection ------------------------------------------------------------

TEST_F(ProtocolControlTest, AllWarningsBoxSetsTheFourWarnings)
{
    EventProtocolControl panel;
    // All seven selection getters start true on a fresh panel.
    EXPECT_TRUE(panel.m_bLastwarnung() && panel.m_bOverload1() && panel.m_bOverload2() && panel.m_bAsym());
    EXPECT_TRUE(panel.m_bAllTrips() && panel.m_bAllPhases() && panel.m_bAllParams());
    auto* all = panel.findChild<QCheckBox*>(QStringLiteral("chkAuswahl_0"));
    // Clearing the all-warnings box clears the four warnings but leaves the trip selection alone.
    all->click();
    EXPECT_FALSE(panel.m_bLastwarnung() || panel.m_bOverload1() || panel.m_bOverload2() || panel.m_bAsym());
    EXPECT_TRUE(panel.m_bAllTrips());
    panel.set_m_bOverload2(true);
    // Checking the box again sets all four, including Overload2, which was already set. The four
    // therefore follow the box's state and do not toggle.
    all->click();
    EXPECT_TRUE(panel.m_bLastwarnung() && panel.m_bOverload1() && panel.m_bOverload2() && panel.m_bAsym());
}

TEST_F(ProtocolControlTest, AbsoluteAndRelativeValuesAreOneChoice)
{
    CurrentProtocolControl panel;
    // Setting one option true clears the other, and setting absolute to false selects relative.
    EXPECT_TRUE(panel.m_bAbsValues());
    EXPECT_FALSE(panel.m_bRelValues());
    panel.set_m_bRelValues(true);
    EXPECT_FALSE(panel.m_bAbsValues());
    panel.set_m_bAbsValues(true);
    EXPECT_FALSE(panel.m_bRelValues());
    panel.set_m_bAbsValues(false);
    EXPECT_TRUE(panel.m_bRelValues());
}

// --- recording period -------------------------------------------------------------------------

TEST_F(ProtocolControlTest, SelectingThePeriodMovesAnEarlyPeriodForwardOnceShown)
{
    const QDateTime now = clock.now();
    for (const auto& [kind, make] : kPanels) {
        SCOPED_TRACE(kind);
        Panel p = make();
        // The default period starts at the clock's moment and ends on the next day.
        EXPECT_EQ(p.widget->m_sDateFrom(), ProtocolControl::dateText(now.date()));
        EXPECT_EQ(p.widget->m_sDateTo(), ProtocolControl::dateText(now.date().addDays(1)));
        EXPECT_EQ(p.widget->m_sTimeFrom(), ProtocolControl::timeText(now.time()));
        const QDateTime past = now.addSecs(-600);
        auto setPeriod = [&](const QDateTime& from, const QDateTime& to) {
            p.widget->set_m_sDateFrom(ProtocolControl::dateText(from.date()));
            p.widget->set_m_sTimeFrom(ProtocolControl::timeText(from.time()));
            p.widget->set_m_sDateTo(ProtocolControl::dateText(to.date()));
            p.widget->set_m_sTimeTo(ProtocolControl::timeText(to.time()));
        };
        // Before the panel is first shown the host's lets move nothing.
        setPeriod(past, now);
        p.widget->set_m_bManual(true);
        EXPECT_TRUE(p.widget->m_bManual());
        p.widget->set_m_bManual(false);
        EXPECT_FALSE(p.widget->m_bManual());
        EXPECT_EQ(p.widget->m_sTimeFrom(), ProtocolControl::timeText(past.time()));

        // From the first show on, choosing the period option moves a past period forward.
        p.widget->show();
        p.widget->set_m_bManual(false);
        // With the clock at 08:05:09, the past period becomes 08:10:09 to 08:15:09, five and ten
        // minutes ahead.
        EXPECT_EQ(p.widget->m_sTimeFrom(), ProtocolControl::timeText(now.addSecs(300).time()));
        EXPECT_EQ(p.widget->m_sTimeTo(), ProtocolControl::timeText(now.addSecs(600).time()));

        // A period that lies ahead stays; the manual option changes nothing.
        const QDateTime later = now.addSecs(3600);
        setPeriod(later, later.addDays(1));
        // Clicking the radio buttons runs the same handling as the setter.
        p.child<QRadioButton>("optAufzeichnung_1")->click();
        p.child<QRadioButton>("optAufzeichnung_0")->click();
        EXPECT_EQ(p.widget->m_sTimeFrom(), ProtocolControl::timeText(later.time()));
        EXPECT_EQ(p.widget->m_sDateTo(), ProtocolControl::dateText(later.date().addDays(1)));

        // Text that is no date is reported; the end is then left as it is.
        p.widget->set_m_sDateFrom(QStringLiteral("soon"));
        p.widget->set_m_sTimeTo(QStringLiteral("00:00:00"));
        boxes.clear();
        p.widget->set_m_bManual(false);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.messages().last().title, QStringLiteral("optAufzeichnung_Click"));
        EXPECT_TRUE(boxes.messages().last().text.startsWith(QStringLiteral("Error(13): ")));
        EXPECT_EQ(p.widget->m_sTimeTo(), QStringLiteral("00:00:00"));
    }
}

TEST_F(ProtocolControlTest, InvalidDateOrTimeKeepsTheFocusAndBlocksTheButtons)
{
    EventProtocolControl panel;
    QSignalSpy takeOver(&panel, &EventProtocolControl::EventsUebernehmen);
    panel.set_m_path(folder.path());
    panel.show();
    // Focus and access keys need an active window, so the test waits for the panel to become
    // active.
    QApplication::setActiveWindow(&panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel, 60000));

    auto* time = panel.findChild<QLineEdit*>(QStringLiteral("txtTimeFrom"));
    auto* file = panel.findChild<QLineEdit*>(QStringLiteral("txtFile"));
    auto* set = panel.findChild<QPushButton*>(QStringLiteral("cmdSet"));
    // Text 22 from Texts becomes '&Take over', which makes Alt+T the button's access key.
    panel.ChangeLanguage(0);  // "&Take over"
    time->setFocus();
    ASSERT_TRUE(time->hasFocus());
    // Puts an invalid time in a focused period box; from now on, leaving the box is refused.
    time->setText(QStringLiteral("25:99"));

    // The access key, Tab, a click on another box and a click on the take-over button are tried in
    // turn. The box keeps the focus each time, and no box and no take-over follow.
    QTest::keyClick(time, Qt::Key_T, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(time->hasFocus());
    QTest::keyClick(time, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(time->hasFocus());
    QTest::mouseClick(file, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(time->hasFocus());
    QTest::mouseClick(set, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(time->hasFocus());
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(takeOver.count(), 0);

    // Locked by the host's recording state, the box no longer holds the panel: stop works.
    QSignalSpy stop(&panel, &EventProtocolControl::EventsStoppen);
    // The recording state disables the period boxes, which releases the hold. The stop click then
    // reaches its handler, and the panel returns to editing.
    panel.SetActive(true);
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("cmdStop")), Qt::LeftButton);
    EXPECT_EQ(stop.count(), 1);
    time->setFocus();
    ASSERT_TRUE(time->hasFocus());
    // Back in editing, the hold works as before.
    time->setText(QStringLiteral("25:99"));
    QTest::keyClick(time, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_TRUE(time->hasFocus());

    // Once valid the box lets go, and the button works.
    time->setText(ProtocolControl::timeText(QTime(9, 0, 0)));
    // The time is now in the program's own form, so the box lets go and the click takes over.
    QTest::mouseClick(set, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(takeOver.count(), 1);

    // The record count can always be left.
    auto* records = panel.findChild<QLineEdit*>(QStringLiteral("txtNumberofRecords"));
    records->setFocus();
    // Only the period's date and time boxes hold the focus; an invalid count is left to the
    // take-over check.
    records->setText(QStringLiteral("x"));
    file->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(file->hasFocus());
}

// The period's boxes speak the program's language: after a change of the program's locale the
// dates and times are written again in its forms (month names, order, separators), and a text
// the user typed that is no date stays as it is.
TEST_F(ProtocolControlTest, ALanguageChangeWritesThePeriodInTheNewLanguage)
{
    // The default locale is restored when the test ends, even if it fails part way, because other
    // tests read dates in it.
    const QLocale previous;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QDate from(2026, 12, 14);
    const QTime at(17, 5, 9);
    struct Case {
        const char* what;
        QLocale before;
        QLocale after;
        const char* dateFrom;  // as the box then reads
        const char* timeFrom;
    };
    const Case cases[] = {
        {"English to German", english, german, "14.12.2026", "17:05:09"},
        {"German to English", german, english, "12/14/2026", "5:05:09 PM"},
    };
    for (const Case& c : cases) {
        for (const auto& [kind, make] : kPanels) {
            SCOPED_TRACE(std::string(c.what) + " " + kind);
            // The panel is created under the first locale, so its period texts are written in that
            // locale's forms.
            QLocale::setDefault(c.before);
            Panel p = make();
            p.widget->set_m_sDateFrom(ProtocolControl::dateText(from));
            p.widget->set_m_sTimeFrom(ProtocolControl::timeText(at));
            // This text is not a date, so the rewrite must leave it untouched.
            p.widget->set_m_sDateTo(QStringLiteral("next week"));

            QLocale::setDefault(c.after);
            // The change reads each period box in the locale it was written in and writes it again
            // in the new default locale.
            p.widget->ChangeLanguage(0);
            EXPECT_EQ(p.widget->m_sDateFrom(), QString::fromUtf8(c.dateFrom));
            EXPECT_EQ(p.widget->m_sTimeFrom(), QString::fromUtf8(c.timeFrom));
            EXPECT_EQ(p.widget->m_sDateTo(), QStringLiteral("next week"));
            // The rewritten text reads back to the same date under the new locale.
            EXPECT_EQ(ProtocolControl::dateFromText(p.widget->m_sDateFrom()), from);
        }
    }
}

// --- texts, tooltips, folder ------------------------------------------------------------------

TEST_F(ProtocolControlTest, TextObjectIsSharedAndLanguageChangeReplacesCaptionsAndComment)
{
    // Cleared first, so both panels start without a text object.
    ProtocolControl::setobKyrResText(nullptr);
    EventProtocolControl events;
    CurrentProtocolControl currents;
    EXPECT_EQ(events.obKyrResText(), nullptr);
    // Set through the current panel and read through the event panel, because the reference is one
    // static shared by both.
    currents.setobKyrResText(&texts);
    EXPECT_EQ(events.obKyrResText(), &texts);

    events.set_m_comment(QStringLiteral("typed"));
    // The number passed is ignored; what matters is the text object that is set now. The comment
    // box is overwritten with text 25 even though it held typed text.
    events.ChangeLanguage(1031);
    EXPECT_EQ(events.m_comment(), QStringLiteral("PC 25"));
    EXPECT_EQ(events.findChild<QPushButton*>(QStringLiteral("cmdSet"))->text(), QStringLiteral("&Take over"));
    EXPECT_EQ(events.findChild<QCheckBox*>(QStringLiteral("chkWarning_3"))->text(), QStringLiteral("PC 31"));
    currents.ChangeLanguage(1031);
    EXPECT_EQ(currents.findChild<QRadioButton*>(QStringLiteral("optCurrentValues_1"))->text(), QStringLiteral("PC 95"));
    EXPECT_EQ(currents.findChild<QLabel*>(QStringLiteral("lblSecond"))->text(), QStringLiteral("PC 18"));
    EXPECT_EQ(currents.m_comment(), QStringLiteral("PC 25"));
}

TEST_F(ProtocolControlTest, TooltipsNeedAWindow)
{
    QWidget window;
    EventProtocolControl panel(&window);
    // Given a window, the tooltips are created without any box. Given null, the creation fails and
    // the failure is reported in a box.
    panel.Initialize_Tooltip(&window);
    EXPECT_EQ(boxes.count(), 0);
    panel.Initialize_Tooltip(nullptr);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.messages().last().title, QStringLiteral("Initialize_Tooltip"));
}

TEST_F(ProtocolControlTest, FolderButtonBrowsesFromThePathAndKeepsItOnCancel)
{
    for (const auto& [kind, make] : kPanels) {
        SCOPED_TRACE(kind);
        Panel p = make();
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The default folder lies under the documents folder, in native separators, inside a Kyr
        // folder.
        EXPECT_TRUE(p.widget->m_path().startsWith(QDir::toNativeSeparators(documents)));
        EXPECT_TRUE(p.widget->m_path().contains(QStringLiteral("Kyr")));

        p.widget->set_m_path(folder.path());
        // No answer counts as a cancel: the browser starts from the current path, and the path is
        // kept.
        browser.answer = std::nullopt;
        p.child<QPushButton>("cmdPath")->click();
        EXPECT_EQ(browser.startFolder, folder.path());
        EXPECT_EQ(p.widget->m_path(), folder.path());

        browser.answer = QStringLiteral("/data/logs");
        p.child<QPushButton>("cmdPath")->click();
        // A chosen folder replaces the path exactly as given.
        EXPECT_EQ(p.widget->m_path(), QStringLiteral("/data/logs"));
    }
    // Two clicks on each of the two panels.
    EXPECT_EQ(browser.calls, 4);
}

} // namespace
