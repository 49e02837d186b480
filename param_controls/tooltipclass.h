#pragma once

// Delayed tooltips for the inner parts of a control: a tip appears after the wake-up delay once
// the pointer rests on a registered part and stays visible for the visible time. Moving from one
// registered part to another while a tip shows uses the reshow delay.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

namespace pelmora {

class ToolTipClass : public QObject {
    Q_OBJECT
public:
    // The timing every new object starts with; the product's tooltips all keep it.
    static constexpr int kWakeUpDelayMs = 200;
    static constexpr int kVisibleMs = 10000;
    static constexpr int kReshowDelayMs = 500;

    ToolTipClass();
    ~ToolTipClass() override;

    // Attaches the object to the window that hosts the tools; throws error 91 without a window.
    // The two further arguments are reserved and unused.
    void Create(QWidget* window, int reserved1 = -1, int reserved2 = -1);
    // The three timing values, in milliseconds; a negative value throws error 5.
    void SetInitialDelay(int ms);
    void SetAutoPopDelay(int ms);
    void SetReshowDelay(int ms);
    // Registers one part with its text; throws error 91 for a missing part and error 5 before
    // Create. Registering a part again replaces its text.
    void AddTool(QWidget* tool, const QString& text, int flags = 0);
    // Removes every tool and hides a tip this object shows.
    void Destroy();

    QWidget* window() const { return m_window; }
    int initialDelay() const { return m_initial; }
    int autoPopDelay() const { return m_autoPop; }
    int reshowDelay() const { return m_reshow; }
    int toolCount() const { return m_tools.size(); }
    QString toolText(QWidget* tool) const { return m_tools.value(tool); }
    // The part whose tip is pending or showing, or nullptr.
    QWidget* activeTool() const { return m_active; }
    bool isTipShown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointerChanged();
    void showTip();
    void hideTip();

    QPointer<QWidget> m_window;
    QHash<QWidget*, QString> m_tools;
    QPointer<QWidget> m_active;
    QTimer m_wakeUp;
    bool m_shown = false;
    int m_initial = kWakeUpDelayMs;
    int m_autoPop = kVisibleMs;
    int m_reshow = kReshowDelayMs;
};

// A tip's text as Qt should be given it: Qt shows a tip whose first line looks like markup as
// markup, and tips carry texts of the device database (references, units). Such a text is given
// as markup that shows it literally; its control and direction characters are marked
// (platform/outsidetext.h), line breaks kept.
QString plainToolTip(const QString& text);

} // namespace pelmora
