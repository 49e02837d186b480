/*
 * A widget that draws the curves of a shared TrendRecording against a time window, each curve on
 * one of several value axes, with a toggle button per curve and two buttons for the follow modes.
 * Setters store a property and call changed(), which marks the cached picture stale and queues one
 * repaint; paintEvent redraws that picture through DrawTo only then, and lays the mouse ruler over
 * it on every paint. New points arrive through AddPoint or RecordingGrew, which move the window by
 * the follow mode and widen autoscaled axes. The user drags, wheels and double-clicks on value
 * scales to move, zoom or reset them within limits derived from the ranges set by code. PrintTo
 * draws the same chart onto another painter with print looks and restores the screen state
 * afterwards.
 */
#include "trend_chart/trendchart.h"

#include "platform/regionalforms.h"
#include "platform/vb.h"
#include "trend_chart/trend_chartlog.h"
#include "trend_chart/trendfile.h"
#include "trend_chart/trendrecording.h"
#include "trend_chart/trendseries.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using trendchart::TrendSeries;

namespace {

// Day numbers count days from day zero with the time of day as the fraction, so one day is this
// many milliseconds.
constexpr double kMsPerDay = 86'400'000.0;
// Largest absolute day number accepted as a time; millisecond counts then stay near 8.64e14 at
// most, far within int64 range.
constexpr double kMaxAbsDays = 10'000'000.0;
// Value axes beyond this are not moved or zoomed by the user.
constexpr double kMaxAxisValue = 1e30;
// Zoom factor of one step of the mouse wheel.
constexpr double kWheelZoom = 1.25;
// Day 0 of the day numbers (a function: TimeValue may run during other files' static set-up).
QDate dayZero()
{
    return QDate(1899, 12, 30);
}

// The millisecond of a day number; error 6 for a time no date can have.
int64_t msOf(double t)
{
    if (!std::isfinite(t) || std::fabs(t) > kMaxAbsDays)
        throw vb::VbError::standard(6);
    // Rounded to the nearest millisecond: 0.5 gives 43200000.
    return std::llround(t * kMsPerDay);
}

QDateTime dateTimeOf(int64_t ms)
{
    const int64_t perDay = static_cast<int64_t>(kMsPerDay);
    // Integer division truncates towards zero, so a negative ms leaves a negative remainder that
    // is moved into the previous day: -1 gives day -1 and rest 86399999, the last millisecond
    // before day zero.
    int64_t day = ms / perDay;
    int64_t rest = ms % perDay;
    if (rest < 0) {
        rest += perDay;
        --day;
    }
    return QDateTime(dayZero().addDays(day), QTime(0, 0).addMSecs(static_cast<int>(rest)));
}

// A tidy label step near raw: 1, 2 or 5 times a power of ten.
double niceStep(double raw)
{
    // Zero, negative, NaN and infinite input fall back to a step of 1.
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    // p is the power of ten at or below raw; raw 0.37 gives p 0.1, and the loop returns 0.5, the
    // first of 0.1, 0.2 and 0.5 not below raw.
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw)
            return m * p;
    return 10 * p;
}

// A tidy time step (ms) no smaller than raw.
int64_t niceTimeStep(double rawMs)
{
    // Steps from one second to a week, in ms; a raw step of 70000 ms becomes 120000.
    static const int64_t steps[] = {1000, 2000, 5000, 10000, 15000, 30000, 60000, 120000, 300000, 600000,
                                    900000, 1800000, 3600000, 7200000, 10800000, 21600000, 43200000,
                                    86400000, 172800000, 604800000};
    for (int64_t s : steps)
        if (s >= rawMs)
            return s;
    // Beyond a week the step is a tidy number of days: a raw step of 10.3 days gives
    // niceStep(10.3) = 20 days.
    return static_cast<int64_t>(niceStep(rawMs / kMsPerDay) * kMsPerDay);
}

// A number in the user's form (its decimal sign), without digit grouping.
QString localNumber(double v, char format, int precision)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, format, precision);
}

// A date in the user's numeric form with the year in four digits.
QString localDate(const QDate& date)
{
    return regional::shortDate(date);
}

// How many pixels thick a curve is drawn on a device of dpiScale times the screen's resolution.
int curveThickness(double dpiScale)
{
    // At screen resolution the curve is 1 pixel; above it 1.5 times the scale, rounded: scale 2
    // gives 3, scale 1.2 gives 2.
    return std::max(1, static_cast<int>(std::lround(dpiScale > 1 ? 1.5 * dpiScale : 1)));
}

// The rows kept free inside the frame at either end of a value range: a curve's half thickness
// beyond its row, the frame line's half width beyond the area's edge, and a clear band of three
// frame lines' width between them, so that a curve at either end of the range stands clearly
// inside the frame and never merges with it, on the screen and in print.
int edgeInset(double dpiScale)
{
    // At scale 1 this is 0 + 0 + 3 = 3 rows; at scale 3.125 it is 1 + 2 + 9 = 12.
    return static_cast<int>(std::floor(dpiScale / 2)) + (curveThickness(dpiScale) - 1) / 2
           + 3 * std::max(1, static_cast<int>(std::lround(dpiScale)));
}

// The row of value v on a value axis showing vmin to vmax in the chart area plot, drawn on a
// device of dpiScale times the screen's resolution. The frame lines lie on the area's top row and
// just below its bottom row; the range is mapped to the rows between them less edgeInset at
// either end.
double valueY(double v, double vmin, double vmax, const QRect& plot, double dpiScale)
{
    const int inset = edgeInset(dpiScale);
    // The two rows taken off are the frame lines; at least one row is kept so the mapping never
    // collapses or inverts on a tiny area.
    const double rows = std::max(1, plot.height() - 2 - 2 * inset);
    // With scale 1 and a 200-row area, inset 3 leaves 192 rows: vmin lands at bottom - 2.5 and
    // vmax 192 rows higher at top + 4.5; the 0.5 puts a value at a row's centre.
    return plot.bottom() - inset + 0.5 - (v - vmin) / (vmax - vmin) * rows;
}

QString valueText(double v, double step)
{
    // Enough decimals to tell labels one step apart, at most six: step 0.05 gives 2, step 0.2
    // gives 1, steps of 1 or more give none.
    const int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
    return localNumber(v, 'f', decimals);
}

// A fixed text in both languages the widget offers; applyTexts picks one of the two members.
struct OwnText {
    const char* english;
    const char* german;
};
const OwnText kScrollTip = {"Follow the newest point", "Dem neuesten Punkt folgen"};
const OwnText kAllTip = {"Show everything from the window start on", "Alles ab dem Fensteranfang zeigen"};
const OwnText kCurveTip = {"Show or hide the curve", "Kurve zeigen oder verbergen"};

} // namespace

Trend::Trend(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Trend1"));
    // The chart starts with an own empty recording, so it has one before setRecording supplies a
    // shared one.
    m_recording = std::make_shared<trendchart::TrendRecording>();
    // Tracking delivers moves without a pressed button, which the ruler and the scale cursor rely
    // on.
    setMouseTracking(true);
    // paintEvent covers the whole widget with the cached picture, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int c = 0; c < kCurveCount; ++c) {
        // Curves 0 to 2 share axis 0; each later curve c gets axis c - 2, so curve 4 gets axis 2.
        m_curves[c].axis = c < 3 ? 0 : c - 2;
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("curveButton_%1").arg(c));
        b->setText(CurveName(c));
        b->setCheckable(true);
        b->setChecked(true);
        QPalette colours = b->palette();
        colours.setColor(QPalette::ButtonText, CurveColor(c));
        b->setPalette(colours);
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
        // A click changes visibility and reports it; setCurveVisible called from code sets the
        // button's check but emits nothing.
        connect(b, &QToolButton::clicked, this, [this, c](bool on) {
            setCurveVisible(c, on);
            emit CurveVisibleChanged(c, on);
        });
        m_curveButtonWidgets[c] = b;
    }
    m_scrollButton = new QToolButton(this);
    m_scrollButton->setObjectName(QStringLiteral("followScrollButton"));
    m_scrollButton->setText(QStringLiteral("\u2192|"));
    m_scrollButton->setCheckable(true);
    connect(m_scrollButton, &QToolButton::clicked, this,
            [this](bool on) { setFollow(on ? FollowScroll : FollowOff); });
    m_allButton = new QToolButton(this);
    m_allButton->setObjectName(QStringLiteral("followAllButton"));
    m_allButton->setText(QStringLiteral("|\u2194|"));
    m_allButton->setCheckable(true);
    m_allButton->setChecked(true);
    // Clicking it, even when checked, refits the window to the whole recording; setFollow then
    // checks it again.
    connect(m_allButton, &QToolButton::clicked, this, [this] { ShowAll(); });
    // Both calls walk all buttons, so they come after every button exists.
    applyTexts();
    layoutButtons();
}

Trend::~Trend() = default;

void Trend::checkCurve(int c) const
{
    // Curve indexes run from 0 to kCurveCount - 1; any other throws the subscript error to the
    // caller.
    if (c < 0 || c >= kCurveCount)
        throw vb::VbError::standard(kErrSubscript);
}

void Trend::checkAxis(int a) const
{
    if (a < 0 || a >= kAxisCount)
        throw vb::VbError::standard(kErrSubscript);
}

void Trend::changed()
{
    // Marked stale even while locked, so the picture is redrawn once setLockUpdate(false) calls
    // changed again.
    m_pictureStale = true;
    // One repaint request per turn of the event loop, however many points came in meanwhile.
    if (m_lockUpdate || m_repaintQueued)
        return;
    m_repaintQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the check, so any change from here on queues a new repaint.
            m_repaintQueued = false;
            // A lock set after queueing still holds the repaint back.
            if (!m_lockUpdate)
                update();
        },
        Qt::QueuedConnection);
}

void Trend::setLockUpdate(bool on)
{
    m_lockUpdate = on;
    // Unlocking always requests a repaint, as changes made meanwhile only marked the picture
    // stale.
    if (!on)
        changed();
}

void Trend::setAutoScaleVisibility(bool on)
{
    m_autoScaleVisibility = on;
    changed();
}

void Trend::setUserLanguage(int primaryLanguage)
{
    m_userLanguage = primaryLanguage;
    applyTexts();
}

void Trend::applyTexts()
{
    // Primary language 7 selects the german member of each OwnText, every other value the english
    // one.
    const bool german = m_userLanguage == 7;
    auto text = [german](const OwnText& t) { return QString::fromUtf8(german ? t.german : t.english); };
    m_scrollButton->setToolTip(text(kScrollTip));
    m_allButton->setToolTip(text(kAllTip));
    for (QToolButton* b : m_curveButtonWidgets)
        b->setToolTip(text(kCurveTip));
}

void Trend::setRulerWindow(bool on)
{
    m_rulerWindow = on;
    // Turning the ruler off forgets its column, so paintEvent stops drawing it.
    if (!on)
        m_rulerX = -1;
    // update rather than changed: the cached picture holds no ruler, only the overlay changes.
    update();
}

void Trend::setBackColor(const QColor& c)
{
    m_backColor = c;
    changed();
}

void Trend::setTrendBackColor(const QColor& c)
{
    m_trendBackColor = c;
    changed();
}

void Trend::setCurveButtons(bool on)
{
    m_curveButtons = on;
    layoutButtons();
    changed();
}

void Trend::setFollowModeButtons(bool on)
{
    m_followModeButtons = on;
    layoutButtons();
    changed();
}

void Trend::setDockingScales(bool on)
{
    m_dockingScales = on;
    changed();
}

double Trend::CurveAuxLine1(int c) const
{
    checkCurve(c);
    return m_curves[c].auxLine1;
}

void Trend::setCurveAuxLine1(int c, double value)
{
    checkCurve(c);
    m_curves[c].auxLine1 = value;
    // Setting either line marks the curve's lines as set; DrawTo draws none of them before that,
    // and afterwards each of the two that is finite.
    m_curves[c].auxLinesSet = true;
    changed();
}

double Trend::CurveAuxLine2(int c) const
{
    checkCurve(c);
    return m_curves[c].auxLine2;
}

void Trend::setCurveAuxLine2(int c, double value)
{
    checkCurve(c);
    m_curves[c].auxLine2 = value;
    m_curves[c].auxLinesSet = true;
    changed();
}

QString Trend::AxisTitle(int a) const
{
    checkAxis(a);
    return m_axes[a].title;
}

void Trend::setAxisTitle(int a, const QString& title)
{
    checkAxis(a);
    m_axes[a].title = title;
    changed();
}

void Trend::setTimeAxisTitle(const QString& title)
{
    m_timeAxisTitle = title;
    changed();
}

// Expands to a getter and a setter for one AxisState field; the setter checks the index and asks
// for a repaint but leaves the visible range alone.
#define TREND_AXIS_VALUE(Getter, Setter, member)                                                                       \
    double Trend::Getter(int a) const                                                                                  \
    {                                                                                                                  \
        checkAxis(a);                                                                                                  \
        return m_axes[a].member;                                                                                       \
    }                                                                                                                  \
    void Trend::Setter(int a, double v)                                                                                \
    {                                                                                                                  \
        checkAxis(a);                                                                                                  \
        m_axes[a].member = v;                                                                                          \
        changed();                                                                                                     \
    }
TREND_AXIS_VALUE(AxisRangeMin, setAxisRangeMin, rangeMin)
TREND_AXIS_VALUE(AxisRangeMax, setAxisRangeMax, rangeMax)
TREND_AXIS_VALUE(AxisStep, setAxisStep, step)
#undef TREND_AXIS_VALUE

double Trend::AxisVisibleMin(int a) const
{
    checkAxis(a);
    return m_axes[a].visibleMin;
}

double Trend::AxisVisibleMax(int a) const
{
    checkAxis(a);
    return m_axes[a].visibleMax;
}

void Trend::setAxisVisibleMin(int a, double v)
{
    checkAxis(a);
    // Stored as the range set by code and shown at once.
    m_axes[a].setMin = v;
    showSetRange(a);
}

void Trend::setAxisVisibleMax(int a, double v)
{
    checkAxis(a);
    m_axes[a].setMax = v;
    showSetRange(a);
}

void Trend::showSetRange(int a)
{
    AxisState& ax = m_axes[a];
    ax.visibleMin = ax.setMin;
    ax.visibleMax = ax.setMax;
    m_dragAxis = -1;  // a drag under way no longer moves from where it started
    // Applied after the set range, so with autoscaling on the shown range never cuts off points of
    // visible curves on this axis.
    takeInPoints(a);
    changed();
}

bool Trend::valueExtents(int a, double& lo, double& hi) const
{
    bool any = false;
    for (int c = 0; c < kCurveCount; ++c) {
        const TrendSeries& s = series(c);
        // Only visible curves on this axis count; hidden ones may lie outside the view.
        if (m_curves[c].axis != a || !m_curves[c].visible || s.empty())
            continue;
        const trendchart::MinMax m = s.minMax(0, s.size());
        if (!(m.min <= m.max))
            continue;  // gaps only
        // The first counted curve sets lo and hi outright, the later ones widen them.
        lo = any ? std::min(lo, double(m.min)) : double(m.min);
        hi = any ? std::max(hi, double(m.max)) : double(m.max);
        any = true;
    }
    return any;
}

bool Trend::takeInPoints(int a)
{
    AxisState& ax = m_axes[a];
    double lo = 0;
    double hi = 0;
    // Nothing to do with autoscaling off, with no points on the axis, or with a shown range that
    // is not finite and rising.
    if (!m_autoScaleVisibility || !valueExtents(a, lo, hi) || !std::isfinite(ax.visibleMin)
        || !std::isfinite(ax.visibleMax) || !(ax.visibleMax > ax.visibleMin))
        return false;
    // Points already inside: the range stays exactly as it is and is never narrowed.
    if (lo >= ax.visibleMin && hi <= ax.visibleMax)
        return false;
    // Widened with a margin beyond the points, so that the next ones of a rising curve fit too.
    const double newLo = std::min(ax.visibleMin, lo);
    const double newHi = std::max(ax.visibleMax, hi);
    // Shown range 0..10 and points -2..8 give a margin of (10 - -2) / 20 = 0.6, so the range
    // becomes -2.6..10; the top stays, as the points fit under it.
    const double margin = ValueMargin(newLo, newHi);
    if (lo < ax.visibleMin)
        ax.visibleMin = lo - margin;
    if (hi > ax.visibleMax)
        ax.visibleMax = hi + margin;
    return true;
}

bool Trend::timeExtents(int64_t& first, int64_t& last) const
{
    bool any = false;
    for (int c = 0; c < kCurveCount; ++c) {
        const TrendSeries& s = series(c);
        // Unlike valueExtents, every curve counts here, hidden or not.
        if (s.empty())
            continue;
        first = any ? std::min(first, s.firstMs()) : s.firstMs();
        last = any ? std::max(last, s.lastMs()) : s.lastMs();
        any = true;
    }
    return any;
}

void Trend::RecordingGrew()
{
    int64_t first = 0;
    int64_t last = 0;
    // The newest time of any curve, as a day number, moves the window by the follow mode.
    if (timeExtents(first, last))
        followPoint(static_cast<double>(last) / kMsPerDay);
    // Each axis then widens to take in the new points where autoscaling allows.
    for (int a = 0; a < kAxisCount; ++a)
        takeInPoints(a);
    changed();
}

void Trend::ShowAll()
{
    int64_t first = 0;
    int64_t last = 0;
    if (timeExtents(first, last)) {
        m_windowStart = static_cast<double>(first) / kMsPerDay;
        // A recording of one point is shown in a window of a minute.
        m_windowEnd = last > first ? static_cast<double>(last) / kMsPerDay : m_windowStart + 1.0 / 1440;
    }
    // Each axis also goes back to its set range, widened to its points where autoscaling allows.
    for (int a = 0; a < kAxisCount; ++a)
        showSetRange(a);
    // FollowAll keeps the window's start and stretches its end to every newer point.
    setFollow(FollowAll);
}

Trend::AxisLimits Trend::limitsOf(int a) const
{
    const AxisState& ax = m_axes[a];
    const auto usable = [](double v) { return std::isfinite(v) && std::fabs(v) < kMaxAxisValue; };
    AxisLimits l;
    // Without a sound range set by code there is nothing to go back to: the axis stays as it is.
    if (!usable(ax.setMin) || !usable(ax.setMax) || !(ax.setMax > ax.setMin))
        return l;
    l.lo = ax.setMin;
    l.hi = ax.setMax;
    // A sound rangeMin..rangeMax widens the limits: set range 0..100 with range -50..150 gives
    // limits -50..150.
    if (usable(ax.rangeMin) && usable(ax.rangeMax) && ax.rangeMax > ax.rangeMin) {
        l.lo = std::min(l.lo, ax.rangeMin);
        l.hi = std::max(l.hi, ax.rangeMax);
    }
    const double span = l.hi - l.lo;
    // The smallest span a zoom may reach: the step when it is positive, else a thousandth of the
    // limits; limits -50..150 without a step give 0.2.
    l.minSpan = usable(ax.step) && ax.step > 0 ? ax.step : span / 1000;
    // Never more than the whole span and never less than a billionth of it.
    l.minSpan = std::clamp(l.minSpan, span * 1e-9, span);
    l.usable = true;
    return l;
}

// Shows lo … hi on axis a, moved inside the limits where it reaches out of them.
void Trend::showRange(int a, double lo, double hi)
{
    const AxisLimits l = limitsOf(a);
    const double span = hi - lo;
    // A span as wide as the limits or wider, or a NaN span, shows the limits themselves; otherwise
    // the span is kept and shifted inside, so limits 0..100 and a request of 90..130 give 60..100.
    if (!(span < l.hi - l.lo)) {
        lo = l.lo;
        hi = l.hi;
    } else if (lo < l.lo) {
        lo = l.lo;
        hi = l.lo + span;
    } else if (hi > l.hi) {
        hi = l.hi;
        lo = l.hi - span;
    }
    AxisState& ax = m_axes[a];
    // No change, no repaint.
    if (lo == ax.visibleMin && hi == ax.visibleMax)
        return;
    ax.visibleMin = lo;
    ax.visibleMax = hi;
    changed();
}

void Trend::ZoomAxis(int a, double factor, double about)
{
    checkAxis(a);
    const AxisLimits l = limitsOf(a);
    const AxisState& ax = m_axes[a];
    const double span = ax.visibleMax - ax.visibleMin;
    // Nothing happens without usable limits, with a non-positive or non-finite factor or point, or
    // without a finite rising shown range.
    if (!l.usable || !(factor > 0) || !std::isfinite(factor) || !std::isfinite(about) || !(span > 0)
        || !std::isfinite(span))
        return;
    double wanted = span * factor;
    // Zooming in stops at the smallest span but never widens a range already narrower; zooming out
    // stops at the limits' span but never narrows a range already wider.
    if (factor < 1)
        wanted = std::max(wanted, std::min(l.minSpan, span));
    else
        wanted = std::min(wanted, std::max(l.hi - l.lo, span));
    // The value about keeps its place on the scale.
    const double at = std::clamp((about - ax.visibleMin) / span, 0.0, 1.0);
    // Range 0..10, factor 0.8 and about 2.5 give at 0.25, wanted 8 and lo 0.5, so the range
    // becomes 0.5..8.5 and 2.5 stays a quarter of the way up.
    const double lo = ax.visibleMin + at * span - at * wanted;
    showRange(a, lo, lo + wanted);
}

void Trend::MoveAxis(int a, double delta)
{
    checkAxis(a);
    const AxisState& ax = m_axes[a];
    const double span = ax.visibleMax - ax.visibleMin;
    if (!limitsOf(a).usable || !std::isfinite(delta) || !(span > 0) || !std::isfinite(span))
        return;
    // showRange keeps the span and stops the move at the limits.
    showRange(a, ax.visibleMin + delta, ax.visibleMax + delta);
}

void Trend::ResetAxisView(int a)
{
    checkAxis(a);
    showSetRange(a);
}

double Trend::ValueMargin(double lo, double hi)
{
    // Reversed or non-finite input gets no margin.
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo)
        return 0;
    // Scaled to the range's width, or to a single value's size: lo = hi = 5 gives 0.25, lo = hi =
    // 0 gives 1.
    const double base = hi > lo ? hi - lo : std::fabs(hi);
    return base > 0 ? base / 20 : 1;
}

int Trend::CurveAxis(int c) const
{
    checkCurve(c);
    return m_curves[c].axis;
}

void Trend::setCurveAxis(int c, int a)
{
    checkCurve(c);
    checkAxis(a);
    // Only the assignment changes; the axis's shown range is not widened to the curve's points
    // here.
    m_curves[c].axis = a;
    changed();
}

void Trend::setWindowStart(double t)
{
    m_windowStart = t;
    changed();
}

void Trend::setWindowEnd(double t)
{
    m_windowEnd = t;
    changed();
}

void Trend::setTimeAxisAsDate(bool on)
{
    m_timeAxisAsDate = on;
    changed();
}

void Trend::setFollow(FollowMode mode)
{
    m_follow = mode;
    m_scrollButton->setChecked(mode == FollowScroll);
    m_allButton->setChecked(mode == FollowAll);
    changed();
}

double Trend::TimeValue(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    const QDate date(year, month, day);
    // An impossible date gives 0, which is day zero itself.
    if (!date.isValid())
        return 0;
    // 6:00:00.000 adds 0.25 of a day; the time fields are not range-checked, so 25 hours run into
    // the next day.
    const double seconds = hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0;
    return static_cast<double>(dayZero().daysTo(date)) + seconds / 86400.0;
}

void Trend::AddPoint(int c, double value)
{
    checkCurve(c);
    // The point gets the time in m_nextTime, in ms; msOf throws for an out-of-range time before
    // anything is stored.
    m_recording->append(c, msOf(m_nextTime), value);
    RecordingGrew();
}

TrendSeries& Trend::series(int c) const
{
    return m_recording->curve(c);
}

void Trend::setRecording(std::shared_ptr<trendchart::TrendRecording> recording)
{
    // Null or the current recording changes nothing.
    if (!recording || recording == m_recording)
        return;
    m_recording = std::move(recording);
    // Window and axes stay as they are; only a repaint is asked for.
    changed();
}

void Trend::followPoint(double t)
{
    // Only a point beyond the window's end moves it, and FollowOff never moves it.
    if (t <= m_windowEnd)
        return;
    if (m_follow == FollowScroll) {
        // Scrolling keeps the width: window 0..1 and a point at 1.2 give 0.2..1.2.
        m_windowStart += t - m_windowEnd;
        m_windowEnd = t;
    } else if (m_follow == FollowAll) {
        m_windowEnd = t;
    }
}

bool Trend::CurveVisible(int c) const
{
    checkCurve(c);
    return m_curves[c].visible;
}

void Trend::setCurveVisible(int c, bool on)
{
    checkCurve(c);
    m_curves[c].visible = on;
    // setChecked emits no clicked signal, so this does not loop back through the button's handler.
    m_curveButtonWidgets[c]->setChecked(on);
    changed();
}

bool Trend::CurveEnabled(int c) const
{
    checkCurve(c);
    return m_curves[c].enabled;
}

void Trend::setCurveEnabled(int c, bool on)
{
    checkCurve(c);
    m_curves[c].enabled = on;
    // A disabled curve only loses its button and is still drawn while visible; no repaint is asked
    // for.
    layoutButtons();
}

void Trend::ClearCurve(int c)
{
    checkCurve(c);
    series(c).clear();
    changed();
}

int32_t Trend::PointCount(int c) const
{
    checkCurve(c);
    return static_cast<int32_t>(series(c).size());
}

bool Trend::CurveExtents(int c, double& x1, double& x2, double& y1, double& y2) const
{
    checkCurve(c);
    const TrendSeries& s = series(c);
    if (s.empty())
        return false;
    const trendchart::MinMax m = s.minMax(0, s.size());
    if (!(m.min <= m.max))
        return false;  // gaps only
    // First and last times as day numbers.
    x1 = static_cast<double>(s.firstMs()) / kMsPerDay;
    x2 = static_cast<double>(s.lastMs()) / kMsPerDay;
    y1 = m.min;
    y2 = m.max;
    return true;
}

int32_t Trend::ReadTimeColumn(int c, QIODevice& file)
{
    checkCurve(c);
    const uint32_t n = trendchart::readTimeColumn(file, c, m_recording->curveSet());
    // Reading bypasses RecordingGrew, so window and axes stay as they were.
    changed();
    return static_cast<int32_t>(n);
}

void Trend::ReadValueColumn(int c, QIODevice& file)
{
    checkCurve(c);
    trendchart::readValueColumn(file, c, m_recording->curveSet());
    // Here too the window and axes are left alone.
    changed();
}

void Trend::WriteTimeColumn(int c, QIODevice& file) const
{
    checkCurve(c);
    trendchart::writeTimeColumn(file, c, series(c));
}

void Trend::WriteValueColumn(int c, QIODevice& file) const
{
    checkCurve(c);
    trendchart::writeValueColumn(file, c, series(c));
}

void Trend::setDisplayState(int state, bool redraw)
{
    // Only values from FollowOff to FollowAll change the mode; others are ignored.
    if (state >= FollowOff && state <= FollowAll)
        setFollow(static_cast<FollowMode>(state));
    if (redraw)
        changed();
}

void Trend::PrintTo(QPainter& painter, const QRect& rect)
{
    // Every setting PrintTo switches is saved first, for the guard below.
    const int state = DisplayState();
    const QColor trendBack = m_trendBackColor;
    const QColor back = m_backColor;
    const bool curveButtons = m_curveButtons;
    const bool followButtons = m_followModeButtons;
    const bool docking = m_dockingScales;
    // Whatever happens while drawing, the screen chart gets its looks, view state and redrawing
    // back: a chart left without its buttons would move its area up under the page's legend.
    const auto restore = qScopeGuard([=, this] {
        m_trendBackColor = trendBack;
        setBackColor(back);
        setDockingScales(docking);
        setFollowModeButtons(followButtons);
        setCurveButtons(curveButtons);
        setDisplayState(state, true);
        setLockUpdate(false);
    });
    // Locked first, so the changes below only mark the picture stale and the screen never shows
    // the print looks.
    setLockUpdate(true);
    setCurveButtons(false);
    setFollowModeButtons(false);
    setDockingScales(false);
    setBackColor(Qt::white);
    m_trendBackColor = Qt::white;
    // The check comes after the switch, so the guard restores the screen settings even when this
    // throws.
    if (!painter.isActive())
        throw vb::VbError(kErrPrinter, QStringLiteral("The printer cannot be drawn on"));
    // DrawTo uses the given rectangle as it stands, with the painter's font metrics and
    // resolution.
    DrawTo(painter, rect);
}

QColor Trend::CurveColor(int c)
{
    static const QColor colors[kCurveCount] = {QColor(200, 30, 30), QColor(30, 130, 30), QColor(30, 60, 200),
                                               QColor(150, 90, 20), QColor(160, 30, 160)};
    // Indexes outside the curves get black.
    return c >= 0 && c < kCurveCount ? colors[c] : QColor(Qt::black);
}

QString Trend::CurveName(int c)
{
    static const char* names[kCurveCount] = {"I1", "I2", "I3", "IN", "Ig"};
    return c >= 0 && c < kCurveCount ? QString::fromLatin1(names[c]) : QString();
}

// --- Layout and drawing ----------------------------------------------------------------------

void Trend::layoutButtons()
{
    // Curve buttons run left to right from x 4, 2 pixels apart; hidden or disabled ones take no
    // room.
    int x = 4;
    const int h = fontMetrics().height() + 8;
    for (int c = 0; c < kCurveCount; ++c) {
        QToolButton* b = m_curveButtonWidgets[c];
        const bool shown = m_curveButtons && m_curves[c].enabled;
        b->setVisible(shown);
        if (shown) {
            // At least 36 pixels wide, 2 pixels below the top, as tall as a text line plus 8.
            b->setGeometry(x, 2, std::max(36, b->sizeHint().width()), h);
            x += b->width() + 2;
        }
    }
    int right = width() - 4;
    // Placed from the right edge inwards, the all button rightmost and the scroll button left of
    // it; both get geometry even while hidden.
    for (QToolButton* b : {m_allButton, m_scrollButton}) {
        b->setVisible(m_followModeButtons);
        const int w = std::max(36, b->sizeHint().width());
        right -= w;
        b->setGeometry(right, 2, w, h);
        right -= 2;
    }
}

QRect Trend::chartRect() const
{
    const bool bar = m_curveButtons || m_followModeButtons;
    // The bar reserves a line plus 12 pixels: the buttons' line plus 8, and 2 pixels above and
    // below them.
    const int top = bar ? fontMetrics().height() + 12 : 0;
    return QRect(0, top, width(), std::max(0, height() - top));
}

void Trend::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The right-aligned buttons must follow the new width.
    layoutButtons();
}

void Trend::paintEvent(QPaintEvent*)
{
    // The chart is drawn anew only after a change; the ruler moves over the last picture.
    const bool resized = m_lastPicture.size() != size();
    // A size change redraws even while locked, since the old picture no longer fits the widget.
    if ((m_pictureStale && !m_lockUpdate) || resized) {
        m_pictureStale = false;
        // A new image only on resize; otherwise the old one is refilled and reused.
        if (resized)
            m_lastPicture = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_lastPicture.fill(m_backColor);
        QPainter p(&m_lastPicture);
        p.setFont(font());
        try {
            DrawTo(p, chartRect());
        } catch (const std::exception& e) {
            // A paint event has no caller to hand the error to.
            qCWarning(lcTrendChart) << "drawing the trend chart failed:" << e.what();
        }
    }
    // The picture is painted even while locked, so the last chart stays on screen.
    QPainter p(this);
    p.drawImage(0, 0, m_lastPicture);
    // The ruler is drawn on every paint from m_rulerX, never into the cached picture.
    if (m_rulerWindow && m_rulerX >= 0 && !m_lockUpdate)
        drawRuler(p);
}

int Trend::axisAt(const QPoint& pos, QRect* plotOut) const
{
    const QFontMetrics fm = fontMetrics();
    // The layout is recomputed from the widget's font as DrawTo does on the screen, so hits match
    // the drawn scales.
    const Geometry g = geometryFor(chartRect(), fm);
    if (plotOut)
        *plotOut = g.plot;
    // An area too small to draw has no scales to hit, with the same 8-pixel bound as DrawTo.
    if (g.plot.width() < 8 || g.plot.height() < 8)
        return -1;
    // The labels at the ends stand out half a line over the chart area.
    const int slack = fm.height() / 2;
    if (pos.y() < g.plot.top() - slack || pos.y() > g.plot.bottom() + slack)
        return -1;
    // Each shown axis owns the columns of its strip, left edge included, right edge excluded.
    for (int a : g.axes)
        if (pos.x() >= g.stripLeft[a] && pos.x() < g.stripLeft[a] + g.strip[a])
            return a;
    return -1;
}

QRect Trend::ValueScaleRect(int a) const
{
    checkAxis(a);
    const Geometry g = geometryFor(chartRect(), fontMetrics());
    // An axis not shown, or an area too small to draw, gets an empty rectangle.
    if (std::find(g.axes.begin(), g.axes.end(), a) == g.axes.end() || g.plot.width() < 8 || g.plot.height() < 8)
        return {};
    return QRect(g.stripLeft[a], g.plot.top(), g.strip[a], g.plot.height());
}

bool Trend::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int a = axisAt(help->pos());
        // Over a scale with a tip set, the tip shows for ten seconds and hides once the pointer
        // leaves that scale's rectangle.
        if (a >= 0 && !m_valueScaleTip.isEmpty()) {
            // As a paragraph, so a long tip wraps instead of reaching far beyond the chart.
            const QString paragraph = QStringLiteral("<p>%1</p>").arg(m_valueScaleTip.toHtmlEscaped());
            QToolTip::showText(help->globalPos(), paragraph, this, ValueScaleRect(a), 10000);
        } else {
            // Elsewhere any tip is hidden and the event marked ignored, though returning true
            // still ends its handling here.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void Trend::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_dragAxis >= 0 && (event->buttons() & Qt::LeftButton)) {
        // The scale follows the pointer: dragging it down brings higher values into view.
        QRect plot;
        axisAt(pos, &plot);
        const AxisState& ax = m_axes[m_dragAxis];
        const double span = ax.visibleMax - ax.visibleMin;
        if (plot.height() > 0)
            MoveAxis(m_dragAxis, m_dragMin + (pos.y() - m_dragY) * span / plot.height() - ax.visibleMin);
    } else {
        // Without a held left button any drag ends.
        m_dragAxis = -1;
        const bool overScale = axisAt(pos) >= 0;
        // WA_SetCursor tells whether the widget has its own cursor, so the cursor changes only
        // when the pointer crosses a scale's edge.
        if (overScale != testAttribute(Qt::WA_SetCursor)) {
            if (overScale)
                setCursor(Qt::SizeVerCursor);
            else
                unsetCursor();
        }
    }
    if (m_rulerWindow) {
        // The ruler follows the pointer even during a drag; update alone repaints the overlay.
        m_rulerX = pos.x();
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void Trend::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Only a left press on a scale starts a drag; every other press goes to QWidget.
    const int a = event->button() == Qt::LeftButton ? axisAt(pos) : -1;
    if (a < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragAxis = a;
    m_dragY = pos.y();
    // The shown minimum at the press; each move is computed from it.
    m_dragMin = m_axes[a].visibleMin;
    event->accept();
}

void Trend::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragAxis = -1;
    QWidget::mouseReleaseEvent(event);
}

void Trend::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int a = event->button() == Qt::LeftButton ? axisAt(event->position().toPoint()) : -1;
    if (a < 0) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Ends any drag before the range jumps back to its set values.
    m_dragAxis = -1;
    ResetAxisView(a);
    event->accept();
}

void Trend::wheelEvent(QWheelEvent* event)
{
    QRect plot;
    const QPoint pos = event->position().toPoint();
    const int a = axisAt(pos, &plot);
    const int delta = event->angleDelta().y();
    // A purely sideways turn has no upright delta and is passed on.
    if (a < 0 || delta == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    // Turning the wheel away from the user zooms in, towards the user out; the value under the
    // pointer keeps its place.
    const AxisState& ax = m_axes[a];
    const double span = ax.visibleMax - ax.visibleMin;
    // The value under the pointer, read linearly from the area's rows.
    const double about = ax.visibleMin + (plot.bottom() + 0.5 - pos.y()) / plot.height() * span;
    // One notch of 120 away from the user multiplies the span by 1 / 1.25 = 0.8, one towards the
    // user by 1.25; part notches give part powers.
    ZoomAxis(a, std::pow(kWheelZoom, -delta / 120.0), about);
    event->accept();
}

void Trend::leaveEvent(QEvent* event)
{
    // The pointer left, so the ruler vanishes.
    m_rulerX = -1;
    update();
    QWidget::leaveEvent(event);
}

Trend::Geometry Trend::geometryFor(const QRect& rect, const QFontMetrics& fm) const
{
    Geometry g;
    for (int a = 0; a < kAxisCount; ++a) {
        // With autoscaling of visibility off every axis is shown; with it on only axes carrying a
        // visible curve.
        bool used = !m_autoScaleVisibility;
        int curves = 0;
        int only = -1;
        for (int c = 0; c < kCurveCount; ++c) {
            if (m_curves[c].axis != a)
                continue;
            ++curves;
            only = c;
            used = used || m_curves[c].visible;
        }
        // A scale takes its curve's colour when exactly one curve is assigned to it, else black,
        // also when none is.
        g.axisColor[a] = curves == 1 ? CurveColor(only) : QColor(Qt::black);
        if (used)
            g.axes.push_back(a);
    }
    // Each scale is as wide as its longest label plus its title.
    int leftWidth = 0;
    int rightWidth = 0;
    for (std::size_t i = 0; i < g.axes.size(); ++i) {
        const AxisState& ax = m_axes[g.axes[i]];
        // This step serves only to measure labels; DrawTo picks its own step from the line height.
        const double step = niceStep((ax.visibleMax - ax.visibleMin) / 5);
        int labels = fm.horizontalAdvance(QStringLiteral("000"));
        // At least three digits wide; non-finite ends or ends of 1e15 and beyond are not measured.
        if (std::isfinite(ax.visibleMin) && std::isfinite(ax.visibleMax) && std::fabs(ax.visibleMin) < 1e15
            && std::fabs(ax.visibleMax) < 1e15)
            labels = std::max({labels, fm.horizontalAdvance(valueText(ax.visibleMin, step)),
                               fm.horizontalAdvance(valueText(ax.visibleMax, step))});
        // Labels plus a text line for the rotated title and half a line of space.
        const int width = labels + fm.height() + fm.height() / 2;
        g.strip[g.axes[i]] = width;
        (i == 0 ? leftWidth : rightWidth) += width;
    }
    const int pad = fm.height() / 2;
    // Time labels take one line, or two (time and date) in date mode, plus one line for the title.
    const int bottomLines = m_timeAxisAsDate ? 3 : 2;
    const int left = rect.left() + pad + leftWidth;
    // At least half a clock label's width on the right, so a label centred on the right edge fits.
    const int right = rect.right() - pad - std::max(rightWidth, fm.horizontalAdvance(QStringLiteral("00:00:00")) / 2);
    const int top = rect.top() + fm.height();
    const int bottom = rect.bottom() - pad - bottomLines * fm.height();
    g.plot = QRect(QPoint(left, top), QPoint(right, bottom));
    // The first scale left of the chart area, the others one after the other on its right.
    int nextRight = g.plot.right();
    for (std::size_t i = 0; i < g.axes.size(); ++i) {
        const int a = g.axes[i];
        if (i == 0) {
            // The left strip ends at the area's left edge; right strips start at its right edge
            // and follow each other.
            g.stripLeft[a] = g.plot.left() - g.strip[a];
        } else {
            g.stripLeft[a] = nextRight;
            nextRight += g.strip[a];
        }
    }
    return g;
}

void Trend::DrawTo(QPainter& painter, const QRect& rect) const
{
    painter.save();
    // The guard restores the painter's state on every return, including the early one and any
    // throw.
    const auto restorePainter = qScopeGuard([&painter] { painter.restore(); });
    painter.fillRect(rect, m_backColor);
    const QFontMetrics fm = painter.fontMetrics();
    const Geometry g = geometryFor(rect, fm);
    const QRect& plot = g.plot;
    // Too small to draw: only the background is filled.
    if (plot.width() < 8 || plot.height() < 8)
        return;
    // Resolution relative to 96 dpi, never below 1: a 300 dpi device gives 3.125, a 96 dpi screen
    // 1.
    const double dpiScale = std::max(1.0, painter.device()->logicalDpiY() / 96.0);
    painter.fillRect(plot, m_trendBackColor);

    QPen gridPen(QColor(215, 215, 215));
    gridPen.setWidthF(dpiScale);
    QPen textPen(Qt::black);
    textPen.setWidthF(dpiScale);

    // Time axis: labels at tidy steps, a grid line at each.
    const double w0 = std::isfinite(m_windowStart) ? m_windowStart * kMsPerDay : 0;
    const double w1 = std::isfinite(m_windowEnd) ? m_windowEnd * kMsPerDay : 0;
    const double span = w1 - w0;
    const bool timeOk = span > 0 && std::fabs(w0) < kMaxAbsDays * kMsPerDay && std::fabs(w1) < kMaxAbsDays * kMsPerDay;
    const double pxPerMs = timeOk ? plot.width() / span : 0;
    if (timeOk) {
        const double labelPx = fm.horizontalAdvance(localDate(QDate(2028, 12, 28))) + fm.height();
        // A label needs at least the width of one formatted date plus a line of space; divided by
        // pixels per ms this is the smallest step.
        const double rawStep = labelPx / pxPerMs;
        // In date mode the step is a tidy clock step, otherwise a tidy number of days.
        const double stepMs = m_timeAxisAsDate ? static_cast<double>(niceTimeStep(rawStep))
                                               : niceStep(rawStep / kMsPerDay) * kMsPerDay;
        // Day-number labels get as many decimals as the step needs, 0 to 8: a step of 0.05 days
        // gives 2.
        const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(stepMs / kMsPerDay))), 0, 8);
        // The first label sits at the first multiple of the step at or after the window start; at
        // most 1000 labels follow.
        const double first = std::ceil(w0 / stepMs) * stepMs;
        for (int n = 0; n < 1000 && first + n * stepMs <= w1; ++n) {
            const double t = first + n * stepMs;
            const int x = plot.left() + static_cast<int>(std::lround((t - w0) * pxPerMs));
            painter.setPen(gridPen);
            painter.drawLine(x, plot.top(), x, plot.bottom());
            painter.setPen(textPen);
            QStringList lines;
            if (m_timeAxisAsDate) {
                const QDateTime dt = dateTimeOf(std::llround(t));
                // Minutes suffice once the step is a minute or more.
                lines << dt.time().toString(stepMs >= 60000 ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss"))
                      << localDate(dt.date());
            } else {
                lines << localNumber(t / kMsPerDay, 'f', decimals);
            }
            for (int i = 0; i < lines.size(); ++i) {
                const int w = fm.horizontalAdvance(lines[i]);
                // Each label centred under its grid line, one text line per row below the area.
                painter.drawText(x - w / 2, plot.bottom() + fm.height() * (i + 1), lines[i]);
            }
        }
    }
    painter.setPen(textPen);
    if (!m_timeAxisTitle.isEmpty())
        painter.drawText(QRect(plot.left(), rect.bottom() - fm.height() - fm.height() / 4, plot.width(), fm.height()),
                         Qt::AlignCenter, m_timeAxisTitle);

    // Value axes: the first shown on the left with the grid, the others on the right.
    for (std::size_t i = 0; i < g.axes.size(); ++i) {
        const int a = g.axes[i];
        const int strip = g.strip[a];
        const AxisState& ax = m_axes[a];
        const double vmin = ax.visibleMin;
        const double vmax = ax.visibleMax;
        const bool onLeft = i == 0;
        const int stripLeft = g.stripLeft[a];
        QPen axisPen(g.axisColor[a]);
        axisPen.setWidthF(dpiScale);
        if (std::isfinite(vmin) && std::isfinite(vmax) && vmax > vmin) {
            // A label at most every two text lines: 200 rows, a span of 10 and a 15-pixel line
            // give niceStep(1.5) = 2.
            double step = niceStep((vmax - vmin) * fm.height() * 2.0 / plot.height());
            // A larger step set by code wins; a smaller one is ignored.
            if (std::isfinite(ax.step) && ax.step > step)
                step = ax.step;
            const double first = std::ceil(vmin / step) * step;
            for (int n = 0; n < 1000; ++n) {
                const double v = first + n * step;
                // The tiny allowance keeps the last label when rounding leaves it a hair above
                // vmax.
                if (v > vmax + step * 1e-9)
                    break;
                const int y = static_cast<int>(std::lround(valueY(v, vmin, vmax, plot, dpiScale)));
                // Only the left scale draws horizontal grid lines.
                if (onLeft) {
                    painter.setPen(gridPen);
                    painter.drawLine(plot.left(), y, plot.right(), y);
                }
                painter.setPen(axisPen);
                const QString label = valueText(v, step);
                const int w = fm.horizontalAdvance(label);
                // Left labels end a third of a line left of the area; right labels start a third
                // of a line into their strip.
                const int tx = onLeft ? plot.left() - fm.height() / 3 - w : stripLeft + fm.height() / 3;
                // Half the ascent down centres the digits on the row.
                painter.drawText(tx, y + fm.ascent() / 2, label);
            }
        }
        painter.setPen(axisPen);
        if (!ax.title.isEmpty()) {
            painter.save();
            // The title stands rotated on the outer side of its strip: the far left of the left
            // strip, the far right of a right one.
            const int tx = onLeft ? stripLeft + fm.ascent() : stripLeft + strip - fm.descent();
            painter.translate(tx, plot.center().y());
            painter.rotate(-90);
            const int w = fm.horizontalAdvance(ax.title);
            painter.drawText(-w / 2, 0, ax.title);
            painter.restore();
        }
        if (!onLeft)
            painter.drawLine(stripLeft, plot.top(), stripLeft, plot.bottom());
    }

    // From here on drawing is cut at the area, so limit lines and curves cannot spill over the
    // scales.
    painter.setClipRect(plot);
    // Limit lines, then the curves over them.
    for (int c = 0; c < kCurveCount; ++c) {
        const CurveState& cs = m_curves[c];
        const AxisState& ax = m_axes[cs.axis];
        if (!cs.visible || !cs.auxLinesSet || !(ax.visibleMax > ax.visibleMin)
            || !std::isfinite(ax.visibleMax - ax.visibleMin))
            continue;
        QPen pen(CurveColor(c), dpiScale, Qt::DashLine);
        painter.setPen(pen);
        for (double v : {cs.auxLine1, cs.auxLine2}) {
            if (!std::isfinite(v))
                continue;
            // Floored to a whole row; a line on the frame's top row is left out, since y must lie
            // below plot.top().
            const double y = std::floor(valueY(v, ax.visibleMin, ax.visibleMax, plot, dpiScale));
            if (y > plot.top() && y <= plot.bottom())
                painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }
    // Curves need a sound time window to map times to columns.
    if (timeOk) {
        for (int c = 0; c < kCurveCount; ++c)
            drawCurve(painter, c, plot, w0, span, dpiScale);
    }
    // The frame comes last, over the curves' ends, without clipping.
    painter.setClipping(false);
    painter.setPen(textPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
}

void Trend::drawCurve(QPainter& painter, int c, const QRect& plot, double w0, double span, double dpiScale) const
{
    const CurveState& cs = m_curves[c];
    const TrendSeries& s = series(c);
    const AxisState& ax = m_axes[cs.axis];
    const double range = ax.visibleMax - ax.visibleMin;
    // Hidden or empty curves, or an axis without a finite rising range, draw nothing.
    if (!cs.visible || s.empty() || !(range > 0) || !std::isfinite(range))
        return;
    const int width = plot.width();
    // Clamped to ±1e6, so a value far outside the view cannot give huge or infinite coordinates.
    auto yOf = [&](float v) { return std::clamp(valueY(v, ax.visibleMin, ax.visibleMax, plot, dpiScale), -1e6, 1e6); };
    auto xOf = [&](int64_t ms) { return plot.left() + (static_cast<double>(ms) - w0) / span * width; };

    // Index bounds of the pixel columns: column i holds the points [bounds[i], bounds[i + 1]).
    std::vector<std::size_t> bounds(static_cast<std::size_t>(width) + 1);
    for (int i = 0; i < width; ++i)
        bounds[i] = s.lowerBound(static_cast<int64_t>(std::ceil(w0 + span * i / width)));
    // The end bound takes points up to and including the window's end, so a point exactly at the
    // end lands in the last column.
    bounds[width] = s.lowerBound(static_cast<int64_t>(std::floor(w0 + span)) + 1);

    // Each column with points is one upright bar from its lowest to its highest value, stretched
    // to meet the previous column's last value when that column holds points too; the line between
    // columns further apart, and to the points just outside the window, is drawn as a line.
    const int thick = curveThickness(dpiScale);
    std::vector<QRectF> bars;
    std::vector<QLineF> lines;
    bars.reserve(static_cast<std::size_t>(width));
    // prevColumn is -2 when nothing can be joined, -3 when prev is the entry point on the left
    // edge, otherwise the column prev lies in.
    int prevColumn = -2;
    QPointF prev;
    const std::size_t firstIn = bounds[0];
    // Only when points lie on both sides of the left edge and neither is a gap.
    if (firstIn > 0 && firstIn < s.size() && !std::isnan(s.valueAt(firstIn - 1)) && !std::isnan(s.valueAt(firstIn))) {
        // The line from the last point before the window, cut at the window's left edge.
        const double x0 = xOf(s.timeAt(firstIn - 1));
        const double x1 = xOf(s.timeAt(firstIn));
        const double y0 = yOf(s.valueAt(firstIn - 1));
        const double y1 = yOf(s.valueAt(firstIn));
        const double edge = plot.left() - 1.0;
        // Interpolated to one pixel left of the area, outside the clip; equal x falls back to the
        // inside point's row.
        prev = QPointF(edge, x1 > x0 ? y0 + (y1 - y0) * (edge - x0) / (x1 - x0) : y1);
        prevColumn = -3;  // not next to column 0: joined by a line
    }
    for (int i = 0; i < width; ++i) {
        const std::size_t a = bounds[i];
        const std::size_t b = bounds[i + 1];
        if (a >= b)
            continue;
        const double x = plot.left() + i + 0.5;
        // A gap (a sample without a value) breaks the curve: nothing is joined across it.
        const float first = s.valueAt(a);
        const float last = s.valueAt(b - 1);
        double lo = 0;
        double hi = 0;
        // Several points in a column: the bar spans their extremes, lo being the higher value's
        // row as rows grow downwards; a column of gaps only breaks the curve.
        if (b - a > 1) {
            const trendchart::MinMax m = s.minMax(a, b);
            if (!(m.min <= m.max)) {
                prevColumn = -2;
                continue;
            }
            lo = yOf(m.max);
            hi = yOf(m.min);
        } else if (std::isnan(first)) {
            prevColumn = -2;
            continue;
        } else {
            lo = hi = yOf(first);
        }
        if (!std::isnan(first)) {
            const double yFirst = yOf(first);
            // A column right after one with points stretches its bar to the previous last value
            // instead of drawing a line.
            if (prevColumn == i - 1) {
                lo = std::min(lo, prev.y());
                hi = std::max(hi, prev.y());
            } else if (prevColumn != -2) {
                lines.emplace_back(prev, QPointF(x, yFirst));
            }
        }
        // As thick upright as across: a level stretch prints as a line, not as a hairline.
        bars.emplace_back(std::floor(x) - (thick - 1) / 2, std::floor(lo) - (thick - 1) / 2, thick,
                          std::floor(hi) - std::floor(lo) + thick);
        // A trailing gap keeps the next column from joining this one.
        if (std::isnan(last)) {
            prevColumn = -2;
        } else {
            prev = QPointF(x, yOf(last));
            prevColumn = i;
        }
    }
    const std::size_t after = bounds[width];
    if (after > 0 && after < s.size() && !std::isnan(s.valueAt(after - 1)) && !std::isnan(s.valueAt(after))
        && (prevColumn != -2 || after == bounds[0])) {
        // On to the first point after the window, cut at its right edge.
        const double x0 = xOf(s.timeAt(after - 1));
        const double x1 = xOf(s.timeAt(after));
        const double y0 = yOf(s.valueAt(after - 1));
        const double y1 = yOf(s.valueAt(after));
        const double edge = plot.right() + 1.0;
        // No column held a point: the line starts at the last point before the window.
        if (prevColumn == -2)
            prev = QPointF(x0, y0);
        lines.emplace_back(prev, QPointF(edge, x1 > x0 ? y0 + (y1 - y0) * (edge - x0) / (x1 - x0) : y1));
    }
    const QColor colour = CurveColor(c);
    // Bars first, then the joining lines over them.
    for (const QRectF& r : bars)
        painter.fillRect(r, colour);
    QPen pen(colour);
    // Width 0 is Qt's cosmetic one-pixel pen on screen; devices above screen resolution get thick
    // pixels.
    pen.setWidthF(dpiScale > 1 ? thick : 0);
    painter.setPen(pen);
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

QStringList Trend::RulerText(int64_t ms, double days) const
{
    QStringList lines;
    // The time under the ruler, as date and clock time or as a day number with six decimals.
    lines << (m_timeAxisAsDate ? localDate(dateTimeOf(ms).date()) + QLatin1Char(' ') + dateTimeOf(ms).time().toString(QStringLiteral("hh:mm:ss"))
                               : localNumber(days, 'f', 6));
    for (int c = 0; c < kCurveCount; ++c) {
        const TrendSeries& s = series(c);
        // Hidden and empty curves, and curves that end before the ruler's time, get no line.
        if (!m_curves[c].visible || s.empty() || ms > s.lastMs())
            continue;
        // lowerBound(ms + 1) is the first point after ms, so at - 1 is the last point at or before
        // it; no such point means no line.
        const std::size_t at = s.lowerBound(ms + 1);
        if (at == 0)
            continue;
        if (std::isnan(s.valueAt(at - 1)))
            continue;  // a gap: no value there
        // Values with five significant digits.
        lines << QStringLiteral("%1: %2").arg(CurveName(c), localNumber(s.valueAt(at - 1), 'g', 5));
    }
    return lines;
}

void Trend::drawRuler(QPainter& painter) const
{
    const QFontMetrics fm = painter.fontMetrics();
    const QRect area = chartRect();
    // Layout from the widget's own rectangle and the painter's font, as on the screen.
    const QRect plot = geometryFor(area, fm).plot;
    const double span = (m_windowEnd - m_windowStart) * kMsPerDay;
    // Only inside the area and for a finite forward window.
    if (m_rulerX < plot.left() || m_rulerX > plot.right() || !(span > 0) || !std::isfinite(span))
        return;
    // The time at the pixel column's centre, hence the 0.5.
    const double t = m_windowStart * kMsPerDay + (m_rulerX - plot.left() + 0.5) / plot.width() * span;
    if (!std::isfinite(t) || std::fabs(t) > kMaxAbsDays * kMsPerDay)
        return;
    const auto ms = static_cast<int64_t>(std::llround(t));
    const QStringList lines = RulerText(ms, t / kMsPerDay);
    painter.setPen(QColor(90, 90, 90));
    painter.drawLine(m_rulerX, plot.top(), m_rulerX, plot.bottom());
    int w = 0;
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    const int h = fm.height() * static_cast<int>(lines.size());
    // The box sits right of the ruler and is flipped to its left when it would reach past the
    // area.
    QRect box(m_rulerX + 6, plot.top() + 6, w + 8, h + 6);
    if (box.right() > plot.right())
        box.moveRight(m_rulerX - 6);
    painter.fillRect(box, QColor(255, 255, 225));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(box.left() + 4, box.top() + 3 + fm.ascent() + i * fm.height(), lines[i]);
}
