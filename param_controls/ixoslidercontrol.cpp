/*
 * Builds the Ixo slider controls: IxoSliderControl and its two subclasses, IxoIrControl and
 * IxoParamControl. The base lays a bar shape, an inverted vertical slider, scale labels and a
 * value label into the framed canvas, and keeps captions by parameter number, each with a type
 * view and an index view of which Set_ParamCaption shows one. Host values arrive through
 * Set_ParamValue or Set_ParamFixValue; showIndex turns an index into bar height and slider
 * position, and updateBar refreshes the bar shape. Slider moves go back to the host as
 * OnParamChanged with the index counted from the bottom. Each subclass adds its captions and then
 * calls Init_Param, which runs resetView.
 */
#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"

#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QFrame>
#include <QLabel>

using pelmora::TwipsCanvas;

namespace {
constexpr int kWidthTw = 1695;
constexpr int kHeightTw = 3735;
// The twips y of the empty bar's base; the bar starts there with height 0 and so draws nothing
// until updateBar sets its rectangle.
constexpr int kBarBottom = 2945;
constexpr int kLetterTopPx = 1;
constexpr int kSubTopPx = kLetterTopPx + 6;  // 90 twips lower than its letter

QFont letterFont(const QString& letter)
{
    // A lower-case t is set in the sans-serif bold, any other letter in the serif bold, both at
    // 11.25 pt.
    return letter == QLatin1String("t") ? pelmora::fontArialBold(11.25) : pelmora::fontTimesBold(11.25);
}

} // namespace

using pelmora::firstChar;
using pelmora::restChars;

IxoSliderControl::IxoSliderControl(QWidget* parent, int topIndex, int reportTopAs, const QVector<ScaleLabel>& scale)
    : FramedControl(parent, kWidthTw, kHeightTw, "frParam", QRect(0, 0, kWidthTw, kHeightTw), QRect(75, 150, 1545, 3525),
                    pelmora::buttonShadow()),
      m_top(topIndex), m_reportTopAs(reportTopAs)
{
    TwipsCanvas::Shape bar;
    bar.tw = QRect(kBarLeft, kBarBottom, kBarWidth, 0);
    bar.fill = barColour();
    // The bar is added right after the outline, and m_barShape keeps its index for updateBar and
    // barFillColour.
    m_barShape = m_frParam->addShape(bar);

    m_slider = new pelmora::SelectionSlider(m_frParam);
    m_slider->setObjectName(QStringLiteral("slLSParam"));
    m_slider->setGeometry(pelmora::twipsRect(480, 600, 615, 2535));
    // Positions run 0 to m_top with page and tick steps of one, so each click and each tick
    // matches one index.
    m_slider->setRange(0, m_top);
    m_slider->setPageStep(1);
    m_slider->setTickInterval(1);
    // Scroll reports while dragging, Change when the value is taken.
    m_slider->setTracking(false);
    // Both signals go to sliderNotified: sliderMoved while dragging, valueChanged when a value is
    // taken, including one set by showIndex, so a programmatic change is reported to the host too.
    connect(m_slider, &QSlider::sliderMoved, this, &IxoSliderControl::sliderNotified);
    connect(m_slider, &QSlider::valueChanged, this, &IxoSliderControl::sliderNotified);

    // Labels are kept in the order given, which is the index Set_ScaleLabels addresses them by.
    for (const ScaleLabel& label : scale)
        m_scale.add(m_frParam, label.text, 1110, label.topTw);

    m_lblParamAbs = new QLabel(QStringLiteral("--"), m_frParam);
    m_lblParamAbs->setTextFormat(Qt::PlainText);
    m_lblParamAbs->setObjectName(QStringLiteral("lblParamAbs"));
    m_lblParamAbs->setFont(pelmora::fontSansSerif(8.25));
    m_lblParamAbs->setAlignment(Qt::AlignCenter);
    m_lblParamAbs->setGeometry(pelmora::twipsRect(240, 3225, 1215, 300));
}

void IxoSliderControl::addCaption(int n, int indexLabelNumber, const QString& letter, const QString& sub,
                                  const QString& depends, const QString& dependsSub, const QString& unit, bool arrayNames)
{
    // With arrayNames, names get the suffix _n, so n 4 gives frParamTyp_4; the index-view letter
    // labels are numbered by indexLabelNumber instead of n.
    auto name = [&](const char* base, int number) {
        return arrayNames ? QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(number) : QString::fromLatin1(base);
    };
    auto label = [&](QWidget* parent, const QString& objName, const QString& text, const QFont& font, int top) {
        auto* l = new QLabel(text, parent);
        l->setTextFormat(Qt::PlainText);
        l->setObjectName(objName);
        l->setFont(font);
        l->move(0, top);
        l->adjustSize();
        return l;
    };
    // The caption runs across the outline's inner width: the index view writes the reference
    // text there in full.
    const QRect frameRect = pelmora::twipsRect(120, 225, 1455, 360);
    Caption c;
    c.typ = new QFrame(m_frParam);
    c.typ->setObjectName(name("frParamTyp", n));
    c.typ->setGeometry(frameRect);
    c.param = label(c.typ, QStringLiteral("lblParam_%1").arg(n), letter, letterFont(letter), kLetterTopPx);
    c.paramIndex = label(c.typ, QStringLiteral("lblParamIndex_%1").arg(n), sub, font(), kSubTopPx);
    // An empty unit gives the ratio form, letter/dependent quantity; a unit such as [ms] takes the
    // place of the slash and the dependent quantity.
    if (unit.isEmpty()) {
        c.slash = label(c.typ, name("lbDopp", n), QStringLiteral("/"), pelmora::fontArialBold(11.25), kLetterTopPx);
        c.depends = label(c.typ, name("lblDepends", n), depends, letterFont(depends), kLetterTopPx);
        c.dependsIndex = label(c.typ, name("lblDependsIndex", n), dependsSub, font(), kSubTopPx);
    } else {
        c.unit = label(c.typ, name("lblUnit", n), unit, font(), kSubTopPx);
    }
    c.indFrame = new QFrame(m_frParam);
    c.indFrame->setObjectName(name("frParamInd", n));
    c.indFrame->setGeometry(frameRect);
    c.indParam = label(c.indFrame, QStringLiteral("lblParam_%1").arg(indexLabelNumber), letter, letterFont(letter), kLetterTopPx);
    c.indParamIndex = label(c.indFrame, QStringLiteral("lblParamIndex_%1").arg(indexLabelNumber), sub, font(), kSubTopPx);
    c.indText = label(c.indFrame, name("lblInd", n), QStringLiteral("[Ind.]"), font(), kSubTopPx);
    // Both views start hidden in the same rectangle; Set_ParamCaption later shows one of them.
    c.typ->hide();
    c.indFrame->hide();
    // Captions are keyed by parameter number, so numbers may leave gaps, as 3 does in
    // IxoParamControl.
    m_captions.insert(n, c);
    layoutCaption(c);
}

void IxoSliderControl::layoutCaption(const Caption& c)
{
    // Places labels left to right from x 4, each after the previous one's width; null entries,
    // such as the slash and dependent labels of a unit caption, are skipped. A letter 8 pixels
    // wide at 4 puts its subscript, on a different row, at 4 + 8 + 2 = 14.
    auto flow = [](const QList<QLabel*>& labels) {
        int x = 4;
        QLabel* previous = nullptr;
        for (QLabel* l : labels) {
            if (!l)
                continue;
            // A little air after a subscript or before a unit.
            if (previous && (previous->y() != l->y() || l->text().startsWith(QLatin1Char('['))))
                x += 2;
            l->move(x, l->y());
            x += l->width();
            previous = l;
        }
    };
    flow({c.param, c.paramIndex, c.slash, c.depends, c.dependsIndex, c.unit});
    flow({c.indParam, c.indParamIndex, c.indText});
}

void IxoSliderControl::resetView()
{
    // Returns to the starting view: index caption, placeholder value, slider freed, and the bar
    // recoloured as free at its present size.
    Set_ParamCaption(true);
    Set_ParamAbsValue(QStringLiteral("---"));
    // A cleared fixed state leaves the slider free again.
    m_bFixed = false;
    m_slider->setEnabled(true);
    updateBar();
}

void IxoSliderControl::Set_ParamCaption(bool bShowIndex)
{
    // The flag is kept even when no caption exists, and Set_Labels reads it to choose the view it
    // writes.
    m_bShowIndex = bShowIndex;
    if (Caption* c = current()) {
        c->indFrame->setVisible(bShowIndex);
        c->typ->setVisible(!bShowIndex);
    }
}

void IxoSliderControl::Set_Labels(const QString& strParam, const QString& strDepends)
{
    Caption* c = current();
    if (!c)
        return;
    if (m_bShowIndex) {
        pelmora::setAutoText(c->indParam, firstChar(strParam));
        pelmora::setAutoText(c->indParamIndex, restChars(strParam));
        pelmora::setAutoText(c->indText, strDepends);
    } else {
        pelmora::setAutoText(c->param, firstChar(strParam));
        pelmora::setAutoText(c->paramIndex, restChars(strParam));
        if (c->unit) {
            pelmora::setAutoText(c->unit, QLatin1Char('[') + strDepends + QLatin1Char(']'));
        } else {
            pelmora::setAutoText(c->depends, firstChar(strDepends));
            pelmora::setAutoText(c->dependsIndex, restChars(strDepends));
        }
    }
    // New texts change label widths, so the caption is laid out again.
    layoutCaption(*c);
}

void IxoSliderControl::Set_ParamValue(qint16& iValue)
{
    // While a fixed value holds, host values are ignored until Set_ParamFixValue(-1) or resetView
    // frees the slider.
    if (m_bFixed)
        return;
    showIndex(iValue);
}

void IxoSliderControl::Set_ParamFixValue(qint16& iValue)
{
    // -1 frees the slider and recolours the bar as free, but leaves its height as last shown; any
    // other value disables the slider and shows the value in the fixed colour.
    if (iValue == -1) {
        m_slider->setEnabled(true);
        m_bFixed = false;
        updateBar();
        return;
    }
    m_slider->setEnabled(false);
    m_bFixed = true;
    showIndex(iValue);
}

void IxoSliderControl::showIndex(qint16& iValue)
{
    // step is the bar height per index, the full height divided by m_top and converted by
    // vb::CInt.
    const int step = vb::CInt(double(kBarFullHeight) / m_top);
    // An index above the top is clamped and written back through the reference, so the caller sees
    // the clamped value.
    if (iValue > m_top)
        iValue = static_cast<qint16>(m_top);
    // The top index is the n.def. case: a full, hatched bar and the slider at position 0, its top
    // end.
    if (iValue == m_top) {
        m_barHatched = true;
        m_barHeight = kBarFullHeight;
        m_barTop = kBarFullTop;
        updateBar();
        m_slider->setValueChecked(0);
        return;
    }
    m_barHatched = false;
    const int h = step * iValue;
    // A height outside this band keeps the previous bar size, though the hatch is still cleared.
    if (h >= 0 && h <= 2150) {
        m_barHeight = h;
        m_barTop = kBarFullHeight - h + kBarFullTop;
    }
    updateBar();
    // An index below 0 lies outside the slider and leaves it where it is.
    m_slider->setValueChecked(m_top - iValue);
}

void IxoSliderControl::updateBar()
{
    TwipsCanvas::Shape& bar = m_frParam->shape(m_barShape);
    bar.tw = barRectTwips();
    // The colour follows m_bFixed at each call, so code that changes the flag calls updateBar
    // afterwards.
    bar.fillStyle = m_barHatched ? Qt::DiagCrossPattern : Qt::SolidPattern;
    // A setting the breaker type fixes is grey, as the page's legend says; a free one green.
    bar.fill = m_bFixed ? fixedBarColour() : barColour();
    // The hatched bar keeps a solid edge so that its extent stays visible.
    bar.border = m_barHatched ? bar.fill : QColor();
    m_frParam->shapeChanged();
}

QColor IxoSliderControl::barFillColour() const
{
    return m_frParam->shape(m_barShape).fill;
}

void IxoSliderControl::Set_ParamAbsValue(const QString& strAbsValue) { m_lblParamAbs->setText(strAbsValue); }

void IxoSliderControl::Set_ScaleLabels(qint16 iIndex, const QString& strValue) { m_scale.set(iIndex, strValue); }

void IxoSliderControl::Set_ToolTipText(const QString& strToolTipText)
{
    // Without a caption only the frame, the value label and the slider receive the text.
    QList<QWidget*> parts{m_frParam, m_lblParamAbs};
    if (Caption* c = current())
        parts << c->indFrame << c->typ;
    parts << m_slider;
    pelmora::setOwnTips(m_strToolTipText, strToolTipText, parts);
}

void IxoSliderControl::Set_SelectRange(bool bSelectRange) { m_slider->setSelectRange(bSelectRange); }

// The selection ends at the top position m_top and covers iValue steps below it, matching the
// bottom-up index count: top 9 and iValue 3 select positions 6 to 9. A range that does not fit is
// refused and the old one stays.
void IxoSliderControl::Set_Range(qint16 iValue) { m_slider->setSelection(m_top - iValue, iValue); }

void IxoSliderControl::Initialize_Tooltip(QWidget* mhWnd)
{
    Caption* c = current();
    // m_indFrameFirst decides which caption view is registered under 1007 and which under 1008;
    // without a caption both are null.
    QWidget* first = c ? (m_indFrameFirst ? static_cast<QWidget*>(c->indFrame) : c->typ) : nullptr;
    QWidget* second = c ? (m_indFrameFirst ? static_cast<QWidget*>(c->typ) : c->indFrame) : nullptr;
    setupToolTip(mhWnd,
                 {{1006, m_frParam, m_strToolTipText},
                  {1007, first, m_strToolTipText},
                  {1008, second, m_strToolTipText},
                  {1009, m_slider, m_strToolTipText}},
                 1010, [this] { Set_ToolTipText(QString()); });
}

void IxoSliderControl::GetSliderRange(qint16& iMin, qint16& iMax) const
{
    iMin = static_cast<qint16>(m_slider->minimum());
    iMax = static_cast<qint16>(m_slider->maximum());
}

void IxoSliderControl::sliderNotified(int position)
{
    // Position 0, the top, gives index m_top, which is reported as m_reportTopAs: IxoIrControl
    // sends 15 for its n.def. position, IxoParamControl sends 9.
    qint16 index = static_cast<qint16>(m_slider->maximum() - position);
    if (index == m_top)
        index = static_cast<qint16>(m_reportTopAs);
    emit OnParamChanged(index);
}

// ---------------------------------------------------------------------------------------------

IxoIrControl::IxoIrControl(QWidget* parent)
    : IxoSliderControl(parent, 13, 15,
                       {{QStringLiteral("0"), 2835}, {QStringLiteral("2"), 2490}, {QStringLiteral("4"), 2160},
                        {QStringLiteral("6"), 1830}, {QStringLiteral("8"), 1530}, {QStringLiteral("10"), 1200},
                        {QStringLiteral("12"), 855}, {QStringLiteral("n.def."), 660}})
{
    setObjectName(QStringLiteral("IxoIrControl"));
    // The only caption is number 0, with plain names, and its index-view labels are numbered 1.
    addCaption(0, 1, QStringLiteral("I"), QStringLiteral("r"), QStringLiteral("I"), QStringLiteral("n"), QString(), false);
    Init_Param();
    Set_VisibleState(true);
}

void IxoIrControl::Init_Param() { resetView(); }

// ---------------------------------------------------------------------------------------------

static QVector<IxoSliderControl::ScaleLabel> paramScale()
{
    QVector<IxoSliderControl::ScaleLabel> scale;
    // Labels 0 to 8 rise 240 twips apart from 2850, so 4 sits at 1890, with n.def. above them at
    // 690.
    for (int i = 0; i <= 8; ++i)
        scale.append({QString::number(i), 2850 - 240 * i});
    scale.append({QStringLiteral("n.def."), 690});
    return scale;
}

IxoParamControl::IxoParamControl(QWidget* parent) : IxoSliderControl(parent, 9, 9, paramScale())
{
    setObjectName(QStringLiteral("IxoParamControl"));
    // Captions exist for 0, 1, 2, 4, 5 and 6, with index-view labels numbered n + 8; 3 has none,
    // so Init_Param refuses it.
    m_indFrameFirst = true;
    const QString I = QStringLiteral("I");
    const QString t = QStringLiteral("t");
    addCaption(0, 8, I, QStringLiteral("i"), I, QStringLiteral("n"), QString(), true);
    addCaption(1, 9, I, QStringLiteral("sd"), I, QStringLiteral("r"), QString(), true);
    addCaption(2, 10, I, QStringLiteral("dn"), I, QStringLiteral("n"), QString(), true);
    addCaption(4, 12, t, QStringLiteral("sd"), QString(), QString(), QStringLiteral("[ms]"), true);
    addCaption(5, 13, t, QStringLiteral("vdn"), QString(), QString(), QStringLiteral("[ms]"), true);
    addCaption(6, 14, t, QStringLiteral("r"), QString(), QString(), QStringLiteral("[s]"), true);
    m_iParam = 0;
    Init_Param(0);
    Set_VisibleState(true);
}

void IxoParamControl::Init_Param(qint16 iParam)
{
    // An unknown number only shows the message; the current caption and m_iParam stay as they
    // were.
    if (!hasCaption(iParam)) {
        MsgBox(QStringLiteral("Parameternummer %1 ausserhalb des g\u00fcltigen Bereichs!").arg(iParam), vb::vbOKOnly);
        return;
    }
    // Both views of the old caption are hidden before m_iParam changes, and resetView then shows
    // the index view of the new current caption.
    if (Caption* c = current()) {
        c->typ->hide();
        c->indFrame->hide();
    }
    m_iParam = iParam;
    resetView();
}
