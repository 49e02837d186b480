// The Ixo control-functions page: motor-starter function, switch element and changeover time,
// actuation over the fieldbus and the acknowledge input, and the inputs and outputs control that
// shows what they reserve. A motor function is only offered for a chosen breaker type whose
// device-database function is "Motor".

#include "main_control/ixomotorpage.h"
#include "main_control/ixorecord.h"

#include "interfaces/devicelookup.h"
#include "interfaces/ixodatalayer.h"
#include "ixo/ixoversion.h"
#include "main_control/controltexts.h"
#include "main_control/ixoiosettings.h"
#include "main_control/main_controllog.h"
#include "main_control/pageevents.h"
#include "main_control/pageformat.h"
#include "main_control/pageframes.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace {

// The motor-function texts end with the first empty one; while no text object is set every
// lookup gives "?", so the list is bounded.
constexpr int kMaxMotorFunctions = 32;

// The record's motor function where the list's has no global index: none.
constexpr int16_t kNoMotorFunction = 99;

} // namespace

IxoMotorPage::IxoMotorPage(PageContext& ctx) : m_ctx(ctx)
{
}

// Forgets the last applied motor function and switch element. -1 matches no position of a filled
// list, so the next Change_Motorfunktion gets past its early return and applies the reservations
// again.
void IxoMotorPage::resetState()
{
    m_iLastMotorFunction = -1;
    m_iLastSwitchElement = -1;
}

// Creates the page's widgets inside the frame of PageRow::IxoMotor, with geometry in pixels. The
// lists start empty and the switch element and scroll bar start disabled; Fill_cmbMotorstFunction
// and initControlFunctions fill and enable them.
void IxoMotorPage::build()
{
    QWidget* f = m_ctx.frame(PageRow::IxoMotor);
    auto group = [&](const QString& name, QRect r, int caption, int tip) {
        return controltexts::placeBound<QGroupBox>(f, name, r, caption, tip);
    };
    auto label = [](QWidget* parent, const QString& name, QRect r, int caption) {
        return controltexts::placeBound<QLabel>(parent, name, r, caption, 0);
    };

    QGroupBox* frmMotorst = group(QStringLiteral("frmMotorst_1"), QRect(8, 40, 473, 120), 535, 492);
    label(frmMotorst, QStringLiteral("lblMotorst"), QRect(8, 24, 160, 20), 230);
    m_cmbMotorstFunction = new QComboBox(frmMotorst);
    m_cmbMotorstFunction->setObjectName(QStringLiteral("cmbMotorstFunction"));
    m_cmbMotorstFunction->setGeometry(176, 24, 220, 22);
    controltexts::bindTexts(m_cmbMotorstFunction, 0, 493);
    // Change handling runs only with a data layer, because Change_Motorfunktion reads that layer's
    // firmware version. It is also skipped while m_bInitMotorstarter marks a refill done by the
    // page itself.
    connect(m_cmbMotorstFunction, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_ctx.dataLayerIxo() && !m_bInitMotorstarter)
            m_ctx.guarded(QStringLiteral("cmbMotorstFunction_Click"), [&] { Change_Motorfunktion(); });
    });

    label(frmMotorst, QStringLiteral("lblSwitchelem"), QRect(8, 54, 160, 20), 236);
    m_cmbSwitchelement = new QComboBox(frmMotorst);
    m_cmbSwitchelement->setObjectName(QStringLiteral("cmbSwitchelement"));
    m_cmbSwitchelement->setGeometry(176, 54, 220, 22);
    // Stays disabled until a position other than the first is chosen in the motor-function list
    // (Enable_cmbSwitchelement).
    m_cmbSwitchelement->setEnabled(false);
    controltexts::bindTexts(m_cmbSwitchelement, 0, 494);
    connect(m_cmbSwitchelement, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_ctx.dataLayerIxo() && !m_bInitMotorstarter)
            m_ctx.guarded(QStringLiteral("cmbSwitchelement_Click"), [&] { Change_Motorfunktion(); });
    });

    label(frmMotorst, QStringLiteral("lblUmschalt"), QRect(8, 86, 160, 20), 239);
    m_txttUmsch = new QLineEdit(frmMotorst);
    m_txttUmsch->setObjectName(QStringLiteral("txttUmsch"));
    m_txttUmsch->setGeometry(176, 86, 50, 20);
    // The changeover time is set only through the scroll bar; this box just shows the formatted
    // value.
    m_txttUmsch->setReadOnly(true);
    m_txttUmsch->setStyleSheet(QStringLiteral("background-color: rgb(224, 224, 224);"));
    controltexts::bindTexts(m_txttUmsch, 0, 496);
    auto* scrollFrame = new QFrame(frmMotorst);
    scrollFrame->setObjectName(QStringLiteral("frmHScroll_tUmsch"));
    scrollFrame->setGeometry(234, 86, 162, 20);
    controltexts::bindTexts(scrollFrame, 0, 495);
    m_HScroll_tUmsch = new QScrollBar(Qt::Horizontal, scrollFrame);
    m_HScroll_tUmsch->setObjectName(QStringLiteral("HScroll_tUmsch"));
    m_HScroll_tUmsch->setGeometry(0, 0, 162, 20);
    // Range 1..999. show copies a record value into the bar only when it lies in this range.
    m_HScroll_tUmsch->setRange(1, 999);
    m_HScroll_tUmsch->setPageStep(10);
    m_HScroll_tUmsch->setValue(1);
    m_HScroll_tUmsch->setEnabled(false);
    controltexts::bindTexts(m_HScroll_tUmsch, 0, 495);
    connect(m_HScroll_tUmsch, &QScrollBar::valueChanged, this, [this](int) { HScroll_tUmsch_Change(); });
    m_txttUmsch->setText(pageformat::changeoverTime(1));

    m_frmFernantrieb = group(QStringLiteral("frmFernantrieb_1"), QRect(8, 168, 232, 56), 84, 0);
    m_chkFernantrieb = new QCheckBox(m_frmFernantrieb);
    m_chkFernantrieb->setObjectName(QStringLiteral("chkFernantrieb_1"));
    m_chkFernantrieb->setGeometry(8, 24, 216, 20);
    controltexts::bindTexts(m_chkFernantrieb, 462, 461);
    m_frmQuittung = group(QStringLiteral("frmQuittung"), QRect(248, 168, 233, 56), 116, 0);
    m_chkQuittierung = new QCheckBox(m_frmQuittung);
    m_chkQuittierung->setObjectName(QStringLiteral("chkQuittierung"));
    m_chkQuittierung->setGeometry(8, 24, 217, 20);
    controltexts::bindTexts(m_chkQuittierung, 463, 473);
    // Both check-box handlers return unless the device is Ixo, so on other devices toggling
    // changes only the box.
    connect(m_chkQuittierung, &QCheckBox::toggled, this, [this](bool) { chkQuittierung_Click(); });
    connect(m_chkFernantrieb, &QCheckBox::toggled, this, [this](bool) {
        m_ctx.guarded(QStringLiteral("chkFernantrieb_Click"), [&] { chkFernantrieb_Click(); });
    });

    // Sits below the two frames and gets its data layer in initControlFunctions.
    m_ctlIxo_IOSettings = new IxoIOSettings(f);
    m_ctlIxo_IOSettings->setObjectName(QStringLiteral("ctlIxo_IOSettings"));
    m_ctlIxo_IOSettings->move(8, 230);
}

void IxoMotorPage::Fill_cmbMotorstFunction()
{
    // The refill raises the list's change handling.
    QScopedValueRollback init(m_bInitMotorstarter, true);
    // Remembered so the choice survives the refill, since clear() resets the position to -1.
    const int p = m_cmbMotorstFunction->currentIndex();
    m_cmbMotorstFunction->clear();
    // Text ids start at 99, with at most kMaxMotorFunctions entries; the first empty text ends the
    // list.
    for (int n = 99; n < 99 + kMaxMotorFunctions; ++n) {
        const QString t = controltexts::GetResText2(QStringLiteral("Motorstarter"), n);
        if (t.isEmpty())
            break;
        m_cmbMotorstFunction->addItem(t);
    }
    // Position 0 counts as no choice. For example, a previous position 2 with four entries is
    // restored and enables both switch element and scroll bar; a previous position 0, or one
    // beyond the new list, gives 0 with both disabled.
    const bool chosen = p >= 1 && p < m_cmbMotorstFunction->count();
    m_cmbMotorstFunction->setCurrentIndex(chosen ? p : 0);
    m_cmbSwitchelement->setEnabled(chosen);
    m_HScroll_tUmsch->setEnabled(chosen);
}

void IxoMotorPage::initControlFunctions()
{
    // The refill of the switch elements raises the list's change handling.
    QScopedValueRollback init(m_bInitMotorstarter, true);
    IIxoDataLayer* layer = m_ctx.dataLayerIxo();
    int fw = 0;
    // Without a layer, fw stays 0 and the control is given no new layer.
    if (!layer) {
        qCWarning(lcMainControl) << "InitPageMotorstarter: no Ixo data layer";
    } else {
        m_ctlIxo_IOSettings->setpDataLayerIxo(layer);
        fw = layer->AktIxoParam().SWVersion;
    }
    m_ctlIxo_IOSettings->setCaption(controltexts::GetText(520));
    m_ctlIxo_IOSettings->Create_cmbAusgang(m_ctx.ixoRecord().type().name, fw);
    m_ctlIxo_IOSettings->Set_AuxiliaryContacts(true);

    m_cmbSwitchelement->clear();
    m_cmbSwitchelement->addItem(controltexts::GetText(237));
    m_cmbSwitchelement->addItem(controltexts::GetText(238));
    // Position 0 is the variant that IsSchaltelementTyp0 reports as type 0.
    m_cmbSwitchelement->setCurrentIndex(0);
    m_iUmschaltzeit = int16_t(m_HScroll_tUmsch->value());
    m_txttUmsch->setText(pageformat::changeoverTime(m_iUmschaltzeit));
    {
        // Blocked so that chkQuittierung_Click does not run; m_bReceipt and the control are set
        // explicitly below.
        QSignalBlocker quiet(m_chkQuittierung);
        m_chkQuittierung->setChecked(false);
    }
    m_bReceipt = false;
    m_ctlIxo_IOSettings->Set_Receipt(m_bReceipt);
    // The control's tooltips belong to the control's window from the start.
    m_ctlIxo_IOSettings->Initialize_Tooltip(m_ctx.controlWidget()->window());
    // Skipped without a layer because Change_Motorfunktion dereferences it. With a layer, this
    // call applies the current choices to the control's reservations.
    if (layer)
        Change_Motorfunktion();
}

void IxoMotorPage::UpdatePageMotorstarter()
{
    m_ctx.traceRoutine("UpdatePageMotorstarter");
    Set_MotorstarterState();
}

void IxoMotorPage::collect(Ixo_ParameterType& p) const
{
    // Firmware bands: below 72 neither field is written, 72..79 forces the input selection to 0,
    // and from 80 both boxes are stored.
    if (p.SWVersion >= 72 && p.SWVersion <= 79) {
        p.SelektEingaenge = 0;
    } else if (p.SWVersion >= 80) {
        // In this band the record's summer-time field carries the acknowledge input.
        p.Sommerzeit = m_chkQuittierung->isChecked() ? 1 : 0;
        p.SelektEingaenge = m_chkFernantrieb->isChecked() ? 1 : 0;
    }
    p.SchaltelementTyp = IsSchaltelementTyp0() ? 0 : 1;
    p.Umschaltzeit = m_iUmschaltzeit;
    IDeviceLookup& db = m_ctx.ixoKyrInfo();
    const QString key = ixo::FWByteToFormatedString(p.SWVersion);
    const QString out = QStringLiteral("Out");
    // List position p stands for local index p + 100 in this firmware's "Out" table; for example,
    // position 2 is looked up as 102 and translated to its global index.
    const int g = db.TransIxoIdxGlobal(out, key, m_cmbMotorstFunction->currentIndex() + 100);
    // A result that is not a byte stores kNoMotorFunction (99).
    p.Motorfunktion = pageformat::isByte(g) ? int16_t(g) : kNoMotorFunction;
    for (int i = 0; i < 6; ++i) {
        // Each output's list position is translated without an offset; a result that is not a byte
        // stores 15.
        const int v = db.TransIxoIdxGlobal(out, key, m_ctlIxo_IOSettings->Ausgangsbedingung(i));
        p.Ausgangbedingung[i] = pageformat::isByte(v) ? uint8_t(v) : 15;
    }
}

void IxoMotorPage::show(const Ixo_ParameterType& r)
{
    // Sets the remote and acknowledge frames for the record's firmware before the values are
    // shown.
    Enable_FernantriebQuittierung(r.SWVersion);
    IDeviceLookup& db = m_ctx.ixoKyrInfo();
    const QString key = ixo::FWByteToFormatedString(r.SWVersion);
    const QString out = QStringLiteral("Out");
    // Rebuilt for the record's firmware, because the global-to-local translation below uses that
    // version's "Out" table.
    m_ctlIxo_IOSettings->Create_cmbAusgang(m_ctx.ixoRecord().type().name, r.SWVersion);
    for (int i = 0; i < 6; ++i) {
        // An unknown global value falls back to the position of global 15, the value collect
        // writes on failure. If that fails too, the output's selection is not set.
        int idx = db.TransIxoGlobalIdx(out, key, r.Ausgangbedingung[i]);
        if (!pageformat::isByte(idx))
            idx = db.TransIxoGlobalIdx(out, key, 15);
        if (pageformat::isByte(idx))
            m_ctlIxo_IOSettings->setAusgangsbedingung(i, idx);
    }
    // Mirrors collect: 72..79 unchecked, from 80 taken from the summer-time field, below 72 left
    // as is.
    if (r.SWVersion >= 72 && r.SWVersion <= 79)
        m_chkQuittierung->setChecked(false);
    else if (r.SWVersion >= 80)
        m_chkQuittierung->setChecked(r.Sommerzeit != 0);
    // From 72 on, the control's acknowledge state follows the box, even when chkQuittierung_Click
    // returned early for another device.
    if (r.SWVersion >= 72) {
        m_bReceipt = m_chkQuittierung->isChecked();
        m_ctlIxo_IOSettings->Set_Receipt(m_bReceipt);
    }
    // Checked only for value 1. The toggle runs chkFernantrieb_Click, which applies remote
    // actuation to the control.
    m_chkFernantrieb->setChecked(r.SelektEingaenge == 1);

    const int motor = db.TransIxoGlobalIdx(out, key, r.Motorfunktion);
    // Inverse of collect: local index minus 100 gives the position, so local 102 becomes position
    // 2. A failed translation gives 0, which disables the switch element and scroll bar.
    const int p = pageformat::isByte(motor) ? motor - 100 : 0;
    // A position outside the list leaves both the selection and m_iLastMotorFunction unchanged.
    if (m_cmbMotorstFunction->count() > 0 && p >= 0 && p <= m_cmbMotorstFunction->count() - 1) {
        m_cmbMotorstFunction->setCurrentIndex(p);
        m_iLastMotorFunction = int16_t(p);
    }
    Enable_cmbSwitchelement(p);
    Enable_HScroll_tUmsch(p);
    // Stored before the switch element is selected, so when the motor function matches as well,
    // the change handler's comparison finds nothing new.
    m_iLastSwitchElement = r.SchaltelementTyp;
    // A record value outside the list selects position 0.
    if (m_cmbSwitchelement->count() > 0)
        m_cmbSwitchelement->setCurrentIndex(r.SchaltelementTyp >= 0 && r.SchaltelementTyp < m_cmbSwitchelement->count() ? r.SchaltelementTyp : 0);
    m_iUmschaltzeit = r.Umschaltzeit;
    m_txttUmsch->setText(pageformat::changeoverTime(r.Umschaltzeit));
    // Only values in the bar's range move it, and the bar's handler then rewrites m_iUmschaltzeit
    // with the same value. Outside the range, text and field keep the record value and the bar
    // keeps its position.
    if (r.Umschaltzeit >= 1 && r.Umschaltzeit <= 999)
        m_HScroll_tUmsch->setValue(r.Umschaltzeit);
}

void IxoMotorPage::Save_InputsOutputs()
{
    m_ctlIxo_IOSettings->Save_InputsOutputs();
}

bool IxoMotorPage::labelFixed(bool output, int row) const
{
    // Also false when the control does not exist or the row lies outside 0..Rows-1.
    if (!m_ctlIxo_IOSettings || row < 0 || row >= IxoIOSettings::Rows)
        return false;
    return output ? m_ctlIxo_IOSettings->outputFixed(row) : m_ctlIxo_IOSettings->inputFixed(row);
}

void IxoMotorPage::Update_InputsOutputs()
{
    m_ctlIxo_IOSettings->Update_InputsOutputs();
}

void IxoMotorPage::Set_MotorstarterState()
{
    try {
        const IxoTypeChoice& type = m_ctx.ixoRecord().type();
        IIxoDataLayer* layer = m_ctx.dataLayerIxo();
        // With a breaker type chosen, only the database function "Motor" allows a motor function.
        // With no layer or no lookup the string stays empty, so the list is locked at position 0.
        if (type.selected) {
            QString f;
            if (layer && layer->obKyrInfo())
                f = layer->obKyrInfo()->GetDevParam(type.name, QStringLiteral("IxoFunction"));
            if (f != QLatin1String("Motor")) {
                if (m_cmbMotorstFunction->count() > 0)
                    m_cmbMotorstFunction->setCurrentIndex(0);
                m_cmbMotorstFunction->setEnabled(false);
                m_cmbSwitchelement->setEnabled(false);
                m_HScroll_tUmsch->setEnabled(false);
            } else {
                m_cmbMotorstFunction->setEnabled(true);
                if (layer)
                    Change_Motorfunktion();
            }
        } else {
            // Without a chosen type the list stays open, and the dependent controls follow its
            // current position.
            m_cmbMotorstFunction->setEnabled(true);
            const int p = m_cmbMotorstFunction->currentIndex();
            Enable_cmbSwitchelement(p);
            Enable_HScroll_tUmsch(p);
        }
    } catch (const std::exception& e) {
        // The exception is logged, and the controls keep whatever state they had reached.
        qCWarning(lcMainControl) << "Set_MotorstarterState:" << e.what();
    }
}

void IxoMotorPage::Change_Motorfunktion()
{
    const int a = m_cmbMotorstFunction->currentIndex();
    const int b = m_cmbSwitchelement->currentIndex();
    // Returns when neither position changed since the last application, so repeated change signals
    // do not rebuild the reservations.
    if (a == m_iLastMotorFunction && b == m_iLastSwitchElement)
        return;
    m_iLastMotorFunction = int16_t(a);
    m_iLastSwitchElement = int16_t(b);
    Enable_cmbSwitchelement(a);
    Enable_HScroll_tUmsch(a);
    IDeviceLookup& db = m_ctx.ixoKyrInfo();
    // Needs a data layer: the current record's firmware version chooses the "Out" table.
    const QString key = ixo::FWByteToFormatedString(m_ctx.dataLayerIxo()->AktIxoParam().SWVersion);
    int g = db.TransIxoIdxGlobal(QStringLiteral("Out"), key, a + 100);
    // A global index outside 0..255 becomes 0, which Update_Data treats as no reservation, since
    // only 100..103 reserve.
    if (g < 0 || g > 255)
        g = 0;
    m_ctlIxo_IOSettings->Update_Data(g, IsSchaltelementTyp0());
}

void IxoMotorPage::chkFernantrieb_Click()
{
    // For other devices the box changes nothing else.
    if (m_ctx.device() != pages::DeviceIxo)
        return;
    m_ctlIxo_IOSettings->setRemoteActuation(m_chkFernantrieb->isChecked());
    m_ctlIxo_IOSettings->Set_RemoteActuation();
    // Rebuilt because Q4 and Q5 may now show fixed texts or be free again.
    m_ctlIxo_IOSettings->Initialize_Tooltip(m_ctx.controlWidget()->window());
}

bool IxoMotorPage::IsSchaltelementTyp0() const
{
    return m_cmbSwitchelement->currentIndex() == 0;
}

void IxoMotorPage::Enable_cmbSwitchelement(int p)
{
    // Any position except the first enables it, including -1 for an empty list.
    m_cmbSwitchelement->setEnabled(p != 0);
}

void IxoMotorPage::Enable_HScroll_tUmsch(int p)
{
    // Enabled only from the fourth entry (position 3) on, so position 2 disables the bar. The bar
    // keeps its value while disabled.
    m_HScroll_tUmsch->setEnabled(p > 2);
}

void IxoMotorPage::Enable_FernantriebQuittierung(uint8_t fw)
{
    // Firmware below 72 leaves both frames as they are.
    if (fw < 72)
        return;
    // 72..79 disables both frames and 80 or above enables them; each one is touched only when its
    // state differs.
    const bool on = fw >= 80;
    if (m_chkFernantrieb->isEnabled() != on) {
        m_chkFernantrieb->setEnabled(on);
        m_frmFernantrieb->setEnabled(on);
    }
    if (m_chkQuittierung->isEnabled() != on) {
        m_chkQuittierung->setEnabled(on);
        m_frmQuittung->setEnabled(on);
    }
}

void IxoMotorPage::HScroll_tUmsch_Change()
{
    // Runs on every bar move, including when show sets the value.
    m_iUmschaltzeit = int16_t(m_HScroll_tUmsch->value());
    m_txttUmsch->setText(pageformat::changeoverTime(m_iUmschaltzeit));
}

void IxoMotorPage::chkQuittierung_Click()
{
    if (m_ctx.device() != pages::DeviceIxo)
        return;
    // Acts only on a real change, so an unchanged state does not rebuild the tooltips.
    if (m_chkQuittierung->isChecked() != m_bReceipt) {
        m_bReceipt = m_chkQuittierung->isChecked();
        m_ctlIxo_IOSettings->Set_Receipt(m_bReceipt);
        m_ctlIxo_IOSettings->Initialize_Tooltip(m_ctx.controlWidget()->window());
    }
}
