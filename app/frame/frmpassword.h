#pragma once

// The password prompt: succeeds when the entry is the program password.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmPassword(QWidget* parent = nullptr);

    bool PasswordSucceeded() const { return m_succeeded; }

public slots:
    void reject() override;

private:
    void cmdOK_Click();

    QLineEdit* m_entry;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QLabel* m_label;
    bool m_succeeded = false;
};
