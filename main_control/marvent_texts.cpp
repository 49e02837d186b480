// Texts and tooltips: every control carries the numbers of its caption and tooltip texts as the
// properties "captionTextId" and "toolTipTextId"; a pass applies them in the present language and
// gives the embedded controls and lamp bars their tooltips.

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/breakerparampage.h"
#include "main_control/controltexts.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ledbar4control.h"
#include "main_control/livedatapage.h"
#include "main_control/main_controllog.h"
#include "main_control/marvent.h"
#include "main_control/paramcontrols.h"
#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"
#include "param_controls/tooltipclass.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QAbstractButton>
#include <algorithm>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Property names under which each control's caption and tooltip numbers are read back by
// applyTexts. They are also shown in the error text of LoadTooltipDeluxeControls.
constexpr const char* kCaptionId = controltexts::kCaptionIdProperty;
constexpr const char* kToolTipId = controltexts::kToolTipIdProperty;

// Application-range option buttons of the Ixo type selection carry a model-code prefix.
QString einsatzbereichPrefix(int index)
{
    // The index is the suffix of the button's object name. Only 1, 3, 4 and 5 have a prefix; 0, 2,
    // any other number and a suffix that does not parse (toInt gives 0) yield an empty string.
    switch (index) {
    case 1: return QStringLiteral("(-QK) ");
    case 3: return QStringLiteral("(-QJX) ");
    case 4: return QStringLiteral("(-QW) ");
    case 5: return QStringLiteral("(-QPX) ");
    default: return QString();
    }
}

// Controls drawn by their parent (labels) and embedded controls take a plain tooltip; every
// other control takes the delayed one.
bool takesPlainToolTip(const QWidget* w)
{
    // A label or any ParamControlBase counts as plain; every other widget goes to the delayed
    // tooltip object.
    return qobject_cast<const QLabel*>(w) || qobject_cast<const pelmora::ParamControlBase*>(w);
}

} // namespace

// Stores caption and tooltip numbers on the controls, found by object name or through page
// members. The numbers take effect only when applyTexts later reads them.
void Marvent::bindPageTexts()
{
    // findChild searches all descendants and returns the first widget with that name. A missing
    // name is logged and the bind is skipped, not failed.
    auto named = [&](const QString& name) {
        QWidget* w = findChild<QWidget*>(name);
        if (!w)
            qCWarning(lcMainControl) << "no control" << name << "to bind its texts to";
        return w;
    };
    auto bind = [&](const QString& name, int caption, int toolTip) {
        if (QWidget* w = named(name))
            controltexts::bindTexts(w, caption, toolTip);
    };
    // Identification.
    bind(QStringLiteral("frmDevice"), 1, 0);
    // lblDevice_0..7 take these numbers in order; 63 and 66 are reused for the module labels
    // below.
    const std::array<int, 8> deviceLabels{63, 56, 91, 57, 58, 59, 60, 66};
    for (int i = 0; i < 8; ++i)
        bind(QStringLiteral("lblDevice_%1").arg(i), deviceLabels[i], 0);
    bind(QStringLiteral("frmModul"), 274, 0);
    bind(QStringLiteral("lblModul_0"), 63, 0);
    bind(QStringLiteral("lblModul_1"), 66, 0);
    bind(QStringLiteral("lblModul_2"), 64, 0);
    // The text boxes get a tooltip number only. With caption 0, applyTexts never overwrites the
    // device data they show.
    const std::array<std::pair<const char*, int>, 11> deviceBoxes{{{"txtBaugruppe", 330},
                                                                   {"txtGeraetetyp", 331},
                                                                   {"txtGeraet", 332},
                                                                   {"txtIn", 333},
                                                                   {"txtPolzahl", 334},
                                                                   {"txtNullstrom", 335},
                                                                   {"txtSerialNo", 336},
                                                                   {"txtSWDeviceVal", 337},
                                                                   {"txtModultypVal", 338},
                                                                   {"txtModulHWVal", 339},
                                                                   {"txtModulSWVal", 340}}};
    for (const auto& [name, tip] : deviceBoxes)
        bind(QLatin1String(name), 0, tip);
    // Comment.
    const std::array<std::tuple<const char*, int, int>, 12> comment{{{"lblKennz", 48, 0},
                                                                     {"lblAutor", 49, 0},
                                                                     {"lblDate", 50, 0},
                                                                     {"lblUhrzeit", 51, 0},
                                                                     {"lblUserInfo", 52, 0},
                                                                     {"cmdApplyComment", 53, 354},
                                                                     {"lblBezeichn", 90, 0},
                                                                     {"txtBezeichn", 0, 350},
                                                                     {"txtKennz", 0, 351},
                                                                     {"txtAutor", 0, 352},
                                                                     {"txtUserInfo", 0, 353},
                                                                     {"txtDate", 0, 0}}};
    // txtDate gets 0/0, so applyTexts gives it neither caption nor tooltip.
    for (const auto& [name, caption, tip] : comment)
        bind(QLatin1String(name), caption, tip);
    // Breaker parameters and the Ixo page of breaker parameters share the tooltip numbers.
    for (int r : {0, 1, 2, 4, 5, 6}) {
        // Example: r 0 gives 360 and r 6 gives 366. Ir fills the gap at 363 and I2t takes 367;
        // each number is shared by the breaker page control and its Ixo counterpart.
        const int tip = 360 + r;
        controltexts::bindTexts(m_paramPage->m_ctlKyrParam[r], 0, tip);
        controltexts::bindTexts(m_ixoLsParam->m_ctlIxoLSParam[r], 0, tip);
    }
    controltexts::bindTexts(m_paramPage->m_ctlKyrIr, 0, 363);
    controltexts::bindTexts(m_ixoLsParam->m_ctlIxoLSIr, 0, 363);
    controltexts::bindTexts(m_paramPage->m_ctlKyrI2t, 0, 367);
    controltexts::bindTexts(m_ixoLsParam->m_ctlIxoLSI2T, 0, 367);
    // Live data, diagnosis record and trip curve.
    controltexts::bindTexts(m_liveData->m_lblStat20, 33, 0);
    // The status labels 20 and 30 share caption 33, and 15 and 31 share caption 35.
    controltexts::bindTexts(m_liveData->m_lblStat15, 35, 0);
    controltexts::bindTexts(m_liveData->m_lblStat30, 33, 0);
    controltexts::bindTexts(m_liveData->m_lblStat31, 35, 0);
    controltexts::bindTexts(m_params->m_lblParameterI2t[0], 39, 0);
    controltexts::bindTexts(m_params->m_lblParameterI2t[1], 39, 0);
    // Every I2t frame gets tooltip 402.
    for (QFrame* f : m_params->m_frParamI2t)
        controltexts::bindTexts(f, 0, 402);
    // Currents.
    for (int i = 0; i < 5; ++i)
        controltexts::bindTexts(m_liveData->m_ctlKyrStrom[i], 0, 420 + i);
}

// Applies the caption first, then the tooltip, then the control-specific tooltips. A missing
// property reads as 0, and 0 or a negative number leaves that part untouched.
void Marvent::applyTexts(QWidget* w)
{
    const int caption = w->property(kCaptionId).toInt();
    const int toolTip = w->property(kToolTipId).toInt();
    if (caption > 0) {
        const QString text = controltexts::GetText(caption);
        // The order of the casts matters: QPushButton is tested before QAbstractButton, so only
        // other buttons reach the option branch. Widgets of any type not listed ignore the
        // caption.
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setText(text);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            plain->setPlainText(text);
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // The language file marks the access key with "_".
            QString t = text;
            // Every "_" becomes "&": "_Apply" turns into "&Apply", which Qt shows with A
            // underlined and A as the access key.
            button->setText(t.replace(QLatin1Char('_'), QLatin1Char('&')));
        } else if (auto* option = qobject_cast<QAbstractButton*>(w)) {
            // Option buttons named optEinsatzbereich_N change their text only when N has a prefix;
            // the others keep the text they had.
            if (w->objectName().startsWith(QLatin1String("optEinsatzbereich_"))) {
                const QString prefix = einsatzbereichPrefix(w->objectName().section(QLatin1Char('_'), 1).toInt());
                if (!prefix.isEmpty())
                    option->setText(prefix + text);
            } else {
                option->setText(text);
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            group->setTitle(text);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setText(text);
        }
    }
    QString plainTip;
    if (toolTip > 0) {
        const QString text = controltexts::GetText(toolTip);
        // A label gets the text as its Qt tooltip. A ParamControlBase keeps the text only in
        // plainTip for the branches below.
        if (takesPlainToolTip(w)) {
            plainTip = text;
            if (!qobject_cast<pelmora::ParamControlBase*>(w))
                w->setToolTip(text);
        } else {
            // The delayed tooltip object shows the text, and the widget's own Qt tooltip is
            // cleared so it does not appear as well.
            m_obToolTip->AddTool(w, text, 0);
            w->setToolTip(QString());
        }
    }
    // Embedded controls build their own tooltips from the text.
    if (caption > 0 || toolTip > 0) {
        // plainTip stays empty when only a caption number is set, and such a control is then given
        // an empty tooltip text.
        if (auto* c = qobject_cast<KyrStepControl*>(w)) {
            c->Set_ToolTipText(plainTip);
            c->Initialize_Tooltip(window());
        } else if (auto* c = qobject_cast<IxoSliderControl*>(w)) {
            c->Set_ToolTipText(plainTip);
            c->Initialize_Tooltip(window());
        } else if (auto* c = qobject_cast<KyrI2tControl*>(w)) {
            c->Set_ToolTipText(plainTip);
            c->Initialize_Tooltip(window());
        } else if (auto* c = qobject_cast<KyrStromControl*>(w)) {
            c->Set_ToolTipText(plainTip);
            c->Initialize_Tooltip(window());
        }
    }
    // Value rows, current texts and lamp bars keep their numbers themselves.
    if (auto* row = qobject_cast<KyrParamValControl*>(w)) {
        // Maps the position to row r: index 10 gives 2 and index 19 gives 3.
        const int index = int(std::find(m_params->m_ctlParam.begin(), m_params->m_ctlParam.end(), row) - m_params->m_ctlParam.begin());  // 0..6, 8..14, 16..22
        const int r = index < 8 ? index : (index >= 16 ? index - 16 : index - 8);
        const int16_t id1 = row->Get_ToolTipID(TooltipParamVal);
        const int16_t id2 = row->Get_ToolTipID(TooltipParamAbsVal);
        // Uses the same rule as Set_CtlToolTipTexts: a second number below 1 gives a single text;
        // otherwise the first text is followed by the row's Depends and the second number supplies
        // the absolute-value text.
        if (id2 < 1)
            row->Set_ToolTipText(controltexts::GetText(id1), QString());
        else
            row->Set_ToolTipText(controltexts::GetText(id1) + QStringLiteral(" ") + m_params->m_ParamDesc[r].Depends,
                                 controltexts::GetText(id2));
        row->Initialize_Tooltip(window());
    } else if (auto* current = qobject_cast<KyrStromValControl*>(w)) {
        // Current value controls keep their two numbers as IDs 1 and 2.
        current->Set_ToolTipText(controltexts::GetText(current->Get_ToolTipID(1)),
                                 controltexts::GetText(current->Get_ToolTipID(2)));
        current->Initialize_Tooltip(window());
    } else if (auto* bar = qobject_cast<LEDBar4Control*>(w)) {
        // The lamp bars already hold their numbers from initLampBars and only build the tooltip.
        bar->Initialize_Tooltip(window());
    }
}

// Replaces any earlier tooltip object, creates it on the window and sets its delays. Every
// descendant widget then passes through applyTexts; current remembers the widget in progress so
// that an error can name it.
void Marvent::LoadTooltipDeluxeControls()
{
    pageRoutine("LoadTooltipDeluxeControls");
    m_obToolTip = std::make_unique<pelmora::ToolTipClass>();
    QWidget* current = nullptr;
    try {
        m_obToolTip->Create(window(), -1, -1);
        m_obToolTip->SetInitialDelay(pelmora::ToolTipClass::kWakeUpDelayMs);
        m_obToolTip->SetAutoPopDelay(pelmora::ToolTipClass::kVisibleMs);
        m_obToolTip->SetReshowDelay(pelmora::ToolTipClass::kReshowDelayMs);
        const QList<QWidget*> controls = findChildren<QWidget*>();
        for (QWidget* w : controls) {
            current = w;
            applyTexts(w);
        }
        // Set only when every control got through without a VbError.
        m_bTagsPacked = true;
        m_ixoLsParam->layoutLegends();
    } catch (const vb::VbError& e) {
        // A VbError stops the pass, and the remaining controls keep their old texts. The box names
        // the failing control's class, its two numbers and its object name. Other exception types
        // are not caught here.
        QString text = vb::errorText(e.number(), e.description(), 0);
        if (current) {
            text += QStringLiteral(" Control-Typ: ") + QString::fromLatin1(current->metaObject()->className()) +
                    QStringLiteral(", Tag: ") + current->property(kCaptionId).toString() + QLatin1Char('/') +
                    current->property(kToolTipId).toString() + QStringLiteral(", Name: ") + current->objectName();
        }
        MsgBox(text, vb::vbOKOnly, QStringLiteral("LoadTooltipDeluxeControls"));
    }
}

// Refreshes language texts that the properties do not cover: the phase texts, the Tr scale labels
// and the Tr value rows.
void Marvent::UpdateLanguageTexts()
{
    pageRoutine("UpdateLanguageTexts");
    if (!m_obDataLayer)
        return;
    guarded(QStringLiteral("UpdateLanguageTexts"), [&] {
        m_liveData->UpdatePhaseLanguageTexts();
        const DeviceDataType d = m_obDataLayer->DeviceData();
        // Scale labels are rebuilt only when an assembly name and a defined device type are known.
        if (!d.strBaugruppe.isEmpty() && d.iGeraetetyp != Geraetetype_undef) {
            IDeviceLookup& db = kyrInfo();
            const QString tr = QStringLiteral("Tr");
            // Database bounds arrive as text and are converted with Val and then CInt. Example: lo
            // 0 and hi 3 label the four positions 0 to 3; with lo above hi no label is set.
            const int lo = vb::CInt(vb::Val(db.GetMin(d.strBaugruppe, tr)));
            const int hi = vb::CInt(vb::Val(db.GetMax(d.strBaugruppe, tr)));
            for (int j = lo; j <= hi; ++j) {
                QString label = db.GetValue(d.strBaugruppe, tr, QString::number(j));
                // The database marker "o.Bi." is replaced by text 112, the same text the rows show
                // for a Tr of 0.
                if (label == QLatin1String("o.Bi."))
                    label = controltexts::GetText(112);
                m_paramPage->m_ctlKyrParam[6]->Set_ScaleLabels(qint16(j), label);
            }
        }
        // Rewrites live-data row 6 and trip-curve row 22 so the off text follows the language;
        // diagnosis row 14 is not touched here.
        if (m_params->Is_ParamVisible(QStringLiteral("Tr"))) {
            const int16_t value = m_obDataLayer->AktParamVal().Tr;
            const QString text = value != 0 ? QString::number(value) : controltexts::GetText(112);
            m_params->m_ctlParam[6]->Set_Value(text, QString());
            m_params->m_ctlParam[22]->Set_Value(text, QString());
        }
    });
}
