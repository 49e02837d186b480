/*
 * Finds texts that do not fit in a widget tree, one report line per widget. cutTexts gathers the
 * root and its visible descendants that are not inside a scroll area, and cutText sends each one
 * to a measurer for its kind (label, line edit, button, group box, combo box). Each measurer fills
 * a Measure with the pixels the text needs and the room the widget's style gives it, then passes
 * it to report. report also clips that room by every parent up to the window and checks the
 * window's edge margin.
 */
#include "testsupport/textfit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>

#include <cmath>
#include <limits>

namespace testsupport {
namespace {

// A line edit keeps this many pixels free on each side of its text.
constexpr int kLineEditMargin = 2;
// A text keeps this many pixels from the left and right edge of its window: a window's frame
// covers what touches it.
constexpr int kWindowMargin = 2;

// Names the widget by its object name, or by its class name when it has none, and prefixes the
// object name of the nearest ancestor that inherits the class named in the check and has a
// different, non-empty name.
QString nameOf(const QWidget* w)
{
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    // The control a part belongs to, when the part's name alone says little.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty() && p->objectName() != name && p->inherits("pelmora::ParamControlBase"))
            return p->objectName() + QLatin1Char('/') + name;
    }
    return name;
}

// The part of w that its parents up to the window leave visible, in w's coordinates.
QRect unclipped(const QWidget* w)
{
    // The widget's own rect, cut down by each ancestor's rect in turn; the walk stops at the
    // window, so a window's own parents never clip it.
    QRect clip = w->rect();
    QPoint offset(0, 0);  // w's origin in the coordinates of p
    const QWidget* child = w;
    for (const QWidget* p = w->parentWidget(); p && !child->isWindow(); child = p, p = p->parentWidget()) {
        offset += child->pos();
        // Example: a 60 px wide child at x 10 in a 50 px wide parent gives offset 10, so the
        // parent's rect becomes -10 to 39 and the clip keeps 0 to 39, 40 px.
        clip &= p->rect().translated(-offset);
    }
    return clip;
}

// Where a text of the given width lands inside room by the horizontal alignment.
QRect placed(const QRect& room, int width, Qt::Alignment alignment, Qt::LayoutDirection direction)
{
    // visualAlignment turns leading and trailing alignments into left or right for the layout
    // direction, so a right-to-left layout places text from the correct side.
    const Qt::Alignment h = QStyle::visualAlignment(direction, alignment) & Qt::AlignHorizontal_Mask;
    int left = room.left();
    if (h & Qt::AlignRight)
        left = room.right() + 1 - width;
    else if (h & Qt::AlignHCenter)
        left = room.left() + (room.width() - width) / 2;
    // Example: a 100 px room at left 0 with a 60 px text gives left 40 when aligned right and 20
    // when centred; justified or unset alignment keeps the room's left.
    return QRect(left, room.top(), width, room.height());
}

// One text's measurements; a neededHeight of 0 never counts as too high.
struct Measure {
    QString text;
    int needed = 0;     // pixels the text needs
    QRect room;         // where the widget lets it be painted
    QRect painted;      // where it is painted
    int neededHeight = 0;
};

QString report(const QWidget* w, const Measure& m)
{
    const QRect visible = m.room & unclipped(w);
    // A text counts as too wide when it needs more than its room, or when the horizontal span it
    // is painted in is not wholly inside the part the parents leave visible.
    const bool wide = m.needed > m.room.width() || !visible.contains(QRect(m.painted.left(), visible.top(), m.painted.width(), 1));
    const bool high = m.neededHeight > m.room.height();
    const QWidget* window = w->window();
    const int left = w->mapTo(window, m.painted.topLeft()).x();
    const int right = left + m.painted.width();
    // The edge check applies only to text that is not already too wide and is painted at all; it
    // compares the painted span, in window coordinates, with kWindowMargin on both sides.
    const bool atEdge = !wide && m.painted.width() > 0 && (left < kWindowMargin || right > window->width() - kWindowMargin);
    if (!wide && !high && !atEdge)
        return QString();
    // The width it "has" is the smaller of the room and its visible part, so clipping by a parent
    // shows in the number.
    QString line = QStringLiteral("%1 \"%2\": needs %3 px, has %4 px").arg(nameOf(w), m.text).arg(m.needed).arg(std::min(m.room.width(), visible.width()));
    if (high)
        line += QStringLiteral(" (height: needs %1 px, has %2 px)").arg(m.neededHeight).arg(m.room.height());
    if (atEdge)
        line += QStringLiteral(" (touches the window's edge: %1 px to %2 px of %3 px)").arg(left).arg(right).arg(window->width());
    return line;
}

QString labelCut(const QLabel* l)
{
    // Labels showing a pixmap, and labels with empty text, are never reported.
    if (l->text().isEmpty() || !l->pixmap().isNull())
        return QString();
    QRect room = l->contentsRect();
    const int m = l->margin();
    room.adjust(m, m, -m, -m);
    const QFontMetrics fm = l->fontMetrics();
    int indent = l->indent();
    // A negative indent on a framed label becomes half the width of an 'x', and an indent moves
    // only the side the text is aligned to.
    if (indent < 0 && l->frameWidth() > 0)
        indent = fm.horizontalAdvance(QLatin1Char('x')) / 2;
    const Qt::Alignment align = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
    }
    Measure measure;
    measure.room = room;
    // Auto text counts as rich when Qt::mightBeRichText says so, and is then measured as a
    // QTextDocument with no margin, the way the label lays it out.
    const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(l->text());
        measure.text = doc.toPlainText();
        if (l->wordWrap()) {
            // With word wrap the document is laid out at the room's width, so only the height can
            // be too large, unless a single word is wider than the room.
            doc.setTextWidth(room.width());
            measure.neededHeight = int(std::ceil(doc.size().height()));
        }
        measure.needed = int(std::ceil(doc.idealWidth()));
    } else {
        measure.text = l->text();
        // With a buddy the '&' marks a mnemonic and is not drawn, so it is removed before
        // measuring.
        if (l->buddy())
            measure.text.remove(QLatin1Char('&'));
        if (l->wordWrap()) {
            // The quarter of the largest int gives the wrapped text a height it never reaches,
            // without risk of overflow when the rect's bottom is worked out.
            const QRect br = fm.boundingRect(QRect(0, 0, room.width(), std::numeric_limits<int>::max() / 4),
                                             int(Qt::TextWordWrap | (align & Qt::AlignHorizontal_Mask)), measure.text);
            measure.needed = br.width();
            measure.neededHeight = br.height();
        } else {
            const QStringList lines = measure.text.split(QLatin1Char('\n'));
            for (const QString& line : lines)
                measure.needed = std::max(measure.needed, fm.horizontalAdvance(line));
            if (lines.size() > 1)
                measure.neededHeight = lines.size() * fm.lineSpacing() - fm.leading();
        }
    }
    // The painted width is clamped to the room and to at least 0, since margins and indent can
    // leave a negative room width.
    measure.painted = placed(room, std::min(measure.needed, std::max(room.width(), 0)), align, l->layoutDirection());
    return report(l, measure);
}

QString lineEditCut(const QLineEdit* e)
{
    // displayText is what the edit shows, so a password edit is measured by its mask characters.
    const QString text = e->displayText();
    if (text.isEmpty())
        return QString();
    // The style option is filled in here so that the style returns the same contents rectangle it
    // uses to paint the edit.
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (e->isReadOnly())
        opt.state |= QStyle::State_ReadOnly;
    // The edit's own text margins and a fixed 2 px on each side come off the style's contents
    // rectangle.
    QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    room.adjust(kLineEditMargin, 0, -kLineEditMargin, 0);
    Measure m;
    m.text = text;
    m.room = room;
    m.needed = e->fontMetrics().horizontalAdvance(text);
    m.neededHeight = e->fontMetrics().height();
    m.painted = placed(room, std::min(m.needed, room.width()), e->alignment(), e->layoutDirection());
    return report(e, m);
}

QString buttonCut(const QAbstractButton* b)
{
    if (b->text().isEmpty())
        return QString();
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    // Push buttons centre their text, and check boxes and radio buttons put theirs at the left;
    // each asks the style for its own contents element.
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    Qt::Alignment align = Qt::AlignHCenter;
    if (qobject_cast<const QCheckBox*>(b)) {
        element = QStyle::SE_CheckBoxContents;
        align = Qt::AlignLeft;
    } else if (qobject_cast<const QRadioButton*>(b)) {
        element = QStyle::SE_RadioButtonContents;
        align = Qt::AlignLeft;
    } else if (const auto* push = qobject_cast<const QPushButton*>(b)) {
        if (push->autoDefault() || push->isDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isFlat())
            opt.features |= QStyleOptionButton::Flat;
    } else {
        return QString();  // tool buttons and the like draw their own way
    }
    Measure m;
    m.text = b->text();
    m.room = b->style()->subElementRect(element, &opt, b);
    // TextShowMnemonic leaves the '&' out of the width; an icon adds its width plus 4 px of
    // spacing.
    m.needed = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width();
    if (!b->icon().isNull())
        m.needed += b->iconSize().width() + 4;
    m.painted = placed(m.room, std::min(m.needed, m.room.width()), align, b->layoutDirection());
    return report(b, m);
}

// For a group box the painted span is the style's label rectangle, which a check box moves over
// when the box is checkable, and the room is the whole box.
QString groupBoxCut(const QGroupBox* g)
{
    if (g->title().isEmpty())
        return QString();
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (g->isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    Measure m;
    m.text = g->title();
    m.painted = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    m.needed = g->fontMetrics().size(Qt::TextShowMnemonic, g->title()).width();
    m.room = g->rect();
    return report(g, m);
}

QString comboCut(const QComboBox* c)
{
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    opt.subControls = QStyle::SC_All;
    // The edit field loses 1 px on each side, and is measured against the widest entry, since any
    // entry can be the one shown.
    const QRect edit = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).adjusted(1, 0, -1, 0);
    // Every entry is shown in the box once chosen.
    QString widest;
    int needed = 0;
    for (int i = 0; i < c->count(); ++i) {
        const int w = c->fontMetrics().horizontalAdvance(c->itemText(i)) + (c->itemIcon(i).isNull() ? 0 : c->iconSize().width() + 4);
        if (w > needed) {
            needed = w;
            widest = c->itemText(i);
        }
    }
    // Nothing is reported when the box has no entries or only empty texts.
    if (widest.isEmpty())
        return QString();
    Measure m;
    m.text = widest;
    m.room = edit;
    m.needed = needed;
    m.painted = placed(edit, std::min(needed, edit.width()), Qt::AlignLeft, c->layoutDirection());
    return report(c, m);
}

// The walk includes root itself, because it stops only at root's parent; content inside a scroll
// area scrolls rather than being cut.
bool insideScrollingView(const QWidget* w, const QWidget* root)
{
    for (const QWidget* p = w->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

} // namespace

// Dispatches on the widget's type in this order; widgets of any other kind give an empty string.
QString cutText(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return labelCut(l);
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return lineEditCut(e);
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return buttonCut(b);
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return groupBoxCut(g);
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return comboCut(c);
    return QString();
}

QStringList cutTexts(const QWidget* root)
{
    QStringList out;
    QList<const QWidget*> widgets{root};
    for (const QWidget* w : root->findChildren<QWidget*>())
        widgets << w;
    for (const QWidget* w : widgets) {
        // Descendants hidden relative to the root, or inside a scroll area, are skipped.
        if (w != root && (!w->isVisibleTo(root) || insideScrollingView(w, root)))
            continue;
        // A root that has no parent is measured even when it is not shown, so a window can be
        // checked before it appears.
        if (w == root && !w->isVisible() && root->parentWidget())
            continue;
        // A line edit inside an editable combo box is measured with the box; a spin box's scrolls.
        if (qobject_cast<const QLineEdit*>(w)
            && (qobject_cast<const QComboBox*>(w->parentWidget()) || w->parentWidget()->inherits("QAbstractSpinBox")))
            continue;
        const QString cut = cutText(w);
        if (!cut.isEmpty())
            out << cut;
    }
    return out;
}

} // namespace testsupport
