// Fuzzes reading the print page back for printing: the page file's bytes (UTF-16 with its
// byte-order mark as the program writes it, or any other encoding the page declares) become the
// document that is then laid out and painted page by page, header and footer included, into a
// PDF held in memory.

#include "app/frame/pageprinter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace {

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
    QPdfWriter writer(&pdf);
    writer.setResolution(150);
    printer.printDocument(&writer);
    return 0;
}
