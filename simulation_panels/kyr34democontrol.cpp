/*
 * Builds a fixed-size demo panel for a list of settings in two layouts. Each setting gets a rotary
 * switch with minus and plus buttons and a value and a name label. The first layout is a grid of
 * switches; the second is the hr2 panel, an overlay covering nearly the whole panel that is shown
 * only for frame size "2". After setPDataLayer has attached a layer, SetKyrType reads the type's
 * parameters from the layer's device lookup, fills the labels, writes fixed settings to the
 * layer's demo and shows only the switches marked "free". InitData then sets the switch positions
 * and texts from the layer's current parameters. A status lamp in each layout follows the layer's
 * status values on each successful data change.
 */
#include "simulation_panels/kyr34democontrol.h"
#include "interfaces/breakersetting.h"

#include "interfaces/devicelookup.h"
#include "platform/messageservice.h"
#include "platform/twipsrect.h"
#include "platform/vb.h"
#include "simulation_panels/rotaryswitch.h"
#include "simulation_panels/simulation_panelslog.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Two lines of the type suffix, above the status lamp.
constexpr int kTypeLabelHeightTw = 540;

// Creates a child widget with its object name and geometry; a type that has setTextFormat, such as
// QLabel, is set to plain text so a database text is never read as rich text.
template <typename W>
W* make(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* w = new W(parent);
    if constexpr (requires { w->setTextFormat(Qt::PlainText); })
        w->setTextFormat(Qt::PlainText);
    w->setObjectName(name);
    w->setGeometry(geometry);
    return w;
}

// Joins base and index with an underscore: indexed("PicStatus", 1) gives "PicStatus_1", the name
// of each layout's copy of a widget.
QString indexed(const char* base, int index)
{
    return QString::fromLatin1(base) + QLatin1Char('_') + QString::number(index);
}

// A 20 by 20 lamp on a transparent background: a grey disc of 18 pixels with a centred lens of 12
// pixels in the given colour.
QPixmap lampPicture(const QColor& lens)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(160, 160, 160));
    p.drawEllipse(QRectF(1, 1, 18, 18));
    p.setBrush(lens);
    p.drawEllipse(QRectF(4, 4, 12, 12));
    return pm;
}

// A setting index from the device database: a number from 0 to 255.
uint8_t toSettingByte(const QString& text)
{
    // Text that tryCDbl rejects raises a type mismatch error, which the caller's catch block
    // reports.
    double v = 0;
    if (!vb::tryCDbl(text, &v))
        throw vb::VbError::standard(vb::ErrTypeMismatch);
    return vb::CByte(v);
}

const QColor kYellow(255, 255, 128), kYellowRim(128, 128, 0);
const QColor kRed(255, 0, 0), kRedRim(128, 0, 0);

} // namespace

Kyr34DemoControl::Kyr34DemoControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Kyr34DemoControl"));
    setFixedSize(twips::toPixels(7380), twips::toPixels(2910));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(pal);

    // The pictures must exist before the layouts are built, since each build ends with
    // showLamp(false).
    m_lampOff = lampPicture(QColor(110, 40, 20));
    m_lampOn = lampPicture(QColor(255, 181, 123));

    buildStandardLayout();
    buildFrameSize2Layout();
    // hr2 is built last and raised, so when shown it covers the standard layout; it stays hidden
    // until SetKyrType reads frame size "2".
    m_hr2->hide();

    // Each timeout flips the lamp, so an interval of 500 ms gives one full on-and-off cycle per
    // second.
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] { showLamp(!m_bLEDOn); });
}

Kyr34DemoControl::~Kyr34DemoControl()
{
    m_blinkTimer.stop();
}

// Positions are in twips relative to parent: the value label sits 270 above the knob and the name
// label 15 below it, both 300 wider on each side. The buttons flank the knob with their bottom
// edges on its bottom edge. The group is stored at rowOf(s).layout[index], where index 0 is the
// standard layout and 1 is hr2.
Kyr34DemoControl::Controls Kyr34DemoControl::makeControls(QWidget* parent, Setting s, int index, int x, int y,
                                                          int side, const QString& caption)
{
    const QString n = ctlName(s);
    const bool yellow = s == Ir || s == Tr;
    Controls c;
    // Ir and Tr get yellow knobs; every other setting gets a red one.
    c.knob = new RotarySwitch(s == Ir ? 12 : 8, yellow ? kYellow : kRed, yellow ? kYellowRim : kRedRim, parent);
    c.knob->setObjectName(indexed(QStringLiteral("ctlParam%1").arg(n).toLatin1().constData(), index));
    c.knob->setGeometry(twips::rect(x, y, side, side));
    c.value = make<QLabel>(parent, indexed(QStringLiteral("lbl%1Val").arg(n).toLatin1().constData(), index),
                           twips::rect(x - 300, y - 270, side + 600, 255));
    c.value->setAlignment(Qt::AlignCenter);
    c.name = make<QLabel>(parent, indexed(QStringLiteral("lbl%1").arg(n).toLatin1().constData(), index),
                          twips::rect(x - 300, y + side + 15, side + 600, 255));
    c.name->setAlignment(Qt::AlignCenter);
    c.name->setText(caption);
    c.minus = make<QPushButton>(parent, indexed(QStringLiteral("btn%1min").arg(n).toLatin1().constData(), index),
                                twips::rect(x - 270, y + side - 255, 255, 255));
    c.plus = make<QPushButton>(parent, indexed(QStringLiteral("btn%1max").arg(n).toLatin1().constData(), index),
                               twips::rect(x + side + 15, y + side - 255, 255, 255));
    QFont bold = c.minus->font();
    bold.setBold(true);
    c.minus->setFont(bold);
    c.plus->setFont(bold);
    c.minus->setText(QStringLiteral("-"));
    c.plus->setText(QStringLiteral("+"));
    // The lambdas capture only the setting, so the buttons of both layouts call the same step(),
    // which moves both knobs.
    connect(c.minus, &QPushButton::clicked, this, [this, s] { step(s, -1); });
    connect(c.plus, &QPushButton::clicked, this, [this, s] { step(s, +1); });
    rowOf(s).layout[index] = c;
    return c;
}

void Kyr34DemoControl::fitTypeLabel(QLabel* label)
{
    // The suffix may carry the firmware range of the type's name: it wraps at its blanks onto a
    // second line above the status lamp, and a part still too long for the column takes a
    // smaller font, down to 6 points.
    label->setWordWrap(true);
    // Each call starts again from the panel's font, so a suffix shrunk for one type does not leave
    // a shorter one small.
    QFont font = this->font();
    auto fits = [&] {
        const QFontMetrics fm(font);
        // The box is as wide as the label and 10000 high, so the text wraps at the label's width
        // and the height shows whether every line fits.
        const QRect needed = fm.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
        return needed.width() <= label->width() && needed.height() <= label->height();
    };
    // Steps of half a point: a 9-point font reaches 6 after at most six steps.
    while (!fits() && font.pointSizeF() > 6.0)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}

void Kyr34DemoControl::buildStandardLayout()
{
    // The left column holds the lamp, its caption and the Nennstrom, Baugroesse and type labels;
    // the switches stand in four columns of two rows.
    m_picStatus[0] = make<QLabel>(this, indexed("PicStatus", 0), twips::rect(240, 1200, 300, 300));
    // The caption keeps clear of the window's edge, as the other labels of the column do.
    auto* lampCaption = make<QLabel>(this, QStringLiteral("lblLamp_0"), twips::rect(60, 1530, 1200, 480));
    lampCaption->setWordWrap(true);
    lampCaption->setText(QStringLiteral("70% Ir/100% Ir"));
    lampCaption->setAlignment(Qt::AlignCenter);
    m_lblNennstrom[0] = make<QLabel>(this, indexed("lblNennstrom", 0), twips::rect(60, 60, 1200, 255));
    m_lblBaugroesse[0] = make<QLabel>(this, indexed("lblBaugroesse", 0), twips::rect(60, 330, 1200, 255));
    m_lblKyrType[0] = make<QLabel>(this, indexed("lblKyrType", 0), twips::rect(60, 600, 1200, kTypeLabelHeightTw));

    // Twips: Ir/Tr in the first column, Isd/Tsd in the second, Ii above the I2t switch in the
    // third, Idn/Tvdn in the fourth.
    const int columns[4] = {1560, 3060, 4560, 6060};
    const int rows[2] = {330, 1620};
    makeControls(this, Ir, 0, columns[0], rows[0], 615, QStringLiteral("Ir/nxIn"));
    makeControls(this, Tr, 0, columns[0], rows[1], 615, QStringLiteral("tr/s(6xIr)"));
    makeControls(this, Isd, 0, columns[1], rows[0], 615, QStringLiteral("Isd/nxIr"));
    makeControls(this, Tsd, 0, columns[1], rows[1], 615, QStringLiteral("tsd/ms"));
    // The empty caption is filled by SetKyrType from the database's depends text.
    makeControls(this, Ii, 0, columns[2], rows[0], 615, QString());
    makeControls(this, Idn, 0, columns[3], rows[0], 615, QStringLiteral("Ig/nxIn"));
    makeControls(this, Tvdn, 0, columns[3], rows[1], 615, QStringLiteral("tg/ms"));

    auto* isdMax = make<QLabel>(this, QStringLiteral("lblIsdmax"), twips::rect(2400, 2520, 2000, 240));
    isdMax->setText(QStringLiteral("Isdmax=6xIr"));
    isdMax->setAlignment(Qt::AlignCenter);

    // The I2t slide switch below Ii: the black square stands at the top for On.
    m_frI2t = make<QWidget>(this, QStringLiteral("frI2t"), twips::rect(columns[2] - 420, rows[1] - 300, 420, 1000));
    m_btnI2tOn = make<QPushButton>(m_frI2t, QStringLiteral("btnI2tOn"), twips::rect(0, 300, 420, 255));
    m_btnI2tOn->setText(QStringLiteral("On"));
    m_btnI2tOff = make<QPushButton>(m_frI2t, QStringLiteral("btnI2tOff"), twips::rect(0, 660, 420, 255));
    m_btnI2tOff->setText(QStringLiteral("Off"));
    m_lblI2t = make<QLabel>(this, QStringLiteral("lblI2t"), twips::rect(columns[2], rows[1] - 300, 615, 255));
    m_lblI2t->setText(QStringLiteral("I\u00B2t"));
    m_shape6 = make<QWidget>(this, QStringLiteral("Shape6"), twips::rect(columns[2] + 180, I2tOnTop, 255, 615));
    m_shape6->setStyleSheet(QStringLiteral("border: 1px solid black;"));
    m_switchI2t = make<QWidget>(this, QStringLiteral("switchI2t"), twips::rect(columns[2] + 180, I2tOffTop, 255, 255));
    m_switchI2t->setStyleSheet(QStringLiteral("background: black;"));
    connect(m_btnI2tOn, &QPushButton::clicked, this, [this] { setI2t(true); });
    connect(m_btnI2tOff, &QPushButton::clicked, this, [this] { setI2t(false); });
    // Gives the first lamp its off picture; the hr2 lamp is not built yet.
    showLamp(false);
}

void Kyr34DemoControl::buildFrameSize2Layout()
{
    // Its own filled background keeps the standard widgets behind it from showing through.
    m_hr2 = make<QWidget>(this, QStringLiteral("hr2"), twips::rect(0, 0, 7350, 2786));
    m_hr2->setAutoFillBackground(true);
    m_picStatus[1] = make<QLabel>(m_hr2, indexed("PicStatus", 1), twips::rect(240, 1200, 300, 300));
    auto* low = make<QLabel>(m_hr2, QStringLiteral("lblLamp70_1"), twips::rect(60, 1530, 900, 255));
    low->setText(QStringLiteral("70% Ir"));
    auto* high = make<QLabel>(m_hr2, QStringLiteral("lblLamp100_1"), twips::rect(60, 930, 900, 255));
    high->setText(QStringLiteral("100% Ir"));
    m_lblNennstrom[1] = make<QLabel>(m_hr2, indexed("lblNennstrom", 1), twips::rect(60, 60, 1200, 255));
    m_lblBaugroesse[1] = make<QLabel>(m_hr2, indexed("lblBaugroesse", 1), twips::rect(60, 330, 1200, 255));
    m_lblKyrType[1] = make<QLabel>(m_hr2, indexed("lblKyrType", 1), twips::rect(60, 600, 1200, kTypeLabelHeightTw));
    // One row at y 1200 with no Idn or Tvdn, so their layout[1] entries have no knob, which every
    // loop over a row's layouts skips.
    const int y = 1200;
    makeControls(m_hr2, Ir, 1, 1560, y, 658, QStringLiteral("Ir/nxIn"));
    makeControls(m_hr2, Tr, 1, 3060, y, 658, QStringLiteral("tr/s(6xIr)"));
    makeControls(m_hr2, Isd, 1, 4560, y, 660, QStringLiteral("Isd/nxIr"));
    makeControls(m_hr2, Tsd, 1, 6060, y, 658, QStringLiteral("tsd/ms"));
    // Ii lies on the spot of Isd; SetKyrType shows whichever is free.
    makeControls(m_hr2, Ii, 1, 4560, y, 660, QString());
    m_hr2->raise();
    showLamp(false);
}

// isHidden reports only the explicit hide, so this is true for frame size 2 even while the panel
// itself is off screen.
bool Kyr34DemoControl::frameSize2Shown() const
{
    return !m_hr2->isHidden();
}

// Drops every connection from the old layer to this panel before attaching; null leaves none
// attached, and layer() then throws.
void Kyr34DemoControl::setPDataLayer(CDataLayer* dl)
{
    if (m_obDataLayer)
        disconnect(m_obDataLayer, nullptr, this, nullptr);
    m_obDataLayer = dl;
    if (!dl)
        return;
    // A direct connection runs UpdateStatusLED inside the emit; a false result is ignored, and
    // exceptions are caught here so none reaches the emitter.
    connect(dl, &CDataLayer::OnDataChanged, this, [this](bool bResult) {
        if (!bResult)
            return;
        try {
            UpdateStatusLED();
        } catch (const std::exception& e) {
            qCWarning(lcSimulationPanels) << "UpdateStatusLED failed:" << e.what();
        }
    }, Qt::DirectConnection);
}

// Every use of the layer goes through here; with none attached it throws the object-not-set error
// that the callers' catch blocks report.
CDataLayer& Kyr34DemoControl::layer() const
{
    if (!m_obDataLayer)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *m_obDataLayer;
}

IDeviceLookup& Kyr34DemoControl::database() const
{
    IDeviceLookup* db = layer().obKyrInfo();
    if (!db)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *db;
}

// A setting outside the seven handled here yields empty text.
QString Kyr34DemoControl::valueText(Setting s, uint8_t index)
{
    CDataLayer& dl = layer();
    switch (s) {
    case Ir: return dl.IrSetText(index);
    case Tr: return dl.TrSetText(index);
    case Isd: return dl.IsdSetText(index);
    case Tsd: return dl.TsdSetText(index);
    case Ii: return dl.IiSetText(index);
    case Idn: return dl.IdnSetText(index);
    case Tvdn: return dl.TvdnSetText(index);
    default: return {};
    }
}

void Kyr34DemoControl::SetKyrType(QString& strKyrType)
{
    // Set to a mark from 1001 to 1009 as the steps proceed and passed to the error box; 0 means
    // the failure came before the label loop.
    int line = 0;
    try {
        // An empty type shows a box and leaves the panel and m_strKyrType unchanged.
        if (strKyrType.isEmpty()) {
            MsgBox(QStringLiteral("Fehler: strKyrType ist leer!"), vb::vbOKOnly);
            return;
        }
        m_strKyrType = strKyrType;
        IDeviceLookup& db = database();
        const QString& typ = m_strKyrType;
        // Read once; it fills both layouts' frame labels and shows hr2 only when it is "2".
        const QString frame = db.GetDevParam(typ, QStringLiteral("Baugroesse"));
        for (int i = 0; i < 2; ++i) {
            line = 1001;
            m_lblNennstrom[i]->setText(QStringLiteral("In=") + db.GetDevParam(typ, QStringLiteral("Nennstrom")) + QStringLiteral(" A"));
            line = 1002;
            m_lblBaugroesse[i]->setText(QStringLiteral("HR") + frame);
            line = 1003;
            // A type name without a "-" has no suffix to show.
            const int dash = typ.indexOf(QLatin1Char('-'));
            m_lblKyrType[i]->setText(dash < 0 ? QString() : typ.mid(dash));
            fitTypeLabel(m_lblKyrType[i]);
        }
        m_hr2->setVisible(frame == QLatin1String("2"));
        db.SetTUVersion(QString());

        // Settings the device fixes are written once here; their switches stay hidden.
        for (Setting s : {Ir, Isd, Ii, Tr, Tsd, Idn, Tvdn}) {
            // "free" and "fix" are skipped; any other value fixes the setting. An empty value
            // means the database maximum, so plus is disabled. The byte is written to the demo.
            Row& row = rowOf(s);
            const QString name = dbName(s);
            const QString v = db.GetFixValue(typ, name);
            if (v == QLatin1String("free") || v == QLatin1String("fix"))
                continue;
            const bool atMax = v.isEmpty();
            byte(s) = toSettingByte(atMax ? db.GetMax(typ, name) : v);
            for (Controls& c : row.layout) {
                if (!c.knob)
                    continue;
                c.minus->setEnabled(true);
                c.plus->setEnabled(!atMax);
            }
            layer().demo().SetDemoParam(s, byte(s));
        }
        // An empty I2T value resets the I2t parameter byte to 0 in the demo and leaves only On
        // enabled.
        if (db.GetFixValue(typ, QStringLiteral("I2T")).isEmpty()) {
            m_byteParam = 0;
            m_btnI2tOn->setEnabled(true);
            m_btnI2tOff->setEnabled(false);
            layer().demo().SetDemoParamByte(0);
        }

        // Idn and Tvdn are shown only when free and the demo device has the Idn module.
        const bool idnModule = layer().demo().DemoDeviceData().bMitIdnModul;
        auto free = [&](Setting s) { return db.GetFixValue(typ, dbName(s)) == QLatin1String("free"); };
        line = 1004;
        const bool irFree = free(Ir);
        Controls& ir = rowOf(Ir).layout[0];
        line = 1005;
        ir.knob->setVisible(irFree);
        line = 1006;
        ir.minus->setVisible(irFree);
        line = 1007;
        ir.plus->setVisible(irFree);
        line = 1008;
        ir.name->setVisible(irFree);
        line = 1009;
        setSettingVisible(Ir, irFree);
        setSettingVisible(Isd, free(Isd));
        setSettingVisible(Ii, free(Ii));
        // Ii's caption takes the unit from the database and goes to both layouts.
        const QString iiCaption = QStringLiteral("Ii/nx") + db.GetDepends(typ, settingName(Ii));
        rowOf(Ii).layout[0].name->setText(iiCaption);
        rowOf(Ii).layout[1].name->setText(iiCaption);
        setSettingVisible(Idn, free(Idn) && idnModule);
        setSettingVisible(Tr, free(Tr));
        setSettingVisible(Tsd, free(Tsd));
        setSettingVisible(Tvdn, free(Tvdn) && idnModule);
        // The I2t buttons, label, track and square show only when I2T is "free".
        const bool i2t = db.GetFixValue(typ, QStringLiteral("I2T")) == QLatin1String("free");
        for (QWidget* w : {static_cast<QWidget*>(m_btnI2tOn), static_cast<QWidget*>(m_btnI2tOff),
                           static_cast<QWidget*>(m_lblI2t), m_shape6, m_switchI2t})
            w->setVisible(i2t);
    } catch (const std::exception& e) {
        // Settings written before the error stay written; the box names the last mark reached.
        const vb::ErrorReport report = vb::errorReport(e);
        qCWarning(lcSimulationPanels) << "SetKyrType error" << report.number << report.description;
        MessageService::instance().showError(QStringLiteral("SetKyrType"), report.number, report.description, line);
    }
}

// Shows or hides the knob, buttons and both labels in each layout that holds the setting.
void Kyr34DemoControl::setSettingVisible(Setting s, bool visible)
{
    for (Controls& c : rowOf(s).layout) {
        if (!c.knob)
            continue;
        for (QWidget* w : {static_cast<QWidget*>(c.knob), static_cast<QWidget*>(c.minus), static_cast<QWidget*>(c.plus),
                           static_cast<QWidget*>(c.name), static_cast<QWidget*>(c.value)})
            w->setVisible(visible);
    }
}

// Needs the type from SetKyrType; a setting whose type the database leaves empty is skipped, as
// are Idn and Tvdn without the Idn module.
void Kyr34DemoControl::InitData()
{
    try {
        CDataLayer& dl = layer();
        IDeviceLookup& db = database();
        const QString& typ = m_strKyrType;
        const bool idnModule = dl.demo().DemoDeviceData().bMitIdnModul;
        for (Setting s : {Ir, Isd, Ii, Idn, Tr, Tsd, Tvdn}) {
            Row& row = rowOf(s);
            const QString name = dbName(s);
            if (db.GetType(typ, name).isEmpty())
                continue;
            if ((s == Idn || s == Tvdn) && !idnModule)
                continue;
            const ParameterType p = dl.AktParam();
            uint8_t k = 0;
            QString text;
            switch (s) {
            case Ir: k = p.Ir; break;
            case Isd: k = p.Isd; break;
            case Ii: k = p.Ii; break;
            case Idn: k = p.Idn; break;
            case Tr: k = p.Tr; break;
            case Tsd: k = p.Tsd; break;
            case Tvdn: k = p.Tvdn; break;
            default: break;
            }
            // Tr uses the layer's text; Tsd and Tvdn add " ms" to the database value; the rest add
            // the unit from GetDepends.
            if (s == Tr)
                text = dl.TrSetText(k);
            else if (s == Tsd || s == Tvdn)
                text = ShownValue(db.GetValue(typ, name, QString::number(k))) + QStringLiteral(" ms");
            else
                text = ShownValue(db.GetValue(typ, name, QString::number(k))) + QLatin1Char(' ') + db.GetDepends(typ, name);
            for (Controls& c : row.layout) {
                if (!c.knob)
                    continue;
                // Both layouts take the position and text, and byte(s) takes the index, so later
                // steps start from the loaded value.
                c.knob->setPosition(k);
                c.value->setText(text);
            }
            byte(s) = k;
        }
        // Places the I2t square and sets the buttons from the current value, so only the button
        // for the other state is enabled.
        if (!db.GetType(typ, QStringLiteral("I2T")).isEmpty()) {
            const bool on = dl.AktParamVal().I2T;
            m_switchI2t->move(m_switchI2t->x(), twips::toPixels(on ? I2tOnTop : I2tOffTop));
            m_byteParam = dl.Get_ParamByte(on, false);
            m_btnI2tOn->setEnabled(!on);
            m_btnI2tOff->setEnabled(on);
        }
        // The lamp shows the loaded state at once rather than waiting for the next data change.
        UpdateStatusLED();
    } catch (const std::exception& e) {
        const vb::ErrorReport report = vb::errorReport(e);
        qCWarning(lcSimulationPanels) << "InitData error" << report.number << report.description;
        MessageService::instance().showError(QStringLiteral("InitData"), report.number, report.description);
    }
}

void Kyr34DemoControl::step(Setting s, int direction)
{
    // A click handler: its errors end it and are logged (no box of its own).
    try {
        Row& row = rowOf(s);
        // Layout 0 goes first: layout 1 shows the text of byte(s) that layout 0 has just written,
        // while its own knob steps from its own position.
        for (int i = 0; i < 2; ++i) {
            Controls& c = row.layout[i];
            if (!c.knob)
                continue;
            const int pos = c.knob->position();
            const int lo = c.knob->minimum();
            const int hi = c.knob->maximum();
            // A switch outside its range (255: undefined) steps to the nearer valid end, so a
            // step never writes an index the device does not have.
            int target = 0;
            // With range 0 to 7: from 255, minus goes to min(254, 7) = 7 and disables plus; plus
            // from 255 is skipped because 255 is not below 7. From 6, plus goes to 7 and disables
            // plus.
            if (direction < 0) {
                if (!(lo < pos))
                    continue;
                target = std::min(pos - 1, hi);
                if (pos == hi)
                    c.plus->setEnabled(true);
            } else {
                if (!(pos < hi))
                    continue;
                target = std::max(pos + 1, lo);
                if (pos == lo)
                    c.minus->setEnabled(true);
            }
            c.knob->setPosition(target);
            // Only layout 0 writes the byte and the demo parameter and marks the simulation data
            // changed, so a click writes once.
            if (i == 0) {
                byte(s) = static_cast<uint8_t>(target);
                c.value->setText(valueText(s, byte(s)));
                layer().demo().SetDemoParam(s, byte(s));
                layer().demo().setSimulationsDatenGeaendert(true);
            } else {
                c.value->setText(valueText(s, byte(s)));
            }
            if (target == lo)
                c.minus->setEnabled(false);
            if (target == hi)
                c.plus->setEnabled(false);
        }
    } catch (const std::exception& e) {
        qCWarning(lcSimulationPanels) << "step of" << ctlName(s) << "failed:" << e.what();
    }
}

void Kyr34DemoControl::setI2t(bool on)
{
    try {
        m_switchI2t->move(m_switchI2t->x(), twips::toPixels(on ? I2tOnTop : I2tOffTop));
        // The layer gives the byte for the chosen state; it goes to the demo, and then only the
        // button for the other state stays enabled.
        m_byteParam = layer().Get_ParamByte(on, false);
        layer().demo().SetDemoParamByte(m_byteParam);
        layer().demo().setSimulationsDatenGeaendert(true);
        m_btnI2tOn->setEnabled(!on);
        m_btnI2tOff->setEnabled(on);
    } catch (const std::exception& e) {
        qCWarning(lcSimulationPanels) << "I2t switch failed:" << e.what();
    }
}

void Kyr34DemoControl::UpdateStatusLED()
{
    CDataLayer& dl = layer();
    // The lamp changes only in Datamode and only when current data exist; otherwise it keeps its
    // last state.
    if (dl.Mode() != Datamode)
        return;
    if (!dl.AktDaten().DatenVorhanden)
        return;
    const StatusValType s = dl.AktDatenVal().Status_Val;
    // Lastwng wins over both overloads: the lamp stops blinking and stays lit.
    if (s.Lastwng) {
        m_blinkTimer.stop();
        if (!m_bLEDOn)
            showLamp(true);
    } else if (s.Ueberl1) {
        // Ueberl1 blinks at 500 ms, and Ueberl2 at the faster 250 ms.
        blink(500);
    } else if (s.Ueberl2) {
        blink(250);
    } else {
        m_blinkTimer.stop();
        if (m_bLEDOn)
            showLamp(false);
    }
}

void Kyr34DemoControl::blink(int intervalMs)
{
    // A lamp already blinking at this rhythm goes on undisturbed.
    if (m_blinkTimer.interval() != intervalMs || !m_blinkTimer.isActive()) {
        m_blinkTimer.stop();
        m_blinkTimer.setInterval(intervalMs);
        m_blinkTimer.start();
    }
}

void Kyr34DemoControl::showLamp(bool lit)
{
    // The flag is what the blink timer toggles from; entries without a lamp are skipped.
    m_bLEDOn = lit;
    for (QLabel* lamp : m_picStatus)
        if (lamp)
            lamp->setPixmap(lit ? m_lampOn : m_lampOff);
}
