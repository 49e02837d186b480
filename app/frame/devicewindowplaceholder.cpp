/*
 * Gives the placeholder a darkened background and a page printer parented to it. Form_Load creates
 * and fills the device database and Form_Unload drops it, so obKyrDevInfo returns nullptr outside
 * that span. Mode and language changes only refresh the status text.
 */
#include "app/frame/devicewindowplaceholder.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/framelog.h"
#include "app/frame/framestate.h"
#include "app/frame/programfolder.h"
#include "device_db/kyrdevinfo.h"
#include "interfaces/framewindow.h"
#include "platform/messageservice.h"

DeviceWindowPlaceholder::DeviceWindowPlaceholder(IFrameWindow& frame, QWidget* parent)
    : QWidget(parent)
    , m_frame(frame)
    , m_printer(this)
{
    setObjectName(QStringLiteral("frmDialog"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Dark));
    setPalette(p);
}

DeviceWindowPlaceholder::~DeviceWindowPlaceholder() = default;

IDeviceLookup* DeviceWindowPlaceholder::obKyrDevInfo()
{
    return m_devices.get();
}

void DeviceWindowPlaceholder::showLinkText()
{
    // Status pane 1 gets text 76 in device mode 2 and text 72 in every other mode.
    m_frame.StatusUpdate(1, GetResText(frmMain().DeviceMode() == 2 ? 76 : 72));
}

void DeviceWindowPlaceholder::Form_Load()
{
    m_devices = std::make_unique<KyrDevInfo>();
    m_devices->LoadData(ProgramFile(GetResText(11, QStringLiteral("Filename"))));
    showLinkText();
}

void DeviceWindowPlaceholder::Form_Unload()
{
    m_devices.reset();
}

void DeviceWindowPlaceholder::Change_Mode()
{
    showLinkText();
}

void DeviceWindowPlaceholder::Change_Language()
{
    showLinkText();
}

bool DeviceWindowPlaceholder::Form_QueryUnload()
{
    const qint32 state = frmMain().ProgramState();
    // Program states 1 and 3 keep the window open after a box; every other state lets it close.
    if (state == 1 || state == 3) {
        MsgBox(GetResText(304), vb::vbExclamation, GetResText(305));
        return false;
    }
    return true;
}

void DeviceWindowPlaceholder::Navigate(const QString& strStartingAddress, qint32 mode)
{
    // Any exception from the printer is logged and swallowed, so none leaves this override.
    try {
        m_printer.Navigate(strStartingAddress, mode);
    } catch (...) {
        logSwallowedException("Navigate");
    }
}
