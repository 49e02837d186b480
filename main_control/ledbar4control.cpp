/*
 * Draws a bar of four framed lamps stacked in a column, each showing one of four pictures that all
 * bars share, chosen by a status kept beside it. The constructor builds the frames and lamps and
 * fills the picture table once. SetLEDStatus and SetAllLEDsOFF swap a lamp's picture and record
 * its status together, so GetLEDStatus reports what is drawn. Set_ToolTipID only stores tooltip
 * numbers; they become tooltips when Initialize_Tooltip runs, so they must be set before it.
 */
#include "main_control/ledbar4control.h"

#include "main_control/controltexts.h"
#include "main_control/main_controllog.h"
#include "param_controls/tooltipclass.h"
#include "platform/messageservice.h"
#include "platform/twips.h"
#include "platform/vb.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>

namespace {

// The lamp pictures are drawn once and shared by every bar through the pixmap cache.
QPixmap lampPicture(int size, const QColor& fill)
{
    // The key holds the size and the RGB value in hex, so each size and colour gets its own
    // picture; a bar built at another scale draws new ones.
    const QString key = QStringLiteral("kestavo-lamp-%1-%2").arg(size).arg(fill.rgb(), 0, 16);
    QPixmap pixmap;
    // The cache may have evicted the picture, in which case it is simply drawn again.
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(size * 0.38, size * 0.35), size * 0.6);
    g.setColorAt(0, fill.lighter(160));
    g.setColorAt(1, fill);
    p.setPen(QPen(fill.darker(180), 1));
    p.setBrush(g);
    // The 1.5-pixel inset keeps the antialiased one-pixel outline inside the pixmap; for size 20
    // the ellipse spans 1.5 to 18.5.
    p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    p.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

LEDBar4Control::LEDBar4Control(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LEDBar4Control"));
    resize(twips::toPixels(555), twips::toPixels(1935));
    const int lampSize = twips::toPixels(300);
    // The order follows Status (0 never set, 1 off, 2 yellow, 3 red), so a status value indexes
    // its picture directly.
    m_pictures = {lampPicture(lampSize, QColor(200, 200, 200)), lampPicture(lampSize, QColor(110, 110, 110)),
                  lampPicture(lampSize, QColor(240, 200, 0)), lampPicture(lampSize, QColor(215, 30, 30))};
    constexpr std::array<int, LampCount> lampTops{95, 575, 1055, 1535};
    constexpr std::array<int, LampCount> shapeTops{0, 480, 960, 1440};
    QPalette border = palette();
    border.setColor(QPalette::WindowText, QColor(128, 128, 128));
    for (int i = 0; i < LampCount; ++i) {
        auto* shape = new QFrame(this);
        shape->setObjectName(QStringLiteral("Shape1_%1").arg(i));
        // Frames sit 480 twips apart but are 495 high, so neighbouring frames overlap by 15 twips;
        // each lamp sits 95 twips below its frame's top.
        shape->setGeometry(0, twips::toPixels(shapeTops[i]), twips::toPixels(525), twips::toPixels(495));
        shape->setFrameStyle(QFrame::Box | QFrame::Plain);
        shape->setLineWidth(1);
        shape->setPalette(border);
        m_shapes[i] = shape;
        auto* lamp = new QLabel(this);
        lamp->setTextFormat(Qt::PlainText);
        lamp->setObjectName(QStringLiteral("PicStatus_%1").arg(i));
        lamp->setGeometry(twips::toPixels(105), twips::toPixels(lampTops[i]), lampSize, lampSize);
        // New lamps show the never-set picture, matching the zero-initialised m_status.
        lamp->setPixmap(m_pictures[0]);
        m_lamps[i] = lamp;
    }
}

LEDBar4Control::~LEDBar4Control() = default;

void LEDBar4Control::SetLEDStatus(int16_t iLEDIndex, int16_t iNewStatus)
{
    if (iLEDIndex < 0 || iLEDIndex >= LampCount) {
        MsgBox(QStringLiteral("Parameter iLEDIndex ausserhalb des g\u00fcltigen Bereichs!"), vb::vbOKOnly);
        return;
    }
    // Status 0 is rejected, so once this call has set a lamp, it cannot put it back to never set.
    if (iNewStatus < Off || iNewStatus > Red) {
        MsgBox(QStringLiteral("Parameter iNewStatus ausserhalb des g\u00fcltigen Bereichs!"), vb::vbOKOnly);
        return;
    }
    m_lamps[iLEDIndex]->setPixmap(m_pictures[iNewStatus]);
    m_status[iLEDIndex] = iNewStatus;
}

int16_t LEDBar4Control::GetLEDStatus(int16_t iLEDIndex) const
{
    return iLEDIndex >= 0 && iLEDIndex < LampCount ? m_status[iLEDIndex] : int16_t(0);
}

void LEDBar4Control::SetAllLEDsOFF()
{
    for (int i = 0; i < LampCount; ++i) {
        m_lamps[i]->setPixmap(m_pictures[Off]);
        m_status[i] = Off;
    }
}

void LEDBar4Control::HideLED(int16_t iLEDIndex, bool bHide)
{
    if (iLEDIndex < 0 || iLEDIndex >= LampCount)
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    m_lamps[iLEDIndex]->setVisible(!bHide);
    m_shapes[iLEDIndex]->setVisible(!bHide);
}

void LEDBar4Control::Init_LEDBar(int16_t Anzahl)
{
    // Hides every index from Anzahl on: 3 hides lamp 3 only, and 4 hides nothing and never shows a
    // lamp hidden earlier.
    for (int16_t i = LampCount - 1; i >= 0; --i)
        if (i > Anzahl - 1)
            HideLED(i, true);
}

void LEDBar4Control::Set_ToolTipID(int16_t iLEDIndex, int16_t iTTID)
{
    if (iLEDIndex >= 0 && iLEDIndex < LampCount)
        m_tipIds[iLEDIndex] = iTTID;
}

void LEDBar4Control::Initialize_Tooltip(QWidget* mhWnd)
{
    try {
        // Replacing the pointer deletes any earlier tooltip object, so a second call rebuilds
        // every tooltip from the current numbers.
        m_toolTip = std::make_unique<pelmora::ToolTipClass>();
        m_toolTip->Create(mhWnd, -1, -1);
        for (int i = 0; i < LampCount; ++i) {
            // A number of zero or less was never set and gets a text naming the lamp instead.
            const QString text = m_tipIds[i] > 0
                                     ? controltexts::GetText(m_tipIds[i])
                                     : QStringLiteral("Keine Tooltip-ID f\u00fcr PicStatus(%1)").arg(i);
            m_toolTip->AddTool(m_lamps[i], text, 0);
        }
    } catch (const vb::VbError& e) {
        // A VbError from creation or a text look-up ends the loop, and the lamps not yet reached
        // get no tooltip.
        MessageService::instance().showError(QStringLiteral("Initialize_Tooltip"), e.number(), e.description(), 0);
    }
}

bool LEDBar4Control::isLampHidden(int index) const
{
    // isHidden is true only when the lamp was hidden itself, by HideLED, not when the whole bar is
    // out of view.
    return m_lamps[index]->isHidden();
}
