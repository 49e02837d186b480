/*
 * Builds a top-level window that shows fourteen parameter controls side by side, each set to a
 * typical state and wrapped by captioned() in a box with a caption label beneath it. Each control
 * is set up with the same calls a caller would make: Init_* first where the control has one, then
 * captions and labels, then values. The boxes go into one grid: row 0 holds eight single cells,
 * and rows 1 and 2 give each box two columns. The grid is created on the window, so every box ends
 * up a child of the window, and the returned unique_ptr owns the whole tree.
 */
#include "gallery.h"

#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace pelmora_test {

namespace {
// Stacks the control over a caption label in a new box. The left/top alignment keeps the control
// at its own size instead of stretching it to the cell, and the trailing stretch takes any extra
// height below the label.
QWidget* captioned(QWidget* control, const QString& caption)
{
    // The box has no parent until the caller adds it to the grid, which reparents it to the
    // window.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(control, 0, Qt::AlignLeft | Qt::AlignTop);
    auto* label = new QLabel(caption);
    layout->addWidget(label, 0, Qt::AlignLeft);
    layout->addStretch();
    return box;
}
} // namespace

std::unique_ptr<QWidget> buildGallery()
{
    // Deleting this window deletes every control and box, because they all become its children.
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Pelmora controls"));
    // The window paints its palette background, so a grab of it has no unfilled areas between the
    // boxes.
    window->setAutoFillBackground(true);
    auto* grid = new QGridLayout(window.get());

    auto* ixoIr = new IxoIrControl;
    // The caption view is chosen before Set_Labels, so that the labels of the view being shown are
    // the ones filled.
    ixoIr->Set_ParamCaption(false);
    ixoIr->Set_Labels(QStringLiteral("Ir"), QStringLiteral("In"));
    // Index 12 of 0..13 draws a solid bar 1956 twips high, which is 12 × 163.
    ixoIr->Set_ParamValue(12);
    ixoIr->Set_ParamAbsValue(QStringLiteral("1000 A"));
    // Selection is switched on before the range is given, so that Set_Range shows up as a slider
    // selection.
    ixoIr->Set_SelectRange(true);
    ixoIr->Set_Range(12);
    grid->addWidget(captioned(ixoIr, QStringLiteral("IxoIrControl 12")), 0, 0);

    auto* ixoParam = new IxoParamControl;
    // Parameter 4 is chosen first, because the label and unit fields belong to that parameter's
    // view.
    ixoParam->Init_Param(4);
    ixoParam->Set_ParamCaption(false);
    ixoParam->Set_Labels(QStringLiteral("tsd"), QStringLiteral("ms"));
    // Index 9 is the top of IxoParamControl's scale, the "n.def." position, which gives the
    // full-height hatched bar.
    ixoParam->Set_ParamValue(9);
    ixoParam->Set_ParamAbsValue(QStringLiteral("n.def."));
    grid->addWidget(captioned(ixoParam, QStringLiteral("IxoParamControl n.def.")), 0, 1);

    auto* ixoParamIndex = new IxoParamControl;
    ixoParamIndex->Init_Param(1);
    ixoParamIndex->Set_Labels(QStringLiteral("Isd"), QStringLiteral("[Ind.]"));
    // A fixed value disables the slider and draws the bar grey. Here it is 3 steps of 236 twips.
    ixoParamIndex->Set_ParamFixValue(3);
    ixoParamIndex->Set_ParamAbsValue(QStringLiteral("4 x Ir"));
    grid->addWidget(captioned(ixoParamIndex, QStringLiteral("IxoParamControl fixed 3")), 0, 2);

    auto* kyrIr = new KyrIrControl;
    kyrIr->Set_Labels(QStringLiteral("Ir"), QStringLiteral("In"));
    // Kyr controls take the step and its display text in one call.
    kyrIr->Set_ParamValue(8, QStringLiteral("800 A"));
    grid->addWidget(captioned(kyrIr, QStringLiteral("KyrIrControl 8")), 0, 3);

    auto* kyrParam = new KyrParamControl;
    // The name must match exactly, including case: "Isd" picks the badge, and a lowercase "isd"
    // would choose none.
    kyrParam->Init_Param(QStringLiteral("Isd"));
    kyrParam->Set_Labels(QStringLiteral("Isd"), QStringLiteral("Ir"));
    kyrParam->Set_ParamValue(5, QStringLiteral("6 x Ir"));
    grid->addWidget(captioned(kyrParam, QStringLiteral("KyrParamControl Isd 5")), 0, 4);

    auto* kyrTsd = new KyrParamControl;
    kyrTsd->Init_Param(QStringLiteral("Tsd"));
    kyrTsd->Set_Labels(QStringLiteral("tsd"), QStringLiteral("ms"));
    kyrTsd->Set_ParamValue(2, QStringLiteral("200 ms"));
    grid->addWidget(captioned(kyrTsd, QStringLiteral("KyrParamControl Tsd 2")), 0, 5);

    auto* strom = new KyrStromControl;
    strom->Init_ControlNew(QStringLiteral("1 eff"));
    // The second argument differs between this control and the overload one, next to a value above
    // the full bar.
    strom->Set_Value(37.9f, 100.0f);
    grid->addWidget(captioned(strom, QStringLiteral("KyrStromControl 37.9")), 0, 6);

    auto* overload = new KyrStromControl;
    overload->Init_ControlNew(QStringLiteral("N eff"));
    overload->Set_Value(163.25f, 1028.5f);
    grid->addWidget(captioned(overload, QStringLiteral("KyrStromControl overload")), 0, 7);

    auto* i2t = new KyrI2tControl;
    // Init value 11 makes the box editable and checked.
    i2t->Init_Param(11);
    grid->addWidget(captioned(i2t, QStringLiteral("KyrI2tControl editable, on")), 1, 0, 1, 2);

    auto* i2tGrey = new KyrI2tControl;
    // Init value 2 makes the box read-only and partly checked, so it draws grey.
    i2tGrey->Init_Param(2);
    grid->addWidget(captioned(i2tGrey, QStringLiteral("KyrI2tControl read-only, grey")), 1, 2, 1, 2);

    auto* valCurrent = new KyrParamValControl;
    valCurrent->Init_Control(1, 2, true);
    valCurrent->Set_Labels(QStringLiteral("Ir"), QStringLiteral("In"));
    valCurrent->Show_Unit(true);
    valCurrent->Set_Value(QStringLiteral("0,8"), QStringLiteral("504 A"));
    grid->addWidget(captioned(valCurrent, QStringLiteral("KyrParamValControl current")), 1, 4, 1, 2);

    auto* valPlain = new KyrParamValControl;
    valPlain->Init_Control(3);
    valPlain->Set_Labels(QStringLiteral("tr"), QStringLiteral("s"));
    valPlain->Show_Unit(true);
    // An empty second text shows the value without an absolute value beside it.
    valPlain->Set_Value(QStringLiteral("12"), QString());
    grid->addWidget(captioned(valPlain, QStringLiteral("KyrParamValControl plain")), 1, 6, 1, 2);

    auto* stromVal = new KyrStromValControl;
    stromVal->Init_Control(0, 0, QStringLiteral("1 eff"));
    stromVal->Set_Value(37.9f, 100.0f);
    grid->addWidget(captioned(stromVal, QStringLiteral("KyrStromValControl 37.9")), 2, 0, 1, 2);

    auto* stromValEmpty = new KyrStromValControl;
    // Left with no Init_Control or Set_Value call, so it shows the control's default, value-less
    // state.
    grid->addWidget(captioned(stromValEmpty, QStringLiteral("KyrStromValControl no value")), 2, 2, 1, 2);

    // Sizes the window to its layout, so every control gets its laid-out geometry before anyone
    // grabs or measures it.
    window->adjustSize();
    return window;
}

} // namespace pelmora_test
