#pragma once

// A drawing target of the trip-curve chart: the screen picture or a printer page. Positions are
// in twips with the origin at the top-left corner; pen widths are in device pixels (printer dots
// on paper). The surface keeps the pen, font and text position the chart sets on it.

#include "trip_curves/textmeasure.h"

#include <QColor>
#include <QPolygonF>
#include <QString>

#include <QLine>
#include <QPolygon>

#include <cmath>
#include <memory>
#include <vector>

class QPainter;

namespace kennlinien {

class ChartSurface {
public:
    // painter: active on the target device; unitsPerTwip: device units per twip; widthTw/heightTw:
    // the target size in twips; screen: whether this is the control's screen picture; measure:
    // the fonts and text widths kept between drawings (none: the surface keeps its own).
    ChartSurface(QPainter& painter, double unitsPerTwip, double widthTw, double heightTw, bool screen,
                 TextMeasure* measure = nullptr);

    double width() const { return m_width; }
    double height() const { return m_height; }
    bool isScreen() const { return m_screen; }
    double unitsPerTwip() const { return m_k; }

    // Fills the whole target (clears what was drawn).
    void setBackColor(const QColor& c);

    void setPenColor(const QColor& c);
    void setPenWidth(int w);
    int penWidth() const { return m_penWidth; }
    void setDotted(bool dotted);

    // A font by name and point size; a missing face falls back to a sans-serif one.
    void setFont(const QString& name, double points);
    double textWidth(const QString& text) const;
    double textHeight(const QString& text) const;

    void setCurrent(double x, double y);
    // Draws the text in the pen colour with its top-left corner at the current position.
    void print(const QString& text);

    void line(double x1, double y1, double x2, double y2);
    void line(double x1, double y1, double x2, double y2, const QColor& c);
    // Connected line segments in the pen colour, one stroke.
    void polyline(const QPolygonF& pointsTw);
    // The device points polyline() joins for these points in twips on a surface of unitsPerTwip:
    // on whole device units, without repeats and without points in line with their neighbours.
    // Empty for fewer than two points.
    static QPolygon devicePolyline(const QPolygonF& pointsTw, double unitsPerTwip);
    // Joins device points from devicePolyline() for this surface's units per twip.
    void drawDevicePolyline(const QPolygon& points);
    void rectOutline(double x1, double y1, double x2, double y2);
    void rectFilled(double x1, double y1, double x2, double y2);

private:
    void applyPen();
    // Device position of a point in twips, on whole device pixels so that lines and fills that
    // meet in twips meet on the device too.
    QPoint dev(double x, double y) const { return devicePoint(x, y, m_k); }
    static QPoint devicePoint(double x, double y, double unitsPerTwip)
    {
        return QPoint(static_cast<int>(std::floor(x * unitsPerTwip + 0.5)),
                      static_cast<int>(std::floor(y * unitsPerTwip + 0.5)));
    }

    QPainter& m_p;
    double m_k;
    double m_width;
    double m_height;
    bool m_screen;
    QColor m_penColor = Qt::black;
    int m_penWidth = 1;
    bool m_dotted = false;
    std::unique_ptr<TextMeasure> m_ownMeasure;
    TextMeasure* m_measure;
    TextMeasure::Font* m_font = nullptr;
    double m_curX = 0;
    double m_curY = 0;
    // The segments of the wide polyline being drawn, kept for the next one.
    std::vector<QLine> m_segments;
};

} // namespace kennlinien
