/*
 * Helpers that turn twips layouts into pixel widgets for the parameter controls: rectangle
 * conversion, fonts and colours, label and value-box factories, and small text helpers.
 * TwipsCanvas keeps a list of shapes that its paintEvent draws in the order added, beneath its
 * child widgets; callers change a shape through shape() and then call shapeChanged(). StepBar and
 * SelectionSlider paint their own look over standard Qt widgets. ParamControlBase owns the tooltip
 * object, which setupToolTip rebuilds and the destructor destroys. FramedControl adds a content
 * canvas and a hidden empty frame of the same geometry, and Set_VisibleState swaps the two.
 */
#include "param_controls/controlparts.h"

#include "param_controls/param_controlslog.h"
#include "platform/messageservice.h"
#include "platform/twips.h"
#include "platform/vb.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>

#include <exception>

namespace pelmora {

// The width is taken as the converted far edge minus the converted near edge, not as the converted
// width, so rectangles that share an edge in twips meet on the same pixel whatever rounding
// toPixels applies.
QRect twipsRect(int left, int top, int width, int height)
{
    const int l = twips::toPixels(left);
    const int t = twips::toPixels(top);
    return QRect(l, t, twips::toPixels(left + width) - l, twips::toPixels(top + height) - t);
}

QRect twipsRect(const QRect& tw) { return twipsRect(tw.x(), tw.y(), tw.width(), tw.height()); }

// setFamilies takes an ordered list, and Qt uses the first family that is installed, so the later
// names act as fallbacks.
static QFont makeFont(const QStringList& families, double pt, bool bold)
{
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(pt);
    f.setBold(bold);
    return f;
}

QFont fontTimesBold(double pt)
{
    return makeFont({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}, pt, true);
}

QFont fontTimes(double pt)
{
    return makeFont({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}, pt, false);
}

QFont fontArialBold(double pt)
{
    return makeFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}, pt, true);
}

QFont fontSansSerif(double pt)
{
    return makeFont({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                     QStringLiteral("DejaVu Sans")},
                    pt, false);
}

// 8.25 pt is the size ParamControlBase gives every control as its font.
QFont fontDefault() { return fontSansSerif(8.25); }

// Both colours are read from the application palette at each call, so widgets created after a
// palette change get the new colour.
QColor buttonShadow() { return QApplication::palette().color(QPalette::Dark); }
QColor highlightText() { return QApplication::palette().color(QPalette::HighlightedText); }

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int leftTw, int topTw, const QFont& font)
{
    // Plain text format shows markup characters in a value literally.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->move(twips::toPixels(leftTw), twips::toPixels(topTw));
    // adjustSize runs after the font and text are set, so the label fits its own content;
    // setAutoText repeats this whenever the text changes.
    label->adjustSize();
    return label;
}

void setAutoText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

void setChangedText(QLineEdit* box, const QString& text)
{
    if (box->text() != text)
        box->setText(text);
}

void makeBadgeLabel(QLabel* label)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, badgeGrey());
    pal.setColor(QPalette::WindowText, highlightText());
    label->setPalette(pal);
    // Without auto-fill the Window colour is not painted, and the grey would not show behind the
    // white text.
    label->setAutoFillBackground(true);
}

// ---------------------------------------------------------------------------------------------

TwipsCanvas::TwipsCanvas(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

// The returned index stays valid because shapes are only ever appended; callers keep it to reach
// the shape again through shape(). update() schedules the repaint that shows the new shape.
int TwipsCanvas::addShape(const Shape& shape)
{
    m_shapes.append(shape);
    update();
    return m_shapes.size() - 1;
}

void TwipsCanvas::paintEvent(QPaintEvent* event)
{
    // QFrame draws its frame first; shapes are then painted in the order added, so later shapes
    // cover earlier ones.
    QFrame::paintEvent(event);
    QPainter p(this);
    for (const Shape& s : m_shapes) {
        if (!s.visible)
            continue;
        // A line runs from (x, y) to (x + w, y + h), each end converted on its own; a zero width
        // or height gives a horizontal or vertical line, so the empty-rectangle test below never
        // drops a line.
        if (s.kind == Shape::Line) {
            p.setPen(QPen(s.border, 1));
            p.drawLine(twips::toPixels(s.tw.x()), twips::toPixels(s.tw.y()), twips::toPixels(s.tw.x() + s.tw.width()),
                       twips::toPixels(s.tw.y() + s.tw.height()));
            continue;
        }
        const QRect r = twipsRect(s.tw);
        // A rectangle of zero size, such as a bar of height 0, draws nothing.
        if (r.isEmpty())
            continue;
        if (s.kind == Shape::RoundRect) {
            // Antialiasing is only on for the rounded outline and is switched off again, so later
            // rectangles keep hard pixel edges.
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(s.border.isValid() ? QPen(s.border, 1) : QPen(Qt::NoPen));
            p.setBrush(s.fill.isValid() ? QBrush(s.fill, s.fillStyle) : QBrush(Qt::NoBrush));
            // The half-pixel inset puts the 1-pixel pen on pixel centres inside r; the corner
            // radius is 8 pixels both ways.
            p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            p.setRenderHint(QPainter::Antialiasing, false);
            continue;
        }
        if (s.fill.isValid())
            p.fillRect(r, QBrush(s.fill, s.fillStyle));
        if (s.border.isValid()) {
            p.setPen(QPen(s.border, 1));
            p.setBrush(Qt::NoBrush);
            // A 1-pixel pen on drawRect covers one pixel past the right and bottom of the
            // rectangle, so shrinking by one keeps the border inside r.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
}

// ---------------------------------------------------------------------------------------------

StepBar::StepBar(QWidget* parent) : QProgressBar(parent)
{
    setOrientation(Qt::Vertical);
    setTextVisible(false);
}

// Scales the value to the inner height, the height less 2 border pixels, rounding to nearest:
// range 0..13, value 5 and height 102 give inner 100 and (500 + 6) / 13 = 38 rows. An empty range
// or a bar too small for its border gives 0.
int StepBar::filledPixels() const
{
    const int range = maximum() - minimum();
    const int inner = height() - 2;
    if (range <= 0 || inner <= 0)
        return 0;
    // Clamping first keeps a value outside the range from filling more than the whole well or less
    // than none.
    const int v = std::clamp(value(), minimum(), maximum()) - minimum();
    return (inner * v + range / 2) / range;
}

void StepBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Button));
    // Dark on the top and left edges and Light on the bottom and right make the well look sunken.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const int filled = filledPixels();
    if (filled > 0) {
        const QRect inner = r.adjusted(1, 1, -1, -1);
        // The fill grows up from the inner bottom row; a top of bottom - filled + 1 gives exactly
        // filled rows.
        p.fillRect(QRect(inner.left(), inner.bottom() - filled + 1, inner.width(), filled),
                   isEnabled() ? fillColour() : palette().color(QPalette::Disabled, QPalette::WindowText));
    }
}

// ---------------------------------------------------------------------------------------------

void plainGroove(QSlider* slider)
{
    // Some styles fill the groove up to the handle; the pointer alone marks the position here.
    QPalette pal = slider->palette();
    pal.setColor(QPalette::Highlight, pal.color(QPalette::Button));
    slider->setPalette(pal);
}

SelectionSlider::SelectionSlider(QWidget* parent) : QSlider(Qt::Vertical, parent)
{
    // The minimum at the top end; the arrow keys move the pointer the way they point.
    setInvertedAppearance(true);
    setInvertedControls(true);
    setTickPosition(QSlider::TicksRight);
    plainGroove(this);
}

void SelectionSlider::setSelectRange(bool on)
{
    m_selectRange = on;
    update();
}

// The end, start + length, must also stay within the maximum: with range 0..9, start 7 and length
// 3 ends at 10 and is refused. A length of 0 is accepted and marks a single position.
bool SelectionSlider::setSelection(int start, int length)
{
    if (start < minimum() || start > maximum() || length < 0 || start + length > maximum())
        return false;
    m_selStart = start;
    m_selLength = length;
    update();
    return true;
}

bool SelectionSlider::setValueChecked(int value)
{
    if (value < minimum() || value > maximum())
        return false;
    setValue(value);
    return true;
}

void SelectionSlider::paintEvent(QPaintEvent* event)
{
    // The selection is drawn after the style's slider, so the strip lies over the groove; with
    // select-range off nothing more is drawn.
    QSlider::paintEvent(event);
    if (!m_selectRange)
        return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // span is how far the handle's centre can travel: the groove height less one handle height.
    const int span = groove.height() - handle.height();
    // Maps a value to the y of the handle centre at that value; opt.upsideDown follows the
    // inverted appearance set in the constructor, so the minimum maps to the top.
    auto yOf = [&](int v) {
        return groove.top() + handle.height() / 2
            + QStyle::sliderPositionFromValue(minimum(), maximum(), v, span, opt.upsideDown);
    };
    const int y1 = yOf(m_selStart);
    const int y2 = yOf(m_selStart + m_selLength);
    QPainter p(this);
    // min and abs give the same strip whichever end maps higher; it is 3 pixels wide, centred on
    // the groove, and one row taller than the distance, so an empty selection still shows one row.
    p.fillRect(QRect(groove.center().x() - 1, std::min(y1, y2), 3, std::abs(y2 - y1) + 1), QColor(0, 120, 215));
}

// ---------------------------------------------------------------------------------------------

OverloadArrow::OverloadArrow(QWidget* parent) : QWidget(parent)
{
    // Only the arrow polygon and its shadow are painted, and the parent shows around them.
    setAttribute(Qt::WA_TranslucentBackground);
}

void OverloadArrow::paintEvent(QPaintEvent*)
{
    // Points are in pixels; the grey copy drawn 2 pixels right and down first is the shadow, which
    // the arrow itself then partly covers.
    static const QPolygon arrow({QPoint(11, 0), QPoint(22, 12), QPoint(15, 12), QPoint(15, 29), QPoint(7, 29),
                                 QPoint(7, 12), QPoint(0, 12)});
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(160, 160, 160));
    p.drawPolygon(arrow.translated(2, 2));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(isEnabled() ? arrowColour() : palette().color(QPalette::Disabled, QPalette::WindowText));
    p.drawPolygon(arrow);
}

// ---------------------------------------------------------------------------------------------

ParamControlBase::ParamControlBase(QWidget* parent, int designWidthTw, int designHeightTw) : QWidget(parent)
{
    setFont(fontDefault());
    // The fixed size comes from the design size in twips, so a layout never stretches or shrinks
    // the control.
    setFixedSize(twips::toPixels(designWidthTw), twips::toPixels(designHeightTw));
}

ParamControlBase::~ParamControlBase()
{
    // Destroy runs before the unique_ptr deletes the object, the same order setupToolTip keeps
    // when it replaces one.
    if (m_obToolTip)
        m_obToolTip->Destroy();
}

void ParamControlBase::setupToolTip(QWidget* mhWnd, const QList<Tool>& tools, int closingLine,
                                    const std::function<void()>& closing)
{
    // line records which step is running, so the error box names the step that threw: 1001 while
    // the old object is destroyed and the new one made, 1002 for Create, each tool's own number
    // while it is added, and closingLine during the closing step.
    int line = 1001;
    try {
        if (m_obToolTip)
            m_obToolTip->Destroy();
        m_obToolTip = std::make_unique<ToolTipClass>();
        line = 1002;
        m_obToolTip->Create(mhWnd, -1, -1);
        for (const Tool& tool : tools) {
            line = tool.line;
            m_obToolTip->AddTool(tool.widget, tool.text, 0);
        }
        line = closingLine;
        closing();
    } catch (const std::exception& e) {
        const vb::ErrorReport report = vb::errorReport(e);
        MessageService::instance().showError(QStringLiteral("Initialize_Tooltip"), report.number, report.description,
                                             line);
    }
}

// ---------------------------------------------------------------------------------------------

FramedControl::FramedControl(QWidget* parent, int designWidthTw, int designHeightTw, const char* frameName,
                             const QRect& frameTw, const QRect& outlineTw, const QColor& outlineColour)
    : ParamControlBase(parent, designWidthTw, designHeightTw)
{
    // The canvas is the content frame and the parent of the control's parts; frLeer copies its
    // geometry after it is set, so both lie in the same place, and frLeer starts hidden.
    m_frParam = new TwipsCanvas(this);
    m_frParam->setObjectName(QString::fromLatin1(frameName));
    m_frParam->setGeometry(twipsRect(frameTw));
    m_frLeer = new QFrame(this);
    m_frLeer->setObjectName(QStringLiteral("frLeer"));
    m_frLeer->setGeometry(m_frParam->geometry());
    m_frLeer->hide();

    // The outline is the first shape added, before any subclass adds its own, so it is painted
    // beneath them.
    TwipsCanvas::Shape outline;
    outline.kind = TwipsCanvas::Shape::RoundRect;
    outline.tw = outlineTw;
    outline.border = outlineColour;
    m_frParam->addShape(outline);
}

void FramedControl::Set_VisibleState(bool bVisible)
{
    m_frParam->setVisible(bVisible);
    m_frLeer->setVisible(!bVisible);
}


// The split is by UTF-16 code unit; an empty string gives two empty parts.
QString firstChar(const QString& s) { return s.left(1); }
QString restChars(const QString& s) { return s.mid(1); }

QString valueWithUnit(double value, const QString& unit)
{
    return vb::Format(value, QStringLiteral("##0.0#")) + QLatin1Char(' ') + unit;
}

void setOwnTips(QString& stored, const QString& text, const QList<QWidget*>& parts)
{
    // An empty text leaves the stored text untouched, while the parts still receive the empty text
    // as their tooltip.
    if (!text.isEmpty())
        stored = text;
    for (QWidget* w : parts)
        w->setToolTip(plainToolTip(text));
}

void ScaleLabels::add(QWidget* parent, const QString& text, int leftTw, int topTw)
{
    QLabel* l = makeLabel(parent, "", text, leftTw, topTw, fontArialBold(8.25));
    // The name makeLabel set is replaced at once by lblScale_n, where n is the count before this
    // label, so names follow the order of add calls from 0.
    l->setObjectName(QStringLiteral("lblScale_%1").arg(m_labels.size()));
    m_labels.append(l);
}

void ScaleLabels::set(int index, const QString& text)
{
    if (index < 0 || index >= m_labels.size())
        return;
    setAutoText(m_labels[index], text);
}

QLineEdit* makeValueBox(QWidget* parent, const char* name, const QString& text, const QRect& tw)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setGeometry(twipsRect(tw));
    box->setTextMargins(0, 0, 0, 0);
    QPalette pal = box->palette();
    // The Base colour takes the Button colour so the read-only box blends with the face around it;
    // zeroed text margins make valueBoxWidth's margin term zero unless a caller sets margins
    // later.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    box->setPalette(pal);
    return box;
}

QString widestNumber(const QFontMetrics& fm, int wholeDigits)
{
    // Only a strictly wider digit replaces the current one, so '0' is kept when all digits are
    // equally wide.
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (fm.horizontalAdvance(QLatin1Char(d)) > fm.horizontalAdvance(widest))
            widest = QLatin1Char(d);
    // The separator is the second character of 0.5 formatted with the pattern 0.0, so a result of
    // "0,5" gives a comma.
    const QString separator = vb::Format(0.5, QStringLiteral("0.0")).mid(1, 1);
    // With wholeDigits 3, widest digit 8 and separator '.', the result is "888.88".
    return QString(wholeDigits, widest) + separator + QString(2, widest);
}

int valueBoxWidth(const QLineEdit* box, const QString& text)
{
    // The style reports the contents rectangle of the box as drawn now; the box width less that
    // width is what frame and style padding take, added to the text advance, the text margins and
    // the inner margin on each side.
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.rect = box->rect();
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box);
    const QMargins margins = box->textMargins();
    // A line edit keeps 2 pixels free on either side of its text.
    constexpr int kInnerMargin = 2;
    return box->fontMetrics().horizontalAdvance(text) + (box->width() - contents.width()) + margins.left() + margins.right()
           + 2 * kInnerMargin;
}

qint16 textNumber(const QString& tag)
{
    double v = 0;
    // Text that is not numeric gives 0 quietly; a number outside the 16-bit range also gives 0 but
    // is logged.
    if (!vb::tryCDbl(tag, &v))
        return 0;
    try {
        return vb::CInt(v);
    } catch (const vb::VbError& e) {
        qCWarning(lcParamControls) << "text number" << tag << "is no 16-bit number, read as 0:" << e.description();
        return 0;
    }
}

} // namespace pelmora
