// The control's frame: page table, navigation tree per device mode, page switching, help context
// ids, the context menu, the fixed size and the picture of the whole control.

#include "main_control/marvent.h"
#include "main_control/breakerparampage.h"
#include "main_control/diagnosispage.h"
#include "main_control/identificationpage.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixomotorpage.h"
#include "main_control/ixorecordcoordinator.h"
#include "main_control/ixosettingspage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/livedatapage.h"
#include "main_control/pagetree.h"
#include "main_control/tests/fakes.h"
#include "main_control/tests/marventtestpeer.h"
#include "main_control/titlepages.h"
#include "main_control/trendpage.h"
#include "main_control/tripcurvepage.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "testsupport/messagerecorder.h"

#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <cstdlib>
#include <QSet>
#include <gtest/gtest.h>

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace maincontroltest;

// The pages of each walk, by name, in the order the control walks them.
struct MarventTestPeer::Walk {
    // Turns a walk's items into readable page names, so a wrong order shows up as a readable list.
    // Each item is cast to ControlPage and compared by address with the control's own pages. The
    // template lets one helper serve every view list, whatever its element type.
    template <typename Item>
    static QStringList names(const Marvent& control, const std::vector<Item*>& items)
    {
        // Built on each call from the control's own page objects, so names only match pages of
        // that control. If two entries ever held the same address, the later name would win,
        // because the inner loop does not stop at the first match.
        const QList<std::pair<const ControlPage*, QString>> known{
            {control.page<IdentificationPage>(), QStringLiteral("identification")},
            {control.page<LiveDataPage>(), QStringLiteral("live data")},
            {control.page<BreakerParamPage>(), QStringLiteral("breaker settings")},
            {control.page<DiagnosisPage>(), QStringLiteral("diagnosis")},
            {control.page<TitlePages>(), QStringLiteral("titles")},
            {control.page<IxoTypeSelPage>(), QStringLiteral("Ixo type selection")},
            {control.page<IxoSettingsPage>(), QStringLiteral("Ixo settings")},
            {control.page<IxoBreakerParamPage>(), QStringLiteral("Ixo breaker settings")},
            {control.page<IxoMotorPage>(), QStringLiteral("Ixo motor")},
            {control.page<IxoRecordCoordinator>(), QStringLiteral("Ixo record")},
            {control.page<TripCurvePage>(), QStringLiteral("trip curve")},
            {control.page<TrendPage>(), QStringLiteral("trends")},
        };
        QStringList list;
        for (Item* item : items) {
            // dynamic_cast follows the item's dynamic type, so a view pointer still finds its page
            // even when the page is reached through another base.
            const auto* page = dynamic_cast<const ControlPage*>(item);
            // An item matching no known page becomes "?". It is not dropped, so the list keeps one
            // name per item and a stray page still shows in the failure output.
            QString name = QStringLiteral("?");
            for (const auto& [p, n] : known)
                if (p == page)
                    name = n;
            list.append(name);
        }
        return list;
    }
    // Gives the tests read-only access to the control's walk, which has no public accessor.
    static const PageWalk& walk(const Marvent& control) { return control.m_walk; }
};

namespace {

// One tree item, flattened for comparison. row is the page-table row stored in the item's
// Qt::UserRole data, level counts its ancestors (0 for a top-level item), and caption is the text
// shown in column 0.
struct ItemInfo {
    int row;
    int level;
    QString caption;
};

// Members are built in declaration order and destroyed in reverse. The message recorder and the
// export settings exist before the control and outlive it, so the control is built and destroyed
// while the settings point at temporary files. The text object is attached only in SetUp, after
// the control was built, which is why captions read during construction are "?".
class MainControlFrame : public ::testing::Test {
protected:
    // The text object is attached after construction, so captions only become "K<n>" once the
    // control refills its page table, for example on ChangeLanguage or ChangeDevice.
    void SetUp() override { control.setobKyrResText(&texts); }
    void TearDown() override { control.setobKyrResText(nullptr); }

    // Looked up by object name on each call, so it still finds the tree after the control rebuilds
    // its contents.
    QTreeWidget* tree() { return control.findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr")); }
    QGroupBox* frame(int i) { return control.findChild<QGroupBox*>(QStringLiteral("fr_Kyr_%1").arg(i)); }
    // Uses isHidden rather than isVisible. Most tests never show the control, and isVisible would
    // then be false for every frame. isHidden reports only whether the frame itself was hidden.
    QList<int> visibleFrames()
    {
        QList<int> list;
        for (int i = 0; i < Marvent::FrameCount; ++i)
            if (!frame(i)->isHidden())
                list.append(i);
        return list;
    }
    // QTreeWidgetItemIterator walks pre-order and includes collapsed children. The indices used by
    // selectItem therefore count every item in tree order, which is not the page row.
    QList<QTreeWidgetItem*> items()
    {
        QList<QTreeWidgetItem*> list;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it)
            list.append(*it);
        return list;
    }
    // Level counts parents up to the root. For the Ixo tree the list starts with row 20 at level 0
    // and row 23 at level 1.
    QList<ItemInfo> itemInfos()
    {
        QList<ItemInfo> list;
        for (QTreeWidgetItem* item : items()) {
            int level = 0;
            for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
                ++level;
            list.append({item->data(0, Qt::UserRole).toInt(), level, item->text(0)});
        }
        return list;
    }
    // A click on the tree item, as the user does it.
    void selectItem(int index) { tree()->setCurrentItem(items().at(index)); }

    // Collects the message boxes the control would raise. Tests expect a count of 0 wherever no
    // error may appear.
    testsupport::MessageRecorder messages;
    ExportSettings exportSettings;
    FakeTexts texts;
    // Declared last, so it is destroyed first, while the text object and settings it may still use
    // are alive.
    Marvent control;
};

TEST_F(MainControlFrame, BeforeTheFirstDeviceTheTreeIsEmptyAndNoPageShows)
{
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(visibleFrames().isEmpty());
    // -1 means no frame has been shown yet.
    EXPECT_EQ(control.lastFrame(), -1);

    // A device value other than 1 or 2 is stored and builds nothing; a language change re-titles
    // the page table without a tree.
    control.ChangeDevice(0);
    EXPECT_EQ(control.device(), 0);
    control.ChangeLanguage(2);
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(visibleFrames().isEmpty());
    // Row 4 uses text 124, so ChangeLanguage refilled the table even though no tree exists.
    EXPECT_EQ(control.pageTree().pageEntry(PageRow(4)).Caption, QStringLiteral("K124"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlFrame, TreeOfEachDeviceMode)
{
    struct Case {
        int device;
        QList<int> rows;
        QList<int> levels;
        int frame;  // title page shown after the build
    };
    // The breaker tree lists rows 0 to 18 in row order. The Ixo tree lists eight rows in its own
    // order, for example index 4 is row 24 at level 2 and index 5 is row 5 at level 3. The shown
    // frame is the frame of the first item's row: row 0 gives frame 0, row 20 gives frame 10.
    const QList<Case> cases{
        {Marvent::DeviceBreaker,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {0, 1, 1, 1, 2, 3, 2, 3, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
         0},
        {Marvent::DeviceIxo, {20, 23, 2, 21, 24, 5, 19, 22}, {0, 1, 1, 1, 2, 3, 2, 1}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        control.ChangeDevice(int16_t(c.device));
        const QList<ItemInfo> infos = itemInfos();
        ASSERT_EQ(infos.size(), c.rows.size());
        for (int i = 0; i < infos.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(infos[i].row, c.rows[i]);
            EXPECT_EQ(infos[i].level, c.levels[i]);
            EXPECT_EQ(infos[i].caption, control.pageTree().pageEntry(PageRow(c.rows[i])).Caption);
        }
        // Only the top-level title item is bold, so index 1 checks the first child.
        EXPECT_TRUE(items().at(0)->font(0).bold());
        EXPECT_FALSE(items().at(1)->font(0).bold());
        EXPECT_EQ(visibleFrames(), QList<int>{c.frame});
        EXPECT_EQ(control.treeMode(), c.device);
        // After a build the title item is current, matching the single visible frame.
        EXPECT_EQ(tree()->currentItem(), items().at(0));
    }
}

// Every walk, and every view's, visits the pages in one order, on which the steps rely (the
// identification first, the live values before the settings, the trip curve after the pages it
// draws from, the trends last).
TEST_F(MainControlFrame, EveryWalkVisitsThePagesInTheirOrder)
{
    using Peer = MarventTestPeer::Walk;
    const PageWalk& walk = Peer::walk(control);
    // The full walk, in the order the control's steps rely on.
    const QStringList all{QStringLiteral("identification"),      QStringLiteral("live data"),
                          QStringLiteral("breaker settings"),    QStringLiteral("diagnosis"),
                          QStringLiteral("titles"),              QStringLiteral("Ixo type selection"),
                          QStringLiteral("Ixo settings"),        QStringLiteral("Ixo breaker settings"),
                          QStringLiteral("Ixo motor"),           QStringLiteral("Ixo record"),
                          QStringLiteral("trip curve"),          QStringLiteral("trends")};
    EXPECT_EQ(Peer::names(control, walk.pages()), all);
    // The breaker views include the Ixo breaker settings page but no other Ixo page.
    EXPECT_EQ(Peer::names(control, walk.breakerViews()),
              (QStringList{QStringLiteral("identification"), QStringLiteral("live data"),
                           QStringLiteral("breaker settings"), QStringLiteral("diagnosis"), QStringLiteral("titles"),
                           QStringLiteral("Ixo breaker settings"), QStringLiteral("trip curve"),
                           QStringLiteral("trends")}));
    EXPECT_EQ(Peer::names(control, walk.blocksViews()), QStringList{QStringLiteral("identification")});
    EXPECT_EQ(Peer::names(control, walk.recordsViews()), QStringList{QStringLiteral("diagnosis")});
    // Only these four pages follow the Ixo record, identification first and trip curve last.
    EXPECT_EQ(Peer::names(control, walk.ixoViews()),
              (QStringList{QStringLiteral("identification"), QStringLiteral("Ixo type selection"),
                           QStringLiteral("Ixo record"), QStringLiteral("trip curve")}));
    EXPECT_EQ(Peer::names(control, walk.firmwareViews()), QStringList{QStringLiteral("Ixo settings")});
}

TEST_F(MainControlFrame, PageTableCaptionsFramesAndRecordNumbers)
{
    // One text number per row, 0 to 24. Rows 9 to 18 all use 127 and share frame 8, told apart by
    // a numbered suffix and a SubIndex.
    const int captionText[25] = {120, 121, 123, 125, 124, 597, 126, 598, 127, 127, 127, 127, 127,
                                 127, 127, 127, 127, 127, 127, 128, 130, 131, 132, 129, 133};
    const int frames[25] = {0, 1, 3, 5, 4, 15, 6, 16, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 10, 11, 12, 13, 14};
    // Captions are read when the table is filled: the text object came after the control.
    EXPECT_EQ(control.pageTree().pageEntry(PageRow(1)).Caption, QStringLiteral("?"));
    // Refills the table with the text object attached, so captions become "K<n>".
    control.ChangeLanguage(1);
    for (int row = 0; row < 25; ++row) {
        SCOPED_TRACE(row);
        const PageEntryType& e = control.pageTree().pageEntry(PageRow(row));
        QString caption = QStringLiteral("K%1").arg(captionText[row]);
        // A record row adds its number from 1, padded to two digits. Row 9 gives " 01", row 18
        // gives " 10".
        if (row >= 9 && row <= 18)
            caption += QStringLiteral(" %1").arg(row - 8, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(e.Caption, caption);
        EXPECT_EQ(e.FrameIndex, frames[row]);
        // Record rows carry a SubIndex of 0 to 9 (row minus 9). Every other row carries 255.
        EXPECT_EQ(e.SubIndex, row >= 9 && row <= 18 ? row - 9 : 255);
    }
    EXPECT_EQ(control.pageTree().pageEntry(PageRow(9)).Caption, QStringLiteral("K127 01"));
    EXPECT_EQ(control.pageTree().pageEntry(PageRow(18)).Caption, QStringLiteral("K127 10"));
    // Row 25 lies past the 25 rows, yet pageEntry still returns an entry, with an empty caption.
    EXPECT_TRUE(control.pageTree().pageEntry(PageRow(25)).Caption.isEmpty());
}

TEST_F(MainControlFrame, WithoutATextObjectEveryCaptionIsAQuestionMark)
{
    control.setobKyrResText(nullptr);
    control.ChangeLanguage(1);
    EXPECT_EQ(control.pageTree().pageEntry(PageRow(0)).Caption, QStringLiteral("?"));
    // Row 12 is a record row, so the suffix still follows the "?": 12 - 8 gives " 04".
    EXPECT_EQ(control.pageTree().pageEntry(PageRow(12)).Caption, QStringLiteral("? 04"));
}

TEST_F(MainControlFrame, SwitchingPagesShowsOneFrameWithTheRowsCaption)
{
    control.ChangeLanguage(1);
    control.ChangeDevice(Marvent::DeviceBreaker);
    // In the breaker tree, item indices equal rows, so index 4 is row 4 in frame 4.
    selectItem(4);
    EXPECT_EQ(control.aktItem(), 4);
    EXPECT_EQ(visibleFrames(), QList<int>{4});
    EXPECT_EQ(frame(4)->title(), QStringLiteral("K124"));

    // Record pages share frame 8: it is shown again with the caption of the new row.
    selectItem(9);
    EXPECT_EQ(visibleFrames(), QList<int>{8});
    EXPECT_EQ(frame(8)->title(), QStringLiteral("K127 01"));
    selectItem(18);
    EXPECT_EQ(visibleFrames(), QList<int>{8});
    EXPECT_EQ(frame(8)->title(), QStringLiteral("K127 10"));
    // lastFrame keeps the frame of the last switch, including a re-show of the shared record
    // frame.
    EXPECT_EQ(control.lastFrame(), 8);

    control.ChangeDevice(Marvent::DeviceIxo);
    // In the Ixo tree, index 7 is row 22, whose frame is 12 with text 132.
    selectItem(7);  // firmware page
    EXPECT_EQ(visibleFrames(), QList<int>{12});
    EXPECT_EQ(frame(12)->title(), QStringLiteral("K132"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlFrame, ShowPageTimesTheRefreshRoutineOfTheRow)
{
    // A manual clock that is never advanced makes every timed call report 0 ms. The previous clock
    // is put back at the end so later tests keep theirs.
    ManualClock clock;
    Clock* previous = Clock::install(&clock);
    // Debug mode makes the control send its trace through DebugPrint.
    control.setDebugMode(true);
    control.ChangeDevice(Marvent::DeviceBreaker);
    QSignalSpy trace(&control, &Marvent::DebugPrint);
    struct Case {
        int item;
        QString name;
    };
    // An empty name still expects a timing line, "Aufruf '' dauert 0 ms", so rows without a
    // refresh are also timed. Item 5 times two calls, named together with ", ".
    const QList<Case> cases{
        {1, QString()},  // identification: no refresh
        {2, QStringLiteral("UpdatePageComment")},
        {3, QStringLiteral("UpdatePageActData")},
        {4, QStringLiteral("UpdatePageParam")},
        {5, QStringLiteral("showSettings, UpdatePageKennlinie")},
        {7, QString()},  // trends
        {8, QStringLiteral("UpdateMainDiag")},
        {12, QStringLiteral("UpdatePageDiag")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Cleared before each switch, so only that switch's lines are checked.
        trace.clear();
        selectItem(c.item);
        QStringList texts;
        for (const auto& args : trace)
            texts << args.at(0).toString();
        // The trace gives the item index passed to ShowPage, not the page row.
        EXPECT_TRUE(texts.contains(QStringLiteral("ShowPage()-Methode Index:%1").arg(c.item)));
        EXPECT_TRUE(texts.contains(QStringLiteral("Aufruf '%1' dauert 0 ms").arg(c.name))) << texts.join('|').toStdString();
    }
    Clock::install(previous);
}

TEST_F(MainControlFrame, HelpContextIdsFollowTheVisiblePageTheModeAndDemoMode)
{
    // The ids before any device is chosen, one per frame. Frame 15 has none (0) until a mode sets
    // it.
    const int start[17] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1008,
                           1026, 1021, 1022, 1025, 1027, 1024, 0,    1032};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(control.pageTree().frameHelpContextID(i), start[i]) << i;

    control.ChangeDevice(Marvent::DeviceBreaker);
    EXPECT_EQ(control.pageTree().frameHelpContextID(3), 1004);
    // The breaker mode sets frame 15 to 1031. The Ixo mode below changes frames 3 and 15 again.
    EXPECT_EQ(control.pageTree().frameHelpContextID(15), 1031);
    EXPECT_EQ(control.pageTree().treeHelpContextID(), 1001);
    selectItem(4);
    // The tree's id follows the visible frame: item 4 shows frame 4, whose id is 1005.
    EXPECT_EQ(control.pageTree().treeHelpContextID(), 1005);

    control.ChangeDevice(Marvent::DeviceIxo);
    EXPECT_EQ(control.pageTree().frameHelpContextID(3), 1023);
    EXPECT_EQ(control.pageTree().frameHelpContextID(15), 1037);
    EXPECT_EQ(control.pageTree().treeHelpContextID(), 1021);

    // Demo mode replaces the ids of frames 0, 10 and 12. The tree then reports 1038, since the Ixo
    // title frame 10 is shown.
    control.setDemoMode(true);
    EXPECT_EQ(control.pageTree().frameHelpContextID(0), 1035);
    EXPECT_EQ(control.pageTree().frameHelpContextID(10), 1038);
    EXPECT_EQ(control.pageTree().frameHelpContextID(12), 1039);
    EXPECT_EQ(control.pageTree().treeHelpContextID(), 1038);
    selectItem(7);
    EXPECT_EQ(control.pageTree().treeHelpContextID(), 1039);

    control.setDemoMode(false);
    EXPECT_EQ(control.pageTree().frameHelpContextID(0), 1001);
    EXPECT_EQ(control.pageTree().frameHelpContextID(10), 1021);
    EXPECT_EQ(control.pageTree().frameHelpContextID(12), 1025);
    // With demo mode off, frame 12 returns to 1025. It is still shown after item 7 was selected,
    // so the tree reports 1025.
    EXPECT_EQ(control.pageTree().treeHelpContextID(), 1025);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlFrame, EveryHelpIdHasItsTopicInBothShippedHelpFiles)
{
    // Ids are gathered over both modes, each with and without demo mode, since each combination
    // can set different ids. A zero id has no topic and is skipped.
    QSet<int> ids;
    for (int device : {Marvent::DeviceBreaker, Marvent::DeviceIxo}) {
        control.ChangeDevice(device);
        for (bool demo : {false, true}) {
            control.setDemoMode(demo);
            // Frame 2 belongs to no page row, so its id is never shown.
            for (int i = 0; i < Marvent::FrameCount; ++i)
                if (i != 2 && control.pageTree().frameHelpContextID(i) != 0)
                    ids.insert(control.pageTree().frameHelpContextID(i));
        }
    }
    for (const char* file : {"kestavo_en.html", "kestavo_de.html"}) {
        // KESTAVO_SOURCE_DATA_DIR is a string literal that the preprocessor joins with "/help/".
        QFile f(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/help/") + QLatin1String(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        const QString html = QString::fromUtf8(f.readAll());
        // A topic is an element whose id attribute is the number, which the F1 test reaches as the
        // URL fragment.
        for (int id : ids)
            EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(id))) << file << " has no topic " << id;
    }
}

TEST_F(MainControlFrame, F1AndTheContextMenuOpenTheHelpFile)
{
    QDir dir(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/help"));
    control.setHelpFile(dir.filePath(QStringLiteral("kestavo_en.html")));
    QList<QUrl> opened;
    // Replaces the shell's URL opener with a recorder, so no browser starts. The empty opener at
    // the end restores the default.
    shell::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    control.ChangeDevice(Marvent::DeviceBreaker);
    control.ChangeLanguage(1);
    control.show();
    // The window must be exposed before key clicks reach the tree and item rectangles hold real
    // geometry.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control, 60000));
    tree()->setFocus();

    QTest::keyClick(tree(), Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), dir.filePath(QStringLiteral("kestavo_en.html")));
    // The tree starts on its title item, frame 0, whose id is 1001.
    EXPECT_EQ(opened[0].fragment(), QStringLiteral("1001"));  // the title page's topic

    // A right click on an item's text opens the menu; its item opens the help.
    auto* menu = control.findChild<QMenu*>(QStringLiteral("mnuContext"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->defaultAction()->text(), QStringLiteral("K119"));
    const QRect itemRect = tree()->visualItemRect(items().at(1));
    // The signal is emitted directly with a point 2 pixels into item 1's text, halfway down it.
    // This is the same request a right click makes.
    emit tree()->customContextMenuRequested(itemRect.topLeft() + QPoint(2, itemRect.height() / 2));
    EXPECT_TRUE(menu->isVisible());
    menu->defaultAction()->trigger();
    // Hidden by hand so the later checks can see whether a new request shows the menu again.
    menu->hide();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].toLocalFile(), dir.filePath(QStringLiteral("kestavo_en.html")));
    EXPECT_EQ(opened[1].fragment(), QStringLiteral("1001"));

    // The topic follows the visible page, and the mode's and demo mode's ids.
    items().at(4)->setSelected(true);
    tree()->setCurrentItem(items().at(4));
    QTest::keyClick(tree(), Qt::Key_F1);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2].fragment(), QStringLiteral("1005"));
    control.ChangeDevice(Marvent::DeviceIxo);
    control.setDemoMode(true);
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_F1);
    ASSERT_EQ(opened.size(), 4);
    // ChangeDevice makes the Ixo title current, frame 10, whose demo id is 1038.
    EXPECT_EQ(opened[3].fragment(), QStringLiteral("1038"));
    control.setDemoMode(false);
    control.ChangeDevice(Marvent::DeviceBreaker);

    // Beside the text, or in the empty part of the tree, nothing opens.
    emit tree()->customContextMenuRequested(QPoint(tree()->viewport()->width() - 2, itemRect.center().y()));
    EXPECT_FALSE(menu->isVisible());
    // Near the bottom of the viewport there is no item, since the breaker tree's items fit above
    // it.
    emit tree()->customContextMenuRequested(QPoint(5, tree()->viewport()->height() - 3));
    EXPECT_FALSE(menu->isVisible());
    shell::setOpener({});
}

TEST_F(MainControlFrame, TheControlKeepsItsSize)
{
    // At 15 twips per pixel, 10320 x 8130 twips is 688 x 542.
    const QSize size(688, 542);  // 10320 x 8130 twips
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control, 60000));
    EXPECT_EQ(control.size(), size);
    control.resize(300, 200);
    EXPECT_EQ(control.size(), size);
    // A caption refill does not release the fixed size either.
    control.ChangeLanguage(1);
    control.resize(900, 900);
    EXPECT_EQ(control.size(), size);
}

// The shipped captions of the tree's pages, English and German.
class CaptionTexts : public FakeTexts {
public:
    // Picks the German text of each known caption instead of the English one.
    bool german = false;
    QString GetResourceText(const QString& objectName, int number) override
    {
        static const QHash<int, QPair<QString, QString>> captions{
            {120, {"Kyr trip unit", "Kyr-Auslöser"}},      {121, {"Identification", "Identifikation"}},
            {123, {"Comment", "Kommentar"}},               {124, {"Protection settings", "Schutzeinstellungen"}},
            {125, {"Operating data", "Betriebsdaten"}},    {126, {"Currents", "Ströme"}},
            {127, {"Diagnosis", "Diagnose"}},              {128, {"Control functions", "Steuerfunktionen"}},
            {129, {"Breaker type", "Schaltertyp"}},        {130, {"Ixo device", "Ixo-Gerät"}},
            {131, {"Ixo settings", "Ixo-Einstellungen"}},  {132, {"Firmware download", "Firmware-Download"}},
            {133, {"Breaker parameters", "Schalterparameter"}}, {597, {"Trip curve", "Auslösekennlinie"}},
            {598, {"Trends", "Trends"}},
        };
        // Only the tree's captions get real text. Every other number falls back to "K<n>" or the
        // object name followed by the number.
        if (objectName == QLatin1String("KyrIxoControl") && captions.contains(number))
            return german ? captions[number].second : captions[number].first;
        return FakeTexts::GetResourceText(objectName, number);
    }
};

TEST_F(MainControlFrame, TheTreeFitsItsLongestItemInEachLanguage)
{
    // Measured with the short "K<n>" captions, before any device is built, as the base for the
    // widening below.
    const int ownWidth = tree()->width();
    const int frameLeft = frame(0)->x();
    CaptionTexts captions;
    control.setobKyrResText(&captions);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control, 60000));

    struct Case {
        int device;
        bool german;
        const char* longest;
    };
    const Case cases[] = {
        {Marvent::DeviceBreaker, false, "Protection settings"},
        {Marvent::DeviceBreaker, true, "Auslösekennlinie"},
        {Marvent::DeviceIxo, true, "Auslösekennlinie"},
        {Marvent::DeviceIxo, false, "Breaker parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.longest);
        captions.german = c.german;
        control.ChangeDevice(int16_t(c.device));
        // The two values passed here are those the test uses for German and English.
        control.ChangeLanguage(c.german ? 1031 : 1033);
        // Lets the pending layout and resize work run before any width is measured.
        QCoreApplication::processEvents();
        QStringList texts;
        for (QTreeWidgetItem* item : items())
            texts << item->text(0);
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.longest))) << texts.join(" | ").toStdString();

        // Every item is shown whole: the tree's column needs no more than the tree shows.
        EXPECT_LE(tree()->header()->sectionSize(0), tree()->viewport()->width());
        EXPECT_EQ(tree()->horizontalScrollBar()->maximum(), 0);
        // Each item's text must end inside the viewport, counting its indentation from
        // visualItemRect.
        for (QTreeWidgetItem* item : items())
            EXPECT_LE(tree()->visualItemRect(item).left() + QFontMetrics(item->font(0)).horizontalAdvance(item->text(0)),
                      tree()->viewport()->width())
                << item->text(0).toStdString();
        // The pages stand right of the tree, the control holds them, and they keep their size.
        EXPECT_GT(tree()->width(), ownWidth);
        EXPECT_GE(frame(0)->x(), tree()->geometry().right());
        // The frames move right by exactly as much as the tree widened, and the control widens by
        // the same amount over its 688 pixels.
        EXPECT_EQ(frame(0)->x() - frameLeft, tree()->width() - ownWidth);
        EXPECT_EQ(control.width(), 688 + tree()->width() - ownWidth);
        control.resize(300, 200);
        EXPECT_EQ(control.width(), 688 + tree()->width() - ownWidth);
    }

    // Short captions again: the tree, the pages and the control are back at their own places.
    control.setobKyrResText(&texts);
    control.ChangeLanguage(1);
    EXPECT_EQ(tree()->width(), ownWidth);
    EXPECT_EQ(frame(0)->x(), frameLeft);
    EXPECT_EQ(control.size(), QSize(688, 542));
    // Set only by hand, to save a German picture of the tree for viewing.
    if (std::getenv("KESTAVO_SAVE_PICTURES")) {
        captions.german = true;
        control.setobKyrResText(&captions);
        control.ChangeDevice(Marvent::DeviceBreaker);
        control.ChangeLanguage(1031);
        control.grab().save(QStringLiteral("/tmp/main_control_tree_de.png"));
    }
}

TEST_F(MainControlFrame, ProgInfoFillsTheTitlePagesLabels)
{
    struct Case {
        QString info;
        QString head;
        QString build;
        bool error;
    };
    // The expected labels trace the split. "Kestavo 1.0 - Build 123" gives the head "Kestavo 1.0"
    // and " Build 123". "Kestavo 2.1-Build7" gives "Kestavo 2.1" and "-Build7". Fewer than three
    // fields, or an empty first field, change nothing and raise no message.
    const QList<Case> cases{
        {QStringLiteral("Kestavo 1.0 - Build 123;x;y"), QStringLiteral("Kestavo 1.0"), QStringLiteral(" Build 123"), false},
        {QStringLiteral("Kestavo 2.1-Build7;;"), QStringLiteral("Kestavo 2.1"), QStringLiteral("-Build7"), false},
        {QStringLiteral("Kestavo 1.0 - Build 123;only one"), QString(), QString(), false},
        {QStringLiteral(";Build 1;"), QString(), QString(), false},
        {QStringLiteral("Kestavo 1.0;a;b"), QString(), QString(), true},       // no "Build"
        {QStringLiteral("Build 1 - x;a;b"), QString(), QString(), true},       // "Build" at position 1
        {QStringLiteral("Kestavo 1.0 Build 1;a;b"), QString(), QString(), true},  // no "-" before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info.toStdString());
        for (int i : {0, 3, 5, 8})
            control.findChild<QLabel*>(QStringLiteral("lblProgInfo_%1").arg(i))->setText(QStringLiteral("old"));
        messages.clear();
        control.ProgInfo(c.info, QStringLiteral(";"));
        const bool changes = !c.head.isEmpty();
        for (int i : {0, 5})
            EXPECT_EQ(control.findChild<QLabel*>(QStringLiteral("lblProgInfo_%1").arg(i))->text(),
                      changes ? c.head : QStringLiteral("old"));
        for (int i : {3, 8})
            EXPECT_EQ(control.findChild<QLabel*>(QStringLiteral("lblProgInfo_%1").arg(i))->text(),
                      changes ? c.build : QStringLiteral("old"));
        // A malformed first field raises one message titled ProgInfo and leaves every label as it
        // was.
        if (c.error) {
            ASSERT_EQ(messages.count(), 1);
            EXPECT_EQ(messages.messages()[0].title, QStringLiteral("ProgInfo"));
            EXPECT_TRUE(messages.messages()[0].text.startsWith(QStringLiteral("Error(5): ")));
        } else {
            EXPECT_EQ(messages.count(), 0);
        }
    }
}

TEST_F(MainControlFrame, PictureOfTheControlWithAFakeDataLayer)
{
    FakeDataLayer layer;
    // Connects the breaker data layer so that emitting its link signal below drives the control.
    control.setpDataLayer(&layer);
    control.ProgInfo(QStringLiteral("Kestavo 1.0 - Build 42;x;y"), QStringLiteral(";"));
    control.ChangeDevice(Marvent::DeviceBreaker);
    control.ChangeLanguage(1);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control, 60000));
    // The breaker title page, shown until the link goes Online.
    const QImage titlePicture = control.grab().toImage();
    const QString titlePath = QDir::temp().filePath(QStringLiteral("main_control_breaker_title.png"));
    EXPECT_TRUE(titlePicture.save(titlePath));
    std::printf("picture: %s\n", qPrintable(titlePath));
    // The signal is emitted from the test, as the layer itself would on going Online.
    emit layer.OnLinkState(Online);
    // Both title pages carry a picture.
    for (const char* name : {"imgKyrTitle", "imgIxoTitle"}) {
        auto* image = control.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(image, nullptr) << name;
        // allGray is false only when at least one pixel has colour, so an empty or blank picture
        // fails.
        EXPECT_FALSE(image->grab().toImage().allGray()) << name;
    }
    const QImage picture = control.grab().toImage();
    // grab returns device pixels, so the picture is the logical size times the device pixel ratio.
    EXPECT_EQ(picture.size(), control.size() * picture.devicePixelRatio());
    const QString path = QDir::temp().filePath(QStringLiteral("main_control_breaker.png"));
    EXPECT_TRUE(picture.save(path));
    std::printf("picture: %s\n", qPrintable(path));

    // The parameter page.
    selectItem(4);
    const QImage paramPicture = control.grab().toImage();
    const QString paramPath = QDir::temp().filePath(QStringLiteral("main_control_param.png"));
    EXPECT_TRUE(paramPicture.save(paramPath));
    std::printf("picture: %s\n", qPrintable(paramPath));

    // The interface-device title page with the program information.
    FakeDataLayerIxo ixo;
    control.setpDataLayerIxo(&ixo);
    // Puts the Ixo layer into its connecting state before the Ixo tree is built.
    emit ixo.OnLinkState(TryConnect);
    control.ChangeDevice(Marvent::DeviceIxo);
    control.ChangeLanguage(1);
    // Grabbed while the Ixo title page is still shown, and saved after the parameter page has been
    // captured.
    const QImage ixoPicture = control.grab().toImage();
    // In the Ixo tree, index 4 is row 24, shown in frame 14.
    control.findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"))->setCurrentItem(items().at(4));
    EXPECT_TRUE(control.grab().toImage().save(QDir::temp().filePath(QStringLiteral("main_control_ixo_param.png"))));
    const QString ixoPath = QDir::temp().filePath(QStringLiteral("main_control_ixo.png"));
    EXPECT_TRUE(ixoPicture.save(ixoPath));
    std::printf("picture: %s\n", qPrintable(ixoPath));
}

} // namespace
