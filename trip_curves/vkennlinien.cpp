#include "trip_curves/vkennlinien.h"

#include "platform/twips.h"
#include "platform/vb.h"
#include "trip_curves/chartsurface.h"
#include "trip_curves/trip_curveslog.h"

#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QtGlobal>

#include <algorithm>

// The screen picture: always covers the whole control; its repaint draws the chart afresh.
class VKennlinien::Picture : public QWidget {
public:
    explicit Picture(VKennlinien* owner) : QWidget(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("Picture1"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_owner->paintPicture(p);
    }

private:
    VKennlinien* m_owner;
};

namespace {

// Keeps an error of a drawing that has no caller (repaint, timer tick) from ending the program:
// the chart stays as drawn so far and the error is logged.
template <typename F>
void drawWithoutCaller(const char* where, F&& draw)
{
    try {
        draw();
    } catch (const vb::VbError& e) {
        qCWarning(lcTripCurves, "%s: %s", where, qPrintable(vb::errorText(e)));
    } catch (const std::exception& e) {
        qCWarning(lcTripCurves, "%s: %s", where, e.what());
    } catch (...) {
        qCWarning(lcTripCurves, "%s: unknown error", where);
    }
}

template <typename T>
bool assignIfDifferent(T& stored, const T& value)
{
    if (stored == value)
        return false;
    stored = value;
    return true;
}

} // namespace

VKennlinien::VKennlinien(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VKennlinien"));
    m_picture1 = new Picture(this);
    m_picture1->setGeometry(rect());
    m_timer1 = new VbTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer1, &VbTimer::Timer, this, &VKennlinien::onTimerTick);
    m_timer1->setInterval(kRedrawInterval);
    m_timer1->setEnabled(true);
}

VKennlinien::~VKennlinien() = default;

void VKennlinien::checkSlot(int16_t nr) const
{
    if (nr < 0 || nr >= kSlotCount)
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
}

void VKennlinien::setLParam(int16_t nr, bool enable, const QString& name, int16_t r, int16_t g, int16_t b, int16_t typ,
                            double ir, int32_t tr, double isd, int32_t tsd, double ii, bool i2t, double inenn,
                            double icu, int32_t hz)
{
    checkSlot(nr);
    Slot& s = m_slots[nr];
    bool changed = false;
    changed |= assignIfDifferent(s.enable, enable);
    changed |= assignIfDifferent(s.name, name);
    changed |= assignIfDifferent(s.r, r);
    changed |= assignIfDifferent(s.g, g);
    changed |= assignIfDifferent(s.b, b);
    changed |= assignIfDifferent(s.trip, kennlinien::TripSettings{ir, tr, isd, tsd, ii, i2t, icu, typ, hz});
    changed |= assignIfDifferent(s.inenn, inenn);
    m_redrawPending = true;
    m_imageFresh = false;
    // A curve below its rated current or with a negative short-time delay is never shown.
    if ((s.trip.ii < s.inenn || s.trip.tsd < 0) && s.enable) {
        s.enable = false;
        changed = true;
    }
    if (changed)
        scheduleRedraw();
}

void VKennlinien::setCurveShown(int16_t nr, bool shown)
{
    checkSlot(nr);
    if (assignIfDifferent(m_slots[nr].curveShown, shown)) {
        m_redrawPending = true;
        m_imageFresh = false;
        scheduleRedraw();
    }
}

void VKennlinien::setXstart(double v)
{
    m_scale = kennlinien::ChartScale(v, m_scale.plotWidth(), m_scale.plotHeight());
    m_imageFresh = false;
}

double VKennlinien::KL(double i, double /*inenn*/, double ir, int32_t tr, double isd, int32_t tsd, double ii,
                       bool i2t, double icu, int16_t typ, int32_t hz) const
{
    return kennlinien::TripModel({ir, tr, isd, tsd, ii, i2t, icu, typ, hz}).tripTime(i);
}

double VKennlinien::Arcsin(double d) const
{
    return kennlinien::TripModel::arcsin(d);
}

int32_t VKennlinien::CalcX(double x) const
{
    return m_scale.calcX(x);
}

int32_t VKennlinien::CalcY(double y) const
{
    return m_scale.calcY(y);
}

double VKennlinien::RevCalcX(int32_t x) const
{
    return m_scale.revCalcX(x);
}

void VKennlinien::setlTypStr(int16_t nr, const QString& s)
{
    checkSlot(nr);
    m_slots[nr].typStr = s;
    m_imageFresh = false;
}

void VKennlinien::setLText(int16_t nr, const QString& s1, const QString& s2, const QString& s3, const QString& s4,
                           const QString& s5, const QString& s6, const QString& s7, const QString& s8,
                           const QString& s9, const QString& s10, const QString& s11, const QString& s12,
                           const QString& s13, const QString& s14, const QString& s15, const QString& s16)
{
    checkSlot(nr);
    m_slots[nr].text = {s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15, s16};
    m_imageFresh = false;
}

void VKennlinien::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_picture1->setGeometry(rect());
    m_redrawPending = true;
    scheduleRedraw();
}

void VKennlinien::scheduleRedraw()
{
    // A running timer keeps its period, so that a stream of changes cannot hold the redraw off.
    if (!m_timer1->Enabled())
        m_timer1->setEnabled(true);
}

void VKennlinien::onTimerTick()
{
    m_timer1->setEnabled(false);
    if (!m_redrawPending)
        return;
    m_redrawPending = false;
    drawWithoutCaller("redraw", [this] { MyDraw(); });
}

VKennlinien::PictureInputs VKennlinien::pictureInputs(QSize size, qreal pixelRatio) const
{
    PictureInputs in;
    in.background.size = size;
    in.background.pixelRatio = pixelRatio;
    in.background.xstart = xstart();
    in.background.texts = {m_titel, m_topText, m_xText, m_yText, m_bottomText, m_bottomText2, m_unterschriftText};
    for (int nr = 0; nr < kDrawnSlots; ++nr) {
        const Slot& s = m_slots[nr];
        in.background.legend[nr] = {s.enable, s.name, s.text};
        in.curves[nr] = s;
    }
    return in;
}

void VKennlinien::MyDraw()
{
    // The picture shows what was drawn, also when the drawing failed part way.
    const auto showPicture = qScopeGuard([this] { m_picture1->update(); });
    drawOnScreen();
}

void VKennlinien::paintPicture(QPainter& windowPainter)
{
    // MyDraw has just drawn the picture from the current state: show that; any other repaint
    // draws afresh.
    if (!m_imageFresh || m_image.deviceIndependentSize().toSize() != size().expandedTo(QSize(1, 1)))
        drawWithoutCaller("repaint", [this] { drawOnScreen(); });
    m_imageFresh = false;
    windowPainter.drawImage(QPoint(0, 0), m_image);
}

void VKennlinien::MyPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printOn(printer);
}

void VKennlinien::MyPrint2(QPaintDevice* p1)
{
    auto* printer = dynamic_cast<QPrinter*>(p1);
    if (!printer)
        throw vb::VbError::standard(vb::ErrTypeMismatch);
    printOn(*printer);
}

void VKennlinien::printOn(QPrinter& printer)
{
    // The redraw timer stays off while the printer is drawn on: a tick from any event loop that
    // runs during the print would redraw the screen picture and reset the scale and margins half
    // way through the page. It runs again however the print ends.
    m_timer1->setEnabled(false);
    const auto restartTimer = qScopeGuard([this] { m_timer1->setEnabled(true); });

    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw vb::VbError(kErrPrinter, QStringLiteral("Printer error"));
    const QRectF page = printer.pageLayout().fullRectPoints();
    constexpr double kTwipsPerPoint = 20.0;
    kennlinien::ChartSurface target(painter, printer.resolution() / 1440.0, page.width() * kTwipsPerPoint,
                                    page.height() * kTwipsPerPoint, false, &m_textMeasure);
    try {
        DrawChart(target);
    } catch (...) {
        printer.abort();
        painter.end();
        throw;
    }
    if (!painter.end())
        throw vb::VbError(kErrPrinter, QStringLiteral("Printer error"));
}
