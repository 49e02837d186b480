#pragma once

// The options dialog: path of the Zandrix workbook and whether an export shows that path.

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmOptionen : public QDialog {
    Q_OBJECT
public:
    explicit frmOptionen(QWidget* parent = nullptr);

    // Full path of the workbook; setting it also fills the text box.
    const QString& ZandrixFileName() const { return m_fileName; }
    void setZandrixFileName(const QString& path);

    // The open-file dialog behind "...": gets the start folder, gives the chosen file or
    // std::nullopt on cancel. Replaceable for tests; an empty function restores QFileDialog.
    using OpenFileDialog = std::function<std::optional<QString>(QWidget* parent, const QString& startFolder)>;
    static void setOpenFileDialog(OpenFileDialog dialog);

    void done(int result) override;

private:
    void btnFileOpen_Click();
    // An existing file becomes the workbook path; otherwise the user is told.
    bool takeIfExists(const QString& path);

    QPlainTextEdit* m_path;
    QPushButton* m_browse;
    QCheckBox* m_showPath;
    QLabel* m_label;
    QString m_fileName;
    bool m_loading = false;
};

// The frame's options command: shows the dialog with the stored workbook path and stores a
// changed path as QTV_Name and QTV_Path in the current user's settings.
void OptionsCommand(QWidget* parent = nullptr);

// The frame's password command: asks for the current password when one is set, then shows the
// new-password dialog.
void PasswordCommand(QWidget* parent = nullptr);
