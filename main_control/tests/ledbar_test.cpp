// The status lamp bar: statuses, range messages, hiding and tooltips.

#include "main_control/controltexts.h"
#include "main_control/ledbar4control.h"
#include "main_control/tests/fakes.h"
#include "param_controls/tooltipclass.h"
#include "testsupport/messagerecorder.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace maincontroltest;

namespace {

// Declared before the bar, the recorder is built first and destroyed last, so it records every
// message the bar sends, including those from its construction.
class LampBar : public ::testing::Test {
protected:
    testsupport::MessageRecorder messages;
    LEDBar4Control bar;
    // Reads lamps 0 to 3 into one array so that a single comparison checks the whole bar.
    std::array<int16_t, 4> statuses() const
    {
        return {bar.GetLEDStatus(0), bar.GetLEDStatus(1), bar.GetLEDStatus(2), bar.GetLEDStatus(3)};
    }
};

TEST_F(LampBar, StatusesAndRangeMessages)
{
    // A fresh bar reports status 0 for each lamp; after SetAllLEDsOFF, each lamp reports 1.
    EXPECT_EQ(statuses(), (std::array<int16_t, 4>{0, 0, 0, 0}));
    bar.SetAllLEDsOFF();
    EXPECT_EQ(statuses(), (std::array<int16_t, 4>{1, 1, 1, 1}));
    const QImage offPicture = bar.lamp(0)->pixmap().toImage();
    // Red is stored as 3 and Yellow as 2, so the bar reads {2, 1, 3, 1}.
    bar.SetLEDStatus(2, LEDBar4Control::Red);
    bar.SetLEDStatus(0, LEDBar4Control::Yellow);
    EXPECT_EQ(statuses(), (std::array<int16_t, 4>{2, 1, 3, 1}));
    EXPECT_NE(bar.lamp(0)->pixmap().toImage(), offPicture);
    EXPECT_NE(bar.lamp(2)->pixmap().toImage(), bar.lamp(0)->pixmap().toImage());
    EXPECT_EQ(messages.count(), 0);

    // A bad index is named first; a bad status only with a good index; nothing changes.
    struct Case {
        int16_t index;
        int16_t status;
        const char* message;
    };
    // Valid indices are 0 to 3 and valid statuses are 1 to 3. In {-1, 9} both are out of range,
    // and only the index is named, so the index is checked first.
    const std::array<Case, 4> cases{{{4, 2, "Parameter iLEDIndex ausserhalb des g\u00fcltigen Bereichs!"},
                                     {0, 4, "Parameter iNewStatus ausserhalb des g\u00fcltigen Bereichs!"},
                                     {0, 0, "Parameter iNewStatus ausserhalb des g\u00fcltigen Bereichs!"},
                                     {-1, 9, "Parameter iLEDIndex ausserhalb des g\u00fcltigen Bereichs!"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        messages.clear();
        bar.SetLEDStatus(c.index, c.status);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(messages.messages()[0].title, QString());
        // A rejected call leaves every lamp as it was.
        EXPECT_EQ(statuses(), (std::array<int16_t, 4>{2, 1, 3, 1}));
    }
    // An index outside 0 to 3 reads as status 0.
    EXPECT_EQ(bar.GetLEDStatus(7), 0);
    EXPECT_EQ(bar.GetLEDStatus(-1), 0);
}

TEST_F(LampBar, HidingLampsWithTheirRectangles)
{
    // Each lamp's hidden flag must match its Shape1_ rectangle.
    auto hidden = [&] {
        std::array<bool, 4> h{};
        for (int i = 0; i < 4; ++i) {
            h[i] = bar.isLampHidden(i);
            EXPECT_EQ(bar.findChild<QWidget*>(QStringLiteral("Shape1_%1").arg(i))->isHidden(), h[i]) << i;
        }
        return h;
    };
    bar.Init_LEDBar(2);
    EXPECT_EQ(hidden(), (std::array<bool, 4>{false, false, true, true}));
    bar.Init_LEDBar();  // four lamps: hides nothing, shows nothing again
    EXPECT_EQ(hidden(), (std::array<bool, 4>{false, false, true, true}));
    // Init_LEDBar(1) hides lamps 1 to 3, and HideLED(1, false) shows lamp 1 again.
    bar.Init_LEDBar(1);
    bar.HideLED(1, false);
    EXPECT_EQ(hidden(), (std::array<bool, 4>{false, false, true, true}));
    bar.Init_LEDBar(0);
    EXPECT_EQ(hidden(), (std::array<bool, 4>{true, true, true, true}));
    // An index out of range throws here instead of sending a message.
    EXPECT_THROW(bar.HideLED(4, true), vb::VbError);
}

TEST_F(LampBar, TooltipsFromTheStoredNumbers)
{
    FakeTexts texts;
    // FakeTexts answers text number n as "K" followed by n, so 34 reads "K34".
    controltexts::Set_ResTextObject(&texts);
    QWidget window;
    bar.Set_ToolTipID(0, 34);
    bar.Set_ToolTipID(1, 36);
    // An index out of range is dropped; toolCount stays 4.
    bar.Set_ToolTipID(4, 99);  // ignored
    bar.Initialize_Tooltip(&window);
    pelmora::ToolTipClass* tip = bar.toolTipObject();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->window(), &window);
    EXPECT_EQ(tip->initialDelay(), 200);
    EXPECT_EQ(tip->autoPopDelay(), 10000);
    EXPECT_EQ(tip->reshowDelay(), 500);
    EXPECT_EQ(tip->toolText(bar.lamp(0)), QStringLiteral("K34"));
    EXPECT_EQ(tip->toolText(bar.lamp(1)), QStringLiteral("K36"));
    // A lamp without a number gets a fixed text that names its index.
    EXPECT_EQ(tip->toolText(bar.lamp(2)), QString::fromUtf8("Keine Tooltip-ID f\u00fcr PicStatus(2)"));
    EXPECT_EQ(tip->toolCount(), 4);

    // A number stored later takes effect with the next build, on a fresh object.
    bar.Set_ToolTipID(2, 40);
    bar.Initialize_Tooltip(&window);
    EXPECT_EQ(bar.toolTipObject()->toolText(bar.lamp(2)), QStringLiteral("K40"));
    // Without a window the error box names the procedure.
    bar.Initialize_Tooltip(nullptr);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Initialize_Tooltip"));
    // The texts object is local to this test, so the pointer is cleared before it is destroyed.
    controltexts::Set_ResTextObject(nullptr);
}

} // namespace
