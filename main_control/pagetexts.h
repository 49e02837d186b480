#pragma once

// The texts of the control's pages: every control carries the numbers of its caption and tooltip
// texts; the text pass applies them in the present language, builds the delayed tooltips and gives
// the embedded controls and lamp bars their own. The control owns one.

#include "main_control/pageservices.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class KyrParamValControl;
class PageContext;
class ParamDescriptors;
class QWidget;
namespace pelmora {
class ToolTipClass;
}

class PageTexts : public QObject, public TextPass {
    Q_OBJECT
public:
    // The texts of every control on `control`.
    // A value row's tooltip names the "depends on" text of its descriptor row.
    PageTexts(QWidget& control, PageContext& context, const ParamDescriptors& descriptors);
    ~PageTexts() override;

    // The text pass over every control of the control.
    void LoadTooltipDeluxeControls();
    // A page made after the pass takes its texts now; before the pass, the pass gives them.
    void applyToNewControls(QWidget* page, const QList<QWidget*>& before);
    bool passDone() const { return m_bTagsPacked; }
    // --- The text pass as the pages that need it see it ---
    void applyTextsToNew(QWidget* page, const QList<QWidget*>& before) override { applyToNewControls(page, before); }
    bool textPassDone() const override { return passDone(); }
    void reloadTooltips() override { LoadTooltipDeluxeControls(); }
    // Forgets the last pass (the control is set up again).
    void reset() { m_bTagsPacked = false; }

    // The delayed-tooltip object of the control's own controls (built by each pass).
    pelmora::ToolTipClass* toolTipObject() const { return m_obToolTip.get(); }

signals:
    // A pass ended: what the language's texts make longer or shorter is laid out again.
    void passFinished();

private:
    void applyTexts(QWidget* w);
    // The reference of the descriptor row a value row shows; empty for another control.
    QString dependsOfRow(const QWidget* row) const;

    QWidget& m_control;
    PageContext& m_ctx;
    const ParamDescriptors& m_descriptors;
    std::unique_ptr<pelmora::ToolTipClass> m_obToolTip;
    bool m_bTagsPacked = false;
};
