#pragma once

// Our workbook layer for Office Open XML workbooks (.xlsx, .xlsm): opens an existing workbook,
// writes cells of a named worksheet and saves it. Only the worksheet part that holds the target
// cells is rewritten; every other entry of the package keeps its bytes. The save rebuilds the
// package in memory and replaces the workbook through SafeFile, so a failure at any point leaves
// the workbook as it was.
//
// A workbook that another program has open is refused. Two signs count: a lock file beside it
// (LibreOffice ".~lock.<name>#", Excel "~$<name>") and an advisory (fcntl) lock held on the file
// by another process.
//
// Every part the layer reads is read as it unpacks, never trusting the sizes the package states,
// and an XML part is checked while it is read: a part that unpacks beyond what a workbook needs,
// to another size than the package states, or that holds more entries or rows than the layer
// takes is refused before anything is built from it (a small file can unpack to gigabytes).

#include "platform/readablefile.h"
#include "platform/xmlprecheck.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <variant>
#include <vector>

struct CellWrite {
    QString address;                      // "C7"
    // A number, a text, or nothing: the cell keeps its style and holds no value.
    std::variant<double, QString, std::monostate> value;
};

// A cell's value as the worksheet holds it (a formula's last result for a formula cell).
struct CellValue {
    enum class Kind { Empty, Number, Text, Boolean, Error };
    Kind kind = Kind::Empty;
    double number = 0;  // Number; 1 or 0 for Boolean
    QString text;       // Text; the error's text for Error
    bool formula = false;
    // No formula and no value, or an empty text.
    bool isEmpty() const { return !formula && (kind == Kind::Empty || (kind == Kind::Text && text.isEmpty())); }
};
// The cells read from a worksheet: (row, column), both from 1, to value; cells with no value
// and no formula are left out.
using CellGrid = std::map<std::pair<int, int>, CellValue>;

// A write refused because it would cut a formula that several cells share: the written cell is
// the master of a shared formula whose other cells stay, or lies in the range of an array or
// data-table formula that is not written as a whole.
struct FormulaConflict {
    QString cell;  // the written cell, "C8"
    QString span;  // the range of the formula, "C8:C10"
};

// Why a workbook is refused for what a part of it holds.
struct WorkbookRefusal {
    enum class Cause {
        None,
        TooLarge,        // a part unpacks to more than the limit (megabytes)
        SizeMismatch,    // a part unpacks to another size than the package states
        TooManyRows,     // a worksheet holds a row beyond the last a worksheet can have (rows)
        TooManyEntries,  // a part holds more entries (elements, attributes, texts) than the limit
        Markup,          // the check before parsing refused the part's XML (markup says why)
        DuplicatePart,   // two entries of the package have the name part
    };
    Cause cause = Cause::None;
    QString part;      // the part of the package, "xl/worksheets/sheet1.xml"
    qint64 limit = 0;  // the limit passed, in the unit of the cause
    XmlRefusal markup;
};

class XlsxWorkbook {
public:
    // Unavailable: the zip library that reads and writes packages cannot be loaded (errorText()
    // names it and tells why); nothing is read or written then.
    // NotAFile: a folder, a pipe or a device stands under the name (fileError() says so).
    enum class Status { Ok, NotFound, Unsupported, Locked, Unreadable, Refused, Unavailable, NotAFile };

    // Opens the workbook for writing. Nothing is changed on disk until save().
    Status open(const QString& path);
    QString errorText() const { return m_error; }
    // Why open() or setCells() refused the workbook; cause None otherwise.
    WorkbookRefusal refusal() const { return m_refusal; }
    // Why open() did not read the file at all (NotAFile); cause None otherwise.
    FileReadError fileError() const { return m_fileError; }
    // The bytes the reads of parts unpacked since open(), whether kept or refused.
    qint64 unpackedBytes() const { return m_unpacked; }
    QString path() const { return m_path; }

    bool hasSheet(const QString& name) const;
    // The cells of the named sheet up to that row and column; nullopt with errorText() (and
    // refusal()) when the sheet is missing or a part it reads is damaged or refused.
    std::optional<CellGrid> readCells(const QString& sheet, int lastRow, int lastColumn);
    // Writes all cells into the named sheet (name compared ignoring case), or none: false with
    // errorText() when the sheet is missing, an address is invalid or a value cannot be stored,
    // with refusal() when a part it reads is refused, and with formulaConflict() when a cell
    // would cut a shared or array formula.
    bool setCells(const QString& sheet, const std::vector<CellWrite>& cells);
    // The cell that made the last setCells() fail for a formula; cell empty otherwise.
    FormulaConflict formulaConflict() const { return m_conflict; }
    // Writes the changed parts back. Refuses (Locked) when another program has opened the workbook
    // meanwhile; any failure leaves the file untouched.
    Status save();
    // The system's error number when save() failed writing the file; 0 otherwise.
    int systemError() const { return m_systemError; }

private:
    // The bytes of a part, changed ones included; a worksheet gets its rows checked as well.
    std::optional<QByteArray> readPart(const QString& name, bool worksheet = false);
    QString sheetPart(const QString& name) const;
    // Takes the cells of the sheet out of the calculation chain: they hold no formula any more.
    // A chain left empty goes with its content type and its relationship.
    bool dropFromCalcChain(const QString& sheet, const QStringList& cells);
    // The new bytes of a part: replaced at save (and no longer removed).
    void changePart(const QString& part, const QByteArray& bytes);

    QString m_path;
    QString m_error;
    WorkbookRefusal m_refusal;
    FileReadError m_fileError;
    FormulaConflict m_conflict;
    qint64 m_unpacked = 0;
    int m_systemError = 0;
    QString m_workbookPart;
    QString m_workbookRelsPart;
    std::vector<std::pair<QString, QString>> m_sheets;  // name, part
    std::map<QString, QByteArray> m_changed;            // part, new bytes
    QSet<QString> m_removed;                            // parts to delete
};

namespace xlsx {
// What one part read from a package may hold: far beyond what a curve-selection workbook needs,
// and little enough that the tree built from it stays small.
constexpr qint64 kMaxPartBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxPartEntries = 500000;
// "AB12" -> column 28, row 12 (1-based). False for anything else or beyond XFD1048576.
bool parseCellAddress(const QString& address, int& column, int& row);
// 1 -> "A", 27 -> "AA".
QString columnName(int column);
// The worksheet XML with the cells set; nullopt with *error on bad XML, address or value, and
// with *conflict as well (when given) when a cell would cut a formula that other cells share.
// replacedFormulas, when given, receives the addresses of the cells whose formula was replaced.
std::optional<QByteArray> writeCells(const QByteArray& sheetXml, const std::vector<CellWrite>& cells, QString* error,
                                     QStringList* replacedFormulas = nullptr, FormulaConflict* conflict = nullptr);
// The cells of the worksheet XML up to that row and column, texts of shared strings taken from
// the shared-string table (may be empty); nullopt with *error when the worksheet cannot be read.
std::optional<CellGrid> readCells(const QByteArray& sheetXml, const QByteArray& sharedStringsXml, int lastRow,
                                  int lastColumn, QString* error);
// The calculation chain without the entries of these cells of the sheet with that sheet id.
// Every other entry keeps its bytes; only an entry that took its sheet id from a removed one
// gets the id written. *empty tells that no entry is left. nullopt when the chain cannot be
// edited entry by entry (not a chain, or a removed entry begins a dependency level or a child
// chain): the whole chain must go then.
std::optional<QByteArray> dropChainEntries(const QByteArray& chainXml, int sheetId, const QSet<QString>& cells, bool* empty);
// The XML without the elements of that local name whose attribute has that value (compared
// ignoring case); everything else keeps its bytes.
QByteArray dropElements(const QByteArray& xml, const char* element, const char* attribute, const QString& value,
                        int* dropped = nullptr);
// The part a relationship target names, seen from the source part ("xl/workbook.xml").
QString resolveTarget(const QString& sourcePart, const QString& target);
// The officeDocument target of the package relationships; empty when missing.
QString officeDocumentPart(const QByteArray& rootRels);
// The sheets (name, part) of the workbook part and its relationships, in workbook order.
std::vector<std::pair<QString, QString>> sheetParts(const QByteArray& workbookXml, const QByteArray& workbookRels,
                                                    const QString& workbookPart);
// Why the workbook counts as open in another program: the lock file found, or a note on an
// advisory lock; empty when it is free.
QString lockHolder(const QString& path);
} // namespace xlsx
