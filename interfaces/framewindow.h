#pragma once

// What the frame window offers the windows it hosts: the status bar, the menu states, the caption
// and the save item. The device window and the logging windows write through it.

#include <QString>

class QWidget;

class IFrameWindow {
public:
    virtual ~IFrameWindow() = default;

    // Status bar by mode: 1 link text; 2 online, 3 offline, 4 connecting, 5 COM error (icon and
    // link text); 7 to 11 the text of panels 3 to 7.
    virtual void StatusUpdate(qint32 statusMode, const QString& message) = 0;
    // Enables the menus for the frame's ProgramState and bFW_Update.
    virtual void Config_Menu() = 0;
    // Caption = program title, or program title & " " & file when withFile is true.
    virtual void SetMainCaption(bool withFile, const QString& file) = 0;
    // Enables or disables the save command.
    virtual void setSaveEnabled(bool enabled) = 0;
    // The help file of the selected language.
    virtual QString HelpFile() const = 0;
    // The folder the firmware file dialog starts in when the remembered file names no folder.
    virtual QString FirmwareFolder() const = 0;
    // The window to parent dialogs and message boxes on.
    virtual QWidget* frameWidget() = 0;
};
