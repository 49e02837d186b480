// The frame window: menu states by program state and device mode, the status bar, language
// switching, the port menu, demo mode, help, and closing while a connection is active.

#include "frame_fixture.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "platform/registry.h"
#include "platform/serialport.h"
#include "testsupport/eventloop.h"
#include "testsupport/pty.h"
#include "app/frame/devicewindowplaceholder.h"
#include "app/frame/framestate.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <map>

namespace {
// Items whose enabled state Config_Menu decides.
const QStringList kMenuItems = {
    QStringLiteral("mnuFile"),        QStringLiteral("mnuLoad"),         QStringLiteral("mnuSave"),
    QStringLiteral("mnuSaveAs"),      QStringLiteral("mnuPrintPreview"), QStringLiteral("mnuPrint"),
    QStringLiteral("mnuExit"),        QStringLiteral("mnuDestSystem"),   QStringLiteral("mnuConnect"),
    QStringLiteral("mnuDisconnect"),  QStringLiteral("mnuCommand"),      QStringLiteral("mnuCommands_0"),
    QStringLiteral("mnuCommands_1"),  QStringLiteral("mnuCommands_3"),   QStringLiteral("mnuSettings"),
    QStringLiteral("mnuDeviceMode"),  QStringLiteral("mnuPortSettings"), QStringLiteral("mnuPassword"),
    QStringLiteral("mnuLanguage"),    QStringLiteral("mnuDemomode"),     QStringLiteral("mnuLogging"),
};
// These are the Settings items that concern the device; while online, every one of them must be
// disabled.
const QStringList kDeviceSettings = {QStringLiteral("mnuDeviceMode"), QStringLiteral("mnuPortSettings"),
                                     QStringLiteral("mnuPassword"), QStringLiteral("mnuLanguage"),
                                     QStringLiteral("mnuDemomode")};
// The command items, which are enabled only in program state 1.
const QStringList kCommands = {QStringLiteral("mnuCommand"), QStringLiteral("mnuCommands_0"),
                               QStringLiteral("mnuCommands_1"), QStringLiteral("mnuCommands_3")};

// One program situation: the device mode, the program state, the firmware-transfer flag, and
// whether the project was saved to XML.
struct Situation {
    int mode;
    int state;
    bool fwUpdate = false;
    bool saved = false;
};

// Tells items that Config_Menu decides apart from items it leaves as they were, which a single run
// could not show.
class MenuRules : public FrameWindowTest {
protected:
    // What Config_Menu does with each item in a situation: on, off, or left as it was (nullopt).
    std::map<QString, std::optional<bool>> decide(const Situation& s)
    {
        // Config_Menu reads the situation from frmMain, so it is set there before each run.
        frmMain().setDeviceMode(s.mode);
        frmMain().setProgramState(s.state);
        frmMain().setbFW_Update(s.fwUpdate);
        frmMain().setSavedIntoXML(s.saved);
        // Config_Menu runs twice, once from all items disabled and once from all items enabled. If
        // an item comes out the same both times, Config_Menu decided it; if the result follows the
        // item's prior state, it was left alone. For example, mnuSave giving false from false and
        // true from true yields nullopt.
        std::map<QString, bool> after[2];
        for (const bool before : {false, true}) {
            for (const QString& name : kMenuItems) {
                frame->item(name)->setVisible(true);  // a hidden action reads as disabled
                frame->item(name)->setEnabled(before);
            }
            frame->Config_Menu();
            for (const QString& name : kMenuItems)
                after[before][name] = frame->item(name)->isEnabled();
        }
        std::map<QString, std::optional<bool>> out;
        for (const QString& name : kMenuItems) {
            // Equal results become the decided value, and differing results become nullopt.
            if (after[0][name] == after[1][name])
                out[name] = after[0][name];
            else
                out[name] = std::nullopt;
        }
        return out;
    }
    static std::string describe(const Situation& s)
    {
        // The situation is printed into each failure trace, so a failing combination can be
        // identified.
        return QStringLiteral("mode %1 state %2 transfer %3 saved %4")
            .arg(s.mode).arg(s.state).arg(s.fwUpdate).arg(s.saved).toStdString();
    }
};

// Builds every combination of the given states with both device modes and both saved flags, so two
// states give eight situations.
std::vector<Situation> allSituations(std::initializer_list<int> states, bool transfer)
{
    std::vector<Situation> out;
    for (int state : states)
        for (int mode : {1, 2})
            for (bool saved : {false, true})
                out.push_back({mode, state, transfer, saved});
    return out;
}
} // namespace

// In states 1 and 3 the program can neither exit, load nor connect again, while Disconnect stays
// enabled.
TEST_F(MenuRules, OnlineOrConnectingTheProgramStaysWithTheDevice)
{
    loadFrame(1);
    for (const Situation& s : allSituations({1, 3}, false)) {
        SCOPED_TRACE(describe(s));
        auto d = decide(s);
        for (const char* name : {"mnuExit", "mnuLoad", "mnuConnect"})
            EXPECT_EQ(d[QString::fromLatin1(name)], false) << name;
        EXPECT_EQ(d[QStringLiteral("mnuDisconnect")], true);
        // When online (state 1) each device setting is closed; while connecting (state 3) the
        // whole Settings menu is closed.
        if (s.state == 1) {
            for (const QString& name : kDeviceSettings)
                EXPECT_EQ(d[name], false) << name.toStdString();
        } else {
            EXPECT_EQ(d[QStringLiteral("mnuSettings")], false) << "no settings while connecting";
        }
    }
    // None of these decisions may show a box.
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(MenuRules, SaveFollowsTheProjectFileAndCommandsNeedALink)
{
    loadFrame(1);
    for (const Situation& s : allSituations({0, 1, 2, 3}, false)) {
        SCOPED_TRACE(describe(s));
        auto d = decide(s);
        // States 1 and 2 hold data; state 0 is the start and state 3 is connecting.
        const bool dataPresent = s.state == 1 || s.state == 2;
        // Save needs data and a project already saved, so state 2 with saved false disables it.
        EXPECT_EQ(d[QStringLiteral("mnuSave")], dataPresent && s.saved);
        for (const QString& name : kCommands)
            EXPECT_EQ(d[name], s.state == 1) << name.toStdString();
        // Save as, preview and print: with data; at the start only for the interface device.
        const bool printable = dataPresent || (s.state == 0 && s.mode == 2);
        for (const char* name : {"mnuSaveAs", "mnuPrintPreview", "mnuPrint"})
            EXPECT_EQ(d[QString::fromLatin1(name)], printable) << name;
        // Connect and Disconnect are in opposite states in every situation tried here.
        EXPECT_NE(d[QStringLiteral("mnuConnect")], d[QStringLiteral("mnuDisconnect")]);
    }
}

// Offline (state 2, both modes) every item is enabled except the commands, Disconnect, and Save
// when nothing was saved.
TEST_F(MenuRules, OfflineEverythingButTheLinkCommandsIsOpen)
{
    loadFrame(1);
    for (const Situation& s : allSituations({2}, false)) {
        SCOPED_TRACE(describe(s));
        auto d = decide(s);
        for (const QString& name : kMenuItems) {
            const bool off = kCommands.contains(name) || name == QLatin1String("mnuDisconnect")
                || (name == QLatin1String("mnuSave") && !s.saved);
            EXPECT_EQ(d[name], !off) << name.toStdString();
        }
    }
}

// During a firmware transfer only File, Destination System and Settings are decided. State 2 opens
// them, state 3 closes them, and in state 1 they stay as they were. Every other item is left
// untouched in all three states.
TEST_F(MenuRules, FirmwareTransferMovesOnlyTheTopMenus)
{
    loadFrame(2);
    const QStringList top = {QStringLiteral("mnuFile"), QStringLiteral("mnuDestSystem"), QStringLiteral("mnuSettings")};
    for (const Situation& s : allSituations({1, 2, 3}, true)) {
        SCOPED_TRACE(describe(s));
        auto d = decide(s);
        for (const QString& name : kMenuItems) {
            std::optional<bool> want;
            if (top.contains(name) && s.state != 1)
                want = s.state == 2;
            EXPECT_EQ(d[name], want) << name.toStdString();
        }
    }
    // The start state ignores the transfer flag; an unknown state changes nothing.
    EXPECT_EQ(decide({2, 0, true, false}), decide({2, 0, false, false}));
    for (const auto& [name, rule] : decide({1, 7, false, true}))
        EXPECT_EQ(rule, std::nullopt) << name.toStdString();
    EXPECT_EQ(messages.count(), 0);
}

// Switching modes swaps the breaker items (connect, commands, logging) with the transfer items
// (upload, download, firmware). Each switch also checks the matching mode item and calls
// Change_Mode once; mode 2 is tried first, then mode 1.
TEST_F(FrameWindowTest, DeviceModeShowsItsItemsAndChecksItsPort)
{
    // The stored port for both modes is 1, and it is not among the listed ports 2 and 4, so no
    // port item gets checked.
    ports.ports = {2, 4};
    frmMain().setDeviceMode(1);
    frame->Init_Frame();
    const auto visible = [this](const char* name) { return frame->item(QString::fromLatin1(name))->isVisible(); };

    struct Case {
        int mode;
        bool breakerItems;
    };
    for (const Case& c : {Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.mode);
        device.calls.clear();
        frame->mnuMode_Click(c.mode);
        for (const char* name : {"mnuConnect", "mnuDisconnect", "mnuEmpty3", "mnuCommand", "mnuLogging"})
            EXPECT_EQ(visible(name), c.breakerItems) << name;
        for (const char* name : {"mnuUpload", "mnuDownload", "mnuFWUpdate", "mnuFWDelete"})
            EXPECT_EQ(visible(name), !c.breakerItems) << name;
        EXPECT_TRUE(visible("mnuPassword"));
        EXPECT_EQ(frame->item(QStringLiteral("mnuModeKyr"))->isChecked(), c.mode == 1);
        EXPECT_EQ(frame->item(QStringLiteral("mnuModeIxo"))->isChecked(), c.mode == 2);
        EXPECT_EQ(device.calls, QStringList{QStringLiteral("Change_Mode")});
    }
    // Neither mode remembered a listed port: each keeps its choice, and no listed port is checked.
    EXPECT_EQ(userValue(QStringLiteral("PortNr")), QStringLiteral("1"));
    EXPECT_EQ(userValue(QStringLiteral("PortNr2")), QStringLiteral("1"));
    EXPECT_FALSE(frame->item(QStringLiteral("mnuPorts_1"))->isChecked());

    // The interface-device mode keeps its project file caption.
    frmMain().setDeviceMode(2);
    frmMain().setSaveFileName(QStringLiteral("/data/ixo.xml"));
    frmMain().setSavedIntoXML(true);
    // In mode 1 the title is the program name alone; switching back to mode 2 brings its saved
    // file into the title again.
    frame->mnuMode_Click(1);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kestavo"));
    frame->mnuMode_Click(2);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kestavo /data/ixo.xml"));
}

// Mode 0 matches neither device, so mnuMode_Click only shows text 204 and leaves items such as
// Connect visible.
TEST_F(FrameWindowTest, UnknownDeviceModeOnlyShowsItsMessage)
{
    loadFrame(1);
    frmMain().setDeviceMode(0);
    frame->mnuSettings_Open();  // harmless without a mode
    // Cleared so the count covers mnuMode_Click alone.
    messages.clear();
    frame->mnuMode_Click(0);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("En _204"));
    EXPECT_TRUE(frame->item(QStringLiteral("mnuConnect"))->isVisible());
}

// StatusUpdate writes modes 1 to 5 into panel 2, and modes 2 to 5 also set the link icon (2 gives
// 3, 3 gives 1, 4 gives 2, 5 gives 4). Modes 7 to 11 write panels 3 to 7 in turn. Mode 12 is
// ignored, and mode 6 releases the panels.
TEST_F(FrameWindowTest, StatusBarPanelsByMode)
{
    loadFrame(1);
    ASSERT_NE(frame->panel(7), nullptr);
    // After the load the link icon is 1, and the first two panels have widths 37 and 217.
    EXPECT_EQ(frame->linkIcon(), 1);
    EXPECT_EQ(frame->panel(1)->minimumWidth(), 37);
    EXPECT_EQ(frame->panel(2)->minimumWidth(), 217);

    struct Case {
        int mode;
        int panel;
        int icon;  // 0: unchanged
    };
    const Case cases[] = {{1, 2, 0}, {2, 2, 3}, {3, 2, 1}, {4, 2, 2}, {5, 2, 4},
                          {7, 3, 0}, {8, 4, 0}, {9, 5, 0}, {10, 6, 0}, {11, 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Mode 2 sets icon 3 first, so a case expecting icon 0 checks that the icon stayed at 3.
        frame->StatusUpdate(2, QString());  // icon 3 before each case
        const QString text = QStringLiteral("text %1").arg(c.mode);
        frame->StatusUpdate(c.mode, text);
        EXPECT_EQ(frame->panel(c.panel)->text(), text);
        EXPECT_EQ(frame->linkIcon(), c.icon ? c.icon : 3);
        // The text must land only in the case's own panel among panels 3 to 7.
        for (int p = 3; p <= 7; ++p) {
            if (p != c.panel) {
                EXPECT_NE(frame->panel(p)->text(), text) << p;
            }
        }
    }
    // Mode 12 lies past the last mode, so panel 2 keeps its earlier text.
    frame->StatusUpdate(12, QStringLiteral("ignored"));
    EXPECT_NE(frame->panel(2)->text(), QStringLiteral("ignored"));

    // Mode 6 removes the panels, so panel(1) reads null and later updates find nothing to write.
    frame->StatusUpdate(6, QString());
    EXPECT_EQ(frame->panel(1), nullptr);
    frame->StatusUpdate(1, QStringLiteral("after release"));  // no panels: nothing happens
    EXPECT_EQ(messages.count(), 0);
}

// Switching to the second language recaptions each menu item with its text number; the "_" of the
// fake texts appears as "&" in the captions. The switch also selects 1031 in the text object,
// stores it under Language, moves the check and calls Change_Language once.
TEST_F(FrameWindowTest, LanguageSwitchRecaptionsEveryMenu)
{
    languages.ids << QStringLiteral("1040") << QStringLiteral("1036") << QStringLiteral("1034");
    languages.names << QStringLiteral("Italiano") << QStringLiteral("Français") << QStringLiteral("Español");
    // The count is set again because SetUp took it from the two ids, and a count of 5 adds the
    // fifth language item.
    frmMain().setLanguageCount(5);
    loadFrame(1);
    EXPECT_EQ(frame->item(QStringLiteral("mnuLoad"))->text(), QStringLiteral("En &2"));
    ASSERT_NE(frame->item(QStringLiteral("mnuLanguages_5")), nullptr);  // a fifth item was added
    EXPECT_EQ(frame->item(QStringLiteral("mnuLanguages_5"))->text(), QStringLiteral("&Español"));
    EXPECT_TRUE(frame->item(QStringLiteral("mnuLanguages_1"))->isChecked());
    EXPECT_EQ(userValue(QStringLiteral("Language")), QStringLiteral("1033"));

    frame->mnuLanguages_Click(2);

    const std::map<const char*, int> captions = {
        {"mnuFile", 1},       {"mnuLoad", 2},          {"mnuSave", 3},          {"mnuSaveAs", 4},
        {"mnuPrintPreview", 5}, {"mnuPrint", 6},       {"mnuExit", 7},          {"mnuDestSystem", 11},
        {"mnuConnect", 12},   {"mnuDisconnect", 13},   {"mnuUpload", 14},       {"mnuDownload", 15},
        {"mnuFWUpdate", 16},  {"mnuFWDelete", 17},     {"mnuCommand", 21},      {"mnuCommands_0", 25},
        {"mnuCommands_1", 26}, {"mnuCommands_3", 27},  {"mnuSettings", 31},     {"mnuDeviceMode", 32},
        {"mnuPortSettings", 33}, {"mnuPassword", 34},  {"mnuLanguage", 35},     {"mnuLogging", 37},
        {"mnuLogEvents", 38}, {"mnuLogCurrents", 39},  {"mnuDemomode", 40},     {"mnuHelpMain", 41},
        {"mnuHelp", 42},      {"mnuManual", 44},
    };
    for (const auto& [name, number] : captions)
        EXPECT_EQ(frame->item(QString::fromLatin1(name))->text(), QStringLiteral("De &%1").arg(number)) << name;
    // The info item adds the program name after its text.
    EXPECT_EQ(frame->item(QStringLiteral("mnuInfo"))->text(), QStringLiteral("De &43 Kestavo"));
    // The mode items keep a fixed caption that does not come from the language texts.
    EXPECT_EQ(frame->item(QStringLiteral("mnuModeKyr"))->text(), QStringLiteral("&Kyr"));

    EXPECT_EQ(languages.selected, QStringLiteral("1031"));
    EXPECT_EQ(frmMain().iLanguage(), 2);
    EXPECT_EQ(userValue(QStringLiteral("Language")), QStringLiteral("1031"));
    EXPECT_FALSE(frame->item(QStringLiteral("mnuLanguages_1"))->isChecked());
    EXPECT_TRUE(frame->item(QStringLiteral("mnuLanguages_2"))->isChecked());
    EXPECT_EQ(frame->HelpFile(), dir.filePath(QStringLiteral("file2.txt")));  // help file 1 is missing
    EXPECT_EQ(device.calls, QStringList{QStringLiteral("Change_Language")});
}

// The demo panel shows text 40 of the current language without its underscore, and it is rewritten
// when the language changes.
TEST_F(FrameWindowTest, DemoPanelFollowsTheLanguage)
{
    loadFrame(1);
    frame->item(QStringLiteral("mnuDemomode"))->trigger();
    EXPECT_EQ(frame->panel(3)->text(), QStringLiteral("En 40"));
    frame->mnuLanguages_Click(2);
    EXPECT_EQ(frame->panel(3)->text(), QStringLiteral("De 40"));
}

// Selecting 1031 also switches Qt's own texts to German: the platform theme, the message box
// buttons and the file dialog. Selecting 1031 again keeps German, and 1033 brings back English.
TEST_F(FrameWindowTest, QtsOwnDialogTextsFollowTheLanguage)
{
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    const auto boxButton = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Cancel);
        return box.button(QMessageBox::Cancel)->text();
    };
    loadFrame(1);
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));

    frame->mnuLanguages_Click(2);  // 1031
    EXPECT_EQ(cancel(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(boxButton(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("Datei&name:"));
    frame->mnuLanguages_Click(2);  // the same language again
    EXPECT_EQ(boxButton(), QStringLiteral("Abbrechen"));

    frame->mnuLanguages_Click(1);  // 1033
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
    EXPECT_EQ(boxButton(), QStringLiteral("Cancel"));
}

// Each case sets the listed ports, the reported count and the remembered port, then opens the
// settings menu. It checks the 32 port items, the note for a missing port, the stored port and the
// warning shown above 32 ports.
TEST_F(FrameWindowTest, PortMenuListsThePortsOfTheEnumerator)
{
    struct Case {
        const char* name;
        QList<int> ports;
        int reported;
        int remembered;
        int visibleItems;
        int checkedItem;  // 0: none
        const char* storedPort;
        bool warning;
        bool missingShown;  // the remembered port is shown as not present
    };
    // Ports 101 to 140 make 40 ports, more than the 32 items can hold.
    QList<int> forty;
    for (int i = 1; i <= 40; ++i)
        forty << i + 100;
    // In "listed port", 5 is the second of 3, 5, 7, so item 2 is checked. In "more than 32", 120
    // is the 20th port and fits within the 32 items. In "listed beyond", 140 is the 40th port,
    // past item 32, so it shows as missing. In "count says more", a count of 40 warns although
    // only one port is listed.
    const Case cases[] = {
        {"listed port", {3, 5, 7}, -1, 5, 3, 2, "5", false, false},
        {"remembered port gone", {3, 5, 7}, -1, 9, 3, 0, "9", false, true},
        {"more than 32", forty, -1, 120, 32, 20, "120", true, false},
        {"listed beyond the 32 items", forty, -1, 140, 32, 0, "140", true, true},
        {"count says more than listed", {3}, 40, 3, 1, 1, "3", true, false},
        {"no ports", {}, -1, 4, 0, 0, "4", false, true},
    };
    loadFrame(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ports.ports = c.ports;
        ports.reported = c.reported;
        frmMain().setComPort(static_cast<qint16>(c.remembered));
        // The remembered port goes into both frmMain and the store, as a loaded frame would hold
        // it.
        WriteRegString(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("PortNr"), QString::number(c.remembered));
        messages.clear();

        frame->mnuSettings_Open();

        int visible = 0;
        // checked ends as the number of the single checked item, or -1 when a second item is also
        // checked, so a double check fails the expectation.
        int checked = 0;
        for (int i = 1; i <= 32; ++i) {
            QAction* a = frame->item(QStringLiteral("mnuPorts_%1").arg(i));
            if (a->isVisible()) {
                ++visible;
                EXPECT_TRUE(a->isEnabled());
                EXPECT_EQ(a->text(), QStringLiteral("COM%1").arg(c.ports[i - 1]));
                EXPECT_EQ(a->data(), QVariant(c.ports[i - 1])) << "the item carries its port number";
            } else {
                EXPECT_FALSE(a->data().isValid()) << "an unused item carries no port";
            }
            if (a->isChecked())
                checked = checked ? -1 : i;
        }
        EXPECT_EQ(visible, c.visibleItems);
        EXPECT_EQ(checked, c.checkedItem);
        QAction* missing = frame->item(QStringLiteral("mnuPortMissing"));
        ASSERT_NE(missing, nullptr);
        EXPECT_EQ(missing->isVisible(), c.missingShown);
        if (c.missingShown) {
            EXPECT_EQ(missing->text(), QStringLiteral("COM%1: En _9305").arg(c.remembered));
            EXPECT_TRUE(missing->isChecked());
            EXPECT_FALSE(missing->isEnabled()) << "shown, not chosen again";
        }
        // The remembered port stays stored even when its device is missing.
        EXPECT_EQ(userValue(QStringLiteral("PortNr")), QString::fromLatin1(c.storedPort));
        EXPECT_EQ(frmMain().ComPort(), QString::fromLatin1(c.storedPort).toInt());
        ASSERT_EQ(messages.count(), c.warning ? 1 : 0);
        if (c.warning) {
            EXPECT_EQ(messages.messages()[0].text,
                      QStringLiteral("The number of available COM-Ports on your PC exceeds 32.\r\n"
                                     "The available Ports in the software will be limited to 32!"));
            EXPECT_EQ(messages.messages()[0].style, vb::vbCritical);
        }
    }

    // Choosing a port checks it alone and remembers it for the mode.
    ports.ports = {3, 5, 7};
    ports.reported = -1;
    frame->mnuSettings_Open();
    // Item 3 carries port 7, which is stored as PortNr for mode 1.
    frame->item(QStringLiteral("mnuPorts_3"))->trigger();
    EXPECT_EQ(userValue(QStringLiteral("PortNr")), QStringLiteral("7"));
    EXPECT_TRUE(frame->item(QStringLiteral("mnuPorts_3"))->isChecked());
    EXPECT_FALSE(frame->item(QStringLiteral("mnuPorts_1"))->isChecked());
    // In mode 2 the choice is stored under PortNr2, and PortNr keeps 7.
    frame->mnuMode_Click(2);
    frame->item(QStringLiteral("mnuPorts_2"))->trigger();
    EXPECT_EQ(userValue(QStringLiteral("PortNr2")), QStringLiteral("5"));
    EXPECT_EQ(userValue(QStringLiteral("PortNr")), QStringLiteral("7"));
}

// A shown frame lists its ports once, after the first paint rather than during show, and gets the
// same checks and notes as a listing made at once.
TEST_F(FrameWindowTest, ShownWindowListsThePortsAfterItsFirstPaintAsAStartThatListsAtOnce)
{
    struct Case {
        const char* name;
        int remembered;
        int checkedItem;  // 0: none
        bool missingShown;
    };
    const Case cases[] = {
        {"remembered port listed", 5, 2, false},
        {"remembered port gone", 9, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ports.ports = {3, 5, 7};
        ports.looks = 0;
        WriteRegString(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("PortNr"), QString::number(c.remembered));
        frmMain().setDeviceMode(1);
        makeFrame();

        frame->show();
        EXPECT_EQ(ports.looks, 0) << "the ports are looked at after the first paint, not before";
        // waitUntil runs the event loop until the deferred listing has looked at the ports.
        ASSERT_TRUE(testsupport::waitUntil([&] { return ports.looks > 0; }));
        // Exactly one look, so the start does not list the ports twice.
        EXPECT_EQ(ports.looks, 1);

        for (int i = 1; i <= 32; ++i) {
            QAction* a = frame->item(QStringLiteral("mnuPorts_%1").arg(i));
            EXPECT_EQ(a->isVisible(), i <= 3) << i;
            EXPECT_EQ(a->isChecked(), i == c.checkedItem) << i;
            if (i <= 3) {
                EXPECT_EQ(a->data(), QVariant(ports.ports[i - 1]));
            }
        }
        EXPECT_EQ(frame->item(QStringLiteral("mnuPortMissing"))->isVisible(), c.missingShown);
        EXPECT_EQ(frmMain().ComPort(), c.remembered);
        EXPECT_EQ(userValue(QStringLiteral("PortNr")), QString::number(c.remembered));

        // Opening the menu looks again, as it always does.
        frame->mnuSettings_Open();
        EXPECT_EQ(ports.looks, 2);
        EXPECT_EQ(frame->item(QStringLiteral("mnuPortMissing"))->isVisible(), c.missingShown);
        frame->hide();
    }
}

// Ports 6 and 8 are absent from the listed 1 and 2. The load and repeated menu openings keep them
// in frmMain and the store, and show the missing note instead of checking an item.
TEST_F(FrameWindowTest, ChosenPortWhoseDeviceIsMissingSurvivesStartAndMenus)
{
    // Each mode remembers a port whose device is not there at start.
    WriteRegString(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("PortNr"), QStringLiteral("6"));
    WriteRegString(HKEY_CURRENT_USER_IDX, kKey, QStringLiteral("PortNr2"), QStringLiteral("8"));
    ports.ports = {1, 2};
    loadFrame(1);
    EXPECT_EQ(frmMain().ComPort(), 6);
    EXPECT_EQ(userValue(QStringLiteral("PortNr")), QStringLiteral("6"));

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        frame->mnuSettings_Open();
        EXPECT_EQ(frmMain().ComPort(), 6);
        EXPECT_EQ(userValue(QStringLiteral("PortNr")), QStringLiteral("6"));
        EXPECT_FALSE(frame->item(QStringLiteral("mnuPorts_1"))->isChecked());
        EXPECT_TRUE(frame->item(QStringLiteral("mnuPortMissing"))->isVisible());
    }
    frame->mnuMode_Click(2);
    frame->mnuSettings_Open();
    EXPECT_EQ(frmMain().ComPort2(), 8);
    EXPECT_EQ(userValue(QStringLiteral("PortNr2")), QStringLiteral("8"));
    EXPECT_EQ(frame->item(QStringLiteral("mnuPortMissing"))->text(), QStringLiteral("COM8: En _9305"));

    // The device is back: its item is checked again and the note goes.
    ports.ports = {1, 8};
    frame->mnuSettings_Open();
    // Port 8 is now the second port listed, so item 2 is the one checked.
    EXPECT_TRUE(frame->item(QStringLiteral("mnuPorts_2"))->isChecked());
    EXPECT_FALSE(frame->item(QStringLiteral("mnuPortMissing"))->isVisible());
    EXPECT_EQ(messages.count(), 0);
}

// The load applies demo off. Each toggle sets frmMain, checks the item and stores "true" or
// "false". It also passes the flag to both data layers and the main control, and writes text 40 to
// panel 3 or clears it.
TEST_F(FrameWindowTest, DemoModeToggleReachesComponentsStatusBarAndSettings)
{
    loadFrame(1);
    EXPECT_EQ(device.layer.demo, std::optional<bool>(false));  // applied by the load
    EXPECT_TRUE(frame->panel(3)->text().isEmpty());

    frame->item(QStringLiteral("mnuDemomode"))->trigger();
    EXPECT_TRUE(frmMain().Demomode());
    EXPECT_TRUE(frame->item(QStringLiteral("mnuDemomode"))->isChecked());
    EXPECT_EQ(userValue(QStringLiteral("Demomode")), QStringLiteral("true"));
    EXPECT_EQ(device.layer.demo, std::optional<bool>(true));
    EXPECT_EQ(device.ixo.demo, std::optional<bool>(true));
    EXPECT_TRUE(device.control.calls.contains(QStringLiteral("DemoMode=1")));
    EXPECT_EQ(frame->panel(3)->text(), QStringLiteral("En 40"));

    frame->item(QStringLiteral("mnuDemomode"))->trigger();
    EXPECT_FALSE(frame->item(QStringLiteral("mnuDemomode"))->isChecked());
    EXPECT_EQ(userValue(QStringLiteral("Demomode")), QStringLiteral("false"));
    EXPECT_EQ(device.layer.demo, std::optional<bool>(false));
    EXPECT_TRUE(frame->panel(3)->text().isEmpty());
}

// Each item calls its device window method exactly once. Items are made visible and enabled first,
// since triggering a disabled action does nothing.
TEST_F(FrameWindowTest, MenuItemsDriveTheDeviceWindow)
{
    loadFrame(1);
    const std::pair<const char*, const char*> items[] = {
        {"mnuConnect", "Connect"},           {"mnuDisconnect", "Disconnect"},
        {"mnuUpload", "Upload"},             {"mnuDownload", "Download"},
        {"mnuFWUpdate", "Firmware_Update 1"}, {"mnuFWDelete", "Firmware_Update 0"},
        {"mnuCommands_0", "SendCommand 1"},  {"mnuCommands_1", "SendCommand 2"},
        {"mnuCommands_3", "SendCommand 3"},  {"mnuLogEvents", "ShowEventProtocol"},
        {"mnuLogCurrents", "ShowCurrentProtocol"},
    };
    for (const auto& [name, call] : items) {
        device.calls.clear();
        QAction* a = frame->item(QString::fromLatin1(name));
        a->setVisible(true);
        a->setEnabled(true);
        a->trigger();
        EXPECT_EQ(device.calls, QStringList{QString::fromLatin1(call)}) << name;
    }
}

// Help and manual each try two files through the shell call, and a failure is reported with the
// item's caption as its title. Result 2 gives text 336 or 335, result 31 names the association
// fault and file3.txt, and result 3 gives path not found; result 42 shows nothing.
TEST_F(FrameWindowTest, MissingHelpAndManualAreReported)
{
    struct Case {
        const char* item;
        int shellResult;
        QString expected;
    };
    loadFrame(1);
    const Case cases[] = {
        {"mnuHelp", 2, QStringLiteral("En _336")},
        {"mnuManual", 2, QStringLiteral("En _335")},
        {"mnuManual", 31,
         QStringLiteral("(31) No application is associated with this file type.\r\n") + dir.filePath(QStringLiteral("file3.txt"))},
        {"mnuHelp", 3, QStringLiteral("(76) Path not found")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QStringList opened;
        setShellExecute([&](const QString&, const QString& file, const QString&, const QString&, int) {
            opened << file;
            return c.shellResult;
        });
        messages.clear();
        frame->item(QString::fromLatin1(c.item))->trigger();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].text, c.expected);
        EXPECT_EQ(messages.messages()[0].style, vb::vbCritical);
        EXPECT_EQ(messages.messages()[0].title, QStringLiteral("En %1").arg(QString::fromLatin1(c.item) == "mnuHelp" ? 42 : 44));
        EXPECT_EQ(opened.size(), 2);  // both files were tried
    }
    setShellExecute([](const QString&, const QString&, const QString&, const QString&, int) { return 42; });
    messages.clear();
    frame->mnuHelp_Click();
    EXPECT_EQ(messages.count(), 0);
    // Clears the replacement shell call so later tests do not use it.
    setShellExecute({});
}

// Closing is refused in states 1 and 3 with text 304 titled 305, leaving the window visible and
// loaded. In state 2 it closes without a box and releases the panels.
TEST_F(FrameWindowTest, ClosingIsRefusedWhileOnlineOrConnecting)
{
    // Here the window has only the port fake and a placeholder device window, not the fixture's
    // frame.
    frmMainWindow::Services services;
    services.ports = &ports;
    frmMainWindow window(services);
    auto* placeholder = new DeviceWindowPlaceholder(window);
    window.setDeviceWindow(placeholder);
    frmMain().setDeviceMode(1);
    window.show();
    // Showing the window puts text 72 into panel 2.
    EXPECT_EQ(window.panel(2)->text(), QStringLiteral("En _72"));

    for (const int state : {1, 3}) {
        frmMain().setProgramState(state);
        messages.clear();
        EXPECT_FALSE(window.close()) << state;
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].text, QStringLiteral("En _304"));
        EXPECT_EQ(messages.messages()[0].title, QStringLiteral("En _305"));
        EXPECT_TRUE(window.isVisible());
        EXPECT_NE(window.panel(1), nullptr);  // nothing was unloaded
    }
    frmMain().setProgramState(2);
    messages.clear();
    EXPECT_TRUE(window.close());
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(window.panel(1), nullptr);
}

// The system enumerator lists a pseudo-terminal mapped to number 7 as "COM7 (path)", and it keeps
// returning 0 once its list is exhausted.
TEST_F(FrameWindowTest, SystemPortListNamesTheNumberedDevices)
{
    testsupport::PtyPair pty;
    // PortTable maps port number 7 to the pty's slave path.
    PortTable::instance().setPath(7, pty.slavePath());

    SystemComPorts system;
    ASSERT_GE(system.GetNumberOfComPorts(), 1);
    QStringList names;
    qint32 number = 0;
    QString name;
    while (system.GetAvailableComPorts(number, name) > 0)
        names << QStringLiteral("%1=%2").arg(number).arg(name);
    EXPECT_TRUE(names.contains(QStringLiteral("7=COM7 (%1)").arg(pty.slavePath()))) << names.join(u',').toStdString();
    EXPECT_EQ(system.GetAvailableComPorts(number, name), 0);  // stays at the end
}
