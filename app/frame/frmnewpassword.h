#pragma once

// The new-password dialog: 4 to 10 letters and digits, entered twice; two empty entries clear
// the password. The password is kept as a salted hash in the frame and in value "Check".

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmNewPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmNewPassword(QWidget* parent = nullptr);

    // The text number of the first rule the entries break, or 0 when they pass.
    static int CheckEntries(const QString& entry, const QString& confirmation);

private:
    void cmdOK_Click();

    QLineEdit* m_entry;
    QLineEdit* m_confirm;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QLabel* m_labels[2];
};
