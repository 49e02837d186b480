/*
 * Runs demo mode's simulation window and its optional trip-unit window. On opening, the window
 * lists the device database's demo types and reads the demo data file into the data layer's demo
 * records. It then settles which type is simulated and whether that type carries the earth-fault
 * module. A later pick in the list, or a click on the check box, rebuilds the demo device record
 * and reinitializes the current simulator panel. m_bIgnoreClicks is raised around every selection
 * made by code, so only the user's changes rebuild the record. Unload writes the demo data file
 * once and closes the trip-unit window, which reports to its owner through
 * setIsSimulTripUnitActive when it opens and when it is destroyed.
 */
#include "app/project/frmsimulation.h"
#include "interfaces/breakersetting.h"

#include "app/frame/basglobalsandinits.h"
#include "app/project/projectlog.h"
#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/marvent.h"
#include "param_controls/tooltipclass.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/shell.h"
#include "platform/twips.h"
#include "platform/vb.h"
#include "simulation_panels/kyr34democontrol.h"
#include "simulation_panels/stromdemocontrol.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QUrl>

#include <algorithm>

namespace {

const QString kRahmen = QStringLiteral("Rahmen");
// Text object of the captions shared with the trip-unit window: the earth-fault box and the
// trip-unit button.
const QString kControl = QStringLiteral("KyrIxoControl");

// Layout is given in twips, as in the window's original design units, and converted to pixels for
// the screen.
QRect tw(int x, int y, int w, int h)
{
    return QRect(twips::toPixels(x), twips::toPixels(y), twips::toPixels(w), twips::toPixels(h));
}

// The name comes from the language file, stripped to its last path part; an empty result means no
// demo data file is read or written under any folder.
QString demoFileName()
{
    return project::DemoDataFileName(GetResText(19, QStringLiteral("Filename")));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Simulation window

frmSimulation::frmSimulation(const SimulationHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_host(host), m_dataLayer(host.dataLayer)
{
    setObjectName(QStringLiteral("frmSimulation"));
    setModal(false);
    setProperty("HelpContextID", HelpContextId);

    m_lblKyrTyp = new QLabel(this);
    m_lblKyrTyp->setTextFormat(Qt::PlainText);
    m_lblKyrTyp->setObjectName(QStringLiteral("lblKyrTyp"));
    m_lblKyrTyp->move(twips::toPixels(75), twips::toPixels(120));
    m_lstTypen = new QComboBox(this);
    m_lstTypen->setObjectName(QStringLiteral("lstTypen"));
    m_lstTypen->setGeometry(tw(15, 390, 3210, 315));
    // Shown in the list's place while the device database offers no demo type.
    m_lblNoTypes = new QLabel(this);
    m_lblNoTypes->setTextFormat(Qt::PlainText);
    m_lblNoTypes->setObjectName(QStringLiteral("lblNoTypes"));
    m_lblNoTypes->setGeometry(tw(15, 390, 3210, 315));
    m_lblNoTypes->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_lblNoTypes->setWordWrap(true);
    m_lblNoTypes->hide();
    m_chkErdschluss = new QCheckBox(this);
    m_chkErdschluss->setObjectName(QStringLiteral("chkErdschluss"));
    m_chkErdschluss->setGeometry(tw(60, 735, 3105, 435));
    m_chkErdschluss->setLayoutDirection(Qt::RightToLeft);  // the text stands left of the box
    m_ctlSimulation = new StromDemoControl(this);
    m_ctlSimulation->setObjectName(QStringLiteral("ctlSimulation"));
    m_ctlSimulation->move(0, twips::toPixels(1140));
    // The help and trip-unit buttons sit one pixel below the simulator panel, whatever height the
    // panel needs.
    const int buttonsTop = m_ctlSimulation->geometry().bottom() + 1;
    m_btnHelp = new QPushButton(this);
    m_btnHelp->setObjectName(QStringLiteral("btnHelp"));
    m_btnHelp->setGeometry(twips::toPixels(15), buttonsTop, twips::toPixels(1575), twips::toPixels(375));
    m_btnSimulTripUnit = new QPushButton(this);
    m_btnSimulTripUnit->setObjectName(QStringLiteral("btnSimulTripUnit"));
    m_btnSimulTripUnit->setGeometry(twips::toPixels(1650), buttonsTop, twips::toPixels(1575), twips::toPixels(375));
    // The window's own size, widened where the simulator panel needs more room.
    setFixedSize(std::max(twips::toPixels(3225), m_ctlSimulation->width()),
                 std::max(twips::toPixels(6225), m_btnHelp->geometry().bottom() + twips::toPixels(90)));

    // The handlers are connected before Form_Load, so the selections Form_Load makes by code reach
    // them; the m_bIgnoreClicks guard keeps those selections from rebuilding the device.
    connect(m_lstTypen, &QComboBox::currentIndexChanged, this, [this] { lstTypen_Click(); });
    connect(m_chkErdschluss, &QCheckBox::toggled, this, [this] { chkErdschluss_Click(); });
    connect(m_btnHelp, &QPushButton::clicked, this, [this] { ShowHelp(HelpContextId); });
    connect(m_btnSimulTripUnit, &QPushButton::clicked, this, [this] { btnSimulTripUnit_Click(); });

    // Form_Load runs last, once every widget exists and is connected.
    Form_Load();
}

frmSimulation::~frmSimulation()
{
    // When the trip-unit window is already gone, the pointer is null and deleting it does nothing.
    delete m_tripUnit.data();
}

void frmSimulation::guarded(const char* procedure, const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        const vb::ErrorReport report = vb::errorReport(e);
        MessageService::instance().showError(QLatin1String(procedure), report.number, report.description, 0);
    }
}

project::DemoDataObjects frmSimulation::demoObjects()
{
    project::DemoDataObjects o;
    o.breaker.dataLayer = m_dataLayer.data();
    // Without a data layer the device database is null as well; the demo data readers and writers
    // then show their own error instead of working.
    o.breaker.devInfo = m_dataLayer ? m_dataLayer->obKyrInfo() : nullptr;
    o.breaker.control = m_host.control;
    o.comments = &m_DemoComments;
    // The reader asks for the serial number through GetSN, so a loaded device gets the number that
    // matches its position in the type list.
    o.serialNumber = [this](const QString& type) { return GetSN(type); };
    return o;
}

QString frmSimulation::demoFileWritePath() const
{
    const QString name = demoFileName();
    // An empty file name gives an empty path, for which SaveDefaultData writes nothing.
    return name.isEmpty() ? QString() : project::DemoDataWriteFolder() + QLatin1Char('/') + name;
}

void frmSimulation::Form_Load()
{
    // The function codes come first: a device record built while opening needs them.
    for (int i = 0; i < 4; ++i)
        m_strFunktionIdx[i] = QString::number(i + 1);
    // Order matters: the list must be filled before the file's type can be selected, and the file
    // must be read before the demo type is known.
    guarded("Form_Load", [&] {
        placeBesideFrame();
        m_ctlSimulation->setPDataLayer(m_dataLayer.data());
        m_ctlSimulation->setObKyrResText(m_host.texts);
        Fill_lstTypen();
        // The result is not checked: a missing or unreadable file shows its own box and leaves the
        // demo record as it was, so its type may stay empty for the fallback below.
        project::LoadDefaultData(project::DemoDataReadFile(m_host.programFolder, demoFileName()), demoObjects());
        if (m_dataLayer) {
            const DeviceDataType demo = m_dataLayer->demo().DemoDeviceData();
            m_strDemoType = demo.strBaugruppe;
            m_bIdnModul = demo.bMitIdnModul;
        }
        SetDefaultType();
        // Without a demo record from the file (missing or unreadable) the type the list shows
        // becomes the simulated breaker.
        if (m_strDemoType.isEmpty() && m_lstTypen->count() > 0) {
            m_strDemoType = m_lstTypen->currentText();
            m_bIdnModul = false;
            SetDemoDeviceData();
        }
        IDeviceLookup* db = m_dataLayer ? m_dataLayer->obKyrInfo() : nullptr;
        // The earth-fault box is only usable when the database gives the type an Idn setting type;
        // the file's module flag is kept only then.
        if (db && !db->GetType(m_strDemoType, settingName(Setting::Idn)).isEmpty()) {
            m_chkErdschluss->setEnabled(true);
            setEarthFaultBox(m_bIdnModul);
        } else {
            // The device record read from the file stays as it is until the type changes.
            m_bIdnModul = false;
            setEarthFaultBox(false);
            m_chkErdschluss->setEnabled(false);
        }
        // The panel is initialized once the demo device record has settled.
        m_ctlSimulation->InitData();
    });
}

void frmSimulation::placeBesideFrame()
{
    QWidget* frame = m_host.frame ? m_host.frame->window() : nullptr;
    if (!frame || frame->isMaximized())
        return;
    QScreen* screen = frame->screen();
    if (!screen)
        return;
    // Beside the frame where it actually stands, so the window covers neither the navigation
    // tree at the frame's left nor the page: left of the frame, else right of it. Where the
    // screen leaves no room on either side, at the screen's right edge, over the page and clear
    // of the tree.
    const QRect area = screen->availableGeometry();
    const QRect outer = frame->frameGeometry();
    // Not shown yet, the window has no frame of its own: take the frame window's decorations.
    const QSize decoration = isVisible() ? frameGeometry().size() - size() : outer.size() - frame->size();
    const QSize own = size() + decoration;
    int left = outer.left() - own.width();
    if (left < area.left())
        left = outer.right() + 1 + own.width() - 1 <= area.right() ? outer.right() + 1 : area.right() + 1 - own.width();
    left = std::max(left, area.left());
    // The top follows the frame's top but is kept on screen; a window taller than the screen
    // starts at the screen's top.
    const int top = std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - own.height()));
    move(left, top);
}

void frmSimulation::setEarthFaultBox(bool ticked)
{
    // Setting the box from code runs its click handling, which must not rebuild the device.
    QScopedValueRollback<bool> ignore(m_bIgnoreClicks, true);
    // The guard's old value comes back when this returns.
    m_chkErdschluss->setChecked(ticked);
}

void frmSimulation::Fill_lstTypen()
{
    guarded("Fill_lstTypen", [&] {
        // Without a database the list stays empty and the no-types label is shown below.
        IDeviceLookup* db = m_dataLayer ? m_dataLayer->obKyrInfo() : nullptr;
        if (!db)
            return;
        // Filling the list selects its first entry, which must not count as the user's pick.
        QScopedValueRollback<bool> ignore(m_bIgnoreClicks, true);
        for (const QString& name : db->GetDevices())
            if (db->GetDevParam(name, QStringLiteral("Demo")) == QLatin1String("1"))
                m_lstTypen->addItem(name);
    });
    // Without a demo type the window says so in the list's place; the rest stays usable.
    const bool none = m_lstTypen->count() == 0;
    m_lstTypen->setVisible(!none);
    m_lblNoTypes->setVisible(none);
    // The trip-unit button stays disabled with no type to simulate, or while its window is open.
    m_btnSimulTripUnit->setEnabled(!none && !m_isSimulTripUnitActive);
    if (none)
        qCWarning(lcProject) << "the device database offers no demo breaker type";
}

void frmSimulation::SetDefaultType()
{
    guarded("SetDefaultType", [&] {
        // The selection made here keeps the type and the demo records as they are.
        QScopedValueRollback<bool> ignore(m_bIgnoreClicks, true);
        if (m_lstTypen->count() == 0)
            return;
        int entry = 0;
        for (int i = 0; i < m_lstTypen->count(); ++i) {
            // Substring match: the first entry containing the demo type wins. An empty demo type
            // matches every entry, so entry 0 is taken, as it is when nothing matches.
            if (m_lstTypen->itemText(i).contains(m_strDemoType)) {
                entry = i;
                break;
            }
        }
        m_lstTypen->setCurrentIndex(entry);
    });
}

int32_t frmSimulation::GetSN(const QString& type) const
{
    // The serial is the base plus the 1-based position of the first entry containing the type.
    // Example: with three entries and a match at the second, base + 2; with no match, base + 3;
    // with an empty list, the base itself.
    int32_t serial = SerialNumberBase;
    for (int i = 0; i < m_lstTypen->count(); ++i) {
        ++serial;
        if (m_lstTypen->itemText(i).contains(type))
            break;
    }
    return serial;
}

void frmSimulation::SetDemoDeviceData()
{
    if (!m_dataLayer || !m_dataLayer->obKyrInfo())
        return;
    IDeviceLookup& db = *m_dataLayer->obKyrInfo();
    const QString type = m_strDemoType;
    // A device property that is not a whole number keeps the previous demo record.
    const auto whole = [&](const char* name) {
        // The thrown type-mismatch error is caught by guarded below and shown. By then
        // SetTUVersion and the earth-fault box changes have already taken effect.
        const std::optional<int16_t> v = vb::tryWholeVal<int16_t>(db.GetDevParam(type, QLatin1String(name)));
        if (!v)
            throw vb::VbError::standard(vb::ErrTypeMismatch);
        return *v;
    };
    guarded("SetDemoDeviceData", [&] {
        // SetTUVersion is cleared before the record is built.
        db.SetTUVersion(QString());
        DeviceDataType d;
        d.VersionLS_SW = db.getMinFW(type);
        // The device-type code follows the first family found in the order QJ, QK, QP, QW and is
        // taken from m_strFunktionIdx ("1" to "4"). Example: a type containing "QP" gets "3"; a
        // type with none of them gets "-1".
        if (type.contains(QLatin1String("QJ")))
            d.strGeraetetyp = m_strFunktionIdx[0];
        else if (type.contains(QLatin1String("QK")))
            d.strGeraetetyp = m_strFunktionIdx[1];
        else if (type.contains(QLatin1String("QP")))
            d.strGeraetetyp = m_strFunktionIdx[2];
        else if (type.contains(QLatin1String("QW")))
            d.strGeraetetyp = m_strFunktionIdx[3];
        else
            d.strGeraetetyp = QStringLiteral("-1");
        d.strGeraet = db.GetDevParam(type, QStringLiteral("Norm"));
        // A type without an Idn setting cannot carry the module, so the flag and the box are
        // cleared before the flag is copied into the record.
        if (db.GetType(type, settingName(Setting::Idn)).isEmpty()) {
            m_bIdnModul = false;
            setEarthFaultBox(false);
            m_chkErdschluss->setEnabled(false);
        } else {
            m_chkErdschluss->setEnabled(true);
        }
        d.Polzahl = whole("Pole");
        d.strNullstrom = db.GetDevParam(type, QStringLiteral("Nullleiter"));
        d.Iu = whole("Nennstrom");
        d.ModulTyp = m_bIdnModul ? QStringLiteral("1") : QStringLiteral("0");
        d.VersionModul_HW = QStringLiteral("0");
        d.VersionModul_SW = QStringLiteral("0.0.0");
        d.Seriennummer = GetSN(type);
        d.Baugroesse = 0;
        d.strBaugruppe = type;
        d.iGeraetetyp = 0;
        d.iWandlertyp = 0;
        d.bNullstrom = false;
        d.bMitModul = m_bIdnModul;
        d.bMitIdnModul = m_bIdnModul;
        d.RelativStrom = 0;
        m_dataLayer->demo().setDemoDeviceData(d);
        // The live record holds data from here on, as after reading the demo data file; without
        // that file it would stay empty and the pages would show nothing for the new device.
        LS_DataType akt = m_dataLayer->demo().DemoAktDaten();
        // Live data already present, from the file or an earlier type, keep their date and time.
        if (!akt.DatenVorhanden) {
            const QDateTime now = Clock::instance().now();
            akt.Datum = now.date().toString(QStringLiteral("yyyy-MM-dd"));
            akt.Uhrzeit = now.time().toString(QStringLiteral("HH:mm:ss"));
            akt.DatenVorhanden = true;
            m_dataLayer->demo().setDemoAktDaten(akt);
        }
        // A new device starts with an empty diagnosis memory.
        m_dataLayer->demo().setDemoDiagnose(DiagnoseType{});
        m_dataLayer->demo().setDemoDiagnoseVal(DiagnoseValType{});
    });
}

void frmSimulation::lstTypen_Click()
{
    // An index of −1 occurs when the list has no selection, and nothing is rebuilt then.
    if (m_bIgnoreClicks || m_lstTypen->currentIndex() < 0)
        return;
    m_strDemoType = m_lstTypen->currentText();
    // The trip-unit window is told the new type before the record is rebuilt.
    if (m_isSimulTripUnitActive && m_tripUnit)
        m_tripUnit->SetKyrType(m_strDemoType);
    SetDemoDeviceData();
    m_ctlSimulation->InitData();
}

void frmSimulation::chkErdschluss_Click()
{
    if (m_bIgnoreClicks)
        return;
    // Here the record is rebuilt first, and the trip-unit window follows with the unchanged type
    // so that it picks up the module change.
    m_bIdnModul = m_chkErdschluss->isChecked();
    SetDemoDeviceData();
    m_ctlSimulation->InitData();
    if (m_isSimulTripUnitActive && m_tripUnit)
        m_tripUnit->SetKyrType(m_strDemoType);
}

void frmSimulation::btnSimulTripUnit_Click()
{
    // The new window's constructor marks it active with its owner. Because it deletes itself on
    // closing, its destructor later clears that mark and re-enables the button.
    auto* window = new frmSimulTripUnit(*this, m_dataLayer.data());
    m_tripUnit = window;
    window->show();
    window->ChangeLanguage();
    window->SetKyrType(m_strDemoType);
    // Focus is moved off the button before it is disabled.
    m_btnHelp->setFocus();
    m_btnSimulTripUnit->setEnabled(false);
    window->activateWindow();
    window->setFocus();
}

void frmSimulation::setIsSimulTripUnitActive(bool active)
{
    m_isSimulTripUnitActive = active;
    // On deactivation the button comes back only when there is a type to simulate.
    if (!active)
        m_btnSimulTripUnit->setEnabled(m_lstTypen->count() > 0);
}

void frmSimulation::ChangeLanguage()
{
    guarded("ChangeLanguage", [&] {
        setWindowTitle(GetResText(323));
        m_lblKyrTyp->setText(GetResText(325));
        m_lblKyrTyp->adjustSize();
        m_lblNoTypes->setText(GetResText(760));
        m_chkErdschluss->setText(GetResText(13, kControl));
        // The language file marks mnemonics with underscores; Qt needs ampersands.
        m_btnHelp->setText(GetResText(42).replace(QLatin1Char('_'), QLatin1Char('&')));
        m_btnSimulTripUnit->setText(QStringLiteral("&") + GetResText(36, kControl));
        // Tooltips and panel captions are rebuilt before fitting, because the new captions can
        // change the panel's size.
        Initialize_Tooltip();
        m_ctlSimulation->ChangeLanguage();
        fitToPanel();
    });
}

void frmSimulation::fitToPanel()
{
    // The window is as wide and as high as the simulator panel needs for the language's
    // captions; the list, the check box and the two buttons share that width, the buttons stand
    // below the panel.
    const int width = std::max(twips::toPixels(3225), m_ctlSimulation->width());
    const int buttonsTop = m_ctlSimulation->geometry().bottom() + 1;
    const int height = std::max(twips::toPixels(6225), buttonsTop + m_btnHelp->height() + twips::toPixels(90));
    // An unchanged size leaves the window where it is; it is moved back beside the frame only
    // after a resize.
    if (width == this->width() && height == this->height())
        return;
    const int edge = twips::toPixels(15);
    // The gap between the two buttons, taken from the twips layout used in the constructor.
    const int buttonGap = twips::toPixels(1650) - twips::toPixels(1590);
    m_lstTypen->resize(width - m_lstTypen->x(), m_lstTypen->height());
    m_lblNoTypes->resize(width - m_lblNoTypes->x(), m_lblNoTypes->height());
    // The check box keeps equal margins on both sides.
    m_chkErdschluss->resize(width - 2 * m_chkErdschluss->x(), m_chkErdschluss->height());
    // Example: a width of 400 pixels with edges of e and a gap of g gives each button (400 − 2e −
    // g) / 2 pixels.
    const int buttonWidth = (width - 2 * edge - buttonGap) / 2;
    m_btnHelp->setGeometry(edge, buttonsTop, buttonWidth, m_btnHelp->height());
    m_btnSimulTripUnit->setGeometry(edge + buttonWidth + buttonGap, buttonsTop, buttonWidth, m_btnSimulTripUnit->height());
    setFixedSize(width, height);
    // A wider window stands beside the frame again.
    placeBesideFrame();
}

void frmSimulation::Initialize_Tooltip()
{
    // line records the last step reached and is reported as the line number in the error box.
    int line = 1001;
    try {
        // Each language change replaces the previous tooltip object with a new one.
        m_obToolTip = std::make_unique<pelmora::ToolTipClass>();
        line = 1002;
        m_obToolTip->Create(this, -1, -1);
        line = 1006;
        m_obToolTip->AddTool(m_btnHelp, GetResText(326) + QStringLiteral(" : ") + GetResText(323), 0);
        line = 1007;
        m_obToolTip->AddTool(m_btnSimulTripUnit, GetResText(323) + QLatin1Char(' ') + GetResText(36, kControl), 0);
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("Initialize_Tooltip"), e.number(), e.description(), line);
    }
}

void frmSimulation::ShowHelp(int contextId)
{
    const QString file = m_host.helpFile ? m_host.helpFile() : QString();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        // A missing help file gets a box whose text has its literal "\n" sequences turned into
        // line breaks and whose title is the help button's caption without the '&'.
        MsgBox(GetResText(336).replace(QStringLiteral("\\n"), QStringLiteral("\r\n")), vb::vbCritical,
               m_btnHelp->text().remove(QLatin1Char('&')));
        return;
    }
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    // The context id goes into the URL fragment so the help file opens at that topic.
    url.setFragment(QString::number(contextId));
    const int result = shell::openDocument(url.toString());
    // A failed open is only logged; the user gets no box.
    if (result <= 32)
        qCWarning(lcProject) << "help file" << file << "not opened, result" << result;
}

void frmSimulation::Unload()
{
    // Unload runs once: only its first call saves, and after it the window accepts being closed.
    if (m_unloaded)
        return;
    m_unloaded = true;
    guarded("SaveDefaultData", [&] {
        // With no usable data folder the user has been told which folder failed, and nothing is
        // written.
        if (project::DemoDataFolderUsable())
            project::SaveDefaultData(demoFileWritePath(), demoObjects());
    });
    // The trip-unit window goes after the demo data are saved.
    if (m_isSimulTripUnitActive && m_tripUnit)
        delete m_tripUnit.data();
}

void frmSimulation::closeEvent(QCloseEvent* event)
{
    // The window lives as long as the demo connection; only the device window unloads it.
    if (!m_unloaded)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void frmSimulation::keyPressEvent(QKeyEvent* event)
{
    // Escape would close a dialog window: not this one.
    if (event->key() == Qt::Key_Escape) {
        // Ignoring the event keeps the dialog open.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Trip-unit window

frmSimulTripUnit::frmSimulTripUnit(frmSimulation& owner, CDataLayer* dataLayer)
    : QDialog(&owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_owner(&owner)
{
    setObjectName(QStringLiteral("frmSimulTripUnit"));
    // The window deletes itself on closing, so its destructor, which clears the owner's active
    // flag, runs when the user closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setProperty("HelpContextID", HelpContextId);
    m_ctlSimulTripUnit = new Kyr34DemoControl(this);
    m_ctlSimulTripUnit->setObjectName(QStringLiteral("ctlSimulTripUnit"));
    m_ctlSimulTripUnit->move(0, 0);
    setFixedSize(std::max(twips::toPixels(7320), m_ctlSimulTripUnit->width()),
                 std::max(twips::toPixels(2760), m_ctlSimulTripUnit->height()));
    // The owner is marked active only once the window exists.
    owner.setIsSimulTripUnitActive(true);
    m_ctlSimulTripUnit->setPDataLayer(dataLayer);
}

frmSimulTripUnit::~frmSimulTripUnit()
{
    // The owner is informed only while it is still there, so the button can come back.
    if (m_owner)
        m_owner->setIsSimulTripUnitActive(false);
}

void frmSimulTripUnit::SetKyrType(QString& type)
{
    try {
        // The panel is reinitialized for the new type right after it receives the type.
        m_ctlSimulTripUnit->SetKyrType(type);
        m_ctlSimulTripUnit->InitData();
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("SetKyrType"), e.number(), e.description());
    }
}

void frmSimulTripUnit::ChangeLanguage()
{
    try {
        // The title joins the simulation title and the trip-unit caption, as in the owner's
        // tooltip.
        setWindowTitle(GetResText(323) + QLatin1Char(' ') + GetResText(36, QStringLiteral("KyrIxoControl")));
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("ChangeLanguage"), e.number(), e.description(), 0);
    }
}
