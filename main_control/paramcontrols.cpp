// The parameter descriptor table, the parameter controls that hang on it and the device-dependent
// labels of the value rows, I2t boxes, current displays and optional lamps.

#include "main_control/paramcontrols.h"

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/breakerparampage.h"
#include "main_control/controltexts.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ledbar4control.h"
#include "main_control/livedatapage.h"
#include "main_control/pageframes.h"
#include "main_control/trendpage.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>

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

} // namespace

ParamControls::ParamControls(Marvent& owner) : m(owner) {}

// Builds the value-row controls and the I2t frames and headers that share their frames. It has to
// run before the methods below, which all index m_ctlParam, m_frParamI2t and m_lblParameterI2t.
void ParamControls::buildParamControls()
{
    // Value rows: live data 0..6, diagnosis record 8..14, trip curve 16..22 (7 and 15 do not exist).
    const std::array<std::pair<int, int>, 3> valuePages{{{0, kFrameActData}, {8, kFrameDiagRecord}, {16, kFrameCurve}}};
    for (const auto& [offset, frame] : valuePages) {
        for (int r = 0; r < Marvent::ParamRows; ++r) {
            auto* row = new KyrParamValControl(m.m_frames[frame]);
            row->setObjectName(QStringLiteral("ctlParam_%1").arg(offset + r));
            // Rows stack downward from y = 250 with a 2-pixel gap: for a control 20 high, row 3
            // sits at 250 + 3 * 22 = 316.
            row->move(12, 250 + r * (row->height() + 2));
            // The object name and the array slot share the same index, so slot 19 is "ctlParam_19"
            // on the trip-curve frame.
            m_ctlParam[offset + r] = row;
        }
    }
    // The I2t frames of the value rows and their headers.
    auto frame = [&](int page, const QString& name, const QRect& r) {
        // The frame and label lambdas make a child of the page frame at index `page`, so each is
        // owned and deleted with that frame.
        auto* f = new QFrame(m.m_frames[page]);
        f->setObjectName(name);
        f->setGeometry(r);
        return f;
    };
    auto label = [&](int page, const QString& name, const QRect& r) {
        auto* l = new QLabel(m.m_frames[page]);
        l->setObjectName(name);
        l->setGeometry(r);
        return l;
    };
    // All three I2t frames sit at the same spot on their own page frames. Their names take the
    // unused slots 7 and 15, and 23 just past the last row.
    m_frParamI2t[0] = frame(kFrameActData, QStringLiteral("frParam_7"), QRect(210, 250, 90, 24));
    m_frParamI2t[1] = frame(kFrameDiagRecord, QStringLiteral("frParam_15"), QRect(210, 250, 90, 24));
    m_frParamI2t[2] = frame(kFrameCurve, QStringLiteral("frParam_23"), QRect(210, 250, 90, 24));
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(m_frParamI2t[i]);
        box->setObjectName(QStringLiteral("lblI2TVal_%1").arg(i));
        box->setText(QStringLiteral("I\u00b2t"));
        // The box is disabled, so it only shows a state and the user cannot toggle it.
        box->setEnabled(false);
        box->move(4, 2);
    }
    // Only the live-data and diagnosis-record frames get a header above their I2t frame; the
    // trip-curve frame has none.
    m_lblParameterI2t[0] = label(kFrameActData, QStringLiteral("lblParameterI2t_0"), QRect(210, 230, 90, 18));
    m_lblParameterI2t[1] = label(kFrameDiagRecord, QStringLiteral("lblParameterI2t_1"), QRect(210, 230, 90, 18));
    for (QLabel* l : m_lblParameterI2t)
        controltexts::bindTexts(l, 39, 0);
    for (QFrame* f : m_frParamI2t)
        controltexts::bindTexts(f, 0, 402);

}

QString ParamControls::dependsOfRow(const KyrParamValControl* row) const
{
    // Maps a control back to its descriptor row by its slot: slots 0..7 stay, 16 and above lose
    // 16, the rest lose 8. For example, slot 19 gives row 3 and slot 12 gives row 4.
    const int index = int(std::find(m_ctlParam.begin(), m_ctlParam.end(), row) - m_ctlParam.begin());  // 0..6, 8..14, 16..22
    const int r = index < 8 ? index : (index >= 16 ? index - 16 : index - 8);
    return m_ParamDesc[r].Depends;
}

void ParamControls::UpdateLanguageTexts()
{
    m.pageRoutine("UpdateLanguageTexts");
    // Without a data layer, no language text is refreshed.
    if (!m.m_obDataLayer)
        return;
    m.guarded(QStringLiteral("UpdateLanguageTexts"), [&] {
        m.m_liveData->UpdatePhaseLanguageTexts();
        m.m_paramPage->updateLanguageScales();
        // Only when the device has a Tr parameter is its value rewritten, on the live-data copy
        // (6) and the trip-curve copy (22); the diagnosis-record copy (14) keeps its text. A Tr of
        // 0 shows text 112 instead of a number.
        if (Is_ParamVisible(QStringLiteral("Tr"))) {
            const int16_t value = m.m_obDataLayer->AktParamVal().Tr;
            const QString text = value != 0 ? QString::number(value) : controltexts::GetText(112);
            m_ctlParam[6]->Set_Value(text, QString());
            m_ctlParam[22]->Set_Value(text, QString());
        }
    });
}

void ParamControls::Init_ctlDefaultSettings()
{
    // Overwrites the whole descriptor table, dropping any Depends and Unit that Set_ParamState2
    // took from the device lookup.
    m.guarded(QStringLiteral("Init_ctlDefaultSettings"), [&] { m_ParamDesc = kParamDefaults; });
}

void ParamControls::InitPelmora()
{
    m.guarded(QStringLiteral("InitPelmora"), [&] {
        // Reads the descriptor table, so it relies on Init_ctlDefaultSettings having filled it.
        // Only the first four rows are set up as currents.
        for (int i = 0; i < Marvent::ParamRows; ++i) {
            const ParamDescType& row = m_ParamDesc[i];
            const bool bCurrent = i < 4;
            for (int index : {i, i + 16, i + 8})
                m_ctlParam[index]->Init_Control(row.TipIdVal, row.TipIdAbsVal, bCurrent);
            Set_ParamLabels(int16_t(i));
        }
        // The page indicators and sliders are initialized once, after every row has its labels.
        m.m_paramPage->initIndicators();
        m.m_ixoLsParam->initSliders();
    });
}

void ParamControls::Set_CtlToolTipTexts(int16_t i)
{
    m.guarded(QStringLiteral("Set_CtlToolTipTexts"), [&] {
        // The row must be 0..6; any other value raises a subscript error, which guarded reports
        // under this routine's name.
        if (i < 0 || i >= Marvent::ParamRows)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        // The tooltip ids come from the live-data copy only and then serve all three copies of the
        // row.
        const int16_t id1 = m_ctlParam[i]->Get_ToolTipID(TooltipParamVal);
        const int16_t id2 = m_ctlParam[i]->Get_ToolTipID(TooltipParamAbsVal);
        QString text1;
        QString text2;
        // When the second id is 0 or less, the row gets a single text. Otherwise the first text
        // gets the row's Depends appended after a space, and the second id gives the second text.
        if (id2 <= 0) {
            text1 = controltexts::GetText(id1);
        } else {
            text1 = controltexts::GetText(id1) + QStringLiteral(" ") + m_ParamDesc[i].Depends;
            text2 = controltexts::GetText(id2);
        }
        for (int index : {int(i), i + 16, i + 8}) {
            m_ctlParam[index]->Set_ToolTipText(text1, text2);
            // Each control's tooltip is initialized again against the main window after its texts
            // change.
            m_ctlParam[index]->Initialize_Tooltip(m.window());
        }
    });
}

// Unlike its callers, a row outside 0..6 is simply ignored here.
void ParamControls::Set_ParamLabels(int16_t row)
{
    // No handler of its own: a failure ends the caller's procedure with the caller's box.
    if (row < 0 || row >= Marvent::ParamRows)
        return;
    const ParamDescType& desc = m_ParamDesc[row];
    // Rows 0..3 show their Depends as the second label, and rows 4..6 show their unit.
    const QString second = row <= 3 ? desc.Depends : desc.Unit;
    for (int index : {int(row), row + 8, row + 16})
        m_ctlParam[index]->Set_Labels(desc.Symbol, second);
    m.m_paramPage->setIndicatorLabels(row);
    m.m_ixoLsParam->setSliderLabels(row);
}

// Adapts the value rows and the lamps to the device only when the type, the LS software version or
// bMitIdnModul differs from what the last adaptation remembered.
void ParamControls::CheckLabels()
{
    m.trace(QStringLiteral("CheckLabels()-Methode"));
    if (!m.m_obDataLayer)
        return;
    m.guarded(
        QStringLiteral("CheckLabels"),
        [&] {
            DeviceDataType device = m.m_obDataLayer->DeviceData();
            if (device.strBaugruppe == m_strLastBaugruppe && device.VersionLS_SW == m_strLastVersionLS &&
                device.bMitIdnModul == m_bLastMitIdnModul)
                return;
            LiveDataPage& live = *m.m_liveData;
            if (device.iGeraetetyp == Geraetetype_undef) {
                // With an undefined type, all 21 value rows and the three I2t frames are shown.
                for (int r = 0; r < Marvent::ParamRows; ++r)
                    for (int index : {r, r + 16, r + 8})
                        m_ctlParam[index]->setVisible(true);
                for (int i : {0, 2, 1})
                    m_frParamI2t[i]->setVisible(true);
            } else {
                m.trace(QStringLiteral("CheckLabels() Neue Baugruppe erkannt: ") + device.strBaugruppe);
                m.m_trendPage->Set_TrendCurves(true);
                // Each row's visibility, labels and tooltips come from the device lookup. A
                // failing row is reported inside Set_ParamState2, and the loop goes on to the next
                // row.
                for (int r = 0; r < Marvent::ParamRows; ++r)
                    Set_ParamState2(int16_t(r), m_ParamDesc[r].ParamName);
                live.m_ctlKyrStromVal[4]->setVisible(device.bMitIdnModul);
                live.m_ctlKyrStrom[4]->setVisible(device.bMitIdnModul);
                // The controls and phase messages at index 3 are shown for any pole count other
                // than 3; with 4 poles they appear.
                const bool neutral = device.Polzahl != 3;
                for (QWidget* w : {static_cast<QWidget*>(live.m_ctlKyrStromVal[3]), static_cast<QWidget*>(live.m_ctlKyrStrom[3]),
                                   static_cast<QWidget*>(live.m_frPhaseMsg[0]), static_cast<QWidget*>(live.m_frPhaseMsg[1])})
                    w->setVisible(neutral);
                live.Change_DependsIr();
                IDeviceLookup& db = m.kyrInfo();
                // Only the exact value "yes" shows load shedding: LED 3 of bar 1 plus its label
                // and shape, on both the live-data and diagnosis lamps.
                bool shown = db.GetDevParam(device.strBaugruppe, QStringLiteral("Lastabwurf")) == QLatin1String("yes");
                live.m_LEDBarAkt[1]->HideLED(3, !shown);
                live.m_lblStat15->setVisible(shown);
                live.m_shapeAkt->setVisible(shown);
                live.m_LEDBarDiag[1]->HideLED(3, !shown);
                live.m_lblStat31->setVisible(shown);
                live.m_shapeDiag->setVisible(shown);
                // Asymmetry uses LED 3 of bar 2 in the same way, but only labels go with it, no
                // shapes.
                shown = db.GetDevParam(device.strBaugruppe, QStringLiteral("Asymmetrie")) == QLatin1String("yes");
                live.m_LEDBarAkt[2]->HideLED(3, !shown);
                live.m_lblStat20->setVisible(shown);
                live.m_LEDBarDiag[2]->HideLED(3, !shown);
                live.m_lblStat30->setVisible(shown);
            }
            // Remembered last: a failure above tries the adaptation again on the next change.
            device = m.m_obDataLayer->DeviceData();
            m_strLastBaugruppe = device.strBaugruppe;
            m_strLastVersionLS = device.VersionLS_SW;
            m_bLastMitIdnModul = device.bMitIdnModul;
        },
        0);
}

void ParamControls::Set_ParamState2(int16_t row, const QString& name)
{
    // Catches VbError itself, so a failed lookup for one row is reported under this name without
    // ending the caller's loop.
    try {
        if (row < 0 || row >= Marvent::ParamRows)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        // Without a data layer, the lookup uses an empty DeviceDataType.
        const DeviceDataType device = m.m_obDataLayer ? m.m_obDataLayer->DeviceData() : DeviceDataType{};
        IDeviceLookup& db = m.kyrInfo();
        const QString type = device.strBaugruppe;
        // A parameter the device type has no entry for hides all three copies of the row. Its
        // Depends and Unit then keep their old values.
        if (db.GetType(type, name).isEmpty()) {
            for (int index : {int(row), row + 8, row + 16})
                m_ctlParam[index]->setVisible(false);
            return;
        }
        // Rows 2 and 5 are shown only when bMitIdnModul is set; the other rows are always shown
        // once the type has the parameter.
        const bool shown = (row == 2 || row == 5) ? device.bMitIdnModul : true;
        for (int index : {int(row), row + 8, row + 16})
            m_ctlParam[index]->setVisible(shown);
        if (!shown)
            return;
        // Depends and Unit must be updated before the next two calls, which build the labels and
        // the tooltip text from them.
        m_ParamDesc[row].Depends = db.GetDepends(type, name);
        m_ParamDesc[row].Unit = db.GetUnit(type, name);
        Set_ParamLabels(row);
        Set_CtlToolTipTexts(row);
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("Set_ParamState2"), e.number(), e.description());
    }
}

bool ParamControls::Is_ParamVisible(const QString& name)
{
    try {
        const DeviceDataType device = m.m_obDataLayer ? m.m_obDataLayer->DeviceData() : DeviceDataType{};
        // A parameter counts as visible when the lookup gives a non-empty type for it on the
        // present device. A lookup error is reported and yields false.
        return !m.kyrInfo().GetType(device.strBaugruppe, name).isEmpty();
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("Is_ParamVisible"), e.number(), e.description());
        return false;
    }
}
