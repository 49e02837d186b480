/*
 * One line shows one setting. It has a symbol and a value box, then either "× reference" with an
 * absolute-value box (current mode) or a unit label (plain mode). Init_Control sets the mode, the
 * frame width and the kept tooltip text numbers. Set_Labels, Show_Unit and Set_Value all branch on
 * m_bCurrent, so after a mode change Init_Control must run before them. The constructor starts the
 * line in plain mode.
 */
#include "param_controls/kyrparamvalcontrol.h"

#include "platform/twips.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace {
// The frame and both value boxes share this height.
constexpr int kRowHeightTw = 285;
} // namespace

using pelmora::firstChar;
using pelmora::restChars;

KyrParamValControl::KyrParamValControl(QWidget* parent) : ParamControlBase(parent, 2910, 375)
{
    setObjectName(QStringLiteral("KyrParamValControl"));
    m_frParamVal = new QFrame(this);
    m_frParamVal->setObjectName(QStringLiteral("frParamVal"));
    m_frParamVal->setGeometry(pelmora::twipsRect(0, 0, 2789, kRowHeightTw));

    // Both symbol labels sit at the same place: lblParam_0 is shown in current mode and lblParam_1
    // in plain mode.
    m_lblParam0 = pelmora::makeLabel(m_frParamVal, "lblParam_0", QStringLiteral("I"), 0, 0, pelmora::fontTimes(9.75));
    m_lblParam1 = pelmora::makeLabel(m_frParamVal, "lblParam_1", QStringLiteral("t"), 0, 0, font());
    m_lblParamIndex = pelmora::makeLabel(m_frParamVal, "lblParamIndex", QStringLiteral("r"), 75, 60, font());
    m_txtParamVal = pelmora::makeValueBox(m_frParamVal, "txtParamVal", QStringLiteral("--"), QRect(480, 0, 525, kRowHeightTw));
    m_lblDepends = pelmora::makeLabel(m_frParamVal, "lblDepends", QStringLiteral("× I"), 1110, 0, pelmora::fontTimes(9.75));
    m_lblDependsIndex = pelmora::makeLabel(m_frParamVal, "lblDependsIndex", QStringLiteral("n"), 1320, 60, font());
    m_lblUnit = pelmora::makeLabel(m_frParamVal, "lblUnit", QStringLiteral("s"), 1110, 15, font());
    m_txtParamValAbs =
        pelmora::makeValueBox(m_frParamVal, "txtParamValAbs", QStringLiteral("---"), QRect(1680, 0, 1095, kRowHeightTw));
    // The reference and unit labels stay hidden until Show_Unit asks for them.
    m_lblDepends->hide();
    m_lblDependsIndex->hide();
    m_lblUnit->hide();

    Init_Control(0, 0, false);
}

void KyrParamValControl::Init_Control(qint16 ttID1, qint16 ttID2, bool bCurrent)
{
    m_bCurrent = bCurrent;
    const int height = m_frParamVal->height();
    if (bCurrent) {
        m_frParamVal->resize(pelmora::twipsRect(0, 0, 2775, kRowHeightTw).width(), height);
        // The plain branch moves the absolute box to x = 0, so current mode must move it back to
        // its design place.
        m_txtParamValAbs->move(twips::toPixels(1680), m_txtParamValAbs->y());
        m_txtParamValAbs->show();
        m_lblParam0->show();
        m_lblParam1->hide();
        // These numbers are later read back by Get_ToolTipID.
        m_tagVal = QString::number(ttID1);
        m_tagAbs = QString::number(ttID2);
    } else {
        m_txtParamValAbs->hide();
        m_txtParamValAbs->move(0, m_txtParamValAbs->y());
        m_lblParam0->hide();
        m_lblParam1->show();
        // Only the value box's number is replaced in plain mode; m_tagAbs keeps whatever it held
        // before.
        m_tagVal = QString::number(ttID1);
        m_frParamVal->resize(pelmora::twipsRect(0, 0, 1575, kRowHeightTw).width(), height);
    }
    // Every Init_Control hides the reference and the unit, whichever mode it chooses.
    m_lblDependsIndex->hide();
    m_lblDepends->hide();
    m_lblUnit->hide();
}

void KyrParamValControl::Set_Labels(const QString& strParam, const QString& strDepends)
{
    pelmora::setAutoText(m_lblParamIndex, restChars(strParam));
    if (m_bCurrent) {
        pelmora::setAutoText(m_lblParam0, firstChar(strParam));
        pelmora::setAutoText(m_lblDepends, QStringLiteral("× ") + firstChar(strDepends));
        pelmora::setAutoText(m_lblDependsIndex, restChars(strDepends));
        // The reference's subscript follows its letter.
        m_lblDependsIndex->move(std::max(twips::toPixels(1320), m_lblDepends->geometry().right() + 1), m_lblDependsIndex->y());
    } else {
        pelmora::setAutoText(m_lblParam1, firstChar(strParam));
        pelmora::setAutoText(m_lblUnit, strDepends);
    }
}

void KyrParamValControl::Show_Unit(bool bShowUnit)
{
    // Hiding all three first means that labels belonging to the other mode never stay visible
    // after a mode change.
    m_lblDependsIndex->hide();
    m_lblDepends->hide();
    m_lblUnit->hide();
    if (m_bCurrent) {
        m_lblDependsIndex->setVisible(bShowUnit);
        m_lblDepends->setVisible(bShowUnit);
    } else {
        m_lblUnit->setVisible(bShowUnit);
    }
}

void KyrParamValControl::Set_Value(const QString& strValue, const QString& strAbsValue)
{
    m_txtParamVal->setText(strValue);
    // An empty absolute text leaves the previous one in place, and plain mode ignores it
    // altogether.
    if (!strAbsValue.isEmpty() && m_bCurrent)
        m_txtParamValAbs->setText(strAbsValue);
}

void KyrParamValControl::Set_ToolTipText(const QString& strTTT1, const QString& strTTT2)
{
    pelmora::setOwnTips(m_strTTT1, strTTT1, {m_txtParamVal});
    pelmora::setOwnTips(m_strTTT2, strTTT2, {m_txtParamValAbs});
}

qint16 KyrParamValControl::Get_ToolTipID(qint16 Number) const
{
    // Number 1 reads m_tagVal and any other number reads m_tagAbs. For example, after
    // Init_Control(12, 13, true), Get_ToolTipID(2) reads the kept text "13".
    return pelmora::textNumber(Number == TooltipParamVal ? m_tagVal : m_tagAbs);
}

void KyrParamValControl::Initialize_Tooltip(QWidget* mhWnd)
{
    // Each box gets its own text: 1006 with the first text and 1007 with the second.
    setupToolTip(mhWnd, {{1006, m_txtParamVal, m_strTTT1}, {1007, m_txtParamValAbs, m_strTTT2}}, 1008,
                 [this] { Set_ToolTipText(QString(), QString()); });
}
