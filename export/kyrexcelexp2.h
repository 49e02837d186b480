#pragma once

// The export control: writes one breaker's identification and protection settings into one of
// three column slots of a worksheet of an existing curve-selection workbook. The workbook, the
// worksheet and every cell come from the export configuration. The host sets the breaker values and the texts,
// loads the configuration with SetPath and calls DoExport with the slot.
//
// An export writes all of its cells or none: every address is checked before anything changes,
// and the workbook is saved in one atomic step.
//
// m_modus 0 writes the workbook of the breaker's standard at the configured column. Any other
// mode writes the configuration's data file: the column is the first of A..ZZ whose rows 2 to 4
// hold the breaker's key (standard, "Kyr" with the frame size, slot), or the first with an empty
// row 1, which is claimed for the key; with a mode of 1 or more row 1 then gets the number 2.
//
// With m_align other than -1 the control lays out its list and button on every resize: side by
// side (m_vert false) or stacked, the button left (0), centred (1) or right (other values).

#include "export/exportconfig.h"
#include "export/exportvalues.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ITextLookup;
class QComboBox;
class QLabel;
class QPushButton;
class XlsxWorkbook;
struct CellWrite;
namespace pelmora {
class ToolTipClass;
}

class KyrExcelExp2 : public QWidget {
    Q_OBJECT
public:
    explicit KyrExcelExp2(QWidget* parent = nullptr);
    ~KyrExcelExp2() override;

    // The breaker values an export writes.
    BreakerExportValues m_values;
    // Texts of the control and its messages.
    QString m_tooltip;
    QString m_sp1;
    QString m_sp2;
    QString m_sp3;
    QString m_BtnText;
    QString m_errorexcel;
    QString m_errorfile;
    QString m_errortabelle;
    QString m_errorworksheet;
    QString m_errorversion;
    QString m_errortyp;
    QString m_errorlocked;  // the workbook is open in another program
    QString m_errorformat;  // the workbook is in a format that cannot be written (.xls)
    // A workbook refused for what a part holds; %1 the workbook, %2 the part, %3 the limit.
    QString m_errorpartsize;     // a part unpacks to more than %3 MB
    QString m_errorpartheader;   // a part unpacks to another size than the package states
    QString m_errorrows;         // a worksheet holds a row beyond row %3
    QString m_errorentries;      // a part holds more than %3 entries
    QString m_errormarkup;       // a part's markup is refused, %3 says why
    QString m_errorduplicate;    // two entries of the package share the name %2
    // A cell would cut a formula that other cells share; %1 the workbook, %2 the cell, %3 the
    // worksheet, %4 the formula's range.
    QString m_errorformula;
    // The zip library cannot be loaded; %1 the workbook, %2 the library, %3 why.
    QString m_errorlibrary;
    QString m_xlsname;
    QString m_xlspath;
    QString m_csp1 = QStringLiteral("C");
    QString m_csp2 = QStringLiteral("H");
    QString m_csp3 = QStringLiteral("M");
    bool m_vert = false;
    int16_t m_align = -1;
    QString m_LabelText;
    int16_t m_modus = 0;
    QString m_OpenNewMsg;
    QString m_OpenNewMsgTitle = QStringLiteral("Excel export");
    // The language texts for the messages of a save that failed (English while none is set).
    ITextLookup* obKyrResText = nullptr;

    // Configuration. SetPath shows "Excel Export - Log CFG-File failed" when the file does not load;
    // without a path, with noPathReason (why none is named) where the caller knows it.
    void SetPath(const QString& p, const QString& noPathReason = QString());
    QString GetDataPath() const { return m_config.dataPath(); }
    QString GetDataName() const { return m_config.dataName(); }
    void SetDataPath(const QString& p) { m_config.setDataPath(p); }
    void SetDataTableName(const QString& p) { m_config.setDataTableName(p); }
    void SetDataName(const QString& name) { m_config.setDataName(name); }
    void SetFilename(const QString& norm, const QString& name) { m_config.setFilename(norm, name); }
    void SetFilepath(const QString& norm, const QString& path) { m_config.setFilepath(norm, path); }
    void Save() { m_config.save(obKyrResText); }
    QString GetFilename(const QString& norm) const { return m_config.filename(norm); }
    QString GetFilepath(const QString& norm) const { return m_config.filepath(norm); }
    const ExportConfig& config() const { return m_config; }

    void Initialize_Tooltip(QWidget* window, const QString& strTT1, const QString& strTT2);
    void Enable(bool b);
    bool CheckExportPossible() const;
    void init();
    // Writes the values into slot i (1..3). Reports the expected failures in message boxes;
    // throws vb::VbError for a missing worksheet or a workbook that cannot be saved.
    void DoExport(int16_t i);

    // The workbook's full path for a standard: folder, separator, file name; a relative folder
    // counts from the configuration file's folder.
    QString workbookPath(const QString& norm) const;
    // The same for the data file of the configuration.
    QString dataFilePath() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void exportToWorkbook(int16_t slot);
    // The button's caption or picture, its width and its left edge (at the right).
    void setUpButton();
    // The label's caption, and its width when it has one.
    void setUpLabel();
    void resizeLayout();
    // Data-file mode: the column holding the key of the breaker and slot, or the first free one
    // (then *claim receives the key's cells); empty when none up to ZZ. nullopt when the
    // worksheet cannot be read (the box has been shown).
    std::optional<QString> findDataColumn(XlsxWorkbook& book, const QString& path, const QString& sheet,
                                          int16_t slot, std::vector<CellWrite>* claim) const;
    void showBox(const QString& text) const;
    void showRefusal(const XlsxWorkbook& book, const QString& path) const;
    // The box for a workbook that cannot be read or written because the zip library is missing.
    void showLibraryMissing(const XlsxWorkbook& book, const QString& path) const;

    ExportConfig m_config;
    QPushButton* m_export = nullptr;
    QComboBox* m_expSp = nullptr;
    QLabel* m_label1 = nullptr;
    std::unique_ptr<pelmora::ToolTipClass> m_toolTip;
};
