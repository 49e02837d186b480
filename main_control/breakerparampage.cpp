// The breaker parameter page: its indicators and their scales for the breaker type, and the
// refresh that puts the effective settings on the indicators, in the value rows of the live-data
// and trip-curve pages, on the I2t boxes, for the workbook export and as the trend chart's limit
// lines.

#include "main_control/breakerparampage.h"

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/controltexts.h"
#include "main_control/parampagelayout.h"
#include "main_control/pageformat.h"
#include "main_control/pageframes.h"
#include "main_control/pagetexts.h"
#include "main_control/paramcontrols.h"
#include "main_control/trendpage.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "platform/messageservice.h"
#include "platform/vb.h"
#include "trend_chart/trendchart.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>

BreakerParamPage::BreakerParamPage(Marvent& owner) : m(owner) {}

void BreakerParamPage::buildParamPage()
{
    QWidget* page = m.m_frames[kFrameParamPage];
    for (int r : {0, 1, 2, 4, 5, 6}) {
        m_ctlKyrParam[r] = new KyrParamControl(page);
        m_ctlKyrParam[r]->setObjectName(QStringLiteral("ctlKyrParam_%1").arg(r));
        parampagelayout::placeSetting(m_ctlKyrParam[r], parampagelayout::kSettingPlaces[r]);
    }
    m_ctlKyrIr = new KyrIrControl(page);
    m_ctlKyrIr->setObjectName(QStringLiteral("ctlKyrIr"));
    parampagelayout::placeSetting(m_ctlKyrIr, parampagelayout::kSettingPlaces[3]);
    m_ctlKyrI2t = new KyrI2tControl(page);
    m_ctlKyrI2t->setObjectName(QStringLiteral("ctlKyrI2t"));
    parampagelayout::placeSetting(m_ctlKyrI2t, parampagelayout::kI2tPlace);
    parampagelayout::bindSettingTexts(m_ctlKyrParam, m_ctlKyrIr, m_ctlKyrI2t);
    parampagelayout::addLegend(page, 0, parampagelayout::kLegendTop, 80, 18);
    parampagelayout::addLegend(page, 1, 168, 80, 206);
}

void BreakerParamPage::layoutLegends()
{
    parampagelayout::stackLegends(m.m_frames[kFrameParamPage], {"lblLeg_0", "lblLeg_1"});
}

void BreakerParamPage::ensureBuilt()
{
    if (isBuilt())
        return;
    QWidget* page = m.m_frames[kFrameParamPage];
    const QList<QWidget*> before = page->findChildren<QWidget*>();
    buildParamPage();
    // What the page missed while it did not exist: the set-up from the descriptor table, the
    // texts, the scales and visibility for the breaker last reported, and the values.
    m.m_params->initIndicators();
    m.m_texts->applyToNewControls(page, before);
    if (m.m_texts->passDone())
        layoutLegends();
    m_strLastParamBaugruppe.clear();
    m_strLastParamVersionLS.clear();
    m_bLastParamMitIdnModul = false;
    CheckLabelsParam();
    UpdatePageParam();
}

void BreakerParamPage::InitPageParam() { m.pageRoutine("InitPageParam"); }

QString BreakerParamPage::normKey(const QString& norm)
{
    // The standard's name without its number: "IEC 60947-2" -> "IEC", "UL/CSA 489" -> "UL/CSA".
    return norm.trimmed().section(QLatin1Char(' '), 0, 0);
}

void BreakerParamPage::UpdatePageParam()
{
    m.trace(QStringLiteral("UpdatePageParam()-Methode"));
    if (!m.m_obDataLayer)
        return;
    ParamControls& params = *m.m_params;
    m.guarded(
        QStringLiteral("UpdatePageParam"),
        [&] {
            const ParameterValType val = m.m_obDataLayer->AktParamVal();
            m.trace(QStringLiteral("HWIr: ") + QString::number(m.m_obDataLayer->AktDaten().HW.Ir));
            m.trace(QStringLiteral("AktIr: ") + QString::number(m.m_obDataLayer->AktParam().Ir));
            if (!m.m_obDataLayer->AktDaten().DatenVorhanden)
                return;
            qint64 t = 0;
            m.measureCallTime(1, t, QString());
            CheckLabelsParam();
            m.measureCallTime(2, t, QStringLiteral("CheckLabelsParam"));

            m.measureCallTime(1, t, QString());
            const DeviceDataType device = m.m_obDataLayer->DeviceData();
            IDeviceLookup& db = m.kyrInfo();
            m_export.m_bg = device.Baugroesse;
            m_export.m_polzahl = device.Polzahl;
            m_export.m_inenn = double(device.Iu);
            m_export.m_nam = m.m_obDataLayer->Comments().Bezeichnung;
            m_export.m_typ = db.GetDevParam(device.strBaugruppe, QStringLiteral("Einsatzbereich"));
            m_export.m_norm = normKey(db.GetDevParam(device.strBaugruppe, QStringLiteral("Norm")));
            m.measureCallTime(2, t, QStringLiteral("KyrExcelExp1"));

            if (isBuilt() && params.Is_ParamVisible(QStringLiteral("I2T")))
                m_ctlKyrI2t->Set_ParamValue(val.I2T ? 1 : 0);

            const ParameterType index = m.m_obDataLayer->AktParam();
            const double iu = double(device.Iu);
            const auto& desc = params.m_ParamDesc;
            auto& rows = params.m_ctlParam;
            // A current row: value and amperes on the live-data and trip-curve rows and the indicator.
            auto current = [&](int row, float v, uint8_t settingIndex, KyrStepControl* indicator) {
                double base = iu;
                if (row != 3 && desc[row].Depends == QLatin1String("Ir"))
                    base = iu * double(val.Ir);
                const QString valueText = vb::SingleToText(v);
                const QString absText = pageformat::amperes(double(v) * base, desc[row].Unit);
                for (int i : {row, row + 16})
                    rows[i]->Set_Value(valueText, absText);
                for (int i : {row, row + 16})
                    rows[i]->Show_Unit(true);
                if (isBuilt())
                    indicator->Set_ParamValue(settingIndex, absText);
                return valueText;
            };
            // A time row: value and unit.
            auto time = [&](int row, int16_t v, uint8_t settingIndex) {
                const QString valueText = QString::number(v);
                for (int i : {row, row + 16})
                    rows[i]->Set_Value(valueText, QString());
                for (int i : {row, row + 16})
                    rows[i]->Show_Unit(true);
                if (isBuilt())
                    m_ctlKyrParam[row]->Set_ParamValue(settingIndex, valueText + QStringLiteral(" ") + desc[row].Unit);
            };
            auto step = [&](const QString& name, const QString& timing, const std::function<void()>& fn) {
                if (!params.Is_ParamVisible(name))
                    return;
                m.measureCallTime(1, t, QString());
                fn();
                m.measureCallTime(2, t, timing);
            };

            step(QStringLiteral("Ir"), QStringLiteral("Param_Ir"), [&] {
                const QString text = current(3, val.Ir, index.Ir, m_ctlKyrIr);
                m_export.m_ir = vb::CDbl(text);
            });
            step(QStringLiteral("Ii"), QStringLiteral("Param_Ii"), [&] {
                current(0, val.Ii, index.Ii, m_ctlKyrParam[0]);
                m_export.m_ii = double(val.Ii);
            });
            step(QStringLiteral("Isd"), QStringLiteral("Param_Isd"), [&] {
                current(1, val.Isd, index.Isd, m_ctlKyrParam[1]);
                m_export.m_isd = double(val.Isd);
            });
            step(QStringLiteral("Idn"), QStringLiteral("Param_Ig"), [&] { current(2, val.Idn, index.Idn, m_ctlKyrParam[2]); });
            step(QStringLiteral("Tr"), QStringLiteral("Param_tr"), [&] {
                const bool on = val.Tr != 0;
                const QString valueText = on ? QString::number(val.Tr) : controltexts::GetText(112);
                for (int i : {6, 22})
                    rows[i]->Set_Value(valueText, QString());
                for (int i : {6, 22})
                    rows[i]->Show_Unit(on);
                if (isBuilt())
                    m_ctlKyrParam[6]->Set_ParamValue(index.Tr, on ? valueText + QStringLiteral(" ") + desc[6].Unit : valueText);
                m_export.m_tr = val.Tr;
            });
            step(QStringLiteral("Tsd"), QStringLiteral("Param_tsd"), [&] {
                time(4, val.Tsd, index.Tsd);
                m_export.m_tsd = val.Tsd;
            });
            step(QStringLiteral("Tvdn"), QStringLiteral("Param_tg"), [&] { time(5, val.Tvdn, index.Tvdn); });
            step(QStringLiteral("I2T"), QStringLiteral("Param_I2t"), [&] {
                for (int i : {0, 2})
                    params.m_frParamI2t[i]->findChild<QCheckBox*>()->setChecked(val.I2T);
                m_export.m_i2t = val.I2T;
            });

            m.measureCallTime(1, t, QString());
            if (!m.m_bRelativeTrendValues) {
                const double iuNow = double(m.m_obDataLayer->DeviceData().Iu);
                const double ir = double(m.m_obDataLayer->AktParamVal().Ir);
                for (int c = 0; c < 5; ++c) {
                    m.m_trendPage->m_Trend1->setCurveAuxLine1(c, iuNow * 0.7 * ir);
                    m.m_trendPage->m_Trend1->setCurveAuxLine2(c, iuNow * ir);
                }
            }
            m.measureCallTime(2, t, QStringLiteral("Trend1.CurveAuxLine1/2"));
        },
        0);
}

void BreakerParamPage::SetParamScaleLabels()
{
    if (!m.m_obDataLayer || !isBuilt())
        return;
    int line = 0;
    try {
        line = 1;
        const DeviceDataType device = m.m_obDataLayer->DeviceData();
        if (device.strBaugruppe.isEmpty() || device.iGeraetetyp == Geraetetype_undef)
            return;
        IDeviceLookup& db = m.kyrInfo();
        for (int k = 0; k < Marvent::ParamRows; ++k) {
            const QString& name = m.m_params->m_strParamName[k];
            line = 2;
            const QString minText = db.GetMin(device.strBaugruppe, name);
            const QString maxText = db.GetMax(device.strBaugruppe, name);
            // A setting the type does not offer has no bounds: its indicator is hidden and keeps
            // its labels, and the settings after it are still labelled.
            if (minText.isEmpty() && maxText.isEmpty())
                continue;
            const int lo = vb::CInt(vb::CDbl(minText));
            line = 3;
            const int hi = vb::CInt(vb::CDbl(maxText));
            line = 4;
            qint16 first = 0;
            qint16 last = 0;
            if (k == 3)
                m_ctlKyrIr->GetScaleRange(first, last);
            else
                m_ctlKyrParam[k]->GetScaleRange(first, last);
            for (int j = first; j <= last; ++j) {
                line = 5;
                const int idx = k == 3 ? 2 * j : j;
                QString label;
                if (idx < lo)
                    label.clear();
                else if (idx > hi)
                    label = controltexts::GetText(202);
                else
                    label = ShownValue(db.GetValue(device.strBaugruppe, name, QString::number(idx)));
                line = 6;
                m.trace(name + QStringLiteral(" ") + label);
                line = 7;
                if (k == 3) {
                    m_ctlKyrIr->Set_ScaleLabels(qint16(j), label);
                } else {
                    if (label == QLatin1String("o.Bi."))
                        label = controltexts::GetText(112);
                    m_ctlKyrParam[k]->Set_ScaleLabels(qint16(j), label);
                }
            }
        }
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("SetParamScaleLabels"), e.number(), e.description(), line);
    }
}

void BreakerParamPage::CheckLabelsParam()
{
    m.trace(QStringLiteral("CheckLabelsParam()-Methode"));
    if (!m.m_obDataLayer)
        return;
    m.guarded(
        QStringLiteral("CheckLabelsParam"),
        [&] {
            DeviceDataType device = m.m_obDataLayer->DeviceData();
            if (device.strBaugruppe == m_strLastParamBaugruppe && device.VersionLS_SW == m_strLastParamVersionLS &&
                device.bMitIdnModul == m_bLastParamMitIdnModul)
                return;
            qint64 t = 0;
            m.measureCallTime(1, t, QString());
            SetParamScaleLabels();
            m.measureCallTime(2, t, QStringLiteral("SetParamScaleLabels"));
            m.measureCallTime(1, t, QString());
            IDeviceLookup& db = m.kyrInfo();
            ParamControls& params = *m.m_params;
            for (int k = 0; k < 8; ++k) {
                const bool visible = device.iGeraetetyp == Geraetetype_undef ||
                                     !db.GetType(device.strBaugruppe, params.m_strParamName[k]).isEmpty();
                if (k == 7) {
                    params.m_frParamI2t[0]->setVisible(visible);
                    params.m_lblParameterI2t[0]->setVisible(visible);
                    params.m_frParamI2t[1]->setVisible(visible);
                    params.m_frParamI2t[2]->setVisible(visible);
                    params.m_lblParameterI2t[1]->setVisible(visible);
                }
                if (!isBuilt())
                    continue;
                switch (k) {
                case 2:
                case 5:
                    m_ctlKyrParam[k]->Set_VisibleState(device.bMitIdnModul ? visible : false);
                    break;
                case 3:
                    m_ctlKyrIr->Set_VisibleState(visible);
                    break;
                case 7:
                    m_ctlKyrI2t->Set_VisibleState(visible);
                    break;
                default:
                    m_ctlKyrParam[k]->Set_VisibleState(visible);
                    break;
                }
            }
            m.measureCallTime(2, t, QStringLiteral("Visible-State Parameter (For-Schleife)"));
            device = m.m_obDataLayer->DeviceData();
            m_strLastParamBaugruppe = device.strBaugruppe;
            m_strLastParamVersionLS = device.VersionLS_SW;
            m_bLastParamMitIdnModul = device.bMitIdnModul;
        },
        0);
}
