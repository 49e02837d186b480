// The document of a print for a printer, painted into a print file of the print folder.

#include "platform/printdocument.h"
#include "testsupport/fullfilesystem.h"
#include "shippedtexts.h"

#include <QPrinter>

#include <gtest/gtest.h>

#include <cerrno>

// A document that is not whole is said with the cause the folder gives: where the folder still
// took part of a write, the part that did not fit says why (the disk is full). Whatever error an
// earlier call had left was said in its place ("Input/output error" where none was left).
TEST(PrintDocument, ADocumentNotWholeInANearlyFullFolderIsSaidToBeFull)
{
    testsupport::FullFileSystem temp(64);
    if (!temp.skipReason().isEmpty())
        GTEST_SKIP() << temp.skipReason().toStdString();
    temp.put(QStringLiteral("filler"), QByteArray(40 * 1024, 'x'));  // some 24 KiB stay free
    printdocument::setFolder([&temp] { return temp.path(QString()); });
    testsupport_print::ShippedTexts texts("1033");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    for (const int leftBefore : {0, ENOENT}) {
        SCOPED_TRACE(leftBefore);
        printdocument::Painted painted;
        errno = leftBefore;
        printdocument::paintToFile(&texts, printer, [](QPrinter&) {}, painted);  // paints nothing
        EXPECT_TRUE(painted.bytes.isEmpty());
        EXPECT_TRUE(painted.error.contains(QStringLiteral("disk is full"), Qt::CaseInsensitive))
            << painted.error.toStdString();
    }
    printdocument::setFolder({});
    EXPECT_EQ(temp.entries(), QStringList{QStringLiteral("filler")});
}
