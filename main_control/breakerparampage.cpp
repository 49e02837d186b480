// The breaker parameter page: its indicators and their scales for the breaker type, and the
// refresh that puts the breaker's settings on the indicators and hands In and Ir to the trend
// chart's limit lines.

#include "main_control/breakerparampage.h"
#include "interfaces/breakersetting.h"

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/controltexts.h"
#include "main_control/paramdescriptors.h"
#include "main_control/parampagelayout.h"
#include "main_control/pageformat.h"
#include "main_control/pageframes.h"
#include "main_control/paramtypes.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "platform/vb.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>

// Only the references are stored here; the control pointers stay null until buildParamPage, so
// isBuilt is false until the page is first built. The context, descriptor table and text pass must
// outlive the page.
BreakerParamPage::BreakerParamPage(PageContext& ctx, const ParamDescriptors& descriptors, TextPass& texts)
    : m_ctx(ctx), m_descriptors(descriptors), m_texts(texts)
{
}

// The row is ignored: showing the page refreshes the values and returns the name of the routine
// that did it.
QString BreakerParamPage::shown(PageRow)
{
    UpdatePageParam();
    return QStringLiteral("UpdatePageParam");
}

void BreakerParamPage::languageChanged()
{
    // Scale texts are only redone in breaker mode and with a data layer. The work runs under the
    // context's guard with the given name.
    if (m_ctx.device() != pages::DeviceBreaker || !m_ctx.dataLayer())
        return;
    m_ctx.guarded(QStringLiteral("UpdateLanguageTexts"), [&] { updateLanguageScales(); });
}

void BreakerParamPage::breakerIdentified(const DeviceDataType&, const ParamDescriptors& table)
{
    // Only the rows the table shows are relabelled. Before the page is built each call returns at
    // once, and ensureBuilt's initIndicators labels every row later.
    for (ParamRow r : table.rowsShown())
        setIndicatorLabels(r);
}

void BreakerParamPage::buildParamPage()
{
    QWidget* page = m_ctx.frame(PageRow::Settings);
    // Each row beside Ir gets a KyrParamControl named after its row index, e.g. index 2 gives
    // "ctlKyrParam_2". Ir and I2t get controls of their own below.
    for (ParamRow r : kRowsBesideIr) {
        m_ctlKyrParam[r] = new KyrParamControl(page);
        m_ctlKyrParam[r]->setObjectName(QStringLiteral("ctlKyrParam_%1").arg(rowIndex(r)));
        parampagelayout::placeSetting(m_ctlKyrParam[r], parampagelayout::kSettingPlaces[r]);
    }
    m_ctlKyrIr = new KyrIrControl(page);
    m_ctlKyrIr->setObjectName(QStringLiteral("ctlKyrIr"));
    parampagelayout::placeSetting(m_ctlKyrIr, parampagelayout::kSettingPlaces[ParamRow::Ir]);
    // The I2t box is created after all the others because isBuilt tests this pointer. The page
    // counts as built only once every indicator exists.
    m_ctlKyrI2t = new KyrI2tControl(page);
    m_ctlKyrI2t->setObjectName(QStringLiteral("ctlKyrI2t"));
    parampagelayout::placeSetting(m_ctlKyrI2t, parampagelayout::kI2tPlace);
    parampagelayout::bindSettingTexts(m_ctlKyrParam, m_ctlKyrIr, m_ctlKyrI2t);
    parampagelayout::addLegend(page, 0, parampagelayout::kLegendTop, 80, 18);
    parampagelayout::addLegend(page, 1, 168, 80, 206);
}

void BreakerParamPage::layoutLegends()
{
    parampagelayout::stackLegends(m_ctx.frame(PageRow::Settings), {"lblLeg_0", "lblLeg_1"});
}

void BreakerParamPage::ensureBuilt()
{
    if (isBuilt())
        return;
    QWidget* page = m_ctx.frame(PageRow::Settings);
    // The children are listed before building so that applyTextsToNew gives texts only to the
    // widgets made here.
    const QList<QWidget*> before = page->findChildren<QWidget*>();
    buildParamPage();
    // What the page missed while it did not exist: the set-up from the descriptor table, the
    // texts, the scales and visibility for the breaker last reported, and the values.
    initIndicators();
    m_texts.applyTextsToNew(page, before);
    // If the text pass has not run yet, afterTextPass stacks the legends later instead.
    if (m_texts.textPassDone())
        layoutLegends();
    // CheckLabelsParam also records the identity while the page is unbuilt, without setting
    // anything. Clearing it makes the comparison there run against an empty identity, so scales
    // and visibility are applied to the new controls.
    m_lastParamIdentity = {};
    CheckLabelsParam();
    UpdatePageParam();
    // This is called again because UpdatePageParam returns before setting the enabled state when
    // there is no data layer. Without a layer, last is false and every control is enabled.
    showValueState();
}

void BreakerParamPage::showValueState()
{
    CDataLayer* layer = m_ctx.dataLayer();
    // Settings that are only last known disable every control. A missing data layer counts as not
    // last known.
    const bool last = layer && layer->settings().lastKnown();
    if (isBuilt()) {
        for (ParamRow r : kRowsBesideIr)
            m_ctlKyrParam[r]->setEnabled(!last);
        m_ctlKyrIr->setEnabled(!last);
        m_ctlKyrI2t->setEnabled(!last);
    }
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
    // Ir's control is initialised without a name; the other rows get their ParamName from the
    // descriptor table. The I2t box is initialised after the loop.
    for (ParamRow i : kSettingRows) {
        if (i == ParamRow::Ir)
            m_ctlKyrIr->Init_Param();
        else
            m_ctlKyrParam[i]->Init_Param(m_descriptors.paramDesc(i).ParamName);
        setIndicatorLabels(i);
    }
    m_ctlKyrI2t->Init_Param();
}

void BreakerParamPage::setIndicatorLabels(ParamRow row)
{
    if (!isBuilt() || row == ParamRow::I2t)
        return;
    const ParamDescType& desc = m_descriptors.paramDesc(row);
    // Current rows show the name of the value they depend on; the other rows show their unit.
    const QString second = isCurrentRow(row) ? desc.dependsName() : desc.Unit;
    if (row == ParamRow::Ir)
        m_ctlKyrIr->Set_Labels(desc.Symbol, second);
    else
        m_ctlKyrParam[row]->Set_Labels(desc.Symbol, second);
}

void BreakerParamPage::updateLanguageScales()
{
    CDataLayer* layer = m_ctx.dataLayer();
    if (!layer || !isBuilt())
        return;
    // Both the module and a defined type are needed to look up scales; otherwise the scales are
    // left as they are.
    const DeviceDataType d = layer->DeviceData();
    if (d.strBaugruppe.isEmpty() || d.iGeraetetyp == Geraetetype_undef)
        return;
    // The scales write their numbers with the language's decimal sign.
    SetParamScaleLabels();
    IDeviceLookup& db = m_ctx.kyrInfo();
    const QString tr = settingName(Setting::Tr);
    const int lo = vb::CInt(vb::Val(db.GetMin(d.strBaugruppe, tr)));
    const int hi = vb::CInt(vb::Val(db.GetMax(d.strBaugruppe, tr)));
    // This overwrites the Tr labels that SetParamScaleLabels just wrote, for each lookup index
    // from Tr's min to its max. For example, min "0" and max "3" relabel positions 0 to 3;
    // positions beyond keep the earlier labels.
    for (int j = lo; j <= hi; ++j) {
        const QString value = db.GetValue(d.strBaugruppe, tr, QString::number(j));
        m_ctlKyrParam[ParamRow::Tr]->Set_ScaleLabels(qint16(j), pageformat::settingText(value));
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
            // Both Ir values, from the hardware data and from the current parameters, go to the
            // trace.
            m_ctx.trace(QStringLiteral("HWIr: ") + QString::number(m_ctx.dataLayer()->AktDaten().HW.Ir));
            m_ctx.trace(QStringLiteral("AktIr: ") + QString::number(m_ctx.dataLayer()->AktParam().Ir));
            const BreakerSettings& settings = m_ctx.dataLayer()->settings();
            showValueState();
            // With no settings held, every indicator shows no value. Held settings without live
            // data leave the indicators showing what they had.
            if (!settings.held()) {
                showNoSettings();
                return;
            }
            if (settings.heldWithoutLiveData())
                return;
            qint64 t = 0;
            // Stage 1 and stage 2 calls on the same t bracket the CheckLabelsParam call for
            // timing.
            m_ctx.measureCallTime(1, t, QString());
            // Scales and visibility are brought up to date for the breaker type before the
            // positions are set on them.
            CheckLabelsParam();
            m_ctx.measureCallTime(2, t, QStringLiteral("CheckLabelsParam"));

            if (isBuilt()) {
                for (ParamRow row : kSettingRows) {
                    const Setting s = settingOfRow(row);
                    const SettingFact& fact = settings[s];
                    // A setting the type lacks keeps its hidden indicator as it is.
                    if (!fact.offered)
                        continue;
                    if (!fact.available()) {
                        showNoSetting(row);
                        continue;
                    }
                    QString text;
                    // Currents are shown in amperes, and Tr gets its own text from the integer
                    // value and unit. Any other setting is its value text, a space and the unit,
                    // e.g. "0.4" and "s" give "0.4 s".
                    if (isCurrentSetting(s))
                        text = pageformat::settingAmperesText(fact);
                    else if (s == Setting::Tr)
                        text = pageformat::trText(int(fact.value), fact.unit);
                    else
                        text = pageformat::settingValueText(fact, s) + QStringLiteral(" ") + fact.unit;
                    // The position selects the indicator's step and the text is shown beside it.
                    indicator(row)->Set_ParamValue(fact.position, text);
                }
                // When I2t is offered, the box shows 1 if it is on and 0 if it is off.
                if (settings.i2tOffered())
                    m_ctlKyrI2t->Set_ParamValue(settings.i2t() ? 1 : 0);
            }
        },
        0);
}

KyrStepControl* BreakerParamPage::indicator(ParamRow row) const
{
    // Ir has no entry in m_ctlKyrParam, so its own control is returned.
    if (row == ParamRow::Ir)
        return m_ctlKyrIr;
    return m_ctlKyrParam[row];
}

// The I2t box has no per-row no-value state. Ir is reset through Init_Param; the other rows get
// position -1 and an empty text.
void BreakerParamPage::showNoSetting(ParamRow row)
{
    if (row == ParamRow::I2t || !isBuilt())
        return;
    if (row == ParamRow::Ir)
        m_ctlKyrIr->Init_Param();
    else
        m_ctlKyrParam[row]->Set_ParamValue(-1, QString());
}

void BreakerParamPage::showNoSettings()
{
    for (ParamRow r : kSettingRows)
        showNoSetting(r);
    // The I2t box is set to off.
    if (isBuilt())
        m_ctlKyrI2t->Set_ParamValue(0);
}

void BreakerParamPage::SetParamScaleLabels()
{
    if (!m_ctx.dataLayer() || !isBuilt())
        return;
    // The line variable records the last step reached. guardedAt takes it by reference, so a
    // failure can be reported with that step number.
    int line = 0;
    m_ctx.guardedAt(QStringLiteral("SetParamScaleLabels"), line, [&] {
        line = 1;
        const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
        if (device.strBaugruppe.isEmpty() || device.iGeraetetyp == Geraetetype_undef)
            return;
        IDeviceLookup& db = m_ctx.kyrInfo();
        for (ParamRow k : kSettingRows) {
            const QString name = m_descriptors.paramName(k);
            line = 2;
            const QString minText = db.GetMin(device.strBaugruppe, name);
            const QString maxText = db.GetMax(device.strBaugruppe, name);
            // A setting the type does not offer has no bounds: its indicator is hidden and keeps
            // its labels, and the settings after it are still labelled.
            if (minText.isEmpty() && maxText.isEmpty())
                continue;
            // Both bounds are read as doubles and then rounded to integers; they bound the lookup
            // indices that have values.
            const int lo = vb::CInt(vb::CDbl(minText));
            line = 3;
            const int hi = vb::CInt(vb::CDbl(maxText));
            line = 4;
            qint16 first = 0;
            qint16 last = 0;
            if (k == ParamRow::Ir)
                m_ctlKyrIr->GetScaleRange(first, last);
            else
                m_ctlKyrParam[k]->GetScaleRange(first, last);
            // This walks the control's own scale range. For Ir, position j looks up entry 2j. For
            // example, with lo=2, hi=10 and positions 0 to 12 on a non-Ir row, positions 0 and 1
            // stay blank, 2 to 10 get looked-up values, and 11 and 12 get text 202. On Ir,
            // position 1 reads entry 2 and position 6 gets text 202.
            for (int j = first; j <= last; ++j) {
                line = 5;
                const int idx = k == ParamRow::Ir ? 2 * j : j;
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
                if (k == ParamRow::Ir) {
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
            const BreakerSettings& settings = m_ctx.dataLayer()->settings();
            // If the device and its settings match the last adapted identity, nothing is
            // relabelled, so repeated refreshes skip the lookups.
            if (BreakerIdentity::of(device, settings) == m_lastParamIdentity)
                return;
            qint64 t = 0;
            m_ctx.measureCallTime(1, t, QString());
            SetParamScaleLabels();
            m_ctx.measureCallTime(2, t, QStringLiteral("SetParamScaleLabels"));
            m_ctx.measureCallTime(1, t, QString());
            // While the type is undefined every indicator shows, but the earth-fault ones need the
            // module.
            const bool undefined = device.iGeraetetyp == Geraetetype_undef;
            // Rows are walked by index from 0 to I2t's index, and rowAt must yield a row for each
            // of them. When the type is defined, visibility follows what the settings offer.
            for (int index = 0; index <= rowIndex(ParamRow::I2t); ++index) {
                const ParamRow k = *rowAt(index);
                bool visible = k == ParamRow::I2t ? settings.i2tOffered() : settings[settingOfRow(k)].offered;
                if (undefined)
                    visible = k == ParamRow::I2t || !isEarthFaultRow(k) || settings.earthFaultModule();
                // When the page is not built, visibility is computed but not applied, and the
                // identity below is still recorded.
                if (!isBuilt())
                    continue;
                switch (k) {
                case ParamRow::Ir:
                    m_ctlKyrIr->Set_VisibleState(visible);
                    break;
                case ParamRow::I2t:
                    m_ctlKyrI2t->Set_VisibleState(visible);
                    break;
                default:
                    m_ctlKyrParam[k]->Set_VisibleState(visible);
                    break;
                }
            }
            m_ctx.measureCallTime(2, t, QStringLiteral("Visible-State Parameter (For-Schleife)"));
            // The identity is built from device data and settings read again from the data layer,
            // not from the copy taken at the start.
            device = m_ctx.dataLayer()->DeviceData();
            m_lastParamIdentity = BreakerIdentity::of(device, m_ctx.dataLayer()->settings());
        },
        0);
}
