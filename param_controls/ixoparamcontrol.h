#pragma once

// Slider for one of Ii, Isd, Idn, tsd, tvdn and tr held by the Ixo device: indices 0 to 8 and 9
// for "n.def.".

#include "param_controls/ixoslidercontrol.h"

class IxoParamControl : public IxoSliderControl {
    Q_OBJECT
public:
    explicit IxoParamControl(QWidget* parent = nullptr);
    // Parameter number 0 Ii, 1 Isd, 2 Idn, 4 tsd, 5 tvdn, 6 tr; another number is refused with a
    // message and changes nothing.
    void Init_Param(qint16 iParam = 0);
    qint16 param() const { return m_iParam; }
};
