// The Ixo page of breaker parameters: seven sliders and the I2t box edit the breaker settings the
// Ixo device keeps, which the control's Ixo record holds; the page shows the record as the chosen
// type's rules give it and follows its changes. A slider position is an index into the
// value list of the chosen breaker type; the top position means "not defined". Under each slider
// the absolute value of its index. The chosen type decides which sliders exist and which are
// locked; without a chosen type every slider is free and shows bare indices.

#include "main_control/ixobreakerparampage.h"
#include "interfaces/breakersetting.h"

#include "breaker_data/breakerrecords.h"
#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "interfaces/ixodatalayer.h"
#include "main_control/controltexts.h"
#include "main_control/ixorecord.h"
#include "main_control/pageevents.h"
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
#include <QSlider>

namespace {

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

IxoBreakerParamPage::IxoBreakerParamPage(PageContext& ctx, const ParamDescriptors& descriptors, IxoRecord& record)
    : m_ctx(ctx), m_descriptors(descriptors), m_record(record)
{
    // The record comes from an upload, a project, the pages or the data layer's defaults: the
    // sliders follow whatever changed it, the user's own moves included (a position the type's
    // rules replace goes back to the rule's).
    connect(&record, &IxoRecord::changed, this, [this](unsigned) {
        if (!m_ctx.initializing())
            showRecord();
    });
}

void IxoBreakerParamPage::reset()
{
    for (ParamRow r : kSettingRows)
        setSliderLabels(r);
    initSliders();
}

void IxoBreakerParamPage::breakerIdentified(const DeviceDataType&, const ParamDescriptors& table)
{
    for (ParamRow r : table.rowsShown())
        setSliderLabels(r);
}

void IxoBreakerParamPage::build()
{
    // The sliders in the places of the breaker parameter page's indicators, the I2t box above Ir.
    QWidget* page = m_ctx.frame(PageRow::IxoBreakerParams);
    for (ParamRow r : kRowsBesideIr) {
        m_ctlIxoLSParam[r] = new IxoParamControl(page);
        m_ctlIxoLSParam[r]->setObjectName(QStringLiteral("ctlIxoLSParam_%1").arg(rowIndex(r)));
        parampagelayout::placeSetting(m_ctlIxoLSParam[r], parampagelayout::kSettingPlaces[r]);
    }
    m_ctlIxoLSIr = new IxoIrControl(page);
    m_ctlIxoLSIr->setObjectName(QStringLiteral("ctlIxoLSIr"));
    parampagelayout::placeSetting(m_ctlIxoLSIr, parampagelayout::kSettingPlaces[ParamRow::Ir]);
    m_ctlIxoLSI2T = new KyrI2tControl(page);
    m_ctlIxoLSI2T->setObjectName(QStringLiteral("ctlIxoLSI2T"));
    parampagelayout::placeSetting(m_ctlIxoLSI2T, parampagelayout::kI2tPlace);
    parampagelayout::bindSettingTexts(m_ctlIxoLSParam, m_ctlIxoLSIr, m_ctlIxoLSI2T);

    connect(m_ctlIxoLSIr, &IxoSliderControl::OnParamChanged, this,
            [this](qint16 slideIndex) { ctlIxoLSParam_OnParamChanged(int16_t(rowIndex(ParamRow::Ir)), slideIndex); });
    for (ParamRow r : kRowsBesideIr)
        connect(m_ctlIxoLSParam[r], &IxoSliderControl::OnParamChanged, this,
                [this, r](qint16 slideIndex) { ctlIxoLSParam_OnParamChanged(int16_t(rowIndex(r)), slideIndex); });
    connect(m_ctlIxoLSI2T, &KyrI2tControl::OnParamChanged, this, [this](qint16 v) { ctlIxoLSI2T_OnParamChanged(v); });
    // A slider let go shows the record's ruled position (a position beyond the type's maximum is
    // that maximum).
    connect(m_ctlIxoLSIr->slider(), &QSlider::sliderReleased, this, [this] { showRecord(); });
    for (ParamRow r : kRowsBesideIr)
        connect(m_ctlIxoLSParam[r]->slider(), &QSlider::sliderReleased, this, [this] { showRecord(); });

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
    const QScopedValueRollback showing(m_bShowing, true);
    for (ParamRow r : kRowsBesideIr)
        m_ctlIxoLSParam[r]->Init_Param(int16_t(rowIndex(r)));
    m_ctlIxoLSI2T->Init_Param(10);
    for (ParamRow r : kSettingRows)
        setSliderLabels(r);
}

void IxoBreakerParamPage::setSliderLabels(ParamRow row)
{
    if (!isBuilt() || row == ParamRow::I2t)
        return;
    const ParamDescType& desc = m_descriptors.paramDesc(row);
    const QString second = isCurrentRow(row) ? desc.dependsName() : desc.Unit;
    const QString sliderText = m_record.type().selected ? second : controltexts::GetText(113);
    if (row == ParamRow::Ir)
        m_ctlIxoLSIr->Set_Labels(desc.Symbol, sliderText);
    else
        m_ctlIxoLSParam[row]->Set_Labels(desc.Symbol, sliderText);
}

void IxoBreakerParamPage::layoutLegends()
{
    parampagelayout::stackLegends(m_ctx.frame(PageRow::IxoBreakerParams), {"lblLeg_3", "lblLeg_4", "lblLeg_2"});
}

// ---------------------------------------------------------------------------------------------
// The settings

IDeviceLookup& IxoBreakerParamPage::typeDb() const
{
    // The page reads the type's lists from the breaker data layer's device database (the Ixo data
    // layer holds the same one).
    return m_ctx.kyrInfo();
}

int IxoBreakerParamPage::shownPosition(ParamRow row) const
{
    return m_record.ruledPosition(typeDb(), row);
}

void IxoBreakerParamPage::showRecord()
{
    if (!isBuilt() || m_ctx.device() != pages::DeviceIxo || !m_ctx.dataLayerIxo() || !m_ctx.dataLayer())
        return;
    m_ctx.guarded(QStringLiteral("AnzeigeAktualisieren"), [&] {
        IDeviceLookup& db = typeDb();
        {
            const QScopedValueRollback showing(m_bShowing, true);
            const auto place = [&](IxoSliderControl* slider, ParamRow row) {
                if (!slider->slider()->isSliderDown())
                    slider->Set_ParamValue(int16_t(m_record.ruledPosition(db, row)));
            };
            place(m_ctlIxoLSIr, ParamRow::Ir);
            for (ParamRow i : kRowsBesideIr)
                place(m_ctlIxoLSParam[i], i);
            m_ctlIxoLSI2T->Set_ParamValue(m_record.i2t() ? 1 : 0);
        }
        UpdatePageIxoLsParam();
    });
}

// ---------------------------------------------------------------------------------------------
// Handlers

void IxoBreakerParamPage::ctlIxoLSParam_OnParamChanged(int16_t Index, int16_t SlideIndex)
{
    if (m_bShowing)
        return;
    m_ctx.guarded(QStringLiteral("ctlIxoLSParam_OnParamChanged"), [&] {
        if (const std::optional<ParamRow> row = settingRowAt(Index))
            m_record.Set_IxoLsParam(*row, uint8_t(SlideIndex));
        Change_IxoParamsAbs(Index);
    });
}

void IxoBreakerParamPage::ctlIxoLSI2T_OnParamChanged(int16_t iValue)
{
    // Bit 0 of ParamByte is the I2t switch; the other bits (asymmetry and the rest) are not this
    // box's. Only a checked box (1) switches I2t on; cleared (0) and grey (2) leave it off.
    if (!m_bShowing)
        m_record.setI2t(iValue == 1);
}

// ---------------------------------------------------------------------------------------------
// Absolute values

void IxoBreakerParamPage::Change_IxoParamsAbs(int16_t index)
{
    // A call that arrives while one runs (a slider moved during the error box's nested event
    // loop) returns at once. Released however the call ends, so a failed call blocks nothing.
    if (m_bInChangeAbs)
        return;
    const QScopedValueRollback inChange(m_bInChangeAbs, true);
    m_ctx.guarded(
        QStringLiteral("Change_IxoParamsAbs"),
        [&] {
            const std::optional<ParamRow> row = settingRowAt(index);
            if (!row)
                throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
            const ParamRow i = *row;
            IxoSliderControl* slider = i == ParamRow::Ir ? static_cast<IxoSliderControl*>(m_ctlIxoLSIr) : m_ctlIxoLSParam[i];
            const int notDef = IxoRecord::notDefined(i);
            const int v = shownPosition(i);
            const IxoTypeChoice& chosen = m_record.type();
            const double in = double(chosen.listIndex);
            if (!chosen.selected) {
                slider->Set_ParamAbsValue(controltexts::GetText(114) + QString::number(std::min(v, notDef)));
                return;
            }
            IDeviceLookup& db = m_ctx.kyrInfo();
            const QString& type = chosen.name;
            // The text of a current against its reference: absolute where the reference is known.
            auto currentText = [&](const QString& val, const QString& dep, const QString& unit) {
                if (val == QLatin1String("undef") || chosen.listIndex <= 0)
                    return controltexts::GetText(202);
                const std::optional<IxoRecord::Current> c = m_record.current(db, type, vb::Val(val), dep, in, unit);
                return c ? c->text : controltexts::GetText(202);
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
            if (i == ParamRow::Ir) {
                for (ParamRow k : {ParamRow::Ii, ParamRow::Isd, ParamRow::Idn}) {
                    const QString nameK = m_descriptors.paramDesc(k).ParamName;
                    const QString depK = db.GetDepends(type, nameK);
                    const int vk = shownPosition(k);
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
            for (ParamRow r : kSettingRows)
                Change_IxoParamsAbs(int16_t(rowIndex(r)));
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
            // Fixing a slider moves it: that is the type's rule, not the user's setting.
            const QScopedValueRollback showing(m_bShowing, true);
            SetIxoSliderScaleLabels();
            SetParamLabelsIxo();
            const bool selected = m_record.type().selected;
            for (ParamRow r : kSettingRows) {
                const ParamDescType& d = m_descriptors.paramDesc(r);
                const auto i = int16_t(rowIndex(r));
                if (selected) {
                    Set_ParamStateIxo(i, d.Symbol, d.ParamName);
                } else {
                    if (r == ParamRow::Ir)
                        m_ctlIxoLSIr->Set_ParamFixValue(-1);
                    else
                        m_ctlIxoLSParam[r]->Set_ParamFixValue(-1);
                    SetParamVisStateIxo(i, 2);
                    Update_IxoParamLabels(i, d.Symbol, d.ParamName);
                }
            }
            if (selected)
                Set_ParamStateIxo(int16_t(rowIndex(ParamRow::I2t)), QStringLiteral("I2t"), QStringLiteral("I2T"));
            else
                SetParamVisStateIxo(int16_t(rowIndex(ParamRow::I2t)), 2);
        },
        0);
    // A slider the type releases shows the record again.
    showRecord();
}

void IxoBreakerParamPage::SetIxoSliderScaleLabels()
{
    int line = 0;
    m_ctx.guardedAt(QStringLiteral("SetIxoSliderScaleLabels"), line, [&] {
        line = 1;
        const QString type = m_record.type().name;
        if (type.isEmpty() || !isBuilt())
            return;
        IDeviceLookup& db = m_ctx.kyrInfo();
        for (ParamRow row : kSettingRows) {
            const QString& name = m_descriptors.paramDesc(row).ParamName;
            line = 2;
            const int lo = vb::tryWholeVal<int16_t>(db.GetMin(type, name)).value_or(0);
            const int hi = vb::tryWholeVal<int16_t>(db.GetMax(type, name)).value_or(0);
            line = 3;
            qint16 first = 0;
            qint16 last = 0;
            if (row == ParamRow::Ir)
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
                    text = row == ParamRow::Ir ? ShownValue(value) : pageformat::settingText(value);
                }
                line = 5;
                if (row == ParamRow::Ir) {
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

void IxoBreakerParamPage::Set_ParamStateIxo(int16_t index, const QString& Symbol, const QString& ParamName)
{
    // The box shows no line.
    m_ctx.guarded(
        QStringLiteral("Set_ParamStateIxo"),
        [&] {
            const std::optional<ParamRow> row = rowAt(index);
            if (!row)
                throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
            const ParamRow i = *row;
            IDeviceLookup& db = m_ctx.kyrInfo();
            const IxoTypeChoice& type = m_record.type();
            auto fix = [&](qint16 position) {
                if (i == ParamRow::Ir)
                    m_ctlIxoLSIr->Set_ParamFixValue(position);
                else if (i != ParamRow::I2t)
                    m_ctlIxoLSParam[i]->Set_ParamFixValue(position);
            };
            const bool earthFault = isEarthFaultRow(i);
            if (db.GetType(type.name, ParamName).isEmpty()) {
                SetParamVisStateIxo(index, 0);
            } else {
                const QString fv = db.GetFixValue(type.name, ParamName);
                if (fv == QLatin1String("free")) {
                    SetParamVisStateIxo(index, earthFault && !m_record.type().earthFaultModule ? 0 : 2);
                    fix(-1);
                } else {
                    const qint16 fixIdx = fv == QLatin1String("fix") ? qint16(i == ParamRow::Ir ? 13 : 9) : vb::CInt(vb::Val(fv));
                    fix(fixIdx);
                    SetParamVisStateIxo(index, earthFault && !m_record.type().earthFaultModule ? 0 : 1);
                }
            }
            if (i != ParamRow::I2t)
                Update_IxoParamLabels(index, Symbol, ParamName);
        },
        -1);
}

void IxoBreakerParamPage::SetParamVisStateIxo(int16_t index, int32_t State)
{
    try {
        const std::optional<ParamRow> row = rowAt(index);
        if (!row)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        const ParamRow i = *row;
        const bool visible = State != 0;
        if (i == ParamRow::Ir) {
            m_ctlIxoLSIr->Set_VisibleState(visible);
        } else if (i == ParamRow::I2t) {
            m_ctlIxoLSI2T->Set_VisibleState(visible);
        } else {
            m_ctlIxoLSParam[i]->Set_VisibleState(visible);
        }
        emit m_ctx.events().ixoCurveRowShown(i, visible);
        if (i == ParamRow::Ii && m_record.type().selected) {
            // The Ii row of the trip-curve page names the reference of the Ixo device's type.
            IIxoDataLayer* layer = m_ctx.dataLayerIxo();
            if (!layer || !layer->obKyrInfo())
                throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
            emit m_ctx.events().ixoIiReference(layer->obKyrInfo()->GetDepends(layer->DeviceData().strBaugruppe, settingName(Setting::Ii)));
        }
    } catch (const vb::VbError& e) {
        // This routine's box shows the error's own description only.
        MsgBox(e.description());
    }
}

void IxoBreakerParamPage::Update_IxoParamLabels(int16_t index, const QString& Symbol, const QString& ParamName)
{
    // The box shows no line.
    m_ctx.guarded(
        QStringLiteral("Update_IxoParamLabels"),
        [&] {
            const std::optional<ParamRow> row = settingRowAt(index);
            if (!row)
                throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
            const ParamRow i = *row;
            QString second = controltexts::GetText(113);
            const IxoTypeChoice& type = m_record.type();
            if (type.selected) {
                IDeviceLookup& db = m_ctx.kyrInfo();
                second = isCurrentRow(i) ? db.GetDepends(type.name, ParamName) : db.GetUnit(type.name, ParamName);
            }
            if (i == ParamRow::Ir)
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
            const bool showIndex = !m_record.type().selected;
            for (ParamRow i : kSettingRows) {
                if (i == ParamRow::Ir)
                    m_ctlIxoLSIr->Set_ParamCaption(showIndex);
                else
                    m_ctlIxoLSParam[i]->Set_ParamCaption(showIndex);
            }
        },
        0);
}

void IxoBreakerParamPage::initSliderPositions()
{
    const QScopedValueRollback showing(m_bShowing, true);
    for (ParamRow r : kRowsBesideIr)
        m_ctlIxoLSParam[r]->Init_Param(qint16(rowIndex(r)));
    m_ctlIxoLSI2T->Init_Param(10);
    m_ctlIxoLSIr->Set_ParamValue(0);
    for (ParamRow r : {ParamRow::Ii, ParamRow::Isd, ParamRow::Idn, ParamRow::Tr, ParamRow::Tsd, ParamRow::Tvdn})
        m_ctlIxoLSParam[r]->Set_ParamValue(0);
}

void IxoBreakerParamPage::InitPageIxoLSParam()
{
    m_ctx.guarded(
        QStringLiteral("InitPageIxoLSParam"),
        [&] {
            if (isBuilt())
                initSliderPositions();
            m_record.clearSettings();
        },
        0);
}
