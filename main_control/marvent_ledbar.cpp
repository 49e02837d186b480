// The lamp bars of the live-data and diagnosis record pages: lamp count and tooltip numbers at
// start-up. Bar 1 shows the trips Ii, Isd, Ir, Ig; bar 2 I2t, command, temperature, motor
// protection; bar 3 the warnings load, overload 1 and 2, asymmetry.

#include "main_control/ledbar4control.h"
#include "main_control/marvent.h"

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
void Marvent::Init_LEDBarAkt()
{
    trace(QStringLiteral("Init_LEDBarAkt()-Methode"));
    initLampBars(m_LEDBarAkt);
}

void Marvent::Init_LEDBarDiag()
{
    trace(QStringLiteral("Init_LEDBarDiag()-Methode"));
    initLampBars(m_LEDBarDiag);
}
