// The value rows of a page that shows breaker settings and their read-only I2t box.

#include "main_control/valuerows.h"

#include "breaker_data/breakerrecords.h"
#include "breaker_data/breakersettings.h"
#include "interfaces/devicelookup.h"
#include "main_control/controltexts.h"
#include "main_control/main_controllog.h"
#include "main_control/pageformat.h"
#include "main_control/paramdescriptors.h"
#include "main_control/paramtypes.h"
#include "platform/vb.h"
#include "param_controls/kyrparamvalcontrol.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <algorithm>

// Builds one set of value rows as child widgets of a parent, then labels, tooltips and fills them
// from the descriptor table and the breaker settings. The constructor places every row in a
// stacked column on the parent, and fillSettingsFrame later moves them into a monitoring page's
// settings frame. Each row carries its descriptor row as a dynamic property, so descriptorRowOf
// can map a widget of any set back to its row, while rowOf only searches this set. Object names
// are numbered per set from firstName, so the sets never share a name.
static_assert(rowIndex(ParamRow::I2t) == pages::ParamRows, "I2t follows the descriptor rows");
static_assert(ParamDescriptors::Rows == pages::ParamRows, "a value row per descriptor row");

namespace {
// The dynamic property of a value row that holds its descriptor row.
constexpr char kDescriptorRowProperty[] = "descriptorRow";
} // namespace

// Naming example: for Set Record, firstName is kNamesPerSet, so the rows are
// ctlParam_<kNamesPerSet + rowIndex(r)> and the I2t frame is frParam_<2 * kNamesPerSet - 1>.
ValueRows::ValueRows(QWidget* parent, Set set, bool withI2tHeader) : m_set(set)
{
    const int firstIndex = firstName(set);
    for (ParamRow r : kSettingRows) {
        auto* row = new KyrParamValControl(parent);
        row->setObjectName(QStringLiteral("ctlParam_%1").arg(firstIndex + rowIndex(r)));
        row->setProperty(kDescriptorRowProperty, rowIndex(r));
        // Rows are stacked 2 pixels apart under y 250 in descriptor order; fillSettingsFrame
        // replaces these positions on monitoring pages.
        row->move(12, 250 + rowIndex(r) * (row->height() + 2));
        m_rows[r] = row;
    }
    m_i2tFrame = new QFrame(parent);
    m_i2tFrame->setObjectName(QStringLiteral("frParam_%1").arg(firstIndex + pages::ParamRows));
    m_i2tFrame->setGeometry(210, 250, 90, 24);
    m_i2tBox = new QCheckBox(m_i2tFrame);
    // The box and header names use the bare set number, not firstName.
    m_i2tBox->setObjectName(QStringLiteral("lblI2TVal_%1").arg(int(set)));
    m_i2tBox->setText(QStringLiteral("I\u00b2t"));
    m_i2tBox->setEnabled(false);
    m_i2tBox->move(4, 2);
    if (withI2tHeader) {
        m_i2tHeader = new QLabel(parent);
        m_i2tHeader->setTextFormat(Qt::PlainText);
        m_i2tHeader->setObjectName(QStringLiteral("lblParameterI2t_%1").arg(int(set)));
        m_i2tHeader->setGeometry(210, 230, 90, 18);
        controltexts::bindTexts(m_i2tHeader, 39, 0);
    }
    controltexts::bindTexts(m_i2tFrame, 0, 402);
}

std::optional<ParamRow> ValueRows::rowOf(const KyrParamValControl* row) const
{
    for (ParamRow r : kSettingRows)
        if (m_rows[r] == row)
            return r;
    return std::nullopt;
}

std::optional<ParamRow> ValueRows::descriptorRowOf(const QWidget* row)
{
    // A null widget, or one without the property (any widget this class did not make), gives an
    // invalid variant and so no row; settingRowAt also rejects an index outside the setting rows.
    const QVariant r = row ? row->property(kDescriptorRowProperty) : QVariant();
    return r.isValid() ? settingRowAt(r.toInt()) : std::nullopt;
}

void ValueRows::setLabels(ParamRow r, const ParamDescriptors& table)
{
    // A row outside the setting rows is skipped silently here, whereas setRowToolTips raises error
    // 9 for the same case.
    if (!settingRowAt(rowIndex(r)))
        return;
    const ParamDescType& desc = table.paramDesc(r);
    // A current row shows its reference name where a time row shows its unit.
    m_rows[r]->Set_Labels(desc.Symbol, isCurrentRow(r) ? desc.dependsName() : desc.Unit);
}

void ValueRows::setToolTips(ParamRow r, const QString& text1, const QString& text2, QWidget* window)
{
    m_rows[r]->Set_ToolTipText(text1, text2);
    m_rows[r]->Initialize_Tooltip(window);
}

void ValueRows::setRowToolTips(ParamRow r, const ParamDescriptors& table, QWidget* window)
{
    if (!settingRowAt(rowIndex(r)))
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    const ParamDescType& desc = table.paramDesc(r);
    const int16_t id1 = m_rows[r]->Get_ToolTipID(TooltipParamVal);
    const int16_t id2 = m_rows[r]->Get_ToolTipID(TooltipParamAbsVal);
    // A second tooltip number of zero or less means the row has no absolute-value tooltip, so only
    // the first text is set and it does not name the reference.
    if (id2 <= 0)
        setToolTips(r, controltexts::GetText(id1), QString(), window);
    else
        setToolTips(r, controltexts::GetText(id1) + QStringLiteral(" ") + desc.dependsName(), controltexts::GetText(id2), window);
}

void ValueRows::initFromTable(const ParamDescriptors& table)
{
    for (ParamRow r : kSettingRows) {
        const ParamDescType& desc = table.paramDesc(r);
        m_rows[r]->Init_Control(desc.TipIdVal, desc.TipIdAbsVal, isCurrentRow(r));
        setLabels(r, table);
    }
}

void ValueRows::adaptToBreaker(const ParamDescriptors& table, const DeviceDataType& device, QWidget* window)
{
    // With an undefined type the table's adaptation is ignored: every row and the I2t frame are
    // shown, with no relabelling and no new tooltips.
    if (device.iGeraetetyp == Geraetetype_undef) {
        for (ParamRow r : kSettingRows)
            setRowShown(r, true);
        m_i2tFrame->setVisible(true);
        return;
    }
    for (ParamRow r : kSettingRows) {
        const std::optional<bool> shown = table.rowShown(r);
        // No answer from rowShown means the table did not adapt this row, so its visibility,
        // labels and tooltips stay as they were.
        if (!shown)
            continue;
        setRowShown(r, *shown);
        if (*shown) {
            setLabels(r, table);
            setRowToolTips(r, table, window);
        }
    }
    // Likewise, no answer for I2t leaves the frame and its header as they are.
    if (const std::optional<bool> i2t = table.i2tShown())
        setI2tShown(*i2t);
}

void ValueRows::setRowShown(ParamRow r, bool shown)
{
    m_rows[r]->setVisible(shown);
}

void ValueRows::setI2tShown(bool shown)
{
    m_i2tFrame->setVisible(shown);
    if (m_i2tHeader)
        m_i2tHeader->setVisible(shown);
}

void ValueRows::holdI2tBox(const std::function<bool()>& value, int set)
{
    bool checked = false;
    // Only std::exception is caught; the box is then written unchecked.
    try {
        checked = value();
    } catch (const std::exception& e) {
        qCWarning(lcMainControl) << "I2t box" << set << "value not worked out:" << e.what();
        checked = false;
    }
    // Writing only on a change keeps the box's handler from being raised again when the value is
    // already right.
    if (m_i2tBox->isChecked() != checked)
        m_i2tBox->setChecked(checked);
}

void ValueRows::setValuesEnabled(bool enabled)
{
    for (KyrParamValControl* row : m_rows)
        row->setEnabled(enabled);
    m_i2tFrame->setEnabled(enabled);
}

void ValueRows::showSettings(const BreakerSettings& settings)
{
    for (ParamRow r : kSettingRows) {
        const Setting s = settingOfRow(r);
        const SettingFact& fact = settings[s];
        KyrParamValControl* row = m_rows[r];
        // A setting that is not available shows "--" in both the value and the amperes field, with
        // the unit still shown.
        if (!fact.available()) {
            row->Set_Value(QStringLiteral("--"), QStringLiteral("--"));
            row->Show_Unit(true);
        } else if (isCurrentSetting(s)) {
            row->Set_Value(pageformat::settingValueText(fact, s), pageformat::settingAmperesText(fact));
            row->Show_Unit(true);
        } else {
            row->Set_Value(pageformat::settingValueText(fact, s), QString());
            // Tr switched off shows no unit.
            row->Show_Unit(s != Setting::Tr || fact.value != 0);
        }
    }
    // The box is checked only when I2t is both available and on; otherwise it is unchecked.
    const bool on = settings.i2tAvailable() && settings.i2t();
    if (m_i2tBox->isChecked() != on)
        m_i2tBox->setChecked(on);
    // Last-known settings of an ended link grey the rows and the I2t frame; live settings enable
    // them again.
    setValuesEnabled(!settings.lastKnown());
}

void ValueRows::clearValues()
{
    for (KyrParamValControl* row : m_rows) {
        row->Set_Value(QStringLiteral("--"), QStringLiteral("--"));
        row->Show_Unit(true);
    }
}

void ValueRows::fillSettingsFrame(QGroupBox* frame)
{
    const int set = m_set;
    frame->setObjectName(QStringLiteral("frmParameter_%1").arg(set));
    frame->setGeometry(8, 222, 232, 284);
    controltexts::bindTexts(frame, 36, 0);
    // Each heading is a plain-text label 200 pixels wide at x 8, with the caption number bound for
    // translation.
    auto heading = [frame, set](const QString& name, int y, int caption) {
        auto* l = new QLabel(frame);
        l->setTextFormat(Qt::PlainText);
        l->setObjectName(name.arg(set));
        l->setGeometry(8, y, 200, 16);
        controltexts::bindTexts(l, caption, 0);
    };
    heading(QStringLiteral("lblStroeme_%1"), 18, 37);
    heading(QStringLiteral("lblZeiten_%1"), 146, 38);

    auto place = [frame](QWidget* w, int x, int y) {
        w->setParent(frame);
        w->move(x, y);
    };
    const std::array<ParamRow, 4> currentRows{ParamRow::Ir, ParamRow::Ii, ParamRow::Isd, ParamRow::Idn};
    // The rows are 27 pixels apart: the currents at y 36, 63, 90 and 117 under their heading at
    // 18, and the times at y 164, 191 and 218 under theirs at 146.
    for (int i = 0; i < 4; ++i)
        place(m_rows[currentRows[i]], 8, 36 + 27 * i);
    const std::array<ParamRow, 3> timeRows{ParamRow::Tr, ParamRow::Tsd, ParamRow::Tvdn};
    for (int i = 0; i < 3; ++i)
        place(m_rows[timeRows[i]], 8, 164 + 27 * i);
    if (m_i2tHeader) {
        m_i2tHeader->setParent(frame);
        m_i2tHeader->setGeometry(8, 252, 60, 18);
    }
    // The I2t frame sits beside its header at the foot of the frame, at x 70 and y 249 against the
    // header's 252.
    place(m_i2tFrame, 70, 249);
}
