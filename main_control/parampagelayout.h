#pragma once

// The layout both parameter pages share (the breaker's indicators and the Ixo device's sliders):
// their settings on two lines of four places, the setting controls' tooltip numbers, and the
// legends in the free place under the I2t box, a column beside the first row of settings, each
// legend as high as its text.

#include "main_control/controltexts.h"
#include "main_control/pagecontext.h"
#include "main_control/paramtypes.h"

#include <array>
#include <initializer_list>

class QLabel;
class QWidget;

namespace parampagelayout {

// The currents Ii, Isd, Ig with the I2t box above, Ir and the times tsd, tg, tr below, by
// descriptor row. The controls' empty margins may overlap; their outlines do not.
constexpr BySettingRow<int> kSettingPlaces{{0, 1, 2, 4, 5, 6, 7}};
constexpr int kI2tPlace = 3;
void placeSetting(QWidget* w, int place);

// The setting controls of both parameter pages share their tooltip numbers.
template <typename Control>
void bindSettingTexts(const BySettingRow<Control*>& settings, QWidget* ir, QWidget* i2t)
{
    for (ParamRow r : kRowsBesideIr)
        controltexts::bindTexts(settings[r], 0, 360 + rowIndex(r));
    controltexts::bindTexts(ir, 0, 363);
    controltexts::bindTexts(i2t, 0, 367);
}

// The legends' column and the top of its first legend, in pixels of the page.
constexpr int kLegendLeft = 370;
constexpr int kLegendWidth = 112;
constexpr int kLegendTop = 84;

// A legend "lblLeg_<index>" on page at height y (h high) with text `caption`.
QLabel* addLegend(QWidget* page, int index, int y, int h, int caption);
// Stacks the named legends of page one below the other, each as high as its text needs at the
// column's width; a stack that would run into the second row of settings starts higher up. The
// green bar "shpLegBar" follows the legend "lblLeg_2". Nothing while a legend is missing (the page
// is not made yet).
void stackLegends(QWidget* page, std::initializer_list<const char*> names);

} // namespace parampagelayout
