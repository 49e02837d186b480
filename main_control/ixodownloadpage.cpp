// The Ixo download record and the record display. PrepareDownload completes the control's own
// record m.m_IxoParam from the Ixo pages and the chosen breaker type, turns list positions into the
// device database's global indices, stamps the PC clock and hands the record to the data layer.
// SaveAktIxoSettings keeps the pages' state in the data layer's present record before the pages
// are rebuilt; AnzeigeAktualisieren shows that record on every Ixo page. Two one-shot checks
// follow a received record.

#include "interfaces/devicelookup.h"
#include "ixo/ixorowmaps.h"
#include "ixo/ixoversion.h"
#include "main_control/controltexts.h"
#include "main_control/identificationpage.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixodownloadpage.h"
#include "main_control/ixoiosettings.h"
#include "main_control/ixomotorpage.h"
#include "main_control/ixosettingspage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/livedatapage.h"
#include "main_control/main_controllog.h"
#include "main_control/marvent.h"
#include "main_control/pageformat.h"
#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/kyri2tcontrol.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace {

// The record field of each breaker setting with its device-database name, in the order the
// maxima are applied.
struct SettingField {
    uint8_t Ixo_ParameterType::*field;
    const char* name;
};
constexpr std::array<SettingField, 7> kSettings{{{&Ixo_ParameterType::IR, "Ir"},
                                                 {&Ixo_ParameterType::ISD, "Isd"},
                                                 {&Ixo_ParameterType::II, "Ii"},
                                                 {&Ixo_ParameterType::IDN, "Idn"},
                                                 {&Ixo_ParameterType::TR, "Tr"},
                                                 {&Ixo_ParameterType::TSD, "Tsd"},
                                                 {&Ixo_ParameterType::TVDN, "Tvdn"}}};

// The index that marks a setting as not defined: 15 for Ir, 9 for the others.
uint8_t notDefinedMarker(const SettingField& s)
{
    return s.field == &Ixo_ParameterType::IR ? 15 : 9;
}

constexpr int16_t kNoMotorFunction = 99;

} // namespace

IxoDownloadPage::IxoDownloadPage(Marvent& owner) : m(owner) {}

void IxoDownloadPage::collectIxoPageFields(Ixo_ParameterType& p) const
{
    if (m.m_ixoSettings->m_cmbSprache->currentIndex() >= 0)
        p.LanguageID = uint8_t(m.m_ixoSettings->m_cmbSprache->currentIndex());
    p.AnlaufHalt = m.m_ixoSettings->m_chkAnlaufverhalten->isChecked() ? 1 : 0;
    p.DarstellungAbsolut = m.m_ixoSettings->m_chkDarstellung->isChecked() ? 1 : 0;
    if (p.SWVersion >= 72 && p.SWVersion <= 79) {
        p.ProfibusProfil = uint8_t(m.m_ixoSettings->m_cmbProfil->currentIndex() + 1);
        p.Sommerzeit = m.m_ixoSettings->m_chkSommerzeit->isChecked() ? 1 : 0;
        p.SelektEingaenge = 0;
    } else if (p.SWVersion >= 80) {
        // In this band the record's summer-time field carries the acknowledge input.
        p.Sommerzeit = m.m_ixoMotor->m_chkQuittierung->isChecked() ? 1 : 0;
        p.ProfibusProfil = 0;
        p.SelektEingaenge = m.m_ixoMotor->m_chkFernantrieb->isChecked() ? 1 : 0;
    }
    p.SchaltelementTyp = m.m_ixoMotor->IsSchaltelementTyp0() ? 0 : 1;
    p.Umschaltzeit = m.m_ixoMotor->m_iUmschaltzeit;
}

bool IxoDownloadPage::ixoPrepareDownload()
{
    bool ok = false;
    m.guarded(QStringLiteral("PrepareDownload"), [&] {
        m_bDownloadPending = true;
        const QDateTime now = QDateTime::currentDateTime();
        if (!m.m_obDataLayerIxo)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        Ixo_ParameterType& p = m.m_IxoParam;
        p.SWVersion = m.m_obDataLayerIxo->AktIxoParam().SWVersion;
        p.Passwort = m.m_ixoSettings->m_lPasswort;
        if (m.m_ixoSettings->txtSNVal_Validate()) {
            // Nothing is downloaded: no read-back follows.
            m_bDownloadPending = false;
            MsgBox(controltexts::GetText(662), vb::vbOKOnly | vb::vbExclamation, controltexts::GetText(69));
            return;
        }
        p.Seriennr_Start = p.Seriennr_Verlauf = m.m_ixoSettings->m_txtSNVal->text().trimmed().toInt();
        collectIxoPageFields(p);

        IDeviceLookup& db = m.ixoKyrInfo();
        const QString key = ixo::FWByteToFormatedString(p.SWVersion);
        const QString out = QStringLiteral("Out");
        const int g = db.TransIxoIdxGlobal(out, key, m.m_ixoMotor->m_cmbMotorstFunction->currentIndex() + 100);
        p.Motorfunktion = pageformat::isByte(g) ? int16_t(g) : kNoMotorFunction;
        for (int i = 0; i < 6; ++i) {
            int v;
            if (!ixo::IsAusgangsbedingungEnabled(p.Motorfunktion, i))
                v = p.Motorfunktion;
            else if (p.SelektEingaenge == 1 && i >= 4)
                v = 104;
            else
                v = db.TransIxoIdxGlobal(out, key, m.m_ixoMotor->m_ctlIxo_IOSettings->Ausgangsbedingung(i));
            p.Ausgangbedingung[i] = pageformat::isByte(v) ? uint8_t(v) : 15;
        }
        for (int i = 0; i < 6; ++i) {
            const int v = db.TransIxoIdxGlobal(QStringLiteral("Display"), key, m.m_ixoSettings->m_cmbListe[i]->currentIndex());
            p.Zeile[i] = pageformat::isByte(v) ? uint8_t(v) : 0;
        }
        const QDate d = now.date();
        const QTime t = now.time();
        p.Tag = uint8_t(d.day());
        p.Monat = uint8_t(d.month());
        p.Jahr = uint8_t(d.year() % 100);
        p.Stunden = uint8_t(t.hour());
        p.Minuten = uint8_t(t.minute());
        p.Sekunden = uint8_t(t.second());

        if (m.m_ixoType.selected) {
            for (const SettingField& s : kSettings)
                if (db.GetType(m.m_ixoType.name, QString::fromLatin1(s.name)).isEmpty())
                    p.*s.field = notDefinedMarker(s);
            if (!m.m_ixoPages->MitIdnModul()) {
                p.IDN = 9;
                p.TVDN = 9;
            }
        }
        // From firmware 1.2 on a position beyond the chosen type's list is limited to its top.
        // The "not defined" marker is no position: it leaves the setting to the breaker's own
        // switches and goes out as it is. Without a chosen type there is no list to limit to (the
        // database's default list is no type's), so every setting goes out as the pages hold it.
        if (p.SWVersion >= 80 && m.m_ixoType.selected) {
            for (const SettingField& s : kSettings) {
                if (p.*s.field == notDefinedMarker(s))
                    continue;
                const QString maxText = db.GetMax(m.m_ixoType.name, QString::fromLatin1(s.name));
                // A setting without a maximum keeps its value; a maximum that is no number is an error.
                if (maxText.trimmed().isEmpty())
                    continue;
                const double max = vb::CDbl(maxText);
                if (max < p.*s.field)
                    p.*s.field = uint8_t(max);
            }
        }
        if (m.m_bDebugMode) {
            const QString crlf = QStringLiteral("\r\n");
            MsgBox(QStringLiteral("Ir=%1").arg(p.IR) + crlf + QStringLiteral("Ii=%1").arg(p.II) + crlf +
                       QStringLiteral("Isd=%1").arg(p.ISD) + crlf + QStringLiteral("Idn=%1").arg(p.IDN) + crlf +
                       QStringLiteral("Tr=%1").arg(p.TR) + crlf + QStringLiteral("Tsd=%1").arg(p.TSD) + crlf +
                       QStringLiteral("Tvdn=%1").arg(p.TVDN),
                   vb::vbOKOnly, QStringLiteral("PrepareDownload"));
        }
        m.m_obDataLayerIxo->setNewIxoParam(p);
        m.m_ixoMotor->m_ctlIxo_IOSettings->Save_InputsOutputs();
        ok = true;
    });
    return ok;
}

void IxoDownloadPage::ixoSaveAktIxoSettings()
{
    if (!m.m_bIxoDataReceived && !m.m_bIxoDataLoaded)
        return;
    m.guarded(QStringLiteral("SaveAktIxoSettings"), [&] {
        if (!m.m_obDataLayerIxo)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        const Ixo_ParameterType before = m.m_obDataLayerIxo->AktIxoParam();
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
        // The password the next download sends: the one the pages show, which is the record's
        // received or loaded, or the one the user confirmed since. The control's own record holds
        // a password only once a download was prepared, and may hold an older one then.
        p.Passwort = m.m_ixoSettings->m_lPasswort;
        p.Seriennr_Start = p.Seriennr_Verlauf = int32_t(vb::CDbl(m.m_ixoSettings->m_txtSNVal->text()));
        collectIxoPageFields(p);
        // The lists' positions go through the same translation as a download, so that the record
        // display brings the same entries back.
        IDeviceLookup& db = m.ixoKyrInfo();
        const QString key = ixo::FWByteToFormatedString(p.SWVersion);
        const QString out = QStringLiteral("Out");
        const int g = db.TransIxoIdxGlobal(out, key, m.m_ixoMotor->m_cmbMotorstFunction->currentIndex() + 100);
        p.Motorfunktion = pageformat::isByte(g) ? int16_t(g) : kNoMotorFunction;
        for (int i = 0; i < 6; ++i) {
            const int v = db.TransIxoIdxGlobal(out, key, m.m_ixoMotor->m_ctlIxo_IOSettings->Ausgangsbedingung(i));
            p.Ausgangbedingung[i] = pageformat::isByte(v) ? uint8_t(v) : 15;
            const int z = db.TransIxoIdxGlobal(QStringLiteral("Display"), key, m.m_ixoSettings->m_cmbListe[i]->currentIndex());
            p.Zeile[i] = pageformat::isByte(z) ? uint8_t(z) : 0;
        }
        for (const SettingField& s : kSettings)
            p.*s.field = m.m_IxoParam.*s.field;
        p.ParamByte = m.m_IxoParam.ParamByte;
        m.m_obDataLayerIxo->setAktIxoParam(p);
        m.m_ixoMotor->m_ctlIxo_IOSettings->Save_InputsOutputs();
    });
}

void IxoDownloadPage::ixoAnzeigeAktualisieren()
{
    if (m.m_iDevice != Marvent::DeviceIxo || !m.m_obDataLayerIxo || m_bRefreshRunning || m.m_bInitializing)
        return;
    // A data layer that cannot give its record is the caller's error; what fails in showing it
    // is this routine's.
    const Ixo_ParameterType r = m.m_obDataLayerIxo->AktIxoParam();
    m.guarded(QStringLiteral("AnzeigeAktualisieren"), [&] {
        IDeviceLookup& db = m.ixoKyrInfo();
        const QString key = ixo::FWByteToFormatedString(r.SWVersion);
        const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        if (r.Tag != 0 && r.Monat != 0 && r.Jahr != 0)
            m.m_liveData->Update_txtZeit(2, QStringLiteral("%1-%2-%3").arg(r.Jahr + 2000, 4, 10, QLatin1Char('0')).arg(two(r.Monat), two(r.Tag)),
                           QStringLiteral("%1:%2:%3").arg(r.Stunden).arg(two(r.Minuten), two(r.Sekunden)));
        m.m_identPage->UpdatePageComment();
        m.m_ixoSettings->Fill_cmbSprache(r.SWVersion);
        m.m_ixoSettings->Enable_Einstellungen(r.SWVersion);
        m.m_ixoMotor->Enable_FernantriebQuittierung(r.SWVersion);
        m.m_ixoSettings->m_txtFirmwareVal->setText(ixo::FWByteToString(r.SWVersion));
        {
            // Choosing the version here is no user's choice.
            QScopedValueRollback refresh(m_bRefreshRunning, true);
            const int i = m.m_ixoSettings->m_cmbFirmwareVer->findText(m.m_ixoSettings->m_txtFirmwareVal->text(), Qt::MatchExactly);
            if (i >= 0)
                m.m_ixoSettings->m_cmbFirmwareVer->setCurrentIndex(i);
        }
        m.m_ixoSettings->m_txtSNVal->setText(QString::number(r.Seriennr_Start));
        {
            // Writing the password boxes is no keystroke.
            QScopedValueRollback byCode(m.m_ixoSettings->m_bPasswordByCode, true);
            m.m_ixoSettings->m_lPasswort = r.Passwort;
            const QString shown = QStringLiteral("%1").arg(r.Passwort, 4, 10, QLatin1Char('0'));
            m.m_ixoSettings->m_txtPasswortVal[0]->setText(shown);
            m.m_ixoSettings->m_txtPasswortVal[1]->setText(shown);
            m.m_ixoSettings->m_chkPasswortactive->setChecked(r.Passwort > 0);
        }
        m.m_ixoSettings->m_cmbSprache->setCurrentIndex(r.LanguageID < m.m_ixoSettings->m_cmbSprache->count() ? r.LanguageID : 0);
        if (r.SWVersion >= 72 && r.SWVersion <= 79)
            m.m_ixoSettings->m_cmbProfil->setCurrentIndex(r.ProfibusProfil >= 1 && r.ProfibusProfil <= m.m_ixoSettings->m_cmbProfil->count()
                                             ? r.ProfibusProfil - 1
                                             : -1);
        else if (r.SWVersion >= 80)
            // These firmware versions have no fieldbus profile: the download sends none (0), and
            // the greyed list shows none.
            m.m_ixoSettings->m_cmbProfil->setCurrentIndex(-1);

        m.m_ixoSettings->Create_cmbListe(r.SWVersion);
        const QString display = QStringLiteral("Display");
        for (int i = 0; i < 6; ++i) {
            QComboBox* list = m.m_ixoSettings->m_cmbListe[i];
            int idx = db.TransIxoGlobalIdx(display, key, r.Zeile[i]);
            if (!(pageformat::isByte(idx) && idx <= list->count() - 1))
                idx = db.TransIxoGlobalIdx(display, key, 0);
            if (pageformat::isByte(idx) && idx <= list->count() - 1)
                list->setCurrentIndex(idx);
        }

        const QString out = QStringLiteral("Out");
        m.m_ixoMotor->m_ctlIxo_IOSettings->Create_cmbAusgang(m.m_ixoType.name, r.SWVersion);
        for (int i = 0; i < 6; ++i) {
            int idx = db.TransIxoGlobalIdx(out, key, r.Ausgangbedingung[i]);
            if (!pageformat::isByte(idx))
                idx = db.TransIxoGlobalIdx(out, key, 15);
            if (pageformat::isByte(idx))
                m.m_ixoMotor->m_ctlIxo_IOSettings->setAusgangsbedingung(i, idx);
        }
        if (r.SWVersion >= 72 && r.SWVersion <= 79) {
            m.m_ixoSettings->m_chkSommerzeit->setChecked(r.Sommerzeit != 0);
            m.m_ixoMotor->m_chkQuittierung->setChecked(false);
        } else if (r.SWVersion >= 80) {
            m.m_ixoSettings->m_chkSommerzeit->setChecked(false);
            m.m_ixoMotor->m_chkQuittierung->setChecked(r.Sommerzeit != 0);
        }
        if (r.SWVersion >= 72) {
            m.m_ixoMotor->m_bReceipt = m.m_ixoMotor->m_chkQuittierung->isChecked();
            m.m_ixoMotor->m_ctlIxo_IOSettings->Set_Receipt(m.m_ixoMotor->m_bReceipt);
        }
        m.m_ixoSettings->m_chkAnlaufverhalten->setChecked(r.AnlaufHalt != 0);
        m.m_ixoSettings->m_chkDarstellung->setChecked(r.DarstellungAbsolut != 0);
        m.m_ixoMotor->m_chkFernantrieb->setChecked(r.SelektEingaenge == 1);

        const int motor = db.TransIxoGlobalIdx(out, key, r.Motorfunktion);
        const int p = pageformat::isByte(motor) ? motor - 100 : 0;
        if (m.m_ixoMotor->m_cmbMotorstFunction->count() > 0 && p >= 0 && p <= m.m_ixoMotor->m_cmbMotorstFunction->count() - 1) {
            m.m_ixoMotor->m_cmbMotorstFunction->setCurrentIndex(p);
            m.m_ixoMotor->m_iLastMotorFunction = int16_t(p);
        }
        m.m_ixoMotor->Enable_cmbSwitchelement(p);
        m.m_ixoMotor->Enable_HScroll_tUmsch(p);
        m.m_ixoMotor->m_iLastSwitchElement = r.SchaltelementTyp;
        if (m.m_ixoMotor->m_cmbSwitchelement->count() > 0)
            m.m_ixoMotor->m_cmbSwitchelement->setCurrentIndex(
                r.SchaltelementTyp >= 0 && r.SchaltelementTyp < m.m_ixoMotor->m_cmbSwitchelement->count() ? r.SchaltelementTyp : 0);
        m.m_ixoMotor->m_iUmschaltzeit = r.Umschaltzeit;
        m.m_ixoMotor->m_txttUmsch->setText(pageformat::changeoverTime(r.Umschaltzeit));
        if (r.Umschaltzeit >= 1 && r.Umschaltzeit <= 999) {
            m.m_ixoMotor->m_HScroll_tUmsch->setValue(r.Umschaltzeit);
        }

        std::array<int, 7> v{r.II, r.ISD, r.IDN, r.IR, r.TSD, r.TVDN, r.TR};
        if (m.m_ixoType.selected) {
            const std::array<const char*, 7> names{"Ii", "Isd", "Idn", "Ir", "Tsd", "Tvdn", "Tr"};
            for (int i = 0; i < 7; ++i)
                if (db.GetType(m.m_ixoType.name, QString::fromLatin1(names[i])).isEmpty())
                    v[i] = i == 3 ? 15 : 9;
            if (!m.m_ixoPages->MitIdnModul()) {
                v[2] = 9;
                v[5] = 9;
            }
        }
        m.m_ixoLsParam->m_ctlIxoLSIr->Set_ParamValue(int16_t(v[3]));
        for (int i : {0, 1, 2, 4, 5, 6})
            m.m_ixoLsParam->m_ctlIxoLSParam[i]->Set_ParamValue(int16_t(v[i]));
        m.m_ixoLsParam->m_ctlIxoLSI2T->Set_ParamValue((r.ParamByte & 1) ? 1 : 0);
    });
}

void IxoDownloadPage::Timer1_Timer()
{
    m.guarded(QStringLiteral("Timer1_Timer"), [&] {
        IDeviceLookup& db = m.ixoKyrInfo();
        if (db.GetDevParam(m.m_ixoType.name, QStringLiteral("IxoFunction")) == QLatin1String("Motor"))
            return;
        const QString crlf = QStringLiteral("\r\n");
        QString question = controltexts::GetText(594);
        question.replace(QStringLiteral("kyrtype"), m.m_ixoType.name);
        const int answer = MsgBox(question + crlf + controltexts::GetText(595) + crlf + controltexts::GetText(596),
                                  vb::vbYesNo | vb::vbQuestion, QStringLiteral("Kyr-Uvo-Soft"));
        if (answer == vb::vbYes) {
            m.m_ixoTypeSel->clearKyrType();
            m.m_ixoLsParam->UpdatePageIxoLsParam();
        }
        m.m_ixoMotor->Set_MotorstarterState();
    });
}

void IxoDownloadPage::Timer2_Timer()
{
    m.guarded(QStringLiteral("Timer2_Timer"), [&] {
        if (!m.m_obDataLayerIxo)
            return;
        const uint8_t a = m.m_obDataLayerIxo->AktIxoParam().SWVersion;
        const uint8_t b = m.m_IxoParam.SWVersion;
        const auto bandOf = [](uint8_t v) { return v < 80 ? 0 : v < 88 ? 1 : 2; };
        if (a < 72 || b < 72 || bandOf(a) == bandOf(b))
            return;
        const QString crlf = QStringLiteral("\r\n");
        MsgBox(controltexts::GetText(591) + crlf + QStringLiteral("Kyr-Uvo-Soft: V") + ixo::FWByteToString(b) +
                   QStringLiteral("   Ixo: V") + ixo::FWByteToString(a) + crlf + controltexts::GetText(592),
               vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Kyr-Uvo-Soft"));
    });
}

void IxoDownloadPage::ixoUpdate_InputsOutputs()
{
    m.m_ixoMotor->m_ctlIxo_IOSettings->Update_InputsOutputs();
}
