/*
 * Implements the device window's life cycle. The constructor builds the main control, the two
 * buttons and the timers. Form_Load creates the log writers, the device database, both data layers
 * and the main control binding in numbered steps, then schedules Form_Activate. Form_Activate
 * checks the database version and, on a mismatch, ends the program. Mode and language changes
 * spread to the main control, both data layers, the log windows and the simulation windows. The
 * flags m_loaded and m_ending gate the load, activation and unload handlers.
 */
#include "app/device_window/frmdialog.h"
#include "app/device_window/frmdialog_shared.h"

#include "app/device_window/demosimulation.h"
#include "app/project/frmsimulation.h"

#include "app/device_window/device_windowlog.h"
#include "app/device_window/logfeeds.h"
#include "app/device_window/logsettings.h"
#include "app/device_window/logwindows.h"
#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framelog.h"
#include "app/frame/framestate.h"
#include "app/frame/pageprinter.h"
#include "app/frame/programfolder.h"
#include "app/project/projectfiles.h"
#include "breaker_data/cdatalayer.h"
#include "device_db/kyrdevinfo.h"
#include "interfaces/framewindow.h"
#include "ixo/datalayerixo.h"
#include "ixo/firmwarewindow.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"
#include "main_control/marvent.h"
#include "param_controls/tooltipclass.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

// The frame's view of the breaker data layer.
class FrameDataLayer : public IFrameDataLayer {
public:
    // Holds only a reference, so the data layer must outlive this view; Form_Unload resets the
    // view before the layer.
    explicit FrameDataLayer(CDataLayer& layer)
        : m_layer(layer)
    {
    }
    void setDemoMode(bool on) override { m_layer.setDemoMode(on); }

private:
    CDataLayer& m_layer;
};

// The frame's view of the Ixo data layer.
class FrameDataLayerIxo : public IFrameDataLayerIxo {
public:
    explicit FrameDataLayerIxo(CDataLayerIxo& layer)
        : m_layer(layer)
    {
    }
    void setDemoMode(bool on) override { m_layer.setDemoMode(on); }
    // Answers with CDataLayerIxo's static text lookup, not one held by the instance.
    ITextLookup* obKyrResText() const override { return CDataLayerIxo::obKyrResText(); }

private:
    CDataLayerIxo& m_layer;
};

QString buttonCaption(int number)
{
    // Turns the underscore access-key marker into Qt's ampersand, so "_Connect" becomes
    // "&Connect".
    return GetResText(number).replace(QLatin1Char('_'), QLatin1Char('&'));
}

void showProcedureError(const char* procedure, const std::exception& e)
{
    // Shows an error box under the procedure's name.
    MessageService::instance().showError(QLatin1String(procedure), e);
}

}  // namespace

frmDialog::frmDialog(IFrameWindow& frame, QWidget* parent)
    : QWidget(parent)
    , m_frame(frame)
    , m_printer(std::make_unique<PagePrinter>(this))
{
    setObjectName(QStringLiteral("frmDialog"));
    setWindowTitle(QStringLiteral("Kyr"));
    m_KyrControl = new Marvent(this);
    m_KyrControl->setObjectName(QStringLiteral("KyrControl"));
    m_cmdConnect = new QPushButton(QStringLiteral("&Verbinden"), this);
    m_cmdConnect->setObjectName(QStringLiteral("cmdConnect"));
    m_cmdDisconnect = new QPushButton(QStringLiteral("&Trennen"), this);
    m_cmdDisconnect->setObjectName(QStringLiteral("cmdDisconnect"));
    connect(m_cmdConnect, &QPushButton::clicked, this, [this] { cmdConnect_Click(); });
    connect(m_cmdDisconnect, &QPushButton::clicked, this, [this] { cmdDisconnect_Click(); });

    // The poll timer's interval is set elsewhere; only its precision is fixed here.
    m_pollTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { TimerProc(); });
    // Both feed timers tick every 250 ms once started.
    m_TimerLogFileEvents.setInterval(250);
    m_TimerLogFileCurrents.setInterval(250);
    connect(&m_TimerLogFileEvents, &QTimer::timeout, this, [this] { TimerLogFileEvents_Timer(); });
    connect(&m_TimerLogFileCurrents, &QTimer::timeout, this, [this] { TimerLogFileCurrents_Timer(); });
    // Both message timers fire once per start, and their slots catch exceptions so none passes
    // into Qt's event loop.
    m_Timer1.setSingleShot(true);
    m_Timer2.setSingleShot(true);
    connect(&m_Timer1, &QTimer::timeout, this, [this] {
        try {
            Timer1_Timer();
        } catch (const std::exception& e) {
            qCWarning(lcDeviceWindow) << "Timer1:" << e.what();
        }
    });
    connect(&m_Timer2, &QTimer::timeout, this, [this] {
        try {
            Timer2_Timer();
        } catch (const std::exception& e) {
            qCWarning(lcDeviceWindow) << "Timer2:" << e.what();
        }
    });
    layoutControls();
}

frmDialog::~frmDialog()
{
    // The timers stop first so no tick reaches members that are being torn down.
    m_pollTimer.stop();
    m_TimerLogFileEvents.stop();
    m_TimerLogFileCurrents.stop();
    m_Timer1.stop();
    m_Timer2.stop();
    // The Ixo data layer goes before the window's children: closing its link still reports.
    if (m_obDataLayerIxo) {
        // Signals to this window are cut before the layer goes, so reports sent while its link
        // closes reach nothing.
        m_obDataLayerIxo->disconnect(this);
        if (m_KyrControl)
            m_KyrControl->setpDataLayerIxo(nullptr);
        m_frameDataLayerIxo.reset();
        m_obDataLayerIxo.reset();
    }
    // QPointer yields null for a window already gone, and deleting null does nothing.
    delete m_eventWindow.data();
    delete m_currentWindow.data();
    // The members are destroyed before QWidget deletes its children, so the main control must drop
    // its data layer pointer here.
    if (m_KyrControl)
        m_KyrControl->setpDataLayer(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Load, activation, unload

void frmDialog::Form_Load()
{
    // restart() returns the milliseconds since the previous step, so each debug line times one
    // step.
    QElapsedTimer clock;
    clock.start();
    const auto timed = [&clock](const char* step) {
        qCDebug(lcStartup).nospace() << clock.restart() << " ms " << step;
    };
    // 1. The log writers.
    m_currentWriter = std::make_unique<LogCurrentFile>();
    m_eventWriter = std::make_unique<LogEventFile>();
    m_currentWriter->setLogMinMax(0);
    m_eventWriter->setbLogSWPos(0);
    m_currentWriter->setobKyrResText(frmMain().obKyrResText());
    m_eventWriter->setobKyrResText(frmMain().obKyrResText());

    // 2. The program information of the title pages.
    const QString progInfo = ProgramTitle() + QLatin1Char(' ') + GetVersionString(1) + QStringLiteral(";;") +
                             GetCopyright();

    // 3. The device database.
    // A database that cannot be used is told once, with the end of the program (Form_Activate).
    m_obKyrDevInfo = std::make_unique<KyrDevInfo>();
    // Clearing the failure text lets a repeated load report only its own failure.
    const QString dbName = GetResText(11, devicewindow::kFilenameTexts);
    m_devInfoFile = ProgramFile(dbName);
    m_devInfoFailure.clear();
    // Without a name the load fails on the folder and leaves empty tables; the cause is the name.
    if (!m_obKyrDevInfo->load(m_devInfoFile, frmMain().obKyrResText(), &m_devInfoFailure) && dbName.isEmpty())
        m_devInfoFailure = GetResText(10321);
    try {
        // An unreadable version leaves it empty, which Form_Activate reports with message 216.
        m_strDevInfoVersion = m_obKyrDevInfo->GetFileVersion();
    } catch (const std::exception& e) {
        qCWarning(lcDeviceWindow) << "device database version unreadable:" << e.what();
        m_strDevInfoVersion.clear();
    }
    timed("device database");

    // 4. The breaker data layer.
    m_obDataLayer = std::make_unique<CDataLayer>();
    m_obDataLayer->setobKyrInfo(m_obKyrDevInfo.get());
    m_obDataLayer->setobKyrResText(frmMain().obKyrResText());
    m_obDataLayer->setStartwert(32);
    m_obDataLayer->setDebugmessage(false);
    m_frameDataLayer = std::make_unique<FrameDataLayer>(*m_obDataLayer);
    // The data layer is bound only after its frame view exists.
    bindDataLayer();

    // 5. The Ixo data layer with its firmware progress window and the animation it plays.
    m_obDataLayerIxo = std::make_unique<CDataLayerIxo>();
    m_obDataLayerIxo->setobKyrInfo(m_obKyrDevInfo.get());
    m_obDataLayerIxo->setobKyrResText(frmMain().obKyrResText());
    m_obDataLayerIxo->setDebugMessage(false);
    m_obDataLayerIxo->setAnimationFile(ProgramFile(GetResText(12, devicewindow::kFilenameTexts)));
    m_firmwareWindow = new ixo::FirmwareWindow(this);
    m_firmwareWindow->setObjectName(QStringLiteral("frmComIxo"));
    ixo::bindProgressWindow(*m_obDataLayerIxo, *m_firmwareWindow);
    m_frameDataLayerIxo = std::make_unique<FrameDataLayerIxo>(*m_obDataLayerIxo);
    // The callback collects the window's objects afresh on each call.
    m_projectFiles = std::make_unique<ProjectFiles>([this] { return DeviceWindowObjects(this); });
    bindDataLayerIxo();

    // 6. Its initial record.
    InitIxoParam();
    timed("data layers");

    // 7. The main control.
    m_KyrControl->setpDataLayer(m_obDataLayer.get());
    m_KyrControl->setpDataLayerIxo(m_obDataLayerIxo.get());
    m_KyrControl->setobKyrResText(frmMain().obKyrResText());
    m_KyrControl->ProgInfo(progInfo, QStringLiteral(";"));
    m_KyrControl->setDebugMode(false);
    bindMainControl();
    timed("main control binding");

    // 8, 9. Device mode and the link text of the mode.
    Change_Mode();
    timed("device mode and language of the main control");
    // Mode 1 is the breaker and mode 2 is Ixo, as Set_Texts treats them; any other mode writes no
    // link text.
    const qint32 mode = frmMain().DeviceMode();
    if (mode == 1)
        m_frame.StatusUpdate(1, GetResText(72));
    else if (mode == 2)
        m_frame.StatusUpdate(1, GetResText(76));

    // 10. Log settings.
    logsettings::LoadLogSettings(frmMain().REGISTRY_SUBKEY(), *m_eventWriter, *m_currentWriter);
    // Set only once everything exists; before this, Form_Activate, Form_QueryUnload and
    // Form_Unload return at once.
    m_loaded = true;
    timed("log settings");

    // Watching the frame lets every activation of it rerun the version check.
    if (QWidget* top = m_frame.frameWidget())
        top->installEventFilter(this);
    // The first check runs once the frame is up, whether or not the window system activates it.
    QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

bool frmDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only the frame's activation triggers the check, and every event is passed on unchanged.
    if (event->type() == QEvent::WindowActivate && watched == m_frame.frameWidget())
        Form_Activate();
    return QWidget::eventFilter(watched, event);
}

void frmDialog::Form_Activate()
{
    // Runs only after the load, and not again once the program is ending.
    if (!m_loaded || m_ending)
        return;
    // Each step goes on after a failure of the one before.
    QString text;
    try {
        // The check passes when the first three characters agree and the version is not empty; for
        // example, "2.1.0" against "2.1.4" compares "2.1" with "2.1" and returns.
        if (m_strDevInfoVersion.left(3) == GetResText(17, devicewindow::kFilenameTexts).left(3) && !m_strDevInfoVersion.isEmpty())
            return;
        const QString dbFile = GetResText(11, devicewindow::kFilenameTexts);
        // The message covers three cases: the load failure with the path and its cause; a wrong
        // version, with the placeholders replaced by the version, the file name and the program's
        // title and version; or no readable version at all.
        if (!m_devInfoFailure.isEmpty()) {
            text = GetResText(10320).arg(QDir::toNativeSeparators(m_devInfoFile), m_devInfoFailure);
        } else if (!m_strDevInfoVersion.isEmpty()) {
            text = GetResText(214);
            text.replace(QStringLiteral("vxy"), m_strDevInfoVersion);
            text.replace(QStringLiteral("dxy"), dbFile + QStringLiteral("'\r\n"));
            text.replace(QStringLiteral("axy"), ProgramTitle() + QLatin1Char(' ') + GetVersionString(0));
        } else {
            text = GetResText(216);
            text.replace(QStringLiteral("dxy' "), dbFile + QStringLiteral("' "));
        }
    } catch (const std::exception& e) {
        qCWarning(lcDeviceWindow) << "database version check:" << e.what();
    }
    // Set before the modal box, so activations during the box return at once and Form_QueryUnload
    // lets the close through without its state question.
    m_ending = true;
    try {
        // When building the text threw, the text stays empty and the box still shows the closing
        // line.
        MsgBox(text + QStringLiteral("\r\n") + ProgramTitle() + QLatin1Char(' ') + GetResText(215), vb::vbCritical,
               ProgramTitle());
    } catch (const std::exception& e) {
        qCWarning(lcDeviceWindow) << "database version message:" << e.what();
    }
    unloadFrame();
}

void frmDialog::unloadFrame()
{
    if (QWidget* top = m_frame.frameWidget())
        QMetaObject::invokeMethod(top, &QWidget::close, Qt::QueuedConnection);
}

bool frmDialog::Form_QueryUnload()
{
    if (!m_loaded)
        return true;
    try {
        // The log settings are saved before the state check, so they are saved even when the close
        // is refused.
        logsettings::SaveLogSettings(frmMain().REGISTRY_SUBKEY(), *m_eventWriter, *m_currentWriter);
        const qint32 state = frmMain().ProgramState();
        // States 0 and 2 allow the close; for example, state 1 shows the box and refuses, unless
        // the version check is ending the program.
        if (state != 0 && state != 2 && !m_ending) {
            MsgBox(GetResText(304), vb::vbExclamation, GetResText(305));
            return false;
        }
    } catch (const std::exception& e) {
        // A failure here is shown, but the close still goes ahead.
        showProcedureError("Form_Unload", e);
    }
    return true;
}

void frmDialog::Form_EndWithoutQuestions()
{
    if (!m_loaded)
        return;
    try {
        logsettings::SaveLogSettings(frmMain().REGISTRY_SUBKEY(), *m_eventWriter, *m_currentWriter);
    } catch (const std::exception& e) {
        qCWarning(lcDeviceWindow) << "logging settings not saved at the end:" << e.what();
    }
    // Skips the program-state question that Form_QueryUnload asks.
    Form_Unload();
}

void frmDialog::Form_Unload()
{
    if (!m_loaded)
        return;
    // Cleared first, so a second call returns at once.
    m_loaded = false;
    m_pollTimer.stop();
    m_TimerLogFileEvents.stop();
    m_TimerLogFileCurrents.stop();
    m_Timer1.stop();
    m_Timer2.stop();
    m_isTimerEnabled = false;
    delete m_eventWindow.data();
    delete m_currentWindow.data();
    // Both logs end with the program; the lines written so far stay in their files.
    if (m_eventWriter->IsActive())
        m_eventWriter->Deactivate();
    if (m_currentWriter->IsActive())
        m_currentWriter->Deactivate();
    // The main control and the frame view release the breaker layer before it is destroyed.
    m_KyrControl->setpDataLayer(nullptr);
    m_frameDataLayer.reset();
    if (m_obDataLayer) {
        // Signals are cut before Unlink, so link reports from the closing link do not reach the
        // window.
        m_obDataLayer->disconnect(this);
        m_obDataLayer->Unlink();
    }
    m_obDataLayer.reset();
    m_KyrControl->setpDataLayerIxo(nullptr);
    m_frameDataLayerIxo.reset();
    if (m_obDataLayerIxo)
        m_obDataLayerIxo->disconnect(this);
    m_obDataLayerIxo.reset();
}

// ---------------------------------------------------------------------------------------------
// Mode, language, texts, buttons

void frmDialog::Change_Mode()
{
    const qint32 mode = frmMain().DeviceMode();
    // The mode is passed narrowed to int16_t.
    m_KyrControl->ChangeDevice(static_cast<int16_t>(mode));
    if (m_obKyrDevInfo) {
        try {
            // In breaker mode the database version follows the breaker's firmware, or empty before
            // the layer exists; in Ixo mode it is empty. A throw is logged and the mode change
            // continues.
            if (mode == 1)
                m_obKyrDevInfo->SetTUVersion(m_obDataLayer ? m_obDataLayer->DeviceData().VersionLS_SW : QString());
            else if (mode == 2)
                m_obKyrDevInfo->SetTUVersion(QString());
        } catch (const std::exception& e) {
            qCWarning(lcDeviceWindow) << "SetTUVersion:" << e.what();
        }
    }
    // Switching to mode 2 deletes both log windows.
    if (mode == 2) {
        delete m_currentWindow.data();
        delete m_eventWindow.data();
    }
    Change_Language();
    Enable_Buttons();
}

void frmDialog::Change_Language()
{
    const int16_t language = frmMain().iLanguage();
    // The help file is handed over before the main control changes its language.
    m_KyrControl->setHelpFile(m_frame.HelpFile());
    m_KyrControl->ChangeLanguage(language);
    if (m_obDataLayerIxo) {
        try {
            m_obDataLayerIxo->setiLanguage(language);
        } catch (const std::exception& e) {
            qCWarning(lcDeviceWindow) << "Ixo data layer language:" << e.what();
        }
    }
    if (m_obDataLayer)
        m_obDataLayer->setiLanguage(language);
    Set_Texts();
    if (m_currentWindow)
        m_currentWindow->ChangeLanguage();
    if (m_eventWindow)
        m_eventWindow->ChangeLanguage();
    // The column texts need both writers and are skipped before Form_Load.
    SetLogColumnTexts();
    // The simulation windows of a demo connection follow the language too.
    if (frmSimulation* simulation = demosimulation::Find(*this)) {
        simulation->ChangeLanguage();
        if (simulation->tripUnitWindow())
            simulation->tripUnitWindow()->ChangeLanguage();
    }
}

void frmDialog::SetLogColumnTexts()
{
    if (!m_eventWriter || !m_currentWriter)
        return;
    logsettings::SetLogColumnTexts([](int n, const QString& s) { return GetResText(n, s); }, *m_eventWriter,
                                   *m_currentWriter);
}

void frmDialog::Set_Texts()
{
    // Each statement goes on after a failure of the one before.
    const auto step = [](const char* what, const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            qCWarning(lcDeviceWindow) << "Set_Texts:" << what << e.what();
        }
    };
    // Each call makes a new tooltip object, replacing the previous one.
    step("tooltip object", [&] { m_obToolTip = std::make_unique<pelmora::ToolTipClass>(); });
    const qint32 mode = frmMain().DeviceMode();
    QString tipConnect, tipDisconnect;
    // Other modes keep the current captions and give the buttons empty tooltip texts.
    if (mode == 1 || mode == 2) {
        const bool breaker = mode == 1;
        step("captions", [&] {
            setWindowTitle(GetResText(breaker ? 60 : 61));
            m_cmdConnect->setText(buttonCaption(breaker ? 62 : 64));
            m_cmdDisconnect->setText(buttonCaption(breaker ? 63 : 65));
            tipConnect = GetResText(breaker ? 101 : 102);
            tipDisconnect = GetResText(breaker ? 103 : 104);
            // The buttons' own tooltips are cleared; their texts go to the tooltip object below.
            m_cmdConnect->setToolTip(QString());
            m_cmdDisconnect->setToolTip(QString());
            m_frame.StatusUpdate(3, GetResText(breaker ? 72 : 76));
        });
    }
    step("status", [&] {
        m_frame.StatusUpdate(11, GetResText(310));
        // In demo mode, field 7 gets text 40 without its underscore; otherwise it is cleared.
        m_frame.StatusUpdate(7, frmMain().Demomode() ? GetResText(40).remove(QLatin1Char('_')) : QString());
    });
    step("tooltips", [&] {
        m_obToolTip->Create(this, -1, -1);
        m_obToolTip->AddTool(m_cmdConnect, tipConnect);
        m_obToolTip->AddTool(m_cmdDisconnect, tipDisconnect);
    });
}

void frmDialog::Enable_Buttons()
{
    const qint32 mode = frmMain().DeviceMode();
    // Mode 1 enables only Connect and mode 2 enables both buttons; any other mode leaves them as
    // they are.
    if (mode == 1) {
        m_cmdConnect->setEnabled(true);
        m_cmdDisconnect->setEnabled(false);
    } else if (mode == 2) {
        m_cmdConnect->setEnabled(true);
        m_cmdDisconnect->setEnabled(true);
    }
}

void frmDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void frmDialog::layoutControls()
{
    // For an 800×600 window: bottom = 600 − 6 − 26 = 568, the control is 562 high, Disconnect
    // starts at 684 and Connect at 568, leaving a 6 px gap.
    constexpr int margin = 6, buttonW = 110, buttonH = 26;
    const int bottom = height() - margin - buttonH;
    // std::max keeps the control's height from going negative in a very small window.
    m_KyrControl->setGeometry(0, 0, width(), std::max(0, bottom - margin));
    m_cmdDisconnect->setGeometry(width() - margin - buttonW, bottom, buttonW, buttonH);
    m_cmdConnect->setGeometry(width() - 2 * (margin + buttonW), bottom, buttonW, buttonH);
}

// ---------------------------------------------------------------------------------------------
// Component accessors and printing

IFrameDataLayer* frmDialog::obDataLayer()
{
    // Null before Form_Load and after Form_Unload.
    return m_frameDataLayer.get();
}

IDeviceLookup* frmDialog::obKyrDevInfo()
{
    return m_obKyrDevInfo.get();
}

IMainControl* frmDialog::KyrControl()
{
    return m_KyrControl;
}

void frmDialog::Navigate(const QString& strStartingAddress, qint32 mode)
{
    try {
        // Printer errors are only logged.
        m_printer->Navigate(strStartingAddress, mode);
    } catch (const std::exception& e) {
        qCWarning(lcDeviceWindow) << "Navigate:" << e.what();
    }
}
