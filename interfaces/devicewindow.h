#pragma once

// The device window as the frame drives it: the frame's only document window, which owns the
// component objects, runs the connections and prints the page the frame prepares.

#include <QString>

class IDeviceLookup;
class IMainControl;
class ITextLookup;
class QWidget;

// What the frame sets on the breaker data layer.
class IFrameDataLayer {
public:
    virtual ~IFrameDataLayer() = default;
    virtual void setDemoMode(bool on) = 0;
};

// What the frame uses of the interface-device data layer.
class IFrameDataLayerIxo {
public:
    virtual ~IFrameDataLayerIxo() = default;
    // Stores the flag and passes it on to the communication window.
    virtual void setDemoMode(bool on) = 0;
    // The language-text object the data layer was given.
    virtual ITextLookup* obKyrResText() const = 0;
};

class IDeviceWindow {
public:
    virtual ~IDeviceWindow() = default;

    // The window the frame hosts.
    virtual QWidget* widget() = 0;

    // Load, run when the frame shows the window at the end of its own load: creates the component
    // objects, applies the device mode, writes the link text of the mode, loads the logging
    // settings.
    virtual void Form_Load() = 0;
    // Asked before the frame closes: false refuses (after the window's own warning) while the
    // frame's ProgramState is 1 or 3.
    virtual bool Form_QueryUnload() = 0;
    // Saves the logging settings and releases the component objects.
    virtual void Form_Unload() = 0;
    // The program is ended from outside (a logout): what closing the frame does, without asking
    // anything: the logging settings saved, the links ended, the logs closed.
    virtual void Form_EndWithoutQuestions() { Form_Unload(); }

    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void Upload() = 0;
    virtual void Download() = 0;
    // 1 SetSwitchValues, 2 SetMinValues, 3 SetToTrip.
    virtual void SendCommand(qint32 command) = 0;
    // Applies the frame's DeviceMode to the components.
    virtual void Change_Mode() = 0;
    // Applies the frame's iLanguage and help file to the components and the window's own texts.
    virtual void Change_Language() = 0;
    // Shows the main control's firmware page, hands ComPort2 to the interface-device data layer
    // and runs the firmware flow: 1 update, 0 delete.
    virtual void Firmware_Update(qint32 mode) = 0;
    // The event-logging and the current-logging window, shown modeless.
    virtual void ShowEventProtocol() = 0;
    virtual void ShowCurrentProtocol() = 0;

    // The component objects; nullptr before the load and after the unload.
    virtual IFrameDataLayer* obDataLayer() = 0;
    virtual IFrameDataLayerIxo* obDataLayerIxo() = 0;
    virtual IDeviceLookup* obKyrDevInfo() = 0;
    virtual IMainControl* KyrControl() = 0;

    // Loads the page at the address and then prints it (mode 1, with the print dialog) or shows
    // its preview (mode 0). An empty address does nothing; failures are ignored.
    virtual void Navigate(const QString& strStartingAddress, qint32 mode) = 0;
};
