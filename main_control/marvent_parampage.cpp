// The breaker parameter page refresh: the effective settings on the indicators, in the value rows
// of the live-data and trip-curve pages, on the I2t boxes, for the workbook export and as the
// trend chart's limit lines.

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/controltexts.h"
#include "main_control/marvent.h"
#include "main_control/trendpage.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "platform/vb.h"
#include "trend_chart/trendchart.h"

#include <QCheckBox>
#include <QFrame>

namespace {

// An absolute current: two decimals at most, halves to the even digit.
QString amperes(double value, const QString& unit)
{
    // Example: 0.125 times 100 is exactly 12.5, which rounds to the even 12, so the text is 0.12
    // followed by a space and the unit.
    return vb::CStr(vb::roundHalfEven(value * 100.0) / 100.0) + QStringLiteral(" ") + unit;
}

} // namespace

// The name is trimmed first, so " IEC 60947-2" still gives "IEC"; a name without a space comes
// back whole, and an empty name comes back empty.
QString Marvent::normKey(const QString& norm)
{
    // The standard's name without its number: "IEC 60947-2" -> "IEC", "UL/CSA 489" -> "UL/CSA".
    return norm.trimmed().section(QLatin1Char(' '), 0, 0);
}

// Reads effective values (AktParamVal) and setting indices (AktParam) from the data layer and
// writes each visible parameter to its value rows, its indicator and the export fields. Each step
// is bracketed by a MeasureCallTime 1/2 pair that shares t and names the step.
void Marvent::UpdatePageParam()
{
    trace(QStringLiteral("UpdatePageParam()-Methode"));
    // Without a data layer nothing is refreshed; the return comes before guarded, so no error box
    // can appear.
    if (!m_obDataLayer)
        return;
    guarded(
        QStringLiteral("UpdatePageParam"),
        [&] {
            const ParameterValType val = m_obDataLayer->AktParamVal();
            trace(QStringLiteral("HWIr: ") + QString::number(m_obDataLayer->AktDaten().HW.Ir));
            trace(QStringLiteral("AktIr: ") + QString::number(m_obDataLayer->AktParam().Ir));
            // Without device data the controls keep what they last showed; this return only leaves
            // the guarded lambda.
            if (!m_obDataLayer->AktDaten().DatenVorhanden)
                return;
            qint64 t = 0;
            MeasureCallTime(1, t, QString());
            CheckLabelsParam();
            MeasureCallTime(2, t, QStringLiteral("CheckLabelsParam"));

            MeasureCallTime(1, t, QString());
            const DeviceDataType device = m_obDataLayer->DeviceData();
            IDeviceLookup& db = kyrInfo();
            // These export fields are refilled on every refresh whatever is visible; the
            // per-parameter export fields below are set only inside visible steps, so a hidden
            // parameter keeps its earlier export value.
            m_export.m_bg = device.Baugroesse;
            m_export.m_polzahl = device.Polzahl;
            m_export.m_inenn = double(device.Iu);
            m_export.m_nam = m_obDataLayer->Comments().Bezeichnung;
            m_export.m_typ = db.GetDevParam(device.strBaugruppe, QStringLiteral("Einsatzbereich"));
            m_export.m_norm = normKey(db.GetDevParam(device.strBaugruppe, QStringLiteral("Norm")));
            MeasureCallTime(2, t, QStringLiteral("KyrExcelExp1"));

            if (Is_ParamVisible(QStringLiteral("I2T")))
                m_ctlKyrI2t->Set_ParamValue(val.I2T ? 1 : 0);

            const ParameterType index = m_obDataLayer->AktParam();
            const double iu = double(device.Iu);
            // A current row: value and amperes on the live-data and trip-curve rows and the indicator.
            auto current = [&](int row, float v, uint8_t settingIndex, KyrStepControl* indicator) {
                double base = iu;
                if (row != 3 && m_ParamDesc[row].Depends == QLatin1String("Ir"))
                    base = iu * double(val.Ir);
                const QString valueText = vb::SingleToText(v);
                const QString absText = amperes(double(v) * base, m_ParamDesc[row].Unit);
                // Only the live-data row and the trip-curve row (row + 16) are written; the
                // diagnosis-record row (row + 8) is left as it is.
                for (int i : {row, row + 16})
                    m_ctlParam[i]->Set_Value(valueText, absText);
                for (int i : {row, row + 16})
                    m_ctlParam[i]->Show_Unit(true);
                indicator->Set_ParamValue(settingIndex, absText);
                // The Ir step parses this text back, so m_ir carries the precision of the
                // displayed text.
                return valueText;
            };
            // A time row: value and unit.
            auto time = [&](int row, int16_t v, uint8_t settingIndex) {
                const QString valueText = QString::number(v);
                for (int i : {row, row + 16})
                    m_ctlParam[i]->Set_Value(valueText, QString());
                for (int i : {row, row + 16})
                    m_ctlParam[i]->Show_Unit(true);
                m_ctlKyrParam[row]->Set_ParamValue(settingIndex, valueText + QStringLiteral(" ") + m_ParamDesc[row].Unit);
            };
            // A hidden parameter skips its controls, its export field and its timing entry.
            auto step = [&](const QString& name, const QString& timing, const std::function<void()>& fn) {
                if (!Is_ParamVisible(name))
                    return;
                MeasureCallTime(1, t, QString());
                fn();
                MeasureCallTime(2, t, timing);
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
            // Idn and Tvdn fill their rows only; they have no export field.
            step(QStringLiteral("Idn"), QStringLiteral("Param_Ig"), [&] { current(2, val.Idn, index.Idn, m_ctlKyrParam[2]); });
            step(QStringLiteral("Tr"), QStringLiteral("Param_tr"), [&] {
                // A Tr of 0 means off. The rows then show text 112 with their unit hidden, and the
                // indicator shows that text without a unit.
                const bool on = val.Tr != 0;
                const QString valueText = on ? QString::number(val.Tr) : controltexts::GetText(112);
                for (int i : {6, 22})
                    m_ctlParam[i]->Set_Value(valueText, QString());
                for (int i : {6, 22})
                    m_ctlParam[i]->Show_Unit(on);
                m_ctlKyrParam[6]->Set_ParamValue(index.Tr, on ? valueText + QStringLiteral(" ") + m_ParamDesc[6].Unit : valueText);
                m_export.m_tr = val.Tr;
            });
            step(QStringLiteral("Tsd"), QStringLiteral("Param_tsd"), [&] {
                time(4, val.Tsd, index.Tsd);
                m_export.m_tsd = val.Tsd;
            });
            step(QStringLiteral("Tvdn"), QStringLiteral("Param_tg"), [&] { time(5, val.Tvdn, index.Tvdn); });
            step(QStringLiteral("I2T"), QStringLiteral("Param_I2t"), [&] {
                // Sets the check box inside I2t frames 0 and 2.
                for (int i : {0, 2})
                    m_frParamI2t[i]->findChild<QCheckBox*>()->setChecked(val.I2T);
                m_export.m_i2t = val.I2T;
            });

            MeasureCallTime(1, t, QString());
            if (!m_bRelativeTrendValues) {
                const double iuNow = double(m_obDataLayer->DeviceData().Iu);
                const double ir = double(m_obDataLayer->AktParamVal().Ir);
                for (int c = 0; c < 5; ++c) {
                    m_trendPage->m_Trend1->setCurveAuxLine1(c, iuNow * 0.7 * ir);
                    m_trendPage->m_Trend1->setCurveAuxLine2(c, iuNow * ir);
                }
            }
            MeasureCallTime(2, t, QStringLiteral("Trend1.CurveAuxLine1/2"));
        },
        0);
}
