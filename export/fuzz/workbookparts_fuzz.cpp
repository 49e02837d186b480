// Fuzzes the workbook layer's readers of package parts: the package relationships, the workbook
// with its relationships, the worksheet that gets cells written, and the calculation chain and
// content types that follow a replaced formula, and the reading of a worksheet's cells with its
// shared strings. The input holds up to six parts separated by a NUL byte: root relationships,
// workbook, workbook relationships, worksheet, calculation chain, shared strings.

#include "export/xlsxworkbook.h"

#include <QByteArray>
#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    auto part = [&](int i) { return i < parts.size() ? parts[i] : QByteArray(); };
    const QString wb = xlsx::officeDocumentPart(part(0));
    xlsx::resolveTarget(wb, QString::fromUtf8(part(2).left(64)));
    xlsx::sheetParts(part(1), part(2), wb.isEmpty() ? QStringLiteral("xl/workbook.xml") : wb);
    QString error;
    const std::vector<CellWrite> cells = {{QStringLiteral("C5"), QStringLiteral(" text ")},
                                          {QStringLiteral("B2"), 2.5},
                                          {QStringLiteral("AA100"), QString::fromUtf8(part(1).left(40))},
                                          {QStringLiteral("A1"), -0.0}};
    QStringList formulas;
    FormulaConflict conflict;
    xlsx::writeCells(part(3), cells, &error, &formulas, &conflict);
    xlsx::readCells(part(3), part(5), 4, 702, &error);
    bool empty = false;
    xlsx::dropChainEntries(part(4), 1, {QStringLiteral("C5"), QStringLiteral("B2")}, &empty);
    xlsx::dropElements(part(4), "Override", "PartName", QStringLiteral("/xl/calcChain.xml"));
    return 0;
}
