#include "trip_curves/chartsurface.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace kennlinien {

namespace {
constexpr double kTwipsPerPoint = 20.0;
}

ChartSurface::ChartSurface(QPainter& painter, double unitsPerTwip, double widthTw, double heightTw, bool screen,
                           TextMeasure* measure)
    : m_p(painter), m_k(unitsPerTwip), m_width(widthTw), m_height(heightTw), m_screen(screen),
      m_ownMeasure(measure ? nullptr : std::make_unique<TextMeasure>()), m_measure(measure ? measure : m_ownMeasure.get())
{
    m_p.setRenderHint(QPainter::Antialiasing, false);
    m_p.setBrush(Qt::NoBrush);
    applyPen();
    setFont(QStringLiteral("MS Sans Serif"), 8);
}

void ChartSurface::setBackColor(const QColor& c)
{
    m_p.fillRect(QRectF(0, 0, m_width * m_k, m_height * m_k), c);
}

void ChartSurface::setPenColor(const QColor& c)
{
    m_penColor = c;
    applyPen();
}

void ChartSurface::setPenWidth(int w)
{
    m_penWidth = w;
    applyPen();
}

void ChartSurface::setDotted(bool dotted)
{
    m_dotted = dotted;
    applyPen();
}

void ChartSurface::applyPen()
{
    QPen pen(m_penColor);
    pen.setStyle(m_dotted ? Qt::DotLine : Qt::SolidLine);
    if (m_penWidth <= 1) {
        pen.setWidth(1);
        pen.setCosmetic(true);
    } else {
        pen.setWidth(m_penWidth);
        // Round ends and joins show on paper only; on screen a wide curve of a few pixels looks
        // the same with square ones, which draw several times faster.
        pen.setCapStyle(m_screen ? Qt::SquareCap : Qt::RoundCap);
        pen.setJoinStyle(m_screen ? Qt::BevelJoin : Qt::RoundJoin);
    }
    m_p.setPen(pen);
}

void ChartSurface::setFont(const QString& name, double points)
{
    m_font = &m_measure->font(name, std::max(1, static_cast<int>(std::lround(points * kTwipsPerPoint * m_k))),
                              m_p.device());
    m_p.setFont(m_font->font());
}

double ChartSurface::textWidth(const QString& text) const
{
    return m_measure->width(*m_font, text) / m_k;
}

double ChartSurface::textHeight(const QString&) const
{
    // One line of the font, whatever the characters.
    return m_font->height() / m_k;
}

void ChartSurface::setCurrent(double x, double y)
{
    m_curX = x;
    m_curY = y;
}

void ChartSurface::print(const QString& text)
{
    if (!text.isEmpty())
        m_p.drawText(QPointF(dev(m_curX, m_curY)) + QPointF(0, m_font->ascent()), text);
    m_curX += textWidth(text);
}

void ChartSurface::line(double x1, double y1, double x2, double y2)
{
    const QPoint a = dev(x1, y1);
    const QPoint b = dev(x2, y2);
    // A thin solid line along a pixel row or column of the screen picture covers exactly the
    // pixels from one end to the other; filling them is many times faster than stroking.
    if (m_screen && m_penWidth <= 1 && !m_dotted && (a.x() == b.x() || a.y() == b.y())) {
        m_p.fillRect(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                           QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))),
                     m_penColor);
        return;
    }
    m_p.drawLine(a, b);
}

void ChartSurface::line(double x1, double y1, double x2, double y2, const QColor& c)
{
    if (c == m_penColor) {
        line(x1, y1, x2, y2);
        return;
    }
    const QColor keep = m_penColor;
    setPenColor(c);
    line(x1, y1, x2, y2);
    setPenColor(keep);
}

void ChartSurface::polyline(const QPolygonF& pointsTw)
{
    drawDevicePolyline(devicePolyline(pointsTw, m_k));
}

QPolygon ChartSurface::devicePolyline(const QPolygonF& pointsTw, double unitsPerTwip)
{
    QPolygon d;
    if (pointsTw.size() < 2)
        return d;
    d.reserve(pointsTw.size());
    for (const QPointF& p : pointsTw) {
        const QPoint q = devicePoint(p.x(), p.y(), unitsPerTwip);
        if (!d.isEmpty() && d.last() == q)
            continue;
        // A point in line with the two before it adds nothing to the stroke: move the last one.
        if (d.size() >= 2) {
            const QPoint a = d.at(d.size() - 1) - d.at(d.size() - 2);
            const QPoint b = q - d.at(d.size() - 1);
            if (qint64(a.x()) * b.y() == qint64(a.y()) * b.x() && QPoint::dotProduct(a, b) > 0) {
                d.last() = q;
                continue;
            }
        }
        d.append(q);
    }
    if (d.size() == 1)
        d.append(d.first());
    return d;
}

void ChartSurface::drawDevicePolyline(const QPolygon& d)
{
    if (d.size() < 2)
        return;
    if (!m_screen || m_penWidth <= 1) {
        m_p.drawPolyline(d);
        return;
    }
    // A wide curve on screen goes segment by segment: where two segments meet, their square ends
    // overlap and fill the corner much as a bevel join would, and the raster engine draws such
    // segments directly instead of stroking an outline of the whole curve, several times faster.
    // A segment along a pixel row or column with the two-pixel pen covers a rectangle, from one
    // pixel before its start to its end: filling that is faster still. The curve is one opaque
    // colour, so the order of its segments does not show.
    m_segments.clear();
    m_segments.reserve(static_cast<std::size_t>(d.size() - 1));
    for (qsizetype k = 1; k < d.size(); ++k) {
        const QPoint a = d.at(k - 1);
        const QPoint b = d.at(k);
        if (m_penWidth == 2 && !m_dotted && (a.x() == b.x() || a.y() == b.y())) {
            m_p.fillRect(QRect(QPoint(std::min(a.x(), b.x()) - 1, std::min(a.y(), b.y()) - 1),
                               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))),
                         m_penColor);
            continue;
        }
        m_segments.emplace_back(a, b);
    }
    if (!m_segments.empty())
        m_p.drawLines(m_segments.data(), static_cast<int>(m_segments.size()));
}

void ChartSurface::rectOutline(double x1, double y1, double x2, double y2)
{
    line(x1, y1, x2, y1);
    line(x2, y1, x2, y2);
    line(x2, y2, x1, y2);
    line(x1, y2, x1, y1);
}

void ChartSurface::rectFilled(double x1, double y1, double x2, double y2)
{
    // Both corners belong to the filled area.
    const QPoint a = dev(std::min(x1, x2), std::min(y1, y2));
    const QPoint b = dev(std::max(x1, x2), std::max(y1, y2));
    m_p.fillRect(QRect(a, b), m_penColor);
}

} // namespace kennlinien
