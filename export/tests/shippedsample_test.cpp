// The shipped sample workbook labels each row with what the export writes into it: the rated
// current in amperes, the current settings as multiples of the reference the device database
// gives them, the times in their units.

#include "device_db/kyrdevinfo.h"
#include "export/exportconfig.h"
#include "export/xlsxworkbook.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(ShippedSample, EveryRowLabelSaysWhatTheExportWritesThere)
{
    ExportConfig config;
    ASSERT_TRUE(config.load(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/zandrix-export.xml"))) << config.errorText().toStdString();
    KyrDevInfo db;
    db.LoadData(QStringLiteral(KESTAVO_SOURCE_DATA_DIR "/KyrDevInfo.xml"));
    const QStringList devices = db.GetDevices();
    ASSERT_GT(devices.size(), 10);

    // What the export writes for a position: the unit of a value, or the reference of a multiple
    // (the device database's for every type that has the setting).
    struct Row {
        const char* position;
        const char* label;
        const char* reference;  // a multiple of this reference; none: a value in the label's unit
    };
    const Row rows[] = {
        {"In", "In [A]", nullptr},      {"Ir", "Ir [× In]", "In"}, {"Isd", "Isd [× Ir]", "Ir"},
        {"Ii", "Ii [× In]", "In"}, {"Tr", "tr [s]", nullptr},   {"Tsd", "tsd [ms]", nullptr},
    };
    for (const Row& row : rows) {
        if (!row.reference)
            continue;
        for (const QString& device : devices) {
            const QString depends = db.GetDepends(device, QLatin1String(row.position));
            if (!db.GetType(device, QLatin1String(row.position)).isEmpty()) {
                EXPECT_EQ(depends.toStdString(), row.reference) << device.toStdString() << " " << row.position;
            }
        }
    }

    for (const char* norm : {"IEC", "UL/CSA"}) {
        XlsxWorkbook book;
        const QString file = QDir(QStringLiteral(KESTAVO_SOURCE_DATA_DIR)).filePath(config.filename(QLatin1String(norm)));
        ASSERT_EQ(book.open(file), XlsxWorkbook::Status::Ok) << book.errorText().toStdString();
        for (const char* size : {"2", "3", "4"}) {
            const QString sheet = config.sheetName(QLatin1String(norm), QLatin1String(size));
            const std::optional<CellGrid> cells = book.readCells(sheet, 40, 1);
            ASSERT_TRUE(cells.has_value()) << sheet.toStdString();
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(norm) + " " + sheet.toStdString() + " " + row.position);
                const int r = config.cellPos(QLatin1String(norm), QLatin1String(size), QStringLiteral("1"), QStringLiteral("QP"),
                                             QLatin1String(row.position), false)
                                  .toInt();
                const auto label = cells->find({r, 1});
                ASSERT_NE(label, cells->end());
                EXPECT_EQ(label->second.text.toStdString(), row.label);
            }
        }
    }
}

}  // namespace
