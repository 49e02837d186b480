
/*
 * Forwards the control's Ixo interface calls to the pages the Marvent control holds, making those
 * pages first through pages(). It also keeps a few things of its own: the seven setting bytes of
 * the control's Ixo record, two single-shot 100 ms timers whose timeouts run the download page's
 * checks, and the monitor lines. Each forwarding routine traces its name before handing over. The
 * setting-byte routines reach the record directly and so never make the pages.
 */
#include "main_control/ixodownloadpage.h"
#include "main_control/ixomotorpage.h"
#include "main_control/ixopagesbasic.h"
#include "main_control/ixosettingspage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/marvent.h"

#include <QCheckBox>
#include <QSignalBlocker>

Marvent& IxoPagesBasic::pages() const
{
    // Every forwarder goes through here, so the first call of any of them makes the pages before a
    // page pointer is read.
    m_control.ensureIxoPages();
    return m_control;
}

IxoPagesBasic::IxoPagesBasic(Marvent& control) : m_control(control)
{
    for (QTimer* timer : {&m_timer1, &m_timer2}) {
        timer->setSingleShot(true);
        timer->setInterval(100);
    }
    // The control is the connection's context, so these lambdas end with the control. They reach
    // the download page through pages(), which makes the pages if a timer fires before any routine
    // did.
    QObject::connect(&m_timer1, &QTimer::timeout, &m_control, [this] { pages().m_ixoDownload->Timer1_Timer(); });
    QObject::connect(&m_timer2, &QTimer::timeout, &m_control, [this] { pages().m_ixoDownload->Timer2_Timer(); });
}

void IxoPagesBasic::routine(const char* name)
{
    // The trace reads as the name followed by "()-Methode", e.g. "Fill_lstTypen()-Methode".
    m_control.trace(QString::fromLatin1(name) + QStringLiteral("()-Methode"));
}

void IxoPagesBasic::Set_lblKyrTyp(bool bVisible)
{
    pages().m_ixoTypeSel->ixoSet_lblKyrTyp(bVisible);
}

void IxoPagesBasic::InitPageIxoGeneralParam()
{
    routine("InitPageIxoGeneralParam");
    pages().m_ixoSettings->ixoInitGeneralParam();
}

void IxoPagesBasic::UpdatePageMotorstarter()
{
    routine("UpdatePageMotorstarter");
    pages().m_ixoMotor->Set_MotorstarterState();
}

void IxoPagesBasic::UpdatePageTypSelect()
{
    routine("UpdatePageTypSelect");
    pages().m_ixoTypeSel->ixoUpdatePageTypSelect();
}

void IxoPagesBasic::Fill_lstTypen(bool bSelect)
{
    routine("Fill_lstTypen");
    pages().m_ixoTypeSel->ixoFill_lstTypen(bSelect);
}

void IxoPagesBasic::Set_NewKyrType()
{
    routine("Set_NewKyrType");
    pages().m_ixoTypeSel->ixoSet_NewKyrType();
}

void IxoPagesBasic::Set_KyrType()
{
    routine("Set_KyrType");
    pages().m_ixoTypeSel->ixoSet_KyrType();
}

bool IxoPagesBasic::MitIdnModul() const
{
    // Reads the type selection's module box as it stands, not the record.
    return pages().m_ixoTypeSel->m_chkMitIdnModul->isChecked();
}

void IxoPagesBasic::setMitIdnModul(bool on)
{
    // The tests' way to the box; a user's click also writes the record.
    const QSignalBlocker quiet(pages().m_ixoTypeSel->m_chkMitIdnModul);
    pages().m_ixoTypeSel->m_chkMitIdnModul->setChecked(on);
}
void IxoPagesBasic::SaveAktIxoSettings()
{
    routine("SaveAktIxoSettings");
    pages().m_ixoDownload->ixoSaveAktIxoSettings();
}

void IxoPagesBasic::InitPageMotorstarter()
{
    routine("InitPageMotorstarter");
    pages().m_ixoMotor->ixoInitPageMotorstarter();
}

void IxoPagesBasic::Update_InputsOutputs()
{
    routine("Update_InputsOutputs");
    pages().m_ixoDownload->ixoUpdate_InputsOutputs();
}

void IxoPagesBasic::AnzeigeAktualisieren()
{
    routine("AnzeigeAktualisieren");
    pages().m_ixoDownload->ixoAnzeigeAktualisieren();
}

bool IxoPagesBasic::PrepareDownload()
{
    routine("PrepareDownload");
    return pages().m_ixoDownload->ixoPrepareDownload();
}

uint8_t* IxoPagesBasic::settingByte(int i) const
{
    Ixo_ParameterType& p = m_control.m_IxoParam;
    // Maps index to field: 0 II, 1 ISD, 2 IDN, 3 IR, 4 TSD, 5 TVDN, 6 TR. Any other index,
    // negative included, gives nullptr, which Get_IxoLsParam reads as 0 and Set_IxoLsParam
    // ignores.
    switch (i) {
    case 0: return &p.II;
    case 1: return &p.ISD;
    case 2: return &p.IDN;
    case 3: return &p.IR;
    case 4: return &p.TSD;
    case 5: return &p.TVDN;
    case 6: return &p.TR;
    default: return nullptr;
    }
}

uint8_t IxoPagesBasic::Get_IxoLsParam(int i) const
{
    const uint8_t* b = settingByte(i);
    return b ? *b : 0;
}

void IxoPagesBasic::Set_IxoLsParam(int i, uint8_t value)
{
    if (uint8_t* b = settingByte(i))
        *b = value;
}

void IxoPagesBasic::StartTimer1()
{
    // start() restarts a running single-shot timer, so several calls within 100 ms yield one
    // timeout.
    m_timer1.start();
}

void IxoPagesBasic::StartTimer2()
{
    m_timer2.start();
}

void IxoPagesBasic::TextToMonitor(const QString& strText)
{
    // An empty text clears the kept lines instead of adding an empty one; either way the text
    // reaches the settings page unchanged.
    if (strText.isEmpty())
        m_monitor.clear();
    else
        m_monitor.append(strText);
    pages().m_ixoSettings->ixoMonitorText(strText);
}
