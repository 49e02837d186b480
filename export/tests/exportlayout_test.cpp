// The export control's own layout: list and button side by side or stacked, the button left,
// centred or right, on every resize; off (m_align -1) nothing moves.

#include "export/kyrexcelexp2.h"
#include "platform/twips.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct Parts {
    QPushButton* button;
    QComboBox* list;
    QLabel* label;
};

Parts parts(KyrExcelExp2& c)
{
    return {c.findChild<QPushButton*>(QStringLiteral("Export")), c.findChild<QComboBox*>(QStringLiteral("ExpSp")),
            c.findChild<QLabel*>(QStringLiteral("Label1"))};
}

TEST(ExportControlLayout, EveryResizeLaysOutListAndButton)
{
    struct Case {
        const char* what;
        bool vert;
        int16_t align;
        const char* label;
        const char* button;
    };
    const Case cases[] = {
        {"side by side with a label", false, 0, "Column:", "  Export  "},
        {"side by side without a label", false, 1, "", "Export"},
        {"stacked, left", true, 0, "Column:", "Export"},
        {"stacked, centred", true, 1, "Column:", "Export"},
        {"stacked, right", true, 2, "Column:", "Export"},
        {"stacked, any other value is right", true, 7, "", "Export"},
        {"stacked, picture button", true, 1, "Column:", ""},
    };
    const int gap = twips::toPixels(120);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        KyrExcelExp2 c;
        c.m_vert = k.vert;
        c.m_align = k.align;
        c.m_LabelText = QString::fromUtf8(k.label);
        c.m_BtnText = QString::fromUtf8(k.button);
        c.m_sp1 = QStringLiteral("1");
        c.m_sp2 = QStringLiteral("2");
        c.m_sp3 = QStringLiteral("3");
        c.show();
        c.init();
        const QFontMetrics fm(c.font());
        const int buttonWidth =
            c.m_BtnText.isEmpty() ? twips::toPixels(375) : fm.horizontalAdvance(c.m_BtnText) + twips::toPixels(240);
        const int labelWidth = fm.horizontalAdvance(c.m_LabelText);
        const bool label = !c.m_LabelText.isEmpty();
        for (const QSize size : {QSize(400, 60), QSize(260, 90)}) {
            SCOPED_TRACE(size.width());
            c.resize(size);
            const Parts p = parts(c);
            const int w = size.width();
            const int h = size.height();
            EXPECT_EQ(p.button->width(), buttonWidth);
            EXPECT_EQ(p.button->height(), p.list->height());
            EXPECT_EQ(p.button->text(), c.m_BtnText);
            EXPECT_EQ(p.button->icon().isNull(), !c.m_BtnText.isEmpty());
            EXPECT_EQ(p.label->text(), c.m_LabelText);
            if (label) {
                EXPECT_EQ(p.label->width(), labelWidth);
            }
            if (!k.vert) {
                EXPECT_EQ(p.button->x(), w - buttonWidth);
                EXPECT_EQ(p.list->x(), label ? labelWidth + gap : 0);
                EXPECT_EQ(p.list->width(), label ? w - buttonWidth - 2 * gap - labelWidth : w - buttonWidth - gap);
                continue;
            }
            const int left = k.align == 0 ? 0 : k.align == 1 ? w / 2 - buttonWidth / 2 : w - buttonWidth;
            EXPECT_EQ(p.button->pos(), QPoint(left, h / 2));
            EXPECT_EQ(p.list->pos(), QPoint(label ? labelWidth + gap : 0, 0));
            EXPECT_EQ(p.list->width(), label ? w - gap - labelWidth : w);
        }
    }
}

// Off, a resize moves nothing; init still sizes the button and puts it at the right edge.
TEST(ExportControlLayout, OffAResizeMovesNothing)
{
    KyrExcelExp2 c;
    ASSERT_EQ(c.m_align, -1);
    c.m_BtnText = QStringLiteral("Export");
    c.m_LabelText = QStringLiteral("Column:");
    c.resize(300, 60);
    c.show();
    c.init();
    const Parts p = parts(c);
    const int buttonWidth = QFontMetrics(c.font()).horizontalAdvance(c.m_BtnText) + twips::toPixels(240);
    EXPECT_EQ(p.button->width(), buttonWidth);
    EXPECT_EQ(p.button->x(), 300 - buttonWidth);
    const QRect button = p.button->geometry();
    const QRect list = p.list->geometry();
    const QRect label = p.label->geometry();
    c.resize(500, 120);
    EXPECT_EQ(p.button->geometry(), button);
    EXPECT_EQ(p.list->geometry(), list);
    EXPECT_EQ(p.label->geometry(), label);
}

// A control narrower than its label and button leaves the list no width, never a negative one.
TEST(ExportControlLayout, ANarrowControlGivesTheListNoWidth)
{
    for (const bool vert : {false, true}) {
        SCOPED_TRACE(vert);
        KyrExcelExp2 c;
        c.m_vert = vert;
        c.m_align = 1;
        c.m_BtnText = QStringLiteral("Export to the workbook");
        c.m_LabelText = QStringLiteral("A long column prompt");
        c.show();
        c.init();
        c.resize(40, 30);
        const Parts p = parts(c);
        EXPECT_EQ(p.list->width(), 0);
        EXPECT_EQ(p.button->width(),
                  QFontMetrics(c.font()).horizontalAdvance(c.m_BtnText) + twips::toPixels(240));
    }
}

} // namespace
