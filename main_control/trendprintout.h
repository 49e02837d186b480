#pragma once

// Printing the trends: the printer dialog, then per copy one landscape page with a three-line
// heading (title with the breaker type, date and time, plant identifier and serial number) and
// the trend page's chart below it. The breaker named is the one the recording was made on.

#include "main_control/pagecontext.h"
#include "trend_chart/trendfile.h"

#include <QString>
#include <functional>
#include <optional>

class QPainter;
class QPrinter;
class Trend;

class TrendPrintout {
public:
    // The printer dialog; returns whether to print.
    using PrintDialog = std::function<bool(QPrinter& printer)>;

    // The breaker of a recording made on another breaker than the data layer's; none otherwise.
    using OtherBreakers = std::function<std::optional<trendchart::RecordingSource>()>;

    // `chart` gives the trend page's chart, made after the printout; `otherBreakers` the breaker
    // its recording was made on where that is not the data layer's.
    TrendPrintout(PageContext& ctx, std::function<Trend&()> chart, OtherBreakers otherBreakers);

    void PrintTrends();
    void PrintTrendPage(QPrinter& printer);
    // Places one line of text at (x, y) in twips by mode: 0 starting at x, 1 centred on x,
    // 2 ending at x, 3 centred and ending at y; every mode but 1 and 3 half a line lower.
    static void PrintTextAt(QPainter& target, const QString& text, int x, int y, int mode);
    // The printer dialog; an empty function restores the system's dialog.
    static void setTrendPrintDialog(PrintDialog dialog);

private:
    PageContext& m_ctx;
    std::function<Trend&()> m_chart;
    OtherBreakers m_otherBreakers;
};
