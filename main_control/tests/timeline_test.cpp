// The lamp panel's time line changes once a second: a new time repaints the line alone, never the
// page under it, and the line still shows exactly what the page shows around its text.

#include "main_control/lamppanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <map>

namespace {

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    void watch(QWidget* w) { w->installEventFilter(this); }
    int count(QObject* w) const { return m_counts.count(w) ? m_counts.at(w) : 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_counts[watched];
        return false;
    }

private:
    std::map<QObject*, int> m_counts;
};

// Lets every pending repaint happen.
void flushPaints(QWidget* window)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }
}

struct PageWithPanel {
    QWidget window;
    QGroupBox* page = new QGroupBox(QStringLiteral("Operating data"), &window);
    std::unique_ptr<LampPanel> panel;

    PageWithPanel()
    {
        window.resize(500, 400);
        page->setGeometry(0, 0, 490, 390);
        panel = std::make_unique<LampPanel>(page, LampPanel::Kind::LiveData);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
        flushPaints(&window);
    }

    // The page where the time line lies, as the window shows it.
    QImage shownUnderLine()
    {
        flushPaints(&window);
        return page->grab(panel->timeLine()->geometry()).toImage();
    }
};

TEST(MainControlTimeLine, NewTimeRepaintsTheLineNotThePage)
{
    PageWithPanel f;
    PaintCounter paints;
    paints.watch(f.page);
    paints.watch(f.panel->timeLine());
    f.panel->showTime(QStringLiteral("2026-03-04"), QStringLiteral("10:00:00"));
    flushPaints(&f.window);
    for (int s = 1; s <= 5; ++s) {
        SCOPED_TRACE(s);
        const int pageBefore = paints.count(f.page);
        const int lineBefore = paints.count(f.panel->timeLine());
        f.panel->showTime(QStringLiteral("2026-03-04"), QStringLiteral("10:00:0%1").arg(s));
        flushPaints(&f.window);
        EXPECT_GT(paints.count(f.panel->timeLine()), lineBefore);
        EXPECT_EQ(paints.count(f.page), pageBefore);
    }
    // The same stamp again changes nothing: nothing is repainted.
    const int lineBefore = paints.count(f.panel->timeLine());
    f.panel->showTime(QStringLiteral("2026-03-04"), QStringLiteral("10:00:05"));
    flushPaints(&f.window);
    EXPECT_EQ(paints.count(f.panel->timeLine()), lineBefore);
}

TEST(MainControlTimeLine, LineWithoutTextLooksLikeThePageUnderIt)
{
    PageWithPanel f;
    QLabel* line = f.panel->timeLine();
    // Each change of the page's look: the line takes the page's new look under it.
    const std::vector<std::function<void()>> changes{
        [] {},
        [&] { f.page->setTitle(QStringLiteral("Betriebsdaten und noch mehr Text")); },
        [&] {
            QFont big = f.page->font();
            big.setPointSize(big.pointSize() + 6);
            f.page->setFont(big);
        },
        [&] {
            QPalette dark = f.window.palette();
            dark.setColor(QPalette::Window, QColor(90, 110, 130));
            f.window.setPalette(dark);
        },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        f.panel->showTime(QStringLiteral("2026-03-04"), QStringLiteral("10:00:%1").arg(10 + int(i)));
        line->setText(QString());
        ASSERT_TRUE(line->isVisible());
        const QImage withLine = f.shownUnderLine();
        line->hide();
        const QImage withoutLine = f.shownUnderLine();
        line->show();
        EXPECT_EQ(withLine, withoutLine);
    }
}

} // namespace
