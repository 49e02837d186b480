#pragma once

// The firmware progress window: a small fixed window with an animation, a progress bar and the
// address line "Adr: n", driven by the records of an update. In demo mode it runs a progress of
// its own (64 addresses every 100 ms up to 65535, or at once on a click on the animation) and
// then closes, which ends the demo update.
//
// The animation is the file named by the data layer's AnimationFile, opened each time the window
// is shown and played while it shows. Without a file, or with one Qt cannot play, the window
// works the same without animation.

#include "ixo/firmwareimage.h"

#include <QWidget>

class CDataLayerIxo;

class ITextLookup;
class QLabel;
class QMovie;
class QProgressBar;
class QTimer;

namespace ixo {

class FirmwareWindow : public QWidget, public FirmwareProgressWindow {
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
    void setDemoMode(bool on) override { m_demo = on; }
    // Starts the demo progress (demo mode only), places and shows the window.
    void startDemo() override;
    // One step of the demo progress.
    void demoTick();
    // Ends the demo at once (the click on the picture).
    void endDemo();

    QString addressLine() const;
    int progressValue() const;
    int progressMaximum() const;
    bool demoRunning() const;
    // The file the animation plays, empty while none plays; whether it is running.
    QString animationFile() const;
    bool animationPlaying() const;
    QMovie* animation() const { return m_movie; }

signals:
    // The window closed itself at the end of a demo update.
    void unloaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setAddress(int address);
    void place();
    void openAnimation();
    void closeAnimation();

    QLabel* m_picture = nullptr;
    QMovie* m_movie = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_address = nullptr;
    QTimer* m_demoTimer = nullptr;
    int m_counter = 0;
    bool m_demo = false;
};

// Makes the window the data layer's progress window: the texts, the records of a real update,
// the demo update, and the window's closing at the end of a demo update.
void bindProgressWindow(CDataLayerIxo& layer, FirmwareWindow& window);

} // namespace ixo
