#pragma once

// VKennlinien: the trip-curve control. It draws up to ten trip characteristics with grid, labels
// and legend on its screen picture or on a printer page. The trip times come from the trip-time
// model (kennlinien::TripModel) and the positions from the chart scale (kennlinien::ChartScale);
// KL, Arcsin, CalcX, CalcY and RevCalcX hand their calls on to those.
//
// Failures are not handled here: every error (vb::VbError) goes to the caller. Only the repaint of
// the picture and the redraw timer, which have no caller, keep an error to themselves and log it
// (category kestavo.trip_curves).

#include "platform/outsidetext.h"
#include "platform/vbtimer.h"
#include "trip_curves/chartscale.h"
#include "trip_curves/textmeasure.h"
#include "trip_curves/tripmodel.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <QPolygon>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QPaintDevice;
class QPrinter;

namespace kennlinien {
class ChartSurface;
}

class VKennlinien : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 11;
    static constexpr int kDrawnSlots = 10;
    static constexpr int kLegendStrings = 16;
    static constexpr int kMaxLegendBlocks = 3;
    static constexpr int kRedrawInterval = 50;
    // Printer failure (the painter could not start on the printer).
    static constexpr int kErrPrinter = 482;

    explicit VKennlinien(QWidget* parent = nullptr);
    ~VKennlinien() override;

    // Chart texts and scale: plain stored values; writing them redraws nothing.
    double xstart() const { return m_scale.xstart(); }
    void setXstart(double v);
    QString titel() const { return m_titel; }
    void setTitel(const QString& s) { m_titel = s; m_imageFresh = false; }
    QString TopText() const { return m_topText; }
    void setTopText(const QString& s) { m_topText = s; m_imageFresh = false; }
    QString XText() const { return m_xText; }
    void setXText(const QString& s) { m_xText = s; m_imageFresh = false; }
    QString YText() const { return m_yText; }
    void setYText(const QString& s) { m_yText = s; m_imageFresh = false; }
    QString BottomText() const { return m_bottomText; }
    void setBottomText(const QString& s) { m_bottomText = s; m_imageFresh = false; }
    QString BottomText2() const { return m_bottomText2; }
    void setBottomText2(const QString& s) { m_bottomText2 = s; m_imageFresh = false; }
    QString UnterschriftText() const { return m_unterschriftText; }
    void setUnterschriftText(const QString& s) { m_unterschriftText = s; m_imageFresh = false; }

    // Stores the settings of curve slot nr (0 … 10). A slot stays disabled while ii < inenn or
    // tsd < 0. Schedules a redraw when a stored value changed. nr outside 0 … 10: error 9.
    void setLParam(int16_t nr, bool enable, const QString& name, int16_t r, int16_t g, int16_t b, int16_t typ,
                   double ir, int32_t tr, double isd, int32_t tsd, double ii, bool i2t, double inenn, double icu,
                   int32_t hz);
    // Whether slot nr draws its curve (true unless said otherwise); a slot whose curve is not
    // drawn (a setting it needs is not available) still shows its legend.
    void setCurveShown(int16_t nr, bool shown);
    // The type string of slot nr, the second label beside its curve.
    void setlTypStr(int16_t nr, const QString& s);
    // The sixteen legend strings of slot nr: odd ones are labels, even ones their values.
    void setLText(int16_t nr, const QString& s1, const QString& s2, const QString& s3, const QString& s4,
                  const QString& s5, const QString& s6, const QString& s7, const QString& s8, const QString& s9,
                  const QString& s10, const QString& s11, const QString& s12, const QString& s13,
                  const QString& s14, const QString& s15, const QString& s16);

    // Scale: offsets in the plot area of the last drawing (twips) for a current in A and a time in ms.
    int32_t CalcX(double x) const;
    int32_t CalcY(double y) const;
    double RevCalcX(int32_t x) const;
    double Arcsin(double d) const;
    // Trip time in ms at current i; 10,800,000 stands for "no trip". inenn plays no part.
    double KL(double i, double inenn, double ir, int32_t tr, double isd, int32_t tsd, double ii, bool i2t, double icu,
              int16_t typ, int32_t hz) const;

    // Draws the chart on the screen picture now.
    void MyDraw();
    // Prints the chart on one landscape page of the default printer.
    void MyPrint();
    // Prints the chart on one landscape page of p1, which must be a printer (error 13 otherwise).
    void MyPrint2(QPaintDevice* p1);

    // What slot nr holds (enable as the control keeps it); nr outside 0 … 10: error 9.
    bool slotEnabled(int16_t nr) const { checkSlot(nr); return m_slots[nr].enable; }
    bool slotCurveShown(int16_t nr) const { checkSlot(nr); return m_slots[nr].curveShown; }
    QString slotName(int16_t nr) const { checkSlot(nr); return m_slots[nr].name; }
    QColor slotRgb(int16_t nr) const { checkSlot(nr); return QColor(m_slots[nr].r, m_slots[nr].g, m_slots[nr].b); }
    const kennlinien::TripSettings& slotSettings(int16_t nr) const { checkSlot(nr); return m_slots[nr].trip; }
    double slotInenn(int16_t nr) const { checkSlot(nr); return m_slots[nr].inenn; }
    const std::array<QString, kLegendStrings>& slotLegend(int16_t nr) const { checkSlot(nr); return m_slots[nr].text; }

    // Plot size of the last drawing, in twips.
    int32_t plotWidth() const { return m_scale.plotWidth(); }
    int32_t plotHeight() const { return m_scale.plotHeight(); }
    // The scale of the last drawing with the current xstart.
    const kennlinien::ChartScale& scale() const { return m_scale; }
    // How many times the chart was drawn on the screen picture (for diagnostics and tests); a
    // drawing that finds the picture drawn from the same state and keeps it counts too.
    int screenDrawCount() const { return m_screenDrawCount; }
    // The characters the screen drawings have measured so far (widths not kept from before).
    std::size_t measuredCharacters() const { return m_textMeasure.measuredCharacters(); }
    // The screen picture as last drawn.
    const QImage& pictureImage() const { return m_image; }

    static constexpr double kNoTrip = kennlinien::TripModel::kNoTrip;
    // The most characters a legend line holds (UTF-16 units): longer texts are cut to it before
    // they are measured.
    static constexpr qsizetype kLongestLegendLine = outsidetext::kLongestLine;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The text, or its longest start followed by "..." that is at most `space` twips wide (empty
    // when not even one character fits).
    static QString fitText(kennlinien::ChartSurface& target, const QString& text, double space);
    // The text's start of at most kLongestLegendLine units, never parting a character.
    static QString legendStart(const QString& text);

private:
    struct Slot {
        bool enable = false;
        bool curveShown = true;
        QString name;
        int16_t r = 0, g = 0, b = 0;
        kennlinien::TripSettings trip;
        double inenn = 0;
        QString typStr;
        std::array<QString, kLegendStrings> text;

        bool operator==(const Slot&) const = default;
    };
    // What a slot shows in the legend.
    struct LegendInputs {
        bool enable = false;
        QString name;
        std::array<QString, kLegendStrings> text;

        bool operator==(const LegendInputs&) const = default;
    };
    // Everything the screen picture's background (all but the curves: grid, labels, texts,
    // legend) is drawn from.
    struct BackgroundInputs {
        QSize size;
        qreal pixelRatio = 1;
        double xstart = 0;
        std::array<QString, 7> texts;
        std::array<LegendInputs, kDrawnSlots> legend;

        bool operator==(const BackgroundInputs&) const = default;
    };
    // Everything the screen picture is drawn from.
    struct PictureInputs {
        BackgroundInputs background;
        std::array<Slot, kDrawnSlots> curves;

        bool operator==(const PictureInputs&) const = default;
    };
    // Everything a curve's strokes and label position are worked out from.
    struct CurveInputs {
        kennlinien::TripSettings trip;
        double xstart = 0;
        int32_t plotWidth = 0;
        int32_t plotHeight = 0;
        double unitsPerTwip = 0;
        int marginLeft = 0;
        int marginTop = 0;

        bool operator==(const CurveInputs&) const = default;
    };
    // One curve as drawn: its strokes on the device, and where its labels start.
    struct CurveShape {
        std::vector<QPolygon> strokes;
        bool labelled = false;
        double labelX = 0;  // twips from the plot's left edge
    };
    // A curve's shape kept for the screen picture, with what it was worked out from.
    struct KeptCurve {
        std::optional<CurveInputs> inputs;
        CurveShape shape;
    };
    class Picture;
    friend class Picture;

    void checkSlot(int16_t nr) const;
    void scheduleRedraw();
    void onTimerTick();
    // Renders the chart into the screen picture; from the repaint, errors stay here.
    void paintPicture(QPainter& windowPainter);
    void drawOnScreen();
    void printOn(QPrinter& printer);

    PictureInputs pictureInputs(QSize size, qreal pixelRatio) const;
    // Sets the margins and the scale for a target of this size (twips).
    void layOut(double widthTw, double heightTw, bool screen);
    void DrawChart(kennlinien::ChartSurface& target);
    // All but the curves: headings, captions, grid, axis labels, frame and legend.
    void drawBackground(kennlinien::ChartSurface& target);
    class CurveWork;
    // work: the curves of the screen picture, kept or being worked out; none: worked out here.
    void drawCurves(kennlinien::ChartSurface& target, CurveWork* work);
    CurveShape curveShape(const Slot& s, double unitsPerTwip) const;
    void DrawCurve(kennlinien::ChartSurface& target, const Slot& s, int nr, const CurveShape& shape);
    void DrawXGridLine(kennlinien::ChartSurface& target, double current);
    void DrawYGridLine(kennlinien::ChartSurface& target, double time);
    void PrintAligned(kennlinien::ChartSurface& target, const QString& text, int x, int y, int align);
    void drawLegend(kennlinien::ChartSurface& target);

    // xstart and the plot size of the last drawing.
    kennlinien::ChartScale m_scale;
    QString m_titel, m_topText, m_xText, m_yText, m_bottomText, m_bottomText2, m_unterschriftText;
    std::array<Slot, kSlotCount> m_slots;

    int m_marginLeft = 0, m_marginRight = 0, m_marginTop = 0, m_marginBottom = 0;

    bool m_redrawPending = false;
    VbTimer* m_timer1 = nullptr;
    Picture* m_picture1 = nullptr;
    QImage m_image;
    bool m_imageFresh = false;
    kennlinien::TextMeasure m_textMeasure;
    // What the screen picture shows, when it was drawn in full.
    std::optional<PictureInputs> m_pictureDrawn;
    // The screen picture's background as last drawn, and what it shows.
    QImage m_background;
    std::optional<BackgroundInputs> m_backgroundDrawn;
    std::array<KeptCurve, kDrawnSlots> m_keptCurves;
    int m_screenDrawCount = 0;
};
