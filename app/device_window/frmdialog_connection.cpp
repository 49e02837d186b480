// The device window's breaker connection: connect, poll, link states, messages, commands and the
// main control's page requests.

#include "app/device_window/demosimulation.h"
#include "app/device_window/device_windowlog.h"
#include "app/device_window/frmdialog.h"
#include "app/device_window/frmdialog_shared.h"
#include "app/device_window/logwindows.h"
#include "app/frame/basglobalsandinits.h"
#include "app/frame/basregistry.h"
#include "app/frame/framestate.h"
#include "breaker_data/cdatalayer.h"
#include "device_db/kyrdevinfo.h"
#include "interfaces/framewindow.h"
#include "log_writers/logcurrentfile.h"
#include "log_writers/logeventfile.h"
#include "main_control/marvent.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/serialport.h"
#include "platform/vb.h"

#include <QAction>
#include <QPushButton>
#include <QScopedValueRollback>

void frmDialog::bindDataLayer()
{
    CDataLayer* layer = m_obDataLayer.get();
    // Slots catch their own errors: nothing crosses the data layer's signal.
    connect(layer, &CDataLayer::OnLinkState, this, [this](LinkState s) {
        try {
            m_obDataLayer_OnLinkState(s);
        } catch (const std::exception& e) {
            qCWarning(lcDeviceWindow) << "OnLinkState:" << e.what();
        }
    });
    connect(layer, &CDataLayer::OnUnreadable, this, [this](LinkUnreadable why) {
        try {
            m_obDataLayer_OnUnreadable(why);
        } catch (const std::exception& e) {
            qCWarning(lcDeviceWindow) << "OnUnreadable:" << e.what();
        }
    });
    connect(layer, &CDataLayer::Message, this, [this](const QString& m) {
        try {
            m_obDataLayer_Message(m);
        } catch (const std::exception& e) {
            qCWarning(lcDeviceWindow) << "Message:" << e.what();
        }
    });
}

void frmDialog::bindMainControl()
{
    const auto guarded = [](const char* what, const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            qCWarning(lcDeviceWindow) << what << e.what();
        }
    };
    connect(m_KyrControl, &Marvent::PageSelect, this, [this, guarded](Betriebsart mode, int16_t page) {
        guarded("PageSelect", [&] { KyrControl_PageSelect(mode, page); });
    });
    connect(m_KyrControl, &Marvent::ParamUpdate, this,
            [this, guarded] { guarded("ParamUpdate", [&] { KyrControl_ParamUpdate(); }); });
    connect(m_KyrControl, &Marvent::CommandNew, this,
            [this, guarded](::CommandNew c) { guarded("CommandNew", [&] { SendCommand(c); }); });
    connect(m_KyrControl, &Marvent::OnTrendsDisplay, this,
            [this, guarded](bool active) { guarded("OnTrendsDisplay", [&] { KyrControl_OnTrendsDisplay(active); }); });
    connect(m_KyrControl, &Marvent::OnFWUpdate, this,
            [this, guarded](FWUpdateMode mode) { guarded("OnFWUpdate", [&] { KyrControl_OnFWUpdate(mode); }); });
}

// ---------------------------------------------------------------------------------------------
// Buttons, port test, connect and disconnect

bool frmDialog::TestComPort(int port)
{
    if (frmMain().Demomode())
        return true;
    SerialPort probe;
    try {
        probe.setCommPort(port);
        probe.setPortOpen(true);
        probe.setPortOpen(false);
        return true;
    } catch (const vb::VbError& e) {
        // The port names its device and the system's reason (not present, busy, no permission).
        QString text = probe.openFailureMessage([](int number) { return GetResText(number, QStringLiteral("Tessik")); });
        if (text.isEmpty())
            text = QStringLiteral("Error%1: ").arg(e.number()) + e.description();
        MsgBox(text, vb::vbCritical, QStringLiteral("Kyr-Uvo-Soft"));
    } catch (const std::exception& e) {
        const vb::ErrorReport report = vb::errorReport(e);
        MsgBox(QStringLiteral("Error%1: ").arg(report.number) + report.description, vb::vbCritical,
               QStringLiteral("Kyr-Uvo-Soft"));
    }
    return false;
}

void frmDialog::cmdConnect_Click()
{
    const qint32 mode = frmMain().DeviceMode();
    if (mode == 1) {
        if (TestComPort(frmMain().ComPort()))
            Connect();
    } else if (mode == 2) {
        if (TestComPort(frmMain().ComPort2()))
            Upload();
    }
}

void frmDialog::cmdDisconnect_Click()
{
    if (frmMain().DeviceMode() == 2) {
        if (TestComPort(frmMain().ComPort2()))
            Download();
        return;
    }
    int line = 1;
    try {
        if (m_currentWriter->IsActive() != 0 || m_eventWriter->IsActive() != 0) {
            const QString question = GetResText(327).replace(QStringLiteral("/n"), QStringLiteral("\n"));
            if (MsgBox(question, vb::vbYesNo | vb::vbQuestion) == vb::vbNo)
                return;
        }
        line = 2;
        Disconnect();
        line = 3;
        currentProtocol()->CurrentProtocolDeactivate();
        eventProtocol()->EventProtocolDeactivate();
        currentProtocol()->UpdateStatus();
        eventProtocol()->UpdateStatus();
    } catch (const std::exception& e) {
        const vb::ErrorReport report = vb::errorReport(e);
        MessageService::instance().showError(QStringLiteral("cmdDisconnect_Click"), report.number, report.description,
                                             line);
    }
}

void frmDialog::Connect()
{
    if (!m_obDataLayer)
        return;
    try {
        // The trip unit's protocol wants its exact 250 ms; the demo's 500 ms poll may move onto the
        // steps of the program's other coarse ticks (the logs' 250 ms, the trend's), so that the
        // idle program wakes once for all of them.
        m_pollTimer.setTimerType(frmMain().Demomode() ? Qt::CoarseTimer : Qt::PreciseTimer);
        m_pollTimer.start(frmMain().Demomode() ? 500 : 250);
        m_timerStarted = true;
        m_iTickCount = 0;
        m_isTimerEnabled = false;
        frmMain().setSavedIntoXML(false);
        m_frame.SetMainCaption(false, QString());
        m_frame.setSaveEnabled(false);
        m_cmdDisconnect->setEnabled(true);
        m_cmdConnect->setEnabled(false);
        m_obDataLayer->setPortNr(frmMain().ComPort());
        m_bComError = false;
        // Demo mode: the simulation window fills the data layer's demo records and drives them.
        if (frmMain().Demomode())
            demosimulation::Show(*this, m_frame);
        m_obDataLayer->Link();
        m_isTimerEnabled = true;
    } catch (const std::exception& e) {
        devicewindow::showProcedureError("Connect", e);
    }
}

void frmDialog::Disconnect()
{
    if (m_obDataLayer)
        m_obDataLayer->Unlink();
    // The simulation window of demo mode writes the demo data file as it goes.
    demosimulation::Close(*this);
}

void frmDialog::StopPolling()
{
    m_isTimerEnabled = false;
    m_bComError = false;
    if (m_timerStarted)
        m_pollTimer.stop();
    m_cmdDisconnect->setEnabled(false);
    m_cmdConnect->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Polling

void frmDialog::TimerProc()
{
    try {
        if (!m_isTimerEnabled || m_isPolling)
            return;
        DataPolling();
    } catch (const std::exception& e) {
        qCWarning(lcDeviceWindow) << "poll step:" << e.what();
    }
}

void frmDialog::DataPolling()
{
    // A box opened by the step runs a nested event loop whose timer ticks must not start a
    // second step.
    QScopedValueRollback<bool> polling(m_isPolling, true);
    m_obDataLayer->NewData();
    if (!m_obDataLayer)  // the step ended the program's link objects
        return;
    ++m_iTickCount;
    const int16_t interval = (m_iPageMode != Datamode || m_obDataLayer->Mode() != Datamode) ? 4 : 2;
    if (m_iTickCount >= interval && !m_bSendBusy) {
        // The send step may open a box (nested event loop) that reaches this point again.
        QScopedValueRollback<bool> sending(m_bSendBusy, true);
        m_obDataLayer->SetSendedaten(static_cast<int16_t>(Clock::instance().now().time().second()));
        m_obDataLayer->AktualisiereSendedaten();
        m_iTickCount = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Events of the data layer

void frmDialog::m_obDataLayer_OnLinkState(LinkState myLinkState)
{
    FrameState& frame = frmMain();
    switch (myLinkState) {
    case Offline:
        StopPolling();
        m_frame.StatusUpdate(3, GetResText(72));
        frame.setProgramState(2);
        break;
    case TryConnect:
        m_frame.StatusUpdate(4, GetResText(73));
        frame.setProgramState(3);
        break;
    case Online:
        m_frame.StatusUpdate(2, GetResText(71));
        frame.setProgramState(1);
        break;
    case ComError:
        m_frame.StatusUpdate(5, GetResText(74));
        frame.setProgramState(3);
        m_bComError = true;
        break;
    }
    m_frame.Config_Menu();
    m_bIsOnline = myLinkState == Online;
    currentProtocol()->LinkStateIsChanged(m_bIsOnline);
    eventProtocol()->LinkStateIsChanged(m_bIsOnline);
}

void frmDialog::m_obDataLayer_OnUnreadable(LinkUnreadable why)
{
    if (!m_bIsOnline)
        return;
    // Texts: online; online, but the unit's reports change with every cycle; online, but its
    // identification never comes whole; online, but the unit no longer answers (the values shown
    // are its last known); online, but it does not change to the mode asked for.
    int number = 71;
    switch (why) {
    case LinkUnreadable::None: number = 71; break;
    case LinkUnreadable::ReportsChange: number = 11350; break;
    case LinkUnreadable::IdentificationMissing: number = 11351; break;
    case LinkUnreadable::NoAnswer: number = 11352; break;
    case LinkUnreadable::ModeNotChanged: number = 11353; break;
    }
    m_frame.StatusUpdate(2, GetResText(number));
}

void frmDialog::m_obDataLayer_Message(const QString& sMsg)
{
    // A message whose box is still open, or still waits to be shown, gets no second one: a cause
    // that repeats meanwhile (a noisy line failing one transfer after another) would pile up
    // boxes the user has to close one by one.
    const bool alreadyShown = MessageService::isShownOrQueued(sMsg, ProgramTitle());
    if (alreadyShown)
        qCInfo(lcDeviceWindow) << "message of the data layer already shown:" << sMsg;
    // A box asked for inside a poll is shown once the poll has returned: left open inside it, it
    // would hold the polls, and with them everything that follows the unit, for as long as it
    // stays open.
    const auto show = [&](int style) {
        if (m_isPolling)
            MessageService::instance().tell(sMsg, style, ProgramTitle());
        else
            MsgBox(sMsg, style, ProgramTitle());
    };
    if (m_bComError) {
        if (!alreadyShown)
            show(vb::vbCritical);
        Disconnect();
        if (m_currentWriter->IsActive() == 1)
            currentProtocol()->CurrentProtocolDeactivate();
        if (m_eventWriter->IsActive() == 1)
            eventProtocol()->EventProtocolDeactivate();
        return;
    }
    if (alreadyShown)
        return;
    const bool dataPresent = m_obDataLayer && m_obDataLayer->AktDaten().DatenVorhanden;
    show(dataPresent ? vb::vbOKOnly : vb::vbCritical);
}

// ---------------------------------------------------------------------------------------------
// Commands

void frmDialog::SendCommand(qint32 NewCommand)
{
    if (!m_obDataLayer || !m_obDataLayer->CommunicationRunning())
        return;
    if (!askPassword())
        return;
    int number = 0;
    switch (NewCommand) {
    case SetSwitchValues: number = 220; break;
    case SetMinValues: number = 221; break;
    case SetToTrip: number = 222; break;
    default: break;
    }
    const QString question = number ? GetResText(number) : QString();
    if (MsgBox(question, vb::vbExclamation | vb::vbOKCancel, GetResText(223)) != vb::vbOK)
        return;
    // The link may have ended while the box was open.
    if (m_obDataLayer && m_obDataLayer->CommunicationRunning())
        m_obDataLayer->SendCommandNew(static_cast<::CommandNew>(NewCommand));
}

// ---------------------------------------------------------------------------------------------
// Events of the main control

void frmDialog::setFileMenusEnabled(bool on)
{
    // Runs on every poll (the diagnosis page's step between fetches): the frame's two items are
    // searched for once, not through all of its widgets each time.
    QWidget* top = m_frame.frameWidget();
    if (!top)
        return;
    static const char* const names[] = {"mnuFile", "mnuDestSystem"};
    for (size_t i = 0; i < m_fileMenus.size(); ++i) {
        if (!m_fileMenus[i])
            m_fileMenus[i] = top->findChild<QAction*>(QLatin1String(names[i]));
        if (m_fileMenus[i])
            m_fileMenus[i]->setEnabled(on);
    }
}

void frmDialog::KyrControl_PageSelect(Betriebsart SelectedMode, int16_t SelectedPage)
{
    if (m_obDataLayer && m_obDataLayer->CommunicationRunning())
        m_obDataLayer->SendPageCommand(SelectedMode, SelectedPage);
    m_iPageMode = SelectedMode;
    if (SelectedMode == Diagnosemode) {
        m_cmdDisconnect->setEnabled(false);
        setFileMenusEnabled(false);
    }
}

void frmDialog::KyrControl_ParamUpdate()
{
    m_cmdDisconnect->setEnabled(true);
    setFileMenusEnabled(true);
}

void frmDialog::KyrControl_OnTrendsDisplay(bool bActive)
{
    m_frame.StatusUpdate(8, bActive ? GetResText(330) : QString());
}
