#pragma once

// Slider for the long-time pick-up Ir held by the Ixo device: indices 0 to 12 and 13 for
// "n.def.", which the host knows as 15.

#include "param_controls/ixoslidercontrol.h"

class IxoIrControl : public IxoSliderControl {
    Q_OBJECT
public:
    explicit IxoIrControl(QWidget* parent = nullptr);
    void Init_Param();
};
