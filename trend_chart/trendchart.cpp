#include "trend_chart/trendchart.h"

#include "platform/vb.h"
#include "trend_chart/trend_chartlog.h"
#include "trend_chart/trendfile.h"
#include "trend_chart/trendseries.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using trendchart::TrendSeries;

namespace {

constexpr double kMsPerDay = 86'400'000.0;
constexpr double kMaxAbsDays = 10'000'000.0;
const QDate kDayZero(1899, 12, 30);

// The millisecond of a day number; error 6 for a time no date can have.
int64_t msOf(double t)
{
    if (!std::isfinite(t) || std::fabs(t) > kMaxAbsDays)
        throw vb::VbError::standard(6);
    return std::llround(t * kMsPerDay);
}

[[maybe_unused]] QDateTime dateTimeOf(int64_t ms)
{
    const int64_t perDay = static_cast<int64_t>(kMsPerDay);
    int64_t day = ms / perDay;
    int64_t rest = ms % perDay;
    if (rest < 0) {
        rest += perDay;
        --day;
    }
    return QDateTime(kDayZero.addDays(day), QTime(0, 0).addMSecs(static_cast<int>(rest)));
}

// A tidy label step near raw: 1, 2 or 5 times a power of ten.
double niceStep(double raw)
{
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw)
            return m * p;
    return 10 * p;
}

// A tidy time step (ms) no smaller than raw.
[[maybe_unused]] int64_t niceTimeStep(double rawMs)
{
    static const int64_t steps[] = {1000, 2000, 5000, 10000, 15000, 30000, 60000, 120000, 300000, 600000,
                                    900000, 1800000, 3600000, 7200000, 10800000, 21600000, 43200000,
                                    86400000, 172800000, 604800000};
    for (int64_t s : steps)
        if (s >= rawMs)
            return s;
    return static_cast<int64_t>(niceStep(rawMs / kMsPerDay) * kMsPerDay);
}

[[maybe_unused]] QString valueText(double v, double step)
{
    const int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
    return QString::number(v, 'f', decimals);
}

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
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int c = 0; c < kCurveCount; ++c) {
        m_curves[c].series = std::make_unique<TrendSeries>();
        m_curves[c].axis = c < 3 ? 0 : c - 2;
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("curveButton_%1").arg(c));
        b->setText(CurveName(c));
        b->setCheckable(true);
        b->setChecked(true);
        b->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: bold; }").arg(CurveColor(c).name()));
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
    connect(m_allButton, &QToolButton::clicked, this, [this](bool on) { setFollow(on ? FollowAll : FollowOff); });
    applyTexts();
    layoutButtons();
}

Trend::~Trend() = default;

void Trend::checkCurve(int c) const
{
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
    if (!m_lockUpdate)
        update();
}

void Trend::setLockUpdate(bool on)
{
    m_lockUpdate = on;
    if (!on)
        update();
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
    if (!on)
        m_rulerX = -1;
    changed();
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
TREND_AXIS_VALUE(AxisVisibleMin, setAxisVisibleMin, visibleMin)
TREND_AXIS_VALUE(AxisVisibleMax, setAxisVisibleMax, visibleMax)
#undef TREND_AXIS_VALUE

int Trend::CurveAxis(int c) const
{
    checkCurve(c);
    return m_curves[c].axis;
}

void Trend::setCurveAxis(int c, int a)
{
    checkCurve(c);
    checkAxis(a);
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
    if (!date.isValid())
        return 0;
    const double seconds = hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0;
    return static_cast<double>(kDayZero.daysTo(date)) + seconds / 86400.0;
}

void Trend::AddPoint(int c, double value)
{
    checkCurve(c);
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        throw vb::VbError::standard(6);
    int64_t ms = msOf(m_nextTime);
    TrendSeries& s = *m_curves[c].series;
    if (s.size() >= TrendSeries::kMaxPoints)
        throw vb::VbError::standard(7);
    if (!s.empty() && ms < s.lastMs()) {
        qCWarning(lcTrendChart) << "curve" << c << "point at" << m_nextTime << "lies before the last point; taken at its time";
        ms = s.lastMs();
    }
    s.append(ms, static_cast<float>(value));
    followPoint(static_cast<double>(ms) / kMsPerDay);
    changed();
}

void Trend::followPoint(double t)
{
    if (t <= m_windowEnd)
        return;
    if (m_follow == FollowScroll) {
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
    layoutButtons();
}

void Trend::ClearCurve(int c)
{
    checkCurve(c);
    m_curves[c].series->clear();
    changed();
}

int32_t Trend::PointCount(int c) const
{
    checkCurve(c);
    return static_cast<int32_t>(m_curves[c].series->size());
}

bool Trend::CurveExtents(int c, double& x1, double& x2, double& y1, double& y2) const
{
    checkCurve(c);
    const TrendSeries& s = *m_curves[c].series;
    if (s.empty())
        return false;
    const trendchart::MinMax m = s.minMax(0, s.size());
    x1 = static_cast<double>(s.firstMs()) / kMsPerDay;
    x2 = static_cast<double>(s.lastMs()) / kMsPerDay;
    y1 = m.min;
    y2 = m.max;
    return true;
}

namespace {

trendchart::CurveSet curveSet(const std::array<std::unique_ptr<TrendSeries>*, Trend::kCurveCount>& p)
{
    trendchart::CurveSet set{};
    for (int c = 0; c < Trend::kCurveCount; ++c)
        set[c] = p[c]->get();
    return set;
}

} // namespace

int32_t Trend::ReadTimeColumn(int c, QIODevice& file)
{
    checkCurve(c);
    std::array<std::unique_ptr<TrendSeries>*, kCurveCount> p{};
    for (int i = 0; i < kCurveCount; ++i)
        p[i] = &m_curves[i].series;
    const uint32_t n = trendchart::readTimeColumn(file, c, curveSet(p));
    changed();
    return static_cast<int32_t>(n);
}

void Trend::ReadValueColumn(int c, QIODevice& file)
{
    checkCurve(c);
    std::array<std::unique_ptr<TrendSeries>*, kCurveCount> p{};
    for (int i = 0; i < kCurveCount; ++i)
        p[i] = &m_curves[i].series;
    trendchart::readValueColumn(file, c, curveSet(p));
    changed();
}

void Trend::WriteTimeColumn(int c, QIODevice& file) const
{
    checkCurve(c);
    trendchart::writeTimeColumn(file, c, *m_curves[c].series);
}

void Trend::WriteValueColumn(int c, QIODevice& file) const
{
    checkCurve(c);
    trendchart::writeValueColumn(file, c, *m_curves[c].series);
}

void Trend::setDisplayState(int state, bool redraw)
{
    if (state >= FollowOff && state <= FollowAll)
        setFollow(static_cast<FollowMode>(state));
    if (redraw)
        changed();
}

void Trend::PrintTo(QPainter& painter, const QRect& rect)
{
    const int state = DisplayState();
    const QColor trendBack = m_trendBackColor;
    // Whatever happens while drawing, the screen chart gets its colour, view state and redrawing
    // back (the print looks of buttons, scales and background stay).
    const auto restore = qScopeGuard([this, state, trendBack] {
        m_trendBackColor = trendBack;
        setDisplayState(state, true);
        setLockUpdate(false);
    });
    setLockUpdate(true);
    setCurveButtons(false);
    setFollowModeButtons(false);
    setDockingScales(false);
    setBackColor(Qt::white);
    m_trendBackColor = Qt::white;
    if (!painter.isActive())
        throw vb::VbError(kErrPrinter, QStringLiteral("The printer cannot be drawn on"));
    DrawTo(painter, rect);
}

QColor Trend::CurveColor(int c)
{
    static const QColor colors[kCurveCount] = {QColor(200, 30, 30), QColor(30, 130, 30), QColor(30, 60, 200),
                                               QColor(150, 90, 20), QColor(160, 30, 160)};
    return c >= 0 && c < kCurveCount ? colors[c] : QColor(Qt::black);
}

QString Trend::CurveName(int c)
{
    static const char* names[kCurveCount] = {"I1", "I2", "I3", "IN", "Ig"};
    return c >= 0 && c < kCurveCount ? QString::fromLatin1(names[c]) : QString();
}

std::size_t Trend::PointMemoryBytes() const
{
    std::size_t bytes = 0;
    for (const CurveState& c : m_curves)
        bytes += c.series->memoryBytes();
    return bytes;
}

// --- Layout and drawing ----------------------------------------------------------------------

void Trend::layoutButtons()
{
    int x = 4;
    const int h = fontMetrics().height() + 8;
    for (int c = 0; c < kCurveCount; ++c) {
        QToolButton* b = m_curveButtonWidgets[c];
        const bool shown = m_curveButtons && m_curves[c].enabled;
        b->setVisible(shown);
        if (shown) {
            b->setGeometry(x, 2, std::max(36, b->sizeHint().width()), h);
            x += b->width() + 2;
        }
    }
    int right = width() - 4;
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
    const int top = bar ? fontMetrics().height() + 12 : 0;
    return QRect(0, top, width(), std::max(0, height() - top));
}

void Trend::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void Trend::paintEvent(QPaintEvent*)
{
    if (!m_lockUpdate || m_lastPicture.size() != size()) {
        if (m_lastPicture.size() != size())
            m_lastPicture = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_lastPicture.fill(m_backColor);
        QPainter p(&m_lastPicture);
        try {
            DrawTo(p, chartRect());
        } catch (const std::exception& e) {
            // A paint event has no caller to hand the error to.
            qCWarning(lcTrendChart) << "drawing the trend chart failed:" << e.what();
        }
    }
    QPainter p(this);
    p.drawImage(0, 0, m_lastPicture);
    (void)m_rulerX;
}

void Trend::mouseMoveEvent(QMouseEvent* event)
{
    if (m_rulerWindow) {
        m_rulerX = event->position().toPoint().x();
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void Trend::leaveEvent(QEvent* event)
{
    m_rulerX = -1;
    update();
    QWidget::leaveEvent(event);
}

void Trend::DrawTo(QPainter& painter, const QRect& rect) const
{
    painter.fillRect(rect, m_backColor);
}
