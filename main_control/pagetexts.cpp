// Texts and tooltips: the numbers sit in the properties "captionTextId" and "toolTipTextId".

#include "main_control/controltexts.h"
#include "main_control/paramdescriptors.h"
#include "main_control/ledbar4control.h"
#include "main_control/pagecontext.h"
#include "main_control/pagetexts.h"
#include "main_control/valuerows.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"
#include "param_controls/tooltipclass.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QAbstractButton>
#include <algorithm>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>

namespace {

constexpr const char* kCaptionId = controltexts::kCaptionIdProperty;
constexpr const char* kToolTipId = controltexts::kToolTipIdProperty;

// Application-range option buttons of the Ixo type selection carry a model-code prefix.
QString einsatzbereichPrefix(int index)
{
    // Only these indices carry a prefix; applyTexts sets the text of an application-range button
    // only when its index gets one.
    switch (index) {
    case 1: return QStringLiteral("(-QK) ");
    case 3: return QStringLiteral("(-QJX) ");
    case 4: return QStringLiteral("(-QW) ");
    case 5: return QStringLiteral("(-QPX) ");
    default: return QString();
    }
}

// Controls drawn by their parent (labels) and embedded controls take a plain tooltip; every
// other control takes the delayed one.
bool takesPlainToolTip(const QWidget* w)
{
    // A label here is any QLabel subclass too, since qobject_cast accepts derived classes.
    return qobject_cast<const QLabel*>(w) || qobject_cast<const pelmora::ParamControlBase*>(w);
}

} // namespace

// Holds references only: the control, the context and the descriptors must outlive this object.
PageTexts::PageTexts(QWidget& control, PageContext& context, const ParamDescriptors& descriptors)
    : m_control(control), m_ctx(context), m_descriptors(descriptors)
{
}

PageTexts::~PageTexts() = default;

QString PageTexts::dependsOfRow(const QWidget* row) const
{
    // ValueRows decides which descriptor row a widget shows; without one the text is empty and the
    // tooltip gets only a trailing blank.
    const std::optional<ParamRow> r = ValueRows::descriptorRowOf(row);
    return r ? m_descriptors.paramDesc(*r).dependsName() : QString();
}

void PageTexts::applyTexts(QWidget* w)
{
    // A missing or non-numeric property reads as 0, so the control keeps its text; only numbers
    // above 0 are looked up.
    const int caption = w->property(kCaptionId).toInt();
    const int toolTip = w->property(kToolTipId).toInt();
    if (caption > 0) {
        const QString text = controltexts::GetText(caption);
        // The checks run from the most specific class down: QPushButton derives from
        // QAbstractButton, so testing it first keeps the access-key conversion to push buttons
        // only.
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setText(text);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            plain->setPlainText(text);
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // The language file marks the access key with "_".
            QString t = text;
            // For example, "_Save" becomes "&Save", and Qt then underlines the S and binds Alt+S.
            button->setText(t.replace(QLatin1Char('_'), QLatin1Char('&')));
        } else if (auto* option = qobject_cast<QAbstractButton*>(w)) {
            if (w->objectName().startsWith(QLatin1String("optEinsatzbereich_"))) {
                // The index is the part after the first "_" of the object name:
                // "optEinsatzbereich_3" gives 3; a part that is not a number gives 0 and so no
                // prefix.
                const QString prefix = einsatzbereichPrefix(w->objectName().section(QLatin1Char('_'), 1).toInt());
                if (!prefix.isEmpty())
                    option->setText(prefix + text);
            } else {
                option->setText(text);
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            group->setTitle(text);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setText(text);
        }
    }
    // Filled only for controls that take a plain tooltip; the embedded controls below build their
    // tooltips from it.
    QString plainTip;
    if (toolTip > 0) {
        const QString text = controltexts::GetText(toolTip);
        if (takesPlainToolTip(w)) {
            plainTip = text;
            // Embedded controls get the text through Set_ToolTipText below rather than as Qt's own
            // tooltip.
            if (!qobject_cast<pelmora::ParamControlBase*>(w))
                w->setToolTip(text);
        } else {
            // The tooltip object exists here: the pass creates it first, and applyToNewControls
            // runs only after a pass. Qt's own tooltip is cleared so only the delayed one shows.
            m_obToolTip->AddTool(w, text, 0);
            w->setToolTip(QString());
        }
    }
    // Embedded controls build their own tooltips from the text.
    if (caption > 0 || toolTip > 0) {
        // Each embedded type is matched on its own class, and each is tied to the control's window
        // for its tooltip.
        if (auto* c = qobject_cast<KyrStepControl*>(w)) {
            c->Set_ToolTipText(plainTip);
            c->Initialize_Tooltip(m_control.window());
        } else if (auto* c = qobject_cast<IxoSliderControl*>(w)) {
            c->Set_ToolTipText(plainTip);
            c->Initialize_Tooltip(m_control.window());
        } else if (auto* c = qobject_cast<KyrI2tControl*>(w)) {
            c->Set_ToolTipText(plainTip);
            c->Initialize_Tooltip(m_control.window());
        } else if (auto* c = qobject_cast<KyrStromControl*>(w)) {
            c->Set_ToolTipText(plainTip);
            c->Initialize_Tooltip(m_control.window());
        }
    }
    // Value rows, current texts and lamp bars keep their numbers themselves.
    if (auto* row = qobject_cast<KyrParamValControl*>(w)) {
        const int16_t id1 = row->Get_ToolTipID(TooltipParamVal);
        const int16_t id2 = row->Get_ToolTipID(TooltipParamAbsVal);
        // With no second id (below 1) the row gets only its value tooltip; otherwise the value
        // text is followed by the descriptor row's depends text, and the amperes tooltip comes
        // second.
        if (id2 < 1)
            row->Set_ToolTipText(controltexts::GetText(id1), QString());
        else
            row->Set_ToolTipText(controltexts::GetText(id1) + QStringLiteral(" ") + dependsOfRow(row),
                                 controltexts::GetText(id2));
        row->Initialize_Tooltip(m_control.window());
    } else if (auto* current = qobject_cast<KyrStromValControl*>(w)) {
        current->Set_ToolTipText(controltexts::GetText(current->Get_ToolTipID(1)),
                                 controltexts::GetText(current->Get_ToolTipID(2)));
        current->Initialize_Tooltip(m_control.window());
    } else if (auto* bar = qobject_cast<LEDBar4Control*>(w)) {
        bar->Initialize_Tooltip(m_control.window());
    }
}

void PageTexts::LoadTooltipDeluxeControls()
{
    m_ctx.traceRoutine("LoadTooltipDeluxeControls");
    // Each pass builds a new tooltip object, and the unique_ptr destroys the one an earlier pass
    // made.
    m_obToolTip = std::make_unique<pelmora::ToolTipClass>();
    QWidget* current = nullptr;
    try {
        m_obToolTip->Create(m_control.window(), -1, -1);
        // findChildren searches recursively, so the pass reaches the controls of every page made
        // so far.
        const QList<QWidget*> controls = m_control.findChildren<QWidget*>();
        for (QWidget* w : controls) {
            // Kept so a failure can name the control it stopped at.
            current = w;
            applyTexts(w);
        }
        // Set only once every control took its texts; a VbError on the way leaves the flag as it
        // was and skips passFinished.
        m_bTagsPacked = true;
        // What the language's texts make longer or shorter.
        emit passFinished();
    } catch (const vb::VbError& e) {
        // Only VbError is caught here; the message adds the failing control's class, both text
        // numbers and its object name.
        QString text = vb::errorText(e.number(), e.description(), 0);
        if (current) {
            text += QStringLiteral(" Control-Typ: ") + QString::fromLatin1(current->metaObject()->className()) +
                    QStringLiteral(", Tag: ") + current->property(kCaptionId).toString() + QLatin1Char('/') +
                    current->property(kToolTipId).toString() + QStringLiteral(", Name: ") + current->objectName();
        }
        MsgBox(text, vb::vbOKOnly, QStringLiteral("LoadTooltipDeluxeControls"));
    }
}

void PageTexts::applyToNewControls(QWidget* page, const QList<QWidget*>& before)
{
    // Before the first pass nothing is done, since that pass will reach these controls itself.
    if (!m_bTagsPacked)
        return;
    // The list taken before the page made its controls tells new from old, so each new control
    // takes its texts once.
    const QSet<QWidget*> old(before.begin(), before.end());
    for (QWidget* w : page->findChildren<QWidget*>())
        if (!old.contains(w))
            applyTexts(w);
}
