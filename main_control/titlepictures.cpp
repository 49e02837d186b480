#include "main_control/titlepictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace titlepictures {
namespace {

const QColor kOutline(40, 48, 60);
const QColor kBody(70, 78, 92);
const QColor kBodyLight(112, 122, 138);
const QColor kPanel(218, 224, 232);
const QColor kAccent(18, 54, 107);

// A rounded box with a soft top-to-bottom shading.
void shadedBox(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom, qreal radius)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
}

// A setting dial: a disc with ticks and a pointer at `turn` (0..1 of its sweep).
void dial(QPainter& p, const QPointF& c, qreal r, qreal turn)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(245, 247, 250));
    p.drawEllipse(c, r, r);
    p.save();
    p.translate(c);
    for (int i = 0; i <= 8; ++i) {
        p.save();
        p.rotate(-135 + i * 270.0 / 8);
        p.drawLine(QPointF(0, -r * 0.95), QPointF(0, -r * 0.75));
        p.restore();
    }
    p.rotate(-135 + turn * 270);
    p.setPen(QPen(kAccent, qMax<qreal>(1.5, r * 0.14), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 0), QPointF(0, -r * 0.7));
    p.restore();
}

void lamp(QPainter& p, const QPointF& c, qreal r, const QColor& colour)
{
    p.setPen(QPen(colour.darker(170), 1));
    p.setBrush(colour);
    p.drawEllipse(c, r, r);
}

} // namespace

void drawBreaker(QPainter& p, const QSize& size)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 200 x 260 grid, centred and scaled to fit.
    const qreal scale = qMin(size.width() / 200.0, size.height() / 260.0);
    p.translate((size.width() - 200 * scale) / 2, (size.height() - 260 * scale) / 2);
    p.scale(scale, scale);

    // Terminals above and below the case.
    for (int i = 0; i < 3; ++i) {
        const qreal x = 45 + i * 45;
        shadedBox(p, QRectF(x, 4, 20, 22), QColor(205, 150, 80), QColor(150, 100, 45), 2);
        shadedBox(p, QRectF(x, 234, 20, 22), QColor(205, 150, 80), QColor(150, 100, 45), 2);
    }
    // The moulded case.
    shadedBox(p, QRectF(20, 20, 160, 220), kBodyLight, kBody, 10);
    // The toggle in its slot.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(30, 34, 42));
    p.drawRoundedRect(QRectF(82, 36, 36, 54), 4, 4);
    shadedBox(p, QRectF(86, 40, 28, 26), QColor(235, 235, 235), QColor(170, 170, 170), 3);
    // The trip unit: panel, two dials, a lamp and a test socket.
    shadedBox(p, QRectF(36, 110, 128, 110), kPanel, QColor(188, 196, 208), 6);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRect(QRectF(36.5, 110.5, 127, 14));
    dial(p, QPointF(70, 160), 19, 0.6);
    dial(p, QPointF(130, 160), 19, 0.3);
    lamp(p, QPointF(60, 202), 5, QColor(40, 190, 60));
    lamp(p, QPointF(76, 202), 5, QColor(240, 200, 0));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(30, 34, 42));
    p.drawRoundedRect(QRectF(112, 195, 34, 14), 3, 3);
}

void drawIxo(QPainter& p, const QSize& size)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 260 x 160 grid, centred and scaled to fit.
    const qreal scale = qMin(size.width() / 260.0, size.height() / 160.0);
    p.translate((size.width() - 260 * scale) / 2, (size.height() - 160 * scale) / 2);
    p.scale(scale, scale);

    // The mounting rail behind the device.
    shadedBox(p, QRectF(4, 68, 252, 24), QColor(210, 214, 220), QColor(150, 156, 166), 2);
    // The housing.
    shadedBox(p, QRectF(60, 10, 140, 140), kBodyLight, kBody, 8);
    // Front panel with the display, the status lamps and the service connector.
    shadedBox(p, QRectF(74, 24, 112, 112), kPanel, QColor(188, 196, 208), 5);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(26, 60, 48));
    p.drawRoundedRect(QRectF(86, 34, 88, 32), 3, 3);
    p.setPen(QPen(QColor(120, 230, 160), 2));
    p.drawLine(QPointF(94, 50), QPointF(110, 50));
    p.drawLine(QPointF(116, 50), QPointF(130, 50));
    p.drawLine(QPointF(136, 50), QPointF(164, 50));
    lamp(p, QPointF(94, 82), 5, QColor(40, 190, 60));
    lamp(p, QPointF(110, 82), 5, QColor(240, 200, 0));
    lamp(p, QPointF(126, 82), 5, QColor(220, 40, 30));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(30, 34, 42));
    p.drawRoundedRect(QRectF(104, 100, 52, 24), 4, 4);
    p.setBrush(QColor(190, 150, 60));
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(111 + i * 10, 108, 5, 8));
    // Terminal blocks above and below.
    for (int i = 0; i < 5; ++i) {
        shadedBox(p, QRectF(74 + i * 23, 2, 16, 10), QColor(90, 150, 90), QColor(50, 110, 50), 2);
        shadedBox(p, QRectF(74 + i * 23, 148, 16, 10), QColor(90, 150, 90), QColor(50, 110, 50), 2);
    }
}

Picture::Picture(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {}

void Picture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_kind == Breaker)
        drawBreaker(p, size());
    else
        drawIxo(p, size());
}

} // namespace titlepictures
