/*
 * Keeps delayed tooltips for registered child widgets. AddTool, which needs Create first, installs
 * this object as an event filter on each part. Enter, Leave, press and Hide events move m_active
 * to the innermost registered part under the pointer. Every such change goes through
 * pointerChanged, which hides any tip and restarts the single-shot m_wakeUp timer. When the timer
 * fires, showTip shows the active part's text at the cursor for m_autoPop ms. plainToolTip makes
 * sure Qt shows each text literally.
 */
#include "param_controls/tooltipclass.h"

#include "platform/outsidetext.h"
#include "platform/vb.h"

#include <QCursor>
#include <QEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace pelmora {

ToolTipClass::ToolTipClass()
{
    // Single-shot, so one rest of the pointer gives at most one tip; pointerChanged restarts it on
    // every change.
    m_wakeUp.setSingleShot(true);
    connect(&m_wakeUp, &QTimer::timeout, this, &ToolTipClass::showTip);
}

ToolTipClass::~ToolTipClass() { Destroy(); }

void ToolTipClass::Create(QWidget* window, int, int)
{
    if (!window)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    m_window = window;
}

static void checkDelay(int ms)
{
    if (ms < 0)
        throw vb::VbError::standard(vb::ErrInvalidProcedureCall);
}

// The delay is checked before it is stored, so a negative value throws and leaves the old delay in
// place.
void ToolTipClass::SetInitialDelay(int ms) { checkDelay(ms); m_initial = ms; }
void ToolTipClass::SetAutoPopDelay(int ms) { checkDelay(ms); m_autoPop = ms; }
void ToolTipClass::SetReshowDelay(int ms) { checkDelay(ms); m_reshow = ms; }

void ToolTipClass::AddTool(QWidget* tool, const QString& text, int)
{
    if (!tool)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    if (!m_window)
        throw vb::VbError::standard(vb::ErrInvalidProcedureCall);
    // The filter and the destroyed connection are set up only on the first registration;
    // registering a part again just replaces its text in insert below.
    if (!m_tools.contains(tool)) {
        tool->installEventFilter(this);
        // m_active is checked for null as well as for this tool, since a QPointer to the dying
        // widget may already read null here.
        connect(tool, &QObject::destroyed, this, [this, tool] {
            m_tools.remove(tool);
            if (m_active == nullptr || m_active == tool)
                hideTip();
        });
    }
    m_tools.insert(tool, text);
}

void ToolTipClass::Destroy()
{
    // Hiding first stops the timer, so it cannot fire for a part that is being dropped.
    hideTip();
    for (auto it = m_tools.cbegin(); it != m_tools.cend(); ++it) {
        it.key()->removeEventFilter(this);
        // This drops the destroyed lambda too, so a part destroyed later no longer touches this
        // object.
        disconnect(it.key(), nullptr, this, nullptr);
    }
    m_tools.clear();
    m_window = nullptr;
}

bool ToolTipClass::eventFilter(QObject* watched, QEvent* event)
{
    auto* tool = qobject_cast<QWidget*>(watched);
    // Events of widgets that are not registered pass through untouched.
    if (!tool || !m_tools.contains(tool))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        // Enter arrives outer part first, so the innermost registered part wins.
        m_active = tool;
        pointerChanged();
        break;
    case QEvent::Leave:
        if (m_active == tool) {
            // Back to the nearest registered part around it, which gets its own Leave if the
            // pointer left that one too.
            QWidget* outer = tool->parentWidget();
            // Walks up to the nearest registered ancestor; this ends at nullptr when there is
            // none, which cancels the tip.
            while (outer && !m_tools.contains(outer))
                outer = outer->parentWidget();
            m_active = outer;
            pointerChanged();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        if (m_active == tool) {
            m_active = nullptr;
            pointerChanged();
        }
        break;
    default:
        break;
    }
    // The event is never consumed, so the part still gets its Enter, Leave, press and Hide events.
    return QObject::eventFilter(watched, event);
}

void ToolTipClass::pointerChanged()
{
    // A tip that timed out by itself no longer counts as showing.
    const bool wasShown = m_shown && QToolTip::isVisible();
    hideTip();
    // With no active part, or one registered with an empty text, nothing is pending and no tip
    // shows.
    if (!m_active || m_tools.value(m_active).isEmpty()) {
        m_wakeUp.stop();
        return;
    }
    // With the default timings, moving onto another part while a tip is visible waits 500 ms;
    // otherwise it waits 200 ms.
    m_wakeUp.start(wasShown ? m_reshow : m_initial);
}

void ToolTipClass::showTip()
{
    // The active part may have gone between the timer's start and its timeout.
    if (!m_active)
        return;
    const QString text = m_tools.value(m_active);
    if (text.isEmpty())
        return;
    QToolTip::showText(QCursor::pos(), plainToolTip(text), m_active, QRect(), m_autoPop);
    m_shown = true;
}

void ToolTipClass::hideTip()
{
    m_wakeUp.stop();
    // Only a tip this object showed is hidden, so a tooltip shown by another owner stays up.
    if (m_shown) {
        QToolTip::hideText();
        m_shown = false;
    }
}

QString plainToolTip(const QString& text)
{
    // Only a text Qt would take as markup is converted; convertFromPlainText escapes it and keeps
    // its line breaks.
    const QString shown = outsidetext::lines(text);
    return Qt::mightBeRichText(shown) ? Qt::convertFromPlainText(shown, Qt::WhiteSpaceNormal) : shown;
}

} // namespace pelmora
