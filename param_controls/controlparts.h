#pragma once

// Building blocks shared by the parameter controls: the base with the tooltip set-up, the content
// frame with its empty stand-in, a frame that paints shapes laid out in twips, the stepped bar,
// the slider with a selection range, the scale labels, the overload arrow and the fonts of the
// controls' make-up.

#include "param_controls/tooltipclass.h"

#include <QLocale>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QProgressBar>
#include <QRect>
#include <QSlider>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;

namespace pelmora {

// A rectangle given in twips, in pixels, keeping shared edges on the same pixel.
QRect twipsRect(int left, int top, int width, int height);
QRect twipsRect(const QRect& tw);

// Fonts of the make-up; families fall back to what the system has.
QFont fontTimesBold(double pt = 11.25);
QFont fontTimes(double pt);
QFont fontArialBold(double pt);
QFont fontSansSerif(double pt);
QFont fontDefault();  // the controls' regular font

// Colours of the make-up.
inline QColor badgeGrey() { return QColor(128, 128, 128); }
QColor buttonShadow();
QColor highlightText();

// A label at a twips position, optionally sized to its text.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int leftTw, int topTw,
                  const QFont& font);
// Sets the text and resizes a label that is sized to its text.
void setAutoText(QLabel* label, const QString& text);
// Sets a value box's text where it differs from the one shown: a poll that brings the same value
// leaves the box as it is (not redrawn, cursor and selection kept).
void setChangedText(QLineEdit* box, const QString& text);
// The pair of values a display shows and the number format it showed them in: a poll that brings
// the pair again formats and sets nothing.
class ShownPair {
public:
    // True, and the pair remembered, when the display does not show this pair in today's format.
    bool change(float first, float second)
    {
        const QLocale format;
        if (m_shown && first == m_first && second == m_second && format == m_format)
            return false;
        m_shown = true;
        m_first = first;
        m_second = second;
        m_format = format;
        return true;
    }
    // The next pair is set whatever it is (the display's units or texts changed).
    void forget() { m_shown = false; }

private:
    bool m_shown = false;
    float m_first = 0;
    float m_second = 0;
    QLocale m_format;
};
// White-on-grey labels of a symbol badge.
void makeBadgeLabel(QLabel* label);
// A symbol text split for display: its first character, and the rest shown as its subscript.
QString firstChar(const QString& s);
QString restChars(const QString& s);
// A number in the "##0.0#" form with the local decimal separator, a space and its unit.
QString valueWithUnit(double value, const QString& unit);
// Keeps a non-empty text as the stored tooltip text, then gives the text, empty or not, to each
// part as its own tooltip.
void setOwnTips(QString& stored, const QString& text, const QList<QWidget*>& parts);
// A read-only value box in the button-face colour at a twips place.
QLineEdit* makeValueBox(QWidget* parent, const char* name, const QString& text, const QRect& tw);
// The widest number of the "##0.0#" form with this many whole digits, in a box's font: the
// font's widest digit in every place, the local decimal separator, two decimals.
QString widestNumber(const QFontMetrics& fm, int wholeDigits);
// The width a value box needs to show text whole: the text, the box's frame and its margins.
int valueBoxWidth(const QLineEdit* box, const QString& text);
// The number kept as text on a box, as a 16-bit number; 0 when it is not numeric.
qint16 textNumber(const QString& tag);

// A frame that paints outlines, filled rectangles and lines given in twips, under its children.
class TwipsCanvas : public QFrame {
public:
    struct Shape {
        enum Kind { Line, Rect, RoundRect };
        Kind kind = Rect;
        QRect tw;           // rectangles: left, top, width, height; lines: from (x,y) to (x+w, y+h)
        QColor border;      // invalid: no border
        QColor fill;        // invalid: no fill
        Qt::BrushStyle fillStyle = Qt::SolidPattern;
        bool visible = true;
    };
    explicit TwipsCanvas(QWidget* parent = nullptr);
    int addShape(const Shape& shape);
    Shape& shape(int index) { return m_shapes[index]; }
    const Shape& shape(int index) const { return m_shapes[index]; }
    void shapeChanged() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Shape> m_shapes;
};

// A vertical progress bar drawn as a sunken well filled smoothly from the bottom.
class StepBar : public QProgressBar {
public:
    // The fill of an enabled bar; a disabled one (a value last known) is filled in the grey of
    // disabled text, as the labels around it are.
    static QColor fillColour() { return QColor(0, 0, 128); }
    explicit StepBar(QWidget* parent = nullptr);
    // Pixel rows of the well that the current value fills.
    int filledPixels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Keeps a slider's groove unfilled, whatever the style does.
void plainGroove(QSlider* slider);

// A vertical slider with its minimum at the top that can show a selection range beside its
// groove.
class SelectionSlider : public QSlider {
public:
    explicit SelectionSlider(QWidget* parent = nullptr);
    void setSelectRange(bool on);
    bool selectRange() const { return m_selectRange; }
    // Returns false (and keeps the old range) where start or length lie outside the slider.
    bool setSelection(int start, int length);
    int selStart() const { return m_selStart; }
    int selLength() const { return m_selLength; }
    // Sets the value only when it lies inside the range; a value outside is refused (false) and
    // the slider keeps its value.
    bool setValueChecked(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selectRange = false;
    int m_selStart = 0;
    int m_selLength = 0;
};

// The value labels of a scale, named lblScale_0, lblScale_1, ... Labels show text in any script
// (words such as "n.def." or "Aus" included): Qt fonts fall back per character, so a label's font
// never needs a character set of its own.
class ScaleLabels {
public:
    void add(QWidget* parent, const QString& text, int leftTw, int topTw);
    // An index outside the scale is ignored.
    void set(int index, const QString& text);
    int size() const { return m_labels.size(); }

private:
    QList<QLabel*> m_labels;
};

// The red upward arrow of the overload sign, 24 x 32 pixels.
class OverloadArrow : public QWidget {
public:
    // The arrow of an enabled control; a disabled one is drawn in the grey of disabled text.
    static QColor arrowColour() { return QColor(255, 0, 0); }
    explicit OverloadArrow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What all eight controls share: design size, the tooltip object and its set-up.
class ParamControlBase : public QWidget {
    Q_OBJECT
public:
    ~ParamControlBase() override;
    // The tooltip object, or nullptr before Initialize_Tooltip.
    ToolTipClass* toolTipObject() const { return m_obToolTip.get(); }

protected:
    ParamControlBase(QWidget* parent, int designWidthTw, int designHeightTw);

    struct Tool {
        int line;
        QWidget* widget;
        QString text;
    };
    // Creates and attaches the tooltip object, sets the three timing values, adds the tools and
    // runs the closing step; a failing step ends the procedure with the standard error box that
    // names the line of the step.
    void setupToolTip(QWidget* mhWnd, const QList<Tool>& tools, int closingLine,
                      const std::function<void()>& closing);

    std::unique_ptr<ToolTipClass> m_obToolTip;
};

// A control whose content frame gives way to an empty frame of the same place and size when the
// host hides the setting.
class FramedControl : public ParamControlBase {
    Q_OBJECT
public:
    // True shows the content frame and hides the empty one; false the reverse.
    void Set_VisibleState(bool bVisible);

protected:
    // The content frame, named frameName, with a rounded outline, and the empty frame frLeer.
    FramedControl(QWidget* parent, int designWidthTw, int designHeightTw, const char* frameName, const QRect& frameTw,
                  const QRect& outlineTw, const QColor& outlineColour);

    TwipsCanvas* m_frParam = nullptr;
    QFrame* m_frLeer = nullptr;
};

} // namespace pelmora
