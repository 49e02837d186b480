/*
 * Implements the export control: a label, a list of three slots and a button whose click runs
 * DoExport with the chosen slot, turning a thrown vb::VbError into an error box. exportToWorkbook
 * works in a fixed order: check the configuration, resolve and open the workbook, check the
 * worksheet, build ten values, choose the column, write every cell in one setCells call and save.
 * m_config supplies paths, sheet names and cell positions, and m_values supplies the breaker data.
 * Each expected failure ends in a message box and stops before anything is saved. resizeLayout and
 * its two helpers size and place the child widgets.
 */
#include "export/kyrexcelexp2.h"

#include "export/exportlog.h"
#include "export/xlsxworkbook.h"
#include "interfaces/breakersetting.h"
#include "export/ziplibrary.h"
#include "param_controls/tooltipclass.h"
#include "platform/loadfailure.h"
#include "platform/messageservice.h"
#include "platform/savefailure.h"
#include "platform/twips.h"
#include "platform/vb.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// The values in writing order; rows from the first setting on are written only where the
// position exists.
constexpr int kAlwaysWritten = 4;

} // namespace

// Builds the three child widgets with placeholder texts, which init later replaces, and wires the
// button. The click handler maps the list index to a slot: index 0 gives slot 1 and index 2 gives
// slot 3. An index of -1, meaning nothing is selected, returns without exporting.
KyrExcelExp2::KyrExcelExp2(QWidget* parent)
    : QWidget(parent)
{
    m_export = new QPushButton(QStringLiteral("Export"), this);
    m_export->setObjectName(QStringLiteral("Export"));
    m_expSp = new QComboBox(this);
    m_expSp->setObjectName(QStringLiteral("ExpSp"));
    m_expSp->addItems({QStringLiteral("Sp. 1"), QStringLiteral("Sp. 2"), QStringLiteral("Sp. 3")});
    m_label1 = new QLabel(QStringLiteral("Label1"), this);
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setObjectName(QStringLiteral("Label1"));
    // Design-time places: the label left of the list on the first line, the button below.
    const int lineHeight = m_expSp->sizeHint().height();
    // All three widgets take the list's natural height, so the label and the list share one line
    // and the button sits exactly one line below them.
    m_label1->setGeometry(0, 0, twips::toPixels(600), lineHeight);
    m_expSp->setGeometry(twips::toPixels(720), 0, twips::toPixels(900), lineHeight);
    m_export->setGeometry(0, lineHeight, twips::toPixels(1000), lineHeight);
    connect(m_export, &QPushButton::clicked, this, [this] {
        const int index = m_expSp->currentIndex();
        if (index < 0 || index > 2)
            return;
        // A VbError thrown by the export, such as a missing worksheet or a workbook that cannot be
        // saved, is caught here and shown as an error box under the source name Export_Click.
        try {
            DoExport(int16_t(index + 1));
        } catch (const vb::VbError& e) {
            MessageService::instance().showError(QStringLiteral("Export_Click"), e.number(), e.description());
        }
    });
}

KyrExcelExp2::~KyrExcelExp2() = default;

// Loads the configuration and shows nothing when that succeeds. On failure the box text takes one
// cause, checked in this order: the caller's reason when no path was given, then the refusal
// recorded for a file that could not be read, then the path and the parser's error text.
void KyrExcelExp2::SetPath(const QString& p, const QString& noPathReason)
{
    if (m_config.load(p, obKyrResText))
        return;
    // The fixed first line, then the file and why it did not load. A file that was not read at
    // all (missing, a pipe, far too large) is named by its refusal, which says the cause.
    QString text = QStringLiteral("Excel Export - Log CFG-File failed");
    // An empty path with a reason shows that reason. An empty path without one falls through, so
    // the configuration's own error texts describe it.
    if (p.isEmpty() && !noPathReason.isEmpty()) {
        text += QStringLiteral("\r\n") + noPathReason;
    } else if (const FileReadError refusal = m_config.readError()) {
        text += QStringLiteral("\r\n") + refusal.text(obKyrResText);
    } else {
        if (!p.isEmpty())
            text += QStringLiteral("\r\n") + QDir::toNativeSeparators(p);
        text += QStringLiteral("\r\n") + m_config.errorText();
    }
    MessageService::instance().MsgBox(text, vb::vbOKOnly, m_OpenNewMsgTitle);
}

void KyrExcelExp2::Initialize_Tooltip(QWidget* window, const QString& strTT1, const QString& strTT2)
{
    // Assigning a new tool-tip object destroys any one made by an earlier call, so calling this
    // twice leaves only the second set of tips.
    m_toolTip = std::make_unique<pelmora::ToolTipClass>();
    m_toolTip->Create(window, -1, -1);
    m_toolTip->AddTool(m_expSp, strTT1, 0);
    m_toolTip->AddTool(m_export, strTT2, 0);
}

void KyrExcelExp2::Enable(bool b)
{
    m_export->setEnabled(b);
    m_expSp->setEnabled(b);
}

bool KyrExcelExp2::CheckExportPossible() const
{
    // Asks the configuration with the same key the export uses. The slot is the list index plus
    // one, so with nothing selected (index -1) it asks for slot 0.
    return m_config.isExportPossible(m_values.m_norm, QString::number(m_values.m_bg),
                                     QString::number(m_expSp->currentIndex() + 1), m_values.m_typ);
}

void KyrExcelExp2::setUpButton()
{
    // A caption sizes the button to the text's width plus 240 twips of margin. Without a caption
    // the button shows the standard save icon at a fixed 375 twips. Either way it is then moved so
    // its right edge meets the control's right edge.
    if (!m_BtnText.isEmpty()) {
        m_export->setText(m_BtnText);
        m_export->setIcon(QIcon());
        m_export->resize(QFontMetrics(font()).horizontalAdvance(m_BtnText) + twips::toPixels(240), m_export->height());
    } else {
        m_export->setText(QString());
        m_export->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
        m_export->resize(twips::toPixels(375), m_export->height());
    }
    m_export->move(width() - m_export->width(), m_export->y());
}

void KyrExcelExp2::setUpLabel()
{
    // The text is always set, but the width changes only for a non-empty text, so clearing the
    // text keeps the label's former width. resizeLayout ignores that width when the text is empty.
    m_label1->setText(m_LabelText);
    if (!m_LabelText.isEmpty())
        m_label1->resize(QFontMetrics(font()).horizontalAdvance(m_LabelText), m_label1->height());
}

void KyrExcelExp2::init()
{
    setUpButton();
    // Clearing before adding keeps repeated calls from stacking extra copies of the three slot
    // names. Selecting index 0 makes slot 1 the default.
    m_expSp->clear();
    m_expSp->addItems({m_sp1, m_sp2, m_sp3});
    m_expSp->setCurrentIndex(0);
    setUpLabel();
    resizeLayout();
    update();
}

void KyrExcelExp2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    resizeLayout();
}

void KyrExcelExp2::resizeLayout()
{
    // An m_align of -1 leaves the design-time places untouched. That holds until the host sets
    // another value.
    if (m_align == -1)
        return;
    setUpButton();
    const int w = width();
    const int h = height();
    setUpLabel();
    // The button takes the list's height so both stand on one line of equal height.
    m_export->resize(m_export->width(), m_expSp->height());
    const int gap = twips::toPixels(120);
    const bool label = !m_LabelText.isEmpty();
    // A control narrower than its parts gives the list no width rather than a negative one.
    const auto listWidth = [](int width) { return std::max(width, 0); };
    if (!m_vert) {
        m_export->move(w - m_export->width(), m_export->y());
        if (label) {
            // Side by side, the button sits at the right and the list fills the rest. Example:
            // with width 400, button 60, label 50 and a gap of 8 pixels, the list is 400-60-8-8-50
            // = 274 wide and starts at x 58.
            m_expSp->resize(listWidth(w - m_export->width() - gap - gap - m_label1->width()), m_expSp->height());
            m_expSp->move(m_label1->width() + gap, m_expSp->y());
        } else {
            m_expSp->resize(listWidth(w - m_export->width() - gap), m_expSp->height());
            m_expSp->move(0, m_expSp->y());
        }
        return;
    }
    // Stacked, the button moves to half the control's height: at the left for 0, centred for 1 and
    // at the right otherwise. The list spans the top line, beside the label when there is one, and
    // leaves no room for the button, which is on another line.
    int left = w - m_export->width();
    if (m_align == 0)
        left = 0;
    else if (m_align == 1)
        left = w / 2 - m_export->width() / 2;
    m_export->move(left, h / 2);
    if (label) {
        m_expSp->resize(listWidth(w - gap - m_label1->width()), m_expSp->height());
        m_expSp->move(m_label1->width() + gap, 0);
    } else {
        m_expSp->resize(w, m_expSp->height());
        m_expSp->move(0, 0);
    }
}

void KyrExcelExp2::DoExport(int16_t i)
{
    // The entry point for the host and the button; all the work happens in exportToWorkbook.
    exportToWorkbook(i);
}

QString KyrExcelExp2::workbookPath(const QString& norm) const
{
    // Joins the folder, one '/' and the file name. Example: with the configuration at
    // /cfg/export.xml, folder books and file iec.xlsx, the result is /cfg/books/iec.xlsx. An empty
    // folder yields the bare file name, and a relative folder stays relative when the
    // configuration has no path.
    QString folder = GetFilepath(norm);
    // A relative folder lies beside the configuration file.
    if (!folder.isEmpty() && QDir::isRelativePath(folder) && !m_config.path().isEmpty())
        folder = QFileInfo(m_config.path()).absoluteDir().filePath(folder);
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + GetFilename(norm);
}

void KyrExcelExp2::showBox(const QString& text) const
{
    MessageService::instance().MsgBox(text, vb::vbOKOnly, m_OpenNewMsgTitle);
}

void KyrExcelExp2::showRefusal(const XlsxWorkbook& book, const QString& path) const
{
    // Logs the technical text, then turns the refusal's cause into the matching user template.
    // Each template but the markup one is filled with the cleaned native path, the part's name and
    // the numeric limit. The markup template takes a text describing the markup cause in place of
    // the limit, so it returns early. A cause of None leaves the template empty.
    qCWarning(lcExport) << "workbook" << path << "refused:" << book.errorText();
    const WorkbookRefusal refusal = book.refusal();
    QString text;
    switch (refusal.cause) {
    case WorkbookRefusal::Cause::TooLarge:
        text = m_errorpartsize;
        break;
    case WorkbookRefusal::Cause::SizeMismatch:
        text = m_errorpartheader;
        break;
    case WorkbookRefusal::Cause::TooManyRows:
        text = m_errorrows;
        break;
    case WorkbookRefusal::Cause::TooManyEntries:
        text = m_errorentries;
        break;
    case WorkbookRefusal::Cause::DuplicatePart:
        text = m_errorduplicate;
        break;
    case WorkbookRefusal::Cause::Markup:
        showBox(m_errormarkup.arg(QDir::toNativeSeparators(QDir::cleanPath(path)), refusal.part,
                                  loadfailure::RefusalText(obKyrResText, refusal.markup)));
        return;
    case WorkbookRefusal::Cause::None:
        break;
    }
    showBox(text.arg(QDir::toNativeSeparators(QDir::cleanPath(path)), refusal.part, QString::number(refusal.limit)));
}

void KyrExcelExp2::showLibraryMissing(const XlsxWorkbook& book, const QString& path) const
{
    // Fills %1 with the workbook path, %2 with the zip library's name and %3 with why it did not
    // load, as reported by the shared ZipLibrary instance.
    qCWarning(lcExport) << "workbook" << path << "not written:" << book.errorText();
    const ZipLibrary& library = ZipLibrary::instance();
    showBox(m_errorlibrary.arg(QDir::toNativeSeparators(QDir::cleanPath(path)), library.name(), library.error()));
}

namespace {

// The columns the data-file search tries: A to ZZ.
constexpr int kDataColumns = 26 + 26 * 26;

// Whether a cell holds the text (a number as the worksheet writes it).
bool holdsText(const CellGrid& grid, int row, int column, const QString& text)
{
    // A missing cell or an Empty one never matches, even when the sought text is empty. Otherwise
    // the comparison is exact and case-sensitive.
    const auto it = grid.find({row, column});
    return it != grid.end() && it->second.kind != CellValue::Kind::Empty && it->second.text == text;
}

// Whether a cell holds the number, as a number or a text of it.
bool holdsNumber(const CellGrid& grid, int row, int column, double number)
{
    const auto it = grid.find({row, column});
    if (it == grid.end())
        return false;
    const CellValue& v = it->second;
    // A number cell must be exactly equal. A text cell is trimmed and parsed, so " 2 " matches
    // slot 2 and "2a" does not. Any other kind never matches. The claim step writes the slot as
    // text, so a column claimed by an earlier export is matched here through the parse.
    if (v.kind == CellValue::Kind::Number)
        return v.number == number;
    if (v.kind != CellValue::Kind::Text)
        return false;
    bool ok = false;
    const double parsed = v.text.trimmed().toDouble(&ok);
    return ok && parsed == number;
}

} // namespace

QString KyrExcelExp2::dataFilePath() const
{
    // Follows the same rules as workbookPath, using the data folder and data file name in place of
    // the standard's.
    QString folder = GetDataPath();
    if (!folder.isEmpty() && QDir::isRelativePath(folder) && !m_config.path().isEmpty())
        folder = QFileInfo(m_config.path()).absoluteDir().filePath(folder);
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + GetDataName();
}

std::optional<QString> KyrExcelExp2::findDataColumn(XlsxWorkbook& book, const QString& path, const QString& sheet,
                                                    int16_t slot, std::vector<CellWrite>* claim) const
{
    // Only rows 1 to 4 and columns up to ZZ (26 + 676 = 702) are asked for, which are the cells
    // the search below looks at.
    const auto grid = book.readCells(sheet, 4, kDataColumns);
    if (!grid) {
        // A refusal gets its own template; any other read failure shows the raw error text with
        // the invalid-procedure-call number. Both return nullopt, so the caller stops without
        // writing.
        if (book.refusal().cause != WorkbookRefusal::Cause::None) {
            showRefusal(book, path);
        } else {
            MessageService::instance().MsgBox(book.errorText() + QStringLiteral(" - KyrExcelExp2 - ") +
                                              QString::number(vb::ErrInvalidProcedureCall));
        }
        return std::nullopt;
    }
    // The key's family text, for example Kyr3 for frame size 3.
    const QString family = QStringLiteral("Kyr") + QString::number(m_values.m_bg);
    // Columns are scanned from left to right and the first decision wins. A column with an empty
    // row 1 is claimed even when a column further right already holds this key, so such a key is
    // never reached.
    for (int column = 1; column <= kDataColumns; ++column) {
        const QString letters = xlsx::columnName(column);
        const auto first = grid->find({1, column});
        if (first == grid->end() || first->second.isEmpty()) {
            // A free column: claimed for this key.
            claim->push_back({letters + u'1', QStringLiteral("2")});
            claim->push_back({letters + u'2', m_values.m_norm});
            claim->push_back({letters + u'3', family});
            claim->push_back({letters + u'4', QString::number(slot)});
            return letters;
        }
        // A used column matches only when rows 2, 3 and 4 hold the standard, the family and the
        // slot; row 1 is not checked.
        if (holdsText(*grid, 2, column, m_values.m_norm) && holdsText(*grid, 3, column, family) &&
            holdsNumber(*grid, 4, column, slot))
            return letters;
    }
    // Returns an empty string, not nullopt, when every column up to ZZ belongs to another key; the
    // caller then falls back to the configured column.
    return QString();
}

void KyrExcelExp2::exportToWorkbook(int16_t slot)
{
    // The configuration's lookups take text keys, so the frame size and the slot are converted to
    // text once here.
    const QString size = QString::number(m_values.m_bg);
    const QString slotText = QString::number(slot);
    if (!m_config.isExportPossible(m_values.m_norm, size, slotText, m_values.m_typ)) {
        showBox(m_errortyp);
        return;
    }
    // Any nonzero mode, negative ones included, selects the data file.
    const bool dataFile = m_modus != 0;
    const QString path = dataFile ? dataFilePath() : workbookPath(m_values.m_norm);
    // The configured file name names a workbook in the configured folder, nothing else.
    const QString fileName = dataFile ? GetDataName() : GetFilename(m_values.m_norm);
    if (fileName.contains(u'/') || fileName.contains(u'\\') || fileName == QLatin1String("..")) {
        qCWarning(lcExport) << "the configured workbook name" << fileName << "is not a plain file name";
        // A name rejected here gets the worksheet error box and no file is opened.
        showBox(m_errorworksheet);
        return;
    }
    XlsxWorkbook book;
    // Each status other than Ok ends the export with its own box. Locked and the not-found and
    // unreadable cases add the workbook's error text in parentheses.
    switch (book.open(path)) {
    case XlsxWorkbook::Status::Ok:
        break;
    case XlsxWorkbook::Status::Unsupported:
        showBox(m_errorformat + QStringLiteral("\n") + path);
        return;
    case XlsxWorkbook::Status::Locked:
        showBox(m_errorlocked + QStringLiteral("\n") + path + QStringLiteral("\n(") + book.errorText() + u')');
        return;
    case XlsxWorkbook::Status::Refused:
        showRefusal(book, path);
        return;
    case XlsxWorkbook::Status::Unavailable:
        showLibraryMissing(book, path);
        return;
    case XlsxWorkbook::Status::NotAFile:
        // Shows only the refusal's own text, without adding the path.
        showBox(book.fileError().text(obKyrResText));
        return;
    case XlsxWorkbook::Status::NotFound:
    case XlsxWorkbook::Status::Unreadable:
        qCWarning(lcExport) << "workbook" << path << "cannot be opened:" << book.errorText();
        // A file the system would not let us read is named by its refusal, in the user's words.
        if (const FileReadError refusal = book.fileError())
            showBox(m_errorworksheet + QStringLiteral("\n") + refusal.text(obKyrResText));
        else
            showBox(m_errorworksheet + QStringLiteral("\n") + path + QStringLiteral("\n(") + book.errorText() + u')');
        return;
    }
    // The data file always uses its one table name, while a standard workbook takes the sheet
    // configured for the standard and frame size. A missing sheet throws rather than showing a
    // box, so the click handler reports it.
    const QString sheet = dataFile ? m_config.dataTableName() : m_config.sheetName(m_values.m_norm, size);
    if (!book.hasSheet(sheet))
        throw vb::VbError(vb::ErrSubscriptOutOfRange,
                          QStringLiteral("The workbook %1 has no worksheet \"%2\".").arg(path, sheet));

    // The cells in writing order.
    // A setting not available leaves its cell empty.
    using Cell = std::variant<double, QString, std::monostate>;
    auto setting = [](const std::optional<double>& v) -> Cell {
        return v ? Cell(*v) : Cell(std::monostate{});
    };
    // Tr: an absent value gives an empty cell, a positive time gives its VB string form, and zero
    // or a negative value gives the text OFF.
    const Cell trText = !m_values.m_tr     ? Cell(std::monostate{})
                             : *m_values.m_tr > 0 ? Cell(vb::CStr(*m_values.m_tr))
                                                  : Cell(QStringLiteral("OFF"));
    // I2T: absent gives an empty cell, true gives ON and false gives OFF.
    const Cell i2tText = !m_values.m_i2t ? Cell(std::monostate{})
                         : *m_values.m_i2t ? Cell(QStringLiteral("ON"))
                                           : Cell(QStringLiteral("OFF"));
    // The device name: frame size 3 with four poles reads KyrN3-4, and any other pole count leaves
    // KyrN3.
    QString device = QStringLiteral("KyrN") + size;
    if (m_values.m_polzahl == 4)
        device += QStringLiteral("-4");
    struct Value {
        QString position;
        Cell value;
    };
    // This order decides which entries kAlwaysWritten covers. Name, device, tripunit and In are
    // the first four; the five settings and I2T follow.
    const std::array<Value, 10> values{{{QStringLiteral("name"), m_values.m_nam},
                                        {QStringLiteral("device"), device},
                                        {QStringLiteral("tripunit"), m_values.m_typ},
                                        {QStringLiteral("In"), m_values.m_inenn},
                                        {settingName(Setting::Ir), setting(m_values.m_ir)},
                                        {settingName(Setting::Tr), trText},
                                        {settingName(Setting::Isd), setting(m_values.m_isd)},
                                        {settingName(Setting::Tsd), setting(m_values.m_tsd)},
                                        {settingName(Setting::Ii), setting(m_values.m_ii)},
                                        {QStringLiteral("I2T"), i2tText}}};
    std::vector<CellWrite> cells;
    QString column;
    // In data-file mode the claim cells, if any, are already in cells when the values are
    // appended. A nullopt means a box was shown and nothing is written.
    if (dataFile) {
        const auto found = findDataColumn(book, path, sheet, slot, &cells);
        if (!found)
            return;
        column = *found;
    }
    // Both modes fall back to the column configured for the name position when no column was
    // found. The true argument asks for the column, and false below asks for the row.
    if (column.isEmpty())
        column = m_config.cellPos(m_values.m_norm, size, slotText, m_values.m_typ, QStringLiteral("name"), true);
    for (size_t k = 0; k < values.size(); ++k) {
        const QString& position = values[k].position;
        const QString row = m_config.cellPos(m_values.m_norm, size, slotText, m_values.m_typ, position, false);
        // The first four values are appended whatever the lookups return. From index 4 on, a value
        // is skipped when the column or its row is missing.
        if (k >= kAlwaysWritten && (column.isEmpty() || row.isEmpty()))
            continue;
        // The address is the column letters followed by the row digits; for example, C and 8 give
        // C8.
        cells.push_back({column + row, values[k].value});
    }
    // A data-file mode of 1 or more also stamps the number 2 into row 1; negative modes write the
    // data file without it.
    if (dataFile && m_modus >= 1)
        cells.push_back({column + u'1', 2.0});
    // All or nothing: a bad address or value writes no cell at all.
    if (!book.setCells(sheet, cells)) {
        // A setCells failure has three kinds. A package refusal gets its template. A cell that
        // would split a shared formula is reported with the cell, the sheet and the formula's
        // range. Anything else is shown as raw error text.
        if (book.refusal().cause != WorkbookRefusal::Cause::None) {
            showRefusal(book, path);
            return;
        }
        if (const FormulaConflict conflict = book.formulaConflict(); !conflict.cell.isEmpty()) {
            qCWarning(lcExport) << "workbook" << path << "not written:" << book.errorText();
            showBox(m_errorformula.arg(QDir::toNativeSeparators(QDir::cleanPath(path)), conflict.cell, sheet,
                                       conflict.span));
            return;
        }
        MessageService::instance().MsgBox(book.errorText() + QStringLiteral(" - KyrExcelExp2 - ") +
                                          QString::number(vb::ErrInvalidProcedureCall));
        return;
    }
    // Locked and a missing library get the same boxes as at opening. Any other failure that
    // carries an OS error code shows the shared save-failure box, and one without a code throws
    // error 75 for the click handler.
    switch (book.save()) {
    case XlsxWorkbook::Status::Ok:
        break;
    case XlsxWorkbook::Status::Locked:
        showBox(m_errorlocked + QStringLiteral("\n") + path + QStringLiteral("\n(") + book.errorText() + u')');
        return;
    case XlsxWorkbook::Status::Unavailable:
        showLibraryMissing(book, path);
        return;
    default:
        // The file system refused the file: the box says why, the workbook is as it was.
        if (const int error = book.systemError(); error != 0) {
            MessageService::instance().MsgBox(savefailure::MessageText(obKyrResText, path, error), vb::vbCritical,
                                              savefailure::Title(obKyrResText, savefailure::Action::Workbook));
            return;
        }
        throw vb::VbError(75, QStringLiteral("The workbook %1 cannot be saved: %2").arg(path, book.errorText()));
    }
    // The closing note appears only after a successful save, and only when the host has set one.
    if (!m_OpenNewMsg.isEmpty())
        showBox(m_OpenNewMsg);
}
