// The events of both data layers: link states (root picture, fetch button, page switch on Online,
// trend display), breaker data changes, loaded data and the interface device's received record.

#include "main_control/ixorecordcoordinator.h"
#include "main_control/marvent.h"
#include "main_control/pagetree.h"
#include "main_control/tests/fakes.h"
#include "main_control/tests/marventtestpeer.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace maincontroltest;

struct MarventTestPeer::Binding {
    // The one-shot checks after an upload and after a download.
    static const QTimer& timer1(const Marvent& c) { return c.page<IxoRecordCoordinator>()->m_timer1; }
    static const QTimer& timer2(const Marvent& c) { return c.page<IxoRecordCoordinator>()->m_timer2; }
};
using MarventBindingPeer = MarventTestPeer::Binding;

namespace {

class MainControlBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        control.setobKyrResText(&texts);
        // Both data layers share one device database.
        layer.setobKyrInfo(ixo.obKyrInfo());
        control.setpDataLayer(&layer);
        control.setpDataLayerIxo(&ixo);
    }
    void TearDown() override { control.setobKyrResText(nullptr); }

    QTreeWidget* tree() { return control.findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr")); }
    QGroupBox* frame(int i) { return control.findChild<QGroupBox*>(QStringLiteral("fr_Kyr_%1").arg(i)); }
    QPushButton* button(const char* name) { return control.findChild<QPushButton*>(QLatin1String(name)); }
    void selectItem(int index)
    {
        QTreeWidgetItemIterator it(tree());
        for (int i = 0; i < index; ++i)
            ++it;
        tree()->setCurrentItem(*it);
    }
    int currentTreeIndex()
    {
        int i = 0;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it, ++i)
            if (*it == tree()->currentItem())
                return i;
        return -1;
    }
    QStringList traceOf(const std::function<void()>& call)
    {
        control.setDebugMode(true);
        QSignalSpy spy(&control, &Marvent::DebugPrint);
        call();
        control.setDebugMode(false);
        QStringList list;
        for (const auto& args : spy)
            list << args.at(0).toString();
        return list;
    }
    static DiagnoseType diagnosisWithData()
    {
        DiagnoseType d;
        d.Nr[0].DatenVorhanden = true;
        d.Nr[0].Datum = QStringLiteral("01.02.26");
        d.Schaltspiele = 5;
        return d;
    }

    testsupport::MessageRecorder messages;
    FakeTexts texts;
    FakeDataLayer layer;
    FakeDataLayerIxo ixo;
    Marvent control;
};

TEST_F(MainControlBinding, OnlineSwitchesFromTheTitleAndRecordPagesToIdentification)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    for (int item = 0; item <= 18; ++item) {
        SCOPED_TRACE(item);
        emit layer.OnLinkState(Offline);
        selectItem(item);
        const int frameBefore = control.lastFrame();
        emit layer.OnLinkState(Online);
        const bool switches = item == 0 || (item >= 9 && item <= 18);
        EXPECT_EQ(control.aktItem(), switches ? 1 : item);
        EXPECT_EQ(currentTreeIndex(), switches ? 1 : item);
        EXPECT_EQ(control.lastFrame(), switches ? 1 : frameBefore);
        EXPECT_FALSE(frame(control.lastFrame())->isHidden());
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlBinding, TheBreakerLinkLeavesThePageOfTheIxoTreeAlone)
{
    // The breaker pages it brings forward are not in the Ixo tree: no Ixo page takes their place.
    control.ChangeDevice(Marvent::DeviceIxo);
    for (int item = 0; item < 8; ++item) {
        SCOPED_TRACE(item);
        selectItem(item);
        const int frameBefore = control.lastFrame();
        emit layer.OnLinkState(Offline);
        emit layer.OnLinkState(Online);
        EXPECT_EQ(control.aktItem(), item);
        EXPECT_EQ(currentTreeIndex(), item);
        emit layer.OnLoadData();
        EXPECT_EQ(control.aktItem(), item);
        EXPECT_EQ(control.lastFrame(), frameBefore);
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlBinding, LinkStatesPaintTheRootAndSetTheButtons)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    EXPECT_EQ(control.pageTree().rootPicture(), 1);
    struct Case {
        LinkState state;
        int picture;
        bool fetchEnabled;
        int trendsOff;  // OnTrendsDisplay(false) raised
    };
    const QList<Case> cases{
        {TryConnect, 2, false, 0},
        {Online, 3, true, 1},
        {ComError, 4, false, 0},
        {Offline, 1, false, 1},
    };
    QSignalSpy trends(&control, &Marvent::OnTrendsDisplay);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        trends.clear();
        emit layer.OnLinkState(c.state);
        EXPECT_EQ(control.pageTree().rootPicture(), c.picture);
        EXPECT_EQ(button("cmdFetchDiag")->isEnabled(), c.fetchEnabled);
        ASSERT_EQ(trends.count(), c.trendsOff);
        if (c.trendsOff) {
            EXPECT_FALSE(trends[0][0].toBool());
        }
    }

    // The Ixo link paints the root too, and gates the firmware buttons.
    control.ChangeDevice(Marvent::DeviceIxo);
    struct IxoCase {
        LinkState state;
        int picture;
        bool firmwareEnabled;
    };
    const QList<IxoCase> ixoCases{
        {TryConnect, 2, false}, {Online, 3, false}, {ComError, 4, false}, {Offline, 1, true}, {Online, 3, true},
    };
    for (const IxoCase& c : ixoCases) {
        SCOPED_TRACE(int(c.state));
        emit ixo.OnLinkState(c.state);
        EXPECT_EQ(control.pageTree().rootPicture(), c.picture);
        EXPECT_EQ(button("CmdFWDelete")->isEnabled(), c.firmwareEnabled);
        EXPECT_EQ(button("CmdFWLaden")->isEnabled(), c.firmwareEnabled);
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlBinding, RebuildingTheTreeShowsTheLinkStateOfTheActiveMode)
{
    emit layer.OnLinkState(ComError);
    control.ChangeDevice(Marvent::DeviceBreaker);
    EXPECT_EQ(control.pageTree().rootPicture(), 4);
    control.ChangeLanguage(1);
    EXPECT_EQ(control.pageTree().rootPicture(), 4);

    // In Ixo mode the root shows the Ixo link, also after a language change.
    emit ixo.OnLinkState(Online);
    control.ChangeDevice(Marvent::DeviceIxo);
    EXPECT_EQ(control.pageTree().rootPicture(), 3);
    control.ChangeLanguage(2);
    EXPECT_EQ(control.pageTree().rootPicture(), 3);

    emit layer.OnLinkState(Offline);
    control.ChangeDevice(Marvent::DeviceBreaker);
    EXPECT_EQ(control.pageTree().rootPicture(), 1);
}

TEST_F(MainControlBinding, ANewSerialNumberClearsTheDiagnosisBeforeItIsShown)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    layer.setSerialNumber(4711);
    layer.setDiagnose(diagnosisWithData());
    layer.setChangedBlocks({0});
    emit layer.OnDataChanged(true);
    EXPECT_EQ(layer.Diagnose(), DiagnoseType{});

    // The same breaker keeps its records.
    layer.setDiagnose(diagnosisWithData());
    emit layer.OnDataChanged(true);
    EXPECT_EQ(layer.Diagnose(), diagnosisWithData());

    // A cycle without changes does not look at the serial number.
    layer.setSerialNumber(815);
    layer.setChangedBlocks({}, false);
    emit layer.OnDataChanged(true);
    EXPECT_EQ(layer.Diagnose(), diagnosisWithData());
    layer.setChangedBlocks({1});
    emit layer.OnDataChanged(true);
    EXPECT_EQ(layer.Diagnose(), DiagnoseType{});
    EXPECT_EQ(messages.count(), 0);
}

// The parameter page's indicators and the curve follow the settings themselves: they are shown
// again when the settings changed, whichever blocks came with them, and not for blocks alone (the
// blocks that carry the settings included); the identification follows every changed block.
TEST_F(MainControlBinding, OnlyChangedSettingsRefreshTheParameterPageAndTheCurve)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    emit layer.OnDataChanged(true);  // the settings of the start are announced once
    for (int block = 0; block < 16; ++block) {
        SCOPED_TRACE(block);
        layer.setChangedBlocks({block});
        const QStringList trace = traceOf([&] { emit layer.OnDataChanged(true); });
        EXPECT_FALSE(trace.contains(QStringLiteral("UpdatePageParam()-Methode")));
        EXPECT_FALSE(trace.contains(QStringLiteral("UpdatePageKennlinie()-Methode")));
        EXPECT_TRUE(trace.contains(QStringLiteral("UpdatePageIdentifikation()-Methode")));
    }
    for (const int block : {0, 3}) {
        SCOPED_TRACE(block);
        ParameterValType p = layer.AktParamVal();
        p.Ir += 0.1f;
        layer.setChangedBlocks({block});
        const QStringList trace = traceOf([&] {
            layer.setAktParamVal(p);
            emit layer.OnDataChanged(true);
        });
        EXPECT_EQ(trace.count(QStringLiteral("UpdatePageParam()-Methode")), 1);
        EXPECT_EQ(trace.count(QStringLiteral("UpdatePageKennlinie()-Methode")), 1);
    }
    EXPECT_EQ(messages.count(), 0);
}

// Each breaker event runs its pages' refreshes in one fixed order, whatever the order of the
// control's page list: the trace names each refresh as it starts.
TEST_F(MainControlBinding, BreakerEventsRunTheirRefreshesInTheirOrder)
{
    struct Case {
        const char* event;
        std::function<void()> emitEvent;
        QStringList order;  // each entry starts a trace line, in this order; others may come between
    };
    const QList<Case> cases{
        {"InitPages", [&] { emit layer.InitPages(); },
         {"m_obDataLayer_InitPages()-Methode", "InitPageActData()-Methode", "InitPageParam()-Methode",
          "InitPageDiag()-Methode"}},
        {"OnLoadData", [&] { emit layer.OnLoadData(); },
         {"OnLoadData()-Methode", "UpdatePageComment()", "InitPageDiag()-Methode", "InitPageActData()-Methode",
          "CheckLabels()-Methode", "UpdatePageIdentifikation()-Methode", "UpdatePageParam()-Methode",
          "UpdatePageKennlinie()-Methode", "UpdatePageActData()-Methode"}},
        {"OnDataChanged", [&] { emit layer.OnDataChanged(true); },
         {"CheckLabels()-Methode", "UpdatePageIdentifikation()-Methode", "UpdatePageActData()-Methode",
          "Update_StromSnapshot()-Methode"}},
    };
    control.ChangeDevice(Marvent::DeviceBreaker);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        selectItem(3);
        emit layer.OnLinkState(Online);  // the next change with a result takes a snapshot
        layer.setChangedBlocks({0, 3});
        const QStringList trace = traceOf(c.emitEvent);
        qsizetype at = 0;
        for (const QString& step : c.order) {
            while (at < trace.size() && !trace[at].startsWith(step))
                ++at;
            ASSERT_LT(at, trace.size()) << "missing or out of order: " << step.toStdString();
            ++at;
        }
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlBinding, DataChangesRefreshLiveValuesOnlyWithAResult)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    selectItem(3);
    layer.setChangedBlocks({0});
    emit layer.OnLinkState(Online);  // the next change with a result takes a snapshot

    QSignalSpy pages(&control, &Marvent::PageSelect);
    QSignalSpy updates(&control, &Marvent::ParamUpdate);
    QStringList trace = traceOf([&] { emit layer.OnDataChanged(false); });
    EXPECT_TRUE(trace.contains(QStringLiteral("CheckLabels()-Methode")));
    EXPECT_TRUE(trace.contains(QStringLiteral("UpdatePageIdentifikation()-Methode")));
    EXPECT_FALSE(trace.contains(QStringLiteral("UpdatePageActData()-Methode")));
    EXPECT_FALSE(trace.contains(QStringLiteral("Update_StromSnapshot()-Methode")));

    trace = traceOf([&] { emit layer.OnDataChanged(true); });
    EXPECT_TRUE(trace.contains(QStringLiteral("UpdatePageActData()-Methode")));
    EXPECT_EQ(trace.count(QStringLiteral("Update_StromSnapshot()-Methode")), 1);
    trace = traceOf([&] { emit layer.OnDataChanged(true); });
    EXPECT_FALSE(trace.contains(QStringLiteral("Update_StromSnapshot()-Methode")));

    // With no diagnosis fetch running, every change keeps the breaker in Datamode page 0.
    ASSERT_EQ(pages.count(), 3);
    EXPECT_EQ(pages[0][0].value<Betriebsart>(), Datamode);
    EXPECT_EQ(pages[0][1].value<int16_t>(), 0);
    EXPECT_EQ(updates.count(), 3);

    // Live values are refreshed for items 1, 2, 3, 4 and 6 only.
    for (int item : {1, 2, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(item);
        selectItem(item);
        trace = traceOf([&] { emit layer.OnDataChanged(true); });
        const bool live = item == 1 || item == 2 || item == 4 || item == 6;
        EXPECT_EQ(trace.contains(QStringLiteral("UpdatePageActData()-Methode")), live);
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlBinding, LoadedBreakerDataKeepTheirDiagnosisAndShowIdentification)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    layer.setSerialNumber(1234);
    layer.setDiagnose(diagnosisWithData());
    layer.setChangedBlocks({3});
    emit layer.OnLoadData();
    EXPECT_EQ(layer.Diagnose(), diagnosisWithData());
    EXPECT_EQ(control.aktItem(), 1);
    EXPECT_EQ(currentTreeIndex(), 1);
    EXPECT_EQ(control.lastFrame(), 1);

    // The first cycle of that breaker keeps them too; another breaker's does not.
    emit layer.OnDataChanged(true);
    EXPECT_EQ(layer.Diagnose(), diagnosisWithData());
    layer.setSerialNumber(99);
    emit layer.OnDataChanged(true);
    EXPECT_EQ(layer.Diagnose(), DiagnoseType{});
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlBinding, InitPagesHidesTheBreakerTypeLabels)
{
    for (int i = 0; i < 9; ++i)
        control.findChild<QLabel*>(QStringLiteral("lblKyrTyp_%1").arg(i))->setVisible(true);
    emit layer.InitPages();
    for (int i = 0; i < 9; ++i) {
        const bool hidden = i >= 2 && i <= 8 && i != 7;
        EXPECT_EQ(control.findChild<QLabel*>(QStringLiteral("lblKyrTyp_%1").arg(i))->isHidden(), hidden) << i;
    }
}

TEST_F(MainControlBinding, AReceivedIxoRecordShowsTheSettingsAndChecksADownload)
{
    control.ChangeDevice(Marvent::DeviceIxo);
    const QTimer& timer1 = MarventBindingPeer::timer1(control);
    const QTimer& timer2 = MarventBindingPeer::timer2(control);

    // Items 3 to 6 stay; any other switches to the Ixo settings.
    for (int item = 0; item < 8; ++item) {
        SCOPED_TRACE(item);
        selectItem(item);
        emit ixo.OnDataReceived();
        const bool stays = item >= 3 && item <= 6;
        EXPECT_EQ(control.aktItem(), stays ? item : 3);
        EXPECT_EQ(currentTreeIndex(), stays ? item : 3);
    }
    EXPECT_EQ(control.lastFrame(), 11);

    // Without a chosen type a motor function raises no question.
    ixo.m_param.Motorfunktion = 120;
    emit ixo.OnDataReceived();
    EXPECT_FALSE(timer1.isActive());
    EXPECT_FALSE(timer2.isActive());

    // The read-back of a download checks the firmware bands, once.
    control.PrepareDownload();
    ixo.readBack = true;
    emit ixo.OnDataReceived();
    EXPECT_FALSE(timer1.isActive());
    EXPECT_TRUE(timer2.isActive());
    EXPECT_EQ(timer2.interval(), 100);
    EXPECT_TRUE(timer2.isSingleShot());
    EXPECT_EQ(messages.count(), 0);

    // A download that brought no read-back: the next upload is no read-back to check, nor is
    // a read-back after it that nothing prepared.
    const_cast<QTimer&>(timer2).stop();
    control.PrepareDownload();
    ixo.readBack = false;
    emit ixo.OnDataReceived();
    EXPECT_FALSE(timer2.isActive());
    ixo.readBack = true;
    emit ixo.OnDataReceived();
    EXPECT_FALSE(timer2.isActive());
    ixo.readBack = false;
}

TEST_F(MainControlBinding, AFailingIxoRecordEndsTheHandlerWithItsErrorBox)
{
    control.ChangeDevice(Marvent::DeviceIxo);
    ixo.failRecord = true;
    emit ixo.OnDataReceived();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Ixo:OnDataReceived"));
    EXPECT_TRUE(messages.messages()[0].text.startsWith(QStringLiteral("Error(91): ")));
    // The steps after the failure did not run: the title page is still shown.
    EXPECT_EQ(control.aktItem(), 0);
    EXPECT_EQ(control.lastFrame(), 10);
}

TEST_F(MainControlBinding, LoadedIxoDataShowTheSettings)
{
    control.ChangeDevice(Marvent::DeviceIxo);
    for (int item : {0, 1, 2, 3, 5, 6, 7}) {
        SCOPED_TRACE(item);
        selectItem(item);
        const QStringList trace = traceOf([&] { emit ixo.OnLoadData(); });
        const bool stays = item >= 3 && item <= 6;
        EXPECT_EQ(control.aktItem(), stays ? item : 3);
        EXPECT_TRUE(trace.contains(QStringLiteral("Set_KyrType()-Methode")));
        EXPECT_TRUE(trace.contains(QStringLiteral("UpdatePageIxoLsParam()-Methode")));
    }
    EXPECT_EQ(messages.count(), 0);
}

// The trip-curve page's controls are made when the page is first shown, with the texts and the
// export set-up of the language pass that ran before.
TEST_F(MainControlBinding, TheTripCurvePageIsMadeWhenFirstShown)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    control.ChangeLanguage(1);
    // The language pass set the export up before the page was made; the test sets no export
    // configuration, which the set-up reported.
    const int boxesBefore = messages.count();
    ASSERT_GE(boxesBefore, 1);
    EXPECT_TRUE(messages.messages().back().text.startsWith(QStringLiteral("Excel Export - Log CFG-File failed")));
    EXPECT_EQ(control.findChild<QWidget*>(QStringLiteral("Kennlinien1")), nullptr);
    EXPECT_EQ(button("btnPrintKennl"), nullptr);
    for (int item = 0; item < 25 && control.lastFrame() != 15; ++item)
        selectItem(item);
    ASSERT_EQ(control.lastFrame(), 15);
    ASSERT_NE(control.findChild<QWidget*>(QStringLiteral("Kennlinien1")), nullptr);
    ASSERT_NE(button("btnPrintKennl"), nullptr);
    EXPECT_EQ(button("btnPrintKennl")->text(), QStringLiteral("K612"));
    auto* columns = control.findChild<QComboBox*>(QStringLiteral("comExcelSpalte"));
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->count(), 3);
    // Making the page sets the export up no second time.
    EXPECT_EQ(messages.count(), boxesBefore);
    // Shown again, the page is not made again.
    QWidget* chart = control.findChild<QWidget*>(QStringLiteral("Kennlinien1"));
    selectItem(1);
    for (int item = 0; item < 25 && control.lastFrame() != 15; ++item)
        selectItem(item);
    EXPECT_EQ(control.findChildren<QWidget*>(QStringLiteral("Kennlinien1")), QList<QWidget*>{chart});
    EXPECT_EQ(messages.count(), boxesBefore);
}

// The interface-device pages are made when the control first enters Ixo mode; a control in
// breaker mode never holds them. Made late, they carry the texts of the language pass that ran
// before and the firmware buttons' lock of the link state reported before.
TEST_F(MainControlBinding, TheIxoPagesAreMadeWhenIxoModeIsFirstChosen)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    control.ChangeLanguage(1);
    emit ixo.OnLinkState(TryConnect);
    for (const char* name : {"ctlIxoLSIr", "ctlIxoLSParam_0", "CmdFWLaden", "DebugWnd", "lstTypen", "lblLeg_3"})
        EXPECT_EQ(control.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    // The breaker parameter page, made when first shown, has its legends.
    EXPECT_EQ(control.findChild<QWidget*>(QStringLiteral("ctlKyrIr")), nullptr);
    selectItem(4);
    ASSERT_EQ(control.lastFrame(), 4);
    EXPECT_NE(control.findChild<QWidget*>(QStringLiteral("ctlKyrIr")), nullptr);
    for (const char* name : {"lblLeg_0", "lblLeg_1"}) {
        auto* legend = frame(4)->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(legend, nullptr) << name;
        EXPECT_TRUE(legend->text().startsWith(QLatin1Char('K'))) << name;
    }

    control.ChangeDevice(Marvent::DeviceIxo);
    for (const char* name : {"ctlIxoLSIr", "ctlIxoLSParam_0", "CmdFWLaden", "DebugWnd", "lstTypen"})
        EXPECT_NE(control.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    ASSERT_NE(button("CmdFWLaden"), nullptr);
    EXPECT_EQ(button("CmdFWLaden")->text(), QStringLiteral("K16"));
    EXPECT_EQ(button("CmdFWDelete")->text(), QStringLiteral("K17"));
    EXPECT_FALSE(button("CmdFWLaden")->isEnabled());
    emit ixo.OnLinkState(Offline);
    EXPECT_TRUE(button("CmdFWLaden")->isEnabled());

    // Back and forth, the pages are not made again.
    control.ChangeDevice(Marvent::DeviceBreaker);
    control.ChangeDevice(Marvent::DeviceIxo);
    EXPECT_EQ(control.findChildren<QPushButton*>(QStringLiteral("CmdFWLaden")).size(), 1);
}

} // namespace
