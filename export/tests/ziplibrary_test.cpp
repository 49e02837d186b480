// The zip library is loaded at the first export, not at start, and an export without it says so
// and leaves the workbook alone.
//
// The library is loaded once a process, so the tests that go through the process's library need
// a process of their own: CTest runs each test alone. This program does not link libzip, so what
// /proc/self/maps shows is what the export layer loaded.

#include "export/kyrexcelexp2.h"
#include "export/xlsxworkbook.h"
#include "export/ziplibrary.h"
#include "testsupport/messagerecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool zipLibraryMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libzip.so");
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The export control set up to write slot 1 of book.xlsx in a folder of its own.
struct ExportSetup {
    QTemporaryDir dir;
    QString book = dir.filePath(QStringLiteral("book.xlsx"));
    testsupport::MessageRecorder boxes;
    KyrExcelExp2 control;

    ExportSetup()
    {
        QFile::copy(QStringLiteral(KESTAVO_TEST_DATA_DIR "/book.xlsx"), book);
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
        QString positions;
        int row = 5;
        for (const char* name : {"name", "device", "tripunit", "In"})
            positions += QStringLiteral("<pos name=\"%1\" col=\"C\" row=\"%2\"/>").arg(QLatin1String(name)).arg(row++);
        const QString cfg = dir.filePath(QStringLiteral("export.xml"));
        QFile f(cfg);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("<zandrix><export><norm value=\"IEC\" path=\"%1\" filename=\"book.xlsx\">"
                               "<family name=\"Kyr\"><bg value=\"3\" name=\"frame 3\"><col nr=\"1\">"
                               "<unit name=\"LI\">%2</unit></col></bg></family></norm></export></zandrix>")
                    .arg(dir.path().toHtmlEscaped(), positions)
                    .toUtf8());
        f.close();
        control.m_errorworksheet = QStringLiteral("cannot open");
        control.m_errorlibrary = QStringLiteral("library %1|%2|%3");
        control.m_OpenNewMsg = QStringLiteral("written");
        control.SetPath(cfg);
        control.m_values.m_norm = QStringLiteral("IEC");
        control.m_values.m_bg = 3;
        control.m_values.m_polzahl = 3;
        control.m_values.m_typ = QStringLiteral("LI");
        control.m_values.m_nam = QStringLiteral("Feeder 1");
        control.m_values.m_inenn = 250;
    }
};

constexpr const char* kOwnProcess = "the zip library was asked for earlier in this process; run the test alone";

TEST(ZipLibraryLoading, NotMappedUntilTheFirstExport)
{
    if (!ZipLibrary::useLibrary(ZipLibrary::kDefaultName))
        GTEST_SKIP() << kOwnProcess;
    ExportSetup setup;
    EXPECT_FALSE(zipLibraryMapped()) << "libzip is loaded before any workbook was opened";
    const QByteArray before = fileBytes(setup.book);

    setup.control.DoExport(1);

    ASSERT_EQ(setup.boxes.count(), 1);
    EXPECT_EQ(setup.boxes.messages()[0].text, QStringLiteral("written"));
    EXPECT_NE(fileBytes(setup.book), before);
    EXPECT_TRUE(zipLibraryMapped());
}

TEST(ZipLibraryLoading, WithoutTheLibraryTheExportSaysSoAndWritesNothing)
{
    const char* missing = "libkestavo-missing-zip.so.4";
    if (!ZipLibrary::useLibrary(missing))
        GTEST_SKIP() << kOwnProcess;
    ExportSetup setup;
    const QByteArray before = fileBytes(setup.book);
    const QStringList filesBefore = QDir(setup.dir.path()).entryList(QDir::Files | QDir::Hidden);

    setup.control.DoExport(1);

    ASSERT_EQ(setup.boxes.count(), 1);
    const QString text = setup.boxes.messages()[0].text;
    const QString expected = QStringLiteral("library %1|%2|").arg(QDir::toNativeSeparators(setup.book),
                                                                   QLatin1String(missing));
    EXPECT_TRUE(text.startsWith(expected)) << text.toStdString();
    EXPECT_GT(text.size(), expected.size()) << "the loader's reason is missing";
    EXPECT_EQ(fileBytes(setup.book), before);
    EXPECT_EQ(QDir(setup.dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);

    // The workbook layer itself refuses every step, naming the library.
    XlsxWorkbook book;
    EXPECT_EQ(book.open(setup.book), XlsxWorkbook::Status::Unavailable);
    EXPECT_TRUE(book.errorText().contains(QLatin1String(missing))) << book.errorText().toStdString();
    EXPECT_FALSE(zipLibraryMapped());
}

TEST(ZipLibraryLoading, ALibraryThatCannotServeIsNotUsed)
{
    struct Case {
        const char* what;
        const char* library;
        const char* named;  // what the reason names
    };
    const Case cases[] = {
        {"no such file", "libkestavo-missing-zip.so.4", "libkestavo-missing-zip.so.4"},
        {"a library without the zip functions", "libm.so.6", "zip_close"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ZipLibrary library(k.library);
        EXPECT_FALSE(library.loaded());
        EXPECT_EQ(library.name(), QLatin1String(k.library));
        EXPECT_TRUE(library.error().contains(QLatin1String(k.named))) << library.error().toStdString();
        EXPECT_EQ(library.zip_open, nullptr);
    }
}

} // namespace
