// The Ixo page of breaker parameters: seven sliders and the I2t box edit the breaker settings the
// Ixo device keeps (the control's record m.m_IxoParam). A slider position is an index into the
// value list of the chosen breaker type; the top position means "not defined". Under each slider
// the absolute value of its index. The chosen type decides which sliders exist and which are
// locked; without a chosen type every slider is free and shows bare indices.

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/controltexts.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/marvent.h"
#include "main_control/pageframes.h"
#include "main_control/paramcontrols.h"
#include "main_control/parampagelayout.h"
#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

constexpr int kLegendBarRoom = 16;  // the green bar before its legend

// The "not defined" index of a row's setting byte.
int notDefined(int row)
{
    return row == 3 ? 15 : 9;
}

} // namespace

IxoBreakerParamPage::IxoBreakerParamPage(Marvent& owner) : m(owner) {}

void IxoBreakerParamPage::buildIxoLsParamPage()
{
    connect(m_ctlIxoLSIr, &IxoSliderControl::OnParamChanged, this,
            [this](qint16 slideIndex) { ctlIxoLSParam_OnParamChanged(3, slideIndex); });
    for (int r : {0, 1, 2, 4, 5, 6})
        connect(m_ctlIxoLSParam[r], &IxoSliderControl::OnParamChanged, this,
                [this, r](qint16 slideIndex) { ctlIxoLSParam_OnParamChanged(int16_t(r), slideIndex); });
    connect(m_ctlIxoLSI2T, &KyrI2tControl::OnParamChanged, this, [this](qint16 v) { ctlIxoLSI2T_OnParamChanged(v); });

    // Legends in the free place under the I2t box.
    using namespace parampagelayout;
    QWidget* page = m.m_frames[kFrameIxoLsParam];
    addLegend(page, 3, kLegendTop, 64, 205);
    addLegend(page, 4, 152, 64, 206);
    QLabel* bar = addLegend(page, 2, 220, 36, 201);
    bar->setGeometry(kLegendLeft + kLegendBarRoom, 220, kLegendWidth - kLegendBarRoom, 36);
    auto* greenBar = new QFrame(m.m_frames[kFrameIxoLsParam]);
    greenBar->setObjectName(QStringLiteral("shpLegBar"));
    greenBar->setGeometry(kLegendLeft, 222, 8, 14);
    greenBar->setStyleSheet(QStringLiteral("background: rgb(0, 255, 0);"));
}

void IxoBreakerParamPage::layoutLegends()
{
    parampagelayout::stackLegends(m.m_frames[kFrameIxoLsParam], {"lblLeg_3", "lblLeg_4", "lblLeg_2"});
}

// ---------------------------------------------------------------------------------------------
// Handlers

void IxoBreakerParamPage::ctlIxoLSParam_OnParamChanged(int16_t Index, int16_t SlideIndex)
{
    m.guarded(QStringLiteral("ctlIxoLSParam_OnParamChanged"), [&] {
        m.m_ixoPages->Set_IxoLsParam(Index, uint8_t(SlideIndex));
        Change_IxoParamsAbs(Index);
    });
}

void IxoBreakerParamPage::ctlIxoLSI2T_OnParamChanged(int16_t iValue)
{
    // Bit 0 of ParamByte is the I2t switch; the other bits (asymmetry and the rest) are not this
    // box's. Only a checked box (1) switches I2t on; cleared (0) and grey (2) leave it off.
    if (iValue == 1)
        m.m_IxoParam.ParamByte = uint8_t(m.m_IxoParam.ParamByte | 0x01);
    else
        m.m_IxoParam.ParamByte = uint8_t(m.m_IxoParam.ParamByte & ~0x01);
}

// ---------------------------------------------------------------------------------------------
// Absolute values

void IxoBreakerParamPage::Change_IxoParamsAbs(int16_t i)
{
    // A call that arrives while one runs (a slider moved during the error box's nested event
    // loop) returns at once. Released however the call ends, so a failed call blocks nothing.
    if (m_bInChangeAbs)
        return;
    const QScopedValueRollback inChange(m_bInChangeAbs, true);
    m.guarded(
        QStringLiteral("Change_IxoParamsAbs"),
        [&] {
            if (i < 0 || i >= Marvent::ParamRows)
                throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
            IxoSliderControl* slider = i == 3 ? static_cast<IxoSliderControl*>(m_ctlIxoLSIr) : m_ctlIxoLSParam[i];
            const int notDef = notDefined(i);
            const int v = m.m_ixoPages->Get_IxoLsParam(i);
            const double in = double(m.m_ixoType.listIndex);
            if (!m.m_ixoType.selected) {
                slider->Set_ParamAbsValue(controltexts::GetText(114) + QString::number(std::min(v, notDef)));
                return;
            }
            IDeviceLookup& db = m.kyrInfo();
            const QString& type = m.m_ixoType.name;
            const int irIdx = m.m_ixoPages->Get_IxoLsParam(3);
            const QString irVal = db.GetValue(type, QStringLiteral("Ir"), QString::number(irIdx));
            const bool irDefined = irVal != QLatin1String("undef") && irIdx < 13;
            // The text of a current against its reference: absolute where the reference is known.
            auto currentText = [&](const QString& val, const QString& dep, const QString& unit) {
                if (val == QLatin1String("undef") || m.m_ixoType.listIndex <= 0)
                    return controltexts::GetText(202);
                if (dep == QLatin1String("In"))
                    return vb::CStr(vb::Val(val) * in) + QStringLiteral(" ") + unit;
                if (dep == QLatin1String("Ir")) {
                    if (irDefined)
                        return vb::CStr(vb::Val(val) * vb::Val(irVal) * in) + QStringLiteral(" ") + unit;
                    return vb::CStr(vb::Val(val)) + QStringLiteral(" x ") + dep;
                }
                // A reference the page does not know gives no absolute value.
                return controltexts::GetText(202);
            };

            QString text;
            if (v >= notDef || m.m_ixoType.listIndex <= 0) {
                text = controltexts::GetText(202);
            } else {
                const QString name = m.m_params->m_ParamDesc[i].ParamName;
                const QString dep = db.GetDepends(type, name);
                const QString unit = db.GetUnit(type, name);
                const QString val = db.GetValue(type, name, QString::number(v));
                if (val == QLatin1String("undef"))
                    text = controltexts::GetText(202);
                else if (i >= 4)
                    text = val == QLatin1String("o.Bi.") ? controltexts::GetText(112) : ShownValue(val) + QStringLiteral(" ") + unit;
                else
                    text = currentText(val, dep, unit);
            }
            slider->Set_ParamAbsValue(text);

            // A new Ir moves the currents that refer to it.
            if (i == 3) {
                for (int k = 0; k < 3; ++k) {
                    const QString nameK = m.m_params->m_ParamDesc[k].ParamName;
                    const QString depK = db.GetDepends(type, nameK);
                    const int vk = m.m_ixoPages->Get_IxoLsParam(k);
                    if (depK != QLatin1String("Ir") || vk >= 9)
                        continue;
                    const QString valK = db.GetValue(type, nameK, QString::number(vk));
                    m_ctlIxoLSParam[k]->Set_ParamAbsValue(currentText(valK, depK, db.GetUnit(type, nameK)));
                }
            }
        },
        0);
}

void IxoBreakerParamPage::UpdatePageIxoLsParam()
{
    m.trace(QStringLiteral("UpdatePageIxoLsParam()-Methode"));
    if (!m.m_obDataLayer)
        return;
    m.guarded(
        QStringLiteral("UpdatePageIxoLsParam"),
        [&] {
            for (int16_t i = 0; i < Marvent::ParamRows; ++i)
                Change_IxoParamsAbs(i);
        },
        0);
}

// ---------------------------------------------------------------------------------------------
// Visibility, locking and labels from the chosen type

void IxoBreakerParamPage::CheckIxoLabelsParam()
{
    m.trace(QStringLiteral("CheckIxoLabelsParam()-Methode"));
    if (!m.m_obDataLayer)
        return;
    m.guarded(
        QStringLiteral("CheckIxoLabelsParam"),
        [&] {
            m.m_params->SetIxoSliderScaleLabels();
            SetParamLabelsIxo();
            for (int16_t i = 0; i < Marvent::ParamRows; ++i) {
                const ParamDescType& d = m.m_params->m_ParamDesc[i];
                if (m.m_ixoType.selected) {
                    Set_ParamStateIxo(i, d.Symbol, d.ParamName);
                } else {
                    if (i == 3)
                        m_ctlIxoLSIr->Set_ParamFixValue(-1);
                    else
                        m_ctlIxoLSParam[i]->Set_ParamFixValue(-1);
                    SetParamVisStateIxo(i, 2);
                    Update_IxoParamLabels(i, d.Symbol, d.ParamName);
                }
            }
            if (m.m_ixoType.selected)
                Set_ParamStateIxo(7, QStringLiteral("I2t"), QStringLiteral("I2T"));
            else
                SetParamVisStateIxo(7, 2);
        },
        0);
}

void IxoBreakerParamPage::Set_ParamStateIxo(int16_t i, const QString& Symbol, const QString& ParamName)
{
    try {
        if (i < 0 || i > 7)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        IDeviceLookup& db = m.kyrInfo();
        auto fix = [&](qint16 index) {
            if (i == 3)
                m_ctlIxoLSIr->Set_ParamFixValue(index);
            else if (i < 7)
                m_ctlIxoLSParam[i]->Set_ParamFixValue(index);
        };
        const bool earthFault = i == 2 || i == 5;
        if (db.GetType(m.m_ixoType.name, ParamName).isEmpty()) {
            SetParamVisStateIxo(i, 0);
        } else {
            const QString fv = db.GetFixValue(m.m_ixoType.name, ParamName);
            if (fv == QLatin1String("free")) {
                SetParamVisStateIxo(i, earthFault && !m.m_ixoPages->MitIdnModul() ? 0 : 2);
                fix(-1);
            } else {
                const qint16 fixIdx = fv == QLatin1String("fix") ? qint16(i == 3 ? 13 : 9) : vb::CInt(vb::Val(fv));
                fix(fixIdx);
                SetParamVisStateIxo(i, earthFault && !m.m_ixoPages->MitIdnModul() ? 0 : 1);
            }
        }
        if (i != 7)
            Update_IxoParamLabels(i, Symbol, ParamName);
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("Set_ParamStateIxo"), e.number(), e.description());
    }
}

void IxoBreakerParamPage::SetParamVisStateIxo(int16_t i, int32_t State)
{
    try {
        if (i < 0 || i > 7)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        const bool visible = State != 0;
        if (i == 3) {
            m_ctlIxoLSIr->Set_VisibleState(visible);
            m.m_params->m_ctlParam[19]->setVisible(visible);
            m.m_params->m_ctlParam[19]->Show_Unit(visible);
        } else if (i == 7) {
            m_ctlIxoLSI2T->Set_VisibleState(visible);
            m.m_params->m_frParamI2t[2]->setVisible(visible);
        } else {
            m_ctlIxoLSParam[i]->Set_VisibleState(visible);
            m.m_params->m_ctlParam[i + 16]->setVisible(visible);
            m.m_params->m_ctlParam[i + 16]->Show_Unit(visible);
            if (i == 0 && m.m_ixoType.selected) {
                // The Ii row of the trip-curve page names the reference of the Ixo device's type.
                if (!m.m_obDataLayerIxo || !m.m_obDataLayerIxo->obKyrInfo())
                    throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
                const QString dep = m.m_obDataLayerIxo->obKyrInfo()->GetDepends(m.m_obDataLayerIxo->DeviceData().strBaugruppe,
                                                                              QStringLiteral("Ii"));
                m.m_params->m_ctlParam[16]->Set_Labels(QStringLiteral("Ii"), dep);
            }
        }
    } catch (const vb::VbError& e) {
        MsgBox(e.description());
    }
}

void IxoBreakerParamPage::Update_IxoParamLabels(int16_t i, const QString& Symbol, const QString& ParamName)
{
    try {
        if (i < 0 || i >= Marvent::ParamRows)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        QString second = controltexts::GetText(113);
        if (m.m_ixoType.selected) {
            IDeviceLookup& db = m.kyrInfo();
            second = i <= 3 ? db.GetDepends(m.m_ixoType.name, ParamName) : db.GetUnit(m.m_ixoType.name, ParamName);
        }
        if (i == 3)
            m_ctlIxoLSIr->Set_Labels(Symbol, second);
        else
            m_ctlIxoLSParam[i]->Set_Labels(Symbol, second);
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("Update_IxoParamLabels"), e.number(), e.description());
    }
}

void IxoBreakerParamPage::SetParamLabelsIxo()
{
    m.guarded(
        QStringLiteral("SetParamLabelsIxo"),
        [&] {
            for (int i = 0; i < Marvent::ParamRows; ++i) {
                if (i == 3)
                    m_ctlIxoLSIr->Set_ParamCaption(!m.m_ixoType.selected);
                else
                    m_ctlIxoLSParam[i]->Set_ParamCaption(!m.m_ixoType.selected);
            }
        },
        0);
}

void IxoBreakerParamPage::initSliderPositions()
{
    for (int i : {0, 1, 2, 4, 5, 6})
        m_ctlIxoLSParam[i]->Init_Param(qint16(i));
    m_ctlIxoLSI2T->Init_Param(10);
    m_ctlIxoLSIr->Set_ParamValue(0);
    for (int i : {0, 1, 2, 6, 4, 5})
        m_ctlIxoLSParam[i]->Set_ParamValue(0);
}

void IxoBreakerParamPage::InitPageIxoLSParam()
{
    m.guarded(
        QStringLiteral("InitPageIxoLSParam"),
        [&] {
            if (isBuilt())
                initSliderPositions();
            m.m_IxoParam.IR = 0;
            m.m_IxoParam.II = 0;
            m.m_IxoParam.ISD = 0;
            m.m_IxoParam.IDN = 0;
            m.m_IxoParam.TR = 0;
            m.m_IxoParam.TSD = 0;
            m.m_IxoParam.TVDN = 0;
            m.m_IxoParam.ParamByte = 0;
        },
        0);
}
