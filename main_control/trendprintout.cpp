// Printing the trends: the printer dialog, then per copy one landscape page with a three-line
// heading (title with the breaker type, date and time, plant identifier and serial number) and
// the chart below it. The breaker named is the one the recording was made on.

#include "breaker_data/cdatalayer.h"
#include "main_control/controltexts.h"
#include "main_control/main_controllog.h"
#include "main_control/trendprintout.h"
#include "main_control/trendrules.h"
#include "platform/outsidetext.h"
#include "platform/printstep.h"
#include "platform/regionalforms.h"
#include "platform/clock.h"
#include "platform/vb.h"
#include "trend_chart/trendchart.h"
#include "trend_chart/trendrecording.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QCoreApplication>
#include <QPrinter>
#include <QScopeGuard>

namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kErrPrinter = 482;
constexpr int kTextTitle = 637;        // title with the placeholder "<Kyr-type>"
constexpr int kTextPlant = 48;         // plant identifier
constexpr int kTextSerial = 639;       // serial number
constexpr int kTextPrintFailed = 661;  // the trends could not be printed

double twipsToDevice(const QPainter& p, double tw)
{
    return tw * p.device()->logicalDpiX() / kTwipsPerInch;
}

// The title with the breaker type, the type cut short with "…" where the whole title would be
// wider than room.
QString fittedTitle(const QString& text, const QString& type, const QFontMetricsF& metrics, double room)
{
    const QString whole = trendrules::printTitle(text, outsidetext::line(outsidetext::boundedLine(type)));
    if (metrics.horizontalAdvance(whole) <= room)
        return whole;
    const int times = std::max<int>(1, int(text.count(QStringLiteral("<Kyr-type>"))));
    const double typeRoom = (room - metrics.horizontalAdvance(trendrules::printTitle(text, QString()))) / times;
    return trendrules::printTitle(
        text, metrics.elidedText(outsidetext::line(outsidetext::boundedLine(type)), Qt::ElideRight, std::max(0.0, typeRoom)));
}

} // namespace

TrendPrintout::TrendPrintout(PageContext& ctx, std::function<Trend&()> chart,
                             std::shared_ptr<const trendchart::TrendRecording> recording)
    : m_ctx(ctx), m_chart(std::move(chart)), m_recording(std::move(recording))
{
}

void TrendPrintout::PrintTrends()
{
    m_ctx.guarded(QStringLiteral("PrintTrends"), [&] {
        // The print step: its dialog, then each copy a document of its own.
        const printstep::Job job{QCoreApplication::applicationName(), m_ctx.controlWidget(), controltexts::Get_ResTextObject(),
                                 QPageLayout::Landscape};
        printstep::print(job, [this](QPrinter& printer) { PrintTrendPage(printer); });
    });
}

void TrendPrintout::PrintTrendPage(QPrinter& printer)
{
    m_ctx.trace(QStringLiteral("PrintTrendPage()-Methode"));
    // The printer gets its page set-up back whatever happens on the page.
    const QPageLayout savedLayout = printer.pageLayout();
    const auto restoreLayout = qScopeGuard([&] { printer.setPageLayout(savedLayout); });
    printer.setPageOrientation(QPageLayout::Landscape);

    QPainter painter;
    if (!painter.begin(&printer))
        throw vb::VbError(kErrPrinter, controltexts::GetText(kTextPrintFailed));

    QString type;
    QString plant;
    QString serial;
    std::optional<trendchart::RecordingSource> present;
    if (m_ctx.dataLayer()) {
        const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
        present = trendchart::RecordingSource{device.strBaugruppe, device.Seriennummer};
    }
    const std::optional<trendchart::RecordingSource>& recorded = m_recording->unit().source;
    if (m_recording->hasPoints() && recorded && recorded != present) {
        // Another breaker's recording: its type and serial number; the plant identifier of the
        // project in hand is not that breaker's.
        type = recorded->type;
        serial = QString::number(recorded->serial);
    } else if (present) {
        type = present->type;
        serial = QString::number(present->serial);
        plant = m_ctx.dataLayer()->Comments().Anlagenkennzeichen;
    }
    QFont heading = m_ctx.controlWidget()->font();
    heading.setPointSize(16);
    heading.setBold(true);
    QFont text = m_ctx.controlWidget()->font();
    text.setPointSize(12);
    text.setBold(false);
    const int pageWidthTwips = int(double(painter.device()->width()) * kTwipsPerInch / painter.device()->logicalDpiX());
    const QString date = regional::dateTime(Clock::instance().now());
    // The title ends a quarter inch before the date begins: a long type is cut short with "…".
    const double dateLeft = twipsToDevice(painter, pageWidthTwips - 800) - QFontMetricsF(text, painter.device()).horizontalAdvance(date);
    const double titleRoom = dateLeft - twipsToDevice(painter, 800 + 360);
    painter.setFont(heading);
    PrintTextAt(painter, fittedTitle(controltexts::GetText(kTextTitle), type, QFontMetricsF(heading, painter.device()), titleRoom),
                800, 1000, 0);
    painter.setFont(text);
    PrintTextAt(painter, date, pageWidthTwips - 800, 1100, 2);
    // The plant identifier (from the project file, of any length) is cut short with "…" where the
    // line would pass the page's right margin, so the serial number always shows.
    const QString plantLabel = controltexts::GetText(kTextPlant) + QStringLiteral(" ");
    const QString serialPart = QStringLiteral("  ") + controltexts::GetText(kTextSerial) + QStringLiteral(" ") + serial;
    const QFontMetricsF textMetrics(text, painter.device());
    const double plantRoom = twipsToDevice(painter, pageWidthTwips - 1600) - textMetrics.horizontalAdvance(plantLabel + serialPart);
    const QString plantShown =
        textMetrics.elidedText(outsidetext::line(outsidetext::boundedLine(plant)), Qt::ElideRight, std::max(0.0, plantRoom));
    PrintTextAt(painter, plantLabel + plantShown + serialPart, 800, 1400, 0);

    const QRect chart =
        trendrules::printChartRect(painter.device()->width(), painter.device()->height(), painter.device()->logicalDpiY());
    try {
        // The chart gives its screen state back itself, also when drawing fails.
        m_chart().PrintTo(painter, chart);
    } catch (...) {
        painter.end();
        throw;
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw vb::VbError(kErrPrinter, controltexts::GetText(kTextPrintFailed));
}

void TrendPrintout::PrintTextAt(QPainter& target, const QString& given, int x, int y, int mode)
{
    const QString text = outsidetext::line(given);  // types and the plant identifier come from files and the device
    const QFontMetricsF metrics(target.font(), target.device());
    const double tw = metrics.horizontalAdvance(text);
    const double th = metrics.height();
    double left = twipsToDevice(target, x);
    double top = twipsToDevice(target, y);
    switch (mode) {
    case 0:
        top += th / 2;
        break;
    case 1:
        left -= tw / 2;
        break;
    case 2:
        left -= tw;
        top += th / 2;
        break;
    case 3:
        left -= tw / 2;
        top -= th;
        break;
    default:
        left += tw / 2;
        top += th / 2;
        break;
    }
    target.drawText(QPointF(left, top + metrics.ascent()), text);
}
