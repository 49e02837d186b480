// Printing and previewing the print page: to a PDF file, page by page with header and footer.

#include "app/frame/pageprinter.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include "testsupport/boundedchild.h"
#include "testsupport/loopbacklistener.h"
#include "testsupport/fakeprintserver.h"
#include "testsupport/memoryfolder.h"
#include "fixture.h"
#include "app/frame/framestate.h"
#include "platform/printsystem.h"
#include "platform/printstep.h"
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextTable>
#include <cstdio>
#include <vector>
#include <memory>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fontconfig/fontconfig.h>

namespace {
class PagePrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath(QStringLiteral("out.pdf"));
        printstep::setDialogs({.print =
                                   [this](QPrinter& printer, const printsystem::Known&, printstep::Choice&) {
                                       ++dialogs;
                                       printer.setOutputFormat(QPrinter::PdfFormat);
                                       printer.setOutputFileName(pdf);
                                       return accept;
                                   },
                               .preview =
                                   [this](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
                                       ++previews;
                                       printer.setOutputFormat(QPrinter::PdfFormat);
                                       printer.setOutputFileName(pdf);
                                       paint(&printer);
                                   },
                               .sending = {}});
    }
    void TearDown() override { printstep::setDialogs({}); }

    // The question before the PDF file of an earlier print is replaced is answered Yes.
    testsupport::MessageRecorder replaceQuestions;

    // A page in UTF-16 with a byte-order mark, as the print page is written, of `rows` table rows.
    QString writePage(int rows)
    {
        QString html = QStringLiteral("<html><head><title>Anlage Süd</title></head><body><h1>Kyr</h1><table>");
        for (int i = 0; i < rows; ++i)
            html += QStringLiteral("<tr><td>Ir</td><td>%1 A</td></tr>").arg(i);
        html += QStringLiteral("</table></body></html>");
        const QString path = dir.filePath(QStringLiteral("page.htm"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QTextStream out(&f);
        out.setEncoding(QStringConverter::Utf16LE);
        out.setGenerateByteOrderMark(true);
        out << html;
        return path;
    }

    int pdfPages() const
    {
        QFile f(pdf);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QString text = QString::fromLatin1(f.readAll());
        return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    }

    // In memory: the tests that time the window's thread measure the print, not a busy disk's
    // sync of the saved file.
    testsupport::MemoryFolder dir;
    QString pdf;
    int dialogs = 0;
    int previews = 0;
    bool accept = true;
};
} // namespace

TEST_F(PagePrinterTest, PrintsTheLoadedPageToPdfOnAsManyPagesAsItNeeds)
{
    PagePrinter printer;
    printer.Navigate(writePage(3), 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(printer.printPending());
    EXPECT_EQ(printer.document().metaInformation(QTextDocument::DocumentTitle), QStringLiteral("Anlage Süd"));
    EXPECT_EQ(pdfPages(), 1);

    printer.Navigate(writePage(300), 1);
    EXPECT_GT(pdfPages(), 3);
}

TEST_F(PagePrinterTest, PreviewPaintsThePagesAndCancelledDialogPrintsNothing)
{
    PagePrinter printer;
    printer.Navigate(writePage(3), 0);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(pdfPages(), 1);

    QFile::remove(pdf);
    accept = false;
    printer.Navigate(writePage(3), 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PagePrinterTest, NothingHappensWithoutAPendingPrintOrAPage)
{
    PagePrinter printer;
    printer.DocumentComplete();
    printer.Navigate(QString(), 1);
    printer.Navigate(dir.filePath(QStringLiteral("missing.htm")), 1);
    EXPECT_FALSE(printer.printPending());
    EXPECT_EQ(dialogs + previews, 0);
}

// The preparation after the main window shows draws a page of its own off screen: nothing is
// shown or left behind, no dialog of the program's is opened, and a page printed after it is
// the page printed without it.
TEST_F(PagePrinterTest, PreparingPrintingShowsNothingAndChangesNothingPrinted)
{
    const QString page = writePage(40);
    const auto printed = [&] {
        PagePrinter printer;
        printer.Navigate(page, 1);
        QFile f(pdf);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // The file's creation time is the only part that may differ.
        return QString::fromLatin1(f.readAll()).remove(QRegularExpression(QStringLiteral("/CreationDate \\([^)]*\\)")));
    };
    const QString before = printed();
    ASSERT_FALSE(before.isEmpty());
    const qsizetype windows = QApplication::topLevelWidgets().size();

    PagePrinter::PreparePrinting();
    PagePrinter::PreparePrinting();

    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(printed(), before);
    EXPECT_EQ(dialogs, 2);
}

// A print server that takes the connection and never answers, one that answers every request
// after a second, one that answers the first two requests and holds the rest: preparing printing
// at start does not wait for any of them, and the window's event loop runs on at its pace while
// the server keeps it waiting. (Asked on this thread, the print system waited a minute and more
// for each request of a silent server; a slow one froze the window 8 s, one that stopped
// answering for good.)
TEST_F(PagePrinterTest, PreparingPrintingNeverWaitsForAPrintServer)
{
    const testsupport::LoopbackListener silent;
    const testsupport::FakePrintServer slow({.delayMs = 1000, .answered = -1});
    const testsupport::FakePrintServer stopping({.delayMs = 0, .answered = 2});
    const QString page = writePage(3);
    for (const QByteArray& address : {silent.address(), slow.address(), stopping.address()}) {
        SCOPED_TRACE(address.toStdString());
        ASSERT_FALSE(address.isEmpty());
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
            ::setenv("CUPS_SERVER", address.constData(), 1);
            testsupport::LoopWatch watch;
            PagePrinter::PreparePrinting();
            // And a preview and a print while the server keeps the question waiting.
            PagePrinter printer;
            printer.Navigate(page, 0);
            printer.Navigate(page, 1);
            const qint64 took = watch.held();
            std::fprintf(stderr, "preview and print in %lld ms: %d previews, %d print dialogs\n", took, previews, dialogs);
            if (took > 1500 || previews != 1 || dialogs != 1)
                return 1;
            QEventLoop loop;
            QTimer::singleShot(PagePrinter::kPrintServiceWaitMs + 1500, &loop, &QEventLoop::quit);
            loop.exec();
            std::fprintf(stderr, "prepared in %lld ms, longest gap %lld ms\n", watch.held(), watch.longestGap());
            return watch.longestGap() < 1500 ? 0 : 2;
        });
        EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: held past its time), status " << end.code;
    }
}

// With that server, a print and a preview never hold the window: the printers are asked for off
// its thread, and the preview and the print dialog open at once, offering a PDF file while no
// answer came (the dialog says so: no box); the page is printed to it. One question runs for
// both. (They took four minutes each, then 3 s each.)
TEST_F(PagePrinterTest, APrintServerThatDoesNotAnswerNeverHoldsAPrintAndPdfStaysAvailable)
{
    const testsupport::LoopbackListener server;
    ASSERT_FALSE(server.address().isEmpty());
    const QString page = writePage(3);
    const testsupport::ChildEnd end = testsupport::RunBoundedChild(1024, 60, [&] {
        ::setenv("CUPS_SERVER", server.address().constData(), 1);
        testsupport::MessageRecorder messages;
        std::vector<QPrinter::OutputFormat> formats;
        std::vector<std::size_t> offered;
        printstep::setDialogs({.print =
                                   [&](QPrinter& printer, const printsystem::Known& known, printstep::Choice&) {
                                       formats.push_back(printer.outputFormat());
                                       offered.push_back(known.printers.size());
                                       printer.setOutputFileName(pdf);
                                       return true;
                                   },
                               .preview =
                                   [&](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
                                       formats.push_back(printer.outputFormat());
                                       printer.setOutputFileName(pdf);
                                       paint(&printer);
                                   },
                               .sending = {}});
        const int asked = printsystem::questionCount();
        testsupport::LoopWatch watch;
        PagePrinter printer;
        printer.Navigate(page, 0);
        const qint64 first = watch.held();
        QFile::remove(pdf);  // the preview's file of the test: the print makes it new, without a question
        const qint64 removed = watch.held();
        printer.Navigate(page, 1);
        const qint64 second = watch.held() - removed;
        std::fprintf(stderr, "first %lld ms, second %lld ms, longest gap %lld ms, messages %d, formats %zu\n", first, second,
                     watch.longestGap(), messages.count(), formats.size());
        if (formats != std::vector<QPrinter::OutputFormat>{QPrinter::PdfFormat, QPrinter::PdfFormat} || pdfPages() != 1)
            return 1;
        if (offered != std::vector<std::size_t>{0} || messages.count() != 0)
            return 2;
        if (printsystem::questionCount() != asked + 1 || first > 1500 || second > 1500 || watch.longestGap() > 1500)
            return 3;
        return 0;
    });
    EXPECT_TRUE(end.ok()) << "signal " << end.signal << " (SIGALRM: held past its time), status " << end.code;
}

namespace {
// The first `count` characters of [from, to] that no font installed here draws, as the font
// system tells (a machine's fonts differ: a fallback font draws the ideographs, an emoji font the
// pictographs).
QString charactersNoFontDraws(char32_t from, char32_t to, int count)
{
    FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
    FcPattern* pattern = FcPatternCreate();
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    QString found;
    int left = count;
    for (char32_t c = from; c <= to && left > 0 && fonts; ++c) {
        bool drawn = false;
        for (int i = 0; i < fonts->nfont && !drawn; ++i) {
            FcCharSet* characters = nullptr;
            drawn = FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch
                && FcCharSetHasChar(characters, c);
        }
        if (!drawn) {
            found += QString::fromUcs4(&c, 1);
            --left;
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcPatternDestroy(pattern);
    FcObjectSetDestroy(objects);
    return left == 0 ? found : QString();
}
} // namespace

// Characters no installed font draws are laid out as the replacement character, a mark the page's
// font draws; every character some font draws, in whatever script, stays as the page holds it.
TEST_F(PagePrinterTest, CharactersNoFontDrawsPrintAsAMarkAndAllOthersUnchanged)
{
    // Three characters of the first plane no font draws (an ideograph where no fallback font has
    // it, else a private-use one), and one beyond it.
    QString missing = charactersNoFontDraws(0x4e00, 0x9fff, 3);
    if (missing.isEmpty())
        missing = charactersNoFontDraws(0xe000, 0xf8ff, 3);
    QString beyond = charactersNoFontDraws(0x1f980, 0x1f9ff, 1);
    if (beyond.isEmpty())
        beyond = charactersNoFontDraws(0xf0000, 0xffffd, 1);
    if (missing.isEmpty() || beyond.isEmpty())
        GTEST_SKIP() << "the fonts installed here draw every character this test would use";
    ASSERT_EQ(missing.size(), 3);
    ASSERT_EQ(beyond.size(), 2);
    struct Case {
        const char* name;
        QString text;
        QString printed;
    };
    const QString ordinary = QStringLiteral("Ir 1250 A, tr 10 s, Anlage S\u00fcd \u00b1 5 %");
    const QString drawable = QStringLiteral("\u0391\u03bb\u03c6\u03b1 \u0416\u0438\u0437\u043d\u044c \u00e6\u00f8\u00e5");
    const QString fffd(3, QChar(QChar::ReplacementCharacter));
    const Case cases[] = {
        {"ordinary", ordinary, ordinary},
        {"Greek and Cyrillic", drawable, drawable},
        {"none drawn", missing, fffd},
        {"mixed", QStringLiteral("a") + missing + QStringLiteral(" \u03b1") + missing + QStringLiteral("b"),
         QStringLiteral("a") + fffd + QStringLiteral(" \u03b1") + fffd + QStringLiteral("b")},
        // A character outside the first plane that no font has: one mark for its two halves.
        {"outside the first plane", QStringLiteral("x") + beyond + QStringLiteral("y"), QStringLiteral("x\ufffdy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = QStringLiteral("<html><head><title>T</title></head>"
                                            "<body style=\"font-family: 'DejaVu Sans', sans-serif; font-size: 9pt;\">"
                                            "<p>%1</p><table border=\"1\"><tr><td><b>%1</b></td><td>%1<br/>%1</td></tr>"
                                            "</table></body></html>")
                                 .arg(c.text.toHtmlEscaped());
        PagePrinter printer;
        printer.setPage(html.toUtf8(), dir.path());
        const QString text = printer.document().toPlainText();
        EXPECT_EQ(text.count(c.printed), 4) << text.toStdString();
        // The mark is drawn by the page's font, bold or not.
        for (const bool bold : {false, true}) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setBold(bold);
            for (const QChar ch : c.printed)
                EXPECT_TRUE(ch.isSpace() || QFontMetricsF(font).inFontUcs4(ch.unicode()));
        }
        // And so the printed file holds it (where the PDF text tool is installed).
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty())
            continue;
        QPrinter pdfPrinter(QPrinter::HighResolution);
        pdfPrinter.setOutputFormat(QPrinter::PdfFormat);
        pdfPrinter.setOutputFileName(pdf);
        printer.printDocument(&pdfPrinter);
        QProcess extract;
        extract.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(extract.waitForFinished(60000));
        const QString pdfText = QString::fromUtf8(extract.readAllStandardOutput());
        EXPECT_EQ(pdfText.count(c.printed), 4) << pdfText.toStdString();
    }
}

namespace {
// How deep the document's tables lie in one another.
int tableDepth(const QTextFrame* frame)
{
    int deepest = 0;
    for (const QTextFrame* child : frame->childFrames())
        deepest = std::max(deepest, tableDepth(child) + (qobject_cast<const QTextTable*>(child) ? 1 : 0));
    return deepest;
}

// The words of the document's text in the Latin-1 range (characters beyond it may print as a mark).
std::string words(const QTextDocument& document)
{
    QString text = document.toPlainText();
    text.removeIf([](QChar c) { return c.unicode() > 0xff; });
    QStringList all = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    all.sort();
    return all.join(QLatin1Char(' ')).toStdString();
}

QByteArray corpusPage(const char* name)
{
    QFile f(QStringLiteral(KESTAVO_FRAME_SOURCE_DIR "/fuzz/corpus_printedpage/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// The pages of the page as printing lays it out, at a printer's resolution.
int layoutPages(const PagePrinter& printer, const QString& pdf)
{
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(pdf);
    std::unique_ptr<QTextDocument> body(printer.document().clone());
    body->documentLayout()->setPaintDevice(&device);
    body->setPageSize(QSizeF(device.width(), device.height()));
    return body->pageCount();
}
} // namespace

TEST_F(PagePrinterTest, TablesInTablesAreLaidOutAsTheirTextBeyondThreeLevels)
{
    // A garbled print page: a row opened as <t> leaves each following table inside the one before,
    // ten levels deep, over several pages.
    const QByteArray garbled = corpusPage("slow-table-layout-4ad246be");
    PagePrinter slow;
    slow.setPage(garbled, dir.path());
    QTextDocument asWritten;
    asWritten.setHtml(QString::fromUtf16(reinterpret_cast<const char16_t*>(garbled.constData() + 2), (garbled.size() - 2) / 2));
    ASSERT_GT(tableDepth(asWritten.rootFrame()), 3);
    EXPECT_EQ(tableDepth(slow.document().rootFrame()), 3);
    EXPECT_EQ(words(slow.document()), words(asWritten));

    // Tables in cells up to three levels stay tables; the print page's own tables lie side by side
    // and the page reads exactly as written.
    for (int depth = 1; depth <= 5; ++depth) {
        SCOPED_TRACE(depth);
        QString html = QStringLiteral("x%1").arg(depth);
        for (int level = 0; level < depth; ++level)
            html = QStringLiteral("<table border=\"1\"><tr><td>a%1</td><td>b%1 c%1<br/>d%1</td></tr><tr><td>%2</td></tr></table>")
                       .arg(level)
                       .arg(html);
        PagePrinter printer;
        printer.setPage(html.toUtf8(), dir.path());
        QTextDocument written;
        written.setHtml(html);
        EXPECT_EQ(tableDepth(printer.document().rootFrame()), std::min(depth, 3));
        EXPECT_EQ(words(printer.document()), words(written));
        if (depth <= 3) {
            EXPECT_EQ(printer.document().toHtml(), written.toHtml());
        }
    }
    for (const char* name : {"breaker_de.htm", "breaker_en.htm", "ixo_de.htm", "ixo_en.htm"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = corpusPage(name);
        PagePrinter printer;
        printer.setPage(bytes, dir.path());
        QTextDocument written;
        written.setHtml(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2));
        EXPECT_EQ(tableDepth(written.rootFrame()), 1);
        EXPECT_EQ(printer.document().toHtml(), written.toHtml());
    }

    // And the garbled page is laid out, as printing lays it out; how long that takes beside the
    // real page is measured by the nested-tables benchmark.
    EXPECT_GT(layoutPages(slow, pdf), 0);
}
