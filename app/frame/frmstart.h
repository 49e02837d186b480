#pragma once

// The splash window: program picture, version, and it closes itself after 1500 ms.

#include <QDialog>

class QLabel;
class VbTimer;

class frmStart : public QDialog {
    Q_OBJECT
public:
    explicit frmStart(QWidget* parent = nullptr);

    VbTimer* Timer1() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    VbTimer* m_timer;
    QLabel* m_version;
    QLabel* m_copyright;
    QLabel* m_images[2];
};
