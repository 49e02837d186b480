#include "param_controls/kyrstromvalcontrol.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

KyrStromValControl::KyrStromValControl(QWidget* parent) : ParamControlBase(parent, 2985, 375)
{
    setObjectName(QStringLiteral("KyrStromValControl"));
    m_frI1eff = new QFrame(this);
    m_frI1eff->setObjectName(QStringLiteral("frI1eff_0"));
    m_frI1eff->setGeometry(pelmora::twipsRect(0, 0, 2865, 300));
    pelmora::makeLabel(m_frI1eff, "lblIeff", QStringLiteral("I"), 0, 0, pelmora::fontTimes(9.75));
    m_lblIeffInd = pelmora::makeLabel(m_frI1eff, "lblIeffInd", QStringLiteral("x eff"), 60, 60, font());
    m_txtStromwertRel = pelmora::makeValueBox(m_frI1eff, "txtStromwertRel", QStringLiteral("--- % Ir"), QRect(570, 0, 975, 285));
    m_txtStromWertAbs = pelmora::makeValueBox(m_frI1eff, "txtStromWertAbs", QStringLiteral("-A"), QRect(1650, 0, 1215, 285));
    Init_Control(0, 0, QStringLiteral("x eff"), QStringLiteral("% Ir"), QStringLiteral("A"));
}

void KyrStromValControl::Init_Control(qint16 ttID1, qint16 ttID2, const QString& strIeffInd, const QString& strUnitRel,
                                      const QString& strUnitAbs)
{
    m_tagRel = QString::number(ttID1);
    m_tagAbs = QString::number(ttID2);
    pelmora::setAutoText(m_lblIeffInd, strIeffInd);
    m_strUnitRel = strUnitRel;
    m_strUnitAbs = strUnitAbs;
    Set_Value(-1, 0);
}

void KyrStromValControl::Set_Value(float Ieffrel, float Ieffabs)
{
    if (Ieffrel >= 0) {
        m_txtStromwertRel->setText(pelmora::valueWithUnit(Ieffrel, m_strUnitRel));
        m_txtStromWertAbs->setText(pelmora::valueWithUnit(Ieffabs, m_strUnitAbs));
    } else {
        m_txtStromwertRel->setText(QStringLiteral("--"));
        m_txtStromWertAbs->setText(QStringLiteral("- ") + m_strUnitAbs);
    }
}

void KyrStromValControl::Set_ToolTipText(const QString& strTTT1, const QString& strTTT2)
{
    pelmora::setOwnTips(m_strTTT1, strTTT1, {m_txtStromwertRel});
    pelmora::setOwnTips(m_strTTT2, strTTT2, {m_txtStromWertAbs});
}

qint16 KyrStromValControl::Get_ToolTipID(qint16 Number) const
{
    return pelmora::textNumber(Number == 1 ? m_tagRel : m_tagAbs);
}

void KyrStromValControl::Initialize_Tooltip(QWidget* mhWnd)
{
    setupToolTip(mhWnd, {{1006, m_txtStromwertRel, m_strTTT1}, {1007, m_txtStromWertAbs, m_strTTT2}}, 1008,
                 [this] { Set_ToolTipText(QString(), QString()); });
}

QString KyrStromValControl::relativeText() const { return m_txtStromwertRel->text(); }
QString KyrStromValControl::absoluteText() const { return m_txtStromWertAbs->text(); }
