/*
 * Builds a framed indicator for one current: a grey symbol badge, a centred relative text, a 0 to
 * 150 step bar, a mirrored slider as pointer, an overload arrow, a scale every 25 and a sunken box
 * with the absolute value. Init_ControlNew sets the index text and units, then resets to the
 * no-value state through Set_Value. Set_Value rewrites the texts only when m_shown reports a new
 * pair, but moves the bar, pointer and arrow on every call. Set_Absolute first resets to no value,
 * then overwrites the absolute box and makes m_shown forget the pair.
 */
#include "param_controls/kyrstromcontrol.h"

#include "platform/twips.h"
#include "platform/vb.h"

#include <QFrame>
#include <QLabel>
#include <QSlider>

#include <cmath>

using pelmora::TwipsCanvas;

namespace {
// The top of the bar and slider range; a relative value above this lights the overload arrow.
constexpr int kFull = 150;
// 540 + 285 = 825 twips, the horizontal point the relative label is centred on after each new
// text.
constexpr int kRelCentreTw = 540 + 570 / 2;  // the relative text stays centred over the bar
} // namespace

KyrStromControl::KyrStromControl(QWidget* parent)
    : FramedControl(parent, 1695, 3795, "frIeff", QRect(0, 0, 1590, 3690), QRect(75, 180, 1410, 3420), pelmora::badgeGrey())
{
    setObjectName(QStringLiteral("KyrStromControl"));
    TwipsCanvas::Shape ground;
    ground.tw = QRect(390, 255, 795, 330);
    ground.fill = pelmora::badgeGrey();
    m_frIeff->addShape(ground);

    QLabel* symbol = pelmora::makeLabel(m_frIeff, "lbWert", QStringLiteral("I"), 570, 270, pelmora::fontTimesBold());
    pelmora::makeBadgeLabel(symbol);
    m_lbIndex = pelmora::makeLabel(m_frIeff, "lbIndex", QStringLiteral("1 eff"), 675, 360, font());
    pelmora::makeBadgeLabel(m_lbIndex);

    m_lblStromWertRel = pelmora::makeLabel(m_frIeff, "lblStromWertRel", QStringLiteral("0,0 % Ir"), 540, 600,
                                           pelmora::fontArialBold(8.25));
    m_lblStromWertRel->setAlignment(Qt::AlignCenter);

    m_sliderIeff = new QSlider(Qt::Vertical, m_frIeff);
    m_sliderIeff->setObjectName(QStringLiteral("sliderIeff"));
    m_sliderIeff->setGeometry(pelmora::twipsRect(450, 840, 180, 2250));
    m_sliderIeff->setRange(0, kFull);
    m_sliderIeff->setTickInterval(25);
    m_sliderIeff->setTickPosition(QSlider::TicksRight);
    // With the minimum drawn at the top, slider value kFull - bar value puts the pointer level
    // with the bar's top.
    m_sliderIeff->setInvertedAppearance(true);  // its minimum at the top end
    m_sliderIeff->setInvertedControls(true);
    pelmora::plainGroove(m_sliderIeff);

    m_pbStromWert = new pelmora::StepBar(m_frIeff);
    m_pbStromWert->setObjectName(QStringLiteral("pbStromWert"));
    m_pbStromWert->setGeometry(pelmora::twipsRect(660, 855, 330, 2190));
    m_pbStromWert->setRange(0, kFull);
    m_pbStromWert->setValue(0);

    m_imgIOver = new pelmora::OverloadArrow(m_frIeff);
    m_imgIOver->setObjectName(QStringLiteral("ImgIOver"));
    m_imgIOver->setGeometry(pelmora::twipsRect(1065, 840, 360, 480));
    m_imgIOver->hide();

    // Entries are not in value order; each top is 345 twips apart per 25, from 150 at 810 down to
    // 0 at 2895.
    static const struct {
        const char* text;
        int top;
    } kScale[7] = {{"0", 2895}, {"50", 2205}, {"150", 810}, {"100", 1500}, {"125", 1155}, {"75", 1860}, {"25", 2550}};
    for (int i = 0; i < 7; ++i) {
        QLabel* l = pelmora::makeLabel(m_frIeff, "", QString::fromLatin1(kScale[i].text), 0, kScale[i].top,
                                       pelmora::fontArialBold(8.25));
        l->setObjectName(QStringLiteral("lblI1effSkala_%1").arg(i));
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // Right-aligned labels are moved so their right edge ends at 450 twips, the slider's left
        // edge, whatever their text width.
        l->move(twips::toPixels(450) - l->width(), l->y());
    }

    m_lblStromWertAbs = new QLabel(QStringLiteral("0 -A"), m_frIeff);
    m_lblStromWertAbs->setTextFormat(Qt::PlainText);
    m_lblStromWertAbs->setObjectName(QStringLiteral("lblStromWertAbs"));
    m_lblStromWertAbs->setFont(pelmora::fontSansSerif(9.75));
    m_lblStromWertAbs->setAlignment(Qt::AlignCenter);
    m_lblStromWertAbs->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_lblStromWertAbs->setGeometry(pelmora::twipsRect(175, 3120, 1215, 300));

    Init_ControlNew(QStringLiteral("x eff"), QStringLiteral("% Ir"), QStringLiteral("A"));
    Set_VisibleState(true);
}

void KyrStromControl::Init_Control(const QString&) {}

void KyrStromControl::Init_ControlNew(const QString& strStromIndex, const QString& strUnitRel, const QString& strUnitAbs)
{
    pelmora::setAutoText(m_lbIndex, strStromIndex);
    m_strUnitRel = strUnitRel;
    m_strUnitAbs = strUnitAbs;
    // Without forgetting, a control already showing (-1, 0) would skip the text update and keep
    // the old units.
    m_shown.forget();
    Set_Value(-1, 0);
}

void KyrStromControl::Set_Absolute(float Ieffabs)
{
    // Resets bar, pointer, arrow and relative text to no value before the absolute text is
    // overwritten.
    Set_Value(-1, 0);
    m_lblStromWertAbs->setText(pelmora::valueWithUnit(Ieffabs, m_strUnitAbs));
    // The display shows amperes beside no relative value, no pair of Set_Value: the next pair,
    // "no value" included, is shown whatever it is.
    m_shown.forget();
}

void KyrStromControl::Set_Value(float Ieffrel, float Ieffabs)
{
    // The texts are formatted and laid out for a new pair only; bar, pointer and arrow are set
    // on every call (the pointer can be dragged, and the next value puts it back).
    if (m_shown.change(Ieffrel, Ieffabs)) {
        if (Ieffrel >= 0) {
            pelmora::setAutoText(m_lblStromWertRel, pelmora::valueWithUnit(Ieffrel, m_strUnitRel));
            m_lblStromWertAbs->setText(pelmora::valueWithUnit(Ieffabs, m_strUnitAbs));
        } else {
            pelmora::setAutoText(m_lblStromWertRel, QStringLiteral("---------"));
            m_lblStromWertAbs->setText(QStringLiteral("- ") + m_strUnitAbs);
        }
        // Re-centres after the text changed its width, e.g. a label 60 px wide is placed 30 px
        // left of the centre point.
        m_lblStromWertRel->move(twips::toPixels(kRelCentreTw) - m_lblStromWertRel->width() / 2, m_lblStromWertRel->y());
    }

    // Exactly 150 is not an overload; e.g. 160 shows the arrow, fills the bar to 150 and puts the
    // pointer at 0.
    if (Ieffrel > kFull) {
        m_imgIOver->show();
        m_pbStromWert->setValue(kFull);
        m_sliderIeff->setValue(0);
    } else if (Ieffrel >= 0) {
        m_imgIOver->hide();
        // Fractions are cut: 87.6 gives bar 87 and pointer 150 - 87 = 63.
        const int whole = static_cast<int>(std::floor(Ieffrel));
        m_pbStromWert->setValue(whole);
        m_sliderIeff->setValue(kFull - whole);
    } else {
        // No value (a NaN counts as none as well).
        m_imgIOver->hide();
        m_pbStromWert->setValue(0);
        m_sliderIeff->setValue(kFull);
    }
}

void KyrStromControl::Set_ToolTipText(const QString& strTTT)
{
    // Every widget listed here carries the text; the test shows empty texts clear the widgets'
    // tips but keep the stored one.
    pelmora::setOwnTips(m_strToolTipText, strTTT,
                        {m_frIeff, m_sliderIeff, m_lblStromWertRel, m_lblStromWertAbs, m_pbStromWert, m_imgIOver});
}

void KyrStromControl::Initialize_Tooltip(QWidget* mhWnd)
{
    // Only the frame and the bar become tools of the delayed tooltip; the closure blanks the
    // widgets' own tips with an empty text.
    setupToolTip(mhWnd, {{1006, m_frIeff, m_strToolTipText}, {1007, m_pbStromWert, m_strToolTipText}}, 1010,
                 [this] { Set_ToolTipText(QString()); });
}

int KyrStromControl::barValue() const { return m_pbStromWert->value(); }
int KyrStromControl::pointerPosition() const { return m_sliderIeff->value(); }
bool KyrStromControl::overloadShown() const { return !m_imgIOver->isHidden(); }
QString KyrStromControl::relativeText() const { return m_lblStromWertRel->text(); }
QString KyrStromControl::absoluteText() const { return m_lblStromWertAbs->text(); }
QString KyrStromControl::indexText() const { return m_lbIndex->text(); }
