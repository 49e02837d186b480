// The trip-curve chart: grid, labels, legend and curves on the screen picture or a printer page.

#include "platform/regionalforms.h"
#include "platform/clock.h"
#include "platform/outsidetext.h"
#include "platform/twips.h"
#include "platform/vb.h"
#include "trip_curves/chartsurface.h"
#include "trip_curves/curvepoints.h"
#include "trip_curves/vectorstate.h"
#include "trip_curves/vkennlinien.h"

#include <QLocale>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

using kennlinien::ChartSurface;
using vb::CLng;

namespace {

const QColor kBlack(0, 0, 0);
const QColor kScreenBack(208, 240, 223);
const QColor kScreenMinorGrid(160, 192, 175);
const QColor kPaperMinorGrid(224, 255, 239);
const QColor kMidGrid(112, 144, 127);
const QColor kMajorGrid(64, 96, 79);
const QColor kScreenLegendFill(240, 255, 248);
const QColor kPaperLegendFill(255, 255, 255);

const QString kSansSerif = QStringLiteral("MS Sans Serif");
const QString kSmallFonts = QStringLiteral("Small Fonts");

// A colour component as the colour function takes it: negative fails, above 255 counts as 255.
int component(int16_t v)
{
    if (v < 0)
        throw vb::VbError::standard(vb::ErrInvalidProcedureCall);
    return std::min<int>(v, 255);
}

QColor slotColour(int16_t r, int16_t g, int16_t b)
{
    return QColor(component(r), component(g), component(b));
}

struct Range {
    long long from;
    long long to;
    long long step;
};

struct Label {
    double value;
    const char* text;
};

} // namespace

void VKennlinien::PrintAligned(ChartSurface& target, const QString& text, int x, int y, int align)
{
    double cx = x;
    double cy = y;
    const double tw = target.textWidth(text);
    const double th = target.textHeight(text);
    switch (align) {
    case 0: cy += th / 2; break;
    case 1: cx -= tw / 2; break;
    case 2: cx -= tw; cy -= th / 2; break;
    case 3: cx -= tw / 2; cy -= th; break;
    case 21: cx -= tw; break;
    default: cx += tw / 2; cy += th / 2; break;
    }
    target.setCurrent(cx, cy);
    target.print(text);
}

void VKennlinien::DrawXGridLine(ChartSurface& target, double current)
{
    const int x = m_marginLeft + CalcX(current);
    target.line(x, m_marginTop, x, m_marginTop + plotHeight());
}

void VKennlinien::DrawYGridLine(ChartSurface& target, double time)
{
    const int y = m_marginTop + plotHeight() - CalcY(time);
    target.line(m_marginLeft, y, m_marginLeft + plotWidth(), y);
}

void VKennlinien::layOut(double widthTw, double heightTw, bool screen)
{
    if (!(xstart() >= 1))
        setXstart(10);
    m_marginLeft = screen ? 600 : 1200;
    m_marginRight = screen ? 300 : 1500;
    m_marginTop = screen ? 500 : 1400;
    m_marginBottom = screen ? 400 : (m_unterschriftText.isEmpty() ? 1600 : 2200);
    m_scale = kennlinien::ChartScale(xstart(), CLng(widthTw - m_marginLeft - m_marginRight),
                                     CLng(heightTw - m_marginTop - m_marginBottom));
}

void VKennlinien::DrawChart(ChartSurface& target)
{
    layOut(target.width(), target.height(), target.isScreen());
    drawBackground(target);
    drawCurves(target, nullptr);
}

void VKennlinien::drawBackground(ChartSurface& target)
{
    target.setDotted(false);
    const bool screen = target.isScreen();
    if (screen)
        target.setBackColor(kScreenBack);
    const int titleGap = screen ? 450 : 600;
    const int captionGap = screen ? 200 : 400;
    const int32_t plotW = plotWidth();
    const int32_t plotH = plotHeight();
    const double xStart = xstart();
    const int left = m_marginLeft;
    const int top = m_marginTop;
    const int right = m_marginLeft + plotW;
    const int bottom = m_marginTop + plotH;

    // Headings.
    target.setFont(kSansSerif, 9);
    target.setPenColor(kBlack);
    PrintAligned(target, m_topText, CLng((m_marginLeft + m_marginRight) / 2.0 + plotW / 2.0), top - titleGap, 1);
    if (!screen) {
        const QDateTime now = Clock::instance().now();
        const QString stamp = regional::shortDate(now.date()) + QStringLiteral("  ") + regional::shortTime(now.time());
        PrintAligned(target, stamp, right, top - 600, 21);
        if (!m_unterschriftText.isEmpty()) {
            const int y = bottom + 1000;
            target.line(right - 3000, y, right, y, kBlack);
            PrintAligned(target, m_unterschriftText, right - 1500, y, 1);
        }
    }

    // Captions.
    target.setFont(kSmallFonts, 7);
    PrintAligned(target, m_xText, CLng(m_marginLeft / 2.0), CLng(top - 2 * target.textHeight(QStringLiteral("gG"))), 0);
    PrintAligned(target, m_yText, right, bottom + captionGap, 2);
    const int th7 = CLng(target.textHeight(QStringLiteral("gG")));
    if (!screen)
        PrintAligned(target, m_bottomText, left, CLng(bottom + captionGap / 2.0 + th7 / 2.0), 0);
    PrintAligned(target, m_bottomText2, left, CLng(bottom + th7 / 2.0), 0);

    // Grid. Current lines left of the axis start are left out.
    auto currentLines = [&](std::initializer_list<Range> ranges) {
        for (const Range& r : ranges)
            for (long long c = r.from; c <= r.to; c += r.step)
                if (c >= xStart)
                    DrawXGridLine(target, static_cast<double>(c));
    };
    auto timeLines = [&](std::initializer_list<Range> ranges) {
        for (const Range& r : ranges)
            for (long long t = r.from; t <= r.to; t += r.step)
                DrawYGridLine(target, static_cast<double>(t));
    };
    auto currentValues = [&](std::initializer_list<double> values) {
        for (double c : values)
            if (c >= xStart)
                DrawXGridLine(target, c);
    };
    auto timeValues = [&](std::initializer_list<double> values) {
        for (double t : values)
            DrawYGridLine(target, t);
    };
    target.setPenColor(screen ? kScreenMinorGrid : kPaperMinorGrid);
    target.setPenWidth(1);
    currentLines({{10, 95, 5}, {100, 950, 50}, {1000, 9500, 500}, {10000, 100000, 5000}});
    timeLines({{1, 10, 1},
               {10, 100, 10},
               {100, 1000, 100},
               {1000, 10000, 1000},
               {10000, 60000, 5000},
               {60000, 600000, 60000},
               {600000, 3600000, 300000},
               {3600000, 10800000, 1800000}});
    if (!screen)
        target.setPenWidth(4);
    target.setPenColor(kMidGrid);
    currentValues({25, 50, 250, 500, 2500, 5000, 25000, 50000});
    timeValues({2, 5, 20, 50, 200, 500, 2000, 5000, 30000, 120000, 1800000});
    target.setPenColor(kMajorGrid);
    timeValues({10, 100, 1000, 10000, 60000, 300000, 600000, 3600000, 7200000, 10800000});
    currentValues({10, 100, 1000, 10000, 100000});

    // Axis labels.
    static const Label timeLabels[] = {
        {2, "2ms "},         {5, "5ms "},          {10, "10ms "},        {20, "20ms "},      {50, "50ms "},
        {100, "100ms "},     {200, "200ms "},      {500, "500ms "},      {1000, "1s "},      {2000, "2s "},
        {5000, "5s "},       {10000, "10s "},      {30000, "30s "},      {60000, "1min "},   {120000, "2min "},
        {300000, "5min "},   {600000, "10min "},   {1800000, "30min "},  {3600000, "1h "},   {7200000, "2h "},
        {10800000, "3h "},
    };
    static const Label currentLabels[] = {
        {10, "10A"},      {25, "25A"},     {50, "50A"},     {100, "100A"},   {250, "250A"},
        {500, "500A"},    {1000, "1kA"},   {2500, "2.5kA"}, {5000, "5kA"},   {10000, "10kA"},
        {25000, "25kA"},  {50000, "50kA"}, {100000, "100kA"},
    };
    for (const Label& l : timeLabels)
        PrintAligned(target, QString::fromLatin1(l.text), left, bottom - CalcY(l.value), 2);
    for (const Label& l : currentLabels)
        if (l.value >= xStart)
            PrintAligned(target, QString::fromLatin1(l.text), left + CalcX(l.value), bottom, 1);

    // Frame, in the pen width now set.
    target.line(left, top, right, top);
    target.line(left, bottom, right, bottom);
    target.line(left, top, left, bottom);
    target.line(right, top, right, bottom);

    drawLegend(target);
}

// The curves of the screen picture whose inputs changed, worked out by helpers on a thread pool
// while the drawing goes on (copying the background, drawing the curves before them). The drawing
// thread works out any curve no helper has taken yet itself, so it never waits for a helper to
// start. Helpers only read the control; whatever way the drawing ends, it waits for the curves
// being worked out before it goes on.
class VKennlinien::CurveWork {
public:
    CurveWork(VKennlinien& chart, double unitsPerTwip) : m_chart(chart), m_shared(std::make_shared<Shared>())
    {
        for (int nr = 0; nr < kDrawnSlots; ++nr) {
            const Slot& s = chart.m_slots[nr];
            m_job[nr] = -1;
            if (!s.enable || !s.curveShown)
                continue;
            KeptCurve& kept = chart.m_keptCurves[nr];
            const CurveInputs inputs{s.trip,       chart.xstart(),      chart.plotWidth(), chart.plotHeight(),
                                     unitsPerTwip, chart.m_marginLeft, chart.m_marginTop};
            if (kept.inputs == inputs)
                continue;
            kept.inputs.reset();
            m_job[nr] = static_cast<int>(m_shared->jobs.size());
            m_shared->jobs.push_back({nr, inputs, {}, {}, false});
        }
        const std::size_t count = m_shared->jobs.size();
        const int helpers = static_cast<int>(std::min<std::size_t>(
            count > 0 ? count - 1 : 0, static_cast<std::size_t>(std::max(0, QThread::idealThreadCount() - 1))));
        for (int n = 0; n < helpers; ++n) {
            pool().start([shared = m_shared, chart = &m_chart] {
                for (;;) {
                    const std::size_t j = shared->next.fetch_add(1);
                    if (j >= shared->jobs.size())
                        return;
                    run(*shared, j, *chart);
                }
            });
        }
    }

    ~CurveWork()
    {
        // No more curves are taken; those taken are waited for.
        Shared& sh = *m_shared;
        const std::size_t taken = std::min(sh.next.exchange(sh.jobs.size()), sh.jobs.size());
        std::unique_lock lock(sh.mutex);
        sh.changed.wait(lock, [&] { return sh.finished >= taken; });
    }

    CurveWork(const CurveWork&) = delete;
    CurveWork& operator=(const CurveWork&) = delete;

    // The shape of enabled slot nr, kept or worked out now; its error when working it out failed.
    const CurveShape& shape(int nr)
    {
        KeptCurve& kept = m_chart.m_keptCurves[nr];
        if (m_job[nr] < 0)
            return kept.shape;
        Shared& sh = *m_shared;
        Job& job = sh.jobs[static_cast<std::size_t>(m_job[nr])];
        for (;;) {
            {
                std::unique_lock lock(sh.mutex);
                if (job.done)
                    break;
            }
            const std::size_t j = sh.next.fetch_add(1);
            if (j < sh.jobs.size()) {
                run(sh, j, m_chart);
                continue;
            }
            std::unique_lock lock(sh.mutex);
            sh.changed.wait(lock, [&] { return job.done; });
            break;
        }
        m_job[nr] = -1;
        if (job.error)
            std::rethrow_exception(job.error);
        kept.shape = std::move(job.shape);
        kept.inputs = job.inputs;
        return kept.shape;
    }

private:
    struct Job {
        int nr;
        CurveInputs inputs;
        CurveShape shape;
        std::exception_ptr error;
        bool done;
    };
    struct Shared {
        std::vector<Job> jobs;
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t finished = 0;
    };

    static QThreadPool& pool()
    {
        static QThreadPool p;
        return p;
    }

    static void run(Shared& sh, std::size_t j, const VKennlinien& chart)
    {
        Job& job = sh.jobs[j];
        CurveShape shape;
        std::exception_ptr error;
        try {
            shape = chart.curveShape(chart.m_slots[job.nr], job.inputs.unitsPerTwip);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(sh.mutex);
            job.shape = std::move(shape);
            job.error = error;
            job.done = true;
            ++sh.finished;
        }
        sh.changed.notify_all();
    }

    VKennlinien& m_chart;
    std::shared_ptr<Shared> m_shared;
    std::array<int, kDrawnSlots> m_job{};
};

void VKennlinien::drawOnScreen()
{
    const QSize px = size().expandedTo(QSize(1, 1));
    const qreal dpr = devicePixelRatioF();
    const QSize devicePx = (QSizeF(px) * dpr).toSize();
    if (m_image.size() != devicePx) {
        m_image = QImage(devicePx, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(dpr);
        m_pictureDrawn.reset();
    }
    m_imageFresh = true;
    ++m_screenDrawCount;
    const double widthTw = twips::fromPixels(px.width());
    const double heightTw = twips::fromPixels(px.height());
    layOut(widthTw, heightTw, true);

    // A picture drawn in full from the same state stays as it is.
    PictureInputs inputs = pictureInputs(px, dpr);
    if (m_pictureDrawn && *m_pictureDrawn == inputs)
        return;
    m_pictureDrawn.reset();

    // The curves whose inputs changed are worked out while the background is drawn or, when
    // nothing it shows has changed, copied from the one kept.
    CurveWork work(*this, 1.0 / twips::kPerPixel);
    const bool keptBackground = m_backgroundDrawn && *m_backgroundDrawn == inputs.background
                                && m_background.size() == m_image.size() && m_background.format() == m_image.format();
    if (keptBackground)
        std::memcpy(m_image.bits(), m_background.constBits(), static_cast<std::size_t>(m_image.sizeInBytes()));
    {
        QPainter painter(&m_image);
        kennlinien::ChartSurface target(painter, 1.0 / twips::kPerPixel, widthTw, heightTw, true, &m_textMeasure);
        if (!keptBackground) {
            m_backgroundDrawn.reset();
            drawBackground(target);
            if (m_background.size() != m_image.size() || m_background.format() != m_image.format())
                m_background = QImage(m_image.size(), m_image.format());
            std::memcpy(m_background.bits(), m_image.constBits(), static_cast<std::size_t>(m_image.sizeInBytes()));
            m_backgroundDrawn = inputs.background;
        }
        drawCurves(target, &work);
    }
    m_pictureDrawn = std::move(inputs);
}

void VKennlinien::drawCurves(ChartSurface& target, CurveWork* work)
{
    // The curves' labels are in the legend's font.
    target.setFont(kSmallFonts, 6);
    for (int nr = 0; nr < kDrawnSlots; ++nr) {
        const Slot& s = m_slots[nr];
        if (!s.enable || !s.curveShown)
            continue;
        if (work)
            DrawCurve(target, s, nr, work->shape(nr));
        else
            DrawCurve(target, s, nr, curveShape(s, target.unitsPerTwip()));
    }
}

QString VKennlinien::legendStart(const QString& text)
{
    return outsidetext::startOf(text, kLongestLegendLine);
}

QString VKennlinien::fitText(ChartSurface& target, const QString& whole, double space)
{
    // A text longer than any legend line holds (a plant identifier from a file, of any length and
    // of any characters: emoji sequences, a letter under thousands of accents) is cut before it is
    // measured at all: shaping it whole costs seconds.
    const QString text = legendStart(whole);
    const bool cut = text.size() < whole.size();
    if (!cut && target.textWidth(text) <= space)
        return text;
    // The longest start that fits with the dots, found by a search on its length: a text of n
    // characters costs about log2(n) measurements.
    const QString dots = QStringLiteral("...");
    const auto fits = [&](qsizetype length) { return target.textWidth(text.left(length) + dots) <= space; };
    qsizetype fitting = 0;          // this start fits (none: nothing fits)
    qsizetype tooLong = cut ? text.size() + 1 : text.size();  // this one does not
    while (tooLong - fitting > 1) {
        const qsizetype middle = fitting + (tooLong - fitting) / 2;
        // A cut never parts the two halves of a character outside the first plane.
        const qsizetype length = text.at(middle - 1).isHighSurrogate() ? middle - 1 : middle;
        if (length > fitting && fits(length))
            fitting = length;
        else
            tooLong = middle;
    }
    return fitting == 0 ? QString() : text.left(fitting) + dots;
}

void VKennlinien::drawLegend(ChartSurface& target)
{
    const QColor fill = target.isScreen() ? kScreenLegendFill : kPaperLegendFill;
    const int32_t plotW = plotWidth();
    const int32_t plotH = plotHeight();
    const double xR = m_marginLeft + plotW;

    // The box takes the right sixth of the plot, or more towards the left where its texts need
    // it; it never reaches past the plot's left edge, and a text still too long is cut short.
    target.setFont(kSmallFonts, 6);
    const QString w = QStringLiteral("W");
    const double padLeft = target.textWidth(w);
    const double padRight = target.textWidth(w) / 2.0;
    // Texts are measured only as far as a legend line can hold them.
    const auto width = [&](const QString& text) { return target.textWidth(legendStart(text)); };
    double needed = width(m_titel);
    {
        double labels = 0;
        double values = 0;
        int blocks = 0;
        for (int nr = 0; nr < kDrawnSlots && blocks < kMaxLegendBlocks; ++nr) {
            const Slot& s = m_slots[nr];
            if (!s.enable)
                continue;
            ++blocks;
            needed = std::max(needed, width(s.name));
            for (int k = 0; k < kLegendStrings; k += 2) {
                labels = std::max(labels, width(s.text[k]));
                values = std::max(values, width(s.text[k + 1]));
            }
        }
        // Values stand half a "W" right of the widest label (whole twips, as the rows place them).
        if (values > 0)
            needed = std::max(needed, CLng(labels) + padRight + 1 + values);
        needed = std::max(needed, labels);
    }
    // The box grows for its texts up to half the plot: a longer one (a plant identifier of a
    // thousand letters) is cut short, and the curves stay in sight.
    const double xL = std::max<double>(m_marginLeft + plotW / 2.0,
                                       std::min(m_marginLeft + 5.0 * plotW / 6.0, xR - padLeft - needed - padRight));
    const double room = std::max(0.0, xR - padRight - (xL + padLeft));
    // A text that begins at `from` (twips from the box's text start), cut to end inside the box.
    auto fitted = [&](const QString& text, double from) { return fitText(target, text, room - from); };
    // A strip that starts on the line along the bottom of the strip before it covers that line
    // whole, as a strip on the screen covers the one-pixel line on its top edge: on paper the line
    // is several dots wide, and its upper half would otherwise run across the rows. The strip's
    // sides start where its fill does.
    const double halfLine = target.isScreen() ? 0.0 : std::ceil(target.penWidth() / 2.0) / target.unitsPerTwip();
    double lineAbove = -std::numeric_limits<double>::infinity();  // the bottom line of the strip before
    double stripTop = 0;
    auto strip = [&](double y1, double y2) {
        stripTop = y1 <= lineAbove + halfLine ? std::min(y1, lineAbove - halfLine) : y1;
        target.setPenColor(fill);
        target.rectFilled(xL, stripTop, xR, y2);
        target.setPenColor(kBlack);
    };
    auto boxSides = [&](double y2) {
        target.line(xL, y2, xR, y2);
        target.line(xL, stripTop, xL, y2);
        target.line(xR, stripTop, xR, y2);
        lineAbove = y2;
    };

    strip(m_marginTop, m_marginTop + plotH / 6.0);
    target.rectOutline(xL, m_marginTop, xR, m_marginTop + plotH / 6.0);

    target.setFont(kSmallFonts, 6);
    const int lh = CLng(target.textHeight(QStringLiteral("gG")));
    const int x1 = CLng(xL + target.textWidth(w));
    int widest = 0;

    int y = CLng(m_marginTop + lh / 8.0);
    PrintAligned(target, fitted(m_titel, 0), x1, y, 0);
    y = CLng(y + 1.8 * lh);
    target.line(xL, y, xR, y);
    y = CLng(y + 0.2 * lh);

    int blocks = 0;
    for (int nr = 0; nr < kDrawnSlots && blocks < kMaxLegendBlocks; ++nr) {
        const Slot& s = m_slots[nr];
        if (!s.enable)
            continue;
        ++blocks;
        strip(y + lh / 2.0, y + 2.5 * lh);
        boxSides(y + 2.5 * lh);
        PrintAligned(target, fitted(s.name, 0), x1, y, 0);
        y = CLng(y + 1.5 * lh);
        target.line(x1, y, xR - target.textWidth(w) / 2.0, y);
        y = CLng(y - lh / 3.0);

        // Each value stays on the row of its own label; a row is shown when either is not empty.
        struct Row {
            const QString* label;
            const QString* value;
        };
        Row rows[kLegendStrings / 2];
        int rowCount = 0;
        for (int k = 0; k < kLegendStrings; k += 2) {
            const double labelWidth = width(s.text[k]);
            const double valueWidth = width(s.text[k + 1]);
            if (labelWidth > 0 && labelWidth > widest)
                widest = CLng(labelWidth);
            if (labelWidth > 0 || valueWidth > 0)
                rows[rowCount++] = {&s.text[k], &s.text[k + 1]};
        }
        const int x2 = CLng(x1 + widest + target.textWidth(w) / 2.0);
        for (int k = 0; k < rowCount; ++k) {
            strip(y + lh / 2.0, y + 1.5 * lh);
            boxSides(y + 1.5 * lh);
            PrintAligned(target, fitted(*rows[k].label, 0), x1, y, 0);
            PrintAligned(target, fitted(*rows[k].value, x2 - x1), x2, y, 0);
            y += lh;
        }

        strip(y + lh / 2.0, y + 0.9 * lh);
        boxSides(y + 0.9 * lh);
        y = CLng(y + 0.4 * lh);
    }
}

VKennlinien::CurveShape VKennlinien::curveShape(const Slot& s, double unitsPerTwip) const
{
    const kennlinien::TripModel model(s.trip);
    const std::vector<kennlinien::CurvePoint> points =
        kennlinien::curvePoints(model, m_scale, unitsPerTwip, m_marginLeft);

    // Consecutive tripping points form one stroke; a point without trip lies on the top edge
    // and starts the next stroke there. (Just above the long-time pick-up the time can exceed the
    // top of the axis: such a point counts as one without trip and lies on the top edge too.)
    CurveShape shape;
    const int32_t plotH = plotHeight();
    QPolygonF stroke;
    stroke.reserve(static_cast<qsizetype>(points.size()));
    auto flush = [&] {
        QPolygon d = ChartSurface::devicePolyline(stroke, unitsPerTwip);
        if (!d.isEmpty())
            shape.strokes.push_back(std::move(d));
        stroke.clear();
    };
    bool havePrevious = false;
    QPointF previous;
    for (const kennlinien::CurvePoint& p : points) {
        const double t = p.time;
        const QPointF point(m_marginLeft + p.x, m_marginTop + plotH - m_scale.yOf(std::min(t, kNoTrip)));
        if (t < kNoTrip) {
            if (havePrevious) {
                if (stroke.isEmpty())
                    stroke.append(previous);
                stroke.append(point);
            }
        } else if (!stroke.isEmpty()) {
            flush();
        }
        previous = point;
        havePrevious = true;

        if (!shape.labelled && t != kNoTrip) {
            shape.labelled = true;
            shape.labelX = p.x;
        }
    }
    if (!stroke.isEmpty())
        flush();
    return shape;
}

void VKennlinien::DrawCurve(ChartSurface& target, const Slot& s, int nr, const CurveShape& shape)
{
    const bool screen = target.isScreen();
    const QColor colour = slotColour(s.r, s.g, s.b);
    target.setPenWidth(screen ? 2 : 12);
    target.setDotted(false);
    target.setPenColor(colour);

    // The labels beside the curve's first point with a time, the name above the type.
    const int32_t plotH = plotHeight();
    if (shape.labelled) {
        const int yTop = plotH - CalcY(kNoTrip);
        const double thH = target.textHeight(QStringLiteral("H"));
        const double thHg = target.textHeight(QStringLiteral("Hg"));
        const int lx = CLng(m_marginLeft + shape.labelX + target.textWidth(QStringLiteral("i")));
        PrintAligned(target, s.name, lx, CLng(m_marginTop + yTop + thH / 4 + 2.0 * nr * thHg), 0);
        if (!s.typStr.isEmpty())
            PrintAligned(target, s.typStr, lx, CLng(m_marginTop + yTop + thH / 4 + (2.0 * nr + 1) * thHg), 0);
    }
    for (const QPolygon& stroke : shape.strokes)
        target.drawDevicePolyline(stroke);
    // Back from the painter: see vectorstate.h.
    kennlinien::clearUpperVectorState();

    // Drop line at the instantaneous pick-up (at the short-time pick-up without short-time delay).
    const kennlinien::TripModel model(s.trip);
    const double id = (s.trip.tsd == 0 && s.trip.isd > 0) ? s.trip.isd : s.trip.ii;
    const double td = model.tripTime(id);
    target.setDotted(true);
    target.setPenWidth(1);
    const int x = m_marginLeft + CalcX(id);
    const int yFrom = m_marginTop + plotH - CalcY(td);
    const int yTo = m_marginTop + plotH - CalcY(1);
    if (screen) {
        target.line(x, yFrom, x, yTo, colour);
    } else {
        for (int dx = -7; dx <= 10; ++dx)
            target.line(x + dx, yFrom, x + dx, yTo, colour);
    }
    target.setDotted(false);
    target.setPenWidth(1);
}
