// The parameter descriptor table and the device-dependent labels: the pages' value rows and I2t
// boxes, current displays and optional lamps follow the breaker the data layer reports.

#include "main_control/paramdescriptors.h"

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/breakerparampage.h"
#include "main_control/controltexts.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ledbar4control.h"
#include "main_control/diagnosispage.h"
#include "main_control/livedatapage.h"
#include "main_control/pageformat.h"
#include "main_control/pageframes.h"
#include "main_control/trendpage.h"
#include "main_control/valuerows.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>

namespace {

// The rows in their fixed order: database name, symbol, reference, unit, tooltip numbers.
const std::array<ParamDescType, pages::ParamRows> kParamDefaults{{
    {QStringLiteral("In"), QString(), QStringLiteral("Ii"), QStringLiteral("Ii"), 393, 394},
    {QStringLiteral("Ir"), QString(), QStringLiteral("Isd"), QStringLiteral("Isd"), 395, 396},
    {QStringLiteral("In"), QString(), QStringLiteral("Ig"), QStringLiteral("Idn"), 397, 398},
    {QStringLiteral("In"), QString(), QStringLiteral("Ir"), QStringLiteral("Ir"), 391, 392},
    {QString(), QStringLiteral("ms"), QStringLiteral("tsd"), QStringLiteral("Tsd"), 400, 0},
    {QString(), QStringLiteral("ms"), QStringLiteral("tg"), QStringLiteral("Tvdn"), 401, 0},
    {QString(), QStringLiteral("s"), QStringLiteral("tr"), QStringLiteral("Tr"), 399, 0},
}};

} // namespace

ParamDescriptors::ParamDescriptors(PageContext& ctx) : m_ctx(ctx) {}

void ParamDescriptors::languageChanged()
{
    if (m_ctx.device() == pages::DeviceBreaker)
        UpdateLanguageTexts();
}

void ParamDescriptors::setValueRows(ValueRows& live, ValueRows& record, ValueRows& curve)
{
    m_rowSets = {&live, &record, &curve};
}

void ParamDescriptors::reset()
{
    m_strLastBaugruppe.clear();
    m_strParamName = {QStringLiteral("Ii"),  QStringLiteral("Isd"),  QStringLiteral("Idn"), QStringLiteral("Ir"),
                      QStringLiteral("Tsd"), QStringLiteral("Tvdn"), QStringLiteral("Tr"),  QStringLiteral("I2T")};
    Init_ctlDefaultSettings();
}

QString ParamDescriptors::dependsOfRow(const KyrParamValControl* row) const
{
    for (const ValueRows* rows : m_rowSets) {
        const int r = rows ? rows->rowOf(row) : -1;
        if (r >= 0)
            return m_ParamDesc[r].Depends;
    }
    return QString();
}

void ParamDescriptors::UpdateLanguageTexts()
{
    m_ctx.traceRoutine("UpdateLanguageTexts");
    if (!m_ctx.dataLayer())
        return;
    m_ctx.guarded(QStringLiteral("UpdateLanguageTexts"), [&] {
        m_pages->liveData.UpdatePhaseLanguageTexts();
        m_pages->breakerParams.updateLanguageScales();
    });
}

void ParamDescriptors::Init_ctlDefaultSettings()
{
    m_ctx.guarded(QStringLiteral("Init_ctlDefaultSettings"), [&] { m_ParamDesc = kParamDefaults; });
}

void ParamDescriptors::InitPelmora()
{
    m_ctx.guarded(QStringLiteral("InitPelmora"), [&] {
        for (int i = 0; i < pages::ParamRows; ++i) {
            const ParamDescType& row = m_ParamDesc[i];
            for (ValueRows* rows : m_rowSets)
                rows->row(i)->Init_Control(row.TipIdVal, row.TipIdAbsVal, isCurrentRow(i));
            Set_ParamLabels(int16_t(i));
        }
        m_pages->breakerParams.initIndicators();
        m_pages->ixoBreakerParams.initSliders();
    });
}

void ParamDescriptors::Set_CtlToolTipTexts(int16_t i)
{
    m_ctx.guarded(QStringLiteral("Set_CtlToolTipTexts"), [&] {
        if (i < 0 || i >= pages::ParamRows)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        const int16_t id1 = m_rowSets[ValueRows::LiveData]->row(i)->Get_ToolTipID(TooltipParamVal);
        const int16_t id2 = m_rowSets[ValueRows::LiveData]->row(i)->Get_ToolTipID(TooltipParamAbsVal);
        QString text1;
        QString text2;
        if (id2 <= 0) {
            text1 = controltexts::GetText(id1);
        } else {
            text1 = controltexts::GetText(id1) + QStringLiteral(" ") + m_ParamDesc[i].Depends;
            text2 = controltexts::GetText(id2);
        }
        for (ValueRows* rows : m_rowSets)
            rows->setToolTips(i, text1, text2, m_ctx.controlWidget()->window());
    });
}

void ParamDescriptors::Set_ParamLabels(int16_t row)
{
    // No handler of its own: a failure ends the caller's procedure with the caller's box.
    if (row < 0 || row >= pages::ParamRows)
        return;
    for (ValueRows* rows : m_rowSets)
        rows->setLabels(row, m_ParamDesc[row]);
    m_pages->breakerParams.setIndicatorLabels(row);
    m_pages->ixoBreakerParams.setSliderLabels(row);
}

void ParamDescriptors::CheckLabels()
{
    m_ctx.trace(QStringLiteral("CheckLabels()-Methode"));
    if (!m_ctx.dataLayer())
        return;
    m_ctx.guarded(
        QStringLiteral("CheckLabels"),
        [&] {
            DeviceDataType device = m_ctx.dataLayer()->DeviceData();
            if (device.strBaugruppe == m_strLastBaugruppe && device.VersionLS_SW == m_strLastVersionLS &&
                device.bMitIdnModul == m_bLastMitIdnModul)
                return;
            if (device.iGeraetetyp == Geraetetype_undef) {
                for (ValueRows* rows : m_rowSets) {
                    for (int r = 0; r < pages::ParamRows; ++r)
                        rows->setRowShown(r, true);
                    rows->i2tFrame()->setVisible(true);
                }
            } else {
                m_ctx.trace(QStringLiteral("CheckLabels() Neue Baugruppe erkannt: ") + device.strBaugruppe);
                m_pages->trend.Set_TrendCurves(true);
                for (int r = 0; r < pages::ParamRows; ++r)
                    Set_ParamState2(int16_t(r), m_ParamDesc[r].ParamName);
                m_pages->diagnosis.setNeutralShown(device.Polzahl != 3);
                m_pages->liveData.adaptToDevice(device);
                IDeviceLookup& db = m_ctx.kyrInfo();
                const bool motorProtection = db.GetDevParam(device.strBaugruppe, QStringLiteral("Lastabwurf")) == QLatin1String("yes");
                const bool asymmetry = db.GetDevParam(device.strBaugruppe, QStringLiteral("Asymmetrie")) == QLatin1String("yes");
                m_pages->liveData.showOptionalLamps(motorProtection, asymmetry);
                m_pages->diagnosis.showOptionalLamps(motorProtection, asymmetry);
            }
            // Remembered last: a failure above tries the adaptation again on the next change.
            device = m_ctx.dataLayer()->DeviceData();
            m_strLastBaugruppe = device.strBaugruppe;
            m_strLastVersionLS = device.VersionLS_SW;
            m_bLastMitIdnModul = device.bMitIdnModul;
        },
        0);
}

void ParamDescriptors::Set_ParamState2(int16_t row, const QString& name)
{
    m_ctx.guarded(QStringLiteral("Set_ParamState2"), [&] {
        if (row < 0 || row >= pages::ParamRows)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        const DeviceDataType device = m_ctx.dataLayer() ? m_ctx.dataLayer()->DeviceData() : DeviceDataType{};
        IDeviceLookup& db = m_ctx.kyrInfo();
        const QString type = device.strBaugruppe;
        const bool shown = ValueRows::rowShownFor(db, type, name, row, device.bMitIdnModul);
        for (ValueRows* rows : m_rowSets)
            rows->setRowShown(row, shown);
        if (!shown)
            return;
        m_ParamDesc[row].Depends = db.GetDepends(type, name);
        m_ParamDesc[row].Unit = db.GetUnit(type, name);
        Set_ParamLabels(row);
        Set_CtlToolTipTexts(row);
    });
}

bool ParamDescriptors::Is_ParamVisible(const QString& name)
{
    bool visible = false;
    m_ctx.guarded(QStringLiteral("Is_ParamVisible"), [&] {
        const DeviceDataType device = m_ctx.dataLayer() ? m_ctx.dataLayer()->DeviceData() : DeviceDataType{};
        visible = !m_ctx.kyrInfo().GetType(device.strBaugruppe, name).isEmpty();
    });
    return visible;
}
