// Device-dependent labels: which parameter rows, indicators, current displays and optional lamps
// the pages show for the breaker the data layer reports, and the labels and scales they carry.

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/controltexts.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ledbar4control.h"
#include "main_control/livedatapage.h"
#include "main_control/main_controllog.h"
#include "main_control/marvent.h"
#include "main_control/trendpage.h"
#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>

namespace {

// These are indexes into m_frames, naming the page frames that receive the widgets built below.
constexpr int kFrameActData = 5;
constexpr int kFrameCurrents = 6;
constexpr int kFrameDiagRecord = 8;
constexpr int kFrameCurve = 15;

// Ir slider: label k stands at position 2k, label 7 at the top position 13; the odd positions
// below it carry no label.
int irSliderLabel(int pos)
{
    // Examples: position 4 gives label 2, position 5 gives -1 (no label), position 12 gives 6, and
    // position 13 gives 7.
    if (pos == 13)
        return 7;
    return pos % 2 == 0 ? pos / 2 : -1;
}

} // namespace

// Builds the current, phase, I2t and lamp widgets on their page frames. The frame and label
// helpers create a child of the given parent with a name and geometry, so Qt's parent ownership
// deletes them with the frame. The arrays are filled here, so CheckLabels can rely on them
// existing.
void Marvent::buildLabelControls()
{
    auto frame = [&](int page, const QString& name, const QRect& r) {
        auto* f = new QFrame(m_frames[page]);
        f->setObjectName(name);
        f->setGeometry(r);
        return f;
    };
    auto label = [&](QWidget* parent, const QString& name, const QRect& r) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        l->setGeometry(r);
        return l;
    };
    // Current texts (live data) and bars (currents page): L1, L2, L3, N, earth fault.
    for (int i = 0; i < 5; ++i) {
        // The five displays are spaced 92 pixels apart: x = 12, 104, 196, 288, 380.
        m_liveData->m_ctlKyrStromVal[i] = new KyrStromValControl(m_frames[kFrameActData]);
        m_liveData->m_ctlKyrStromVal[i]->setObjectName(QStringLiteral("ctlKyrStromVal_%1").arg(i));
        m_liveData->m_ctlKyrStromVal[i]->move(12 + i * 92, 30);
        m_liveData->m_ctlKyrStrom[i] = new KyrStromControl(m_frames[kFrameCurrents]);
        m_liveData->m_ctlKyrStrom[i]->setObjectName(QStringLiteral("ctlKyrStrom_%1").arg(i));
        m_liveData->m_ctlKyrStrom[i]->move(12 + i * 92, 30);
    }
    // Phase-state rows N of the diagnosis record (3) and of the live data (7).
    m_liveData->m_frPhaseMsg[0] = frame(kFrameDiagRecord, QStringLiteral("frPhaseMsg_3"), QRect(260, 100, 200, 22));
    m_liveData->m_frPhaseMsg[1] = frame(kFrameActData, QStringLiteral("frPhaseMsg_7"), QRect(260, 140, 200, 22));
    // The I2t frames of the value rows and their headers.
    m_frParamI2t[0] = frame(kFrameActData, QStringLiteral("frParam_7"), QRect(210, 250, 90, 24));
    m_frParamI2t[1] = frame(kFrameDiagRecord, QStringLiteral("frParam_15"), QRect(210, 250, 90, 24));
    m_frParamI2t[2] = frame(kFrameCurve, QStringLiteral("frParam_23"), QRect(210, 250, 90, 24));
    // The I2t boxes are disabled, so they only display the state and cannot be clicked.
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(m_frParamI2t[i]);
        box->setObjectName(QStringLiteral("lblI2TVal_%1").arg(i));
        box->setText(QStringLiteral("I\u00b2t"));
        box->setEnabled(false);
        box->move(4, 2);
    }
    m_lblParameterI2t[0] = label(m_frames[kFrameActData], QStringLiteral("lblParameterI2t_0"), QRect(210, 230, 90, 18));
    m_lblParameterI2t[1] = label(m_frames[kFrameDiagRecord], QStringLiteral("lblParameterI2t_1"), QRect(210, 230, 90, 18));
    // Lamp bars of the live data (Akt) and the diagnosis record (Diag), their labels and frames.
    for (int i = 0; i < 3; ++i) {
        // The three bars of each page stand at x = 320, 372 and 424.
        m_liveData->m_LEDBarAkt[i] = new LEDBar4Control(m_frames[kFrameActData]);
        m_liveData->m_LEDBarAkt[i]->setObjectName(QStringLiteral("LEDBarAkt%1").arg(i + 1));
        m_liveData->m_LEDBarAkt[i]->move(320 + i * 52, 250);
        m_liveData->m_LEDBarDiag[i] = new LEDBar4Control(m_frames[kFrameDiagRecord]);
        m_liveData->m_LEDBarDiag[i]->setObjectName(QStringLiteral("LEDBarDiag%1").arg(i + 1));
        m_liveData->m_LEDBarDiag[i]->move(320 + i * 52, 250);
    }
    m_liveData->m_lblStat15 = label(m_frames[kFrameActData], QStringLiteral("lblStat_15"), QRect(320, 390, 160, 16));
    m_liveData->m_lblStat20 = label(m_frames[kFrameActData], QStringLiteral("lblStat_20"), QRect(320, 408, 160, 16));
    m_liveData->m_lblStat30 = label(m_frames[kFrameDiagRecord], QStringLiteral("lblStat_30"), QRect(320, 408, 160, 16));
    m_liveData->m_lblStat31 = label(m_frames[kFrameDiagRecord], QStringLiteral("lblStat_31"), QRect(320, 390, 160, 16));
    m_liveData->m_shapeAkt = frame(kFrameActData, QStringLiteral("Shape1_2"), QRect(316, 386, 168, 22));
    m_liveData->m_shapeDiag = frame(kFrameDiagRecord, QStringLiteral("Shape1_7"), QRect(316, 386, 168, 22));
    for (QFrame* shape : {m_liveData->m_shapeAkt, m_liveData->m_shapeDiag})
        shape->setFrameShape(QFrame::Box);
}

IDeviceLookup& Marvent::ixoKyrInfo() const
{
    IDeviceLookup* db = m_obDataLayerIxo ? m_obDataLayerIxo->obKyrInfo() : nullptr;
    if (!db)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *db;
}

IDeviceLookup& Marvent::kyrInfo() const
{
    if (!m_obDataLayer || !m_obDataLayer->obKyrInfo())
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *m_obDataLayer->obKyrInfo();
}

// Adapts the breaker pages to the device the layer reports. It returns early while module type,
// breaker software version and IdnModul flag match the last ones remembered, so each device change
// is handled once.
void Marvent::CheckLabels()
{
    trace(QStringLiteral("CheckLabels()-Methode"));
    if (!m_obDataLayer)
        return;
    guarded(
        QStringLiteral("CheckLabels"),
        [&] {
            DeviceDataType device = m_obDataLayer->DeviceData();
            if (device.strBaugruppe == m_strLastBaugruppe && device.VersionLS_SW == m_strLastVersionLS &&
                device.bMitIdnModul == m_bLastMitIdnModul)
                return;
            // With an undefined device type every parameter control is shown: for row r the
            // indices r, r+16 and r+8. For example, row 0 shows 0, 16 and 8.
            if (device.iGeraetetyp == Geraetetype_undef) {
                for (int r = 0; r < ParamRows; ++r)
                    for (int index : {r, r + 16, r + 8})
                        m_ctlParam[index]->setVisible(true);
                for (int i : {0, 2, 1})
                    m_frParamI2t[i]->setVisible(true);
            } else {
                trace(QStringLiteral("CheckLabels() Neue Baugruppe erkannt: ") + device.strBaugruppe);
                m_trendPage->Set_TrendCurves(true);
                for (int r = 0; r < ParamRows; ++r)
                    Set_ParamState2(int16_t(r), m_ParamDesc[r].ParamName);
                // The earth-fault displays (index 4) appear only with the IdnModul.
                m_liveData->m_ctlKyrStromVal[4]->setVisible(device.bMitIdnModul);
                m_liveData->m_ctlKyrStrom[4]->setVisible(device.bMitIdnModul);
                // The neutral displays and both phase-state rows appear unless the breaker has 3
                // poles. For example, Polzahl 4 shows them.
                const bool neutral = device.Polzahl != 3;
                for (QWidget* w : {static_cast<QWidget*>(m_liveData->m_ctlKyrStromVal[3]), static_cast<QWidget*>(m_liveData->m_ctlKyrStrom[3]),
                                   static_cast<QWidget*>(m_liveData->m_frPhaseMsg[0]), static_cast<QWidget*>(m_liveData->m_frPhaseMsg[1])})
                    w->setVisible(neutral);
                m_liveData->Change_DependsIr();
                IDeviceLookup& db = kyrInfo();
                // Only the value "yes" of the module's Lastabwurf attribute shows lamp 3 of bar 1
                // and its label and frame on both pages. Any other value hides them.
                bool shown = db.GetDevParam(device.strBaugruppe, QStringLiteral("Lastabwurf")) == QLatin1String("yes");
                m_liveData->m_LEDBarAkt[1]->HideLED(3, !shown);
                m_liveData->m_lblStat15->setVisible(shown);
                m_liveData->m_shapeAkt->setVisible(shown);
                m_liveData->m_LEDBarDiag[1]->HideLED(3, !shown);
                m_liveData->m_lblStat31->setVisible(shown);
                m_liveData->m_shapeDiag->setVisible(shown);
                // Asymmetrie controls lamp 3 of bar 2 and its labels in the same way.
                shown = db.GetDevParam(device.strBaugruppe, QStringLiteral("Asymmetrie")) == QLatin1String("yes");
                m_liveData->m_LEDBarAkt[2]->HideLED(3, !shown);
                m_liveData->m_lblStat20->setVisible(shown);
                m_liveData->m_LEDBarDiag[2]->HideLED(3, !shown);
                m_liveData->m_lblStat30->setVisible(shown);
            }
            // Remembered last: a failure above tries the adaptation again on the next change.
            device = m_obDataLayer->DeviceData();
            m_strLastBaugruppe = device.strBaugruppe;
            m_strLastVersionLS = device.VersionLS_SW;
            m_bLastMitIdnModul = device.bMitIdnModul;
        },
        0);
}

// Shows or hides the three controls of one parameter row (row, row+8, row+16) and fills that row's
// Depends and Unit. A row outside 0 to ParamRows-1 throws a subscript error, which the catch
// reports.
void Marvent::Set_ParamState2(int16_t row, const QString& name)
{
    try {
        if (row < 0 || row >= ParamRows)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        // Without a layer the default device data are used, but kyrInfo then throws and the error
        // is reported.
        const DeviceDataType device = m_obDataLayer ? m_obDataLayer->DeviceData() : DeviceDataType{};
        IDeviceLookup& db = kyrInfo();
        const QString type = device.strBaugruppe;
        // An empty type means the module does not offer the setting: the controls are hidden, and
        // Depends and Unit keep their earlier values.
        if (db.GetType(type, name).isEmpty()) {
            for (int index : {int(row), row + 8, row + 16})
                m_ctlParam[index]->setVisible(false);
            return;
        }
        // Rows 2 and 5 are shown only with the IdnModul. All other rows are always shown.
        const bool shown = (row == 2 || row == 5) ? device.bMitIdnModul : true;
        for (int index : {int(row), row + 8, row + 16})
            m_ctlParam[index]->setVisible(shown);
        if (!shown)
            return;
        m_ParamDesc[row].Depends = db.GetDepends(type, name);
        m_ParamDesc[row].Unit = db.GetUnit(type, name);
        Set_ParamLabels(row);
        Set_CtlToolTipTexts(row);
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("Set_ParamState2"), e.number(), e.description());
    }
}

// Returns true when the module type has a type entry for the named setting. Any VbError is
// reported and returns false.
bool Marvent::Is_ParamVisible(const QString& name)
{
    try {
        const DeviceDataType device = m_obDataLayer ? m_obDataLayer->DeviceData() : DeviceDataType{};
        return !kyrInfo().GetType(device.strBaugruppe, name).isEmpty();
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("Is_ParamVisible"), e.number(), e.description());
        return false;
    }
}

// Writes the scale labels of each parameter indicator from the lookup's minimum, maximum and value
// texts. line records the stage reached, so the error message can point to it.
void Marvent::SetParamScaleLabels()
{
    if (!m_obDataLayer)
        return;
    int line = 0;
    try {
        line = 1;
        const DeviceDataType device = m_obDataLayer->DeviceData();
        // Without a module type or with an undefined device type, no labels are written.
        if (device.strBaugruppe.isEmpty() || device.iGeraetetyp == Geraetetype_undef)
            return;
        IDeviceLookup& db = kyrInfo();
        for (int k = 0; k < ParamRows; ++k) {
            const QString& name = m_strParamName[k];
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
                // The Ir indicator (k == 3) shows every second value: scale position j stands for
                // value index 2j, so j = 3 reads value 6. The other rows use j itself.
                const int idx = k == 3 ? 2 * j : j;
                QString label;
                // Below the minimum the label stays empty, above the maximum it gets text 202, and
                // only indexes within the bounds are looked up.
                if (idx < lo)
                    label.clear();
                else if (idx > hi)
                    label = controltexts::GetText(202);
                else
                    label = db.GetValue(device.strBaugruppe, name, QString::number(idx));
                line = 6;
                trace(name + QStringLiteral(" ") + label);
                line = 7;
                if (k == 3) {
                    m_ctlKyrIr->Set_ScaleLabels(qint16(j), label);
                } else {
                    // Only on the rows other than Ir is "o.Bi." replaced by text 112.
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

// Sets the scale labels and visible state of the parameter indicators. It keeps its own remembered
// triple, separate from CheckLabels, so each adapts once per device change whichever runs first.
void Marvent::CheckLabelsParam()
{
    trace(QStringLiteral("CheckLabelsParam()-Methode"));
    if (!m_obDataLayer)
        return;
    guarded(
        QStringLiteral("CheckLabelsParam"),
        [&] {
            DeviceDataType device = m_obDataLayer->DeviceData();
            if (device.strBaugruppe == m_strLastParamBaugruppe && device.VersionLS_SW == m_strLastParamVersionLS &&
                device.bMitIdnModul == m_bLastParamMitIdnModul)
                return;
            qint64 t = 0;
            MeasureCallTime(1, t, QString());
            SetParamScaleLabels();
            MeasureCallTime(2, t, QStringLiteral("SetParamScaleLabels"));
            MeasureCallTime(1, t, QString());
            IDeviceLookup& db = kyrInfo();
            for (int k = 0; k < 8; ++k) {
                // An undefined device type shows every indicator. Otherwise an indicator is shown
                // only when the type has an entry for its setting.
                const bool visible = device.iGeraetetyp == Geraetetype_undef ||
                                     !db.GetType(device.strBaugruppe, m_strParamName[k]).isEmpty();
                switch (k) {
                case 2:
                case 5:
                    // Rows 2 and 5 also need the IdnModul.
                    m_ctlKyrParam[k]->Set_VisibleState(device.bMitIdnModul ? visible : false);
                    break;
                case 3:
                    m_ctlKyrIr->Set_VisibleState(visible);
                    break;
                case 7:
                    // Row 7 also switches the three I2t frames and both I2t headers with the I2t
                    // indicator.
                    m_ctlKyrI2t->Set_VisibleState(visible);
                    m_frParamI2t[0]->setVisible(visible);
                    m_lblParameterI2t[0]->setVisible(visible);
                    m_frParamI2t[1]->setVisible(visible);
                    m_frParamI2t[2]->setVisible(visible);
                    m_lblParameterI2t[1]->setVisible(visible);
                    break;
                default:
                    m_ctlKyrParam[k]->Set_VisibleState(visible);
                    break;
                }
            }
            MeasureCallTime(2, t, QStringLiteral("Visible-State Parameter (For-Schleife)"));
            device = m_obDataLayer->DeviceData();
            m_strLastParamBaugruppe = device.strBaugruppe;
            m_strLastParamVersionLS = device.VersionLS_SW;
            m_bLastParamMitIdnModul = device.bMitIdnModul;
        },
        0);
}

// Labels the Ixo sliders for the type in m_strSelectedType, looked up through kyrInfo. With no
// selected type, nothing is labelled.
void Marvent::SetIxoSliderScaleLabels()
{
    int line = 0;
    try {
        line = 1;
        const QString type = m_strSelectedType;
        if (type.isEmpty())
            return;
        IDeviceLookup& db = kyrInfo();
        for (int row = 0; row < ParamRows; ++row) {
            const QString& name = m_ParamDesc[row].ParamName;
            line = 2;
            // A bound that is empty or not a whole 16-bit number counts as 0. For example, an
            // empty minimum gives lo 0, so every position from 0 up is within the lower bound.
            const int lo = vb::tryWholeVal<int16_t>(db.GetMin(type, name)).value_or(0);
            const int hi = vb::tryWholeVal<int16_t>(db.GetMax(type, name)).value_or(0);
            line = 3;
            qint16 first = 0;
            qint16 last = 0;
            if (row == 3)
                m_ixoLsParam->m_ctlIxoLSIr->GetSliderRange(first, last);
            else
                m_ixoLsParam->m_ctlIxoLSParam[row]->GetSliderRange(first, last);
            for (int pos = first; pos <= last; ++pos) {
                line = 4;
                QString text;
                if (pos < lo) {
                    text.clear();
                } else if (pos > hi) {
                    text = controltexts::GetText(202);
                } else {
                    text = db.GetValue(type, name, QString::number(pos));
                    if (row != 3 && text == QLatin1String("o.Bi."))
                        text = controltexts::GetText(112);
                }
                line = 5;
                if (row == 3) {
                    // Each label belongs to one position; the positions between carry none. Values
                    // reach the even positions only; a position beyond the type's maximum marks
                    // its own label, the top position 13 included.
                    const int index = (pos < lo || pos > hi) ? irSliderLabel(pos) : (pos % 2 == 0 ? pos / 2 : -1);
                    if (index >= 0)
                        m_ixoLsParam->m_ctlIxoLSIr->Set_ScaleLabels(qint16(index), text);
                } else {
                    m_ixoLsParam->m_ctlIxoLSParam[row]->Set_ScaleLabels(qint16(pos), text);
                }
            }
        }
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("SetIxoSliderScaleLabels"), e.number(), e.description(), line);
    }
}
