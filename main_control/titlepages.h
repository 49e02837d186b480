#pragma once

// The two title pages, the breaker's and the Ixo device's: title, picture and the program's name
// and build. Also the type labels at the head of the device pages (hidden at start), which the
// identification page fills for a breaker and the type selection for an Ixo device; the trend page
// keeps its own, as its recording may be another breaker's.

#include "main_control/pageviews.h"
#include "main_control/pagecontext.h"

#include <QObject>
#include <QString>
#include <array>

class QLabel;

class TitlePages final : public QObject, public ControlPage, public BreakerView {
public:
    explicit TitlePages(PageContext& ctx);

    // --- As a page of the control: nothing to refresh ---
    QList<PageRow> frameRows() const override { return {PageRow::BreakerTitle, PageRow::IxoTitle}; }
    // Also the type labels on the device pages' frames.
    void makeWidgets() override { buildTitlePages(); }
    // The breaker data layer starts over: no breaker type at the head of the breaker pages.
    void breakerCleared(BreakerClearing clearing) override
    {
        if (clearing == BreakerClearing::Everything)
            hideBreakerType();
    }

    // Builds both title pages and the type labels on the control's frames.
    void buildTitlePages();
    // Shows the program's name and build from the first of strInfo's fields parted by strSeparator
    // (e.g. "Kestavo 1.0 - Build 42;x;y"): the name before the "-" ahead of "Build", the build from
    // the character before "Build" on. Fewer than three fields or an empty first one change
    // nothing; a first field without "Build" or that "-" is an error.
    void ProgInfo(const QString& strInfo, const QString& strSeparator);
    // The type labels of the breaker pages: the breaker's type while one is identified, else hidden.
    void showBreakerType(const QString& type, bool present);
    void hideBreakerType() { showBreakerType(QString(), false); }
    // The type labels of the Ixo pages.
    void showIxoType(const QString& caption, bool visible);

private:
    QLabel* m_lblKyrTitelFront = nullptr;
    QLabel* m_lblKyrTitelBack = nullptr;
    std::array<QLabel*, 5> m_lblIxoTitleFront{};
    std::array<QLabel*, 2> m_lblIxoTitleBack{};
    std::array<QLabel*, 9> m_lblProgInfo{};   // 0, 3, 5, 8 used
    std::array<QLabel*, 8> m_lblKyrTyp{};     // 0..7

    PageContext& m_ctx;
};
