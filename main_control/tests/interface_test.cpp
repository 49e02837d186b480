// The control's public members: data layers, device mode, language steps, switches and events.

#include "main_control/ixobreakerparampage.h"
#include "main_control/ixorecord.h"
#include "main_control/marvent.h"
#include "main_control/tests/fakes.h"
#include "main_control/tests/marventtestpeer.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

using namespace maincontroltest;

// Returns the control's Ixo record by reference through its member pointer, so tests can write
// breaker settings in place and read them back through control.ixoParam(). The dereference
// requires the control to hold a record.
struct MarventTestPeer::Interface {
    static IxoRecord& breakerSettings(Marvent& c) { return *c.m_ixoRecord; }
};
using MarventInterfacePeer = MarventTestPeer::Interface;

namespace {

// Each test gets a fresh control. Members are built in declaration order and destroyed in reverse,
// so the control is built after, and destroyed before, the message recorder, the export settings
// and the fake texts it may reach.
class MainControlInterface : public ::testing::Test {
protected:
    // The text object is shared by every control (see PropertiesKeepTheirValues), so it is
    // installed for each test and set back to null in TearDown; otherwise a control in a later
    // test could still hold a pointer to this fixture's FakeTexts after it is destroyed.
    void SetUp() override { control.setobKyrResText(&texts); }
    void TearDown() override { control.setobKyrResText(nullptr); }

    // Looks up the group box named fr_Kyr_<i>. findChild yields null when no such child exists,
    // and the tests dereference the result directly.
    QGroupBox* frame(int i) { return control.findChild<QGroupBox*>(QStringLiteral("fr_Kyr_%1").arg(i)); }
    // The trace texts of a call with DebugMode on.
    QStringList traceOf(const std::function<void()>& call)
    {
        // Debug mode is on only while the call runs, so prints from earlier set-up steps are not
        // collected.
        control.setDebugMode(true);
        // The spy is attached after debug mode is switched on, so anything printed by switching it
        // on is not counted. It records one argument list per DebugPrint emission.
        QSignalSpy spy(&control, &Marvent::DebugPrint);
        call();
        control.setDebugMode(false);
        QStringList list;
        // Only the first argument of each emission is kept, as a string, in emission order.
        for (const auto& args : spy)
            list << args.at(0).toString();
        return list;
    }
    // The names of the routines among the trace texts, in their order.
    static QStringList routines(const QStringList& trace, const QStringList& names)
    {
        // The outer loop runs over the trace, so the result keeps the order of the calls, and a
        // routine traced twice appears twice. A text counts only as an exact match of a name plus
        // "()-Methode"; everything else, including routines not in the list, is dropped. Example:
        // "SetTreeState()-Methode", "x", "UpdateUserControl()-Methode" gives SetTreeState,
        // UpdateUserControl.
        QStringList found;
        for (const QString& t : trace)
            for (const QString& n : names)
                if (t == n + QStringLiteral("()-Methode"))
                    found << n;
        return found;
    }

    // Collects the message boxes the control shows; most tests end by expecting its count to be
    // zero.
    testsupport::MessageRecorder messages;
    ExportSettings exportSettings;
    FakeTexts texts;
    Marvent control;
};

TEST_F(MainControlInterface, DataLayersAreBoundAndReleased)
{
    FakeDataLayer first;
    FakeDataLayer second;
    control.setpDataLayer(&first);
    EXPECT_EQ(control.pDataLayer(), &first);
    control.ChangeDevice(Marvent::DeviceBreaker);

    // linkState(0) holds the state reported by the general data layer; index 1 belongs to the Ixo
    // layer (see the next test).
    emit first.OnLinkState(Online);
    EXPECT_EQ(control.linkState(0), Online);

    // The previous layer's events stop once another is set, and all stop with nothing set.
    control.setpDataLayer(&second);
    // ComError from the released layer is ignored, so the state stays Online.
    emit first.OnLinkState(ComError);
    EXPECT_EQ(control.linkState(0), Online);
    emit second.OnLinkState(TryConnect);
    EXPECT_EQ(control.linkState(0), TryConnect);
    control.setpDataLayer(nullptr);
    EXPECT_EQ(control.pDataLayer(), nullptr);
    // With no layer bound, Offline from the last layer is ignored as well, so TryConnect stays.
    emit second.OnLinkState(Offline);
    EXPECT_EQ(control.linkState(0), TryConnect);
}

// Setting the Ixo layer initialises it exactly once and resets the control's record: Ir 7 and Tr 4
// written beforehand are gone, and the record equals a value-initialised Ixo_ParameterType.
TEST_F(MainControlInterface, SettingTheIxoDataLayerInitialisesTheControlsRecord)
{
    FakeDataLayerIxo layer;
    MarventInterfacePeer::breakerSettings(control).Set_IxoLsParam(ParamRow::Ir, 7);
    MarventInterfacePeer::breakerSettings(control).Set_IxoLsParam(ParamRow::Tr, 4);
    control.setpDataLayerIxo(&layer);
    EXPECT_EQ(control.pDataLayerIxo(), &layer);
    EXPECT_EQ(layer.initCalls, 1);
    EXPECT_EQ(control.ixoParam(), Ixo_ParameterType{});

    // The Ixo layer's link state lands in linkState(1); once the layer is released with null, its
    // Offline no longer reaches the control.
    emit layer.OnLinkState(Online);
    EXPECT_EQ(control.linkState(1), Online);
    control.setpDataLayerIxo(nullptr);
    emit layer.OnLinkState(Offline);
    EXPECT_EQ(control.linkState(1), Online);
}

// Each setting row is written 10 plus its row index, so the expected fields show the row order: Ii
// is row 0 (II = 10), Isd 1, Idn 2, Ir 3 (IR = 13), Tsd 4, Tvdn 5, Tr 6.
TEST_F(MainControlInterface, IxoSettingBytesByDescriptorRow)
{
    IxoRecord& pages = MarventInterfacePeer::breakerSettings(control);
    for (ParamRow row : kSettingRows)
        pages.Set_IxoLsParam(row, uint8_t(10 + rowIndex(row)));
    // The I2t row holds no byte here: writing 99 to it leaves ParamByte at 0 and reads back 0.
    pages.Set_IxoLsParam(ParamRow::I2t, 99);
    const Ixo_ParameterType p = control.ixoParam();
    EXPECT_EQ(p.II, 10);
    EXPECT_EQ(p.ISD, 11);
    EXPECT_EQ(p.IDN, 12);
    EXPECT_EQ(p.IR, 13);
    EXPECT_EQ(p.TSD, 14);
    EXPECT_EQ(p.TVDN, 15);
    EXPECT_EQ(p.TR, 16);
    EXPECT_EQ(p.ParamByte, 0);
    for (ParamRow row : kSettingRows)
        EXPECT_EQ(pages.Get_IxoLsParam(row), 10 + rowIndex(row));
    EXPECT_EQ(pages.Get_IxoLsParam(ParamRow::I2t), 0);
}

TEST_F(MainControlInterface, ChangeDeviceBuildsTheModeAndEmptiesTheDesignation)
{
    auto* designation = control.findChild<QLineEdit*>(QStringLiteral("txtBezeichn"));
    designation->setText(QStringLiteral("Feeder 3"));
    // The Ixo mode is stored, the designation field emptied and frame 10 shown.
    control.ChangeDevice(Marvent::DeviceIxo);
    EXPECT_EQ(control.device(), Marvent::DeviceIxo);
    EXPECT_TRUE(designation->text().isEmpty());
    EXPECT_FALSE(frame(10)->isHidden());

    // Any other value is stored and changes nothing else.
    designation->setText(QStringLiteral("Feeder 3"));
    // An unknown value such as 7 is reported by device(), but the tree stays in the Ixo mode, the
    // designation keeps its text, frame 10 stays visible and no message box appears.
    control.ChangeDevice(7);
    EXPECT_EQ(control.device(), 7);
    EXPECT_EQ(control.treeMode(), Marvent::DeviceIxo);
    EXPECT_EQ(designation->text(), QStringLiteral("Feeder 3"));
    EXPECT_FALSE(frame(10)->isHidden());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlInterface, ChangeLanguageRunsItsStepsInOrder)
{
    // The routines whose trace lines are looked for; lines of any other routine are ignored by
    // routines().
    const QStringList names{QStringLiteral("UpdateUserControl"),     QStringLiteral("SetTreeState"),
                            QStringLiteral("LoadTooltipDeluxeControls"), QStringLiteral("UpdatePageIdentifikation"),
                            QStringLiteral("UpdateLanguageTexts"),   QStringLiteral("HeadLineText"),
                            QStringLiteral("SaveAktIxoSettings"),    QStringLiteral("Fill_lstTypen"),
                            QStringLiteral("Set_NewKyrType"),        QStringLiteral("CheckIxoLabelsParam"),
                            QStringLiteral("InitPageIxoGeneralParam"), QStringLiteral("InitPageMotorstarter"),
                            QStringLiteral("AnzeigeAktualisieren"),  QStringLiteral("UpdatePageIxoLsParam"),
                            QStringLiteral("UpdatePageMotorstarter"), QStringLiteral("InitExcelExport"),
                            QStringLiteral("UpdatePageKennlinie"),   QStringLiteral("Set_TrendLanguage")};
    struct Case {
        int device;
        QStringList steps;
    };
    // Breaker mode runs the page, language and headline steps and the trend language. Ixo mode
    // saves the Ixo settings before it refills the type list and rebuilds the Ixo pages, and has
    // no trend step. All three end with the export and curve pages.
    const QList<Case> cases{
        {Marvent::DeviceBreaker,
         {"UpdateUserControl", "SetTreeState", "LoadTooltipDeluxeControls", "UpdatePageIdentifikation",
          "UpdateLanguageTexts", "HeadLineText", "InitExcelExport", "UpdatePageKennlinie", "Set_TrendLanguage"}},
        {Marvent::DeviceIxo,
         {"UpdateUserControl", "SetTreeState", "LoadTooltipDeluxeControls", "SaveAktIxoSettings", "Fill_lstTypen",
          "Set_NewKyrType", "CheckIxoLabelsParam", "InitPageIxoGeneralParam", "InitPageMotorstarter",
          "AnzeigeAktualisieren", "UpdatePageIxoLsParam", "UpdatePageMotorstarter", "InitExcelExport",
          "UpdatePageKennlinie"}},
        // Neither mode: the page table is re-titled, no tree is built, no mode's steps run.
        {0, {"UpdateUserControl", "LoadTooltipDeluxeControls", "InitExcelExport", "UpdatePageKennlinie"}},
    };
    // The cases share one control: each sets its mode, then collects only the trace of
    // ChangeLanguage(2). On a mismatch the whole trace is printed, joined with |.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        control.ChangeDevice(int16_t(c.device));
        const QStringList trace = traceOf([&] { control.ChangeLanguage(2); });
        EXPECT_EQ(routines(trace, names), c.steps) << trace.join('|').toStdString();
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlInterface, ChangeLanguageRetitlesTheTreeAndTheMenu)
{
    control.ChangeDevice(Marvent::DeviceBreaker);
    auto* tree = control.findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
    // Before any language is applied the top item reads "?"; ChangeLanguage(1) fills it, the
    // context-help menu entry and both front titles from the text object.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("?"));
    control.ChangeLanguage(1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("K120"));
    EXPECT_EQ(control.findChild<QAction*>(QStringLiteral("mnuContextHelp"))->text(), QStringLiteral("K119"));
    EXPECT_EQ(control.findChild<QLabel*>(QStringLiteral("lblKyrTitelFront"))->text(), QStringLiteral("K19"));
    EXPECT_EQ(control.findChild<QLabel*>(QStringLiteral("lblIxoTitleFront_0"))->text(), QStringLiteral("K20"));
}

TEST_F(MainControlInterface, PropertiesKeepTheirValues)
{
    // The three flags start false; SetKyrParameter is kept as given.
    EXPECT_FALSE(control.SetKyrParameter());
    EXPECT_FALSE(control.DebugMode());
    EXPECT_FALSE(control.DemoMode());
    control.setSetKyrParameter(true);
    EXPECT_TRUE(control.SetKyrParameter());
    control.setHelpFile(QStringLiteral("/x/help.html"));
    EXPECT_EQ(control.HelpFile(), QStringLiteral("/x/help.html"));
    // Help file and text object are stored for the library, not for one control: a control made
    // afterwards reports the same pointer and path.
    EXPECT_EQ(control.obKyrResText(), &texts);
    // The text object and the help file belong to the library: every control sees them.
    Marvent other;
    EXPECT_EQ(other.obKyrResText(), &texts);
    EXPECT_EQ(other.HelpFile(), QStringLiteral("/x/help.html"));
    // The help file is set back to empty; otherwise it would carry over to controls in later
    // tests.
    control.setHelpFile(QString());

    // Accepted without effect.
    control.ChangeDevice(Marvent::DeviceBreaker);
    // In breaker mode UpdateMonitor and SetSliderToAkt print no trace line even with debug mode
    // on.
    const auto trace = traceOf([&] {
        control.UpdateMonitor(QStringLiteral("x"));
        control.SetSliderToAkt();
    });
    EXPECT_TRUE(trace.isEmpty());

    // The trend settings the host reads and writes: the sampling rate is a whole number of seconds.
    EXPECT_FALSE(control.bRelativeTrendValues());
    control.setbRelativeTrendValues(true);
    EXPECT_TRUE(control.bRelativeTrendValues());
    // The sampling rate starts at 1 second.
    EXPECT_EQ(control.iSamplingRate(), 1);
    // Each pair is a value given and the whole seconds kept. Numbers round (3.5 → 4), the text
    // "2.5" gives 2, a leading number in a text is taken ("12 s" → 12), a text without a number
    // and 0 both give the minimum 1, and 3601 is held at 3600.
    const QList<std::pair<QVariant, int>> rates{{QVariant(5), 5},           {QVariant(QStringLiteral("2.5")), 2},
                                                {QVariant(3.5), 4},         {QVariant(QStringLiteral("12 s")), 12},
                                                {QVariant(QStringLiteral("x")), 1},       {QVariant(0), 1},
                                                {QVariant(3601), 3600}};
    // The cases run in order on one control; the printed value names a failing case.
    for (const auto& [value, kept] : rates) {
        control.setiSamplingRate(value);
        EXPECT_EQ(control.iSamplingRate(), kept) << value.toString().toStdString();
    }
    // Far outside the range the interval is held at its longest, not refused.
    control.setiSamplingRate(QVariant(40000));
    EXPECT_EQ(control.iSamplingRate(), 3600);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MainControlInterface, FirmwareButtonsRaiseOnFWUpdate)
{
    // In Ixo mode the load and delete buttons raise OnFWUpdate with FW_Update and FW_Delete in
    // click order, and never CommandNew.
    control.ChangeDevice(Marvent::DeviceIxo);
    QSignalSpy spy(&control, &Marvent::OnFWUpdate);
    QSignalSpy commands(&control, &Marvent::CommandNew);
    control.findChild<QPushButton*>(QStringLiteral("CmdFWLaden"))->click();
    control.findChild<QPushButton*>(QStringLiteral("CmdFWDelete"))->click();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].value<FWUpdateMode>(), FW_Update);
    EXPECT_EQ(spy[1][0].value<FWUpdateMode>(), FW_Delete);
    EXPECT_EQ(commands.count(), 0);
}

TEST_F(MainControlInterface, ChangePageToIxoFWShowsTheFirmwarePageAndEmptiesTheMonitor)
{
    FakeDataLayerIxo layer;
    control.setpDataLayerIxo(&layer);
    control.ChangeDevice(Marvent::DeviceIxo);
    // Two lines sent by the Ixo layer reach the DebugWnd list before the page change.
    emit layer.TextToMonitor(QStringLiteral("line 1"));
    emit layer.TextToMonitor(QStringLiteral("line 2"));
    auto* monitor = control.findChild<QListWidget*>(QStringLiteral("DebugWnd"));
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->count(), 2);

    // The page change must select item 7, make frame 12 the last frame and show it in place of
    // frame 10, empty the monitor, and make current the tree item whose user data is 22.
    control.ChangePageToIxoFW();
    EXPECT_EQ(control.aktItem(), 7);
    EXPECT_EQ(control.lastFrame(), 12);
    EXPECT_FALSE(frame(12)->isHidden());
    EXPECT_TRUE(frame(10)->isHidden());
    EXPECT_EQ(monitor->count(), 0);
    auto* tree = control.findChild<QTreeWidget*>(QStringLiteral("Tree_Kyr"));
    EXPECT_EQ(tree->currentItem()->data(0, Qt::UserRole).toInt(), 22);
}

TEST_F(MainControlInterface, TypeLabelsOfTheIxoPages)
{
    FakeDataLayerIxo layer;
    control.setpDataLayerIxo(&layer);
    // Language 1 is applied with no type chosen, so the type labels read "unknown".
    control.ChangeLanguage(1);  // no type chosen: "unknown"
    control.Set_lblKyrTyp(true);
    // Of the nine labels lblKyrTyp_0 to _8, only 0, 1 and 7 are shown with the type text; the rest
    // stay hidden.
    for (int i = 0; i < 9; ++i) {
        auto* label = control.findChild<QLabel*>(QStringLiteral("lblKyrTyp_%1").arg(i));
        const bool ixoLabel = i == 0 || i == 1 || i == 7;
        EXPECT_EQ(!label->isHidden(), ixoLabel) << i;
        if (ixoLabel) {
            EXPECT_EQ(label->text(), QStringLiteral("unknown"));
        }
    }
    // Passing false hides those three labels again and empties their text.
    control.Set_lblKyrTyp(false);
    for (int i : {0, 1, 7}) {
        auto* label = control.findChild<QLabel*>(QStringLiteral("lblKyrTyp_%1").arg(i));
        EXPECT_TRUE(label->isHidden());
        EXPECT_TRUE(label->text().isEmpty());
    }
}

} // namespace

// The text object belongs to the host. Once the last control is gone a new control must not reach
// a text object its host has freed since.
TEST(MainControlTextObject, ForgottenWithTheLastControl)
{
    // The text object outlives both controls and is freed only after both are gone.
    auto texts = std::make_unique<FakeTexts>();
    {
        Marvent first;
        first.setobKyrResText(texts.get());
        {
            Marvent second;
            // A control made while another holds the text object sees the same pointer.
            EXPECT_EQ(second.obKyrResText(), texts.get()) << "one text object for every control";
        }
        // Destroying one of two controls leaves the pointer in place.
        EXPECT_EQ(first.obKyrResText(), texts.get()) << "kept while a control lives";
    }
    texts.reset();
    Marvent later;
    // Once the last control is destroyed the stored pointer is dropped, so a later control reports
    // null instead of the freed object.
    EXPECT_EQ(later.obKyrResText(), nullptr);
}
