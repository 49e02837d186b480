// The live-data and currents pages: time line, trip and warning lamps, phase states, the effective
// settings and the five currents, refreshed per changed protocol block; the current reference
// (percent of Ir or of In) and the read-only I2t boxes of the monitoring pages.

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/controltexts.h"
#include "main_control/diagnosispage.h"
#include "main_control/identificationpage.h"
#include "main_control/ledbar4control.h"
#include "main_control/livedatapage.h"
#include "main_control/main_controllog.h"
#include "main_control/marvent.h"
#include "main_control/pageformat.h"
#include "main_control/pageframes.h"
#include "main_control/pagetexts.h"
#include "main_control/pagetree.h"
#include "main_control/paramcontrols.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>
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

// Lamp tops inside a bar, in pixels (95, 575, 1055, 1535 twips).
constexpr std::array<int, 4> kLampTop{6, 38, 70, 102};

} // namespace

LiveDataPage::LiveDataPage(Marvent& owner) : m(owner) {}

void LiveDataPage::buildLabelControls()
{
    auto frame = [&](int page, const QString& name, const QRect& r) {
        auto* f = new QFrame(m.m_frames[page]);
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
        m_ctlKyrStromVal[i] = new KyrStromValControl(m.m_frames[kFrameActData]);
        m_ctlKyrStromVal[i]->setObjectName(QStringLiteral("ctlKyrStromVal_%1").arg(i));
        m_ctlKyrStromVal[i]->move(12 + i * 92, 30);
        m_ctlKyrStrom[i] = new KyrStromControl(m.m_frames[kFrameCurrents]);
        m_ctlKyrStrom[i]->setObjectName(QStringLiteral("ctlKyrStrom_%1").arg(i));
        m_ctlKyrStrom[i]->move(12 + i * 92, 30);
    }
    // Phase-state rows N of the diagnosis record (3) and of the live data (7).
    m_frPhaseMsg[0] = frame(kFrameDiagRecord, QStringLiteral("frPhaseMsg_3"), QRect(260, 100, 200, 22));
    m_frPhaseMsg[1] = frame(kFrameActData, QStringLiteral("frPhaseMsg_7"), QRect(260, 140, 200, 22));
    // Lamp bars of the live data (Akt) and the diagnosis record (Diag), their labels and frames.
    for (int i = 0; i < 3; ++i) {
        m_LEDBarAkt[i] = new LEDBar4Control(m.m_frames[kFrameActData]);
        m_LEDBarAkt[i]->setObjectName(QStringLiteral("LEDBarAkt%1").arg(i + 1));
        m_LEDBarAkt[i]->move(320 + i * 52, 250);
        m_LEDBarDiag[i] = new LEDBar4Control(m.m_frames[kFrameDiagRecord]);
        m_LEDBarDiag[i]->setObjectName(QStringLiteral("LEDBarDiag%1").arg(i + 1));
        m_LEDBarDiag[i]->move(320 + i * 52, 250);
    }
    m_lblStat15 = label(m.m_frames[kFrameActData], QStringLiteral("lblStat_15"), QRect(320, 390, 160, 16));
    m_lblStat20 = label(m.m_frames[kFrameActData], QStringLiteral("lblStat_20"), QRect(320, 408, 160, 16));
    m_lblStat30 = label(m.m_frames[kFrameDiagRecord], QStringLiteral("lblStat_30"), QRect(320, 408, 160, 16));
    m_lblStat31 = label(m.m_frames[kFrameDiagRecord], QStringLiteral("lblStat_31"), QRect(320, 390, 160, 16));
    for (QLabel* l : {m_lblStat20, m_lblStat30})
        controltexts::bindTexts(l, 33, 0);
    for (QLabel* l : {m_lblStat15, m_lblStat31})
        controltexts::bindTexts(l, 35, 0);
    for (int i = 0; i < 5; ++i)
        controltexts::bindTexts(m_ctlKyrStrom[i], 0, 420 + i);
    m_shapeAkt = frame(kFrameActData, QStringLiteral("Shape1_2"), QRect(316, 386, 168, 22));
    m_shapeDiag = frame(kFrameDiagRecord, QStringLiteral("Shape1_7"), QRect(316, 386, 168, 22));
    for (QFrame* shape : {m_shapeAkt, m_shapeDiag})
        shape->setFrameShape(QFrame::Box);
}

// ---------------------------------------------------------------------------------------------
// Page layout

void LiveDataPage::buildMonitoringPages()
{
    auto label = [](QWidget* parent, const QString& name, const QRect& r, const QString& text = QString()) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        l->setGeometry(r);
        l->setText(text);
        return l;
    };
    auto group = [](QWidget* parent, const QString& name, const QRect& r) {
        auto* g = new QGroupBox(parent);
        g->setObjectName(name);
        g->setGeometry(r);
        return g;
    };
    auto place = [](QWidget* w, QWidget* parent, int x, int y) {
        w->setParent(parent);
        w->move(x, y);
    };
    // The existing labels by their index.
    m_lblStat[15] = m_lblStat15;
    m_lblStat[20] = m_lblStat20;
    m_lblStat[30] = m_lblStat30;
    m_lblStat[31] = m_lblStat31;

    // The status, settings and phase groups the live-data (0) and record (1) pages share.
    struct PageLayout {
        int frame;
        int statusIndex;   // frmStatus, frmParameter, frmPhase, lblStroeme, lblZeiten index
        std::array<LEDBar4Control*, 3>* bars;
        std::array<int, 2> headers;         // lblStat of the trip and warning headers
        std::array<std::array<int, 4>, 3> lampLabels;  // lblStat per bar and lamp
        QFrame* shape;                      // around the motor-protection label
        int firstRow;                       // ctlParam index of row 0
        int phaseFirst;                     // txtPhaseMsg index of L1
    };
    const std::array<PageLayout, 2> pages{{
        {kFrameActData, 0, &m_LEDBarAkt, {0, 2}, {{{3, 4, 5, 6}, {7, 8, 9, 15}, {10, 11, 12, 20}}}, m_shapeAkt, 0, 4},
        {kFrameDiagRecord, 1, &m_LEDBarDiag, {24, 25}, {{{16, 17, 18, 19}, {22, 21, 23, 31}, {27, 28, 29, 30}}}, m_shapeDiag, 8, 0},
    }};
    const std::array<QString, 4> tripSymbols{QStringLiteral("I<sub>i</sub>"), QStringLiteral("I<sub>sd</sub>"),
                                             QStringLiteral("I<sub>r</sub>"), QStringLiteral("I<sub>g</sub>")};
    const std::array<QString, 4> phaseNames{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"), QStringLiteral("N")};
    for (const PageLayout& p : pages) {
        QWidget* page = m.m_frames[p.frame];
        const int k = p.statusIndex;
        m_txtZeit[k] = label(page, QStringLiteral("txtZeit_%1").arg(k), QRect(250, 18, 230, 18));
        m_txtZeit[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_txtZeit[k]->setVisible(false);

        QGroupBox* status = group(page, QStringLiteral("frmStatus_%1").arg(k), QRect(8, 38, 473, 178));
        m_lblStat[p.headers[0]] = label(status, QStringLiteral("lblStat_%1").arg(p.headers[0]), QRect(8, 18, 270, 16));
        m_lblStat[p.headers[1]] = label(status, QStringLiteral("lblStat_%1").arg(p.headers[1]), QRect(290, 18, 175, 16));
        const std::array<int, 3> barX{8, 96, 290};
        const std::array<int, 3> labelWidth{44, 150, 138};
        for (int b = 0; b < 3; ++b) {
            place((*p.bars)[b], status, barX[b], 38);
            for (int lamp = 0; lamp < 4; ++lamp) {
                const int index = p.lampLabels[b][lamp];
                const QRect r(barX[b] + 40, 38 + kLampTop[lamp], labelWidth[b], 20);
                if (!m_lblStat[index]) {
                    m_lblStat[index] = label(status, QStringLiteral("lblStat_%1").arg(index), r);
                } else {
                    m_lblStat[index]->setParent(status);
                    m_lblStat[index]->setGeometry(r);
                }
                m_lblStat[index]->setWordWrap(true);
            }
        }
        for (int lamp = 0; lamp < 4; ++lamp)
            m_lblStat[p.lampLabels[0][lamp]]->setText(tripSymbols[lamp]);
        m_lblStat[p.lampLabels[1][0]]->setText(QStringLiteral("I\u00b2t"));
        p.shape->setParent(status);
        p.shape->setGeometry(m_lblStat[p.lampLabels[1][3]]->geometry().adjusted(-3, -2, 3, 2));
        p.shape->lower();

        // Only the live-data page's settings frame is a link; the record page's shares the handler.
        auto* params = new LinkFrame(page, [this, k] { frmParameter_Click(k); });
        params->setObjectName(QStringLiteral("frmParameter_%1").arg(k));
        params->setGeometry(8, 222, 232, 284);
        if (k == 1)
            params->setCursor(Qt::ArrowCursor);
        label(params, QStringLiteral("lblStroeme_%1").arg(k), QRect(8, 18, 200, 16));
        const std::array<int, 4> currentRows{3, 0, 1, 2};
        for (int i = 0; i < 4; ++i)
            place(m.m_params->m_ctlParam[p.firstRow + currentRows[i]], params, 8, 36 + 27 * i);
        label(params, QStringLiteral("lblZeiten_%1").arg(k), QRect(8, 146, 200, 16));
        const std::array<int, 3> timeRows{6, 4, 5};
        for (int i = 0; i < 3; ++i)
            place(m.m_params->m_ctlParam[p.firstRow + timeRows[i]], params, 8, 164 + 27 * i);
        m.m_params->m_lblParameterI2t[k]->setParent(params);
        m.m_params->m_lblParameterI2t[k]->setGeometry(8, 252, 60, 18);
        place(m.m_params->m_frParamI2t[k], params, 70, 249);
        m_lblI2TVal[k] = m.m_params->m_frParamI2t[k]->findChild<QCheckBox*>();
        if (k == 0)
            params->underlineCaption();

        QGroupBox* phase = group(page, QStringLiteral("frmPhase_%1").arg(k), QRect(248, 222, 233, 128));
        for (int i = 0; i < 4; ++i) {
            const int index = p.phaseFirst + i;
            QFrame* row = nullptr;
            if (i == 3) {
                row = m_frPhaseMsg[k == 0 ? 1 : 0];
                row->setParent(phase);
            } else {
                row = new QFrame(phase);
                row->setObjectName(QStringLiteral("frPhaseMsg_%1").arg(index));
            }
            row->setGeometry(8, 20 + 26 * i, 217, 24);
            label(row, QStringLiteral("lblPhase_%1").arg(index), QRect(0, 2, 30, 20), phaseNames[i]);
            auto* box = new QLineEdit(row);
            box->setObjectName(QStringLiteral("txtPhaseMsg_%1").arg(index));
            box->setGeometry(34, 1, 183, 22);
            box->setReadOnly(true);
            box->setText(QStringLiteral("--"));
            m_txtPhaseMsg[index] = box;
            m_frPhaseRows[index] = row;
        }
    }
    // The I2t boxes of both pages put back what they must show whatever code writes into them.
    for (int k = 0; k < 2; ++k)
        connect(m_lblI2TVal[k], &QCheckBox::toggled, this, [this, k] { lblI2TVal_Click(k); });

    // Currents as texts on the live-data page, as bars on the currents page.
    auto* currents = new LinkFrame(m.m_frames[kFrameActData], [this] { frmCurrent_Click(); });
    currents->setObjectName(QStringLiteral("frmCurrent"));
    currents->setGeometry(248, 356, 233, 164);
    for (int i = 0; i < 5; ++i) {
        place(m_ctlKyrStromVal[i], currents, 8, 20 + 28 * i);
        place(m_ctlKyrStrom[i], m.m_frames[kFrameCurrents], 96 * i, 30);
    }
    currents->underlineCaption();

    m.m_diagPage->buildDiagnosisOverview();
    bindMonitoringTexts();
}

void LiveDataPage::bindMonitoringTexts()
{
    // Live data (first) and diagnosis record (second): captions of the same meaning.
    struct Pair {
        const char* live;
        const char* record;
        int caption;
    };
    const std::array<Pair, 14> captions{{
        {"lblStat_8", "lblStat_21", 21},       {"lblStat_9", "lblStat_23", 22},
        {"frmStatus_0", "frmStatus_1", 27},    {"lblStat_0", "lblStat_24", 28},
        {"lblStat_2", "lblStat_25", 29},       {"lblStat_10", "lblStat_27", 30},
        {"lblStat_11", "lblStat_28", 31},      {"lblStat_12", "lblStat_29", 32},
        {"frmParameter_0", "frmParameter_1", 36}, {"lblStroeme_0", "lblStroeme_1", 37},
        {"lblZeiten_0", "lblZeiten_1", 38},    {"frmPhase_0", "frmPhase_1", 40},
        {"frmCurrent", nullptr, 45},           {"Label2", nullptr, 42},
    }};
    for (const Pair& p : captions) {
        for (const char* name : {p.live, p.record}) {
            if (!name)
                continue;
            if (auto* w = m.findChild<QWidget*>(QLatin1String(name)))
                controltexts::bindTexts(w, p.caption, 0);
            else
                qCWarning(lcMainControl) << "no control" << name << "to bind its texts to";
        }
    }
    for (int i = 0; i < 4; ++i) {
        controltexts::bindTexts(m_txtPhaseMsg[4 + i], 0, 403 + i);
        controltexts::bindTexts(m_txtPhaseMsg[i], 0, 403 + i);
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up set-up

void LiveDataPage::Init_ctlKyrStromSettings(const QString& strUnit, int16_t iTTID)
{
    m.guarded(QStringLiteral("Init_ctlKyrStromSettings"), [&] {
        for (int i = 0; i < 5; ++i) {
            QString index;
            if (i <= 2)
                index = QString::number(i + 1) + QStringLiteral(" eff");
            else if (i == 3)
                index = QStringLiteral("N eff");
            else
                index = QStringLiteral("g eff");
            const QString unit = i <= 3 ? strUnit : QStringLiteral("% In");
            m_ctlKyrStrom[i]->Init_ControlNew(index, unit);
            m_ctlKyrStromVal[i]->Init_Control(qint16(iTTID + 2 * i), qint16(408 + 2 * i), index, unit);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Current reference

void LiveDataPage::Change_DependsIr()
{
    m.guarded(QStringLiteral("Change_DependsIr"), [&] {
        const QString type = m.m_obDataLayer ? m.m_obDataLayer->DeviceData().strBaugruppe : QString();
        const bool percentOfIn = m.kyrInfo().GetType(type, QStringLiteral("Ir")).isEmpty();
        const int barTips = percentOfIn ? 570 : 420;
        const int lampTips = percentOfIn ? 584 : 388;
        Init_ctlKyrStromSettings(percentOfIn ? QStringLiteral("% In") : QStringLiteral("% Ir"), percentOfIn ? 560 : 407);
        m_iPhaseTextBase = percentOfIn ? 579 : 250;
        m_iLoadWarnText = percentOfIn ? 580 : 30;
        for (int i = 0; i < 5; ++i)
            m_ctlKyrStrom[i]->setProperty("toolTipTextId", barTips + i);
        // Load warning, overload 1 and 2 of both pages; the asymmetry labels keep their caption.
        for (int j = 0; j < 3; ++j) {
            m_lblStat[10 + j]->setProperty("captionTextId", m_iLoadWarnText + j);
            m_lblStat[27 + j]->setProperty("captionTextId", m_iLoadWarnText + j);
            m_LEDBarAkt[2]->Set_ToolTipID(int16_t(j), int16_t(lampTips + j));
            m_LEDBarDiag[2]->Set_ToolTipID(int16_t(j), int16_t(lampTips + j));
        }
        m.m_texts->LoadTooltipDeluxeControls();
    });
}

// ---------------------------------------------------------------------------------------------
// Refresh

void LiveDataPage::Update_txtZeit(int index, const QString& date, const QString& time)
{
    m.guarded(QStringLiteral("Update_txtZeit"), [&] {
        QLabel* line = index >= 0 && index < int(m_txtZeit.size()) ? m_txtZeit[index] : nullptr;
        if (!line)
            line = m.findChild<QLabel*>(QStringLiteral("txtZeit_%1").arg(index));
        if (!line)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        if (vb::IsDate(date) && vb::IsDate(time)) {
            line->setText(pageformat::longTime(vb::CDate(time).time()) + QStringLiteral("   ") +
                          pageformat::shortDate(vb::CDate(date).date()));
            line->setVisible(true);
        } else {
            line->setVisible(false);
            line->clear();
        }
    });
}

void LiveDataPage::Set_PicAkt(bool bState, int16_t iLED, int16_t iBar)
{
    m.guarded(QStringLiteral("Set_PicAkt"), [&] {
        if (iBar < 1 || iBar > 3)
            return;
        const int16_t on = iBar == 3 ? LEDBar4Control::Yellow : LEDBar4Control::Red;
        const int16_t wanted = bState ? on : int16_t(LEDBar4Control::Off);
        LEDBar4Control* bar = m_LEDBarAkt[iBar - 1];
        if (bar->GetLEDStatus(iLED) != wanted)
            bar->SetLEDStatus(iLED, wanted);
    });
}

QStringList LiveDataPage::phaseTexts(const StatusValType& sv, int16_t poles) const
{
    const QStringList codes{sv.Phase1, sv.Phase2, sv.Phase3, sv.Phase4};
    QStringList texts;
    for (const QString& code : codes)
        texts << controltexts::GetText(m_iPhaseTextBase + vb::CInt(vb::Val(code)));
    const QString ok = QStringLiteral("OK");
    const bool allOk = texts[0] == ok && texts[1] == ok && texts[2] == ok && (poles != 4 || texts[3] == ok);
    if (allOk && sv.bIi)
        texts = QStringList{QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--")};
    return texts;
}

void LiveDataPage::UpdatePageActData(bool bForce)
{
    m.trace(QStringLiteral("UpdatePageActData()-Methode"));
    if (!m.m_obDataLayer)
        return;
    m.guarded(QStringLiteral("UpdatePageActData"), [&] {
        const ParameterValType param = m.m_obDataLayer->AktParamVal();
        if (!bForce && !m.m_obDataLayer->AktDaten().DatenVorhanden) {
            InitPageActData();
            return;
        }
        const LS_DataType data = m.m_obDataLayer->AktDaten();
        Update_txtZeit(0, data.Datum, data.Uhrzeit);
        const LS_DataValType v = m.m_obDataLayer->AktDatenVal();
        const StatusValType& sv = v.Status_Val;

        if (m.m_bBlockChanged[11] || bForce) {
            // Each phase text on its own, so the "--" rule sees N only on a four-pole breaker.
            const int16_t poles = m.m_obDataLayer->DeviceData().Polzahl;
            const QStringList texts = phaseTexts(sv, poles);
            for (int i = 0; i < 3; ++i)
                m_txtPhaseMsg[4 + i]->setText(texts[i]);
            if (poles == 4)
                m_txtPhaseMsg[7]->setText(texts[3]);
        }
        if (m.m_bBlockChanged[10] || bForce) {
            // The data layer reports a trip by the Isd release in bI2T instead of bIsd while I2t is
            // on: the Isd lamp shows either, the I2t lamp such a trip with the I2t setting on.
            const bool isdTrip = sv.bIsd || sv.bI2T;
            const bool i2tOn = v.HW_Val.I2T || param.I2T;
            const std::array<bool, 12> flags{sv.bIi,    isdTrip,     sv.bIr,      sv.bIdn,
                                             sv.bI2T || (isdTrip && i2tOn), sv.Com, sv.Temp, sv.HWErr,
                                             sv.Lastwng, sv.Ueberl1, sv.Ueberl2, sv.Unsymm};
            for (int n = 0; n < 12; ++n)
                Set_PicAkt(flags[n], int16_t(n % 4), int16_t(n / 4 + 1));
        }
        auto current = [&](int i, float rel, float abs, const char* name) {
            m_ctlKyrStrom[i]->Set_Value(rel, abs);
            m_ctlKyrStromVal[i]->Set_Value(rel, abs);
            m.trace(QStringLiteral("UpdatePageActData ()-Methode :") + QLatin1String(name));
        };
        if (m.m_bBlockChanged[0] || bForce) {
            m.trace(QStringLiteral("UpdatePageActData ()-Methode :Stromwerte"));
            current(0, v.IEff1rel, v.IEff1abs, "Ieff1");
            current(1, v.IEff2rel, v.IEff2abs, "IEff2");
        }
        if (m.m_bBlockChanged[1] || bForce) {
            current(2, v.IEff3rel, v.IEff3abs, "IEff3");
            current(3, v.IEff4rel, v.IEff4abs, "IEff4");
        }
        if (m.m_bBlockChanged[2] || bForce)
            current(4, v.IdnEffrel, v.IdnEffabs, "Idneff");
    });
}

void LiveDataPage::InitPageActData()
{
    m.trace(QStringLiteral("InitPageActData()-Methode"));
    m.guarded(QStringLiteral("InitPageActData"), [&] {
        for (LEDBar4Control* bar : m_LEDBarAkt)
            bar->SetAllLEDsOFF();
        Update_txtZeit(0, QString(), QString());
        for (int i = 0; i < 5; ++i) {
            m_ctlKyrStrom[i]->Set_Value(-1, 0);
            m_ctlKyrStromVal[i]->Set_Value(-1, 0);
        }
        for (QLineEdit* box : {m.m_identPage->m_txtBaugruppe, m.m_identPage->m_txtGeraetetyp, m.m_identPage->m_txtGeraet, m.m_identPage->m_txtIn})
            box->setText(QStringLiteral("---"));
        for (QLineEdit* box : {m.m_identPage->m_txtPolzahl, m.m_identPage->m_txtNullstrom, m.m_identPage->m_txtSerialNo, m.m_identPage->m_txtSWDeviceVal, m.m_identPage->m_txtModulHWVal, m.m_identPage->m_txtModulSWVal})
            box->setText(QStringLiteral("-"));
        m.m_identPage->m_txtModultypVal->setPlainText(QStringLiteral("-"));
        m_lblI2TVal[0]->setChecked(false);
        for (int j = 0; j < Marvent::ParamRows; ++j) {
            for (int index : {j, j + 16}) {
                m.m_params->m_ctlParam[index]->Set_Value(QStringLiteral("--"), QStringLiteral("--"));
                m.m_params->m_ctlParam[index]->Show_Unit(true);
            }
        }
        for (int i = 4; i <= 7; ++i)
            m_txtPhaseMsg[i]->setText(QStringLiteral("--"));
        m_lblI2TVal[0]->setChecked(false);
    });
}

void LiveDataPage::UpdatePhaseLanguageTexts()
{
    const StatusValType sv = m.m_obDataLayer->AktDatenVal().Status_Val;
    const QStringList codes{sv.Phase1, sv.Phase2, sv.Phase3, sv.Phase4};
    const int count = m.m_obDataLayer->DeviceData().Polzahl == 4 ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        const int code = vb::CInt(vb::Val(codes[i]));
        if (code > 0)
            m_txtPhaseMsg[4 + i]->setText(controltexts::GetText(code + m_iPhaseTextBase));
    }
}

// ---------------------------------------------------------------------------------------------
// Clicks

void LiveDataPage::frmCurrent_Click()
{
    m.guarded(QStringLiteral("frmCurrent_Click"), [&] {
        m.showItem(6);
    });
}

void LiveDataPage::frmParameter_Click(int index)
{
    m.guarded(QStringLiteral("frmParameter_Click"), [&] {
        if (index != 0)
            return;
        m.showItem(4);
    });
}

void LiveDataPage::lblI2TVal_Click(int index)
{
    // The boxes are read-only: whatever code writes, each ends with the value it must show. A step
    // that cannot be worked out leaves the box unchecked.
    bool checked = false;
    try {
        switch (index) {
        case 0:
            checked = m.m_obDataLayer && m.m_obDataLayer->AktParamVal().I2T;
            break;
        case 1:
            if (m.m_obDataLayer && m.m_iAktItem >= 0 && m.m_iAktItem < Marvent::PageRows) {
                const int k = m.m_pageTree->pageEntry(m.m_iAktItem).SubIndex;
                if (k >= 0 && k <= 9)
                    checked = m.m_obDataLayer->DiagnoseVal().Nr[k].Params_Val.I2T;
            }
            break;
        default:
            return;
        }
    } catch (const std::exception& e) {
        qCWarning(lcMainControl) << "I2t box" << index << "value not worked out:" << e.what();
        checked = false;
    }
    // Writing the value raises this handler again; it then finds the value equal and ends.
    QCheckBox* box = m_lblI2TVal[index];
    if (box->isChecked() != checked)
        box->setChecked(checked);
}

// ---------------------------------------------------------------------------------------------
// The lamp bars of the live-data and diagnosis record pages: lamp count and tooltip numbers at
// start-up. Bar 1 shows the trips Ii, Isd, Ir, Ig; bar 2 I2t, command, temperature, motor
// protection; bar 3 the warnings load, overload 1 and 2, asymmetry.

namespace {

void initLampBars(const std::array<LEDBar4Control*, 3>& bars)
{
    for (LEDBar4Control* bar : bars)
        bar->Init_LEDBar();
    for (int16_t i = 0; i < LEDBar4Control::LampCount; ++i) {
        bars[0]->Set_ToolTipID(i, int16_t(380 + i));
        bars[1]->Set_ToolTipID(i, int16_t(384 + i));
        bars[2]->Set_ToolTipID(i, i < 3 ? int16_t(388 + i) : int16_t(417));
    }
}

} // namespace

// No handler of their own: a failure reaches the start-up's box.
void LiveDataPage::Init_LEDBarAkt()
{
    m.trace(QStringLiteral("Init_LEDBarAkt()-Methode"));
    initLampBars(m_LEDBarAkt);
}

void LiveDataPage::Init_LEDBarDiag()
{
    m.trace(QStringLiteral("Init_LEDBarDiag()-Methode"));
    initLampBars(m_LEDBarDiag);
}
