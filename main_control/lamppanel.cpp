// The lamp panel of the live-data and diagnosis record pages.

#include "main_control/lamppanel.h"

#include "breaker_data/breakerrecords.h"
#include "interfaces/devicelookup.h"
#include "main_control/controltexts.h"
#include "main_control/ledbar4control.h"
#include "main_control/pageformat.h"
#include "param_controls/controlparts.h"
#include "platform/regionalforms.h"
#include "platform/vb.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>

namespace {

// Lamp tops inside a bar, in pixels (95, 575, 1055, 1535 twips).
constexpr std::array<int, 4> kLampTop{6, 38, 70, 102};

// The names the two panels' controls carry.
struct PanelNames {
    int index;                                     // txtZeit, frmStatus, frmPhase index
    const char* barName;                           // LEDBarAkt / LEDBarDiag
    std::array<int, 2> headers;                    // lblStat of the trip and warning headers
    std::array<std::array<int, 4>, 3> lampLabels;  // lblStat per bar and lamp
    const char* shapeName;                         // around the motor-protection label
    int phaseFirst;                                // frPhaseMsg / txtPhaseMsg index of L1
};

const PanelNames& namesOf(LampPanel::Kind kind)
{
    static const PanelNames live{0, "LEDBarAkt", {0, 2}, {{{3, 4, 5, 6}, {7, 8, 9, 15}, {10, 11, 12, 20}}}, "Shape1_2", 4};
    static const PanelNames record{1, "LEDBarDiag", {24, 25}, {{{16, 17, 18, 19}, {22, 21, 23, 31}, {27, 28, 29, 30}}}, "Shape1_7", 0};
    return kind == LampPanel::Kind::LiveData ? live : record;
}

// The time line changes once a second. A label that lets its page show through makes each change
// repaint the page's frame and caption under it as well; this one paints what lies under it
// itself, from a picture of its parent taken once, so a new time repaints the label alone. The
// picture is taken anew whenever the parent paints (its look changed: caption, font, style,
// palette) or the label's size or look changes.
class TimeLineLabel : public QLabel {
public:
    explicit TimeLineLabel(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setAttribute(Qt::WA_OpaquePaintEvent);
        parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Paint && !m_takingUnder)
            m_under = QPixmap();
        return QLabel::eventFilter(watched, event);
    }

    void changeEvent(QEvent* event) override
    {
        m_under = QPixmap();
        QLabel::changeEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        m_under = QPixmap();
        QLabel::resizeEvent(event);
    }

    void moveEvent(QMoveEvent* event) override
    {
        m_under = QPixmap();
        QLabel::moveEvent(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (m_under.isNull())
            takeUnder();
        {
            QPainter painter(this);
            painter.drawPixmap(0, 0, m_under);
        }
        QLabel::paintEvent(event);
    }

private:
    // The parent's own painting (its background and frame, none of its children) where the label
    // lies.
    void takeUnder()
    {
        QWidget* parent = parentWidget();
        const qreal ratio = devicePixelRatioF();
        QPixmap under(size() * ratio);
        under.setDevicePixelRatio(ratio);
        under.fill(Qt::transparent);
        {
            // The parent's paint event of this picture is not a change of its look.
            const QScopedValueRollback<bool> taking(m_takingUnder, true);
            parent->render(&under, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        }
        m_under = under;
    }

    QPixmap m_under;
    bool m_takingUnder = false;
};

QLabel* newLabel(QWidget* parent, const QString& name, const QRect& r, const QString& text = QString())
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setText(text);
    return l;
}

} // namespace

LampPanel::LampPanel(QWidget* page, Kind kind) : m_kind(kind)
{
    const PanelNames& n = namesOf(kind);
    m_time = new TimeLineLabel(page);
    m_time->setObjectName(QStringLiteral("txtZeit_%1").arg(n.index));
    m_time->setGeometry(250, 18, 230, 18);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_time->setVisible(false);

    m_status = new QGroupBox(page);
    m_status->setObjectName(QStringLiteral("frmStatus_%1").arg(n.index));
    m_status->setGeometry(8, 38, 473, 178);
    m_headers[0] = newLabel(m_status, QStringLiteral("lblStat_%1").arg(n.headers[0]), QRect(8, 18, 270, 16));
    m_headers[1] = newLabel(m_status, QStringLiteral("lblStat_%1").arg(n.headers[1]), QRect(290, 18, 175, 16));
    const std::array<int, 3> barX{8, 96, 290};
    const std::array<int, 3> labelWidth{44, 150, 138};
    for (int b = 0; b < 3; ++b) {
        m_bars[b] = new LEDBar4Control(m_status);
        m_bars[b]->setObjectName(QLatin1String(n.barName) + QString::number(b + 1));
        m_bars[b]->move(barX[b], 38);
        for (int lamp = 0; lamp < 4; ++lamp) {
            const int index = n.lampLabels[b][lamp];
            const QRect r(barX[b] + 40, 38 + kLampTop[lamp], labelWidth[b], 20);
            m_lampLabels[b][lamp] = newLabel(m_status, QStringLiteral("lblStat_%1").arg(index), r);
            m_lampLabels[b][lamp]->setWordWrap(true);
        }
    }
    const std::array<QString, 4> tripSymbols{QStringLiteral("I<sub>i</sub>"), QStringLiteral("I<sub>sd</sub>"),
                                             QStringLiteral("I<sub>r</sub>"), QStringLiteral("I<sub>g</sub>")};
    for (int lamp = 0; lamp < 4; ++lamp) {
        m_lampLabels[0][lamp]->setTextFormat(Qt::RichText);  // our own symbols with their subscripts
        m_lampLabels[0][lamp]->setText(tripSymbols[lamp]);
    }
    m_lampLabels[1][0]->setText(QStringLiteral("I\u00b2t"));
    m_shape = new QFrame(m_status);
    m_shape->setObjectName(QLatin1String(n.shapeName));
    m_shape->setFrameShape(QFrame::Box);
    m_shape->setGeometry(m_lampLabels[1][3]->geometry().adjusted(-3, -2, 3, 2));
    m_shape->lower();
}

void LampPanel::buildPhaseRows(QWidget* page)
{
    const PanelNames& n = namesOf(m_kind);
    const std::array<QString, 4> phaseNames{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"), QStringLiteral("N")};
    m_phase = new QGroupBox(page);
    m_phase->setObjectName(QStringLiteral("frmPhase_%1").arg(n.index));
    m_phase->setGeometry(248, 222, 233, 128);
    for (int i = 0; i < 4; ++i) {
        const int index = n.phaseFirst + i;
        auto* row = new QFrame(m_phase);
        row->setObjectName(QStringLiteral("frPhaseMsg_%1").arg(index));
        row->setGeometry(8, 20 + 26 * i, 217, 24);
        newLabel(row, QStringLiteral("lblPhase_%1").arg(index), QRect(0, 2, 30, 20), phaseNames[i]);
        auto* box = new QLineEdit(row);
        box->setObjectName(QStringLiteral("txtPhaseMsg_%1").arg(index));
        box->setGeometry(34, 1, 183, 22);
        box->setReadOnly(true);
        box->setText(QStringLiteral("--"));
        m_phaseBoxes[i] = box;
        m_phaseRows[i] = row;
    }
}

void LampPanel::bindTexts()
{
    controltexts::bindTexts(m_lampLabels[2][3], 33, 0);  // asymmetry
    controltexts::bindTexts(m_lampLabels[1][3], 35, 0);  // motor-protection trip
    controltexts::bindTexts(m_lampLabels[1][1], 21, 0);
    controltexts::bindTexts(m_lampLabels[1][2], 22, 0);
    controltexts::bindTexts(m_status, 27, 0);
    controltexts::bindTexts(m_headers[0], 28, 0);
    controltexts::bindTexts(m_headers[1], 29, 0);
    for (int j = 0; j < 3; ++j)
        controltexts::bindTexts(m_lampLabels[2][j], 30 + j, 0);
    controltexts::bindTexts(m_phase, 40, 0);
    for (int i = 0; i < 4; ++i)
        controltexts::bindTexts(m_phaseBoxes[i], 0, 403 + i);
}

void LampPanel::initBars()
{
    for (LEDBar4Control* bar : m_bars)
        bar->Init_LEDBar();
    for (int16_t i = 0; i < LEDBar4Control::LampCount; ++i) {
        m_bars[0]->Set_ToolTipID(i, int16_t(380 + i));
        m_bars[1]->Set_ToolTipID(i, int16_t(384 + i));
        m_bars[2]->Set_ToolTipID(i, i < 3 ? int16_t(388 + i) : int16_t(417));
    }
}

void LampPanel::setLamp(bool bState, int16_t iLED, int16_t iBar)
{
    if (iBar < 1 || iBar > 3)
        return;
    const int16_t on = iBar == 3 ? LEDBar4Control::Yellow : LEDBar4Control::Red;
    const int16_t wanted = bState ? on : int16_t(LEDBar4Control::Off);
    LEDBar4Control* bar = m_bars[iBar - 1];
    if (bar->GetLEDStatus(iLED) != wanted)
        bar->SetLEDStatus(iLED, wanted);
}

void LampPanel::allOff()
{
    for (LEDBar4Control* bar : m_bars)
        bar->SetAllLEDsOFF();
}

void LampPanel::showTime(const QString& date, const QString& time)
{
    // Every poll brings the stamp of the values shown, a new one at most once a second: it is
    // read and formatted when it changes (a date read converts local time, a look at the zone
    // file each), and the line is touched only then or when the language or region changed.
    const QLocale numbers = regional::numbers();
    const QLocale names = regional::names();
    if (m_stamp.read && date == m_stamp.date && time == m_stamp.time && numbers == m_stamp.numbers &&
        names == m_stamp.names)
        return;
    m_stamp = {date, time, true, numbers, names};
    const QString line = pageformat::clockLine(date, time);
    if (!line.isEmpty()) {
        m_time->setText(line);
        m_time->setVisible(true);
    } else {
        m_time->setVisible(false);
        m_time->clear();
    }
}

void LampPanel::setPhaseTexts(const QStringList& texts, int16_t poles)
{
    for (int i = 0; i < 3; ++i)
        pelmora::setChangedText(m_phaseBoxes[i], texts[i]);
    if (poles == 4)
        pelmora::setChangedText(m_phaseBoxes[3], texts[3]);
}

void LampPanel::clearPhases()
{
    for (QLineEdit* box : m_phaseBoxes)
        pelmora::setChangedText(box, QStringLiteral("--"));
}

void LampPanel::setPhasesCurrent(bool current)
{
    for (QLineEdit* box : m_phaseBoxes)
        box->setEnabled(current);
}

void LampPanel::setNeutralShown(bool shown)
{
    m_phaseRows[3]->setVisible(shown);
}

void LampPanel::setMotorProtectionShown(bool shown)
{
    m_bars[1]->HideLED(3, !shown);
    m_lampLabels[1][3]->setVisible(shown);
    m_shape->setVisible(shown);
}

void LampPanel::setAsymmetryShown(bool shown)
{
    m_bars[2]->HideLED(3, !shown);
    m_lampLabels[2][3]->setVisible(shown);
}

void LampPanel::showOptionalLampsOf(IDeviceLookup& db, const QString& type)
{
    const bool motorProtection = db.GetDevParam(type, QStringLiteral("Lastabwurf")) == QLatin1String("yes");
    const bool asymmetry = db.GetDevParam(type, QStringLiteral("Asymmetrie")) == QLatin1String("yes");
    setMotorProtectionShown(motorProtection);
    setAsymmetryShown(asymmetry);
}

void LampPanel::setWarningTexts(int16_t loadWarnText, int16_t lampTips)
{
    for (int j = 0; j < 3; ++j) {
        m_lampLabels[2][j]->setProperty("captionTextId", loadWarnText + j);
        m_bars[2]->Set_ToolTipID(int16_t(j), int16_t(lampTips + j));
    }
}

QStringList phaseTexts(const StatusValType& sv, int16_t poles, const CurrentReference& reference)
{
    const QStringList codes{sv.Phase1, sv.Phase2, sv.Phase3, sv.Phase4};
    QStringList texts;
    for (const QString& code : codes)
        texts << controltexts::GetText(reference.phaseTextBase + vb::CInt(vb::Val(code)));
    const QString ok = QStringLiteral("OK");
    const bool allOk = texts[0] == ok && texts[1] == ok && texts[2] == ok && (poles != 4 || texts[3] == ok);
    if (allOk && sv.bIi)
        texts = QStringList{QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--")};
    return texts;
}
