#include "main_control/ixopagesbasic.h"

#include "interfaces/devicelookup.h"
#include "main_control/marvent.h"

#include <QLabel>

IxoPagesBasic::IxoPagesBasic(Marvent& control) : m_control(control)
{
    for (QTimer* timer : {&m_timer1, &m_timer2}) {
        timer->setSingleShot(true);
        timer->setInterval(100);
    }
    QObject::connect(&m_timer1, &QTimer::timeout, &m_control, [this] { m_control.Timer1_Timer(); });
    QObject::connect(&m_timer2, &QTimer::timeout, &m_control, [this] { m_control.Timer2_Timer(); });
}

void IxoPagesBasic::routine(const char* name)
{
    m_control.trace(QString::fromLatin1(name) + QStringLiteral("()-Methode"));
}

void IxoPagesBasic::Set_lblKyrTyp(bool bVisible)
{
    QString caption;
    if (bVisible && m_control.m_obDataLayerIxo) {
        if (IDeviceLookup* devices = m_control.m_obDataLayerIxo->obKyrInfo())
            caption = devices->getLongTypeStr(m_control.m_strSelectedType, QString());
    }
    for (int i : {0, 1, 7}) {
        m_control.m_lblKyrTyp[i]->setText(caption);
        m_control.m_lblKyrTyp[i]->setVisible(bVisible);
    }
}

void IxoPagesBasic::InitPageIxoGeneralParam()
{
    routine("InitPageIxoGeneralParam");
    m_control.ixoInitGeneralParam();
}

void IxoPagesBasic::UpdatePageMotorstarter()
{
    routine("UpdatePageMotorstarter");
    m_control.Set_MotorstarterState();
}

void IxoPagesBasic::UpdatePageTypSelect() { routine("UpdatePageTypSelect"); }
void IxoPagesBasic::Fill_lstTypen(bool) { routine("Fill_lstTypen"); }
void IxoPagesBasic::Set_NewKyrType() { routine("Set_NewKyrType"); }
void IxoPagesBasic::Set_KyrType() { routine("Set_KyrType"); }
void IxoPagesBasic::SaveAktIxoSettings()
{
    routine("SaveAktIxoSettings");
    m_control.ixoSaveAktIxoSettings();
}

void IxoPagesBasic::InitPageMotorstarter()
{
    routine("InitPageMotorstarter");
    m_control.ixoInitPageMotorstarter();
}

void IxoPagesBasic::Update_InputsOutputs() { routine("Update_InputsOutputs"); }

void IxoPagesBasic::AnzeigeAktualisieren()
{
    routine("AnzeigeAktualisieren");
    m_control.ixoAnzeigeAktualisieren();
}

bool IxoPagesBasic::PrepareDownload()
{
    routine("PrepareDownload");
    return m_control.ixoPrepareDownload();
}

uint8_t* IxoPagesBasic::settingByte(int i) const
{
    Ixo_ParameterType& p = m_control.m_IxoParam;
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
    m_timer1.start();
}

void IxoPagesBasic::StartTimer2()
{
    m_timer2.start();
}

void IxoPagesBasic::TextToMonitor(const QString& strText)
{
    if (strText.isEmpty())
        m_monitor.clear();
    else
        m_monitor.append(strText);
    m_control.ixoMonitorText(strText);
}
