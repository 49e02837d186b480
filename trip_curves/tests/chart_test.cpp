// The drawn chart, checked by its pixels, and the curve test bench.

#include "platform/vb.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"
#include "trip_curves/chartsurface.h"
#include "trip_curves/curvetestbench.h"
#include "trip_curves/textmeasure.h"
#include "trip_curves/vkennlinien.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kMarginLeft = 600;
constexpr int kMarginTop = 500;

bool sameColour(QRgb a, QRgb b)
{
    return (a & 0xFFFFFF) == (b & 0xFFFFFF);
}

// Whether a pixel of this colour lies within `radius` pixels of p.
bool colourNear(const QImage& img, QPoint p, QRgb colour, int radius = 2)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (img.rect().contains(q) && sameColour(img.pixel(q), colour))
                return true;
        }
    return false;
}

// Whether a pixel of this colour lies in column x between the rows of two pixels.
bool colourInColumn(const QImage& img, int x, int y1, int y2, QRgb colour)
{
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        for (int dx = -1; dx <= 1; ++dx)
            if (sameColour(img.pixel(x + dx, y), colour))
                return true;
    return false;
}

int xOf(const VKennlinien& k, double current)
{
    return (kMarginLeft + k.CalcX(current)) / kTwipsPerPixel;
}

int yOf(const VKennlinien& k, double time)
{
    return (kMarginTop + k.plotHeight() - k.CalcY(time)) / kTwipsPerPixel;
}

struct Curve {
    const char* name;
    QRgb colour;
    int16_t typ;
    double ir;
    int32_t tr;
    double isd;
    int32_t tsd;
    double ii;
    bool i2t;
    double inenn;
    double icu;
    double longTimeCurrent;  // a current in the long-time zone
    double dropCurrent;      // where the dotted drop line stands
};

// The bench's four sample curves.
const Curve kSamples[] = {
    {"Kyr21", qRgb(16, 16, 127), 2, 50, 6000, 100, 0, 1200, false, 100, 100000, 60, 100},
    {"Kyr22", qRgb(16, 127, 0), 2, 70, 8000, 140, 20, 1200, false, 100, 100000, 100, 1200},
    {"Kyr3", qRgb(127, 0, 0), 3, 200, 8000, 400, 200, 4400, true, 400, 85000, 300, 4400},
    {"Kyr4", qRgb(16, 16, 16), 4, 700, 8000, 1440, 300, 12000, true, 1000, 50000, 1000, 12000},
};

double tripTime(const VKennlinien& k, const Curve& c, double i)
{
    return k.KL(i, c.inenn, c.ir, c.tr, c.isd, c.tsd, c.ii, c.i2t, c.icu, c.typ, 50);
}

bool isInk(QRgb p)
{
    return qGray(p) < 200;
}

struct InkBand {
    int minX;
    int maxX;
};

// Bands of text in a column strip: runs of pixel rows with ink, split by rows that are ink across
// most of the width (the legend's lines).
std::vector<InkBand> inkBands(const QImage& img, int x1, int x2, int y1, int y2)
{
    std::vector<InkBand> bands;
    bool open = false;
    for (int y = y1; y <= y2; ++y) {
        int count = 0;
        int minX = x2;
        int maxX = x1;
        for (int x = x1; x <= x2; ++x)
            if (isInk(img.pixel(x, y))) {
                ++count;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        const bool line = count > (x2 - x1) * 6 / 10;
        if (count == 0 || line) {
            open = false;
            continue;
        }
        if (!open)
            bands.push_back({minX, maxX});
        else
            bands.back() = {std::min(bands.back().minX, minX), std::max(bands.back().maxX, maxX)};
        open = true;
    }
    return bands;
}

} // namespace

TEST(CurveTestBench, ShowsTheFourSampleCurves)
{
    UserControl1 bench;
    bench.resize(1000, 700);
    bench.show();
    VKennlinien& k = *bench.Kennlinien1();
    ASSERT_TRUE(testsupport::waitUntil([&] { return k.screenDrawCount() > 0; }));
    const QImage img = k.pictureImage();
    EXPECT_EQ(k.xstart(), 25.0);
    for (const Curve& c : kSamples) {
        SCOPED_TRACE(c.name);
        // On the curve in the long-time zone.
        const double t = tripTime(k, c, c.longTimeCurrent);
        ASSERT_LT(t, 10800000.0);
        EXPECT_TRUE(colourNear(img, QPoint(xOf(k, c.longTimeCurrent), yOf(k, t)), c.colour));
        // Below the pick-up nothing of the curve, half way up the chart.
        EXPECT_FALSE(colourNear(img, QPoint(xOf(k, c.ir), yOf(k, 3000)), c.colour, 1));
        // The dotted drop line reaches the bottom edge at the short-time pick-up without delay,
        // otherwise at the instantaneous pick-up.
        EXPECT_TRUE(colourInColumn(img, xOf(k, c.dropCurrent), yOf(k, 1.5), yOf(k, 1.05), c.colour));
    }
}

TEST(CurveTestBench, Command1PrintsThroughThePrinterDialog)
{
    testsupport::MessageRecorder messages;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pdf"));
    UserControl1 bench;
    int dialogs = 0;

    bench.setPrinterDialog([&](QPrinter&) {
        ++dialogs;
        throw vb::VbError::standard(vb::ErrCancel);
    });
    bench.Command1()->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(messages.count(), 0);

    bench.setPrinterDialog([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    });
    bench.Command1()->click();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(messages.count(), 0);

    // A print that fails is reported in the standard error box.
    bench.setPrinterDialog([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("missing/bench.pdf")));
    });
    bench.Command1()->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages().first().title, QStringLiteral("Command1_Click"));
    EXPECT_TRUE(messages.messages().first().text.startsWith(QStringLiteral("Error(482): ")));
}

TEST(ChartDrawing, CurveStartsAtItsFirstPointNotTheCorner)
{
    // With ir 10 the curve trips already at xstart (25 A): its first point lies well below the
    // top edge, and nothing joins it to the plot's top-left corner.
    VKennlinien k;
    k.resize(800, 500);
    k.setXstart(25);
    const QRgb colour = qRgb(200, 0, 100);
    k.setLParam(0, true, QStringLiteral("low"), 200, 0, 100, 2, 10, 6000, 0, 0, 1200, false, 10, 100000, 50);
    k.MyDraw();
    const QImage& img = k.pictureImage();
    const double tFirst = k.KL(25, 10, 10, 6000, 0, 0, 1200, false, 100000, 2, 50);
    const int yFirst = yOf(k, tFirst);
    const int yTop = yOf(k, 10800000);
    ASSERT_GT(yFirst - yTop, 40);
    EXPECT_TRUE(colourNear(img, QPoint(xOf(k, 25), yFirst), colour));
    EXPECT_FALSE(colourInColumn(img, xOf(k, 25) + 1, yTop + 2, yFirst - 10, colour));
}

TEST(ChartDrawing, LegendKeepsEachValueWithItsLabel)
{
    VKennlinien k;
    k.resize(1600, 1000);
    k.setXstart(25);
    k.setLParam(0, true, QStringLiteral("N"), 16, 16, 127, 2, 50, 6000, 100, 0, 1200, false, 100, 100000, 50);
    const QString e;
    // A value without label, a label without value, then a label with its value (texts whose
    // glyphs have no gaps from top to bottom, so that each row is one band of ink).
    k.setLText(0, e, QStringLiteral("77"), QStringLiteral("Ir"), e, QStringLiteral("tr"), QStringLiteral("10s"), e, e, e, e,
               e, e, e, e, e, e);
    k.MyDraw();
    const QImage& img = k.pictureImage();
    const int xL = (kMarginLeft + 5 * k.plotWidth() / 6) / kTwipsPerPixel + 2;
    const int xR = (kMarginLeft + k.plotWidth()) / kTwipsPerPixel - 2;
    const std::vector<InkBand> bands =
        inkBands(img, xL, xR, kMarginTop / kTwipsPerPixel + 2, (kMarginTop + k.plotHeight() / 6) / kTwipsPerPixel - 2);
    // The block heading, then three rows.
    ASSERT_EQ(bands.size(), 4u);
    const InkBand& valueOnly = bands[1];
    const InkBand& labelOnly = bands[2];
    const InkBand& both = bands[3];
    EXPECT_GT(valueOnly.minX, labelOnly.maxX);
    EXPECT_EQ(both.minX, labelOnly.minX);
    EXPECT_GE(both.maxX, valueOnly.minX);
}

namespace {
// The legend box's left side on the chart's picture: the leftmost black column down the whole
// title box, right of the plot's own frame; the frame itself when the box is as wide as the plot.
int legendBoxLeft(const VKennlinien& k)
{
    const QImage& img = k.pictureImage();
    const int plotLeft = kMarginLeft / kTwipsPerPixel;
    const int xR = (kMarginLeft + k.plotWidth()) / kTwipsPerPixel;
    const int top = kMarginTop / kTwipsPerPixel + 2;
    const int bottom = (kMarginTop + k.plotHeight() / 6) / kTwipsPerPixel - 2;
    for (int x = plotLeft + 2; x < xR - 1; ++x) {
        bool side = true;
        for (int y = top; y <= bottom && side; ++y)
            side = sameColour(img.pixel(x, y), qRgb(0, 0, 0));
        if (side)
            return x;
    }
    return plotLeft;
}
} // namespace

// Long legend values (a serial number, a long type name) stay inside the legend box: the box
// grows to the left up to half the plot, and a text longer still is cut short.
TEST(ChartDrawing, LegendBoxHoldsLongValues)
{
    struct Case {
        const char* name;
        QString value;
        bool boxGrows;
    };
    const Case cases[] = {
        {"short value", QStringLiteral("10s"), false},
        {"serial number", QStringLiteral("SN 1234567890123456789"), true},
        {"longer than the plot", QString(QStringLiteral("0123456789")).repeated(40), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VKennlinien k;
        k.resize(800, 500);
        k.setXstart(25);
        k.setLParam(0, true, QStringLiteral("N"), 16, 16, 127, 2, 50, 6000, 100, 0, 1200, false, 100, 100000, 50);
        const QString e;
        k.setLText(0, QStringLiteral("Serial"), c.value, QStringLiteral("tr"), QStringLiteral("10s"), e, e, e, e, e, e, e, e, e,
                   e, e, e);
        k.MyDraw();
        const QImage& img = k.pictureImage();
        const int plotLeft = kMarginLeft / kTwipsPerPixel;
        const int defaultLeft = (kMarginLeft + 5 * k.plotWidth() / 6) / kTwipsPerPixel;
        const int xR = (kMarginLeft + k.plotWidth()) / kTwipsPerPixel;
        const int top = kMarginTop / kTwipsPerPixel + 2;
        const int bottom = (kMarginTop + k.plotHeight() / 6) / kTwipsPerPixel - 2;
        if (std::getenv("KESTAVO_SAVE_PICTURES"))
            img.save(QStringLiteral("/tmp/legend_%1.png").arg(QString::fromLatin1(c.name).replace(' ', '_')));

        // Nothing of the legend right of the plot's frame.
        for (int y = top; y <= bottom; ++y)
            for (int x = xR + 2; x < img.width(); ++x)
                ASSERT_FALSE(isInk(img.pixel(x, y))) << x << "," << y;

        const int boxLeft = legendBoxLeft(k);
        EXPECT_GE(boxLeft, plotLeft + k.plotWidth() / 2 / kTwipsPerPixel - 1);
        if (c.boxGrows)
            EXPECT_LT(boxLeft, defaultLeft - 5);
        else
            EXPECT_NEAR(boxLeft, defaultLeft, 1);
    }
}

namespace {
// The chart's text fitting, opened for the test.
struct FittingChart : VKennlinien {
    using VKennlinien::fitText;
};
} // namespace

// A text too wide for its box keeps its longest start that fits with "..."; the start is the one
// cutting a character at a time finds, and it is found in a number of measurements that grows
// with the logarithm of the text's length, not with the length itself.
TEST(ChartDrawing, LegendTextsAreCutInOnePass)
{
    QImage device(400, 300, QImage::Format_RGB32);
    QPainter painter(&device);
    kennlinien::TextMeasure measure;
    kennlinien::ChartSurface target(painter, 1.0 / kTwipsPerPixel, 6000, 4500, true, &measure);
    target.setFont(QStringLiteral("Small Fonts"), 6);
    // What cutting one character at a time gives (the reference).
    const auto cutByCharacter = [&](const QString& text, double space) {
        if (target.textWidth(text) <= space)
            return text;
        QString cut = text;
        while (!cut.isEmpty() && target.textWidth(cut + QStringLiteral("...")) > space)
            cut.chop(1);
        return cut.isEmpty() ? QString() : cut + QStringLiteral("...");
    };
    const double letters = target.textWidth(QStringLiteral("Plant 7"));
    struct Case {
        const char* name;
        QString text;
        double space;
        bool cutInPairs;  // the text holds characters outside the first plane
    };
    const Case cases[] = {
        {"fits", QStringLiteral("Plant 7"), letters, false},
        {"one too many", QStringLiteral("Plant 7x"), letters, false},
        {"long", QStringLiteral("Substation North, feeder 12, incomer breaker Q1"), letters * 2, false},
        {"not even a letter fits", QStringLiteral("Plant"), 1, false},
        {"empty", QString(), 0, false},
        {"characters outside the first plane", QString(QStringLiteral("\U0001D400b")).repeated(30), letters, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fitted = FittingChart::fitText(target, c.text, c.space);
        EXPECT_LE(target.textWidth(fitted), std::max(c.space, 0.0));
        if (!c.cutInPairs) {
            EXPECT_EQ(fitted, cutByCharacter(c.text, c.space));
        } else {
            // Never half a character; and one character more would not fit.
            ASSERT_GT(fitted.size(), 4);
            const qsizetype kept = fitted.size() - 3;
            EXPECT_FALSE(fitted.at(kept - 1).isHighSurrogate());
            const qsizetype next = c.text.at(kept).isHighSurrogate() ? kept + 2 : kept + 1;
            EXPECT_GT(target.textWidth(c.text.left(next) + QStringLiteral("...")), c.space);
        }
    }

    // A plant identifier from a file as the legend's heading or a legend value, of any length and
    // characters: the drawing measures a few dozen texts no longer than a legend line, however
    // long the text (cutting a character at a time measured 30,000 of 30,000 letters; measuring
    // each start of the whole text took seconds for emoji sequences and a letter under 200,000
    // accents), and the box keeps to its size: the curves stay in sight.
    struct Long {
        const char* name;
        QString text;
    };
    const Long texts[] = {
        {"30,000 letters", QString(QStringLiteral("Plant ")).repeated(5000)},
        {"emoji sequences (woman, joiner, laptop)", QString::fromUcs4(U"\U0001F469\u200D\U0001F4BB").repeated(50000)},
        {"a letter under 200,000 accents", QStringLiteral("a") + QString(200000, QChar(0x0301))},
    };
    for (const Long& t : texts) {
        for (const bool asHeading : {true, false}) {
            SCOPED_TRACE(std::string(t.name) + (asHeading ? " as heading" : " as value"));
            VKennlinien k;
            k.resize(800, 500);
            k.setXstart(25);
            if (asHeading)
                k.setTitel(t.text);
            k.setLParam(0, true, QStringLiteral("N"), 16, 16, 127, 2, 50, 6000, 100, 0, 1200, false, 100, 100000, 50);
            const QString e;
            k.setLText(0, QStringLiteral("Plant"), asHeading ? QStringLiteral("7") : t.text, e, e, e, e, e, e, e, e, e, e, e, e, e, e);
            const std::size_t before = k.measuredCharacters();
            k.MyDraw();
            const std::size_t measured = k.measuredCharacters() - before;
            EXPECT_LT(measured, 40u * std::size_t(VKennlinien::kLongestLegendLine)) << measured;
            EXPECT_GE(legendBoxLeft(k), (kMarginLeft + k.plotWidth() / 2) / kTwipsPerPixel - 1);
        }
    }
}

TEST(ChartDrawing, LargeTargetsDrawWithoutOverflow)
{
    // Positions beyond 32,767 twips: a wide screen picture and an A0 page.
    VKennlinien k;
    k.resize(2600, 1200);
    k.setXstart(25);
    k.setLParam(0, true, QStringLiteral("C"), 16, 16, 127, 2, 50, 6000, 100, 0, 1200, false, 100, 100000, 50);
    k.setTopText(QStringLiteral("heading"));
    k.setYText(QStringLiteral("caption"));
    k.MyDraw();
    EXPECT_EQ(k.plotWidth(), 2600 * 15 - 900);
    const double t = k.KL(60, 100, 50, 6000, 100, 0, 1200, false, 100000, 2, 50);
    EXPECT_TRUE(colourNear(k.pictureImage(), QPoint(xOf(k, 60), yOf(k, t)), qRgb(16, 16, 127)));

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("a0.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A0));
    k.setUnterschriftText(QStringLiteral("signed"));
    k.MyPrint2(&printer);
    EXPECT_EQ(k.plotWidth(), 3370 * 20 - 2700);
    EXPECT_EQ(k.plotHeight(), 2384 * 20 - 1400 - 2200);
}

TEST(ChartDrawing, LegendHoldsAtMostThreeBlocksButEveryCurveIsDrawn)
{
    VKennlinien k;
    k.resize(1600, 1000);
    k.setXstart(25);
    const int16_t enabledSlots[] = {0, 2, 4, 7};
    for (int16_t nr : enabledSlots)
        k.setLParam(nr, true, QStringLiteral("N"), static_cast<int16_t>(100 + nr), 0, 0, 2, 50 + 10 * nr, 6000, 0, 0, 1200,
                    false, 100, 100000, 50);
    k.MyDraw();
    const QImage& img = k.pictureImage();
    for (int16_t nr : enabledSlots)
        EXPECT_TRUE(colourNear(img, QPoint(xOf(k, 500), yOf(k, k.KL(500, 100, 50 + 10 * nr, 6000, 0, 0, 1200, false,
                                                                    100000, 2, 50))),
                               qRgb(100 + nr, 0, 0)))
            << nr;
    const int xL = (kMarginLeft + 5 * k.plotWidth() / 6) / kTwipsPerPixel + 2;
    const int xR = (kMarginLeft + k.plotWidth()) / kTwipsPerPixel - 2;
    // One heading per block, and nothing else, in the legend's title box.
    EXPECT_EQ(inkBands(img, xL, xR, kMarginTop / kTwipsPerPixel + 2, (kMarginTop + k.plotHeight() / 6) / kTwipsPerPixel - 2)
                  .size(),
              3u);
}

TEST(ChartDrawing, CurveThatNeverTripsShowsOnlyItsDropLine)
{
    // icu 1: every sample lies above the curve's current limit.
    VKennlinien k;
    k.resize(800, 500);
    k.setXstart(25);
    const QRgb colour = qRgb(200, 0, 100);
    k.setLParam(0, true, QStringLiteral("none"), 200, 0, 100, 2, 50, 6000, 100, 0, 1200, false, 100, 1, 50);
    k.MyDraw();
    const QImage& img = k.pictureImage();
    // The drop line at isd runs from the top edge to the bottom edge.
    EXPECT_TRUE(colourInColumn(img, xOf(k, 100), yOf(k, 10800000) + 1, yOf(k, 1000000), colour));
    EXPECT_TRUE(colourInColumn(img, xOf(k, 100), yOf(k, 1.5), yOf(k, 1.05), colour));
    // Nowhere else: no curve line, no label.
    for (double current : {60.0, 1000.0, 50000.0})
        EXPECT_FALSE(colourInColumn(img, xOf(k, current), yOf(k, 10800000), yOf(k, 1), colour)) << current;
}

TEST(ChartDrawing, StepsStandUprightAtTheirCurrent)
{
    // The sample curve Kyr22 falls at isd (140 A) from about two minutes to about 26 ms: a vertical
    // step, two pixels wide, in the pixel column of 140 A, and nothing beside it.
    VKennlinien k;
    k.resize(1600, 1000);
    k.setXstart(25);
    const Curve& c = kSamples[1];
    k.setLParam(0, true, QString::fromLatin1(c.name), 16, 127, 0, c.typ, c.ir, c.tr, c.isd, c.tsd, c.ii, c.i2t, c.inenn,
                c.icu, 50);
    k.MyDraw();
    const QImage& img = k.pictureImage();
    const int x = static_cast<int>(std::floor((kMarginLeft + k.scale().xOf(c.isd)) / kTwipsPerPixel + 0.5));
    const int yHigh = yOf(k, tripTime(k, c, std::nextafter(c.isd, 0.0)));
    const int yLow = yOf(k, tripTime(k, c, std::nextafter(c.isd, 1e9)));
    ASSERT_GT(yLow - yHigh, 300);
    for (int y = yHigh + 3; y <= yLow - 3; ++y) {
        SCOPED_TRACE(y);
        ASSERT_TRUE(sameColour(img.pixel(x - 1, y), c.colour) && sameColour(img.pixel(x, y), c.colour));
        ASSERT_FALSE(sameColour(img.pixel(x - 3, y), c.colour) || sameColour(img.pixel(x + 2, y), c.colour));
    }
}

TEST(ChartDrawing, CurveStaysInsideThePlotAboveItsPickup)
{
    // With a long tr the time just above the long-time pick-up exceeds the top of the axis; the
    // curve still rises from the top edge of the plot, not from the heading above it.
    VKennlinien k;
    k.resize(1600, 1000);
    k.setXstart(25);
    const QRgb colour = qRgb(200, 0, 200);
    k.setLParam(0, true, QStringLiteral("Cut"), 200, 0, 200, 3, 300, 30000, 900, 400, 20000, true, 300, 30000, 50);
    k.MyDraw();
    const QImage& img = k.pictureImage();
    const double ip = 1.1 * 300;
    ASSERT_GT(k.KL(std::nextafter(ip, 1e9), 300, 300, 30000, 900, 400, 20000, true, 30000, 3, 50), 10800000.0);
    const int yTop = yOf(k, 10800000);
    for (int y = 0; y < yTop - 1; ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_FALSE(sameColour(img.pixel(x, y), colour)) << x << "," << y;
    EXPECT_TRUE(colourInColumn(img, xOf(k, ip), yTop, yTop + 3, colour));
}

TEST(ChartSurface, ThinLinesAlongRowsAndColumnsCoverTheStrokedPixels)
{
    // On screen such lines are filled rather than stroked: the same pixels, ends included.
    struct Line {
        QPoint a;
        QPoint b;
    };
    const Line lines[] = {{{10, 10}, {80, 10}}, {{80, 20}, {10, 20}}, {{30, 5}, {30, 90}}, {{40, 90}, {40, 5}},
                          {{50, 50}, {50, 50}}, {{-20, 60}, {200, 60}}, {{90, -10}, {90, 200}}};
    QImage filled(100, 100, QImage::Format_RGB32);
    QImage stroked(100, 100, QImage::Format_RGB32);
    filled.fill(Qt::white);
    stroked.fill(Qt::white);
    {
        QPainter p(&filled);
        kennlinien::ChartSurface surface(p, 1.0 / kTwipsPerPixel, 1500, 1500, true);
        surface.setPenColor(Qt::red);
        for (const Line& l : lines)
            surface.line(l.a.x() * kTwipsPerPixel, l.a.y() * kTwipsPerPixel, l.b.x() * kTwipsPerPixel,
                         l.b.y() * kTwipsPerPixel);
    }
    {
        QPainter p(&stroked);
        QPen pen(Qt::red);
        pen.setWidth(1);
        pen.setCosmetic(true);
        p.setPen(pen);
        for (const Line& l : lines)
            p.drawLine(l.a, l.b);
    }
    EXPECT_EQ(filled, stroked);
}

TEST(TextMeasure, KeptWidthsMatchTheFontAndMemoryStaysBounded)
{
    kennlinien::TextMeasure measure;
    QImage device(10, 10, QImage::Format_RGB32);
    kennlinien::TextMeasure::Font& small = measure.font(QStringLiteral("Small Fonts"), 8, &device);
    kennlinien::TextMeasure::Font& large = measure.font(QStringLiteral("Small Fonts"), 16, &device);
    EXPECT_EQ(&measure.font(QStringLiteral("Small Fonts"), 8, &device), &small);
    EXPECT_EQ(measure.fontCount(), 2u);
    for (const QString& text : {QStringLiteral("In:"), QStringLiteral("2.5kA"), QStringLiteral("Curve 10"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        for (kennlinien::TextMeasure::Font* f : {&small, &large}) {
            const double expected = QFontMetricsF(f->font(), &device).horizontalAdvance(text);
            EXPECT_EQ(measure.width(*f, text), expected);
            EXPECT_EQ(measure.width(*f, text), expected);  // the kept width
        }
        if (!text.isEmpty()) {
            EXPECT_GT(measure.width(large, text), measure.width(small, text));
        }
    }

    // Many long texts, as a legend value cut short character by character measures them.
    const QString longText = QString(QStringLiteral("0123456789")).repeated(100);
    for (int n = 0; n < 200; ++n) {
        const QString text = QString::number(n) + longText;
        EXPECT_EQ(measure.width(small, text), QFontMetricsF(small.font(), &device).horizontalAdvance(text));
        ASSERT_LE(measure.characterCount(), kennlinien::TextMeasure::kMaxCharacters);
    }
    for (int size = 1; size <= 100; ++size) {
        measure.font(QStringLiteral("Small Fonts"), size, &device);
        ASSERT_LE(measure.fontCount(), kennlinien::TextMeasure::kMaxFonts);
    }
}

// The chart keeps what it worked out (curve points, background, the whole picture) while the
// state it was worked out from stays the same. Every input changed alone after a drawing gives
// the picture a new control draws from the changed state, and a picture unlike the one before.
TEST(ChartDrawing, EachInputChangedAloneIsDrawn)
{
    struct Curve {
        int16_t r = 127, g = 0, b = 0, typ = 3;
        double ir = 200;
        int32_t tr = 8000;
        double isd = 400;
        int32_t tsd = 200;
        double ii = 4400;
        bool i2t = true;
        double icu = 85000;
        int32_t hz = 50;
        QString name = QStringLiteral("Kyr3");
        bool enable = true;
    };
    struct Case {
        const char* input;
        std::function<void(Curve&)> curve;        // a change of the first curve
        std::function<void(VKennlinien&)> chart;  // or of the chart
    };
    const Case cases[] = {
        {"ir", [](Curve& c) { c.ir = 250; }, {}},
        {"tr", [](Curve& c) { c.tr = 16000; }, {}},
        {"isd", [](Curve& c) { c.isd = 600; }, {}},
        {"tsd", [](Curve& c) { c.tsd = 100; }, {}},
        {"ii", [](Curve& c) { c.ii = 6000; }, {}},
        {"i2t", [](Curve& c) { c.i2t = false; }, {}},
        {"icu", [](Curve& c) { c.icu = 40000; }, {}},
        {"typ", [](Curve& c) { c.typ = 2; }, {}},
        {"hz", [](Curve& c) { c.hz = 60; }, {}},
        {"colour", [](Curve& c) { c.g = 90; }, {}},
        {"name", [](Curve& c) { c.name = QStringLiteral("Other"); }, {}},
        {"enable", [](Curve& c) { c.enable = false; }, {}},
        {"xstart", {}, [](VKennlinien& k) { k.setXstart(40); }},
        {"width", {}, [](VKennlinien& k) { k.resize(820, 500); }},
        {"height", {}, [](VKennlinien& k) { k.resize(800, 520); }},
        {"type text", {}, [](VKennlinien& k) { k.setlTypStr(0, QStringLiteral("T3")); }},
        {"legend text", {}, [](VKennlinien& k) {
             const QString e;
             k.setLText(0, QStringLiteral("Ir:"), QStringLiteral("0.9"), e, e, e, e, e, e, e, e, e, e, e, e, e, e);
         }},
        {"title", {}, [](VKennlinien& k) { k.setTitel(QStringLiteral("Other title")); }},
        {"heading", {}, [](VKennlinien& k) { k.setTopText(QStringLiteral("Other heading")); }},
        {"x caption", {}, [](VKennlinien& k) { k.setXText(QStringLiteral("seconds")); }},
        {"y caption", {}, [](VKennlinien& k) { k.setYText(QStringLiteral("amperes")); }},
        {"bottom text", {}, [](VKennlinien& k) { k.setBottomText2(QStringLiteral("other settings")); }},
    };
    auto setUp = [](VKennlinien& k, const Curve& c) {
        k.setLParam(0, c.enable, c.name, c.r, c.g, c.b, c.typ, c.ir, c.tr, c.isd, c.tsd, c.ii, c.i2t, 400, c.icu, c.hz);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto apply = [&](VKennlinien& k) {
            if (c.curve) {
                Curve changed;
                c.curve(changed);
                setUp(k, changed);
            } else {
                c.chart(k);
            }
        };
        auto prepare = [&](VKennlinien& k) {
            k.resize(800, 500);
            k.setXstart(25);
            k.setTitel(QStringLiteral("Curves"));
            k.setTopText(QStringLiteral("Heading"));
            k.setXText(QStringLiteral("t"));
            k.setYText(QStringLiteral("I"));
            k.setBottomText2(QStringLiteral("settings"));
            setUp(k, Curve{});
            k.setLParam(1, true, QStringLiteral("Kyr22"), 16, 127, 0, 2, 70, 8000, 140, 20, 1200, false, 100, 100000, 50);
            const QString e;
            k.setLText(0, QStringLiteral("Ir:"), QStringLiteral("1"), e, e, e, e, e, e, e, e, e, e, e, e, e, e);
        };
        // Drawn, changed, drawn again.
        VKennlinien k;
        prepare(k);
        k.MyDraw();
        const QImage before = k.pictureImage().copy();
        k.MyDraw();
        ASSERT_EQ(k.pictureImage(), before);
        apply(k);
        k.MyDraw();
        // Drawn from the changed state only.
        VKennlinien fresh;
        prepare(fresh);
        apply(fresh);
        fresh.MyDraw();
        EXPECT_EQ(k.pictureImage(), fresh.pictureImage());
        EXPECT_NE(k.pictureImage(), before);
    }
}

TEST(ChartSurface, WideCurveSegmentsAlongRowsAndColumnsCoverTheStrokedPixels)
{
    // On screen such segments of a curve are filled rather than stroked: the same pixels.
    const QPolygon polylines[] = {
        QPolygon({{10, 10}, {10, 80}, {40, 80}, {41, 85}, {41, 20}, {90, 20}}),
        QPolygon({{90, 90}, {20, 90}, {20, 30}, {25, 35}}),
        QPolygon({{50, 50}, {50, 50}}),
        QPolygon({{-20, 60}, {200, 60}, {95, -10}, {95, 200}}),
    };
    for (const QPolygon& points : polylines) {
        QImage filled(100, 100, QImage::Format_RGB32);
        QImage stroked(100, 100, QImage::Format_RGB32);
        filled.fill(Qt::white);
        stroked.fill(Qt::white);
        {
            QPainter p(&filled);
            kennlinien::ChartSurface surface(p, 1.0 / kTwipsPerPixel, 1500, 1500, true);
            surface.setPenColor(Qt::red);
            surface.setPenWidth(2);
            surface.drawDevicePolyline(points);
        }
        {
            QPainter p(&stroked);
            QPen pen(Qt::red);
            pen.setWidth(2);
            pen.setCapStyle(Qt::SquareCap);
            pen.setJoinStyle(Qt::BevelJoin);
            p.setPen(pen);
            for (qsizetype k = 1; k < points.size(); ++k)
                p.drawLine(points.at(k - 1), points.at(k));
        }
        EXPECT_EQ(filled, stroked) << points.first().x() << "," << points.first().y();
    }
}

namespace {

// The lines across a band of columns: runs of pixel rows dark over nearly the whole band.
int linesAcross(const QImage& img, int x1, int x2, int y1, int y2)
{
    int lines = 0;
    bool inLine = false;
    for (int y = y1; y <= y2; ++y) {
        int dark = 0;
        for (int x = x1; x <= x2; ++x)
            dark += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
        const bool line = dark >= (x2 - x1 + 1) * 9 / 10;
        lines += line && !inLine ? 1 : 0;
        inLine = line;
    }
    return lines;
}

// A part of the first page of a PDF file, rendered at `dpi` (pdftoppm); null when it could not be.
QImage renderedPdfPart(const QString& pdf, int dpi, const QRect& part)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return QImage();
    const QString prefix = pdf + QStringLiteral("-part");
    QProcess p;
    p.start(tool, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-x"), QString::number(part.x()),
                   QStringLiteral("-y"), QString::number(part.y()), QStringLiteral("-W"), QString::number(part.width()),
                   QStringLiteral("-H"), QString::number(part.height()), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), pdf, prefix});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QImage();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The legend is one opaque box on paper as on the screen: no grid line shows through it, and the
// lines along the bottom of its rows are covered by the rows below them (on paper the lines are
// four dots wide), so that the box shows the same lines on paper as on the screen: its top, the
// line under the heading, the line under each slot's name and the end of the last block.
TEST(ChartDrawing, TheLegendShowsTheSameLinesOnPaperAsOnTheScreen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm is needed to read the PDF back (Debian package poppler-utils, scripts/install-deps)";
    VKennlinien k;
    k.resize(1600, 1000);
    k.setXstart(25);
    k.setTitel(QStringLiteral("Legend"));
    const QString e;
    for (int16_t nr : {0, 1}) {
        k.setLParam(nr, true, QStringLiteral("N%1").arg(nr), 16, 16, 127, 2, 50, 6000, 100, 0, 1200, false, 100, 100000, 50);
        k.setLText(nr, QStringLiteral("Ir"), QStringLiteral("77"), QStringLiteral("tr"), QStringLiteral("10s"),
                   QStringLiteral("Isd"), QStringLiteral("300"), e, e, e, e, e, e, e, e, e, e);
    }
    constexpr int kExpectedLines = 5;
    // The right part of the legend, where no text stands, from above the box's top to above the
    // bottom of its title box (the legend ends above it); in twips.
    const auto band = [&](int marginLeft, int marginTop) {
        const double xL = marginLeft + 5.0 * k.plotWidth() / 6.0;
        const double xR = marginLeft + k.plotWidth();
        return QRectF(QPointF(xL + 0.6 * (xR - xL), marginTop - 60.0), QPointF(xR - 90.0, marginTop + k.plotHeight() / 6.0 - 30.0));
    };

    k.MyDraw();
    const QRectF onScreen = band(kMarginLeft, kMarginTop);
    const QRect screenPixels(QPoint(int(onScreen.left() / kTwipsPerPixel), int(onScreen.top() / kTwipsPerPixel)),
                             QPoint(int(onScreen.right() / kTwipsPerPixel), int(onScreen.bottom() / kTwipsPerPixel)));
    EXPECT_EQ(linesAcross(k.pictureImage(), screenPixels.left(), screenPixels.right(), screenPixels.top(), screenPixels.bottom()),
              kExpectedLines);

    // On an A3 page, rendered at the printer's 1200 dots per inch: one pixel a dot.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("legend.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A3));
    k.MyPrint2(&printer);
    ASSERT_EQ(printer.resolution(), 1200);
    const QRectF onPaper = band(1200, 1400);
    constexpr double kDotsPerTwip = 1200.0 / 1440.0;
    const QRect part(QPoint(int(onPaper.left() * kDotsPerTwip), int(onPaper.top() * kDotsPerTwip)),
                     QPoint(int(onPaper.right() * kDotsPerTwip), int(onPaper.bottom() * kDotsPerTwip)));
    const QImage paper = renderedPdfPart(pdf, 1200, part);
    ASSERT_EQ(paper.size(), part.size());
    EXPECT_EQ(linesAcross(paper, 0, paper.width() - 1, 0, paper.height() - 1), kExpectedLines);
    // Inside the box nothing of the grid's colours (each greener than it is red): only the white
    // of the fill and the grey and black of its lines.
    const int boxTop = int(std::ceil((1400 + 30) * kDotsPerTwip)) - part.top();
    int greenish = 0;
    for (int y = boxTop; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x)
            greenish += qGreen(paper.pixel(x, y)) > qRed(paper.pixel(x, y)) + 8 ? 1 : 0;
    EXPECT_EQ(greenish, 0);
}
