#pragma once

// The open and save dialogs of the frame. A cancelled dialog gives std::nullopt; the frame's
// commands then stop without a message.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

struct FileDialogSetup {
    QString fileName;     // proposed file (with or without folder)
    QString filter;       // "Description (*.ext)|*.ext|..." pairs
    int filterIndex = 1;  // from 1
    QString startFolder;  // empty: the proposed file's folder, else the dialog's own choice
    QString defaultExt;   // ".xml" or empty
};

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    virtual std::optional<QString> ShowOpen(QWidget* parent, const FileDialogSetup& setup) = 0;
    // Asks before overwriting; the folder must exist.
    virtual std::optional<QString> ShowSave(QWidget* parent, const FileDialogSetup& setup) = 0;
};

class QtFileDialogs : public IFileDialogs {
public:
    std::optional<QString> ShowOpen(QWidget* parent, const FileDialogSetup& setup) override;
    std::optional<QString> ShowSave(QWidget* parent, const FileDialogSetup& setup) override;
};

// "All Files (*.*)|*.*|XML Files (*.xml)|*.xml" as name filters: "All Files (*)", "XML Files (*.xml)".
QStringList NameFilters(const QString& filter);
