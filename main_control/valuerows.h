#pragma once

// The seven value rows of a page that shows breaker settings (live data, a diagnosis record, the
// trip curve) with the read-only I2t box beside them: each page makes its own set on its own
// frame, one per setting row of the descriptor table.

#include "main_control/pagecontext.h"
#include "main_control/paramtypes.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

class BreakerSettings;
class KyrParamValControl;
class ParamDescriptors;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QWidget;
struct DeviceDataType;

class ValueRows {
public:
    // The sets: live data, diagnosis record, trip curve.
    enum Set : int { LiveData, Record, Curve };
    // Each set names kNamesPerSet controls: its rows ctlParam_<firstName(set) + rowIndex(r)>, then its I2t
    // frame frParam_<firstName(set) + pages::ParamRows>.
    static constexpr int kNamesPerSet = pages::ParamRows + 1;
    static constexpr int firstName(Set set) { return set * kNamesPerSet; }

    // The rows, the I2t frame, its box lblI2TVal_<set> and, with a header, the header
    // lblParameterI2t_<set>.
    ValueRows(QWidget* parent, Set set, bool withI2tHeader);

    KyrParamValControl* row(ParamRow r) const { return m_rows[r]; }
    QFrame* i2tFrame() const { return m_i2tFrame; }
    QCheckBox* i2tBox() const { return m_i2tBox; }
    // The descriptor row `row` shows; none for a control not of this set.
    std::optional<ParamRow> rowOf(const KyrParamValControl* row) const;
    // The descriptor row the value row `row` of any set shows; none for another control.
    static std::optional<ParamRow> descriptorRowOf(const QWidget* row);

    // Symbol and reference (currents) or unit (times) of descriptor row r of `table`.
    void setLabels(ParamRow r, const ParamDescriptors& table);
    void setToolTips(ParamRow r, const QString& text1, const QString& text2, QWidget* window);
    // The tooltips of row r from its tooltip numbers: a current's value tooltip names its
    // reference in `table`, its absolute box has a text of its own. Error 9 for a row outside the
    // table.
    void setRowToolTips(ParamRow r, const ParamDescriptors& table, QWidget* window);
    // Every row's tooltip numbers and labels from the descriptor table's start rows.
    void initFromTable(const ParamDescriptors& table);
    // The rows of the breaker `device`, as the descriptor table was adapted to it: each adapted
    // row shown or hidden, a shown one labelled and given its tooltips, and the I2t frame shown
    // where the type offers I2t. While the type is undefined every row and the I2t frame are shown
    // and keep their labels.
    void adaptToBreaker(const ParamDescriptors& table, const DeviceDataType& device, QWidget* window);
    void setRowShown(ParamRow r, bool shown);
    // The I2t frame and, where there is one, its header.
    void setI2tShown(bool shown);
    // The I2t box is read-only: whatever code writes, it ends with `value()`; a value that cannot
    // be worked out (an exception) leaves it unchecked. Writing the value raises the box's
    // handler again, which then finds it equal and ends.
    void holdI2tBox(const std::function<bool()>& value, int set);
    // The rows and the I2t frame greyed (values of a link that ended) or not.
    void setValuesEnabled(bool enabled);
    // Every row, the I2t box and the greying from the breaker's settings: a setting not available
    // shows "--", amperes whose reference is not available "--"; the settings of a link that
    // ended are greyed.
    void showSettings(const BreakerSettings& settings);
    // Every row "--" with its unit.
    void clearValues();
    // Makes `frame` the settings frame of a monitoring page (live data, diagnosis record), named
    // frmParameter_<set>: the headings lblStroeme_<set> and lblZeiten_<set>, under them the rows in
    // one column (currents Ir, Ii, Isd, Idn from the top, times Tr, Tsd, Tvdn below), the I2t
    // header and box at the foot.
    void fillSettingsFrame(QGroupBox* frame);

private:
    BySettingRow<KyrParamValControl*> m_rows{};
    QFrame* m_i2tFrame = nullptr;
    QCheckBox* m_i2tBox = nullptr;
    QLabel* m_i2tHeader = nullptr;
    Set m_set;
};
