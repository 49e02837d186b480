/*
 * The I2t switch is a tristate check box whose caption is hidden under a grey badge that spells I,
 * a raised 2 and t. Init_Param chooses read-only (0..2) or editable (10..12) mode together with
 * the state, while Set_ParamValue changes only the state. Every change of the box, including one
 * made by showState, arrives in boxChanged. In editable mode boxChanged reports the change, and in
 * read-only mode it puts the kept state back. The frame, the badge and the box share one tooltip
 * text.
 */
#include "param_controls/kyri2tcontrol.h"

#include <QLabel>
#include <QStyleOptionButton>
#include <QStylePainter>

using pelmora::TwipsCanvas;

I2tCheckBox::I2tCheckBox(QWidget* parent) : QCheckBox(parent) { setTristate(true); }

void I2tCheckBox::paintEvent(QPaintEvent*)
{
    // Only the box: the caption lies under the badge, and a wider font must not let it show.
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Only the indicator's rectangle is drawn, so no caption text can ever appear beside the box.
    opt.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, opt);
}

// A click never reaches the grey state: cleared goes to checked, and both checked and grey go to
// cleared.
void I2tCheckBox::nextCheckState() { setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked); }

static Qt::CheckState toCheckState(int v)
{
    // Any value other than 1 or 2 maps to cleared.
    return v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

static qint16 fromCheckState(int s)
{
    return s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0;
}

KyrI2tControl::KyrI2tControl(QWidget* parent)
    : FramedControl(parent, 1845, 1035, "frParam", QRect(0, 0, 1695, 840), QRect(60, 150, 1575, 615), pelmora::buttonShadow())
{
    setObjectName(QStringLiteral("KyrI2tControl"));

    m_chkI2T = new I2tCheckBox(m_frParam);
    m_chkI2T->setObjectName(QStringLiteral("chkI2T"));
    // No caption: the box alone shows, the badge stands where a caption would be.
    m_chkI2T->setGeometry(pelmora::twipsRect(195, 270, 1215, 390));
    // stateChanged also fires when showState sets the box from code. In editable mode that emits
    // OnParamChanged whenever the shown state actually changes.
    connect(m_chkI2T, &QCheckBox::stateChanged, this, &KyrI2tControl::boxChanged);

    // The badge covers the box's caption so that only the box itself shows.
    m_frI2t = new TwipsCanvas(m_frParam);
    m_frI2t->setObjectName(QStringLiteral("frI2t"));
    m_frI2t->setGeometry(pelmora::twipsRect(510, 285, 855, 375));
    TwipsCanvas::Shape ground;
    ground.tw = QRect(0, 0, 855, 330);
    ground.fill = pelmora::badgeGrey();
    m_frI2t->addShape(ground);
    QLabel* i = pelmora::makeLabel(m_frI2t, "lbWert_1", QStringLiteral("I"), 255, 15, pelmora::fontTimesBold());
    QLabel* two = pelmora::makeLabel(m_frI2t, "lbIndex_0", QStringLiteral("2"), 360, 15, pelmora::fontTimes(8.25));
    two->setFixedHeight(pelmora::twipsRect(0, 15, 10, 165).height());
    two->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel* t = pelmora::makeLabel(m_frI2t, "lbWert_2", QStringLiteral("t"), 480, 15, pelmora::fontArialBold(11.25));
    for (QLabel* l : {i, two, t})
        pelmora::makeBadgeLabel(l);

    Init_Param(0);
    Set_VisibleState(true);
}

void KyrI2tControl::Init_Param(qint16 iValue)
{
    // Mode is set before showState, so the stateChanged this triggers is judged in the new mode.
    if (iValue >= 0 && iValue <= 2) {
        m_bEditable = false;
        m_iValue = iValue;
        showState(iValue);
    } else if (iValue >= 10 && iValue <= 12) {
        m_bEditable = true;
        m_iValue = static_cast<qint16>(iValue - 10);
        showState(m_iValue);
    }
    // A value outside both ranges keeps the previous mode, and the box's enabled state is simply
    // applied again.
    m_chkI2T->setEnabled(m_bEditable);
}

void KyrI2tControl::Set_ParamValue(qint16 iValue)
{
    if (iValue >= 0 && iValue <= 2) {
        m_iValue = iValue;
        showState(iValue);
    } else {
        // For example, Set_ParamValue(7) leaves the control read-only and cleared.
        Init_Param(0);
    }
}

void KyrI2tControl::showState(int state) { m_chkI2T->setCheckState(toCheckState(state)); }

void KyrI2tControl::boxChanged(int state)
{
    const qint16 v = fromCheckState(state);
    if (m_bEditable) {
        emit OnParamChanged(v);
    } else if (v != m_iValue) {
        showState(m_iValue);
    }
}

void KyrI2tControl::Set_ToolTipText(const QString& strToolTipText)
{
    pelmora::setOwnTips(m_strToolTipText, strToolTipText, {m_frParam, m_frI2t, m_chkI2T});
}

void KyrI2tControl::Initialize_Tooltip(QWidget* mhWnd)
{
    // Tools 1006, 1007 and 1008 bind the frame, the badge and the box to the one shared text. The
    // callback empties that text.
    setupToolTip(mhWnd,
                 {{1006, m_frParam, m_strToolTipText}, {1007, m_frI2t, m_strToolTipText}, {1008, m_chkI2T, m_strToolTipText}},
                 1010, [this] { Set_ToolTipText(QString()); });
}
