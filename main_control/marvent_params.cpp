// The parameter descriptor table and the parameter controls that hang on it: the value rows of
// the live-data, diagnosis-record and trip-curve pages, the indicators of the breaker parameter
// page and the sliders of the Ixo page of breaker parameters.

#include "main_control/controltexts.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/marvent.h"
#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "platform/vb.h"

#include <QGroupBox>

namespace {

// The rows in their fixed order: database name, symbol, reference, unit, tooltip numbers.
const std::array<ParamDescType, Marvent::ParamRows> kParamDefaults{{
    {QStringLiteral("In"), QString(), QStringLiteral("Ii"), QStringLiteral("Ii"), 393, 394},
    {QStringLiteral("Ir"), QString(), QStringLiteral("Isd"), QStringLiteral("Isd"), 395, 396},
    {QStringLiteral("In"), QString(), QStringLiteral("Ig"), QStringLiteral("Idn"), 397, 398},
    {QStringLiteral("In"), QString(), QStringLiteral("Ir"), QStringLiteral("Ir"), 391, 392},
    {QString(), QStringLiteral("ms"), QStringLiteral("tsd"), QStringLiteral("Tsd"), 400, 0},
    {QString(), QStringLiteral("ms"), QStringLiteral("tg"), QStringLiteral("Tvdn"), 401, 0},
    {QString(), QStringLiteral("s"), QStringLiteral("tr"), QStringLiteral("Tr"), 399, 0},
}};

// Frames of the pages that carry parameter controls.
constexpr int kFrameParamPage = 4;
constexpr int kFrameActData = 5;
constexpr int kFrameDiagRecord = 8;
constexpr int kFrameIxoLsParam = 14;
constexpr int kFrameCurve = 15;

} // namespace

void Marvent::buildParamControls()
{
    // Value rows: live data 0..6, diagnosis record 8..14, trip curve 16..22 (7 and 15 do not exist).
    const std::array<std::pair<int, int>, 3> valuePages{{{0, kFrameActData}, {8, kFrameDiagRecord}, {16, kFrameCurve}}};
    for (const auto& [offset, frame] : valuePages) {
        for (int r = 0; r < ParamRows; ++r) {
            auto* row = new KyrParamValControl(m_frames[frame]);
            row->setObjectName(QStringLiteral("ctlParam_%1").arg(offset + r));
            row->move(12, 250 + r * (row->height() + 2));
            m_ctlParam[offset + r] = row;
        }
    }

    // Breaker parameter page and Ixo page of breaker parameters: two lines of four places, the
    // currents Ii, Isd, Ig with the I2t box above, Ir and the times tsd, tg, tr below. The
    // controls' empty margins may overlap; their outlines do not.
    auto slot = [](QWidget* w, int place) {
        w->move(8 + (place % 4) * 118, place < 4 ? 16 : 262);
    };
    const std::array<int, ParamRows> places{0, 1, 2, 4, 5, 6, 7};
    for (int r : {0, 1, 2, 4, 5, 6}) {
        m_ctlKyrParam[r] = new KyrParamControl(m_frames[kFrameParamPage]);
        m_ctlKyrParam[r]->setObjectName(QStringLiteral("ctlKyrParam_%1").arg(r));
        slot(m_ctlKyrParam[r], places[r]);
        m_ixoLsParam->m_ctlIxoLSParam[r] = new IxoParamControl(m_frames[kFrameIxoLsParam]);
        m_ixoLsParam->m_ctlIxoLSParam[r]->setObjectName(QStringLiteral("ctlIxoLSParam_%1").arg(r));
        slot(m_ixoLsParam->m_ctlIxoLSParam[r], places[r]);
    }
    m_ctlKyrIr = new KyrIrControl(m_frames[kFrameParamPage]);
    m_ctlKyrIr->setObjectName(QStringLiteral("ctlKyrIr"));
    slot(m_ctlKyrIr, places[3]);
    m_ixoLsParam->m_ctlIxoLSIr = new IxoIrControl(m_frames[kFrameIxoLsParam]);
    m_ixoLsParam->m_ctlIxoLSIr->setObjectName(QStringLiteral("ctlIxoLSIr"));
    slot(m_ixoLsParam->m_ctlIxoLSIr, places[3]);
    m_ctlKyrI2t = new KyrI2tControl(m_frames[kFrameParamPage]);
    m_ctlKyrI2t->setObjectName(QStringLiteral("ctlKyrI2t"));
    slot(m_ctlKyrI2t, 3);
    m_ixoLsParam->m_ctlIxoLSI2T = new KyrI2tControl(m_frames[kFrameIxoLsParam]);
    m_ixoLsParam->m_ctlIxoLSI2T->setObjectName(QStringLiteral("ctlIxoLSI2T"));
    slot(m_ixoLsParam->m_ctlIxoLSI2T, 3);
}

void Marvent::Init_ctlDefaultSettings()
{
    guarded(QStringLiteral("Init_ctlDefaultSettings"), [&] { m_ParamDesc = kParamDefaults; });
}

void Marvent::InitPelmora()
{
    guarded(QStringLiteral("InitPelmora"), [&] {
        for (int i = 0; i < ParamRows; ++i) {
            const ParamDescType& row = m_ParamDesc[i];
            const bool bCurrent = i < 4;
            for (int index : {i, i + 16, i + 8})
                m_ctlParam[index]->Init_Control(row.TipIdVal, row.TipIdAbsVal, bCurrent);
            if (i == 3) {
                m_ctlKyrIr->Init_Param();
            } else {
                m_ctlKyrParam[i]->Init_Param(row.ParamName);
                m_ixoLsParam->m_ctlIxoLSParam[i]->Init_Param(int16_t(i));
            }
            Set_ParamLabels(int16_t(i));
        }
        m_ixoLsParam->m_ctlIxoLSI2T->Init_Param(10);
        m_ctlKyrI2t->Init_Param();
    });
}

void Marvent::Set_CtlToolTipTexts(int16_t i)
{
    guarded(QStringLiteral("Set_CtlToolTipTexts"), [&] {
        if (i < 0 || i >= ParamRows)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        const int16_t id1 = m_ctlParam[i]->Get_ToolTipID(TooltipParamVal);
        const int16_t id2 = m_ctlParam[i]->Get_ToolTipID(TooltipParamAbsVal);
        QString text1;
        QString text2;
        if (id2 <= 0) {
            text1 = controltexts::GetText(id1);
        } else {
            text1 = controltexts::GetText(id1) + QStringLiteral(" ") + m_ParamDesc[i].Depends;
            text2 = controltexts::GetText(id2);
        }
        for (int index : {int(i), i + 16, i + 8}) {
            m_ctlParam[index]->Set_ToolTipText(text1, text2);
            m_ctlParam[index]->Initialize_Tooltip(window());
        }
    });
}

void Marvent::Set_ParamLabels(int16_t row)
{
    // No handler of its own: a failure ends the caller's procedure with the caller's box.
    if (row < 0 || row >= ParamRows)
        return;
    const ParamDescType& desc = m_ParamDesc[row];
    const QString second = row <= 3 ? desc.Depends : desc.Unit;
    for (int index : {int(row), row + 8, row + 16})
        m_ctlParam[index]->Set_Labels(desc.Symbol, second);
    if (row == 3)
        m_ctlKyrIr->Set_Labels(desc.Symbol, second);
    else
        m_ctlKyrParam[row]->Set_Labels(desc.Symbol, second);
    const QString sliderText = m_bTypeSelected ? second : controltexts::GetText(113);
    if (row == 3)
        m_ixoLsParam->m_ctlIxoLSIr->Set_Labels(desc.Symbol, sliderText);
    else
        m_ixoLsParam->m_ctlIxoLSParam[row]->Set_Labels(desc.Symbol, sliderText);
}
