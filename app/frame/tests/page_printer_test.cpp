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

namespace {
class PagePrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath(QStringLiteral("out.pdf"));
        PagePrinter::setPrintDialog([this](QPrinter& printer) {
            ++dialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return accept;
        });
        PagePrinter::setPreviewDialog([this](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
            ++previews;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            paint(&printer);
        });
    }
    void TearDown() override
    {
        PagePrinter::setPrintDialog({});
        PagePrinter::setPreviewDialog({});
    }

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

    QTemporaryDir dir;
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

// Characters no installed font draws are laid out as the replacement character, a mark the page's
// font draws; every character some font draws, in whatever script, stays as the page holds it.
TEST_F(PagePrinterTest, CharactersNoFontDrawsPrintAsAMarkAndAllOthersUnchanged)
{
    // CJK ideographs and private-use characters: none of the program's fonts has them.
    const QString missing = QStringLiteral("\u4e00\u4e8c\ue000");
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
        {"outside the first plane", QStringLiteral("x\U0001F980y"), QStringLiteral("x\ufffdy")},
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
