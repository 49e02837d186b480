// The Ixo download record and the record display. PrepareDownload completes the control's Ixo
// record from the Ixo pages, turns list positions into the device database's global indices (each
// page its own), stamps the PC clock and hands the record, its breaker settings as the chosen
// type's rules give them, to the data layer; a download is refused while a list of the pages shows
// no choice. A received or loaded record becomes the control's Ixo record whole. SaveAktIxoSettings
// keeps the pages' state in the data layer's present record before the pages are rebuilt;
// AnzeigeAktualisieren shows that record on every Ixo page, the breaker settings as the control's
// Ixo record holds them. Two one-shot checks follow a received record.

#include "main_control/ixorecordcoordinator.h"
#include "interfaces/breakersetting.h"

#include "interfaces/devicelookup.h"
#include "interfaces/ixodatalayer.h"
#include "ixo/ixorowmaps.h"
#include "ixo/ixoversion.h"
#include "main_control/controltexts.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixomotorpage.h"
#include "main_control/ixorecord.h"
#include "main_control/ixosettingspage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/pageevents.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QScopedValueRollback>

IxoRecordCoordinator::IxoRecordCoordinator(PageContext& ctx, IxoRecord& record, IxoSettingsPage& settings,
                                           IxoMotorPage& motor, IxoTypeSelPage& typeSel, IxoBreakerParamPage& breaker)
    : m_ctx(ctx), m_record(record), m_settings(settings), m_motor(motor), m_typeSel(typeSel), m_breaker(breaker)
{
    for (QTimer* timer : {&m_timer1, &m_timer2}) {
        timer->setSingleShot(true);
        timer->setInterval(100);
    }
    connect(&m_timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(&m_timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });
    connect(&m_settings, &IxoSettingsPage::firmwareVersionChosen, this, [this](uint8_t v) { cmbFirmwareVer_Click(v); });
    connect(&m_typeSel, &IxoTypeSelPage::newTypeSet, this, [this] { newTypeSet(); });
    connect(&m_typeSel, &IxoTypeSelPage::earthFaultModuleChanged, this, [this] { m_breaker.CheckIxoLabelsParam(); });
}

void IxoRecordCoordinator::languageChanged()
{
    if (m_ctx.device() != pages::DeviceIxo)
        return;
    SaveAktIxoSettings();
    m_typeSel.Fill_lstTypen(false);
    m_typeSel.Set_NewKyrType();
    m_breaker.CheckIxoLabelsParam();
    m_settings.InitPageIxoGeneralParam();
    InitPageMotorstarter();
    AnzeigeAktualisieren(true);
    m_breaker.UpdatePageIxoLsParam();
    m_motor.UpdatePageMotorstarter();
}

void IxoRecordCoordinator::resetState()
{
    m_bIxoDataReceived = false;
    m_bIxoDataLoaded = false;
}

// ---------------------------------------------------------------------------------------------
// The record

bool IxoRecordCoordinator::PrepareDownload(IxoRecordUse use)
{
    m_ctx.traceRoutine("PrepareDownload");
    bool ok = false;
    m_ctx.guarded(QStringLiteral("PrepareDownload"), [&] {
        IIxoDataLayer* layer = m_ctx.dataLayerIxo();
        if (!layer)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        // A download sends what the pages show: a list that shows no choice (a display language
        // none of the firmware's list names) has nothing to send, and the record's own value
        // would reach the device unseen. A project keeps the record's value as it is.
        if (use == IxoRecordUse::Download) {
            if (const std::optional<IxoSettingsPage::Unchosen> unchosen = m_settings.unchosenList()) {
                const QString setting = controltexts::GetText(unchosen->caption).trimmed().remove(QRegularExpression(QStringLiteral(":$")));
                MsgBox(controltexts::GetText(11450).replace(QStringLiteral("%1"), setting), vb::vbOKOnly | vb::vbExclamation, setting);
                m_ctx.showPage(PageRow::IxoSettings);
                unchosen->list->setFocus();
                return;
            }
        }
        m_bDownloadPending = true;
        const QDateTime now = QDateTime::currentDateTime();
        Ixo_ParameterType p = m_record.record();
        p.SWVersion = layer->AktIxoParam().SWVersion;
        if (m_settings.txtSNVal_Validate()) {
            // Nothing is downloaded: no read-back follows.
            m_bDownloadPending = false;
            MsgBox(controltexts::GetText(662), vb::vbOKOnly | vb::vbExclamation, controltexts::GetText(69));
            return;
        }
        p.Seriennr_Start = p.Seriennr_Verlauf = m_settings.serialNumberText().trimmed().toInt();
        m_settings.collect(p);
        m_motor.collect(p);
        // A download sends the motor function on the outputs it reserves, and the fieldbus
        // command on Q4 and Q5 where the inputs are selected for remote actuation.
        for (int i = 0; i < 6; ++i) {
            if (!ixo::IsAusgangsbedingungEnabled(p.Motorfunktion, i))
                p.Ausgangbedingung[i] = uint8_t(p.Motorfunktion);
            else if (p.SelektEingaenge == 1 && i >= 4)
                p.Ausgangbedingung[i] = 104;
        }
        const QDate d = now.date();
        const QTime t = now.time();
        p.Tag = uint8_t(d.day());
        p.Monat = uint8_t(d.month());
        p.Jahr = uint8_t(d.year() % 100);
        p.Stunden = uint8_t(t.hour());
        p.Minuten = uint8_t(t.minute());
        p.Sekunden = uint8_t(t.second());

        // The breaker settings go out as the chosen type's rules give them, as the page of breaker
        // parameters shows them. The record itself keeps what the device, the project or the user
        // gave it: the record is assembled in a copy.
        m_preparedVersion = p.SWVersion;
        m_record.putRuledSettings(m_ctx.ixoKyrInfo(), p);
        if (m_ctx.debugMode()) {
            const QString crlf = QStringLiteral("\r\n");
            MsgBox(QStringLiteral("Ir=%1").arg(p.IR) + crlf + QStringLiteral("Ii=%1").arg(p.II) + crlf +
                       QStringLiteral("Isd=%1").arg(p.ISD) + crlf + QStringLiteral("Idn=%1").arg(p.IDN) + crlf +
                       QStringLiteral("Tr=%1").arg(p.TR) + crlf + QStringLiteral("Tsd=%1").arg(p.TSD) + crlf +
                       QStringLiteral("Tvdn=%1").arg(p.TVDN),
                   vb::vbOKOnly, QStringLiteral("PrepareDownload"));
        }
        layer->setNewIxoParam(p);
        m_motor.Save_InputsOutputs();
        ok = true;
    });
    return ok;
}

void IxoRecordCoordinator::SaveAktIxoSettings()
{
    m_ctx.traceRoutine("SaveAktIxoSettings");
    if (!m_bIxoDataReceived && !m_bIxoDataLoaded)
        return;
    m_ctx.guarded(QStringLiteral("SaveAktIxoSettings"), [&] {
        IIxoDataLayer* layer = m_ctx.dataLayerIxo();
        if (!layer)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        const Ixo_ParameterType before = layer->AktIxoParam();
        Ixo_ParameterType p{};
        p.Uebernahme = 0;
        p.HWVersion = 0;
        p.SWVersion = before.SWVersion;
        // The device's clock as the record holds it: the settings page shows it again when the
        // pages are rebuilt (a language switch keeps every value shown).
        p.Tag = before.Tag;
        p.Monat = before.Monat;
        p.Jahr = before.Jahr;
        p.Stunden = before.Stunden;
        p.Minuten = before.Minuten;
        p.Sekunden = before.Sekunden;
        p.Seriennr_Start = p.Seriennr_Verlauf = int32_t(vb::CDbl(m_settings.serialNumberText()));
        // The password is the one the settings page shows, which is the record's received or
        // loaded, or the one the user confirmed since. The lists' positions go through the same
        // translation as a download, so that the record display brings the same entries back.
        m_settings.collect(p);
        m_motor.collect(p);
        m_record.putSettings(p);
        layer->setAktIxoParam(p);
        m_motor.Save_InputsOutputs();
    });
}

// ---------------------------------------------------------------------------------------------
// The record display

void IxoRecordCoordinator::AnzeigeAktualisieren(bool passStep)
{
    m_ctx.traceRoutine("AnzeigeAktualisieren");
    showRecord(passStep);
}

void IxoRecordCoordinator::showRecord(bool passStep)
{
    IIxoDataLayer* layer = m_ctx.dataLayerIxo();
    if (m_ctx.device() != pages::DeviceIxo || !layer || m_bRefreshRunning || (m_ctx.initializing() && !passStep))
        return;
    // A data layer that cannot give its record is the caller's error; what fails in showing it
    // is this routine's.
    const Ixo_ParameterType r = layer->AktIxoParam();
    m_ctx.guarded(QStringLiteral("AnzeigeAktualisieren"), [&] {
        m_ctx.ixoKyrInfo();  // error 91 before anything is shown
        // The record is meant for the firmware version shown (the type's rules depend on it).
        if (m_record.record().SWVersion != r.SWVersion) {
            Ixo_ParameterType home = m_record.record();
            home.SWVersion = r.SWVersion;
            m_record.setRecord(home);
        }
        emit m_ctx.events().ixoCommentDue();
        m_settings.show(r);
        m_motor.show(r);
        m_breaker.showRecord();
    });
}

void IxoRecordCoordinator::InitPageMotorstarter()
{
    m_ctx.traceRoutine("InitPageMotorstarter");
    // The refill raises the lists' change handling.
    QScopedValueRollback refresh(m_bRefreshRunning, true);
    m_ctx.guarded(QStringLiteral("InitPageMotorstarter"), [&] {
        m_motor.Fill_cmbMotorstFunction();
        m_settings.Fill_cmbFirmwareVer();
        m_motor.initControlFunctions();
    });
}

void IxoRecordCoordinator::Update_InputsOutputs()
{
    m_ctx.traceRoutine("Update_InputsOutputs");
    m_motor.Update_InputsOutputs();
}

void IxoRecordCoordinator::cmbFirmwareVer_Click(uint8_t version)
{
    IIxoDataLayer* layer = m_ctx.dataLayerIxo();
    if (m_ctx.device() != pages::DeviceIxo || !layer || m_bRefreshRunning)
        return;
    m_ctx.guarded(QStringLiteral("cmbFirmwareVer_Click"), [&] {
        Ixo_ParameterType p = layer->AktIxoParam();
        p.SWVersion = version;
        layer->setAktIxoParam(p);
        showRecord();
    });
}

void IxoRecordCoordinator::newTypeSet()
{
    m_ctx.guarded(QStringLiteral("cmdSetNewType_Click"), [&] {
        SaveAktIxoSettings();
        m_breaker.CheckIxoLabelsParam();
        AnzeigeAktualisieren();
        m_breaker.UpdatePageIxoLsParam();
        m_motor.Set_MotorstarterState();
    });
}

void IxoRecordCoordinator::clearKyrType()
{
    if (m_typeSel.clearKyrType())
        m_breaker.CheckIxoLabelsParam();
}

// ---------------------------------------------------------------------------------------------
// Received and loaded records

void IxoRecordCoordinator::onIxoRecordReceived(bool uploaded)
{
    m_bIxoDataReceived = true;
    // An uploaded record is what that device holds, and the device holds no breaker type: a type
    // chosen before (for another device, or loaded with a project) is not its. The pages start
    // without one, its fixed and hidden settings released, so that every setting shows and goes
    // back as the device sent it. (A read-back keeps the type it was written with.)
    if (uploaded)
        clearKyrType();
    if (IIxoDataLayer* layer = m_ctx.dataLayerIxo())
        m_record.setRecord(layer->AktIxoParam());
    AnzeigeAktualisieren();
    if (uploaded) {
        m_breaker.UpdatePageIxoLsParam();
        m_motor.UpdatePageMotorstarter();
    }
    // Only the read-back of the download prepared last is checked against what was prepared. A
    // download that ended without a read-back leaves its mark set; the next record, an upload,
    // perhaps of another device, is that device's own and ends the mark.
    const bool readBack = m_bDownloadPending && !uploaded;
    m_bDownloadPending = false;
    IIxoDataLayer* layer = m_ctx.dataLayerIxo();
    if (layer && layer->AktIxoParam().Motorfunktion > 99 && m_typeSel.choice().selected && !readBack)
        m_timer1.start();
    if (readBack)
        m_timer2.start();
}

void IxoRecordCoordinator::onIxoLoadData()
{
    m_bIxoDataLoaded = true;
    if (IIxoDataLayer* layer = m_ctx.dataLayerIxo())
        m_record.setRecord(layer->AktIxoParam());
    AnzeigeAktualisieren();
    Update_InputsOutputs();
    m_breaker.UpdatePageIxoLsParam();
    m_breaker.CheckIxoLabelsParam();
    m_motor.UpdatePageMotorstarter();
}

// ---------------------------------------------------------------------------------------------
// The one-shot checks

void IxoRecordCoordinator::Timer1_Timer()
{
    m_ctx.guarded(QStringLiteral("Timer1_Timer"), [&] {
        IDeviceLookup& db = m_ctx.ixoKyrInfo();
        const QString type = m_typeSel.choice().name;
        if (db.GetDevParam(type, QStringLiteral("IxoFunction")) == QLatin1String("Motor"))
            return;
        const QString crlf = QStringLiteral("\r\n");
        QString question = controltexts::GetText(594);
        question.replace(QStringLiteral("kyrtype"), type);
        const int answer = MsgBox(question + crlf + controltexts::GetText(595) + crlf + controltexts::GetText(596),
                                  vb::vbYesNo | vb::vbQuestion, QStringLiteral("Kyr-Uvo-Soft"));
        if (answer == vb::vbYes) {
            clearKyrType();
            m_breaker.UpdatePageIxoLsParam();
        }
        m_motor.Set_MotorstarterState();
    });
}

void IxoRecordCoordinator::Timer2_Timer()
{
    m_ctx.guarded(QStringLiteral("Timer2_Timer"), [&] {
        IIxoDataLayer* layer = m_ctx.dataLayerIxo();
        if (!layer)
            return;
        const uint8_t a = layer->AktIxoParam().SWVersion;
        const uint8_t b = m_preparedVersion;
        const auto bandOf = [](uint8_t v) { return v < 80 ? 0 : v < 88 ? 1 : 2; };
        if (a < 72 || b < 72 || bandOf(a) == bandOf(b))
            return;
        const QString crlf = QStringLiteral("\r\n");
        MsgBox(controltexts::GetText(591) + crlf + QStringLiteral("Kyr-Uvo-Soft: V") + ixo::FWByteToString(b) +
                   QStringLiteral("   Ixo: V") + ixo::FWByteToString(a) + crlf + controltexts::GetText(592),
               vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Kyr-Uvo-Soft"));
    });
}
