/*
 * This file holds the body shared by the breaker step indicators and both of its subclasses.
 * KyrStepControl draws an axis with one tick per step, a step bar over 0..steps, numbered scale
 * labels and the absolute-value label. A subclass adds its badges through addBadgeFrame and
 * addBadgeLabel and lists them in badgeTools, which the tooltip set-up reads. KyrIrControl uses 12
 * steps with seven labels and keeps the last shown value on invalid input. KyrParamControl uses 8
 * steps with nine labels, builds six badges from kBadges and shows only the one that Init_Param
 * chooses.
 */
#include "param_controls/kyrircontrol.h"
#include "interfaces/breakersetting.h"
#include "param_controls/kyrparamcontrol.h"

#include "platform/twips.h"
#include "platform/vb.h"

#include <QFrame>
#include <QLabel>

using pelmora::TwipsCanvas;

namespace {
constexpr int kStepFrameWidthTw = 1695;
constexpr int kStepFrameHeightTw = 3735;
// The ticks span from 840 twips at the top to 2955 twips at the bottom, matching the bar's extent.
constexpr int kTickTopTw = 840;
constexpr int kTickBottomTw = 2955;
} // namespace

using pelmora::firstChar;
using pelmora::restChars;

KyrStepControl::KyrStepControl(QWidget* parent, int designWidthTw, int designHeightTw, int steps,
                               const QVector<int>& scaleTops, const char* valueLabelName, bool keepOnInvalid)
    : FramedControl(parent, designWidthTw, designHeightTw, "frParam", QRect(0, 0, kStepFrameWidthTw, kStepFrameHeightTw),
                    QRect(75, 150, 1545, 3525), pelmora::buttonShadow()),
      m_keepOnInvalid(keepOnInvalid)
{
    TwipsCanvas::Shape axis;
    axis.kind = TwipsCanvas::Shape::Line;
    axis.tw = QRect(985, kTickTopTw, 0, kTickBottomTw - kTickTopTw);
    axis.border = pelmora::badgeGrey();
    m_frParam->addShape(axis);
    for (int k = 0; k <= steps; ++k) {
        // Each tick is a copy of the axis, so it keeps the line kind and the grey colour and needs
        // only a new rectangle.
        TwipsCanvas::Shape tick = axis;
        // There are steps + 1 ticks, spaced evenly from the bottom up. For 8 steps, k = 1 gives
        // 2955 − 264.375 = 2690.625 before vb::CInt.
        const int y = vb::CInt(kTickBottomTw - double(k) * (kTickBottomTw - kTickTopTw) / steps);
        tick.tw = QRect(1005, y, 80, 0);
        m_frParam->addShape(tick);
    }

    m_pbParam = new pelmora::StepBar(m_frParam);
    m_pbParam->setObjectName(QStringLiteral("pbParam"));
    m_pbParam->setGeometry(pelmora::twipsRect(645, 795, 330, 2190));
    m_pbParam->setRange(0, steps);
    m_pbParam->setValue(0);

    // Label i reads i × (steps / (count − 1)) in integer arithmetic, so Ir shows 0, 2, … 12 and
    // the parameter control shows 0 … 8. scaleTops therefore needs at least two entries.
    for (int i = 0; i < scaleTops.size(); ++i)
        m_scale.add(m_frParam, QString::number(i * (steps / (scaleTops.size() - 1))), 1155, scaleTops[i]);

    m_lblValue = new QLabel(QStringLiteral("--"), m_frParam);
    m_lblValue->setTextFormat(Qt::PlainText);
    m_lblValue->setObjectName(QString::fromLatin1(valueLabelName));
    m_lblValue->setFont(pelmora::fontSansSerif(9.75));
    m_lblValue->setAlignment(Qt::AlignCenter);
    m_lblValue->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_lblValue->setGeometry(pelmora::twipsRect(240, 3180, 1215, 315));
}

TwipsCanvas* KyrStepControl::addBadgeFrame(const char* name)
{
    auto* badge = new TwipsCanvas(m_frParam);
    badge->setObjectName(QString::fromLatin1(name));
    // Every badge frame takes the same spot, so a control with several badges must show only one
    // of them.
    badge->setGeometry(pelmora::twipsRect(405, 270, 855, 375));
    TwipsCanvas::Shape ground;
    ground.tw = QRect(0, 0, 855, 330);
    ground.fill = pelmora::badgeGrey();
    badge->addShape(ground);
    return badge;
}

QLabel* KyrStepControl::addBadgeLabel(QWidget* badge, const QString& name, const QString& text, const QFont& font,
                                      int leftTw, int topTw)
{
    QLabel* l = pelmora::makeLabel(badge, "", text, leftTw, topTw, font);
    // The name is set afterwards because it arrives here as a QString.
    l->setObjectName(name);
    pelmora::makeBadgeLabel(l);
    return l;
}

void KyrStepControl::resetBar()
{
    m_pbParam->setValue(0);
    m_lblValue->setText(QStringLiteral("---"));
}

void KyrStepControl::Set_ParamValue(qint16 iValue, const QString& strAbsValue)
{
    // An out-of-range index or an empty text either empties the display or, with m_keepOnInvalid,
    // leaves it unchanged. For example, index 9 drops the parameter bar to 0, while index 13
    // leaves the Ir bar where it was.
    if (iValue >= m_pbParam->minimum() && iValue <= m_pbParam->maximum())
        m_pbParam->setValue(iValue);
    else if (!m_keepOnInvalid)
        m_pbParam->setValue(0);
    if (!strAbsValue.isEmpty())
        m_lblValue->setText(strAbsValue);
    else if (!m_keepOnInvalid)
        m_lblValue->setText(QStringLiteral("---"));
}

void KyrStepControl::Set_ScaleLabels(qint16 iIndex, const QString& strValue) { m_scale.set(iIndex, strValue); }

void KyrStepControl::Set_ToolTipText(const QString& strToolTipText)
{
    // Badge frames are included whether shown or hidden.
    pelmora::setOwnTips(m_strToolTipText, strToolTipText,
                        QList<QWidget*>{m_frParam, m_pbParam, m_lblValue} + badgeTools());
}

void KyrStepControl::Initialize_Tooltip(QWidget* mhWnd)
{
    QList<Tool> tools{{1006, m_frParam, m_strToolTipText}, {1007, m_pbParam, m_strToolTipText}};
    const QList<QWidget*> badges = badgeTools();
    // One badge: its own line; the six badges share the line of the bar.
    for (QWidget* w : badges)
        tools.append({badges.size() == 1 ? 1008 : 1007, w, m_strToolTipText});
    setupToolTip(mhWnd, tools, 1010, [this] { Set_ToolTipText(QString()); });
}

void KyrStepControl::GetScaleRange(qint16& iMin, qint16& iMax) const
{
    iMin = 0;
    // The range counts scale labels, not bar steps; for Ir the bar runs 0..12 while its labels are
    // seven.
    iMax = static_cast<qint16>(m_scale.size() - 1);
}

int KyrStepControl::barValue() const { return m_pbParam->value(); }
QString KyrStepControl::valueText() const { return m_lblValue->text(); }

// ---------------------------------------------------------------------------------------------

KyrIrControl::KyrIrControl(QWidget* parent)
    : KyrStepControl(parent, 1920, 3960, 12, {2865, 2505, 2160, 1800, 1455, 1095, 735}, "lblParamAbs", true)
{
    setObjectName(QStringLiteral("KyrIrControl"));
    m_frIr = addBadgeFrame("frIr");
    m_lblParam = addBadgeLabel(m_frIr, QStringLiteral("lblParam"), QStringLiteral("I"), pelmora::fontTimesBold(), 150, 15);
    m_lblParamIndex = addBadgeLabel(m_frIr, QStringLiteral("lblParamIndex"), QStringLiteral("r"), font(), 255, 105);
    addBadgeLabel(m_frIr, QStringLiteral("lbDopp"), QStringLiteral("/"), pelmora::fontArialBold(11.25), 390, 15);
    m_lblDepends = addBadgeLabel(m_frIr, QStringLiteral("lblDepends"), QStringLiteral("I"), pelmora::fontTimesBold(), 525, 15);
    m_lblDependsIndex = addBadgeLabel(m_frIr, QStringLiteral("lblDependsIndex"), QStringLiteral("n"), font(), 630, 105);
    Init_Param();
    Set_VisibleState(true);
}

void KyrIrControl::Init_Param() { resetBar(); }

void KyrIrControl::Set_Labels(const QString& strParam, const QString& strDepends)
{
    pelmora::setAutoText(m_lblParam, firstChar(strParam));
    pelmora::setAutoText(m_lblParamIndex, restChars(strParam));
    pelmora::setAutoText(m_lblDepends, firstChar(strDepends));
    pelmora::setAutoText(m_lblDependsIndex, restChars(strDepends));
}

// ---------------------------------------------------------------------------------------------

namespace {
// A null separator means the badge has no slash. A null dependsSub means depends is a unit shown
// in brackets.
struct BadgeDesign {
    const char* frame;
    Setting setting;
    const char* letter;
    const char* sub;
    const char* separator;
    const char* depends;
    const char* dependsSub;
};
// The row order gives the codes that param() reports and the index into m_badges.
constexpr BadgeDesign kBadges[6] = {
    {"frIi", Setting::Ii, "I", "i", "/", "I", "n"},
    {"frIsd", Setting::Isd, "I", "sd", "/", "I", "r"},
    {"frIdn", Setting::Idn, "I", "dn", "/", "I", "n"},
    {"frTr", Setting::Tr, "t", "r", nullptr, "[s]", nullptr},
    {"frTsd", Setting::Tsd, "t", "sd", nullptr, "[ms]", nullptr},
    {"frTvdn", Setting::Tvdn, "t", "vdn", nullptr, "[ms]", nullptr},
};
} // namespace

KyrParamControl::KyrParamControl(QWidget* parent)
    : KyrStepControl(parent, 1845, 3900, 8, {2865, 2595, 2325, 2070, 1815, 1530, 1275, 1005, 735}, "lblParamVal", false)
{
    setObjectName(QStringLiteral("KyrParamControl"));
    for (int n = 0; n < 6; ++n) {
        const BadgeDesign& d = kBadges[n];
        Badge& b = m_badges[n];
        const QString letter = QString::fromLatin1(d.letter);
        // Current settings start with a Times "I", and time settings start with an Arial "t".
        const QFont letterFont = letter == QLatin1String("I") ? pelmora::fontTimesBold() : pelmora::fontArialBold(11.25);
        b.frame = addBadgeFrame(d.frame);
        b.param = addBadgeLabel(b.frame, QStringLiteral("lblParam_%1").arg(n), letter, letterFont, 150, 15);
        // Left positions of 0 are placeholders, since layoutBadge places each label afterwards.
        b.paramIndex = addBadgeLabel(b.frame, QStringLiteral("lblParamIndex_%1").arg(n), QString::fromLatin1(d.sub), font(), 0, 105);
        if (d.separator)
            b.separator = addBadgeLabel(b.frame, QStringLiteral("lbDopp_%1").arg(n), QString::fromLatin1(d.separator),
                                        pelmora::fontArialBold(11.25), 0, 15);
        if (d.dependsSub) {
            b.depends = addBadgeLabel(b.frame, QStringLiteral("lblDepends_%1").arg(n), QString::fromLatin1(d.depends),
                                      pelmora::fontTimesBold(), 0, 15);
            b.dependsIndex = addBadgeLabel(b.frame, QStringLiteral("lblDependsIndex_%1").arg(n),
                                           QString::fromLatin1(d.dependsSub), font(), 0, 105);
        } else {
            // A unit has no subscript, so it uses the ordinary font lowered to 75 twips.
            b.depends = addBadgeLabel(b.frame, QStringLiteral("lblDepends_%1").arg(n), QString::fromLatin1(d.depends), font(), 0, 75);
        }
        layoutBadge(b);
    }
    Init_Param(QString());
    Set_VisibleState(true);
}

void KyrParamControl::layoutBadge(const Badge& b)
{
    // The symbol reads from the design start, or centred on the grey ground where it is wider.
    const QList<QLabel*> labels{b.param, b.paramIndex, b.separator, b.depends, b.dependsIndex};
    auto gapAfter = [&](QLabel* l) { return l == b.paramIndex ? 3 : 1; };
    int width = 0;
    for (QLabel* l : labels)
        if (l)
            width += l->width() + gapAfter(l);
    const int ground = pelmora::twipsRect(0, 0, 855, 330).width();
    // At 15 twips per pixel the ground is 57 px wide and the design start is 10 px. Labels 30 px
    // wide would centre at 13, so they start at 10; labels 50 px wide start at 3, and anything
    // wider than 57 px starts at 0.
    int x = std::min(twips::toPixels(150), std::max(0, (ground - width) / 2));
    for (QLabel* l : labels) {
        if (!l)
            continue;
        l->move(x, l->y());
        x += l->width() + gapAfter(l);
    }
}

void KyrParamControl::Init_Param(const QString& strParam)
{
    // The search starts from -1, so a name matching no row leaves every badge hidden and makes
    // Set_Labels do nothing.
    m_iParam = -1;
    for (int n = 0; n < 6; ++n) {
        if (strParam == settingName(kBadges[n].setting)) {
            m_iParam = static_cast<qint16>(n);
            break;
        }
    }
    // Exactly the chosen badge shows, also when a second call chooses another setting.
    for (int n = 0; n < 6; ++n)
        m_badges[n].frame->setVisible(n == m_iParam);
    resetBar();
}

void KyrParamControl::Set_Labels(const QString& strParam, const QString& strDepends)
{
    if (m_iParam < 0 || m_iParam > 5)
        return;
    Badge& b = m_badges[m_iParam];
    pelmora::setAutoText(b.param, firstChar(strParam));
    pelmora::setAutoText(b.paramIndex, restChars(strParam));
    // Rows 0..2 take a reference letter and subscript; rows 3..5 take a unit, so "ms" becomes
    // "[ms]".
    if (m_iParam <= 2) {
        pelmora::setAutoText(b.depends, firstChar(strDepends));
        pelmora::setAutoText(b.dependsIndex, restChars(strDepends));
    } else {
        pelmora::setAutoText(b.depends, QLatin1Char('[') + strDepends + QLatin1Char(']'));
    }
    // New texts change the label widths, so the badge is laid out again.
    layoutBadge(b);
}

QList<QWidget*> KyrParamControl::badgeTools() const
{
    QList<QWidget*> frames;
    for (const Badge& b : m_badges)
        frames.append(b.frame);
    return frames;
}
