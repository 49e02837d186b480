#pragma once

// The seven value rows of a page that shows breaker settings (live data, a diagnosis record, the
// trip curve) with the read-only I2t box beside them: each page makes its own set on its own
// frame. Row r shows descriptor row r (0 Ii, 1 Isd, 2 Idn, 3 Ir, 4 Tsd, 5 Tvdn, 6 Tr).

#include "main_control/pagecontext.h"

#include <QString>
#include <array>
#include <functional>

class KyrParamValControl;
class QCheckBox;
class QFrame;
class QLabel;
class QWidget;
struct ParamDescType;

class ValueRows {
public:
    // The rows are named ctlParam_<firstIndex + r>, the I2t frame frParam_<firstIndex + 7>, its box
    // lblI2TVal_<set> and, with a header, the header lblParameterI2t_<set>.
    ValueRows(QWidget* parent, int firstIndex, int set, bool withI2tHeader);

    KyrParamValControl* row(int r) const { return m_rows[r]; }
    QFrame* i2tFrame() const { return m_i2tFrame; }
    QCheckBox* i2tBox() const { return m_i2tBox; }
    // The descriptor row `row` shows; -1 for a control not of this set.
    int rowOf(const KyrParamValControl* row) const;

    // Tooltip numbers and kind (current or time) from the descriptor table.
    void initRows(const PageContext& ctx);
    // Symbol and reference (currents) or unit (times) of descriptor row r.
    void setLabels(int r, const ParamDescType& desc);
    void setToolTips(int r, const QString& text1, const QString& text2, QWidget* window);
    void setRowShown(int r, bool shown);
    // The I2t frame and, where there is one, its header.
    void setI2tShown(bool shown);
    // The I2t box is read-only: whatever code writes, it ends with `value()`; a value that cannot
    // be worked out (an exception) leaves it unchecked. Writing the value raises the box's
    // handler again, which then finds it equal and ends.
    void holdI2tBox(const std::function<bool()>& value, int set);
    // Every row "--" with its unit.
    void clearValues();
    // Places the rows in a settings frame of the monitoring pages: currents Ir, Ii, Isd, Idn from
    // the top, times Tr, Tsd, Tvdn below, the I2t header and box at the foot.
    void placeInColumn(QWidget* frame);

    // Whether the breaker of type `type` (with or without the earth-fault module) shows the setting
    // of database name `name` in descriptor row r: the type must offer it, the earth-fault rows
    // (Idn, Tvdn) need the module.
    static bool rowShownFor(IDeviceLookup& db, const QString& type, const QString& name, int r, bool earthFaultModule);

private:
    std::array<KyrParamValControl*, pages::ParamRows> m_rows{};
    QFrame* m_i2tFrame = nullptr;
    QCheckBox* m_i2tBox = nullptr;
    QLabel* m_i2tHeader = nullptr;
};
