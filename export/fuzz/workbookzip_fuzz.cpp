// Fuzzes the workbook layer on whole package files: opening the package, finding the workbook,
// its relationships and sheets, and reading (and checking as they unpack) the worksheet, the
// calculation chain and the content types that writing cells reads, and the cells and shared
// strings that the data-file export reads. Nothing is saved.

#include "export/xlsxworkbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The layer opens workbooks by path and by their suffix: each input becomes one file.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/workbookzip_fuzz-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("input.xlsx"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return 0;
    }
    XlsxWorkbook book;
    if (book.open(path) != XlsxWorkbook::Status::Ok)
        return 0;
    // The sheet names of the seeds; a name the workbook lacks is refused without reading.
    for (const char* sheet : {"Frame 3", "Notes", "Frame 2", "Sheet1", "Data", "Full"}) {
        const QString name = QString::fromLatin1(sheet);
        if (!book.hasSheet(name))
            continue;
        const std::vector<CellWrite> cells = {{QStringLiteral("C8"), 250.0},
                                              {QStringLiteral("C5"), QStringLiteral(" text ")},
                                              {QStringLiteral("B1"), -0.0}};
        book.readCells(name, 4, 702);
        book.setCells(name, cells);
    }
    return 0;
}
