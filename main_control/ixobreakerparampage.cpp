// The Ixo page of breaker parameters: seven sliders and the I2t box edit the breaker settings the
// Ixo device keeps, which the page holds by descriptor row. A slider position is an index into the
// value list of the chosen breaker type; the top position means "not defined". Under each slider
// the absolute value of its index. The chosen type decides which sliders exist and which are
// locked; without a chosen type every slider is free and shows bare indices.

#include "main_control/ixobreakerparampage.h"
#include "interfaces/breakersetting.h"

#include "breaker_data/breakerrecords.h"
#include "interfaces/devicelookup.h"
#include "interfaces/ixodatalayer.h"
#include "main_control/controltexts.h"
#include "main_control/pageformat.h"
#include "main_control/pageframes.h"
#include "main_control/paramdescriptors.h"
#include "main_control/parampagelayout.h"
#include "main_control/paramtypes.h"
#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/kyri2tcontrol.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QScopedValueRollback>

namespace {

// The record's setting byte of each descriptor row.
constexpr std::array<uint8_t Ixo_ParameterType::*, pages::ParamRows> kRowField{
    &Ixo_ParameterType::II,  &Ixo_ParameterType::ISD,  &Ixo_ParameterType::IDN, &Ixo_ParameterType::IR,
    &Ixo_ParameterType::TSD, &Ixo_ParameterType::TVDN, &Ixo_ParameterType::TR};

// The "not defined" index of a row's setting byte.
int notDefined(int row)
{
    return row == kRowIr ? 15 : 9;
}

// Ir slider: label k stands at position 2k, label 7 at the top position 13; the odd positions
// below it carry no label.
int irSliderLabel(int pos)
{
    if (pos == 13)
        return 7;
    return pos % 2 == 0 ? pos / 2 : -1;
}

constexpr int kLegendBarRoom = 16;  // the green bar before its legend

} // namespace

IxoBreakerParamPage::IxoBreakerParamPage(PageContext& ctx, const ParamDescriptors& descriptors) : m_ctx(ctx), m_descriptors(descriptors) {}

void IxoBreakerParamPage::reset()
{
    for (int r = 0; r < pages::ParamRows; ++r)
        setSliderLabels(int16_t(r));
    initSliders();
}

void IxoBreakerParamPage::breakerIdentified(const DeviceDataType&, const ParamDescriptors& table)
{
    for (int r : table.rowsShown())
        setSliderLabels(int16_t(r));
}

void IxoBreakerParamPage::build()
{
    // The sliders in the places of the breaker parameter page's indicators, the I2t box above Ir.
    QWidget* page = m_ctx.frame(kFrameIxoLsParam);
    for (int r : kRowsBesideIr) {
        m_ctlIxoLSParam[r] = new IxoParamControl(page);
        m_ctlIxoLSParam[r]->setObjectName(QStringLiteral("ctlIxoLSParam_%1").arg(r));
        parampagelayout::placeSetting(m_ctlIxoLSParam[r], parampagelayout::kSettingPlaces[r]);
    }
    m_ctlIxoLSIr = new IxoIrControl(page);
    m_ctlIxoLSIr->setObjectName(QStringLiteral("ctlIxoLSIr"));
    parampagelayout::placeSetting(m_ctlIxoLSIr, parampagelayout::kSettingPlaces[kRowIr]);
    m_ctlIxoLSI2T = new KyrI2tControl(page);
    m_ctlIxoLSI2T->setObjectName(QStringLiteral("ctlIxoLSI2T"));
    parampagelayout::placeSetting(m_ctlIxoLSI2T, parampagelayout::kI2tPlace);
    parampagelayout::bindSettingTexts(m_ctlIxoLSParam, m_ctlIxoLSIr, m_ctlIxoLSI2T);

    connect(m_ctlIxoLSIr, &IxoSliderControl::OnParamChanged, this,
            [this](qint16 slideIndex) { ctlIxoLSParam_OnParamChanged(3, slideIndex); });
    for (int r : kRowsBesideIr)
        connect(m_ctlIxoLSParam[r], &IxoSliderControl::OnParamChanged, this,
                [this, r](qint16 slideIndex) { ctlIxoLSParam_OnParamChanged(int16_t(r), slideIndex); });
    connect(m_ctlIxoLSI2T, &KyrI2tControl::OnParamChanged, this, [this](qint16 v) { ctlIxoLSI2T_OnParamChanged(v); });

    // Legends in the free place under the I2t box.
    using namespace parampagelayout;
    addLegend(page, 3, kLegendTop, 64, 205);
    addLegend(page, 4, 152, 64, 206);
    QLabel* bar = addLegend(page, 2, 220, 36, 201);
    bar->setGeometry(kLegendLeft + kLegendBarRoom, 220, kLegendWidth - kLegendBarRoom, 36);
    auto* greenBar = new QFrame(page);
    greenBar->setObjectName(QStringLiteral("shpLegBar"));
    greenBar->setGeometry(kLegendLeft, 222, 8, 14);
    greenBar->setStyleSheet(QStringLiteral("background: rgb(0, 255, 0);"));
}

void IxoBreakerParamPage::initSliders()
{
    if (!isBuilt())
        return;
    for (int i : kRowsBesideIr)
        m_ctlIxoLSParam[i]->Init_Param(int16_t(i));
    m_ctlIxoLSI2T->Init_Param(10);
    for (int16_t i = 0; i < pages::ParamRows; ++i)
        setSliderLabels(i);
}

void IxoBreakerParamPage::setSliderLabels(int16_t row)
{
    if (!isBuilt() || row < 0 || row >= pages::ParamRows)
        return;
    const ParamDescType& desc = m_descriptors.paramDesc(row);
    const QString second = isCurrentRow(row) ? desc.Depends : desc.Unit;
    const QString sliderText = m_ixoType.selected ? second : controltexts::GetText(113);
    if (row == kRowIr)
        m_ctlIxoLSIr->Set_Labels(desc.Symbol, sliderText);
    else
        m_ctlIxoLSParam[row]->Set_Labels(desc.Symbol, sliderText);
}

void IxoBreakerParamPage::layoutLegends()
{
    parampagelayout::stackLegends(m_ctx.frame(kFrameIxoLsParam), {"lblLeg_3", "lblLeg_4", "lblLeg_2"});
}

// ---------------------------------------------------------------------------------------------
// The settings

uint8_t IxoBreakerParamPage::Get_IxoLsParam(int i) const
{
    return i >= 0 && i < pages::ParamRows ? m_setting[i] : 0;
}

void IxoBreakerParamPage::Set_IxoLsParam(int i, uint8_t value)
{
    if (i >= 0 && i < pages::ParamRows)
        m_setting[i] = value;
}

void IxoBreakerParamPage::collect(Ixo_ParameterType& p) const
{
    for (int r = 0; r < pages::ParamRows; ++r)
        p.*kRowField[r] = m_setting[r];
    p.ParamByte = m_paramByte;
}

void IxoBreakerParamPage::takeSettings(const Ixo_ParameterType& r)
{
    for (int i = 0; i < pages::ParamRows; ++i)
        m_setting[i] = r.*kRowField[i];
    m_paramByte = r.ParamByte;
}

void IxoBreakerParamPage::show(const Ixo_ParameterType& r)
{
    std::array<int, pages::ParamRows> v{};
    for (int i = 0; i < pages::ParamRows; ++i)
        v[i] = r.*kRowField[i];
    const IxoTypeChoice& type = m_ixoType;
    if (type.selected) {
        IDeviceLookup& db = m_ctx.ixoKyrInfo();
        for (int i = 0; i < pages::ParamRows; ++i)
            if (db.GetType(type.name, settingName(settingOfRow(i))).isEmpty())
                v[i] = notDefined(i);
        if (!type.earthFaultModule) {
            v[kRowIdn] = 9;
            v[kRowTvdn] = 9;
        }
    }
    m_ctlIxoLSIr->Set_ParamValue(int16_t(v[kRowIr]));
    for (int i : kRowsBesideIr)
        m_ctlIxoLSParam[i]->Set_ParamValue(int16_t(v[i]));
    m_ctlIxoLSI2T->Set_ParamValue((r.ParamByte & 1) ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void IxoBreakerParamPage::ctlIxoLSParam_OnParamChanged(int16_t Index, int16_t SlideIndex)
{
    m_ctx.guarded(QStringLiteral("ctlIxoLSParam_OnParamChanged"), [&] {
        Set_IxoLsParam(Index, uint8_t(SlideIndex));
        Change_IxoParamsAbs(Index);
    });
}

void IxoBreakerParamPage::ctlIxoLSI2T_OnParamChanged(int16_t iValue)
{
    // Bit 0 of ParamByte is the I2t switch; the other bits (asymmetry and the rest) are not this
    // box's. Only a checked box (1) switches I2t on; cleared (0) and grey (2) leave it off.
    if (iValue == 1)
        m_paramByte = uint8_t(m_paramByte | 0x01);
    else
        m_paramByte = uint8_t(m_paramByte & ~0x01);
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
    m_ctx.guarded(
        QStringLiteral("Change_IxoParamsAbs"),
        [&] {
            if (i < 0 || i >= pages::ParamRows)
                throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
            IxoSliderControl* slider = i == kRowIr ? static_cast<IxoSliderControl*>(m_ctlIxoLSIr) : m_ctlIxoLSParam[i];
            const int notDef = notDefined(i);
            const int v = Get_IxoLsParam(i);
            const IxoTypeChoice& chosen = m_ixoType;
            const double in = double(chosen.listIndex);
            if (!chosen.selected) {
                slider->Set_ParamAbsValue(controltexts::GetText(114) + QString::number(std::min(v, notDef)));
                return;
            }
            IDeviceLookup& db = m_ctx.kyrInfo();
            const QString& type = chosen.name;
            const int irIdx = Get_IxoLsParam(kRowIr);
            const QString irVal = db.GetValue(type, settingName(Setting::Ir), QString::number(irIdx));
            const bool irDefined = irVal != QLatin1String("undef") && irIdx < 13;
            // The text of a current against its reference: absolute where the reference is known.
            auto currentText = [&](const QString& val, const QString& dep, const QString& unit) {
                if (val == QLatin1String("undef") || chosen.listIndex <= 0)
                    return controltexts::GetText(202);
                if (dep == QLatin1String("In"))
                    return vb::CStr(vb::Val(val) * in) + QStringLiteral(" ") + unit;
                if (dep == settingName(Setting::Ir)) {
                    if (irDefined)
                        return vb::CStr(vb::Val(val) * vb::Val(irVal) * in) + QStringLiteral(" ") + unit;
                    return vb::CStr(vb::Val(val)) + QStringLiteral(" × ") + dep;
                }
                // A reference the page does not know gives no absolute value.
                return controltexts::GetText(202);
            };

            QString text;
            if (v >= notDef || chosen.listIndex <= 0) {
                text = controltexts::GetText(202);
            } else {
                const QString name = m_descriptors.paramDesc(i).ParamName;
                const QString dep = db.GetDepends(type, name);
                const QString unit = db.GetUnit(type, name);
                const QString val = db.GetValue(type, name, QString::number(v));
                if (val == QLatin1String("undef"))
                    text = controltexts::GetText(202);
                else if (!isCurrentRow(i))
                    text = pageformat::settingText(val, unit);
                else
                    text = currentText(val, dep, unit);
            }
            slider->Set_ParamAbsValue(text);

            // A new Ir moves the currents that refer to it.
            if (i == kRowIr) {
                for (int k = 0; k < kRowIr; ++k) {
                    const QString nameK = m_descriptors.paramDesc(k).ParamName;
                    const QString depK = db.GetDepends(type, nameK);
                    const int vk = Get_IxoLsParam(k);
                    if (depK != settingName(Setting::Ir) || vk >= 9)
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
    m_ctx.traceRoutine("UpdatePageIxoLsParam");
    if (!m_ctx.dataLayer())
        return;
    m_ctx.guarded(
        QStringLiteral("UpdatePageIxoLsParam"),
        [&] {
            for (int16_t i = 0; i < pages::ParamRows; ++i)
                Change_IxoParamsAbs(i);
        },
        0);
}

// ---------------------------------------------------------------------------------------------
// Visibility, locking and labels from the chosen type

void IxoBreakerParamPage::CheckIxoLabelsParam()
{
    m_ctx.traceRoutine("CheckIxoLabelsParam");
    if (!m_ctx.dataLayer())
        return;
    m_ctx.guarded(
        QStringLiteral("CheckIxoLabelsParam"),
        [&] {
            SetIxoSliderScaleLabels();
            SetParamLabelsIxo();
            const bool selected = m_ixoType.selected;
            for (int16_t i = 0; i < pages::ParamRows; ++i) {
                const ParamDescType& d = m_descriptors.paramDesc(i);
                if (selected) {
                    Set_ParamStateIxo(i, d.Symbol, d.ParamName);
                } else {
                    if (i == kRowIr)
                        m_ctlIxoLSIr->Set_ParamFixValue(-1);
                    else
                        m_ctlIxoLSParam[i]->Set_ParamFixValue(-1);
                    SetParamVisStateIxo(i, 2);
                    Update_IxoParamLabels(i, d.Symbol, d.ParamName);
                }
            }
            if (selected)
                Set_ParamStateIxo(7, QStringLiteral("I2t"), QStringLiteral("I2T"));
            else
                SetParamVisStateIxo(7, 2);
        },
        0);
}

void IxoBreakerParamPage::SetIxoSliderScaleLabels()
{
    int line = 0;
    m_ctx.guardedAt(QStringLiteral("SetIxoSliderScaleLabels"), line, [&] {
        line = 1;
        const QString type = m_ixoType.name;
        if (type.isEmpty() || !isBuilt())
            return;
        IDeviceLookup& db = m_ctx.kyrInfo();
        for (int row = 0; row < pages::ParamRows; ++row) {
            const QString& name = m_descriptors.paramDesc(row).ParamName;
            line = 2;
            const int lo = vb::tryWholeVal<int16_t>(db.GetMin(type, name)).value_or(0);
            const int hi = vb::tryWholeVal<int16_t>(db.GetMax(type, name)).value_or(0);
            line = 3;
            qint16 first = 0;
            qint16 last = 0;
            if (row == kRowIr)
                m_ctlIxoLSIr->GetSliderRange(first, last);
            else
                m_ctlIxoLSParam[row]->GetSliderRange(first, last);
            for (int pos = first; pos <= last; ++pos) {
                line = 4;
                QString text;
                if (pos < lo) {
                    text.clear();
                } else if (pos > hi) {
                    text = controltexts::GetText(202);
                } else {
                    const QString value = db.GetValue(type, name, QString::number(pos));
                    text = row == kRowIr ? ShownValue(value) : pageformat::settingText(value);
                }
                line = 5;
                if (row == kRowIr) {
                    // Each label belongs to one position; the positions between carry none. Values
                    // reach the even positions only; a position beyond the type's maximum marks
                    // its own label, the top position 13 included.
                    const int index = (pos < lo || pos > hi) ? irSliderLabel(pos) : (pos % 2 == 0 ? pos / 2 : -1);
                    if (index >= 0)
                        m_ctlIxoLSIr->Set_ScaleLabels(qint16(index), text);
                } else {
                    m_ctlIxoLSParam[row]->Set_ScaleLabels(qint16(pos), text);
                }
            }
        }
    });
}

void IxoBreakerParamPage::Set_ParamStateIxo(int16_t i, const QString& Symbol, const QString& ParamName)
{
    // The box shows no line.
    m_ctx.guarded(
        QStringLiteral("Set_ParamStateIxo"),
        [&] {
            if (i < 0 || i > kRowI2t)
                throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
            IDeviceLookup& db = m_ctx.kyrInfo();
            const IxoTypeChoice& type = m_ixoType;
            auto fix = [&](qint16 index) {
                if (i == kRowIr)
                    m_ctlIxoLSIr->Set_ParamFixValue(index);
                else if (i < kRowI2t)
                    m_ctlIxoLSParam[i]->Set_ParamFixValue(index);
            };
            const bool earthFault = isEarthFaultRow(i);
            if (db.GetType(type.name, ParamName).isEmpty()) {
                SetParamVisStateIxo(i, 0);
            } else {
                const QString fv = db.GetFixValue(type.name, ParamName);
                if (fv == QLatin1String("free")) {
                    SetParamVisStateIxo(i, earthFault && !m_ixoType.earthFaultModule ? 0 : 2);
                    fix(-1);
                } else {
                    const qint16 fixIdx = fv == QLatin1String("fix") ? qint16(i == kRowIr ? 13 : 9) : vb::CInt(vb::Val(fv));
                    fix(fixIdx);
                    SetParamVisStateIxo(i, earthFault && !m_ixoType.earthFaultModule ? 0 : 1);
                }
            }
            if (i != kRowI2t)
                Update_IxoParamLabels(i, Symbol, ParamName);
        },
        -1);
}

void IxoBreakerParamPage::SetParamVisStateIxo(int16_t i, int32_t State)
{
    try {
        if (i < 0 || i > kRowI2t)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        const bool visible = State != 0;
        if (i == kRowIr) {
            m_ctlIxoLSIr->Set_VisibleState(visible);
        } else if (i == kRowI2t) {
            m_ctlIxoLSI2T->Set_VisibleState(visible);
        } else {
            m_ctlIxoLSParam[i]->Set_VisibleState(visible);
        }
        emit curveRowShown(i, visible);
        if (i == kRowIi && m_ixoType.selected) {
            // The Ii row of the trip-curve page names the reference of the Ixo device's type.
            IIxoDataLayer* layer = m_ctx.dataLayerIxo();
            if (!layer || !layer->obKyrInfo())
                throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
            emit curveIiReference(layer->obKyrInfo()->GetDepends(layer->DeviceData().strBaugruppe, settingName(Setting::Ii)));
        }
    } catch (const vb::VbError& e) {
        // This routine's box shows the error's own description only.
        MsgBox(e.description());
    }
}

void IxoBreakerParamPage::Update_IxoParamLabels(int16_t i, const QString& Symbol, const QString& ParamName)
{
    // The box shows no line.
    m_ctx.guarded(
        QStringLiteral("Update_IxoParamLabels"),
        [&] {
            if (i < 0 || i >= pages::ParamRows)
                throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
            QString second = controltexts::GetText(113);
            const IxoTypeChoice& type = m_ixoType;
            if (type.selected) {
                IDeviceLookup& db = m_ctx.kyrInfo();
                second = isCurrentRow(i) ? db.GetDepends(type.name, ParamName) : db.GetUnit(type.name, ParamName);
            }
            if (i == kRowIr)
                m_ctlIxoLSIr->Set_Labels(Symbol, second);
            else
                m_ctlIxoLSParam[i]->Set_Labels(Symbol, second);
        },
        -1);
}

void IxoBreakerParamPage::SetParamLabelsIxo()
{
    m_ctx.guarded(
        QStringLiteral("SetParamLabelsIxo"),
        [&] {
            const bool showIndex = !m_ixoType.selected;
            for (int i = 0; i < pages::ParamRows; ++i) {
                if (i == kRowIr)
                    m_ctlIxoLSIr->Set_ParamCaption(showIndex);
                else
                    m_ctlIxoLSParam[i]->Set_ParamCaption(showIndex);
            }
        },
        0);
}

void IxoBreakerParamPage::initSliderPositions()
{
    for (int i : kRowsBesideIr)
        m_ctlIxoLSParam[i]->Init_Param(qint16(i));
    m_ctlIxoLSI2T->Init_Param(10);
    m_ctlIxoLSIr->Set_ParamValue(0);
    for (int i : {0, 1, 2, 6, 4, 5})
        m_ctlIxoLSParam[i]->Set_ParamValue(0);
}

void IxoBreakerParamPage::InitPageIxoLSParam()
{
    m_ctx.guarded(
        QStringLiteral("InitPageIxoLSParam"),
        [&] {
            if (isBuilt())
                initSliderPositions();
            m_setting.fill(0);
            m_paramByte = 0;
        },
        0);
}
