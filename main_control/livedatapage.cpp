// The live-data and currents pages: time line, trip and warning lamps, phase states, the effective
// settings and the five currents, refreshed per changed protocol block; the current reference
// (percent of Ir or of In) and the read-only I2t boxes of the monitoring pages.

#include "breaker_data/cdatalayer.h"
#include "breaker_data/isdtrip.h"
#include "interfaces/breakersetting.h"
#include "interfaces/devicelookup.h"
#include "main_control/controltexts.h"
#include "main_control/ledbar4control.h"
#include "main_control/livedatapage.h"
#include "main_control/main_controllog.h"
#include "main_control/pageevents.h"
#include "main_control/pageformat.h"
#include "main_control/pageframes.h"
#include "main_control/paramdescriptors.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <functional>

namespace {

// A frame that opens another page when clicked: hand cursor, underlined caption.
class LinkFrame : public QGroupBox {
public:
    LinkFrame(QWidget* parent, std::function<void()> onClick) : QGroupBox(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }
    // Underlines the caption only; the controls inside keep the page's font.
    void underlineCaption()
    {
        const QFont plain = font();
        QFont underlined = plain;
        underlined.setUnderline(true);
        setFont(underlined);
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            w->setFont(plain);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QGroupBox::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

LiveDataPage::LiveDataPage(PageContext& ctx, TextPass& texts, const ParamDescriptors& descriptors)
    : m_ctx(ctx), m_texts(texts), m_descriptors(descriptors)
{
}

void LiveDataPage::reset()
{
    m_reference.phaseTextBase = CurrentReference::ofIr().phaseTextBase;
    emit m_ctx.events().currentReferenceChanged(m_reference);
    Init_ctlKyrStromSettings(QStringLiteral("% Ir"), 407);
    Init_LEDBarAkt();
    m_values->initFromTable(m_descriptors);
}

void LiveDataPage::languageChanged()
{
    if (m_ctx.device() != pages::DeviceBreaker)
        return;
    m_ctx.traceRoutine("UpdateLanguageTexts");
    if (!m_ctx.dataLayer())
        return;
    m_ctx.guarded(QStringLiteral("UpdateLanguageTexts"), [&] {
        UpdatePhaseLanguageTexts();
        // The rows' texts (Tr switched off) in the new language.
        showSettings();
    });
}

void LiveDataPage::breakerIdentified(const DeviceDataType& device, const ParamDescriptors& table)
{
    m_values->adaptToBreaker(table, device, m_ctx.controlWidget()->window());
    if (device.iGeraetetyp == Geraetetype_undef)
        return;
    adaptToDevice(device);
    m_lamps->showOptionalLampsOf(m_ctx.kyrInfo(), device.strBaugruppe);
}

QString LiveDataPage::shown(PageRow)
{
    UpdatePageActData(true);
    return QStringLiteral("UpdatePageActData");
}

void LiveDataPage::buildLabelControls()
{
    m_values = std::make_unique<ValueRows>(m_ctx.frame(PageRow::LiveData), ValueRows::LiveData, true);
    // Current texts (live data) and bars (currents page): L1, L2, L3, N, earth fault.
    for (int i = 0; i < 5; ++i) {
        m_ctlKyrStromVal[i] = new KyrStromValControl(m_ctx.frame(PageRow::LiveData));
        m_ctlKyrStromVal[i]->setObjectName(QStringLiteral("ctlKyrStromVal_%1").arg(i));
        m_ctlKyrStromVal[i]->move(12 + i * 92, 30);
        m_ctlKyrStrom[i] = new KyrStromControl(m_ctx.frame(PageRow::Currents));
        m_ctlKyrStrom[i]->setObjectName(QStringLiteral("ctlKyrStrom_%1").arg(i));
        m_ctlKyrStrom[i]->move(12 + i * 92, 30);
    }
    for (int i = 0; i < 5; ++i)
        controltexts::bindTexts(m_ctlKyrStrom[i], 0, 420 + i);
}

// ---------------------------------------------------------------------------------------------
// Page layout

void LiveDataPage::buildMonitoringPages()
{
    auto place = [](QWidget* w, QWidget* parent, int x, int y) {
        w->setParent(parent);
        w->move(x, y);
    };
    QWidget* page = m_ctx.frame(PageRow::LiveData);
    m_lamps = std::make_unique<LampPanel>(page, LampPanel::Kind::LiveData);

    auto* params = new LinkFrame(page, [this] { frmParameter_Click(); });
    m_values->fillSettingsFrame(params);
    params->underlineCaption();
    m_lamps->buildPhaseRows(page);
    // The I2t box puts back what it must show whatever code writes into it.
    connect(m_values->i2tBox(), &QCheckBox::toggled, this, [this] { lblI2TVal_Click(); });

    // Currents as texts on the live-data page, as bars on the currents page.
    auto* currents = new LinkFrame(page, [this] { frmCurrent_Click(); });
    currents->setObjectName(QStringLiteral("frmCurrent"));
    currents->setGeometry(248, 356, 233, 164);
    for (int i = 0; i < 5; ++i) {
        place(m_ctlKyrStromVal[i], currents, 8, 20 + 28 * i);
        place(m_ctlKyrStrom[i], m_ctx.frame(PageRow::Currents), 96 * i, 30);
    }
    currents->underlineCaption();
    controltexts::bindTexts(currents, 45, 0);
    m_lamps->bindTexts();
}

// ---------------------------------------------------------------------------------------------
// Start-up set-up

void LiveDataPage::Init_ctlKyrStromSettings(const QString& strUnit, int16_t iTTID)
{
    m_ctx.guarded(QStringLiteral("Init_ctlKyrStromSettings"), [&] {
        for (int i = 0; i < 5; ++i) {
            QString index;
            if (i <= 2)
                index = QString::number(i + 1) + QStringLiteral(" eff");
            else if (i == 3)
                index = QStringLiteral("N eff");
            else
                index = QStringLiteral("g eff");
            // The earth-fault current is in percent of the earth-fault setting Idn, whatever the
            // phases' reference.
            const QString unit = i <= 3 ? strUnit : QStringLiteral("% Idn");
            m_ctlKyrStrom[i]->Init_ControlNew(index, unit);
            m_ctlKyrStromVal[i]->Init_Control(qint16(iTTID + 2 * i), qint16(408 + 2 * i), index, unit);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Current reference

void LiveDataPage::Change_DependsIr()
{
    m_ctx.guarded(QStringLiteral("Change_DependsIr"), [&] {
        // Currents are in percent of Ir where the breaker offers it, else of In.
        const bool percentOfIn = !m_ctx.dataLayer() || !m_ctx.dataLayer()->settings()[Setting::Ir].offered;
        const int barTips = percentOfIn ? 570 : 420;
        Init_ctlKyrStromSettings(percentOfIn ? QStringLiteral("% In") : QStringLiteral("% Ir"), percentOfIn ? 560 : 407);
        m_reference = percentOfIn ? CurrentReference::ofIn() : CurrentReference::ofIr();
        for (int i = 0; i < 5; ++i)
            m_ctlKyrStrom[i]->setProperty("toolTipTextId", barTips + i);
        // Load warning, overload 1 and 2 of both pages; the asymmetry labels keep their caption.
        m_lamps->setWarningTexts(m_reference.loadWarnText, m_reference.lampTips);
        emit m_ctx.events().currentReferenceChanged(m_reference);
        m_texts.reloadTooltips();
    });
}

// ---------------------------------------------------------------------------------------------
// Refresh

void LiveDataPage::Update_txtZeit(const QString& date, const QString& time)
{
    m_ctx.guarded(QStringLiteral("Update_txtZeit"), [&] { m_lamps->showTime(date, time); });
}

void LiveDataPage::Set_PicAkt(bool bState, int16_t iLED, int16_t iBar)
{
    m_ctx.guarded(QStringLiteral("Set_PicAkt"), [&] { m_lamps->setLamp(bState, iLED, iBar); });
}

void LiveDataPage::UpdatePageActData(bool bForce)
{
    m_ctx.trace(QStringLiteral("UpdatePageActData()-Methode"));
    if (!m_ctx.dataLayer())
        return;
    m_ctx.guarded(QStringLiteral("UpdatePageActData"), [&] {
        const ParameterValType param = m_ctx.dataLayer()->AktParamVal();
        const ReportedValues& reported = m_ctx.dataLayer()->Reported();
        // Live values nobody reported (a new link, a rejected device) show the no-value look,
        // forced or not; those of an ended link stay, as the last known.
        if (!reported.has(ReportedValues::Live) || (!bForce && !m_ctx.dataLayer()->AktDaten().DatenVorhanden)) {
            InitPageActData();
            return;
        }
        showValueState();
        const LS_DataType data = m_ctx.dataLayer()->AktDaten();
        Update_txtZeit(data.Datum, data.Uhrzeit);
        const LS_DataValType v = m_ctx.dataLayer()->AktDatenVal();
        const StatusValType& sv = v.Status_Val;

        if (m_ctx.blockChanged(kBlockStatusBytes) || bForce) {
            // Each phase text on its own, so the "--" rule sees N only on a four-pole breaker.
            const int16_t poles = m_ctx.dataLayer()->DeviceData().Polzahl;
            ShownPhases shown{{sv.Phase1, sv.Phase2, sv.Phase3, sv.Phase4}, poles, sv.bIi, m_reference.phaseTextBase};
            if (bForce || shown != m_shownPhases) {
                m_lamps->setPhaseTexts(phaseTexts(sv, poles, m_reference), poles);
                m_shownPhases = std::move(shown);
            }
        }
        if (m_ctx.blockChanged(kBlockTripAlarmStatus) || bForce) {
            // The Isd and I2t lamps as every surface shows the trip, I2t on by switch or setting.
            const IsdTripShown isd = isdTripShown(sv, v.HW_Val.I2T || param.I2T);
            const std::array<bool, 12> flags{sv.bIi,    isd.isd,     sv.bIr,      sv.bIdn,
                                             isd.i2t, sv.Com, sv.Temp, sv.HWErr,
                                             sv.Lastwng, sv.Ueberl1, sv.Ueberl2, sv.Unsymm};
            for (int n = 0; n < 12; ++n)
                Set_PicAkt(flags[n], int16_t(n % 4), int16_t(n / 4 + 1));
        }
        // The currents in percent of Ir (of Idn for the earth fault) need that setting available;
        // in amperes they need only In.
        const BreakerSettings& settings = m_ctx.dataLayer()->settings();
        const bool irKnown = settings.relativeKnown(Setting::Ir);
        const bool idnKnown = settings.relativeKnown(Setting::Idn);
        auto current = [&](int i, float rel, float abs, const char* name) {
            if (i == 4 ? idnKnown : irKnown) {
                m_ctlKyrStrom[i]->Set_Value(rel, abs);
                m_ctlKyrStromVal[i]->Set_Value(rel, abs);
            } else if (settings.typed()) {
                m_ctlKyrStrom[i]->Set_Absolute(abs);
                m_ctlKyrStromVal[i]->Set_Absolute(abs);
            } else {
                m_ctlKyrStrom[i]->Set_Value(-1, 0);
                m_ctlKyrStromVal[i]->Set_Value(-1, 0);
            }
            if (m_ctx.debugMode())  // the line is put together only for the trace
                m_ctx.trace(QStringLiteral("UpdatePageActData ()-Methode :") + QLatin1String(name));
        };
        if (m_ctx.blockChanged(kBlockCurrentsL1L2) || bForce) {
            m_ctx.trace(QStringLiteral("UpdatePageActData ()-Methode :Stromwerte"));
            current(0, v.IEff1rel, v.IEff1abs, "Ieff1");
            current(1, v.IEff2rel, v.IEff2abs, "IEff2");
        }
        if (m_ctx.blockChanged(kBlockCurrentsL3N) || bForce) {
            current(2, v.IEff3rel, v.IEff3abs, "IEff3");
            current(3, v.IEff4rel, v.IEff4abs, "IEff4");
        }
        if (m_ctx.blockChanged(kBlockEarthFaultCurrent) || bForce)
            current(4, v.IdnEffrel, v.IdnEffabs, "Idneff");
    });
}

void LiveDataPage::InitPageActData()
{
    m_ctx.trace(QStringLiteral("InitPageActData()-Methode"));
    m_ctx.guarded(QStringLiteral("InitPageActData"), [&] {
        m_lamps->allOff();
        Update_txtZeit(QString(), QString());
        for (int i = 0; i < 5; ++i) {
            m_ctlKyrStrom[i]->Set_Value(-1, 0);
            m_ctlKyrStromVal[i]->Set_Value(-1, 0);
        }
        emit m_ctx.events().deviceValuesCleared();
        m_lamps->clearPhases();
        m_shownPhases.reset();
        showValueState();
    });
}

void LiveDataPage::showSettings()
{
    CDataLayer* layer = m_ctx.dataLayer();
    if (!layer)
        return;
    // Settings held without live data (a record set from outside a link) leave the rows as they
    // are, greyed or not.
    if (layer->settings().heldWithoutLiveData())
        m_values->setValuesEnabled(!layer->settings().lastKnown());
    else
        m_values->showSettings(layer->settings());
}

void LiveDataPage::showValueState()
{
    if (!m_ctx.dataLayer())
        return;
    const bool last = m_ctx.dataLayer()->Reported().lastKnown(ReportedValues::Live);
    for (int i = 0; i < 5; ++i) {
        m_ctlKyrStrom[i]->setEnabled(!last);
        m_ctlKyrStromVal[i]->setEnabled(!last);
    }
    m_lamps->setPhasesCurrent(!last);
}

void LiveDataPage::UpdatePhaseLanguageTexts()
{
    // The next poll shows every state in the new language.
    m_shownPhases.reset();
    if (!m_ctx.dataLayer()->Reported().has(ReportedValues::Live))
        return;
    const StatusValType sv = m_ctx.dataLayer()->AktDatenVal().Status_Val;
    const QStringList codes{sv.Phase1, sv.Phase2, sv.Phase3, sv.Phase4};
    const int count = m_ctx.dataLayer()->DeviceData().Polzahl == 4 ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        const int code = vb::CInt(vb::Val(codes[i]));
        if (code > 0)
            m_lamps->phaseBox(i)->setText(controltexts::GetText(code + m_reference.phaseTextBase));
    }
}

// ---------------------------------------------------------------------------------------------
// Clicks

void LiveDataPage::frmCurrent_Click()
{
    m_ctx.guarded(QStringLiteral("frmCurrent_Click"), [&] {
        m_ctx.showPage(PageRow::Currents);
    });
}

void LiveDataPage::frmParameter_Click()
{
    m_ctx.guarded(QStringLiteral("frmParameter_Click"), [&] {
        m_ctx.showPage(PageRow::Settings);
    });
}

void LiveDataPage::lblI2TVal_Click()
{
    m_values->holdI2tBox(
        [this] {
            if (!m_ctx.dataLayer())
                return false;
            const BreakerSettings& s = m_ctx.dataLayer()->settings();
            return s.i2tAvailable() && s.i2t();
        },
        0);
}

// ---------------------------------------------------------------------------------------------
// The lamp bars: lamp count and tooltip numbers at start-up. No handler of its own: a failure
// reaches the start-up's box.

void LiveDataPage::Init_LEDBarAkt()
{
    m_ctx.trace(QStringLiteral("Init_LEDBarAkt()-Methode"));
    m_lamps->initBars();
}

// ---------------------------------------------------------------------------------------------
// The breaker's options

void LiveDataPage::adaptToDevice(const DeviceDataType& device)
{
    const bool earthFault = m_ctx.dataLayer() && m_ctx.dataLayer()->settings().earthFaultModule();
    m_ctlKyrStromVal[4]->setVisible(earthFault);
    m_ctlKyrStrom[4]->setVisible(earthFault);
    const bool neutral = device.Polzahl != 3;
    m_ctlKyrStromVal[3]->setVisible(neutral);
    m_ctlKyrStrom[3]->setVisible(neutral);
    m_lamps->setNeutralShown(neutral);
    Change_DependsIr();
}

