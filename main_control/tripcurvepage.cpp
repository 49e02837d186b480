// The trip-curve page: one set of protection settings drawn in the trip-curve control with its
// legend, the settings listed in the panel below the chart, the values for the workbook export
// and the print command. In breaker mode the settings are those the trip unit reports; in Ixo mode
// those of the Ixo device's record for the chosen breaker type.

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "interfaces/ixodatalayer.h"
#include "main_control/paramdescriptors.h"
#include "main_control/controltexts.h"
#include "main_control/exportpanel.h"
#include "main_control/ixorecord.h"
#include "main_control/pageevents.h"
#include "main_control/main_controllog.h"
#include "main_control/pageformat.h"
#include "main_control/pageframes.h"
#include "main_control/paramtypes.h"
#include "main_control/tripcurvepage.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "platform/printstep.h"
#include "platform/twips.h"
#include "platform/twipsrect.h"
#include "platform/vb.h"
#include "trip_curves/vkennlinien.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QCoreApplication>
#include <QPrinter>
#include <QPushButton>

namespace {

// Legend flags by parameter: Ir, Isd, Tr, Tsd.
enum LegendFlag { LegendIr, LegendIsd, LegendTr, LegendTsd };

// A number of the legend and the panel: locale decimal separator, no thousands separators.
QString number(double v)
{
    return vb::CStr(v);
}

} // namespace

TripCurvePage::TripCurvePage(PageContext& ctx, const ParamDescriptors& descriptors, TextPass& texts,
                             const IxoRecord& ixoRecord)
    : m_ctx(ctx), m_descriptors(descriptors), m_texts(texts), m_ixoRecord(ixoRecord),
      m_exportPanel(std::make_unique<ExportPanel>(ctx))
{
    PageEvents& events = ctx.events();
    // The value rows follow the Ixo sliders.
    connect(&events, &PageEvents::ixoCurveRowShown, this, &TripCurvePage::showIxoSliderRow);
    connect(&events, &PageEvents::ixoIiReference, this, &TripCurvePage::setIxoIiReference);
}

void TripCurvePage::reset()
{
    m_values->initFromTable(m_descriptors);
}

void TripCurvePage::showIxoSliderRow(ParamRow row, bool visible)
{
    if (row == ParamRow::I2t) {
        m_values->i2tFrame()->setVisible(visible);
    } else {
        m_values->setRowShown(row, visible);
        m_values->row(row)->Show_Unit(visible);
    }
}

void TripCurvePage::setIxoIiReference(const QString& depends)
{
    m_values->row(ParamRow::Ii)->Set_Labels(m_descriptors.paramDesc(ParamRow::Ii).Symbol, depends);
}

void TripCurvePage::breakerIdentified(const DeviceDataType& device, const ParamDescriptors& table)
{
    m_values->adaptToBreaker(table, device, m_ctx.controlWidget()->window());
}

void TripCurvePage::languageChanged()
{
    // The rows' texts (Tr switched off) in the new language.
    showSettings();
    InitExcelExport();
    UpdatePageKennlinie();
}

QString TripCurvePage::shown(PageRow)
{
    if (m_ctx.device() == pages::DeviceBreaker)
        showSettings();
    UpdatePageKennlinie();
    return QStringLiteral("showSettings, UpdatePageKennlinie");
}

void TripCurvePage::showSettings()
{
    // In Ixo mode the rows follow the Ixo sliders.
    if (m_ctx.device() == pages::DeviceIxo || !m_ctx.dataLayer())
        return;
    m_ctx.guarded(QStringLiteral("showSettings"), [&] {
        const BreakerSettings& settings = m_ctx.dataLayer()->settings();
        m_bSettingsLastKnown = settings.lastKnown();
        // Settings held without live data (a record set from outside a link) leave the rows and
        // the export as they are.
        if (settings.heldWithoutLiveData()) {
            m_values->setValuesEnabled(!settings.lastKnown());
            return;
        }
        m_values->showSettings(settings);
        exportBreakerSettings();
    });
    // The curve drawn again (grey for the last known); a page not yet made draws when it is.
    UpdatePageKennlinie();
}

void TripCurvePage::exportBreakerSettings()
{
    const BreakerSettings& settings = m_ctx.dataLayer()->settings();
    describeForExport(pages::DeviceBreaker);
    auto value = [&](Setting s) -> std::optional<double> {
        const std::optional<float> v = settings.value(s);
        if (!v)
            return std::nullopt;
        // The value as the rows show it, not the single's binary neighbour.
        return vb::CDbl(vb::SingleToText(*v));
    };
    m_export.m_ir = value(Setting::Ir);
    m_export.m_ii = value(Setting::Ii);
    m_export.m_isd = value(Setting::Isd);
    m_export.m_tr = value(Setting::Tr);
    m_export.m_tsd = value(Setting::Tsd);
    // A type without I2t has it off; one with I2t whose settings are not held has no value.
    if (!settings.i2tOffered())
        m_export.m_i2t = false;
    else if (settings.i2tAvailable())
        m_export.m_i2t = settings.i2t();
    else
        m_export.m_i2t.reset();
    m_exportPanel->setValues(m_export);
}

TripCurvePage::~TripCurvePage() = default;

void TripCurvePage::buildValueRows()
{
    // Made with the control: the settings follow the breaker and the Ixo sliders before the page
    // is first shown, which places them in its settings frame.
    m_values = std::make_unique<ValueRows>(m_ctx.frame(PageRow::TripCurve), ValueRows::Curve, false);
}

void TripCurvePage::buildCurvePage()
{
    QGroupBox* page = m_ctx.frame(PageRow::TripCurve);
    m_Kennlinien1 = new VKennlinien(page);
    m_Kennlinien1->setObjectName(QStringLiteral("Kennlinien1"));
    m_Kennlinien1->setGeometry(twips::rect(120, 210, 7065, 5340));

    m_frParameter = new QGroupBox(page);
    m_frParameter->setObjectName(QStringLiteral("frParameter"));
    m_frParameter->setGeometry(twips::rect(120, 5595, 4710, 2130));
    controltexts::bindTexts(m_frParameter, 36, 0);
    auto heading = [&](const QString& name, const QRect& r, int caption) {
        auto* l = new QLabel(m_frParameter);
        l->setTextFormat(Qt::PlainText);
        l->setObjectName(name);
        l->setGeometry(r);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Box);
        l->setStyleSheet(QStringLiteral("background: #808080; color: palette(highlighted-text);"));
        controltexts::bindTexts(l, caption, 0);
    };
    heading(QStringLiteral("lblStroeme_2"), twips::rect(255, 255, 2775, 225), 37);
    heading(QStringLiteral("lblZeiten_2"), twips::rect(3240, 255, 1335, 225), 38);

    // The panel rows: currents Ir, Isd, Ii, Idn in the left column, times Tr, Tsd, Tvdn in the right.
    struct Place {
        ParamRow row;
        int x;
        int y;
    };
    constexpr std::array<Place, pages::ParamRows> places{{{ParamRow::Ir, 255, 585},
                                                          {ParamRow::Isd, 255, 960},
                                                          {ParamRow::Ii, 255, 1320},
                                                          {ParamRow::Idn, 255, 1680},
                                                          {ParamRow::Tr, 3240, 585},
                                                          {ParamRow::Tsd, 3240, 960},
                                                          {ParamRow::Tvdn, 3240, 1320}}};
    for (const Place& p : places) {
        m_values->row(p.row)->setParent(m_frParameter);
        m_values->row(p.row)->move(twips::toPixels(p.x), twips::toPixels(p.y));
    }
    m_values->i2tFrame()->setParent(m_frParameter);
    m_values->i2tFrame()->setGeometry(twips::rect(3240, 1680, 1080, 255));

    m_btnPrintKennl = new QPushButton(page);
    m_btnPrintKennl->setObjectName(QStringLiteral("btnPrintKennl"));
    m_btnPrintKennl->setGeometry(twips::rect(5640, 7350, 1560, 375));
    controltexts::bindTexts(m_btnPrintKennl, 612, 620);
    connect(m_btnPrintKennl, &QPushButton::clicked, this, [this] { btnPrintKennl_Click(); });
    m_exportPanel->buildExportPanel(page);

}

void TripCurvePage::ensureBuilt()
{
    if (isBuilt())
        return;
    QGroupBox* page = m_ctx.frame(PageRow::TripCurve);
    const QList<QWidget*> before = page->findChildren<QWidget*>();
    buildCurvePage();
    // The value rows placed on the page have their texts already.
    m_texts.applyTextsToNew(page, before);
    InitPageKennlinie();
    UpdatePageKennlinie();
}

// ---------------------------------------------------------------------------------------------
// Refresh

QString TripCurvePage::kennlinieHeading(const QString& plantId) const
{
    if (!plantId.isEmpty())
        return plantId;
    // The placeholder names the field whole: the legend box is as wide as its widest text.
    QString text = controltexts::GetText(48);
    text.remove(QLatin1Char(':'));
    return QStringLiteral("<") + text + QStringLiteral(">");
}

void TripCurvePage::updateKennlinieEmpty(const QString& heading)
{
    UpdateKennlinie(false, 0, QString(), 0, 0, 0, 0, 0, 0, false, 0, 0, heading, false);
}

void TripCurvePage::UpdatePageKennlinie()
{
    m_ctx.trace(QStringLiteral("UpdatePageKennlinie()-Methode"));
    if (!isBuilt())
        return;
    if (m_ctx.device() == pages::DeviceBreaker) {
        if (!m_ctx.dataLayer())
            return;
        m_ctx.guarded(QStringLiteral("UpdatePageKennlinie"), [&] { updatePageKennlinieBreaker(); });
    } else if (m_ctx.device() == pages::DeviceIxo) {
        int line = 0;
        m_ctx.guardedAt(QStringLiteral("UpdatePageKennlinie"), line, [&] { updatePageKennlinieIxo(line); });
    }
}

void TripCurvePage::updatePageKennlinieBreaker()
{
    if (!m_ctx.dataLayer()->AktDaten().DatenVorhanden) {
        updateKennlinieEmpty(QString());
        Set_KennlinieParamState();
        m_exportPanel->setExportPanelEnabled(false);
        return;
    }
    qint64 t = 0;
    m_ctx.measureCallTime(1, t, QString());
    bool enable = true;
    const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
    const QString heading = kennlinieHeading(m_ctx.dataLayer()->Comments().Anlagenkennzeichen);
    const double inenn = double(device.Iu);
    // Each setting from the settings home: amperes where the reference is known, -1 (tr, isd,
    // ir, ii) or 0 (tsd) where the type lacks it. A setting the type offers that is not available
    // is noted: the curve is not drawn from it and its legend says so.
    const BreakerSettings& settings = m_ctx.dataLayer()->settings();
    m_naSettings = 0;
    auto noted = [&](Setting s) {
        if (settings[s].offered && !settings[s].available())
            m_naSettings |= 1u << settingIndex(s);
    };
    auto amperes = [&](Setting s) {
        noted(s);
        const std::optional<double> a = settings.amperes(s);
        if (settings[s].available() && !a && settings[s].reference == SettingReference::of(Setting::Ir))
            m_naSettings |= 1u << settingIndex(s);  // its reference Ir not available
        return a ? vb::roundHalfEven(*a * 100.0) / 100.0 : -1.0;
    };
    double ir = amperes(Setting::Ir);
    double ii = amperes(Setting::Ii);
    const double isd = amperes(Setting::Isd);
    noted(Setting::Tr);
    noted(Setting::Tsd);
    const int32_t tr = settings[Setting::Tr].available() ? int32_t(settings[Setting::Tr].value) : -1;
    const int32_t tsd = settings[Setting::Tsd].available() ? int32_t(settings[Setting::Tsd].value) : 0;
    const bool i2tAvailable = settings.i2tOffered();
    const bool i2t = settings.i2tAvailable() && settings.i2t();
    if (i2tAvailable && !settings.i2tAvailable())
        m_naSettings |= kI2tNotAvailable;
    if (ii == -1) {
        ii = 999;
        // Without Ii the type has no curve; with an Ii not available the legend still shows.
        if (!(m_naSettings & (1u << settingIndex(Setting::Ii))))
            enable = false;
    }
    if (!(ir > 0) && tr != -1)
        ir = inenn;
    m_ctx.measureCallTime(2, t, QStringLiteral("Berechnung"));
    m_ctx.measureCallTime(1, t, QString());
    UpdateKennlinie(enable, device.Baugroesse, device.strBaugruppe, inenn, ir, tr, isd, tsd, ii, i2t, 100000, 50,
                    heading, i2tAvailable);
    m_ctx.measureCallTime(2, t, QStringLiteral("UpdateKennlinie"));
    m_exportPanel->setExportPanelEnabled(true);
}

void TripCurvePage::updatePageKennlinieIxo(int& line)
{
    if (!m_ixoRecord.type().selected) {
        updateKennlinieEmpty(QString());
        Set_KennlinieParamState();
        ++m_iExportInits;
        m_exportPanel->setExportPanelEnabled(false);
        return;
    }
    if (!m_ctx.dataLayerIxo())
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    bool enable = true;
    const IxoDeviceDataType device = m_ctx.dataLayerIxo()->DeviceData();
    const QString key = device.strBaugruppe;
    const double inenn = double(device.Iu);
    const QString heading = kennlinieHeading(m_ctx.dataLayerIxo()->Comments().Anlagenkennzeichen);

    double ir = IxoParamVal(key, ParamRow::Ir);
    double ii = IxoParamVal(key, ParamRow::Ii);
    const double isd = IxoParamVal(key, ParamRow::Isd);
    int32_t tr = vb::CLng(IxoParamVal(key, ParamRow::Tr));
    int32_t tsd = vb::CLng(IxoParamVal(key, ParamRow::Tsd));
    IxoParamVal(key, ParamRow::Idn);
    line = 1000;
    IxoParamVal(key, ParamRow::Tvdn);

    IDeviceLookup& db = m_ctx.kyrInfo();
    const bool i2tAvailable = !db.GetType(m_ixoRecord.type().name, QStringLiteral("I2T")).isEmpty();
    const bool i2t = i2tAvailable && m_ixoRecord.i2t();
    m_values->i2tBox()->setChecked(i2t);

    line = 1500;
    auto isFree = [&](Setting s) { return db.GetFixValue(m_ixoRecord.type().name, settingName(s)) == QLatin1String("free"); };
    const bool incomplete = (isFree(Setting::Ir) && !(ir > 0)) || (isFree(Setting::Isd) && !(isd > 0)) || (isFree(Setting::Ii) && !(ii > 0)) ||
                            (isFree(Setting::Tr) && tr < 0) || (isFree(Setting::Tsd) && tsd < 0);

    line = 2000;
    if (ii == -1) {
        ii = 999;
        enable = false;
    }
    if (tsd == -1)
        tsd = 0;
    if (!(ir > 0) && tr != -1)
        ir = inenn;
    if (!incomplete) {
        UpdateKennlinie(enable, device.Baugroesse, key, inenn, ir, tr, isd, tsd, ii, i2t, 100000, 50, heading, i2tAvailable);
        m_exportPanel->setExportPanelEnabled(true);
    } else {
        updateKennlinieEmpty(heading);
        m_exportPanel->setExportPanelEnabled(false);
    }

    describeForExport(pages::DeviceIxo);
    IDeviceLookup* ixoDb = m_ctx.dataLayerIxo()->obKyrInfo();
    m_export.m_i2t = i2t;
    auto setting = [&](Setting s, ParamRow row) {
        return vb::Val(ixoDb->GetValue(key, settingName(s), QString::number(m_ixoRecord.ruledPosition(m_ctx.kyrInfo(), row))));
    };
    m_export.m_ir = setting(Setting::Ir, ParamRow::Ir);
    m_export.m_isd = setting(Setting::Isd, ParamRow::Isd);
    m_export.m_ii = setting(Setting::Ii, ParamRow::Ii);
    m_export.m_tr = vb::CInt(tr);
    m_export.m_tsd = vb::CInt(tsd);
    m_exportPanel->setValues(m_export);
    ++m_iExportInits;
}

void TripCurvePage::UpdateKennlinie(bool enable, int16_t typ, const QString& typeKey, double inenn, double ir,
                                    int32_t tr, double isd, int32_t tsd, double ii, bool i2t, double icu, int32_t hz,
                                    const QString& heading, bool i2tAvailable)
{
    m_ctx.guarded(QStringLiteral("UpdateKennlinie"), [&] {
        if (typeKey != m_strKennlTyp) {
            if (typeKey.isEmpty()) {
                // The empty set asks the database nothing: it draws no curve and fills no legend.
                m_bKennlLegend.fill(false);
            } else {
                IDeviceLookup& db = m_ctx.kyrInfo();
                const std::array<Setting, 4> legend{Setting::Ir, Setting::Isd, Setting::Tr, Setting::Tsd};
                for (int k = 0; k < 4; ++k)
                    m_bKennlLegend[k] = !db.GetFixValue(typeKey, settingName(legend[size_t(k)])).isEmpty();
                if (typeKey.contains(QLatin1String("QK")))
                    m_dKennlMaxIi = vb::Val(db.GetDevParam(typeKey, QStringLiteral("NewMaxIi"))) * inenn;
            }
            m_strKennlTyp = typeKey;
        }

        QString name;
        if (m_ctx.device() == pages::DeviceIxo)
            name = controltexts::GetResText2(QStringLiteral("Rahmen"), 61);
        else
            name = controltexts::GetText(639) + QStringLiteral(" ") +
                   (m_ctx.dataLayer() ? QString::number(m_ctx.dataLayer()->DeviceData().Seriennummer) : QString());

        // The page is refreshed on every data change; the curve only when what it shows changed.
        // The settings of a link that ended are drawn grey, as the last known.
        const bool breaker = m_ctx.device() == pages::DeviceBreaker;
        const bool lastKnown = breaker && m_bSettingsLastKnown;
        // A setting not available: no curve, "n/a" in the legend.
        const unsigned notAvailable = breaker && !typeKey.isEmpty() ? m_naSettings : 0;
        auto na = [notAvailable](Setting s) { return (notAvailable & (1u << settingIndex(s))) != 0; };
        KennlinieInputs inputs{enable, typ, typeKey, inenn, ir, tr, isd, tsd, ii, i2t, icu, hz, heading,
                               i2tAvailable, name, lastKnown, notAvailable, m_dKennlMaxIi, m_ctx.language()};
        if (m_kennlDrawn && *m_kennlDrawn == inputs)
            return;
        m_kennlDrawn.reset();

        VKennlinien& chart = *m_Kennlinien1;
        chart.setXstart(25.0);
        chart.setTopText(controltexts::GetText(597) + QStringLiteral(" ") + typeKey);
        chart.setBottomText(controltexts::GetText(603));
        chart.setBottomText2(controltexts::GetText(602));
        // The chart writes XText at its top left above the time labels and YText under the right
        // end of the current axis: text 599 names the trip time, text 600 the current.
        chart.setXText(controltexts::GetText(599));
        chart.setYText(controltexts::GetText(600));
        chart.setTitel(heading);
        chart.setUnterschriftText(controltexts::GetText(641));

        const bool qk = typeKey.contains(QLatin1String("QK"));
        const double isdDrawn = qk ? ii : isd;
        const int32_t tsdDrawn = qk ? 20 : tsd;
        const double iiDrawn = qk ? m_dKennlMaxIi : ii;
        int32_t trDrawn = -1;
        if (tr != 0) {
            const int64_t ms = int64_t(tr) * 1000;
            if (ms > std::numeric_limits<int32_t>::max() || ms < std::numeric_limits<int32_t>::min())
                throw vb::VbError::standard(vb::ErrOverflow);
            trDrawn = int32_t(ms);
        }

        qint64 t = 0;
        m_ctx.measureCallTime(1, t, QString());
        const int16_t blue = lastKnown ? 128 : 240;
        const int16_t red = lastKnown ? 128 : 0;
        chart.setLParam(0, enable, name, red, red, blue, typ, ir, trDrawn, isdDrawn, tsdDrawn, iiDrawn, i2t, inenn, icu, hz);
        chart.setCurveShown(0, notAvailable == 0);
        m_ctx.measureCallTime(2, t, QStringLiteral("Kennlinien1.setLParam"));

        std::array<QString, VKennlinien::kLegendStrings> s;
        if (enable) {
            m_ctx.measureCallTime(1, t, QString());
            s[0] = QStringLiteral("In = ");
            s[1] = number(inenn) + QStringLiteral(" A");
            const QString notAvailableText = controltexts::GetText(202);
            if (na(Setting::Ir) && m_bKennlLegend[LegendIr]) {
                s[2] = QStringLiteral("Ir = ");
                s[3] = notAvailableText;
            } else if (ir != -1 && m_bKennlLegend[LegendIr]) {
                s[2] = QStringLiteral("Ir = ");
                s[3] = number(ir) + QStringLiteral(" A");
            }
            if (na(Setting::Tr) && m_bKennlLegend[LegendTr]) {
                s[4] = QStringLiteral("tr = ");
                s[5] = notAvailableText;
            } else if (tr != -1 && m_bKennlLegend[LegendTr]) {
                s[4] = QStringLiteral("tr = ");
                s[5] = pageformat::trText(tr, QStringLiteral("s"));
            }
            if (na(Setting::Isd) && m_bKennlLegend[LegendIsd]) {
                s[6] = QStringLiteral("Isd = ");
                s[7] = notAvailableText;
            } else if (isd != -1 && m_bKennlLegend[LegendIsd]) {
                s[6] = QStringLiteral("Isd = ");
                s[7] = number(isd) + QStringLiteral(" A");
            }
            if (na(Setting::Tsd) && m_bKennlLegend[LegendTsd]) {
                s[8] = QStringLiteral("tsd = ");
                s[9] = notAvailableText;
            } else if (tsd != 0 && m_bKennlLegend[LegendTsd]) {
                s[8] = QStringLiteral("tsd = ");
                s[9] = QString::number(tsd) + QStringLiteral(" ms");
            }
            s[10] = QStringLiteral("Ii = ");
            s[11] = na(Setting::Ii) ? notAvailableText : number(ii) + QStringLiteral(" A");
            if (i2tAvailable) {
                s[12] = QStringLiteral("I2t = ");
                s[13] = (notAvailable & kI2tNotAvailable) ? notAvailableText
                                                          : controltexts::GetResText2(QStringLiteral("Druckvorlage"), i2t ? 58 : 59);
            }
        }
        chart.setLText(0, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13],
                       s[14], s[15]);
        if (enable)
            m_ctx.measureCallTime(2, t, QStringLiteral("Kennlinien1.setLText"));
        chart.MyDraw();
        m_kennlDrawn = std::move(inputs);
    });
}

double TripCurvePage::IxoParamVal(const QString& typeKey, ParamRow index)
{
    const QString name = settingName(settingOfRow(index));
    double result = -1;
    int line = 0;
    bool done = false;
    m_ctx.guardedAt(QStringLiteral("IxoParamVal"), line, [&] {
        if (!m_ixoRecord.type().selected || m_ixoRecord.type().listIndex <= 0) {
            done = true;
            return;
        }
        if (!m_ctx.dataLayerIxo())
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        IDeviceLookup& db = m_ctx.kyrInfo();
        IDeviceLookup* ixoDb = m_ctx.dataLayerIxo()->obKyrInfo();
        if (!ixoDb)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        const QString unit = db.GetUnit(m_ixoRecord.type().name, name);
        const QString reference = db.GetDepends(m_ixoRecord.type().name, name);
        const double iu = double(m_ctx.dataLayerIxo()->DeviceData().Iu);

        QString v = ixoDb->GetValue(typeKey, name, QString::number(m_ixoRecord.ruledPosition(db, index)));
        QString absText;
        if (v == QLatin1String("undef")) {
            result = -1;
            v = controltexts::GetText(202);
            absText = v;
        } else if (!isCurrentRow(index)) {
            line = 1002;
            if (index == ParamRow::Tr && pageformat::isSwitchedOff(v)) {
                result = 0;
                v = pageformat::settingText(v);
            } else if (index == ParamRow::Tr) {
                result = vb::CDbl(v);
                absText = v;
            } else {
                result = vb::Val(v);
                absText = v;
            }
        } else if (const std::optional<IxoRecord::Current> current =
                       m_ixoRecord.current(db, typeKey, vb::Val(v), reference, iu, unit)) {
            // Relative to a defined Ir the current is absolute; to Ir at "n.def." (or an Ir the
            // type's list lacks) it stays a multiple of Ir and is not drawn.
            result = current->amperes.value_or(-1);
            absText = current->text;
        } else {
            // A reference the page does not know: no absolute value to draw.
            result = -1;
            absText = controltexts::GetText(202);
        }
        line = 1003;
        m_values->row(index)->Set_Value(ShownValue(v), ShownValue(absText));
        line = 1004;
        m_values->row(index)->Show_Unit(true);
        done = true;
    });
    // A failure gives 0.
    return done ? result : 0;
}

void TripCurvePage::Set_KennlinieParamState()
{
    // No handler of its own: a failure ends the caller's procedure with the caller's box.
    const bool breaker = m_ctx.device() == pages::DeviceBreaker;
    const DeviceDataType device = (breaker && m_ctx.dataLayer()) ? m_ctx.dataLayer()->DeviceData() : DeviceDataType{};
    const bool identified = breaker && m_ctx.dataLayer() && device.iGeraetetyp != Geraetetype_undef;
    const bool typeChosen = !breaker && m_ixoRecord.type().selected;
    // In Ixo mode the chosen type's newest firmware picks the value lists. In breaker mode the data
    // layer has set the connected trip unit's firmware: that selection stays.
    if (typeChosen)
        m_ctx.kyrInfo().SetTUVersion(m_ctx.kyrInfo().getMaxFW(m_ixoRecord.type().name));
    for (ParamRow i : kSettingRows) {
        KyrParamValControl* row = m_values->row(i);
        row->Set_Value(QStringLiteral("--"), QStringLiteral("--"));
        bool visible = true;
        if (identified) {
            visible = m_ctx.dataLayer()->settings()[settingOfRow(i)].offered;
            row->Show_Unit(visible);
        } else if (typeChosen) {
            visible = !m_ctx.kyrInfo().GetType(m_ixoRecord.type().name, m_descriptors.paramName(i)).isEmpty();
            if (isEarthFaultRow(i))
                visible = visible && m_ixoRecord.type().earthFaultModule;
            row->Show_Unit(visible);
        } else {
            row->Show_Unit(false);
        }
        row->setVisible(visible);
    }
    m_values->i2tBox()->setChecked(false);
    bool i2tShown = false;
    if (breaker)
        i2tShown = !identified || m_ctx.dataLayer()->settings().i2tOffered();
    else if (IDeviceLookup* db = m_ctx.dataLayer() ? m_ctx.dataLayer()->obKyrInfo() : nullptr)
        i2tShown = !db->GetType(m_ixoRecord.type().name, QStringLiteral("I2T")).isEmpty();
    m_values->i2tFrame()->setVisible(i2tShown);
}

void TripCurvePage::InitPageKennlinie()
{
    m_ctx.trace(QStringLiteral("InitPageKennlinie()-Methode"));
    m_ctx.guarded(QStringLiteral("InitPageKennlinie"), [&] {
        if (m_ctx.device() == pages::DeviceBreaker && m_ctx.dataLayer() && m_ctx.dataLayer()->AktDaten().DatenVorhanden)
            describeForExport(pages::DeviceBreaker);
        else if (m_ctx.device() == pages::DeviceIxo && m_ixoRecord.type().selected && m_ctx.dataLayerIxo())
            describeForExport(pages::DeviceIxo);
        if (!isBuilt())
            return;
        m_exportPanel->setExportPanelEnabled(false);
        UpdateKennlinie(false, 0, QString(), 0, -1, 0, -1, 0, 0, false, 0, 0, QString(), false);
        Set_KennlinieParamState();
    });
}

// ---------------------------------------------------------------------------------------------
// The export values

QString TripCurvePage::normKey(const QString& norm)
{
    // The standard's name without its number: "IEC 60947-2" -> "IEC", "UL/CSA 489" -> "UL/CSA".
    return norm.trimmed().section(QLatin1Char(' '), 0, 0);
}

void TripCurvePage::describeForExport(int16_t device)
{
    if (device == pages::DeviceBreaker) {
        CDataLayer* layer = m_ctx.dataLayer();
        if (!layer)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        const DeviceDataType data = layer->DeviceData();
        IDeviceLookup& db = m_ctx.kyrInfo();
        m_export.m_bg = data.Baugroesse;
        m_export.m_polzahl = data.Polzahl;
        m_export.m_inenn = double(data.Iu);
        m_export.m_nam = layer->Comments().Bezeichnung;
        m_export.m_typ = db.GetDevParam(data.strBaugruppe, QStringLiteral("Einsatzbereich"));
        m_export.m_norm = normKey(db.GetDevParam(data.strBaugruppe, QStringLiteral("Norm")));
    } else {
        IIxoDataLayer* layer = m_ctx.dataLayerIxo();
        IDeviceLookup* db = layer ? layer->obKyrInfo() : nullptr;
        if (!db)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        const IxoDeviceDataType data = layer->DeviceData();
        const QString& key = data.strBaugruppe;
        m_export.m_bg = vb::CInt(vb::Val(db->GetDevParam(key, QStringLiteral("Baugroesse"))));
        m_export.m_polzahl = vb::CInt(vb::Val(db->GetDevParam(key, QStringLiteral("Pole"))));
        m_export.m_inenn = double(data.Iu);
        m_export.m_nam = layer->Comments().Bezeichnung;
        m_export.m_typ = db->GetDevParam(key, QStringLiteral("Einsatzbereich"));
        m_export.m_norm = normKey(db->GetDevParam(key, QStringLiteral("Norm")));
    }
    m_exportPanel->setValues(m_export);
}

void TripCurvePage::setExportValues(const BreakerExportValues& values)
{
    m_export = values;
    m_exportPanel->setValues(m_export);
}

void TripCurvePage::InitExcelExport()
{
    m_exportPanel->InitExcelExport();
}

// ---------------------------------------------------------------------------------------------
// Printing

void TripCurvePage::btnPrintKennl_Click()
{
    // The heading prints the comment's plant identifier.
    if (!m_ctx.typedCommentSettled())
        return;
    m_ctx.guarded(QStringLiteral("btnPrintKennl_Click"), [&] {
        // The print step: its dialog (cancelled: nothing printed, nothing to report), then each
        // copy a print job of its own with one page.
        const printstep::Job job{QCoreApplication::applicationName(), m_ctx.controlWidget(), controltexts::Get_ResTextObject(),
                                 QPageLayout::Landscape};
        printstep::print(job, [this](QPrinter& printer) { m_Kennlinien1->MyPrint2(&printer); });
    });
}
