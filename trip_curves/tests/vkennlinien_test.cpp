// The control's interface: slots and their enabling rule, the debounced redraw, errors, printing.

#include "platform/vb.h"
#include "platform/vbtimer.h"
#include "testsupport/eventloop.h"
#include "trip_curves/vkennlinien.h"
#include "testsupport/vberror.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Slot settings of the sample type-2 breaker, in a colour of its own.
void setSample(VKennlinien& k, int16_t nr, int16_t r, int16_t g, int16_t b, bool enable = true, double ii = 1200,
               int32_t tsd = 0, double inenn = 100, int32_t hz = 50)
{
    // Only enable, ii, tsd, inenn and hz vary between tests; the defaults make a slot that is
    // drawn, with ii 1200 above inenn 100, tsd 0 and hz 50.
    k.setLParam(nr, enable, QStringLiteral("C%1").arg(nr), r, g, b, 2, 50, 6000, 100, tsd, ii, false, inenn, 100000,
                hz);
}

bool containsColour(const QImage& img, QRgb colour)
{
    // Compares only the low 24 bits (red, green, blue), so pixel alpha does not matter; stops at
    // the first match.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

VbTimer* timer1(VKennlinien& k)
{
    // The tests take this timer's Enabled() as the sign that a redraw is pending.
    return k.findChild<VbTimer*>(QStringLiteral("Timer1"));
}

// A control whose first timer tick has passed: nothing pending, timer idle.
struct Settled {
    VKennlinien k;
    Settled()
    {
        k.resize(400, 300);
        // Waits up to 60000 for the first tick to draw and stop the timer, so later counts of
        // screen drawings start from a quiet control.
        testsupport::waitUntil([&] { return !timer1(k)->Enabled(); }, 60000);
    }
};

QByteArray printToPdf(VKennlinien& k, const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Reading the file back gives an empty array when it could not be opened, e.g. in a directory
    // that does not exist.
    k.MyPrint2(&printer);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int pdfPageCount(const QByteArray& pdf)
{
    // [^s] keeps the page tree out of the count: "/Type /Page" followed by a line break counts,
    // "/Type/Pages" does not.
    return static_cast<int>(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

} // namespace

TEST(VKennlinienSlots, SlotNumberOutOfRangeFails)
{
    Settled s;
    // Slot 10 is accepted but never drawn, so 11 is the first number past the end; -1 and 300 test
    // below and far above.
    for (int16_t nr : {int16_t(-1), int16_t(11), int16_t(300)}) {
        SCOPED_TRACE(nr);
        EXPECT_EQ(testsupport::vbErrorNumber([&] { setSample(s.k, nr, 1, 2, 3); }), vb::ErrSubscriptOutOfRange);
        EXPECT_EQ(testsupport::vbErrorNumber([&] { s.k.setlTypStr(nr, QStringLiteral("x")); }), vb::ErrSubscriptOutOfRange);
        const QString e;
        EXPECT_EQ(testsupport::vbErrorNumber([&] { s.k.setLText(nr, e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, e); }),
                  vb::ErrSubscriptOutOfRange);
    }
    // Refused calls leave nothing pending: the settled timer stays off.
    EXPECT_FALSE(timer1(s.k)->Enabled());
}

TEST(VKennlinienSlots, OnlyEnabledValidSlotsZeroToNineAreDrawn)
{
    struct Case {
        const char* what;
        std::function<void(VKennlinien&, int16_t, int16_t, int16_t, int16_t)> set;
        bool drawn;
    };
    const Case cases[] = {
        {"valid", [](VKennlinien& k, int16_t nr, int16_t r, int16_t g, int16_t b) { setSample(k, nr, r, g, b); }, true},
        {"not enabled", [](VKennlinien& k, int16_t nr, int16_t r, int16_t g, int16_t b) { setSample(k, nr, r, g, b, false); }, false},
        {"ii below inenn", [](VKennlinien& k, int16_t nr, int16_t r, int16_t g, int16_t b) { setSample(k, nr, r, g, b, true, 50); }, false},
        {"ii 0", [](VKennlinien& k, int16_t nr, int16_t r, int16_t g, int16_t b) { setSample(k, nr, r, g, b, true, 0); }, false},
        {"negative tsd", [](VKennlinien& k, int16_t nr, int16_t r, int16_t g, int16_t b) { setSample(k, nr, r, g, b, true, 1200, -1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh control per case, with MyDraw called directly, so the result does not wait for
        // the timer.
        VKennlinien k;
        k.resize(500, 350);
        c.set(k, 4, 201, 3, 7);
        c.set(k, 10, 3, 201, 7);  // slot 10 is never drawn
        k.MyDraw();
        // Slot 4's red shows only in the valid case; slot 10's green must never show.
        EXPECT_EQ(containsColour(k.pictureImage(), qRgb(201, 3, 7)), c.drawn);
        EXPECT_FALSE(containsColour(k.pictureImage(), qRgb(3, 201, 7)));
    }
}

TEST(VKennlinienRedraw, ChangingCallsInOneGoRedrawOnceAtTheNextTick)
{
    Settled s;
    const int before = s.k.screenDrawCount();
    for (int16_t nr = 0; nr < 5; ++nr)
        setSample(s.k, nr, 10, 20, 30 + nr);
    EXPECT_EQ(s.k.screenDrawCount(), before);
    EXPECT_TRUE(testsupport::waitUntil([&] { return s.k.screenDrawCount() > before; }, 60000));
    // Spinning a while after the first draw shows that no second one follows.
    testsupport::spin(150);
    EXPECT_EQ(s.k.screenDrawCount(), before + 1);
    EXPECT_FALSE(timer1(s.k)->Enabled());

    // The same values again change nothing and schedule nothing.
    setSample(s.k, 4, 10, 20, 34);
    // Slot 4 got blue 30 + 4 = 34 in the loop, so the call above repeats stored values and
    // schedules nothing.
    EXPECT_FALSE(timer1(s.k)->Enabled());
    testsupport::spin(150);
    EXPECT_EQ(s.k.screenDrawCount(), before + 1);

    // Texts alone redraw nothing either.
    s.k.setTopText(QStringLiteral("new heading"));
    s.k.setlTypStr(0, QStringLiteral("type"));
    testsupport::spin(120);
    EXPECT_EQ(s.k.screenDrawCount(), before + 1);
}

TEST(VKennlinienRedraw, RepaintsShowTheStoredState)
{
    Settled s;
    s.k.show();
    // Waits for the timer to be idle again after show, so the counts below start from a quiet
    // control.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !timer1(s.k)->Enabled(); }, 60000));
    s.k.MyDraw();
    const int drawn = s.k.screenDrawCount();
    // The repaint that MyDraw asks for shows its picture without drawing again.
    testsupport::spin(120);
    EXPECT_EQ(s.k.screenDrawCount(), drawn);
    // A text write draws nothing by itself; the next repaint draws the chart with it.
    s.k.setTopText(QStringLiteral("heading"));
    testsupport::spin(120);
    EXPECT_EQ(s.k.screenDrawCount(), drawn);
    // grab() paints the widget at once, so the draw it causes is counted without spinning.
    s.k.grab();
    EXPECT_EQ(s.k.screenDrawCount(), drawn + 1);
}

TEST(VKennlinienRedraw, XstartBelowOneBecomesTen)
{
    // NaN fails every comparison, yet it must be replaced just like the numbers below 1.
    for (double x : {0.5, 0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(x);
        VKennlinien k;
        k.resize(300, 200);
        k.setXstart(x);
        k.MyDraw();
        EXPECT_EQ(k.xstart(), 10.0);
        EXPECT_EQ(k.CalcX(10), 0);
    }
}

TEST(VKennlinienRedraw, DrawingErrorsGoToTheCallerButNeverEndTheProgram)
{
    Settled s;
    // hz 0: the short-time zone of the curve cannot be computed.
    setSample(s.k, 0, 10, 20, 30, true, 1200, 0, 100, 0);
    // The short-time and instantaneous zones both use the period term 1/(hz·2π), so hz 0 stops the
    // drawing with division by zero.
    EXPECT_EQ(testsupport::vbErrorNumber([&] { s.k.MyDraw(); }), vb::ErrDivisionByZero);

    // The pending redraw of the timer tick and a repaint meet the same error without a caller.
    const int before = s.k.screenDrawCount();
    // The count rises even though this draw fails, so failed draws are counted too.
    EXPECT_TRUE(testsupport::waitUntil([&] { return s.k.screenDrawCount() > before; }, 60000));
    s.k.show();
    const QImage shown = s.k.grab().toImage();
    // The paint event must absorb the error: grab still returns a picture.
    EXPECT_FALSE(shown.isNull());

    // The control keeps working once the settings are mended.
    setSample(s.k, 0, 10, 20, 30);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { s.k.MyDraw(); }), 0);
    EXPECT_TRUE(containsColour(s.k.pictureImage(), qRgb(10, 20, 30)));
}

TEST(VKennlinienPrint, OneLandscapePageWithPaperMargins)
{
    struct Case {
        const char* signature;
        int plotHeight;  // A4 landscape: 11,900 twips high, less the top and bottom margins
    };
    // Worked: 11900 − 1400 − 1600 = 8900 without a signature; a signature text raises the bottom
    // margin to 2200, giving 8300.
    for (const Case& c : {Case{"", 11900 - 1400 - 1600}, Case{"Signed", 11900 - 1400 - 2200}}) {
        SCOPED_TRACE(c.signature);
        QTemporaryDir dir;
        Settled s;
        setSample(s.k, 0, 16, 16, 127);
        s.k.setUnterschriftText(QString::fromLatin1(c.signature));
        const QByteArray pdf = printToPdf(s.k, dir.filePath(QStringLiteral("chart.pdf")));
        ASSERT_TRUE(pdf.startsWith("%PDF"));
        EXPECT_EQ(pdfPageCount(pdf), 1);
        const QRegularExpressionMatch box =
            QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0 0 ([0-9.]+) ([0-9.]+)")).match(QString::fromLatin1(pdf));
        ASSERT_TRUE(box.hasMatch());
        EXPECT_GT(box.captured(1).toDouble(), box.captured(2).toDouble());
        // After printing, the plot size is that of the paper drawing: 16840 − 1200 − 1500 = 14140
        // twips.
        EXPECT_EQ(s.k.plotWidth(), 16840 - 1200 - 1500);
        EXPECT_EQ(s.k.plotHeight(), c.plotHeight);
    }
}

TEST(VKennlinienPrint, TimerRunsAgainAfterEveryPrint)
{
    QTemporaryDir dir;
    Settled s;
    // A pending redraw waits for the print and follows it.
    setSample(s.k, 0, 16, 16, 127);
    const int before = s.k.screenDrawCount();
    ASSERT_FALSE(printToPdf(s.k, dir.filePath(QStringLiteral("a.pdf"))).isEmpty());
    // The setter just before printing left a redraw pending; printing must neither draw it on
    // screen nor drop it.
    EXPECT_EQ(s.k.screenDrawCount(), before);
    EXPECT_TRUE(timer1(s.k)->Enabled());
    EXPECT_TRUE(testsupport::waitUntil([&] { return s.k.screenDrawCount() == before + 1; }, 60000));

    // A printer that cannot start, and a drawing that fails on paper, report their error and
    // leave the timer running.
    EXPECT_EQ(testsupport::vbErrorNumber([&] { printToPdf(s.k, dir.filePath(QStringLiteral("no/such/dir/b.pdf"))); }),
              VKennlinien::kErrPrinter);
    EXPECT_TRUE(timer1(s.k)->Enabled());
    setSample(s.k, 0, 16, 16, 127, true, 1200, 0, 100, 0);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { printToPdf(s.k, dir.filePath(QStringLiteral("c.pdf"))); }), vb::ErrDivisionByZero);
    EXPECT_TRUE(timer1(s.k)->Enabled());
}

TEST(VKennlinienPrint, AnythingButAPrinterIsATypeMismatch)
{
    Settled s;
    QImage image(100, 100, QImage::Format_RGB32);
    // A QImage is a paint device but not a printer, so it is refused just as null is.
    EXPECT_EQ(testsupport::vbErrorNumber([&] { s.k.MyPrint2(&image); }), vb::ErrTypeMismatch);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { s.k.MyPrint2(nullptr); }), vb::ErrTypeMismatch);
    // Unlike the printer errors above, a refused device leaves the idle timer off: the check comes
    // before the timer is touched.
    EXPECT_FALSE(timer1(s.k)->Enabled());
}

TEST(VKennlinienScale, ChartHandsItsScaleAndModelCallsOn)
{
    VKennlinien k;
    k.setXstart(25);
    // Before the first drawing the plot is empty.
    EXPECT_EQ(k.CalcX(1000), 0);
    EXPECT_EQ(k.CalcY(5000), 0);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.RevCalcX(0); }), vb::ErrOverflow);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.RevCalcX(100); }), vb::ErrDivisionByZero);

    // The scale of the last drawing with the current xstart.
    k.resize(400, 300);
    k.MyDraw();
    // 15 twips per pixel: 6000 − 600 − 300 = 5100 wide and 4500 − 500 − 400 = 3600 high.
    const int w = 400 * 15 - 600 - 300;
    const int h = 300 * 15 - 500 - 400;
    ASSERT_EQ(k.plotWidth(), w);
    ASSERT_EQ(k.plotHeight(), h);
    EXPECT_EQ(k.CalcX(25), 0);
    EXPECT_EQ(k.CalcX(100000), w);
    // 10,800,000 ms, TripModel::kNoTrip, sits at the top of the plot.
    EXPECT_EQ(k.CalcY(10800000), h);
    EXPECT_NEAR(k.RevCalcX(w), 100000, 1e-6);
    // CalcX uses the current xstart without a new drawing, so -1 has not been replaced by 10 and
    // the call fails.
    k.setXstart(-1);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.CalcX(500); }), vb::ErrInvalidProcedureCall);
    // 61 · 15 − 900 = 15 twips wide; xstart 1 is not below 1, so it stays.
    k.resize(61, 61);
    k.setXstart(1);
    k.MyDraw();
    ASSERT_EQ(k.plotWidth(), 15);
    // √100000 is the geometric middle of 1 and 100000; half of 15 is 7.5, expected as 8.
    EXPECT_EQ(k.CalcX(std::sqrt(100000.0)), 8);

    // The trip-time model: inenn plays no part.
    const kennlinien::TripModel model({50, 6000, 100, 0, 1200, false, 100000, 2, 50});
    // With ir 50 the long-time pick-up is 55: 60 is long-time, 101 lies past isd 100, and 1500
    // past ii 1200.
    for (double i : {60.0, 101.0, 1500.0})
        EXPECT_EQ(k.KL(i, 12345, 50, 6000, 100, 0, 1200, false, 100000, 2, 50), model.tripTime(i)) << i;
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.KL(101, 100, 50, 6000, 100, 0, 1200, false, 100000, 2, 0); }),
              vb::ErrDivisionByZero);
    EXPECT_EQ(k.Arcsin(0.5), kennlinien::TripModel::arcsin(0.5));
}

TEST(VKennlinienRedraw, ErrorsWithoutACallerAreLoggedUnderTheChartsCategory)
{
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture and
    // reaches the list through this static.
    static QStringList* warnings = nullptr;
    QStringList lines;
    warnings = &lines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                                                                const QString& message) {
        if (type == QtWarningMsg && warnings)
            warnings->append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
    });
    // Restores the previous handler and clears the pointer even when an assertion ends the test
    // early.
    const auto restore = qScopeGuard([&] {
        qInstallMessageHandler(previous);
        warnings = nullptr;
    });

    Settled s;
    setSample(s.k, 0, 10, 20, 30, true, 1200, 0, 100, 0);
    const int before = s.k.screenDrawCount();
    ASSERT_TRUE(testsupport::waitUntil([&] { return s.k.screenDrawCount() > before; }, 60000));
    s.k.show();
    s.k.grab();
    const QString expected = QStringLiteral(": Error(11): ");
    // The timer tick logs under "redraw" exactly once; show and grab may paint more than once,
    // hence at least one "repaint" line.
    EXPECT_EQ(lines.filter(QStringLiteral("kestavo.trip_curves: redraw") + expected).size(), 1) << lines.join('\n').toStdString();
    EXPECT_GE(lines.filter(QStringLiteral("kestavo.trip_curves: repaint") + expected).size(), 1) << lines.join('\n').toStdString();
}

TEST(VKennlinienRedraw, CurvesBeforeAFailingOneAreDrawnAndThoseAfterItAreNot)
{
    // Curves are worked out side by side, but drawn and failed in slot order, as one by one.
    VKennlinien k;
    k.resize(800, 500);
    // Ten curves side by side; the fifth with hz 0, so that its short-time zone cannot be worked out.
    auto set = [&](int16_t nr, int32_t hz) {
        // Worked for slot 4: ir 160, so 2.5·ir = 400, 12·ir = 1920 (the ii argument, above inenn
        // 160), and red 104.
        const double ir = 40 + 30 * nr;
        k.setLParam(nr, true, QStringLiteral("C%1").arg(nr), static_cast<int16_t>(100 + nr), 0, 0, 2, ir, 6000, 2.5 * ir, 0,
                    12 * ir, false, ir, 100000, hz);
    };
    for (int16_t nr = 0; nr < 10; ++nr)
        set(nr, nr == 4 ? 0 : 50);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Slots 0 to 3 come out, 4 fails and 5 to 9 stay out; the second round repeats the draw on
        // unchanged settings and must give the same picture.
        EXPECT_EQ(testsupport::vbErrorNumber([&] { k.MyDraw(); }), vb::ErrDivisionByZero);
        for (int16_t nr = 0; nr < 10; ++nr)
            EXPECT_EQ(containsColour(k.pictureImage(), qRgb(100 + nr, 0, 0)), nr < 4) << nr;
    }
    set(4, 50);
    EXPECT_EQ(testsupport::vbErrorNumber([&] { k.MyDraw(); }), 0);
    for (int16_t nr = 0; nr < 10; ++nr)
        EXPECT_TRUE(containsColour(k.pictureImage(), qRgb(100 + nr, 0, 0))) << nr;
}
