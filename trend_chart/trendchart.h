#pragma once

// Trend: the trend chart widget. Five curves (0 I1, 1 I2, 2 I3, 3 IN, 4 Ig) share one time axis
// and are drawn against three value axes (0 … 2). Times are day numbers (days since 30 Dec 1899,
// the fraction of a day being the time of day; TimeValue makes one) held to the millisecond;
// values are held as single-precision numbers. Each curve is drawn with the lowest and highest
// value of every pixel column, so a week of one-second points draws as fast as a minute.
//
// Curves are saved column by column into a file the caller opens and closes: a time column and a
// value column per curve. Every column carries the number of its curve, and a value column carries
// the times of its own points too, so values always return to the curve they were saved from,
// whatever curves were visible when the file was written.
//
// Errors are vb::VbError: 5 for a point earlier than its curve's last, 9 for a curve or axis
// number out of range, 321 for a trend file that cannot be read (the description says why), 57
// when a column cannot be written, 482 when the chart cannot be drawn on a printer, 6 for a time
// or value that does not fit. A call that fails changes no points (a failed file read may have
// moved the file position).

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QFontMetrics;
class QIODevice;
class QPainter;
class QToolButton;

namespace trendchart {
class TrendRecording;
class TrendSeries;
}

class Trend : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCurveCount = 5;
    static constexpr int kAxisCount = 3;

    static constexpr int kErrBadCall = 5;
    static constexpr int kErrSubscript = 9;
    static constexpr int kErrWrite = 57;
    static constexpr int kErrBadFile = 321;
    static constexpr int kErrPrinter = 482;

    // How the shown time window follows new points: not at all, sliding with its span kept, or
    // widening so that everything from the window start on stays in view.
    enum FollowMode { FollowOff = 0, FollowScroll = 1, FollowAll = 2 };

    explicit Trend(QWidget* parent = nullptr);
    ~Trend() override;

    // --- The recording drawn ----------------------------------------------------------------

    // The chart draws a recording (its own, empty one until another is set). The point and column
    // calls below work on that recording, by its own rules: the recording is the one way points
    // come in. A recording set is shared with its owner.
    void setRecording(std::shared_ptr<trendchart::TrendRecording> recording);
    const std::shared_ptr<trendchart::TrendRecording>& recording() const { return m_recording; }

    // --- Chart-wide settings --------------------------------------------------------------

    // True during a batch of changes: the widget keeps its last picture until it is set False,
    // then draws once.
    bool LockUpdate() const { return m_lockUpdate; }
    void setLockUpdate(bool on);

    // True: the curves are meant to share the time column of curve 0, so a page saves that one
    // time column in front of the value columns. The widget itself keeps each curve's own times
    // either way (a value column carries them), so curves with gaps load back correctly.
    bool IdenticalXData() const { return m_identicalXData; }
    void setIdenticalXData(bool on) { m_identicalXData = on; }

    // True: a value axis is drawn only while one of its curves is visible, and its visible range
    // takes in every point of its visible curves: the range set by code (or by the user) is
    // widened, with a margin, wherever a point lies beyond it, as points come in and whenever a
    // range is set.
    bool AutoScaleVisibility() const { return m_autoScaleVisibility; }
    void setAutoScaleVisibility(bool on);

    // Primary language number of the widget's own texts (tooltips of its buttons): 7 German,
    // anything else English.
    int UserLanguage() const { return m_userLanguage; }
    void setUserLanguage(int primaryLanguage);

    // True: moving the mouse over the chart shows a ruler with the time and the values of the
    // visible curves there.
    bool RulerWindow() const { return m_rulerWindow; }
    void setRulerWindow(bool on);
    // What the ruler shows at time ms (milliseconds since the epoch): the time, then the value
    // of each visible curve that has a point at or before it. A curve shows no value after its
    // last point: nothing was recorded there.
    QStringList RulerText(int64_t ms, double days) const;

    // Colour around the chart area, and of the chart area itself.
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor& c);
    QColor TrendBackColor() const { return m_trendBackColor; }
    void setTrendBackColor(const QColor& c);

    // The row of curve buttons (each switches its curve on and off) and the follow-mode buttons;
    // off for printing. DockingScales is kept for the caller only: the value scales here always
    // sit at the chart's sides and cannot be undocked, so a chart without them would have no
    // scales at all.
    bool CurveButtons() const { return m_curveButtons; }
    void setCurveButtons(bool on);
    bool FollowModeButtons() const { return m_followModeButtons; }
    void setFollowModeButtons(bool on);
    bool DockingScales() const { return m_dockingScales; }
    void setDockingScales(bool on);

    // Two horizontal limit lines of curve c, on the curve's value axis, drawn while it is visible
    // (0, and not drawn, until set).
    double CurveAuxLine1(int c) const;
    void setCurveAuxLine1(int c, double value);
    double CurveAuxLine2(int c) const;
    void setCurveAuxLine2(int c, double value);

    // --- Value axes ------------------------------------------------------------------------

    // Title of value axis a; title of the time axis.
    QString AxisTitle(int a) const;
    void setAxisTitle(int a, const QString& title);
    QString TimeAxisTitle() const { return m_timeAxisTitle; }
    void setTimeAxisTitle(const QString& title);

    // The five scale values of axis a: the full range the axis may show (min, max), the smallest
    // step of its labels, and the range it shows now (visible min, visible max; the user may have
    // moved it, see ZoomAxis).
    double AxisRangeMin(int a) const;
    void setAxisRangeMin(int a, double v);
    double AxisRangeMax(int a) const;
    void setAxisRangeMax(int a, double v);
    double AxisStep(int a) const;
    void setAxisStep(int a, double v);
    double AxisVisibleMin(int a) const;
    void setAxisVisibleMin(int a, double v);
    double AxisVisibleMax(int a) const;
    void setAxisVisibleMax(int a, double v);

    // The value axis of curve c (curves 0 … 2 on axis 0, curve 3 on axis 1, curve 4 on axis 2 at
    // the start).
    int CurveAxis(int c) const;
    void setCurveAxis(int c, int a);

    // The user moves and zooms each value scale with the mouse: the wheel over a scale zooms it
    // around the value under the pointer, dragging the scale moves it, and a double click returns
    // it to the visible range last set by code. The visible range then is the range shown, and
    // printed. It stays within the axis's full range, widened where the range set by code lies
    // outside it, and spans at least the label step. Setting either end of the visible range by
    // code replaces the user's view of that axis.
    //
    // Zooms the visible range of axis a by factor (above 1 shows a wider range), keeping the
    // value about where it is on the scale.
    void ZoomAxis(int a, double factor, double about);
    // Moves the visible range of axis a by delta (positive: up to higher values), as far as the
    // limits allow.
    void MoveAxis(int a, double delta);
    // Returns axis a to the visible range last set by code.
    void ResetAxisView(int a);

    // Where value scale a lies in the widget, as high as the chart area (empty while not shown).
    QRect ValueScaleRect(int a) const;
    // The chart area (inside the scales) in the widget; one line of the chart's text stands free
    // above it.
    QRect PlotRect() const { return geometryFor(chartRect(), fontMetrics()).plot; }

    // Tooltip over the value scales, telling how to move and zoom them (none until set).
    QString ValueScaleTip() const { return m_valueScaleTip; }
    void setValueScaleTip(const QString& tip) { m_valueScaleTip = tip; }

    // The room to keep below and above values from lo to hi when a visible range is fitted to
    // them, so that no curve lies on the frame line: a twentieth of the span, or of the value
    // itself for a constant curve, and 1 for a curve of zeros.
    static double ValueMargin(double lo, double hi);

    // --- Time axis -------------------------------------------------------------------------

    // Start and end of the shown time window (day numbers).
    double WindowStart() const { return m_windowStart; }
    void setWindowStart(double t);
    double WindowEnd() const { return m_windowEnd; }
    void setWindowEnd(double t);

    // True: the time axis is labelled with date and time of day; False: with the day numbers.
    bool TimeAxisAsDate() const { return m_timeAxisAsDate; }
    void setTimeAxisAsDate(bool on);

    // How the window follows new points (FollowAll at the start).
    FollowMode Follow() const { return m_follow; }
    void setFollow(FollowMode mode);

    // The day number of that local moment (no range check beyond what QDate accepts; an invalid
    // date gives 0).
    static double TimeValue(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

    // --- Points ----------------------------------------------------------------------------

    // Time of the next point appended with AddPoint.
    double NextTime() const { return m_nextTime; }
    void setNextTime(double t) { m_nextTime = t; }

    // Appends the point (NextTime, value) to the recording's curve c, as the recording appends
    // (TrendRecording::append): a value NaN is a gap, a sample without a value, drawn as a break in
    // the curve and saved as such; a time earlier than the curve's last point is refused (error
    // 5), so the curve stays in time order. Then the chart takes the point in as RecordingGrew does.
    void AddPoint(int c, double value);

    // The recording drawn has new points (appended by its owner): the time window follows them
    // as the follow mode says, and with AutoScaleVisibility the value ranges take them in.
    void RecordingGrew();
    // Shows every point of the recording: the time window from its first to its last point, and
    // each value axis at the range set by code, taken in to every point of its visible curves. The
    // window follows new points from then on (FollowAll). The fit-all button does this.
    void ShowAll();

    // Curve c drawn or not. Set by code it does not emit CurveVisibleChanged.
    bool CurveVisible(int c) const;
    void setCurveVisible(int c, bool on);

    // Whether the user is offered curve c (its button); set together with CurveVisible.
    bool CurveEnabled(int c) const;
    void setCurveEnabled(int c, bool on);

    // Deletes all points of curve c.
    void ClearCurve(int c);

    // Number of points of curve c.
    int32_t PointCount(int c) const;

    // First and last time, lowest and highest value of curve c. A curve without points, or with
    // gaps only, leaves the four arguments as they are and returns False.
    bool CurveExtents(int c, double& x1, double& x2, double& y1, double& y2) const;

    // --- Trend files -----------------------------------------------------------------------

    // Reads on to the time column of curve c and returns its point count: 0 when the file holds
    // none (at its end, or the next column is of a later curve, which is left in the file). The
    // points come with the value columns; a value column met on the way replaces its curve's points.
    int32_t ReadTimeColumn(int c, QIODevice& file);

    // Reads value columns from the file position up to the one of curve c. Every column read
    // replaces the points of the curve whose number it carries; a column of a later curve is left
    // in the file for a later call. When the file holds no column of curve c (at its end, or the
    // next column is of a later curve), curve c is emptied. A read that fails changes no curve.
    void ReadValueColumn(int c, QIODevice& file);

    // Writes the time column of curve c, or the value column (with its times) of curve c.
    void WriteTimeColumn(int c, QIODevice& file) const;
    void WriteValueColumn(int c, QIODevice& file) const;

    // --- Drawing and printing ----------------------------------------------------------------

    // The view state handed out before printing and back after it (the follow mode).
    int DisplayState() const { return static_cast<int>(m_follow); }
    void setDisplayState(int state, bool redraw);

    // Draws the chart (without buttons) into rect of the painter's device, in its pixels.
    void DrawTo(QPainter& painter, const QRect& rect) const;

    // Draws the chart for a printout into rect: holds redrawing, switches buttons and docked scales
    // off, white background and chart area, draws, then always gives the chart area its colour
    // back, with its buttons, docked scales and background, hands back the view state and releases
    // LockUpdate, even when drawing fails. A painter that is not active gives error 482.
    void PrintTo(QPainter& painter, const QRect& rect);

    // Colour and name (caption of its button) of curve c.
    static QColor CurveColor(int c);
    static QString CurveName(int c);

signals:
    // The user switched curve c on or off with its button.
    void CurveVisibleChanged(int curve, bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct AxisState {
        QString title;
        double rangeMin = 0;
        double rangeMax = 100;
        double step = 1;
        double visibleMin = 0;  // the range shown
        double visibleMax = 100;
        double setMin = 0;  // the visible range last set by code
        double setMax = 100;
    };
    struct CurveState {
        int axis = 0;
        bool visible = true;
        bool enabled = true;
        double auxLine1 = 0;
        double auxLine2 = 0;
        bool auxLinesSet = false;
    };

    struct Geometry {
        QRect plot;               // the chart area
        std::vector<int> axes;    // value axes shown: the first on the left, the others on the right
        std::array<QColor, kAxisCount> axisColor;
        std::array<int, kAxisCount> strip{};  // width of each value scale
        std::array<int, kAxisCount> stripLeft{};  // its left edge
    };

    // Shows the range last set by code on axis a; the user's zoom on it is dropped.
    void showSetRange(int a);
    // With AutoScaleVisibility: widens the visible range of axis a where a point of its visible
    // curves lies beyond it. Returns whether it changed.
    bool takeInPoints(int a);
    // The lowest and highest value of the visible curves of axis a; false while they have none.
    bool valueExtents(int a, double& lo, double& hi) const;
    // The times of the first and last point of the recording; false while it holds none.
    bool timeExtents(int64_t& first, int64_t& last) const;

    // Where the user may move and zoom a value axis, and the smallest span.
    struct AxisLimits {
        double lo = 0;
        double hi = 0;
        double minSpan = 0;
        bool usable = false;
    };

    Geometry geometryFor(const QRect& rect, const QFontMetrics& fm) const;
    void drawCurve(QPainter& painter, int c, const QRect& plot, double w0, double span, double dpiScale) const;
    void drawRuler(QPainter& painter) const;
    AxisLimits limitsOf(int a) const;
    void showRange(int a, double lo, double hi);
    int axisAt(const QPoint& pos, QRect* plot = nullptr) const;
    void checkCurve(int c) const;
    void checkAxis(int a) const;
    void changed();
    void layoutButtons();
    void applyTexts();
    void followPoint(double t);
    QRect chartRect() const;

    trendchart::TrendSeries& series(int c) const;

    std::shared_ptr<trendchart::TrendRecording> m_recording;
    std::array<CurveState, kCurveCount> m_curves;
    std::array<AxisState, kAxisCount> m_axes;
    QString m_timeAxisTitle;
    double m_windowStart = 0;
    double m_windowEnd = 1.0 / 1440;
    double m_nextTime = 0;
    FollowMode m_follow = FollowAll;
    bool m_lockUpdate = false;
    bool m_identicalXData = false;
    bool m_autoScaleVisibility = false;
    bool m_rulerWindow = false;
    bool m_curveButtons = true;
    bool m_followModeButtons = true;
    bool m_dockingScales = true;
    bool m_timeAxisAsDate = false;
    int m_userLanguage = 9;
    QColor m_backColor = QColor(240, 240, 240);
    QColor m_trendBackColor = Qt::white;

    std::array<QToolButton*, kCurveCount> m_curveButtonWidgets{};
    QToolButton* m_scrollButton = nullptr;
    QToolButton* m_allButton = nullptr;
    int m_rulerX = -1;
    QString m_valueScaleTip;
    int m_dragAxis = -1;  // the value scale being dragged
    int m_dragY = 0;
    double m_dragMin = 0;
    QImage m_lastPicture;
    bool m_pictureStale = true;
    bool m_repaintQueued = false;  // a repaint request waits for the event loop
};
