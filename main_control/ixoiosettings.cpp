/*
 * Builds and runs the Ixo input and output wiring panel: a frame holding, for each row, an input
 * text box, a condition list with a fieldbus check box in the same place, and an output text box,
 * with lines painted from each input to the bus and from the bus or the list to each output. The
 * motor function, the acknowledge input, the auxiliary contacts and remote actuation put fixed
 * texts into certain boxes, which then turn read-only and grey; free boxes keep the user's text,
 * which is saved to and restored from the data layer's project texts. Create_cmbAusgang fills
 * every list from the device database's "Out" table for a firmware version. updateOutput then
 * decides for each row whether the list, the bus box or neither shows, and where that row's output
 * line starts. m_bNoClick keeps the control's own selections from running the click rule.
 */
#include "main_control/ixoiosettings.h"

#include "interfaces/devicelookup.h"
#include "interfaces/ixodatalayer.h"
#include "interfaces/ixoprojectdata.h"
#include "ixo/ixorowmaps.h"
#include "ixo/ixoversion.h"
#include "main_control/controltexts.h"
#include "main_control/main_controllog.h"
#include "param_controls/tooltipclass.h"
#include "platform/messageservice.h"
#include "platform/twips.h"
#include "platform/twipsrect.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionComboBox>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <functional>

namespace {

// All sizes and positions here are in twips; twips::toPixels and twips::rect convert them when
// widgets are placed and lines are drawn.
constexpr int kWidth = 7095;
constexpr int kHeight = 4200;
constexpr int kBoxWidth = 1830;
constexpr int kBoxHeight = 285;
constexpr int kInputX = 75;
constexpr int kInputLineEnd = 1905;
constexpr int kOutputX = 5250;
constexpr int kBusLine1 = 2280;
constexpr int kBusLine5 = 2400;
constexpr int kBusTop = 855;
constexpr int kBusBottom = 3960;
constexpr int kListX = 2520;
constexpr int kListWidth = 2250;
// The most characters an input or output box keeps; longer typed or pasted text is cut back to
// this length.
constexpr int kMaxChars = 50;
// Tooltip texts of the condition lists and the fieldbus boxes: number + output.
constexpr int kListTip = 452;
// Row i's list shows tooltip text kListTip + i and its bus box kBusTip + i, so row 2 gets texts
// 454 and 466.
constexpr int kBusTip = 464;

// Row 0 lies at the bottom, each further row 480 twips higher.
constexpr int rowTop(int i)
{
    // Example: row 0 starts at 3600 twips and row 5 at 3600 - 2400 = 1200.
    return 3600 - 480 * i;
}

constexpr int lineY(int i)
{
    // The middle of a box of standard height, e.g. 3600 + 142 = 3742 for row 0. An enlarged box
    // moves its top up by 100 and grows by 200, so its middle stays on this line.
    return rowTop(i) + kBoxHeight / 2;
}

// Runs fn; a run-time error shows the standard error box titled with the procedure's name.
void guarded(const char* procedure, const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        const vb::ErrorReport report = vb::errorReport(e);
        MessageService::instance().showError(QString::fromLatin1(procedure), report.number, report.description);
    }
}

// Runs fn; a failure is only logged.
void quiet(const char* procedure, const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        qCWarning(lcMainControl) << procedure << e.what();
    }
}

// The frame draws the fieldbus and the wiring lines under its children.
class WiringFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;
    // Set by build; while it is empty, only the group box itself is painted.
    std::function<void(QPainter&)> drawLines;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QGroupBox::paintEvent(event);
        if (!drawLines)
            return;
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1));
        drawLines(p);
    }
};

} // namespace

IxoIOSettings::IxoIOSettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Ixo_IOSettings"));
    // The widgets must exist before the rows are cleared, because setInput and setOutput resize
    // and recolour the boxes.
    build();
    for (int i = 0; i < Rows; ++i) {
        setInput(i, QString(), false);
        setOutput(i, QString(), false);
        m_lineStart[i] = LineFromList;
    }
}

IxoIOSettings::~IxoIOSettings()
{
    // A failure is only logged, because an exception leaving a destructor would end the program.
    if (m_toolTip)
        quiet("Terminate", [&] { m_toolTip->Destroy(); });
}

void IxoIOSettings::build()
{
    resize(twips::toPixels(kWidth), twips::toPixels(kHeight));
    auto* frame = new WiringFrame(this);
    frame->setObjectName(QStringLiteral("frInputOutput"));
    frame->setGeometry(twips::rect(0, 0, kWidth, kHeight));
    // The lambda reads m_lineStart each time it paints, so the update() in updateOutput is enough
    // to move a row's output line.
    frame->drawLines = [this](QPainter& p) {
        const auto px = [](int tw) { return twips::toPixels(tw); };
        // Two vertical bus lines run from kBusTop to kBusBottom. Each input line runs from the
        // input boxes to the first bus line, and each output line runs from its row's start point
        // to the output boxes.
        p.drawLine(px(kBusLine1), px(kBusTop), px(kBusLine1), px(kBusBottom));
        p.drawLine(px(kBusLine5), px(kBusTop), px(kBusLine5), px(kBusBottom));
        for (int i = 0; i < Rows; ++i) {
            p.drawLine(px(kInputLineEnd), px(lineY(i)), px(kBusLine1), px(lineY(i)));
            p.drawLine(px(m_lineStart[i]), px(lineY(i)), px(kOutputX), px(lineY(i)));
        }
    };
    m_frInputOutput = frame;

    auto label = [&](const QString& name, const QRect& r, const QString& text, Qt::Alignment align) {
        auto* l = new QLabel(frame);
        l->setTextFormat(Qt::PlainText);
        l->setObjectName(name);
        l->setGeometry(r);
        l->setText(text);
        l->setAlignment(align);
        return l;
    };
    // These labels start empty; setCaption fills the four of them from texts 140 to 143.
    m_columnLabels[0] = label(QStringLiteral("lblBus"), twips::rect(1080, 540, 1180, 255), QString(),
                              Qt::AlignRight | Qt::AlignVCenter);
    m_columnLabels[1] = label(QStringLiteral("lblModul"), twips::rect(2460, 540, 1500, 255), QString(),
                              Qt::AlignLeft | Qt::AlignVCenter);
    m_columnLabels[2] = label(QStringLiteral("lblInputs"), twips::rect(kInputX, 855, kBoxWidth, 255), QString(),
                              Qt::AlignLeft | Qt::AlignVCenter);
    m_columnLabels[3] = label(QStringLiteral("lblOutputs"), twips::rect(kOutputX, 855, kBoxWidth, 255), QString(),
                              Qt::AlignLeft | Qt::AlignVCenter);
    label(QStringLiteral("lblIxo"), twips::rect(2460, kBusBottom - 45, 600, 240), QStringLiteral("Ixo"),
          Qt::AlignLeft | Qt::AlignVCenter);

    QFont listFont(QStringLiteral("Times New Roman"));
    listFont.setPointSize(9);
    // Kept as the base font: fitListFont starts from it on every refill, so a list shrunk for one
    // language's long texts grows back when shorter texts are loaded.
    m_listFont = listFont;
    for (int i = 0; i < Rows; ++i) {
        auto makeBox = [&](const QString& name) {
            auto* box = new QPlainTextEdit(frame);
            box->setObjectName(name);
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            box->setTabChangesFocus(true);
            box->document()->setDocumentMargin(1);
            connect(box, &QPlainTextEdit::textChanged, box, [box] {
                const QString t = box->toPlainText();
                // The length is counted in QString characters, so 50 is the limit whatever the
                // text's width.
                if (t.size() <= kMaxChars)
                    return;
                // Cutting the text back raises the change once more.
                const QSignalBlocker block(box);
                box->setPlainText(t.left(kMaxChars));
                // The cursor goes to the end so that typing carries on after the cut text.
                box->moveCursor(QTextCursor::End);
            });
            return box;
        };
        m_txtInputs[i] = makeBox(QStringLiteral("txtInputs_%1").arg(i));
        m_txtOutputs[i] = makeBox(QStringLiteral("txtOutputs_%1").arg(i));
        // Every box starts one line high; Set_TextAttribute changes this geometry when fixed text
        // needs two lines.
        m_inBox[i] = {rowTop(i), kBoxHeight, false};
        m_outBox[i] = {rowTop(i), kBoxHeight, false};
        placeBox(m_txtInputs[i], m_inBox[i], kInputX);
        placeBox(m_txtOutputs[i], m_outBox[i], kOutputX);

        label(QStringLiteral("lblInp_%1").arg(i), twips::rect(1935, rowTop(i) - 90, 330, 210), QStringLiteral("I%1").arg(i),
              Qt::AlignLeft | Qt::AlignVCenter);
        label(QStringLiteral("lblOut_%1").arg(i), twips::rect(4860, rowTop(i) - 90, 360, 210), QStringLiteral("Q%1").arg(i),
              Qt::AlignLeft | Qt::AlignVCenter);

        auto* list = new QComboBox(frame);
        list->setObjectName(QStringLiteral("cmbAusgang_%1").arg(i));
        // The list sits 15 twips above its row's boxes and is 315 twips high.
        list->setGeometry(twips::rect(kListX, rowTop(i) - 15, kListWidth, 315));
        list->setFont(listFont);
        list->setEditable(false);
        // Every index change goes through cmbAusgang_Click, which ignores changes made while
        // m_bNoClick is set.
        connect(list, &QComboBox::currentIndexChanged, this, [this, i](int) { cmbAusgang_Click(i); });
        m_cmbAusgang[i] = list;

        auto* bus = new QCheckBox(frame);
        bus->setObjectName(QStringLiteral("chkBus_%1").arg(i));
        // The bus box shares its place with the list and starts hidden; updateOutput shows at most
        // one of the two.
        bus->setGeometry(twips::rect(kListX, rowTop(i), 270, 270));
        bus->setVisible(false);
        connect(bus, &QCheckBox::toggled, this, [this, i](bool) { chkBus_Click(i); });
        m_chkBus[i] = bus;
    }
}

void IxoIOSettings::placeBox(QPlainTextEdit* box, const BoxGeometry& g, int x)
{
    box->setGeometry(twips::rect(x, g.top, kBoxWidth, g.height));
}

int IxoIOSettings::textWidthTwips(const QString& text) const
{
    // The width is measured with input box 0's font for every box, inputs and outputs alike.
    return twips::fromPixels(QFontMetrics(m_txtInputs[0]->font()).horizontalAdvance(text));
}

void IxoIOSettings::Set_TextAttribute(bool output, int i, const QString& text)
{
    // Non-empty text makes the box read-only on the button colour; empty text clears the box,
    // makes it editable and turns it white.
    guarded("Set_TextAttribute", [&] {
        QPlainTextEdit* box = output ? m_txtOutputs[i] : m_txtInputs[i];
        BoxGeometry& g = output ? m_outBox[i] : m_inBox[i];
        const int x = output ? kOutputX : kInputX;
        QPalette pal = box->palette();
        if (!text.isEmpty()) {
            box->setPlainText(text);
            const int width = textWidthTwips(text);
            // Text wider than OneLineWidth grows the box to two lines, e.g. from 285 to 485 twips
            // high with its top 100 twips higher. The enlarged flag keeps it from growing twice
            // and makes sure it shrinks only once.
            if (!g.enlarged && width > OneLineWidth) {
                g.top -= 100;
                g.height += 200;
                g.enlarged = true;
            } else if (width <= OneLineWidth && g.enlarged) {
                g.top += 100;
                g.height -= 200;
                g.enlarged = false;
            }
            pal.setColor(QPalette::Base, palette().color(QPalette::Button));
            box->setReadOnly(true);
        } else {
            pal.setColor(QPalette::Base, Qt::white);
            box->setReadOnly(false);
            box->clear();
            if (g.enlarged) {
                g.top += 100;
                g.height -= 200;
                g.enlarged = false;
            }
        }
        box->setPalette(pal);
        // The geometry is applied on every call, since either branch may have changed it.
        placeBox(box, g, x);
    });
}

void IxoIOSettings::setInput(int i, const QString& text, bool fixed)
{
    Set_TextAttribute(false, i, text);
    // The fixed flag marks a box whose text is set by the control itself: Update_InputsOutputs
    // leaves such boxes alone, and the tooltips describe them differently.
    m_inputFixed[i] = fixed;
}

void IxoIOSettings::setOutput(int i, const QString& text, bool fixed)
{
    Set_TextAttribute(true, i, text);
    m_outputFixed[i] = fixed;
}

void IxoIOSettings::Update_Data(int iMotorFunction, bool bSwitch)
{
    guarded("Update_Data", [&] {
        // Kept for the tooltips and for listAllowed, which ask which conditions this motor
        // function enables.
        m_iMotorFunction = iMotorFunction;
        for (int i = 0; i < 4; ++i) {
            // The previous function's fixed texts in rows 0 to 3 are cleared first. Input 0 is
            // skipped because it belongs to the acknowledge input (Set_Receipt).
            if (m_inputFixed[i] && i > 0)
                setInput(i, QString(), false);
            if (m_outputFixed[i])
                setOutput(i, QString(), false);
        }
        const auto text = [](int n) { return controltexts::GetText(n); };
        // Functions 100 and 102, and likewise 101 and 103, fix the same inputs, with bSwitch
        // choosing the variant. Any other code fixes no inputs or outputs in rows 0 to 3.
        switch (iMotorFunction) {
        case 100:
        case 102:
            if (bSwitch) {
                setInput(1, text(521), true);
            } else {
                setInput(1, text(524), true);
                setInput(2, text(525), true);
            }
            break;
        case 101:
        case 103:
            if (bSwitch) {
                setInput(1, text(522), true);
                setInput(3, text(523), true);
            } else {
                setInput(1, text(526), true);
                setInput(2, text(525), true);
                setInput(3, text(527), true);
            }
            break;
        default:
            break;
        }
        switch (iMotorFunction) {
        case 100:
            setOutput(0, text(528), true);
            break;
        case 101:
            setOutput(0, text(529), true);
            setOutput(1, text(530), true);
            break;
        case 102:
            setOutput(0, text(528), true);
            setOutput(2, text(531), true);
            setOutput(3, text(532), true);
            break;
        case 103:
            setOutput(0, text(529), true);
            setOutput(1, text(530), true);
            setOutput(2, text(531), true);
            setOutput(3, text(532), true);
            break;
        default:
            break;
        }
        // Rows 4 and 5 are written again from the stored flags, since their texts sit outside the
        // function switch.
        Set_AuxiliaryContacts(m_bAuxiliaryContacts);
        Set_RemoteActuation();
        // Tooltips exist once the host has named their window.
        if (m_toolTipWindow)
            Initialize_Tooltip(m_toolTipWindow);
        // Only rows 0 to 3 are refreshed here; Set_RemoteActuation has already refreshed rows 4
        // and 5.
        SetVisibleStatecmbAusgang(0, 3);
    });
}

QString IxoIOSettings::Caption() const
{
    return m_frInputOutput->title();
}

void IxoIOSettings::setCaption(const QString& caption)
{
    m_frInputOutput->setTitle(caption);
    // The column labels are read again on every caption change, so a language switch relabels them
    // along with the frame.
    for (int k = 0; k < 4; ++k)
        m_columnLabels[k]->setText(controltexts::GetText(140 + k));
}

void IxoIOSettings::Set_RemoteActuation()
{
    // Remote actuation takes outputs 4 and 5; listAllowed also hides their lists while it is set.
    if (m_bRemoteActuation) {
        setOutput(4, controltexts::GetText(170), true);
        setOutput(5, controltexts::GetText(169), true);
    } else {
        setOutput(4, QString(), false);
        setOutput(5, QString(), false);
    }
    SetVisibleStatecmbAusgang(4, 5);
}

void IxoIOSettings::Set_Receipt(bool bReceipt)
{
    m_bReceipt = bReceipt;
    // The acknowledge input owns input 0; Update_Data never clears this box.
    if (bReceipt)
        setInput(0, controltexts::GetText(536), true);
    else
        setInput(0, QString(), false);
}

void IxoIOSettings::Set_AuxiliaryContacts(bool bSet)
{
    quiet("Set_AuxiliaryContacts", [&] {
        m_bAuxiliaryContacts = bSet;
        if (bSet) {
            setInput(4, controltexts::GetText(538), true);
            setInput(5, controltexts::GetText(539), true);
        } else {
            setInput(4, QString(), false);
            setInput(5, QString(), false);
        }
    });
}

void IxoIOSettings::Set_ToolTipText(const QString& strTTT)
{
    // A non-empty text is kept for the frame entry that Initialize_Tooltip registers with the
    // tooltip class; the frame's own tooltip is set from the text given.
    if (!strTTT.isEmpty())
        m_strFrameToolTip = strTTT;
    m_frInputOutput->setToolTip(pelmora::plainToolTip(strTTT));
}

void IxoIOSettings::Initialize_Tooltip(QWidget* mhWnd)
{
    guarded("Initialize_Tooltip", [&] {
        m_toolTipWindow = mhWnd;
        // Each call builds a fresh tooltip object for the window and destroys the previous one
        // first.
        if (m_toolTip)
            m_toolTip->Destroy();
        m_toolTip = std::make_unique<pelmora::ToolTipClass>();
        m_toolTip->Create(mhWnd, -1, -1);
        m_toolTip->AddTool(m_frInputOutput, m_strFrameToolTip, 0);
        const QString free = controltexts::GetText(542);
        const QString motor = controltexts::GetResText2(QStringLiteral("Motorstarter"), m_iMotorFunction);
        for (int i = 0; i < Rows; ++i) {
            QString in;
            // Inputs 4 and up always show text 540; input 0 shows text 473 when the acknowledge
            // input is on; a fixed input names the motor function.
            if (i >= 4)
                in = controltexts::GetText(540);
            else if (i == 0)
                in = m_bReceipt ? controltexts::GetText(473) : free;
            else
                in = m_inputFixed[i] ? controltexts::GetText(543) + QLatin1Char(' ') + motor : free;
            m_toolTip->AddTool(m_txtInputs[i], in, 0);
            QString out = free;
            if (m_outputFixed[i])
                out = i < 4 ? controltexts::GetText(544) + QLatin1Char(' ') + motor : controltexts::GetText(545);
            m_toolTip->AddTool(m_txtOutputs[i], out, 0);
            m_toolTip->AddTool(m_cmbAusgang[i], controltexts::GetText(kListTip + i), 0);
            m_toolTip->AddTool(m_chkBus[i], controltexts::GetText(kBusTip + i), 0);
        }
        Set_ToolTipText(QString());
    });
}

bool IxoIOSettings::listAllowed(int i) const
{
    // Rows 4 and up offer a list only without remote actuation. Rows 0 to 3 offer one where the
    // motor function enables that condition, or always while no data layer is bound.
    if (i >= 4)
        return !m_bRemoteActuation;
    return !m_dataLayer || ixo::IsAusgangsbedingungEnabled(m_iMotorFunction, i);
}

void IxoIOSettings::setBusValue(int i, bool on)
{
    // Writing the value runs the box's click rule, as a click would.
    if (m_chkBus[i]->isChecked() != on)
        m_chkBus[i]->setChecked(on);
}

void IxoIOSettings::updateOutput(int i)
{
    QComboBox* list = m_cmbAusgang[i];
    QCheckBox* bus = m_chkBus[i];
    if (listAllowed(i)) {
        // A row whose chosen entry reads "Bus" shows the checked bus box in place of the list, and
        // its output line starts from the bus.
        const bool onBus = list->currentIndex() >= 0 && list->currentText() == QLatin1String("Bus");
        if (!onBus) {
            list->setVisible(true);
            bus->setVisible(false);
            setBusValue(i, false);
            m_lineStart[i] = LineFromList;
        } else {
            list->setVisible(false);
            bus->setVisible(true);
            setBusValue(i, true);
            m_lineStart[i] = LineFromBus;
        }
    } else {
        list->setVisible(false);
        bus->setVisible(false);
        setBusValue(i, true);
        // A reserved row shows neither widget, and its line starts from the reserved position.
        m_lineStart[i] = LineReserved;
    }
    // Repaints the frame so the row's wiring line follows the new start point.
    m_frInputOutput->update();
}

void IxoIOSettings::SetVisibleStatecmbAusgang(int a, int b)
{
    guarded("SetVisibleStatecmbAusgang", [&] {
        for (int i = a; i <= b; ++i)
            updateOutput(i);
    });
}

void IxoIOSettings::selectQuietly(int i, int position)
{
    // The selection is the control's own, not a user's choice.
    const QScopedValueRollback noClick(m_bNoClick, true);
    m_cmbAusgang[i]->setCurrentIndex(position);
}

void IxoIOSettings::cmbAusgang_Click(int i)
{
    if (m_bNoClick)
        return;
    quiet("cmbAusgang_Click", [&] { updateOutput(i); });
}

void IxoIOSettings::chkBus_Click(int i)
{
    // Unchecking the bus box while the list is hidden means the list still shows "Bus". Position 0
    // is selected quietly so that updateOutput finds a non-bus entry and brings the list back;
    // without this, the box would at once be checked again.
    if (m_cmbAusgang[i]->isHidden() && !m_chkBus[i]->isChecked())
        selectQuietly(i, 0);
    SetVisibleStatecmbAusgang(i, i);
}

void IxoIOSettings::Create_cmbAusgang(const QString&, int FWVersion)
{
    if (!m_dataLayer)
        return;
    guarded("Create_cmbAusgang", [&] {
        IDeviceLookup* db = m_dataLayer->obKyrInfo();
        if (!db)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        const QString fw = ixo::FWByteToFormatedString(uint8_t(FWVersion));
        const QString out = QStringLiteral("Out");
        // The "Out" table's first and last positions shown for this firmware; each position is
        // turned into a global index to look up its text.
        const int start = db->TransIxoGetStart(out, fw);
        const int end = db->TransIxoGetEndDisplay(out, fw);
        QStringList entries;
        // A version without an "Out" table has no rows to offer.
        if (start >= 0 && end >= start) {
            for (int j = start; j <= end; ++j) {
                const QString t = controltexts::GetResText2(QStringLiteral("QAssignment"), db->TransIxoIdxGlobal(out, fw, j));
                // Global indices without a QAssignment text add no entry.
                if (!t.isEmpty())
                    entries << t;
            }
        }
        for (int i = 0; i < Rows; ++i) {
            // Refilling is no user's choice.
            const QScopedValueRollback noClick(m_bNoClick, true);
            QComboBox* list = m_cmbAusgang[i];
            list->clear();
            list->addItems(entries);
            fitListFont(list);
            // The default condition sits at position 15; a shorter list takes its last entry.
            if (list->count() > 0)
                list->setCurrentIndex(std::min(15, list->count() - 1));
        }
        // The selections above made no clicks, so every row's visible state is worked out here at
        // once.
        SetVisibleStatecmbAusgang(0, Rows - 1);
    });
}

void IxoIOSettings::fitListFont(QComboBox* list)
{
    // The list keeps its place between the inputs and the outputs; where its longest condition
    // (in the language and font at hand) would be cut, the list's font steps down until it fits,
    // to no less than 7 points.
    QFont font = m_listFont;
    auto editRoom = [&] {
        QStyleOptionComboBox opt;
        opt.initFrom(list);
        opt.editable = list->isEditable();
        opt.frame = list->hasFrame();
        // The 2 pixels spare keep the text from touching the edit field's edge.
        return list->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list).width() - 2;
    };
    auto widest = [&](const QFont& f) {
        const QFontMetrics fm(f);
        int w = 0;
        for (int i = 0; i < list->count(); ++i)
            w = std::max(w, fm.horizontalAdvance(list->itemText(i)));
        return w;
    };
    const int room = editRoom();
    // Steps of half a point, e.g. 9 → 8.5 → 8 → 7.5 → 7, after which the loop stops even if the
    // text still does not fit.
    while (widest(font) > room && font.pointSizeF() > 7.0)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    list->setFont(font);
}

int IxoIOSettings::Ausgangsbedingung(int i) const
{
    // The list position, or -1 with no selection; the download turns it into a global index
    // through the device database.
    return m_cmbAusgang[i]->currentIndex();
}

void IxoIOSettings::setAusgangsbedingung(int i, int v)
{
    // A position outside the list leaves the current selection as it is.
    if (v < 0 || v > m_cmbAusgang[i]->count() - 1)
        return;
    selectQuietly(i, v);
    SetVisibleStatecmbAusgang(i, i);
}

void IxoIOSettings::Save_InputsOutputs()
{
    // A data layer without project texts saves nothing; the call only logs a warning.
    auto* texts = dynamic_cast<IIxoProjectData*>(m_dataLayer.data());
    if (!texts) {
        qCWarning(lcMainControl) << "Save_InputsOutputs: the Ixo data layer keeps no input and output texts";
        return;
    }
    for (int i = 0; i < Rows; ++i) {
        texts->setIxoInputs(i, m_txtInputs[i]->toPlainText());
        texts->setIxoOutputs(i, m_txtOutputs[i]->toPlainText());
    }
}

void IxoIOSettings::Update_InputsOutputs()
{
    auto* texts = dynamic_cast<IIxoProjectData*>(m_dataLayer.data());
    if (!texts) {
        qCWarning(lcMainControl) << "Update_InputsOutputs: the Ixo data layer keeps no input and output texts";
        return;
    }
    for (int i = 0; i < Rows; ++i) {
        // Boxes that hold control-set texts keep them; only free boxes take the stored texts.
        if (!m_inputFixed[i])
            m_txtInputs[i]->setPlainText(texts->IxoInputs(i));
        if (!m_outputFixed[i])
            m_txtOutputs[i]->setPlainText(texts->IxoOutputs(i));
    }
}

void IxoIOSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each output shows the state its condition and its reservations give; a condition chosen
    // before (the fieldbus included) is kept.
    SetVisibleStatecmbAusgang(0, Rows - 1);
}
