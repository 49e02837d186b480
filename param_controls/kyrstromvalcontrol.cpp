/*
 * Shows one current on a single line: a symbol with an index label and two read-only boxes for the
 * relative and absolute value. Init_Control stores the tooltip numbers as text, sets index and
 * units, refits the boxes to those units and resets to no value. Set_Value formats both boxes only
 * for a new pair; Set_Absolute resets to no value, then writes amperes alone and forgets the pair
 * so the next pair always shows.
 */
#include "param_controls/kyrstromvalcontrol.h"

#include "platform/twips.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {
// The design: the control, its frame, and the places of the two boxes, in twips.
constexpr int kControlWidthTw = 2985;
// The control is 120 twips wider than this frame; fitBoxes keeps that margin when it widens both.
constexpr int kValueFrameWidthTw = 2865;
constexpr int kRelLeftTw = 570;
constexpr int kRelWidthTw = 975;
constexpr int kAbsLeftTw = 1650;
constexpr int kAbsWidthTw = 1215;
} // namespace

KyrStromValControl::KyrStromValControl(QWidget* parent) : ParamControlBase(parent, kControlWidthTw, 375)
{
    setObjectName(QStringLiteral("KyrStromValControl"));
    m_frI1eff = new QFrame(this);
    m_frI1eff->setObjectName(QStringLiteral("frI1eff_0"));
    m_frI1eff->setGeometry(pelmora::twipsRect(0, 0, kValueFrameWidthTw, 300));
    pelmora::makeLabel(m_frI1eff, "lblIeff", QStringLiteral("I"), 0, 0, pelmora::fontTimes(9.75));
    m_lblIeffInd = pelmora::makeLabel(m_frI1eff, "lblIeffInd", QStringLiteral("x eff"), 60, 60, font());
    m_txtStromwertRel = pelmora::makeValueBox(m_frI1eff, "txtStromwertRel", QStringLiteral("--- % Ir"), QRect(kRelLeftTw, 0, kRelWidthTw, 285));
    m_txtStromWertAbs = pelmora::makeValueBox(m_frI1eff, "txtStromWertAbs", QStringLiteral("-A"), QRect(kAbsLeftTw, 0, kAbsWidthTw, 285));
    Init_Control(0, 0, QStringLiteral("x eff"), QStringLiteral("% Ir"), QStringLiteral("A"));
}

void KyrStromValControl::Init_Control(qint16 ttID1, qint16 ttID2, const QString& strIeffInd, const QString& strUnitRel,
                                      const QString& strUnitAbs)
{
    // Kept as text and turned back into a number by Get_ToolTipID.
    m_tagRel = QString::number(ttID1);
    m_tagAbs = QString::number(ttID2);
    pelmora::setAutoText(m_lblIeffInd, strIeffInd);
    m_strUnitRel = strUnitRel;
    m_strUnitAbs = strUnitAbs;
    // Units change the widest text, so boxes are refitted before the no-value texts are written
    // into them.
    fitBoxes();
    // Forgetting ensures the following (-1, 0) is written even if the last pair was the same.
    m_shown.forget();
    Set_Value(-1, 0);
}

void KyrStromValControl::fitBoxes()
{
    // Each box holds its widest value whole, in its present unit: a relative current of four
    // whole digits (a short circuit reads many times the setting), an absolute one of five.
    const QFontMetrics fm = m_txtStromwertRel->fontMetrics();
    // 1650 - (570 + 975) = 105 twips, the space kept between the boxes after the relative box
    // widens.
    const int gap = twips::toPixels(kAbsLeftTw) - twips::toPixels(kRelLeftTw + kRelWidthTw);
    // Never narrower than the design: the wider of 975 twips and a four-digit number plus space
    // and unit.
    const int relWidth = std::max(twips::toPixels(kRelWidthTw),
                                  pelmora::valueBoxWidth(m_txtStromwertRel, pelmora::widestNumber(fm, 4) + QLatin1Char(' ') + m_strUnitRel));
    const int absWidth = std::max(twips::toPixels(kAbsWidthTw),
                                  pelmora::valueBoxWidth(m_txtStromWertAbs, pelmora::widestNumber(fm, 5) + QLatin1Char(' ') + m_strUnitAbs));
    m_txtStromwertRel->resize(relWidth, m_txtStromwertRel->height());
    // The absolute box follows the relative box's new right edge plus the same gap, so the two
    // never overlap.
    m_txtStromWertAbs->move(m_txtStromwertRel->geometry().right() + 1 + gap, m_txtStromWertAbs->y());
    m_txtStromWertAbs->resize(absWidth, m_txtStromWertAbs->height());
    const int frameWidth = m_txtStromWertAbs->geometry().right() + 1;
    m_frI1eff->resize(frameWidth, m_frI1eff->height());
    // Control width is the frame width plus the 120-twip margin, but never below the design's 2985
    // twips.
    setFixedWidth(std::max(twips::toPixels(kControlWidthTw), frameWidth + twips::toPixels(kControlWidthTw - kValueFrameWidthTw)));
}

void KyrStromValControl::Set_Value(float Ieffrel, float Ieffabs)
{
    // An unchanged pair leaves both boxes as they are; there is nothing else to update here.
    if (!m_shown.change(Ieffrel, Ieffabs))
        return;
    if (Ieffrel >= 0) {
        pelmora::setChangedText(m_txtStromwertRel, pelmora::valueWithUnit(Ieffrel, m_strUnitRel));
        pelmora::setChangedText(m_txtStromWertAbs, pelmora::valueWithUnit(Ieffabs, m_strUnitAbs));
    } else {
        pelmora::setChangedText(m_txtStromwertRel, QStringLiteral("--"));
        pelmora::setChangedText(m_txtStromWertAbs, QStringLiteral("- ") + m_strUnitAbs);
    }
}

void KyrStromValControl::Set_Absolute(float Ieffabs)
{
    Set_Value(-1, 0);
    m_txtStromWertAbs->setText(pelmora::valueWithUnit(Ieffabs, m_strUnitAbs));
    // The display shows amperes beside no relative value, no pair of Set_Value: the next pair,
    // "no value" included, is shown whatever it is.
    m_shown.forget();
}

void KyrStromValControl::Set_ToolTipText(const QString& strTTT1, const QString& strTTT2)
{
    // Each text goes to its own box only, so the two boxes can show different tips.
    pelmora::setOwnTips(m_strTTT1, strTTT1, {m_txtStromwertRel});
    pelmora::setOwnTips(m_strTTT2, strTTT2, {m_txtStromWertAbs});
}

qint16 KyrStromValControl::Get_ToolTipID(qint16 Number) const
{
    return pelmora::textNumber(Number == 1 ? m_tagRel : m_tagAbs);
}

void KyrStromValControl::Initialize_Tooltip(QWidget* mhWnd)
{
    // Both boxes become tools, each with its own stored text; the closure blanks their own tips.
    setupToolTip(mhWnd, {{1006, m_txtStromwertRel, m_strTTT1}, {1007, m_txtStromWertAbs, m_strTTT2}}, 1008,
                 [this] { Set_ToolTipText(QString(), QString()); });
}

QString KyrStromValControl::relativeText() const { return m_txtStromwertRel->text(); }
QString KyrStromValControl::absoluteText() const { return m_txtStromWertAbs->text(); }
