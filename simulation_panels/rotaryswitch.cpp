/*
 * Draws the setting dial itself: a rim-ringed face, hatched when the stored position lies outside
 * the range, and a pointer placed by the value. setPosition keeps the raw position but moves the
 * QDial value only to the clamped one.
 */
#include "simulation_panels/rotaryswitch.h"

#include <QPainter>
#include <QtMath>

RotarySwitch::RotarySwitch(int maximum, const QColor& face, const QColor& rim, QWidget* parent)
    : QDial(parent), m_face(face), m_rim(rim)
{
    setRange(0, maximum);
    setNotchesVisible(true);
    setWrapping(false);
    setFocusPolicy(Qt::NoFocus);
    // Clicks and drags pass through the dial, so only setPosition turns it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setPosition(0);
}

void RotarySwitch::setPosition(int position)
{
    m_position = position;
    setValue(std::clamp(position, minimum(), maximum()));
    update();
}

void RotarySwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height()) - 2;
    const QRectF face((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setPen(QPen(m_rim, 2));
    p.setBrush(inRange() ? QBrush(m_face) : QBrush(m_face, Qt::BDiagPattern));
    p.drawEllipse(face);
    // The pointer turns from 36 degrees to 324 degrees, measured clockwise from the bottom.
    const int span = std::max(1, maximum() - minimum());
    // Example: range 0 to 8 at value 4 gives 36 + 288 * 4 / 8 = 180 degrees, so the pointer points
    // straight up.
    const double degrees = 36.0 + 288.0 * (value() - minimum()) / span;
    const double rad = qDegreesToRadians(degrees);
    const QPointF centre = face.center();
    const double r = side / 2.0 - 3;
    const QPointF tip(centre.x() - r * std::sin(rad), centre.y() + r * std::cos(rad));
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, tip);
}
