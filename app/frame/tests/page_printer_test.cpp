// Printing and previewing the print page: to a PDF file, page by page with header and footer.

#include "app/frame/pageprinter.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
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
