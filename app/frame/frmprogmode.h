#pragma once

// The device-mode chooser: breaker or interface device. OK sets the frame's DeviceMode; Cancel
// sets bGoExit.

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class frmProgMode : public QDialog {
    Q_OBJECT
public:
    explicit frmProgMode(QWidget* parent = nullptr);

    // The user cancelled.
    bool bGoExit() const { return m_goExit; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeChoice();

    QListWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QLabel* m_label;
    int m_chosenMode = 1;
    bool m_goExit = false;
};
