// Fuzzes reading the print page back for printing: the page file's bytes (UTF-16 with its
// byte-order mark as the program writes it, or any other encoding the page declares) become the
// document that is then laid out at a printer's resolution and painted page by page, header and
// footer included. The pages go to a paint engine that takes every call and keeps nothing: writing
// them as PDF (embedding and compressing the fonts) costs twice what laying them out does and
// reads nothing of the page. The engine calls itself a PDF engine, so that text is laid out with
// the unhinted metrics of print, as on the program's printers; as a screen engine it would have
// every glyph hinted, which costs more than all the rest.

#include "app/frame/pageprinter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace {

// Takes every call and keeps nothing; the text items are read.
class NullEngine : public QPaintEngine {
public:
    NullEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { (void)item.text(); }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    Type type() const override { return QPaintEngine::Pdf; }
};

// A PDF writer's page, resolution and metrics with the engine above.
class PageDevice : public QPdfWriter {
public:
    explicit PageDevice(QIODevice* out) : QPdfWriter(out) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }

private:
    mutable NullEngine m_engine;
};

struct Bench {
    Bench()
    {
        static int argc = 1;
        static char name[] = "frame_printedpage_fuzz";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        // Qt's HTML parser warns about every odd attribute; thousands of warnings a second only
        // slow the run.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }
    // The page's folder: relative references resolve here, and it holds nothing.
    QTemporaryDir folder;
};

Bench& bench()
{
    static Bench b;
    return b;
}

} // namespace

// The font library keeps allocations of its caches out of reach on purpose; a page naming a font
// not used before reaches it. Leaks from it are not the page reader's leaks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bench();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bench& b = bench();
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    PagePrinter printer;
    printer.setPage(input, b.folder.path());

    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    PageDevice writer(&pdf);
    writer.setResolution(150);
    printer.printDocument(&writer);
    return 0;
}
