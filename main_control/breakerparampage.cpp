// The breaker parameter page: its indicators and their scales for the breaker type, and the
// refresh that puts the effective settings on the indicators, in the value rows of the live-data
// and trip-curve pages, on the I2t boxes, for the workbook export and as the trend chart's limit
// lines.

#include "main_control/breakerparampage.h"

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/controltexts.h"
#include "main_control/paramdescriptors.h"
#include "main_control/parampagelayout.h"
#include "main_control/pageformat.h"
#include "main_control/pageframes.h"
#include "main_control/paramtypes.h"
#include "main_control/tripcurvepage.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "platform/vb.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QScopeGuard>

BreakerParamPage::BreakerParamPage(PageContext& ctx, const ParamDescriptors& descriptors, TextPass& texts,
                                   TripCurvePage& curve)
    : m_ctx(ctx), m_descriptors(descriptors), m_texts(texts), m_curve(curve)
{
}

QString BreakerParamPage::shown(PageRow)
{
    UpdatePageParam();
    return QStringLiteral("UpdatePageParam");
}

void BreakerParamPage::languageChanged()
{
    if (m_ctx.device() != pages::DeviceBreaker || !m_ctx.dataLayer())
        return;
    m_ctx.guarded(QStringLiteral("UpdateLanguageTexts"), [&] { updateLanguageScales(); });
}

void BreakerParamPage::breakerIdentified(const DeviceDataType&, const ParamDescriptors& table)
{
    for (int r : table.rowsShown())
        setIndicatorLabels(int16_t(r));
}

void BreakerParamPage::buildParamPage()
{
    QWidget* page = m_ctx.frame(kFrameParamPage);
    for (int r : kRowsBesideIr) {
        m_ctlKyrParam[r] = new KyrParamControl(page);
        m_ctlKyrParam[r]->setObjectName(QStringLiteral("ctlKyrParam_%1").arg(r));
        parampagelayout::placeSetting(m_ctlKyrParam[r], parampagelayout::kSettingPlaces[r]);
    }
    m_ctlKyrIr = new KyrIrControl(page);
    m_ctlKyrIr->setObjectName(QStringLiteral("ctlKyrIr"));
    parampagelayout::placeSetting(m_ctlKyrIr, parampagelayout::kSettingPlaces[kRowIr]);
    m_ctlKyrI2t = new KyrI2tControl(page);
    m_ctlKyrI2t->setObjectName(QStringLiteral("ctlKyrI2t"));
    parampagelayout::placeSetting(m_ctlKyrI2t, parampagelayout::kI2tPlace);
    parampagelayout::bindSettingTexts(m_ctlKyrParam, m_ctlKyrIr, m_ctlKyrI2t);
    parampagelayout::addLegend(page, 0, parampagelayout::kLegendTop, 80, 18);
    parampagelayout::addLegend(page, 1, 168, 80, 206);
}

void BreakerParamPage::layoutLegends()
{
    parampagelayout::stackLegends(m_ctx.frame(kFrameParamPage), {"lblLeg_0", "lblLeg_1"});
}

void BreakerParamPage::ensureBuilt()
{
    if (isBuilt())
        return;
    QWidget* page = m_ctx.frame(kFrameParamPage);
    const QList<QWidget*> before = page->findChildren<QWidget*>();
    buildParamPage();
    // What the page missed while it did not exist: the set-up from the descriptor table, the
    // texts, the scales and visibility for the breaker last reported, and the values.
    initIndicators();
    m_texts.applyTextsToNew(page, before);
    if (m_texts.textPassDone())
        layoutLegends();
    m_lastParamIdentity = {};
    CheckLabelsParam();
    UpdatePageParam();
    showValueState();
}

void BreakerParamPage::showValueState()
{
    CDataLayer* layer = m_ctx.dataLayer();
    const bool last = layer && layer->Reported().lastKnown(ReportedValues::Settings);
    if (isBuilt()) {
        for (int r : kRowsBesideIr)
            m_ctlKyrParam[r]->setEnabled(!last);
        m_ctlKyrIr->setEnabled(!last);
        m_ctlKyrI2t->setEnabled(!last);
    }
    emit settingsLastKnown(last);
}

void BreakerParamPage::InitPageParam()
{
    m_ctx.traceRoutine("InitPageParam");
    // A new link or a rejected device: the settings of the device before are not shown.
    m_ctx.guarded(QStringLiteral("InitPageParam"), [&] { showNoSettings(); });
}

void BreakerParamPage::initIndicators()
{
    if (!isBuilt())
        return;
    for (int i = 0; i < pages::ParamRows; ++i) {
        if (i == kRowIr)
            m_ctlKyrIr->Init_Param();
        else
            m_ctlKyrParam[i]->Init_Param(m_descriptors.paramDesc(i).ParamName);
        setIndicatorLabels(int16_t(i));
    }
    m_ctlKyrI2t->Init_Param();
}

void BreakerParamPage::setIndicatorLabels(int16_t row)
{
    if (!isBuilt() || row < 0 || row >= pages::ParamRows)
        return;
    const ParamDescType& desc = m_descriptors.paramDesc(row);
    const QString second = isCurrentRow(row) ? desc.Depends : desc.Unit;
    if (row == kRowIr)
        m_ctlKyrIr->Set_Labels(desc.Symbol, second);
    else
        m_ctlKyrParam[row]->Set_Labels(desc.Symbol, second);
}

void BreakerParamPage::updateLanguageScales()
{
    CDataLayer* layer = m_ctx.dataLayer();
    if (!layer || !isBuilt())
        return;
    const DeviceDataType d = layer->DeviceData();
    if (d.strBaugruppe.isEmpty() || d.iGeraetetyp == Geraetetype_undef)
        return;
    // The scales write their numbers with the language's decimal sign.
    SetParamScaleLabels();
    IDeviceLookup& db = m_ctx.kyrInfo();
    const QString tr = QStringLiteral("Tr");
    const int lo = vb::CInt(vb::Val(db.GetMin(d.strBaugruppe, tr)));
    const int hi = vb::CInt(vb::Val(db.GetMax(d.strBaugruppe, tr)));
    for (int j = lo; j <= hi; ++j) {
        const QString value = db.GetValue(d.strBaugruppe, tr, QString::number(j));
        m_ctlKyrParam[kRowTr]->Set_ScaleLabels(qint16(j), pageformat::settingText(value));
    }
}

void BreakerParamPage::UpdatePageParam()
{
    m_ctx.trace(QStringLiteral("UpdatePageParam()-Methode"));
    if (!m_ctx.dataLayer())
        return;
    m_ctx.guarded(
        QStringLiteral("UpdatePageParam"),
        [&] {
            const ParameterValType val = m_ctx.dataLayer()->AktParamVal();
            m_ctx.trace(QStringLiteral("HWIr: ") + QString::number(m_ctx.dataLayer()->AktDaten().HW.Ir));
            m_ctx.trace(QStringLiteral("AktIr: ") + QString::number(m_ctx.dataLayer()->AktParam().Ir));
            const ReportedValues& reported = m_ctx.dataLayer()->Reported();
            showValueState();
            if (!reported.has(ReportedValues::Settings)) {
                showNoSettings();
                return;
            }
            if (!m_ctx.dataLayer()->AktDaten().DatenVorhanden)
                return;
            qint64 t = 0;
            m_ctx.measureCallTime(1, t, QString());
            CheckLabelsParam();
            m_ctx.measureCallTime(2, t, QStringLiteral("CheckLabelsParam"));

            m_ctx.measureCallTime(1, t, QString());
            const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
            m_curve.describeForExport(pages::DeviceBreaker);
            m_ctx.measureCallTime(2, t, QStringLiteral("KyrExcelExp1"));
            // The settings go to the export as they are shown, also when a later one fails.
            BreakerExportValues exported = m_curve.exportValues();
            const auto handOver = qScopeGuard([&] { m_curve.setExportValues(exported); });

            if (isBuilt() && m_ctx.isParamVisible(QStringLiteral("I2T")))
                m_ctlKyrI2t->Set_ParamValue(val.I2T ? 1 : 0);

            const ParameterType index = m_ctx.dataLayer()->AktParam();
            const double iu = double(device.Iu);
            auto desc = [&](int row) -> const ParamDescType& { return m_descriptors.paramDesc(row); };
            const bool irKnown = reported.settingInList(QStringLiteral("Ir"));
            // A current row: value and amperes on the live-data and trip-curve rows and the indicator;
            // amperes that need the Ir value only with one.
            auto current = [&](int row, float v, uint8_t settingIndex, KyrStepControl* indicator) {
                double base = iu;
                const bool needsIr = row != kRowIr && desc(row).Depends == QLatin1String("Ir");
                if (needsIr)
                    base = iu * double(val.Ir);
                const QString valueText = vb::SingleToText(v);
                const QString absText = needsIr && !irKnown ? QStringLiteral("--")
                                                            : pageformat::amperes(double(v) * base, desc(row).Unit);
                emit settingShown(row, valueText, absText, true);
                if (isBuilt())
                    indicator->Set_ParamValue(settingIndex, absText);
                return valueText;
            };
            // A time row: value and unit.
            auto time = [&](int row, int16_t v, uint8_t settingIndex) {
                const QString valueText = QString::number(v);
                emit settingShown(row, valueText, QString(), true);
                if (isBuilt())
                    m_ctlKyrParam[row]->Set_ParamValue(settingIndex, valueText + QStringLiteral(" ") + desc(row).Unit);
            };
            // A setting the type lacks goes to the export as its start value, what a run without
            // any breaker writes; a position outside the type's list is shown as no value.
            auto step = [&](const QString& name, const QString& timing, double* exportedMember,
                            const std::function<void()>& fn) {
                if (!m_ctx.isParamVisible(name)) {
                    if (exportedMember)
                        *exportedMember = 0;
                    return;
                }
                if (!reported.settingInList(name)) {
                    if (exportedMember)
                        *exportedMember = 0;
                    showNoSetting(rowOfSetting(name));
                    return;
                }
                m_ctx.measureCallTime(1, t, QString());
                fn();
                m_ctx.measureCallTime(2, t, timing);
            };

            step(QStringLiteral("Ir"), QStringLiteral("Param_Ir"), &exported.m_ir, [&] {
                const QString text = current(kRowIr, val.Ir, index.Ir, m_ctlKyrIr);
                exported.m_ir = vb::CDbl(text);
            });
            step(QStringLiteral("Ii"), QStringLiteral("Param_Ii"), &exported.m_ii, [&] {
                current(kRowIi, val.Ii, index.Ii, m_ctlKyrParam[kRowIi]);
                exported.m_ii = double(val.Ii);
            });
            step(QStringLiteral("Isd"), QStringLiteral("Param_Isd"), &exported.m_isd, [&] {
                current(kRowIsd, val.Isd, index.Isd, m_ctlKyrParam[kRowIsd]);
                exported.m_isd = double(val.Isd);
            });
            step(QStringLiteral("Idn"), QStringLiteral("Param_Ig"), nullptr,
                 [&] { current(kRowIdn, val.Idn, index.Idn, m_ctlKyrParam[kRowIdn]); });
            step(QStringLiteral("Tr"), QStringLiteral("Param_tr"), &exported.m_tr, [&] {
                const bool on = val.Tr != 0;
                emit settingShown(kRowTr, pageformat::trText(val.Tr), QString(), on);
                if (isBuilt())
                    m_ctlKyrParam[kRowTr]->Set_ParamValue(index.Tr, pageformat::trText(val.Tr, desc(kRowTr).Unit));
                exported.m_tr = val.Tr;
            });
            step(QStringLiteral("Tsd"), QStringLiteral("Param_tsd"), &exported.m_tsd, [&] {
                time(kRowTsd, val.Tsd, index.Tsd);
                exported.m_tsd = val.Tsd;
            });
            step(QStringLiteral("Tvdn"), QStringLiteral("Param_tg"), nullptr, [&] { time(kRowTvdn, val.Tvdn, index.Tvdn); });
            if (m_ctx.isParamVisible(QStringLiteral("I2T"))) {
                emit i2tShown(val.I2T);
                exported.m_i2t = val.I2T;
            } else {
                exported.m_i2t = false;
            }

            m_ctx.measureCallTime(1, t, QString());
            emit ampereLimitsShown(double(m_ctx.dataLayer()->DeviceData().Iu), double(m_ctx.dataLayer()->AktParamVal().Ir));
            m_ctx.measureCallTime(2, t, QStringLiteral("Trend1.CurveAuxLine1/2"));
        },
        0);
}

int BreakerParamPage::rowOfSetting(const QString& name) const
{
    for (int r = 0; r < pages::ParamRows; ++r)
        if (m_descriptors.paramName(r) == name)
            return r;
    return -1;
}

void BreakerParamPage::showNoSetting(int row)
{
    if (row < 0 || row >= pages::ParamRows)
        return;
    emit settingShown(row, QStringLiteral("--"), QStringLiteral("--"), true);
    if (!isBuilt())
        return;
    if (row == kRowIr)
        m_ctlKyrIr->Init_Param();
    else
        m_ctlKyrParam[row]->Set_ParamValue(-1, QString());
}

void BreakerParamPage::showNoSettings()
{
    for (int r = 0; r < pages::ParamRows; ++r)
        showNoSetting(r);
    emit i2tShown(false);
    if (isBuilt())
        m_ctlKyrI2t->Set_ParamValue(0);
    // Nothing reported: the export describes the breaker the data layer holds now (none after a
    // new link) and holds the start values of the settings.
    if (m_ctx.device() == pages::DeviceBreaker && m_ctx.dataLayer())
        m_curve.describeForExport(pages::DeviceBreaker);
    BreakerExportValues exported = m_curve.exportValues();
    exported.m_ir = exported.m_ii = exported.m_isd = exported.m_tr = exported.m_tsd = 0;
    exported.m_i2t = false;
    m_curve.setExportValues(exported);
}

void BreakerParamPage::SetParamScaleLabels()
{
    if (!m_ctx.dataLayer() || !isBuilt())
        return;
    int line = 0;
    m_ctx.guardedAt(QStringLiteral("SetParamScaleLabels"), line, [&] {
        line = 1;
        const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
        if (device.strBaugruppe.isEmpty() || device.iGeraetetyp == Geraetetype_undef)
            return;
        IDeviceLookup& db = m_ctx.kyrInfo();
        for (int k = 0; k < pages::ParamRows; ++k) {
            const QString name = m_descriptors.paramName(k);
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
            if (k == kRowIr)
                m_ctlKyrIr->GetScaleRange(first, last);
            else
                m_ctlKyrParam[k]->GetScaleRange(first, last);
            for (int j = first; j <= last; ++j) {
                line = 5;
                const int idx = k == kRowIr ? 2 * j : j;
                QString label;
                if (idx < lo)
                    label.clear();
                else if (idx > hi)
                    label = controltexts::GetText(202);
                else
                    label = ShownValue(db.GetValue(device.strBaugruppe, name, QString::number(idx)));
                line = 6;
                m_ctx.trace(name + QStringLiteral(" ") + label);
                line = 7;
                if (k == kRowIr) {
                    m_ctlKyrIr->Set_ScaleLabels(qint16(j), label);
                } else {
                    // A shown value stays as it is; only "o.Bi." changes.
                    m_ctlKyrParam[k]->Set_ScaleLabels(qint16(j), pageformat::settingText(label));
                }
            }
        }
    });
}

void BreakerParamPage::CheckLabelsParam()
{
    m_ctx.trace(QStringLiteral("CheckLabelsParam()-Methode"));
    if (!m_ctx.dataLayer())
        return;
    m_ctx.guarded(
        QStringLiteral("CheckLabelsParam"),
        [&] {
            DeviceDataType device = m_ctx.dataLayer()->DeviceData();
            if (BreakerIdentity::of(device) == m_lastParamIdentity)
                return;
            qint64 t = 0;
            m_ctx.measureCallTime(1, t, QString());
            SetParamScaleLabels();
            m_ctx.measureCallTime(2, t, QStringLiteral("SetParamScaleLabels"));
            m_ctx.measureCallTime(1, t, QString());
            IDeviceLookup& db = m_ctx.kyrInfo();
            for (int k = 0; k <= kRowI2t; ++k) {
                const bool visible = device.iGeraetetyp == Geraetetype_undef ||
                                     !db.GetType(device.strBaugruppe, m_descriptors.paramName(k)).isEmpty();
                if (k == kRowI2t)
                    emit i2tOffered(visible);
                if (!isBuilt())
                    continue;
                switch (k) {
                case kRowIdn:
                case kRowTvdn:
                    m_ctlKyrParam[k]->Set_VisibleState(device.bMitIdnModul ? visible : false);
                    break;
                case kRowIr:
                    m_ctlKyrIr->Set_VisibleState(visible);
                    break;
                case kRowI2t:
                    m_ctlKyrI2t->Set_VisibleState(visible);
                    break;
                default:
                    m_ctlKyrParam[k]->Set_VisibleState(visible);
                    break;
                }
            }
            m_ctx.measureCallTime(2, t, QStringLiteral("Visible-State Parameter (For-Schleife)"));
            device = m_ctx.dataLayer()->DeviceData();
            m_lastParamIdentity = BreakerIdentity::of(device);
        },
        0);
}
