#pragma once

// Printing the trends: the printer dialog, then per copy one landscape page with a three-line
// heading (title with the breaker type, date and time, plant identifier and serial number) and
// the trend page's chart below it. The breaker named is the one the recording was made on, read
// from the recording itself.

#include "main_control/pagecontext.h"
#include "trend_chart/trendfile.h"

#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class Trend;

namespace trendchart {
class TrendRecording;
}

class TrendPrintout {
public:
    // `chart` gives the trend page's chart, made after the printout; `recording` is the recording
    // that chart draws.
    TrendPrintout(PageContext& ctx, std::function<Trend&()> chart,
                  std::shared_ptr<const trendchart::TrendRecording> recording);

    void PrintTrends();
    void PrintTrendPage(QPrinter& printer);
    // Places one line of text at (x, y) in twips by mode: 0 starting at x, 1 centred on x,
    // 2 ending at x, 3 centred and ending at y; every mode but 1 and 3 half a line lower.
    static void PrintTextAt(QPainter& target, const QString& text, int x, int y, int mode);

private:
    PageContext& m_ctx;
    std::function<Trend&()> m_chart;
    std::shared_ptr<const trendchart::TrendRecording> m_recording;
};
