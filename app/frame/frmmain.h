#pragma once

// The frame window: the program's menu, its seven-panel status bar and caption, hosting the device
// window. Its state (device mode, ports, language, file names, program state) is frmMain().

#include "interfaces/framewindow.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class IComPorts;
class IDeviceWindow;
class IFileDialogs;
class IProjectFiles;
class QAction;
class QLabel;
class QMenu;
namespace printfolders {
class Lock;
}

// Selects the frame's language identifier in the text object and in Qt's own texts, remembers it
// in the settings and sets the print stylesheet of that language. The frame's Set_Language also
// sets the help files.
void SelectFrameLanguage();

class frmMainWindow : public QMainWindow, public IFrameWindow {
    Q_OBJECT
public:
    // What the frame works with; none is owned except where the program hands them over.
    struct Services {
        IComPorts* ports = nullptr;
        IFileDialogs* dialogs = nullptr;
        IProjectFiles* projectFiles = nullptr;  // nullptr: no project files, the file commands fail
    };

    explicit frmMainWindow(const Services& services, QWidget* parent = nullptr);
    ~frmMainWindow() override;

    // The device window to host; the frame shows it at the end of its load. Not owned; its widget
    // becomes the frame's central widget.
    void setDeviceWindow(IDeviceWindow* window);
    IDeviceWindow* deviceWindow() const { return m_deviceWindow; }

    // The frame's load: run once by the first show.
    void Init_Frame();

    // IFrameWindow
    void StatusUpdate(qint32 statusMode, const QString& message) override;
    void Config_Menu() override;
    void SetMainCaption(bool withFile, const QString& file) override;
    void setSaveEnabled(bool enabled) override;
    QString HelpFile() const override { return m_helpFile; }
    QString FirmwareFolder() const override { return m_firmwareFolder; }
    QWidget* frameWidget() override { return this; }

    void Set_Language();

    // A menu item by its control name ("mnuSave", "mnuPorts_3", "mnuLanguages_2",
    // "mnuCommands_0"); nullptr when there is none.
    QAction* item(const QString& name) const;
    // A status panel, 1 to 7; nullptr when the bar is not built.
    QLabel* panel(int index) const;
    // The icon shown in panel 1: 1 offline, 2 connecting, 3 online, 4 COM error.
    int linkIcon() const { return m_linkIcon; }

    // The menu commands (also what the items run).
    void mnuLoad_Click();
    void mnuSave_Click();
    void mnuSaveAs_Click();
    void mnuPrint_Click();
    void mnuPrintPreview_Click();
    void mnuSettings_Open();
    void mnuPorts_Click(int index);
    void mnuLanguages_Click(int index);
    void mnuMode_Click(qint32 mode);
    void mnuDemomode_Click();
    void mnuHelp_Click();
    void mnuManual_Click();

    // The temporary print files made so far (in the private print folder).
    const QStringList& tempFiles() const { return m_tempFiles; }
    // The private print folder; empty while there is none.
    QString tempFolderPath() const;
    // Deletes every listed temporary file (each one tried), forgets the list and removes the
    // private print folder.
    void Delete_TempFiles();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    // The program is ended from outside (SIGTERM: a logout): what closing the window does, without
    // its questions (unsaved project changes cannot be asked about): links ended, logs closed,
    // settings written; then the event loop ends.
    void endWithoutQuestions();

protected:

private:
    void buildMenus();
    QAction* addItem(QMenu* menu, const QString& name, const QString& formCaption);
    QMenu* addMenu(QMenu* parentMenu, const QString& name, const QString& formCaption);
    void Set_MenuTexts();
    void Config_ModeMenu();
    void Check_DeviceMode();
    void Check_Language();
    void Check_Port(int index);
    int Find_PortIndex(int port);
    // Checks the item of the device mode's port; a port that is not listed keeps its place in
    // the settings and is shown as not present.
    void Check_ModePort();
    std::optional<int> portNumber(int index) const;  // the port of item index; none when unused
    void Save_Port(int port);
    void Fill_PortMenu();
    // The port menu of a window shown for the first time is filled once the window has been
    // painted (the look at the system's ports takes a while): what the start would have done to
    // it then, and every later check of the mode's port, run now. Nothing while none is waiting.
    void listWaitingPorts();
    // Loads what the first print and print preview would otherwise wait for (see
    // PagePrinter::PreparePrinting), once the window has been painted.
    void preparePrinting();
    void Apply_Demomode();
    void openHelp(bool manual);
    void enableItem(const char* name, bool on);
    void showItem(const char* name, bool on);
    void unloadFrame();

    // File commands.
    QString Get_DefaultFileName() const;
    void Add_TempFile(const QString& name);
    void printCommand(qint32 mode);
    // The private print folder, made on first use; empty where it cannot be made, with `error`
    // the system's error number for why.
    QString tempFolder(int* error = nullptr);
    void removeEmptyTempFolder();

    Services m_services;
    IDeviceWindow* m_deviceWindow = nullptr;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_portsWaiting = false;       // the port menu waits for the window's first paint
    bool m_portsQueued = false;        // ... and its filling is queued
    bool m_portCheckWaiting = false;   // a check of the mode's port waits for the list

    QHash<QString, QAction*> m_items;
    QMenu* m_languageMenu = nullptr;
    QMenu* m_portMenu = nullptr;
    QList<QAction*> m_portItems;      // items 1 to 32 at 0 to 31; each listed one holds its port number as data
    QAction* m_portMissing = nullptr;  // the mode's port when it is not listed
    QList<QAction*> m_languageItems;  // items 1.. at 0..

    QLabel* m_panels[7] = {};
    int m_linkIcon = 0;

    QString m_helpFiles[2];
    QString m_manualFiles[2];
    QString m_helpFile;
    QString m_firmwareFolder;

    QStringList m_tempFiles;
    QString m_tempDir;  // the private print folder; empty while there is none
    std::unique_ptr<printfolders::Lock> m_tempLock;  // held while the print folder is there
};
