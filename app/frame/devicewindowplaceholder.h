#pragma once

// The device window until the connection controller exists: of the component objects it holds only
// the device database, so the connection, command and logging items have nothing to drive. What it
// does do is real: it loads the device database, shows the link text of the device mode, refuses to
// close while the frame is online or connecting, and prints or previews the page the frame
// prepares.

#include "app/frame/pageprinter.h"
#include "interfaces/devicewindow.h"

#include <QWidget>
#include <memory>

class IFrameWindow;
class KyrDevInfo;

class DeviceWindowPlaceholder : public QWidget, public IDeviceWindow {
    Q_OBJECT
public:
    explicit DeviceWindowPlaceholder(IFrameWindow& frame, QWidget* parent = nullptr);
    ~DeviceWindowPlaceholder() override;

    QWidget* widget() override { return this; }
    void Form_Load() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;

    void Connect() override {}
    void Disconnect() override {}
    void Upload() override {}
    void Download() override {}
    void SendCommand(qint32) override {}
    void Change_Mode() override;
    void Change_Language() override;
    void Firmware_Update(qint32) override {}
    void ShowEventProtocol() override {}
    void ShowCurrentProtocol() override {}

    IFrameDataLayer* obDataLayer() override { return nullptr; }
    IFrameDataLayerIxo* obDataLayerIxo() override { return nullptr; }
    IDeviceLookup* obKyrDevInfo() override;
    IMainControl* KyrControl() override { return nullptr; }

    void Navigate(const QString& strStartingAddress, qint32 mode) override;

private:
    void showLinkText();

    IFrameWindow& m_frame;
    PagePrinter m_printer;
    std::unique_ptr<KyrDevInfo> m_devices;
};
