#pragma once

// The folder browser behind the panels' path button: starts at a given folder, offers only
// folders of the file system with an edit field for typing a path, and answers the chosen
// folder or nothing when the user cancels. The program uses the Qt folder dialog; tests install
// a scripted browser.

#include <QString>
#include <optional>

class QWidget;

class IFolderBrowser {
public:
    virtual ~IFolderBrowser() = default;
    // owner: the window the dialog belongs to; startFolder: the folder shown first.
    virtual std::optional<QString> browseForFolder(QWidget* owner, const QString& startFolder) = 0;

    // The browser of both panels; without an installed one the Qt folder dialog.
    static IFolderBrowser& instance();
    // Installs a browser (not owned); nullptr restores the Qt dialog. Returns the previous one.
    static IFolderBrowser* install(IFolderBrowser* browser);
};

class QtFolderBrowser : public IFolderBrowser {
public:
    std::optional<QString> browseForFolder(QWidget* owner, const QString& startFolder) override;
};
