// The user's view of the value axes: the wheel and dragging on a scale move and zoom it within its
// full range, a double click returns to the range set by code, a current above the visible range
// comes into view when zoomed out and is printed as shown, and a fitted range keeps curves off the
// frame lines.

#include "trend_chart/trendchart.h"
#include "trend_chart/trendrecording.h"

#include "charttest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <vector>

using charttest::countColour;
using charttest::kSecond;
using charttest::kStart;

namespace {

// Axis 0 as the trend page sets it in percent: full range 0 … 1500, label step 1, 0 … 150 shown.
void setPercentScale(Trend& t, double fullMin = 0, double fullMax = 1500, double shownMin = 0, double shownMax = 150)
{
    t.setAxisRangeMin(0, fullMin);
    t.setAxisRangeMax(0, fullMax);
    t.setAxisStep(0, 1);
    t.setAxisVisibleMin(0, shownMin);
    t.setAxisVisibleMax(0, shownMax);
}

// I1 at 100 % with one overload of 1200 % in the middle; the other curves hidden.
void recordOverload(Trend& t)
{
    for (int c = 1; c < Trend::kCurveCount; ++c)
        t.setCurveVisible(c, false);
    for (int i = 0; i < 9; ++i)
        testsupport::addTrendSample(t, kStart + i * kSecond, {{0, i == 4 ? 1200 : 100}});
    t.setWindowStart(kStart);
    t.setWindowEnd(kStart + 8 * kSecond);
}

// I1 constant at value over nine seconds, all shown; the other curves hidden.
void recordConstant(Trend& t, double value)
{
    for (int c = 1; c < Trend::kCurveCount; ++c)
        t.setCurveVisible(c, false);
    for (int i = 0; i < 9; ++i)
        testsupport::addTrendSample(t, kStart + i * kSecond, {{0, value}});
    t.setWindowStart(kStart);
    t.setWindowEnd(kStart + 8 * kSecond);
}

void send(Trend& t, QEvent::Type type, QPoint pos, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, t.mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(&t, &e);
}

void wheel(Trend& t, QPoint pos, int notches)
{
    QWheelEvent e(pos, t.mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&t, &e);
}

void drag(Trend& t, QPoint from, int dy)
{
    send(t, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // In a few steps, as a hand moves it.
    for (int i = 1; i <= 4; ++i)
        send(t, QEvent::MouseMove, from + QPoint(0, dy * i / 4), Qt::LeftButton);
    send(t, QEvent::MouseButtonRelease, from + QPoint(0, dy), Qt::LeftButton);
}

// The point at height f (0 bottom, 1 top) of value scale a.
QPoint onScale(const Trend& t, double f, int a = 0)
{
    const QRect r = t.ValueScaleRect(a);
    return QPoint(r.center().x(), r.bottom() - static_cast<int>(std::lround(f * (r.height() - 1))));
}

// The highest row holding that colour, -1 for none.
int topRow(const QImage& img, const QColor& colour)
{
    for (int y = 0; y < img.height(); ++y)
        if (countColour(img, colour, 0, img.width() - 1, y, y) > 0)
            return y;
    return -1;
}

// The chart as drawn into a picture of the widget's size; without its buttons, the chart fills the
// widget as it fills the picture, so the scale places of the widget hold in the picture.
QImage drawn(Trend& t)
{
    t.setCurveButtons(false);
    t.setFollowModeButtons(false);
    const QSize size = t.size();
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    t.DrawTo(p, img.rect());
    return img;
}

QImage printed(Trend& t)
{
    QImage page(900, 600, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    t.PrintTo(p, QRect(90, 60, 720, 480));
    return page;
}

} // namespace

// Every way the user moves a scale keeps it within the full range (or the range set by code,
// where that reaches further) and at least one label step wide.
TEST(TrendAxisView, WheelAndDragStayWithinTheFullRange)
{
    enum Kind { Wheel, WheelOnChart, Drag, DoubleClick };
    struct Step {
        Kind kind;
        double at;      // height on the scale, 0 bottom … 1 top
        double amount;  // wheel notches (positive: away from the user), or drag in scale heights (positive: down)
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        double min;
        double max;
        double tolerance;  // half a pixel's value goes astray where the pointer picks the value
        double fullMin = 0;
        double fullMax = 1500;
        double setMin = 0;
        double setMax = 150;
    };
    const std::vector<Case> cases = {
        {"one notch out at the bottom keeps zero at the bottom", {{Wheel, 0, -1}}, 0, 187.5, 0},
        {"one notch in around the middle", {{Wheel, 0.5, 1}}, 15, 135, 1},
        {"zooming out ends at the full range", {{Wheel, 0.5, -40}}, 0, 1500, 0},
        {"zooming out step by step ends at the full range", std::vector<Step>(30, {Wheel, 0.9, -1}), 0, 1500, 0},
        {"zooming in ends at one label step", {{Wheel, 0.5, 40}}, 74.5, 75.5, 1},
        {"zooming in step by step ends at one label step", std::vector<Step>(40, {Wheel, 0.5, 1}), 74.5, 75.5, 1},
        {"dragging down by the scale height shows the next range up", {{Drag, 0.5, 1}}, 150, 300, 0},
        {"dragging up from zero stays at zero", {{Drag, 0.5, -0.5}}, 0, 150, 0},
        {"dragging far down ends at the top of the full range", {{Drag, 0.5, 20}}, 1350, 1500, 0},
        {"zoomed out, dragging cannot leave the full range", {{Wheel, 0.5, -40}, {Drag, 0.5, 3}}, 0, 1500, 0},
        {"a double click returns to the range set", {{Wheel, 0.2, -3}, {Drag, 0.5, 1}, {DoubleClick, 0.5, 0}}, 0, 150, 0},
        {"the wheel over the chart area leaves the scale alone", {{WheelOnChart, 0.5, -5}}, 0, 150, 0},
        {"a range set below the full range widens it", {{Wheel, 0.5, -40}}, -6, 1500, 0, 0, 1500, -6, 126},
        {"a range set above the full range widens it", {{Drag, 0.5, -40}}, 0, 270, 0, 0, 1500, 1530, 1800},
        {"an axis without a full range stays within the range set", {{Wheel, 0.5, -5}, {Drag, 0.5, 1}}, 0, 150, 0, 0, 0},
        {"an axis without a usable range set does not move", {{Wheel, 0.5, -5}, {Drag, 0.5, 1}}, 150, 150, 0, 0, 1500, 150, 150},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Trend t;
        t.resize(600, 400);
        setPercentScale(t, k.fullMin, k.fullMax, k.setMin, k.setMax);
        ASSERT_FALSE(t.ValueScaleRect(0).isEmpty());
        for (const Step& s : k.steps) {
            const int height = t.ValueScaleRect(0).height();
            switch (s.kind) {
            case Wheel:
                wheel(t, onScale(t, s.at), static_cast<int>(s.amount));
                break;
            case WheelOnChart:
                wheel(t, QPoint(300, 200), static_cast<int>(s.amount));
                break;
            case Drag:
                drag(t, onScale(t, s.at), static_cast<int>(std::lround(s.amount * height)));
                break;
            case DoubleClick:
                send(t, QEvent::MouseButtonPress, onScale(t, s.at), Qt::LeftButton);
                send(t, QEvent::MouseButtonRelease, onScale(t, s.at), Qt::LeftButton);
                send(t, QEvent::MouseButtonDblClick, onScale(t, s.at), Qt::LeftButton);
                send(t, QEvent::MouseButtonRelease, onScale(t, s.at), Qt::LeftButton);
                break;
            }
        }
        const double lo = t.AxisVisibleMin(0);
        const double hi = t.AxisVisibleMax(0);
        const double tolerance = std::max(k.tolerance, 1e-9);
        EXPECT_NEAR(lo, k.min, tolerance);
        EXPECT_NEAR(hi, k.max, tolerance);
        EXPECT_GE(lo, std::min(k.fullMin, k.setMin) - 1e-9);
        EXPECT_LE(hi, std::max(k.fullMax, k.setMax) + 1e-9);
        EXPECT_GE(hi - lo, k.setMax > k.setMin ? 1 - 1e-9 : 0);
        // The range set by code is kept apart from the view: a double click always finds it.
        t.ResetAxisView(0);
        EXPECT_EQ(t.AxisVisibleMin(0), k.setMin);
        EXPECT_EQ(t.AxisVisibleMax(0), k.setMax);
    }
}

// Each scale moves on its own; setting the visible range by code replaces the user's view.
TEST(TrendAxisView, ScalesMoveApartAndCodeSetsTheViewAgain)
{
    Trend t;
    t.resize(600, 400);
    for (int a = 0; a < Trend::kAxisCount; ++a) {
        t.setAxisRangeMax(a, 1500);
        t.setAxisVisibleMax(a, 150);
    }
    ASSERT_FALSE(t.ValueScaleRect(2).isEmpty());  // Ig's scale on the right
    wheel(t, onScale(t, 0.5, 2), -40);
    EXPECT_EQ(t.AxisVisibleMax(2), 1500);
    EXPECT_EQ(t.AxisVisibleMax(0), 150);
    EXPECT_EQ(t.AxisVisibleMax(1), 150);
    t.setAxisVisibleMax(2, 200);
    EXPECT_EQ(t.AxisVisibleMin(2), 0);
    EXPECT_EQ(t.AxisVisibleMax(2), 200);
    // A hidden scale has no place to be moved on.
    t.setAutoScaleVisibility(true);
    t.setCurveVisible(4, false);
    EXPECT_TRUE(t.ValueScaleRect(2).isEmpty());
}

// The scales tell how they are used, in the tooltip the page gives them; the chart area keeps its
// own (none).
TEST(TrendAxisView, TheScalesCarryTheirTooltip)
{
    Trend t;
    t.resize(600, 400);
    t.show();
    setPercentScale(t);
    t.setValueScaleTip(QStringLiteral("Wheel: zoom <in>"));
    const QPoint scale = onScale(t, 0.5);
    QHelpEvent onTheScale(QEvent::ToolTip, scale, t.mapToGlobal(scale));
    QApplication::sendEvent(&t, &onTheScale);
    EXPECT_TRUE(onTheScale.isAccepted());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("<p>Wheel: zoom &lt;in&gt;</p>"));
    QHelpEvent onTheChart(QEvent::ToolTip, QPoint(300, 200), t.mapToGlobal(QPoint(300, 200)));
    QApplication::sendEvent(&t, &onTheChart);
    EXPECT_FALSE(onTheChart.isAccepted());
}

// An overload above the visible range is cut at the top of the chart; zoomed out, it is drawn at
// its height, exactly as with that range set by code.
TEST(TrendAxisView, AnOverloadShowsAfterZoomingOut)
{
    Trend t;
    t.resize(600, 400);
    setPercentScale(t);
    recordOverload(t);
    const QColor i1 = Trend::CurveColor(0);
    const QImage cut = drawn(t);
    const int frameTop = t.ValueScaleRect(0).top();
    EXPECT_LE(topRow(cut, i1), frameTop + 1);

    wheel(t, onScale(t, 0.5), -40);
    ASSERT_EQ(t.AxisVisibleMax(0), 1500);
    const QImage shown = drawn(t);
    Trend reference;
    reference.resize(600, 400);
    setPercentScale(reference, 0, 1500, 0, 1500);
    recordOverload(reference);
    EXPECT_EQ(shown, drawn(reference));
    // The peak lies a fifth of the chart below its top (1200 of 1500).
    const int height = t.ValueScaleRect(0).height();
    EXPECT_NEAR(topRow(shown, i1), frameTop + height / 5.0, 3);
}

// Printing draws the range shown, not the one set by code, and leaves the view as it was.
TEST(TrendAxisView, PrintingUsesTheShownRange)
{
    Trend t;
    t.resize(600, 400);
    setPercentScale(t);
    recordOverload(t);
    const QImage asSet = printed(t);
    wheel(t, onScale(t, 0.5), -40);
    const QImage zoomedOut = printed(t);
    EXPECT_EQ(t.AxisVisibleMin(0), 0);
    EXPECT_EQ(t.AxisVisibleMax(0), 1500);

    Trend reference;
    reference.resize(600, 400);
    setPercentScale(reference, 0, 1500, 0, 1500);
    recordOverload(reference);
    EXPECT_EQ(zoomedOut, printed(reference));
    EXPECT_NE(zoomedOut, asSet);
}

// A range fitted with the margin keeps every curve off the frame lines, a constant one too.
TEST(TrendAxisView, AFittedRangeKeepsConstantCurvesInSight)
{
    struct Case {
        double lo, hi, margin;
    };
    const Case margins[] = {
        {0, 120, 6}, {1020, 1020, 51}, {0, 0, 1}, {-40, -40, 2}, {10, 10.5, 0.025}, {5, 4, 0}, {NAN, 3, 0},
    };
    for (const Case& m : margins) {
        SCOPED_TRACE(testing::Message() << m.lo << " … " << m.hi);
        EXPECT_DOUBLE_EQ(Trend::ValueMargin(m.lo, m.hi), m.margin);
    }

    for (double value : {0.0, 100.0, 1020.0}) {
        SCOPED_TRACE(value);
        Trend t;
        t.resize(600, 400);
        recordConstant(t, value);
        const double margin = Trend::ValueMargin(value, value);
        t.setAxisVisibleMin(0, value - margin);
        t.setAxisVisibleMax(0, value + margin);
        const QImage img = drawn(t);
        const QRect scale = t.ValueScaleRect(0);
        // The curve runs along the middle of the chart, clear of the frame.
        const int row = topRow(img, Trend::CurveColor(0));
        EXPECT_NEAR(row, scale.center().y(), 2);
        EXPECT_GT(countColour(img, Trend::CurveColor(0), 0, img.width() - 1, row, row + 1), 400);
    }
}

// A current on either end of the visible range (0 A, or exactly the top of the range) is drawn
// inside the frame, where it can be seen, not on the frame's line.
TEST(TrendAxisView, PointsOnTheEndsOfTheRangeAreDrawnInsideTheFrame)
{
    for (double value : {0.0, 150.0}) {
        SCOPED_TRACE(value);
        Trend t;
        t.resize(600, 400);
        setPercentScale(t);
        recordConstant(t, value);
        const QImage shown = drawn(t);
        const QRect scale = t.ValueScaleRect(0);
        for (const QImage& img : {shown, printed(t)}) {
            const int row = topRow(img, Trend::CurveColor(0));
            ASSERT_GE(row, 0) << "the curve is not drawn";
            EXPECT_GT(countColour(img, Trend::CurveColor(0), 0, img.width() - 1, row, row), 300);
        }
        const int row = topRow(shown, Trend::CurveColor(0));
        EXPECT_GT(row, scale.top());
        EXPECT_LE(row, scale.bottom());
    }
}

// With AutoScaleVisibility the visible range takes in every recorded point: an overload above the
// range set by code is in view as it is recorded and in print, whatever the user zoomed to, a
// later point too, and the fit-all button shows all of them again.
TEST(TrendAxisView, WithAutoScaleVisibilityEveryRecordedPointIsInView)
{
    Trend t;
    t.resize(600, 400);
    t.setAutoScaleVisibility(true);
    setPercentScale(t);
    recordOverload(t);
    EXPECT_EQ(t.AxisVisibleMin(0), 0);
    EXPECT_GT(t.AxisVisibleMax(0), 1200);
    const QColor i1 = Trend::CurveColor(0);
    const QImage shown = drawn(t);
    EXPECT_GT(topRow(shown, i1), t.ValueScaleRect(0).top() + 2);
    EXPECT_GE(topRow(printed(t), i1), 0);

    // Zoomed in and moved away by the user: the fit-all button shows every point again.
    wheel(t, onScale(t, 0.1), 10);
    ASSERT_LT(t.AxisVisibleMax(0), 1200);
    t.setWindowStart(kStart + 6 * kSecond);
    auto* all = t.findChild<QToolButton*>(QStringLiteral("followAllButton"));
    ASSERT_NE(all, nullptr);
    all->click();
    EXPECT_GT(t.AxisVisibleMax(0), 1200);
    EXPECT_DOUBLE_EQ(t.WindowStart(), kStart);
    EXPECT_NEAR(t.WindowEnd(), kStart + 8 * kSecond, 1e-9);
    EXPECT_TRUE(all->isChecked());
    EXPECT_EQ(t.Follow(), Trend::FollowAll);

    // A point appended by the recording's owner comes into view with the chart told so.
    trendchart::TrendRecording& r = *t.recording();
    r.append(0, std::llround((kStart + 9 * kSecond) * 86'400'000.0), 1400);
    t.RecordingGrew();
    EXPECT_GT(t.AxisVisibleMax(0), 1400);
    EXPECT_NEAR(t.WindowEnd(), kStart + 9 * kSecond, 1e-9);
    // A range set by code again takes them in too; without the setting the range set is shown.
    t.setAxisVisibleMax(0, 150);
    EXPECT_GT(t.AxisVisibleMax(0), 1400);
    t.setAutoScaleVisibility(false);
    t.setAxisVisibleMax(0, 150);
    EXPECT_EQ(t.AxisVisibleMax(0), 150);
}
