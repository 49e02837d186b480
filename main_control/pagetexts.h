#pragma once

// The texts of the control's pages: every control carries the numbers of its caption and tooltip
// texts; the text pass applies them in the present language, builds the delayed tooltips and gives
// the embedded controls and lamp bars their own. The control owns one.

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class KyrParamValControl;
class PageContext;
class QWidget;
namespace pelmora {
class ToolTipClass;
}

class PageTexts {
public:
    // The texts of every control on `control`.
    PageTexts(QWidget& control, PageContext& context);
    ~PageTexts();

    // The text pass over every control of the control.
    void LoadTooltipDeluxeControls();
    // A page made after the pass takes its texts now; before the pass, the pass gives them.
    void applyToNewControls(QWidget* page, const QList<QWidget*>& before);
    bool passDone() const { return m_bTagsPacked; }
    // Forgets the last pass (the control is set up again).
    void reset() { m_bTagsPacked = false; }

    // The delayed-tooltip object of the control's own controls (built by each pass).
    pelmora::ToolTipClass* toolTipObject() const { return m_obToolTip.get(); }

    // The "depends on" text of the setting a value row shows, for its tooltip.
    std::function<QString(const KyrParamValControl* row)> dependsOfRow;
    // Runs after each pass: what the language's texts make longer or shorter.
    std::function<void()> afterPass;

private:
    void applyTexts(QWidget* w);

    QWidget& m_control;
    PageContext& m_ctx;
    std::unique_ptr<pelmora::ToolTipClass> m_obToolTip;
    bool m_bTagsPacked = false;
};
