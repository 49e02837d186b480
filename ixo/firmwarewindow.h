#pragma once

// The firmware progress window: a small fixed window with a progress bar and the address line
// "Adr: n", driven by the records of an update. In demo mode it runs a progress of its own
// (64 addresses every 100 ms up to 65535, or at once on a click on its picture) and then
// closes, which ends the demo update.

#include "ixo/firmwareimage.h"

#include <QWidget>

class ITextLookup;
class QLabel;
class QProgressBar;
class QTimer;

namespace ixo {

class FirmwareWindow : public QWidget, public FirmwareProgress {
    Q_OBJECT
public:
    static constexpr int DemoEnd = 65535;
    static constexpr int DemoStep = 64;
    static constexpr int DemoTickMs = 100;

    explicit FirmwareWindow(QWidget* parent = nullptr);
    ~FirmwareWindow() override;

    void setTexts(ITextLookup* texts);

    // FirmwareProgress
    void startProgress(int imageEnd) override;
    void advance(int nextAddress) override;
    void finishProgress() override;

    bool DemoMode() const { return m_demo; }
    void setDemoMode(bool on) { m_demo = on; }
    // Starts the demo progress (demo mode only) and shows the window.
    void startDemo();
    // One step of the demo progress.
    void demoTick();
    // Ends the demo at once (the click on the picture).
    void endDemo();

    QString addressLine() const;
    int progressValue() const;
    int progressMaximum() const;
    bool demoRunning() const;

signals:
    // The window closed itself at the end of a demo update.
    void unloaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setAddress(int address);

    QLabel* m_picture = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_address = nullptr;
    QTimer* m_demoTimer = nullptr;
    int m_counter = 0;
    bool m_demo = false;
};

} // namespace ixo
