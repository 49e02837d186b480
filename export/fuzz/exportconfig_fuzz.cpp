// Fuzzes the export configuration reader: load, then every lookup and setter the export uses, then
// the save that parses the bytes read again and makes the setters' changes.

#include "export/exportconfig.h"
#include "platform/vb.h"
#include "testsupport/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    testsupport::FuzzFile file(data, size);
    ExportConfig config;
    config.load(file.path());
    const QString norms[] = {QStringLiteral("IEC"), QStringLiteral("UL/CSA"), QStringLiteral("O'x")};
    const char* positions[] = {"name", "device", "tripunit", "In", "Ir", "Tr", "Isd", "Tsd", "Ii", "I2T"};
    for (const QString& norm : norms) {
        config.filename(norm);
        config.filepath(norm);
        for (const char* size : {"2", "3", "4"}) {
            const QString s = QString::fromLatin1(size);
            config.sheetName(norm, s);
            for (const char* slot : {"1", "2", "3"}) {
                const QString sl = QString::fromLatin1(slot);
                config.isExportPossible(norm, s, sl, QStringLiteral("LI"));
                for (const char* p : positions) {
                    config.cellPos(norm, s, sl, QStringLiteral("LI"), QString::fromLatin1(p), true);
                    config.cellPos(norm, s, sl, QStringLiteral("LI"), QString::fromLatin1(p), false);
                }
            }
        }
        try {
            config.setFilepath(norm, QStringLiteral("/x"));
            config.setFilename(norm, QStringLiteral("a&b<'\".xlsx"));
        } catch (const vb::VbError&) {
            // no entry to change
        }
    }
    config.dataPath();
    config.dataName();
    config.dataTableName();
    try {
        config.setDataTableName(QStringLiteral("t"));
    } catch (const vb::VbError&) {
    }
    try {
        config.save();
    } catch (const vb::VbError&) {
        // nothing loaded, or the file cannot be written
    }
    return 0;
}
