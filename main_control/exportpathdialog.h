#pragma once

// The small dialog that shows the workbook's path before an export and asks whether to go on.
// Its check box "do not show again" writes the choice into the settings at once. The answer of
// the last showing stays in ExportEnabled().

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ExportPathDialog : public QDialog {
    Q_OBJECT
public:
    // writeShowDialog receives 0 (do not show again) or 1 on every click of the check box.
    ExportPathDialog(QWidget* parent, std::function<void(int)> writeShowDialog);

    bool ExportEnabled() const { return m_bExportEnabled; }
    void setExportEnabled(bool on) { m_bExportEnabled = on; }
    // Texts of the dialog, set before each showing; the check box starts cleared.
    void Set_Texts();
    void setPathText(const QString& path);

    QLabel* m_label1 = nullptr;
    QLineEdit* m_txtPathFilename = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QCheckBox* m_chkNotShowDialog = nullptr;

private:
    std::function<void(int)> m_writeShowDialog;
    bool m_bExportEnabled = false;
};
