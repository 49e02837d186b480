#include "main_control/parampagelayout.h"

#include <QFrame>
#include <QLabel>
#include <QList>

#include <algorithm>

namespace {

// The highest a stack of legends may start, the top of the second row of settings and the room
// between two legends, in pixels of the page.
constexpr int kLegendTopmost = 20;
constexpr int kLegendBottom = 258;
constexpr int kLegendGap = 6;

} // namespace

namespace parampagelayout {

void placeSetting(QWidget* w, int place)
{
    w->move(8 + (place % 4) * 118, place < 4 ? 16 : 262);
}

QLabel* addLegend(QWidget* page, int index, int y, int h, int caption)
{
    auto* l = new QLabel(page);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QStringLiteral("lblLeg_%1").arg(index));
    l->setGeometry(kLegendLeft, y, kLegendWidth, h);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    controltexts::bindTexts(l, caption, 0);
    return l;
}

void stackLegends(QWidget* page, std::initializer_list<const char*> names)
{
    // The texts differ in length by language.
    QList<QLabel*> labels;
    int total = 0;
    for (const char* name : names) {
        auto* l = page->findChild<QLabel*>(QLatin1String(name));
        if (!l)
            return;
        labels << l;
        total += l->heightForWidth(l->width()) + kLegendGap;
    }
    int y = std::max(kLegendTopmost, std::min(kLegendTop, kLegendBottom - total));
    for (QLabel* l : labels) {
        const int h = l->heightForWidth(l->width());
        l->setGeometry(l->x(), y, l->width(), h);
        if (l->objectName() == QLatin1String("lblLeg_2"))
            if (auto* bar = page->findChild<QFrame*>(QStringLiteral("shpLegBar")))
                bar->move(bar->x(), y + 2);
        y += h + kLegendGap;
    }
}

} // namespace parampagelayout
