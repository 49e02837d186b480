// The lamp bars of the live-data and diagnosis record pages carry their tooltip numbers from
// start-up, and the text pass turns them into the lamps' tooltips.

#include "main_control/controltexts.h"
#include "main_control/ledbar4control.h"
#include "main_control/marvent.h"
#include "main_control/tests/fakes.h"
#include "param_controls/tooltipclass.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace maincontroltest;

namespace {

TEST(MainControlLampBars, TooltipNumbersOfEveryLamp)
{
    testsupport::MessageRecorder messages;
    ExportSettings exportSettings;
    FakeTexts texts;
    Marvent control;
    control.setobKyrResText(&texts);
    control.ChangeDevice(Marvent::DeviceBreaker);
    control.ChangeLanguage(1);  // runs the text pass
    const std::array<std::array<int, 4>, 3> expected{{{380, 381, 382, 383}, {384, 385, 386, 387}, {388, 389, 390, 417}}};
    for (const char* page : {"LEDBarAkt", "LEDBarDiag"}) {
        for (int b = 0; b < 3; ++b) {
            const QString name = QLatin1String(page) + QString::number(b + 1);
            auto* bar = control.findChild<LEDBar4Control*>(name);
            ASSERT_NE(bar, nullptr) << name.toStdString();
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(name.toStdString() + " lamp " + std::to_string(i));
                EXPECT_EQ(bar->toolTipID(i), expected[b][i]);
                ASSERT_NE(bar->toolTipObject(), nullptr);
                EXPECT_EQ(bar->toolTipObject()->toolText(bar->lamp(i)), QStringLiteral("K%1").arg(expected[b][i]));
            }
        }
    }
    control.setobKyrResText(nullptr);
    EXPECT_EQ(messages.count(), 0);
}

} // namespace
