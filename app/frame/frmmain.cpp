/*
 * Runs the main window: its menus, status bar, port and language lists, help commands, and the
 * start and end of the frame. Menus are built once with fixed captions and registered by name in
 * m_items. Set_MenuTexts then sets the language captions, Config_ModeMenu shows the device mode's
 * items, and Config_Menu enables items by program state from a table. The first show runs
 * Init_Frame once, while the port list waits for the first paint. Most commands go to the device
 * window, which may be absent, so each call checks it first. Closing, or endWithoutQuestions, runs
 * unloadFrame once.
 */
#include "app/frame/frmmain.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/comports.h"
#include "app/frame/dialogcommon.h"
#include "app/frame/dialogfolders.h"
#include "app/frame/framelog.h"
#include "app/frame/frmabout.h"
#include "app/frame/frmoptionen.h"
#include "app/frame/framestate.h"
#include "app/frame/languagetexts.h"
#include "app/frame/pageprinter.h"
#include "app/frame/pathtext.h"
#include "app/frame/printfolders.h"
#include "app/frame/programfolder.h"
#include "interfaces/devicewindow.h"
#include "interfaces/maincontrol.h"
#include "interfaces/projectfiles.h"
#include "interfaces/sharedtypes.h"
#include "platform/regionalforms.h"
#include "platform/messageservice.h"
#include "platform/printstep.h"
#include "platform/outsidetext.h"
#include "platform/registry.h"
#include "platform/twips.h"
#include "platform/vb.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// The port menu has this fixed number of items. Fill_PortMenu lists no more ports than this and
// warns when the system reports more.
constexpr int kPortItems = 32;
// These are the minimum widths of the seven status panels in twips, converted with
// twips::toPixels. Only the last panel stretches.
constexpr int kPanelWidths[7] = {560, 3250, 1150, 1150, 1150, 1150, 2000};

// Menu items and the text of object "Rahmen" that captions them.
struct CaptionEntry {
    const char* name;
    int text;
};
// Each entry names an item registered in m_items and a text number. Set_MenuTexts skips any name
// that is not registered.
constexpr CaptionEntry kCaptions[] = {
    {"mnuFile", 1},         {"mnuLoad", 2},          {"mnuSave", 3},         {"mnuSaveAs", 4},
    {"mnuPrintPreview", 5}, {"mnuPrint", 6},         {"mnuExit", 7},         {"mnuDestSystem", 11},
    {"mnuConnect", 12},     {"mnuDisconnect", 13},   {"mnuUpload", 14},      {"mnuDownload", 15},
    {"mnuFWDelete", 17},    {"mnuFWUpdate", 16},     {"mnuCommand", 21},     {"mnuCommands_0", 25},
    {"mnuCommands_1", 26},  {"mnuCommands_3", 27},   {"mnuSettings", 31},    {"mnuDeviceMode", 32},
    {"mnuPortSettings", 33}, {"mnuPassword", 34},    {"mnuLanguage", 35},    {"mnuLogging", 37},
    {"mnuLogEvents", 38},   {"mnuLogCurrents", 39},  {"mnuDemomode", 40},    {"mnuHelpMain", 41},
    {"mnuHelp", 42},        {"mnuManual", 44},       {"mnuOptionen", 9306},
};

// What Config_Menu does with a menu item in a program state (0 start, 1 online, 2 offline after a
// link or a load, 3 connecting or COM error).
enum class MenuRule : char {
    Keep,     // left as it is
    On,
    Off,
    Saved,    // on while the mode's project file was saved or loaded
    IxoMode,  // on in the interface-device mode
};
// This is the column count of both rule arrays. Config_Menu returns early for any state outside 0
// to 3.
constexpr int kProgramStates = 4;

struct MenuRow {
    const char* item;
    MenuRule rule[kProgramStates];            // by program state
    MenuRule duringTransfer[kProgramStates];  // while a firmware transfer runs (not in state 0)
};

using enum MenuRule;
// While a firmware transfer runs only the three top menus follow the state: open once the
// transfer left the device offline, closed while it connects.
constexpr MenuRow kMenuTable[] = {
    //                     start    online  offline  connecting     during a transfer
    {"mnuFile",           {Keep,    Keep,   On,      Keep},        {Keep, Keep, On, Off}},
    {"mnuLoad",           {On,      Off,    On,      Off},         {Keep, Keep, Keep, Keep}},
    {"mnuSave",           {Off,     Saved,  Saved,   Off},         {Keep, Keep, Keep, Keep}},
    {"mnuSaveAs",         {IxoMode, On,     On,      Off},         {Keep, Keep, Keep, Keep}},
    {"mnuPrintPreview",   {IxoMode, On,     On,      Off},         {Keep, Keep, Keep, Keep}},
    {"mnuPrint",          {IxoMode, On,     On,      Off},         {Keep, Keep, Keep, Keep}},
    {"mnuExit",           {On,      Off,    On,      Off},         {Keep, Keep, Keep, Keep}},
    {"mnuDestSystem",     {Keep,    Keep,   On,      Keep},        {Keep, Keep, On, Off}},
    {"mnuConnect",        {On,      Off,    On,      Off},         {Keep, Keep, Keep, Keep}},
    {"mnuDisconnect",     {Off,     On,     Off,     On},          {Keep, Keep, Keep, Keep}},
    {"mnuCommand",        {Off,     On,     Off,     Off},         {Keep, Keep, Keep, Keep}},
    {"mnuCommands_0",     {Off,     On,     Off,     Off},         {Keep, Keep, Keep, Keep}},
    {"mnuCommands_1",     {Off,     On,     Off,     Off},         {Keep, Keep, Keep, Keep}},
    {"mnuCommands_3",     {Off,     On,     Off,     Off},         {Keep, Keep, Keep, Keep}},
    {"mnuSettings",       {On,      On,     On,      Off},         {Keep, Keep, On, Off}},
    {"mnuDeviceMode",     {Keep,    Off,    On,      Keep},        {Keep, Keep, Keep, Keep}},
    {"mnuPortSettings",   {Keep,    Off,    On,      Keep},        {Keep, Keep, Keep, Keep}},
    {"mnuPassword",       {Keep,    Off,    On,      Keep},        {Keep, Keep, Keep, Keep}},
    {"mnuLanguage",       {Keep,    Off,    On,      Keep},        {Keep, Keep, Keep, Keep}},
    {"mnuDemomode",       {Keep,    Off,    On,      Keep},        {Keep, Keep, Keep, Keep}},
    {"mnuLogging",        {On,      On,     On,      Keep},        {Keep, Keep, Keep, Keep}},
};

// Menu texts mark the access key with '_', which Qt writes as '&'. For example, "_File" becomes
// "&File".
QString menuCaption(int number)
{
    return GetResText(number).replace(QLatin1Char('_'), QLatin1Char('&'));
}

// Draws the link icon as an outlined circle in one of four colours. The icon number is clamped to
// 1..4, so 0 draws the first colour and 9 the last.
QPixmap linkIconPixmap(int icon)
{
    static const QColor colours[] = {QColor(128, 128, 128), QColor(230, 180, 0), QColor(0, 160, 0), QColor(200, 0, 0)};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(colours[qBound(1, icon, 4) - 1]);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return pixmap;
}

// Returns the executable's name without folder and last suffix, so "app.bin" gives "app". When Qt
// reports no path, it falls back to the program title.
QString programFileBaseName()
{
    const QString path = QCoreApplication::applicationFilePath();
    return path.isEmpty() ? ProgramTitle() : QFileInfo(path).completeBaseName();
}
} // namespace

// The menus exist from construction, so item() works before Init_Frame. Their language captions
// and enabled states come later.
frmMainWindow::frmMainWindow(const Services& services, QWidget* parent)
    : QMainWindow(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(ProgramTitle());
    resize(1000, 700);
    buildMenus();
    // Documents are painted in the private print folder: what a print server has yet to take
    // when the program ends goes with the folder, or with the next start after a killed run.
    printstep::setPrintFolder([this] { return tempFolder(); });
}

frmMainWindow::~frmMainWindow()
{
    // Unloads here only when the window was loaded and not yet unloaded, for example when it is
    // destroyed without a close event.
    if (m_loaded && !m_unloaded)
        unloadFrame();
    // Clears the print-folder callback so printstep can no longer call into this window.
    printstep::setPrintFolder({});
}

void frmMainWindow::setDeviceWindow(IDeviceWindow* window)
{
    m_deviceWindow = window;
    // The device window's widget becomes the central widget, and QMainWindow takes ownership of
    // it.
    if (window && window->widget())
        setCentralWidget(window->widget());
}

QAction* frmMainWindow::addItem(QMenu* menu, const QString& name, const QString& formCaption)
{
    auto* action = new QAction(formCaption, this);
    action->setObjectName(name);
    menu->addAction(action);
    // Each item is registered under its object name, which is how item, enableItem and showItem
    // find it later.
    m_items.insert(name, action);
    return action;
}

QMenu* frmMainWindow::addMenu(QMenu* parentMenu, const QString& name, const QString& formCaption)
{
    QMenu* menu = parentMenu ? parentMenu->addMenu(formCaption) : menuBar()->addMenu(formCaption);
    menu->setObjectName(name);
    // The submenu's own action gets the same name, so enabling or hiding it by name acts on the
    // whole submenu entry.
    menu->menuAction()->setObjectName(name);
    m_items.insert(name, menu->menuAction());
    return menu;
}

QAction* frmMainWindow::item(const QString& name) const
{
    // Returns nullptr for a name that was never registered. enableItem and showItem skip such
    // names.
    return m_items.value(name);
}

QLabel* frmMainWindow::panel(int index) const
{
    // Panels count from 1. Any other index gives nullptr, and so does a panel not yet created or
    // already forgotten by status mode 6.
    return index >= 1 && index <= 7 ? m_panels[index - 1] : nullptr;
}

void frmMainWindow::buildMenus()
{
    // Separators are registered too, so they can be shown or hidden by name like items.
    const auto separator = [this](QMenu* menu, const QString& name) {
        QAction* s = menu->addSeparator();
        s->setObjectName(name);
        m_items.insert(name, s);
    };

    // Items listed in kCaptions get their captions replaced by Set_MenuTexts. The other items keep
    // the captions set here.
    QMenu* file = addMenu(nullptr, QStringLiteral("mnuFile"), QStringLiteral("&Datei"));
    connect(addItem(file, QStringLiteral("mnuLoad"), QStringLiteral("&Öffnen")), &QAction::triggered, this,
            [this] { mnuLoad_Click(); });
    connect(addItem(file, QStringLiteral("mnuSave"), QStringLiteral("&Speichern")), &QAction::triggered, this,
            [this] { mnuSave_Click(); });
    connect(addItem(file, QStringLiteral("mnuSaveAs"), QStringLiteral("&Speichern unter ...")), &QAction::triggered,
            this, [this] { mnuSaveAs_Click(); });
    separator(file, QStringLiteral("mnuEmpty1"));
    connect(addItem(file, QStringLiteral("mnuPrintPreview"), QStringLiteral("&Seitenansicht")), &QAction::triggered,
            this, [this] { mnuPrintPreview_Click(); });
    connect(addItem(file, QStringLiteral("mnuPrint"), QStringLiteral("&Drucken")), &QAction::triggered, this,
            [this] { mnuPrint_Click(); });
    separator(file, QStringLiteral("mnuEmpty2"));
    connect(addItem(file, QStringLiteral("mnuExit"), QStringLiteral("&Beenden")), &QAction::triggered, this,
            [this] { close(); });

    QMenu* dest = addMenu(nullptr, QStringLiteral("mnuDestSystem"), QStringLiteral("&Zielsystem"));
    // Wraps a device-window member call in a slot that does nothing while no device window is set.
    const auto deviceCall = [this](void (IDeviceWindow::*call)()) {
        return [this, call] {
            if (m_deviceWindow)
                (m_deviceWindow->*call)();
        };
    };
    connect(addItem(dest, QStringLiteral("mnuConnect"), QStringLiteral("&Verbinden")), &QAction::triggered, this,
            deviceCall(&IDeviceWindow::Connect));
    connect(addItem(dest, QStringLiteral("mnuDisconnect"), QStringLiteral("&Trennen")), &QAction::triggered, this,
            deviceCall(&IDeviceWindow::Disconnect));
    connect(addItem(dest, QStringLiteral("mnuUpload"), QStringLiteral("&Auslesen")), &QAction::triggered, this,
            deviceCall(&IDeviceWindow::Upload));
    connect(addItem(dest, QStringLiteral("mnuDownload"), QStringLiteral("&Laden")), &QAction::triggered, this,
            deviceCall(&IDeviceWindow::Download));
    connect(addItem(dest, QStringLiteral("mnuFWDelete"), QStringLiteral("&FW löschen")), &QAction::triggered, this,
            [this] {
                if (m_deviceWindow)
                    m_deviceWindow->Firmware_Update(FW_Delete);
            });
    connect(addItem(dest, QStringLiteral("mnuFWUpdate"), QStringLiteral("&FW laden")), &QAction::triggered, this,
            [this] {
                if (m_deviceWindow)
                    m_deviceWindow->Firmware_Update(FW_Update);
            });
    separator(dest, QStringLiteral("mnuEmpty3"));
    QMenu* commands = addMenu(dest, QStringLiteral("mnuCommand"), QStringLiteral("&Kommandos"));
    // Index 2 is a separator, not a command.
    const char* commandCaptions[] = {"&Schalterwerte", "&Minimumwerte", "-", "&Schalter auslösen"};
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("mnuCommands_%1").arg(i);
        if (i == 2) {
            separator(commands, name);
            // The separator stays hidden, and of the three commands only index 3 starts visible.
            m_items[name]->setVisible(false);
            continue;
        }
        QAction* a = addItem(commands, name, QString::fromUtf8(commandCaptions[i]));
        a->setVisible(i == 3);
        // Index 0 sends SetSwitchValues, 1 sends SetMinValues and 3 sends SetToTrip.
        const qint32 command = i == 0 ? SetSwitchValues : i == 1 ? SetMinValues : SetToTrip;
        connect(a, &QAction::triggered, this, [this, command] {
            if (m_deviceWindow)
                m_deviceWindow->SendCommand(command);
        });
    }

    QMenu* settings = addMenu(nullptr, QStringLiteral("mnuSettings"), QStringLiteral("&Einstellungen"));
    // Each opening of the settings menu refreshes the port list and the port check before the menu
    // appears.
    connect(settings, &QMenu::aboutToShow, this, [this] { mnuSettings_Open(); });
    QMenu* deviceMode = addMenu(settings, QStringLiteral("mnuDeviceMode"), QStringLiteral("&Gerät"));
    QAction* kyr = addItem(deviceMode, QStringLiteral("mnuModeKyr"), QStringLiteral("&Kyr"));
    QAction* ixo = addItem(deviceMode, QStringLiteral("mnuModeIxo"), QStringLiteral("&Ixo"));
    kyr->setCheckable(true);
    ixo->setCheckable(true);
    // Kyr selects device mode 1 and Ixo selects mode 2.
    connect(kyr, &QAction::triggered, this, [this] { mnuMode_Click(1); });
    connect(ixo, &QAction::triggered, this, [this] { mnuMode_Click(2); });
    m_portMenu = addMenu(settings, QStringLiteral("mnuPortSettings"), QStringLiteral("&Schnittstelle"));
    // Every item starts disabled, and only the first is visible. Fill_PortMenu enables, labels and
    // shows as many items as there are ports.
    for (int i = 1; i <= kPortItems; ++i) {
        QAction* a = addItem(m_portMenu, QStringLiteral("mnuPorts_%1").arg(i), QStringLiteral("COM"));
        a->setCheckable(true);
        a->setEnabled(false);
        a->setVisible(i == 1);
        connect(a, &QAction::triggered, this, [this, i] { mnuPorts_Click(i); });
        m_portItems.append(a);
    }
    // The chosen port while its device is missing: checked, not to be chosen again.
    separator(m_portMenu, QStringLiteral("mnuPortMissingBar"));
    // The item is disabled so it cannot be chosen. Check_ModePort shows it, with its separator,
    // only while the chosen port is not listed.
    m_portMissing = addItem(m_portMenu, QStringLiteral("mnuPortMissing"), QString());
    m_portMissing->setCheckable(true);
    m_portMissing->setEnabled(false);
    m_portMissing->setVisible(false);
    m_items[QStringLiteral("mnuPortMissingBar")]->setVisible(false);
    connect(addItem(settings, QStringLiteral("mnuPassword"), QStringLiteral("&Passwort")), &QAction::triggered, this,
            [this] { PasswordCommand(this); });
    m_languageMenu = addMenu(settings, QStringLiteral("mnuLanguage"), QStringLiteral("&Sprache"));
    // Four language items exist at first, with only the first visible. Set_MenuTexts adds more
    // when the text object reports more languages.
    for (int i = 1; i <= 4; ++i) {
        QAction* a = addItem(m_languageMenu, QStringLiteral("mnuLanguages_%1").arg(i), QStringLiteral("&Sprache%1").arg(i));
        a->setCheckable(true);
        a->setVisible(i == 1);
        connect(a, &QAction::triggered, this, [this, i] { mnuLanguages_Click(i); });
        m_languageItems.append(a);
    }
    QMenu* logging = addMenu(settings, QStringLiteral("mnuLogging"), QStringLiteral("P&rotokollierung"));
    connect(addItem(logging, QStringLiteral("mnuLogEvents"), QStringLiteral("&Ereignisse")), &QAction::triggered,
            this, deviceCall(&IDeviceWindow::ShowEventProtocol));
    connect(addItem(logging, QStringLiteral("mnuLogCurrents"), QStringLiteral("&Ströme")), &QAction::triggered,
            this, deviceCall(&IDeviceWindow::ShowCurrentProtocol));
    connect(addItem(settings, QStringLiteral("mnuOptionen"), QStringLiteral("&Optionen")), &QAction::triggered, this,
            [this] { OptionsCommand(this); });
    QAction* demo = addItem(settings, QStringLiteral("mnuDemomode"), QStringLiteral("&Demomode"));
    demo->setCheckable(true);
    connect(demo, &QAction::triggered, this, [this] { mnuDemomode_Click(); });

    QMenu* help = addMenu(nullptr, QStringLiteral("mnuHelpMain"), QStringLiteral("&?"));
    connect(addItem(help, QStringLiteral("mnuHelp"), QStringLiteral("&Hilfe")), &QAction::triggered, this,
            [this] { mnuHelp_Click(); });
    connect(addItem(help, QStringLiteral("mnuManual"), QStringLiteral("H&andbuch")), &QAction::triggered, this,
            [this] { mnuManual_Click(); });
    connect(addItem(help, QStringLiteral("mnuInfo"), QStringLiteral("&Info")), &QAction::triggered, this, [this] {
        // The about box gets the device window's device lookup, or nullptr without a device
        // window. With nullptr it shows an error in its firmware list.
        frmAbout about(m_deviceWindow ? m_deviceWindow->obKyrDevInfo() : nullptr, this);
        about.exec();
    });
}

namespace {
// How long after the first paint printing is prepared.
constexpr int kPreparePrintingDelayMs = 200;
} // namespace

// The base handler runs first, so the paint is finished before the port listing is queued.
bool frmMainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    // m_portsQueued keeps later paints from queueing the listing a second time.
    if (event->type() == QEvent::Paint && m_portsWaiting && !m_portsQueued) {
        // Right after the first paint, before the user can reach the menu.
        m_portsQueued = true;
        // A zero-delay timer runs the listing on the next pass of the event loop, after this paint
        // has returned.
        QTimer::singleShot(0, this, [this] {
            listWaitingPorts();
            // Then, a moment later when the start's own events have run, what the first print
            // needs.
            QTimer::singleShot(kPreparePrintingDelayMs, this, [this] { preparePrinting(); });
        });
    }
    return handled;
}

void frmMainWindow::showEvent(QShowEvent* event)
{
    // Only the first show initialises the frame. m_portsWaiting is set before Init_Frame so that
    // it leaves the ports to the first paint.
    if (!m_loaded) {
        m_portsWaiting = true;
        Init_Frame();
#ifdef __GLIBC__
        // The files read at start (texts, device database, settings) were parsed into documents
        // that are freed again: hand the pages they leave free back to the system before the
        // window takes its own memory.
        ::malloc_trim(0);
#endif
    }
    QMainWindow::showEvent(event);
}

void frmMainWindow::Init_Frame()
{
    if (m_loaded)
        return;
    // The flag is set at once, so a nested or repeated call returns immediately.
    m_loaded = true;
    FrameState& frame = frmMain();

    // 1, 2. Caption base; no project file yet.
    frame.setSavedIntoXML(false);
    // 3. Ports (when the window is being shown, once it has been painted).
    if (!m_portsWaiting) {
        // With no show pending, the ports are listed at once and the first item is checked.
        Fill_PortMenu();
        Check_Port(1);
    }
    // 4, 5. Texts and settings.
    if (!frame.obKyrResText())
        Get_Languages();
    // GetRegSettings looks up the language position and the default firmware name in the text
    // object, so it runs after that object exists.
    frame.GetRegSettings();
    // 6, 7. Caption and status bar.
    SetMainCaption(false, QString());
    // Status mode 0 creates the seven panels and shows link icon 1.
    StatusUpdate(0, QString());
    // 8. Language, captions, the device mode's items.
    Set_Language();
    // Set_MenuTexts reads the language count and the texts of the language just selected, so it
    // follows Set_Language.
    Set_MenuTexts();
    // When the device mode is neither 1 nor 2, Config_ModeMenu shows a message and changes no
    // items.
    Config_ModeMenu();
    // 9. Start state.
    frame.setProgramState(0);
    // Config_Menu enables items by the program state that was just set to 0.
    Config_Menu();
    Check_Language();
    // 10, 11.
    frame.setbFW_Version(false);
    // The firmware dialog starts in the user's documents folder, never in the program's folder.
    m_firmwareFolder = DocumentsFolder();
    // 12. The device window, then demo mode.
    frame.setIxoTextsSource([this]() -> std::optional<ITextLookup*> {
        // This runs on every call, so it follows the device window's current data layer. It gives
        // nullopt while there is none.
        IFrameDataLayerIxo* ixo = m_deviceWindow ? m_deviceWindow->obDataLayerIxo() : nullptr;
        if (!ixo)
            return std::nullopt;
        return ixo->obKyrResText();
    });
    if (m_deviceWindow) {
        if (QWidget* w = m_deviceWindow->widget())
            w->show();
        // The device window is shown and loaded only after all frame settings and menus are set.
        // Demo mode is then applied to what it holds.
        m_deviceWindow->Form_Load();
    }
    Apply_Demomode();
}

void frmMainWindow::closeEvent(QCloseEvent* event)
{
    // A close before loading or after unloading needs no questions.
    if (m_unloaded || !m_loaded) {
        event->accept();
        return;
    }
    // If Form_QueryUnload refuses, the window stays open and the frame stays loaded.
    if (m_deviceWindow && !m_deviceWindow->Form_QueryUnload()) {
        event->ignore();
        return;
    }
    unloadFrame();
    event->accept();
}

void frmMainWindow::endWithoutQuestions()
{
    // Ends without asking the device window. An exception from it is only logged, so the frame is
    // still unloaded.
    if (m_loaded && !m_unloaded) {
        if (m_deviceWindow) {
            try {
                m_deviceWindow->Form_EndWithoutQuestions();
            } catch (...) {
                logSwallowedException("end: the device window");
            }
        }
        unloadFrame();
    }
    // The settings are synced even when the frame was never loaded, and then the event loop is
    // told to quit.
    RegistryStore::instance().sync();
    hide();
    QCoreApplication::quit();
}

void frmMainWindow::unloadFrame()
{
    // The flag is set before any step runs, so closeEvent and the destructor do not unload again,
    // even when a step throws.
    m_unloaded = true;
    // Each step runs whatever happened in the one before; a failure is only logged.
    try {
        // Status mode 6 forgets the panel pointers, so later text and icon updates do nothing.
        StatusUpdate(6, QString());
    } catch (...) {
        logSwallowedException("unload: releasing the status bar");
    }
    try {
        if (m_deviceWindow)
            m_deviceWindow->Form_Unload();
        // Every other visible top-level window is closed too, after the device window has
        // unloaded.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible())
                w->close();
    } catch (...) {
        logSwallowedException("unload: closing the device window and other windows");
    }
    try {
        Delete_TempFiles();
    } catch (...) {
        logSwallowedException("unload: deleting the temporary print files");
    }
    try {
        // The text source is cleared before the languages are released, so IxoDataLayerTexts stops
        // calling into the device window.
        frmMain().setIxoTextsSource({});
        Release_Languages();
    } catch (...) {
        logSwallowedException("unload: releasing the language texts");
    }
}

void frmMainWindow::SetMainCaption(bool withFile, const QString& file)
{
    // Falls back to the program title while the caption base is still empty, which is the case
    // before GetRegSettings.
    const QString base = frmMain().CaptionBase().isEmpty() ? ProgramTitle() : frmMain().CaptionBase();
    setWindowTitle(withFile ? base + QLatin1Char(' ') + outsidetext::line(file) : base);
}

void frmMainWindow::setSaveEnabled(bool enabled)
{
    // buildMenus always registers mnuSave, so the lookup finds an item.
    item(QStringLiteral("mnuSave"))->setEnabled(enabled);
}

void frmMainWindow::StatusUpdate(qint32 statusMode, const QString& message)
{
    // A VbError in any mode is shown as a message and not passed to the caller.
    try {
        const auto setIcon = [this](int icon) {
            if (!m_panels[0])
                return;
            // m_linkIcon keeps the number of the icon drawn last.
            m_linkIcon = icon;
            m_panels[0]->setPixmap(linkIconPixmap(icon));
        };
        // A status text is shown whole: its panel is never narrower than the text (the last
        // panel, which takes what room is left, gives way first; a window too narrow for all of
        // them grows).
        const auto setText = [this](int index, const QString& text) {
            QLabel* panel = m_panels[index - 1];
            if (!panel)
                return;
            panel->setText(text);
            // The minimum width is the larger of the panel's width in twips and the text's size
            // hint, so long texts widen their panel.
            panel->setMinimumWidth(std::max(twips::toPixels(kPanelWidths[index - 1]), panel->sizeHint().width()));
        };
        switch (statusMode) {
        // Creates any missing panels, clears all of them and shows icon 1. Calling it again only
        // clears the panels.
        case 0: {
            QStatusBar* bar = statusBar();
            bar->setObjectName(QStringLiteral("StatusBar1"));
            bar->setSizeGripEnabled(true);
            for (int i = 0; i < 7; ++i) {
                if (!m_panels[i]) {
                    m_panels[i] = new QLabel(bar);
                    m_panels[i]->setTextFormat(Qt::PlainText);
                    m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
                    m_panels[i]->setFrameShape(QFrame::Panel);
                    m_panels[i]->setFrameShadow(QFrame::Sunken);
                    m_panels[i]->setMinimumWidth(twips::toPixels(kPanelWidths[i]));
                    if (i == 0)
                        m_panels[i]->setAlignment(Qt::AlignCenter);
                    // Only panel 7 gets a stretch factor, so it takes the room the others leave.
                    bar->addWidget(m_panels[i], i == 6 ? 1 : 0);
                }
                m_panels[i]->clear();
            }
            setIcon(1);
            break;
        }
        // Mode 1 changes only the text of panel 2. Modes 2 to 5 also set icons 3, 1, 2 and 4.
        case 1: setText(2, message); break;
        case 2: setIcon(3); setText(2, message); break;
        case 3: setIcon(1); setText(2, message); break;
        case 4: setIcon(2); setText(2, message); break;
        case 5: setIcon(4); setText(2, message); break;
        // The panels are forgotten, not deleted, because the status bar still owns the labels as
        // their parent.
        case 6:
            for (QLabel*& p : m_panels)
                p = nullptr;
            break;
        case 7:
        case 8:
        case 9:
        case 10:
        // Modes 7 to 11 write panels 3 to 7, so mode 7 gives panel 3, where the demo-mode text
        // goes.
        case 11: setText(statusMode - 4, message); break;
        default: break;
        }
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("StatusUpdate"), e.number(), e.description());
    }
}

void frmMainWindow::enableItem(const char* name, bool on)
{
    // A name that was never registered is ignored.
    if (QAction* a = item(QString::fromLatin1(name)))
        a->setEnabled(on);
}

void frmMainWindow::showItem(const char* name, bool on)
{
    if (QAction* a = item(QString::fromLatin1(name)))
        a->setVisible(on);
}

void frmMainWindow::Config_Menu()
{
    try {
        const FrameState& frame = frmMain();
        const qint32 state = frame.ProgramState();
        // A state outside 0 to 3 leaves every item as it is.
        if (state < 0 || state >= kProgramStates)
            return;
        // The transfer rules apply only outside state 0 while bFW_Update is set. In state 3, for
        // example, they disable mnuFile, mnuDestSystem and mnuSettings and keep every other item.
        const bool transfer = state != 0 && frame.bFW_Update();
        for (const MenuRow& row : kMenuTable) {
            bool on = false;
            switch (transfer ? row.duringTransfer[state] : row.rule[state]) {
            // continue skips enableItem, so Keep leaves the item's current enabled state
            // unchanged.
            case MenuRule::Keep: continue;
            case MenuRule::On: on = true; break;
            case MenuRule::Off: on = false; break;
            // The Saved rule reads the flag of the current mode only, since each mode keeps its
            // own flag.
            case MenuRule::Saved: on = frame.SavedIntoXML(); break;
            case MenuRule::IxoMode: on = frame.DeviceMode() == 2; break;
            }
            enableItem(row.item, on);
        }
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("Config_Menu"), e.number(), e.description());
    }
}

void frmMainWindow::Config_ModeMenu()
{
    const qint32 mode = frmMain().DeviceMode();
    // Any other mode shows text 204 and leaves the items and checks as they were.
    if (mode != 1 && mode != 2) {
        MsgBox(GetResText(204));
        return;
    }
    // Mode 1 shows connect, disconnect, the command menu, its separator and logging. Mode 2 shows
    // upload, download and both firmware items instead. Password is shown in both modes.
    const bool breaker = mode == 1;
    showItem("mnuConnect", breaker);
    showItem("mnuDisconnect", breaker);
    for (const char* name : {"mnuUpload", "mnuDownload", "mnuFWUpdate", "mnuFWDelete"})
        showItem(name, !breaker);
    showItem("mnuEmpty3", breaker);
    showItem("mnuCommand", breaker);
    showItem("mnuPassword", true);
    showItem("mnuLogging", breaker);
    // The port check and the mode checks depend on the mode, so they follow every mode change.
    Check_ModePort();
    Check_DeviceMode();
}

void frmMainWindow::Check_DeviceMode()
{
    const qint32 mode = frmMain().DeviceMode();
    if (mode != 1 && mode != 2)
        return;
    // Both mode items are set, so exactly one of them is checked.
    item(QStringLiteral("mnuModeKyr"))->setChecked(mode == 1);
    item(QStringLiteral("mnuModeIxo"))->setChecked(mode == 2);
}

void frmMainWindow::Set_MenuTexts()
{
    // Entries whose name is not registered are skipped.
    for (const CaptionEntry& entry : kCaptions)
        if (QAction* a = item(QString::fromLatin1(entry.name)))
            a->setText(menuCaption(entry.text));

    IResourceText* texts = frmMain().obKyrResText();
    const int count = frmMain().LanguageCount();
    for (int pos = 1; pos <= count; ++pos) {
        // Language items are only ever added, never removed. Items beyond the count keep whatever
        // visibility they had.
        if (m_languageItems.size() < pos) {
            QAction* a = addItem(m_languageMenu, QStringLiteral("mnuLanguages_%1").arg(pos), QString());
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, [this, pos] { mnuLanguages_Click(pos); });
            m_languageItems.append(a);
        }
        QAction* a = m_languageItems[pos - 1];
        // Without a text object, every language shows as "?". The leading '&' makes each name's
        // first letter its access key.
        a->setText(QStringLiteral("&") + (texts ? texts->GetLanguageName(pos) : QStringLiteral("?")));
        a->setVisible(true);
    }
    // mnuInfo is not in kCaptions. Its caption is text 43 followed by the program title.
    item(QStringLiteral("mnuInfo"))->setText(menuCaption(43) + QLatin1Char(' ') + ProgramTitle());
}

void frmMainWindow::Check_Language()
{
    const int selected = frmMain().iLanguage();
    // Positions count from 1, so iLanguage 0 leaves every item unchecked.
    for (int i = 0; i < m_languageItems.size(); ++i)
        m_languageItems[i]->setChecked(i + 1 == selected);
}

void frmMainWindow::Check_Port(int index)
{
    try {
        // Every item is unchecked first, so index 0, which Find_PortIndex gives for an unlisted
        // port, leaves none checked.
        for (QAction* a : std::as_const(m_portItems))
            a->setChecked(false);
        if (index >= 1 && index <= m_portItems.size())
            m_portItems[index - 1]->setChecked(true);
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("Check_Port"), e.number(), e.description());
    }
}

std::optional<int> frmMainWindow::portNumber(int index) const
{
    // Indexes count from 1. An index outside the item list gives nullopt.
    if (index < 1 || index > m_portItems.size())
        return std::nullopt;
    const QVariant number = m_portItems[index - 1]->data();
    // An item that Fill_PortMenu did not fill has no data and gives nullopt.
    if (!number.isValid())
        return std::nullopt;
    return number.toInt();
}

int frmMainWindow::Find_PortIndex(int port)
{
    for (int i = 1; i <= m_portItems.size(); ++i) {
        const std::optional<int> number = portNumber(i);
        // Listed ports fill the items from the first one without gaps, so the first empty item
        // ends the search.
        if (!number)
            break;
        if (*number == port)
            return i;
    }
    // Not listed (its device is missing now): the choice stays as the user made it, and no listed
    // item is checked.
    return 0;
}

void frmMainWindow::Check_ModePort()
{
    // Before the ports are listed, the check is postponed. listWaitingPorts runs it once they are.
    if (m_portsWaiting) {
        m_portCheckWaiting = true;
        return;
    }
    const FrameState& frame = frmMain();
    const qint32 mode = frame.DeviceMode();
    // Mode 2 uses the second port, and every other mode uses the first.
    const int port = mode == 2 ? frame.ComPort2() : frame.ComPort();
    const int index = Find_PortIndex(port);
    Check_Port(index);
    // A port counts as missing when a real mode has a chosen port of 1 or more that no item lists.
    // For example, port 5 is missing when only ports 1 and 3 are listed.
    const bool missing = index == 0 && (mode == 1 || mode == 2) && port >= 1;
    if (missing) {
        const QString name = m_services.ports ? m_services.ports->PortName(port) : QStringLiteral("COM%1").arg(port);
        // The name comes from the port service, or is "COM" and the number without one. '&' is
        // doubled so Qt shows it instead of making it an access key.
        m_portMissing->setText(QString(name + QStringLiteral(": ") + GetResText(9305)).replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
    m_portMissing->setChecked(missing);
    m_portMissing->setVisible(missing);
    m_items[QStringLiteral("mnuPortMissingBar")]->setVisible(missing);
}

void frmMainWindow::Save_Port(int port)
{
    FrameState& frame = frmMain();
    // Only modes 1 and 2 store a port, each under its own value. Any other mode stores nothing.
    const QString key = frame.REGISTRY_SUBKEY();
    if (frame.DeviceMode() == 2) {
        frame.setComPort2(static_cast<qint16>(port));
        WriteRegString(HKEY_CURRENT_USER_IDX, key, QStringLiteral("PortNr2"), QString::number(port));
    } else if (frame.DeviceMode() == 1) {
        frame.setComPort(static_cast<qint16>(port));
        WriteRegString(HKEY_CURRENT_USER_IDX, key, QStringLiteral("PortNr"), QString::number(port));
    }
}

void frmMainWindow::Fill_PortMenu()
{
    try {
        int last = 0;
        if (m_services.ports) {
            // The warning comes each time the menu is filled while the system reports more ports
            // than there are items. The loop stops at the last item.
            if (m_services.ports->GetNumberOfComPorts() > kPortItems)
                MsgBox(QStringLiteral("The number of available COM-Ports on your PC exceeds 32.\r\n"
                                      "The available Ports in the software will be limited to 32!"),
                       vb::vbCritical, programFileBaseName());
            for (int i = 1; i <= kPortItems; ++i) {
                qint32 number = 0;
                QString name;
                // Each call fills the number and name for one item. A result of 0 or less ends the
                // listing.
                if (m_services.ports->GetAvailableComPorts(number, name) <= 0)
                    break;
                QAction* a = m_portItems[i - 1];
                a->setEnabled(true);
                a->setVisible(true);
                // The name passes through outsidetext::line, and its '&' is doubled so it shows as
                // written.
                a->setText(outsidetext::line(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
                // portNumber reads the port number back from this data.
                a->setData(number);
                last = i;
            }
        }
        // Items after the last filled one are hidden, disabled and cleared, so portNumber gives
        // nullopt for them.
        for (int i = last + 1; i <= kPortItems; ++i) {
            m_portItems[i - 1]->setEnabled(false);
            m_portItems[i - 1]->setVisible(false);
            m_portItems[i - 1]->setData(QVariant());
        }
    } catch (const vb::VbError& e) {
        // A VbError during the fill is shown as its number, a colon and its description, with the
        // program title as caption.
        MsgBox(QString::number(e.number()) + QLatin1Char(':') + e.description(), vb::vbOKOnly, ProgramTitle());
    }
}

void frmMainWindow::listWaitingPorts()
{
    // The listing runs only once. Later calls, from the settings menu or a port click, return at
    // once.
    if (!m_portsWaiting)
        return;
    m_portsWaiting = false;
    Fill_PortMenu();
    // Checks the first item, then replaces that check with the mode's port when a check was
    // postponed.
    Check_Port(1);
    if (m_portCheckWaiting) {
        m_portCheckWaiting = false;
        Check_ModePort();
    }
}

void frmMainWindow::preparePrinting()
{
    try {
        // Both preparations share one try, so a failure in the first skips the second and is only
        // logged.
        PagePrinter::PreparePrinting();
        if (m_services.projectFiles)
            m_services.projectFiles->PreparePrintPage();
    } catch (...) {
        logSwallowedException("preparing printing");
    }
}

void frmMainWindow::mnuSettings_Open()
{
    // The first opening may come before the timer has run, and it lists the ports then. Later
    // openings read the ports again, so ports added since the last fill appear.
    if (m_portsWaiting) {
        listWaitingPorts();
    } else {
        Fill_PortMenu();
    }
    Check_ModePort();
}

void frmMainWindow::mnuPorts_Click(int index)
{
    // Makes sure the items hold port numbers before the clicked item is read.
    listWaitingPorts();
    // An item without a number stores nothing. The check still runs, so the menu shows the port
    // that is stored.
    if (const std::optional<int> number = portNumber(index))
        Save_Port(*number);
    Check_ModePort();
}

void SelectFrameLanguage()
{
    FrameState& frame = frmMain();
    // The identifier goes to the text object as decimal text, for example 1033 as "1033", and is
    // also written back as the user's language.
    const QString id = QString::number(frame.LanguageID());
    if (IResourceText* texts = frame.obKyrResText())
        texts->SelectLanguage2(id);
    SelectQtTranslations(frame.LanguageID());
    // Month and day names follow the program's language; numbers and numeric dates follow the
    // user's region (regionalforms.h).
    regional::Select(LanguageOfId(frame.LanguageID()));
    WriteRegString(HKEY_CURRENT_USER_IDX, frame.REGISTRY_SUBKEY(), QStringLiteral("Language"), id);
    // The stylesheet path is text 9 of object "Filename" resolved by ProgramFile, so it follows
    // the selected language.
    frame.setstrStylesheet(ProgramFile(GetResText(9, QStringLiteral("Filename"))));
}

void frmMainWindow::Set_Language()
{
    SelectFrameLanguage();
    const QString fileObject = QStringLiteral("Filename");
    // Help and manual each have two candidate files, texts 1 and 2 and texts 3 and 4, which
    // openHelp tries in order.
    m_helpFiles[0] = ProgramFile(GetResText(1, fileObject));
    m_helpFiles[1] = ProgramFile(GetResText(2, fileObject));
    m_manualFiles[0] = ProgramFile(GetResText(3, fileObject));
    m_manualFiles[1] = ProgramFile(GetResText(4, fileObject));
    // m_helpFile is the first help file when it exists, and otherwise the second, which is not
    // checked.
    m_helpFile = QFileInfo::exists(m_helpFiles[0]) ? m_helpFiles[0] : m_helpFiles[1];
}

void frmMainWindow::mnuLanguages_Click(int index)
{
    FrameState& frame = frmMain();
    // The position is stored first, and the identifier is then read at that position.
    frame.setiLanguage(static_cast<qint16>(index));
    IResourceText* texts = frame.obKyrResText();
    // A language number that does not fit reads as 0, as the settings do.
    frame.setLanguageID(vb::tryWholeVal<qint32>(texts ? texts->GetLanguageID(index) : QString()).value_or(0));
    Set_Language();
    Check_Language();
    Set_MenuTexts();
    // The missing-port item's text contains a language text, so Check_ModePort writes it again.
    Check_ModePort();
    // The demo-mode panel carries the menu item's caption: it follows the language like the menus.
    if (frame.Demomode())
        StatusUpdate(7, GetResText(40).remove(QLatin1Char('_')));
    // The device window changes language last, after every frame text is set.
    if (m_deviceWindow)
        m_deviceWindow->Change_Language();
}

void frmMainWindow::mnuMode_Click(qint32 mode)
{
    FrameState& frame = frmMain();
    frame.setDeviceMode(mode);
    // The caption names the new mode's project file only when that mode's flag says it was saved
    // or loaded, since each mode keeps its own file and flag.
    if (frame.SavedIntoXML())
        SetMainCaption(true, ShortenPath(frame.SaveFileName()));
    else
        SetMainCaption(false, QString());
    // Items are shown for the mode before they are enabled for the state. The Saved and IxoMode
    // rules then read the new mode.
    Config_ModeMenu();
    Config_Menu();
    if (m_deviceWindow)
        m_deviceWindow->Change_Mode();
}

void frmMainWindow::mnuDemomode_Click()
{
    FrameState& frame = frmMain();
    frame.setDemomode(!frame.Demomode());
    // The value is stored as "true" or "false". GetRegSettings treats anything but exactly "true"
    // as off.
    WriteRegString(HKEY_CURRENT_USER_IDX, frame.REGISTRY_SUBKEY(), QStringLiteral("Demomode"),
                   frame.Demomode() ? QStringLiteral("true") : QStringLiteral("false"));
    Apply_Demomode();
}

void frmMainWindow::Apply_Demomode()
{
    const bool on = frmMain().Demomode();
    item(QStringLiteral("mnuDemomode"))->setChecked(on);
    // Every data layer and control the device window holds gets the setting. Absent ones are
    // skipped.
    if (m_deviceWindow) {
        if (IFrameDataLayer* layer = m_deviceWindow->obDataLayer())
            layer->setDemoMode(on);
        if (IFrameDataLayerIxo* ixo = m_deviceWindow->obDataLayerIxo())
            ixo->setDemoMode(on);
        if (IMainControl* control = m_deviceWindow->KyrControl())
            control->setDemoMode(on);
    }
    // While demo mode is on, panel 3 shows text 40 without its '_'. Otherwise the panel is
    // cleared.
    StatusUpdate(7, on ? GetResText(40).remove(QLatin1Char('_')) : QString());
}

void frmMainWindow::mnuHelp_Click()
{
    openHelp(false);
}

void frmMainWindow::mnuManual_Click()
{
    openHelp(true);
}

void frmMainWindow::openHelp(bool manual)
{
    const QString* paths = manual ? m_manualFiles : m_helpFiles;
    qint32 number = 0;
    QString message;
    // The second file is tried only when the first cannot be opened. number and message then hold
    // the error of the last attempt.
    if (GShell(paths[0], number, message, 10, QString(), QString(), QStringLiteral("open")))
        return;
    if (GShell(paths[1], number, message, 10, QString(), QString(), QStringLiteral("open")))
        return;

    // The message title is the menu item's current caption without '&'.
    const QString title = item(manual ? QStringLiteral("mnuManual") : QStringLiteral("mnuHelp"))->text().remove(QLatin1Char('&'));
    QString text;
    // Error 53 shows text 335 or 336, with its literal "\n" sequences turned into line breaks.
    // Error 31 for the manual adds the first manual path to GShell's message.
    if (number == 53)
        text = GetResText(manual ? 335 : 336).replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    else if (manual && number == 31)
        text = QStringLiteral("(31) ") + message + QStringLiteral("\r\n") + paths[0];
    else
        text = QStringLiteral("(%1) ").arg(number) + message;
    MsgBox(text, vb::vbCritical, title);
}
