// The diagnosis pages: reading the trip unit's store of ten records page by page, the overview of
// the records with their status and phase states, the check marks of the record items in the tree
// and the record page with the lamps, phase states and settings of one record.

#include "breaker_data/cdatalayer.h"
#include "breaker_data/isdtrip.h"
#include "interfaces/breakersetting.h"
#include "main_control/controltexts.h"
#include "main_control/diagnosispage.h"
#include "main_control/ledbar4control.h"
#include "main_control/paramdescriptors.h"
#include "main_control/main_controllog.h"
#include "main_control/pageevents.h"
#include "main_control/pageformat.h"
#include "main_control/pageframes.h"
#include "main_control/paramtypes.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "platform/messageservice.h"
#include "platform/twips.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

namespace {

// Each grid row carries its record number in this role, so opening a row never relies on the row
// index being the record.
constexpr int kRecordRole = Qt::UserRole;  // record 0..9 a grid row shows

// Status pictures: 1 OK, 2 warning, 3 overload, 4 trip, 5 no data.
QIcon statusPicture(int n)
{
    // Drawn in code on a transparent 16×16 pixmap, so the pictures need no image files.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Warning and overload share this triangle with its exclamation mark and differ only in fill
    // colour.
    auto triangle = [&](const QColor& fill) {
        QPainterPath path;
        path.moveTo(8, 1.5);
        path.lineTo(14.5, 14);
        path.lineTo(1.5, 14);
        path.closeSubpath();
        p.setPen(QPen(fill.darker(170), 1));
        p.setBrush(fill);
        p.drawPath(path);
        p.setPen(QPen(Qt::black, 1.6));
        p.drawLine(QPointF(8, 5.5), QPointF(8, 10));
        p.drawPoint(QPointF(8, 12));
    };
    switch (n) {
    case 1:
        p.setPen(QPen(QColor(0, 110, 0), 1));
        p.setBrush(QColor(40, 170, 40));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawPolyline(QPolygonF{QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5.5)});
        break;
    case 2:
        triangle(QColor(245, 210, 0));
        break;
    case 3:
        triangle(QColor(245, 140, 0));
        break;
    case 4:
        p.setPen(QPen(QColor(130, 0, 0), 1));
        p.setBrush(QColor(215, 20, 20));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    // Any n other than 1 to 4, including 5, draws the hollow grey circle of "no data".
    default:
        p.setPen(QPen(QColor(140, 140, 140), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 2, 12, 12));
        break;
    }
    return QIcon(pixmap);
}

QIcon checkMark()
{
    // The mark SetDiagHook puts on the tree items of records that hold data.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 130, 0), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)});
    return QIcon(pixmap);
}

// Key presses and mouse moves of the grid, handed to the control.
class GridEvents : public QObject {
public:
    GridEvents(QTreeWidget* grid, std::function<void(int)> key, std::function<void(QPoint)> move)
        : QObject(grid), m_grid(grid), m_key(std::move(key)), m_move(std::move(move))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Return and Enter are consumed (true) and passed to the key callback. Other keys
        // reach the grid's own handling.
        if (event->type() == QEvent::KeyPress && watched == m_grid) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_key(key);
                return true;
            }
        } else if (event->type() == QEvent::MouseMove && watched == m_grid->viewport()) {
            // Mouse moves arrive on the viewport, so the position is mapped to grid coordinates
            // before the callback. The move itself is not consumed.
            const QPoint inViewport = static_cast<QMouseEvent*>(event)->position().toPoint();
            m_move(m_grid->viewport()->mapTo(m_grid, inViewport));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeWidget* m_grid;
    std::function<void(int)> m_key;
    std::function<void(QPoint)> m_move;
};

// A time or date text as the locale shows it; empty when it does not read as one.
QString longTimeText(const QString& text)
{
    // CDate is only called once IsDate accepts the text.
    if (!vb::IsDate(text))
        return QString();
    return pageformat::longTime(vb::CDate(text).time());
}

QString shortDateText(const QString& text)
{
    if (!vb::IsDate(text))
        return QString();
    return pageformat::shortDate(vb::CDate(text).date());
}

} // namespace

DiagnosisPage::DiagnosisPage(PageContext& ctx, TreeMarks& marks, const ParamDescriptors& descriptors)
    : m_ctx(ctx), m_marks(marks), m_descriptors(descriptors)
{
    // The lamps and phase texts follow the breaker's current reference.
    connect(&ctx.events(), &PageEvents::currentReferenceChanged, this, &DiagnosisPage::setCurrentReference);
}

void DiagnosisPage::languageChanged()
{
    // The column headings are rewritten only while the breaker device is shown.
    if (m_ctx.device() == pages::DeviceBreaker)
        HeadLineText();
}

QString DiagnosisPage::shown(PageRow row)
{
    // The overview row refreshes the grid. Any other row given to this page refreshes the record
    // page. The returned name goes to the timing trace.
    if (row == PageRow::DiagnosisOverview) {
        UpdateMainDiag();
        return QStringLiteral("UpdateMainDiag");
    }
    UpdatePageDiag();
    return QStringLiteral("UpdatePageDiag");
}

// ---------------------------------------------------------------------------------------------
// Layout

void DiagnosisPage::buildValueRows()
{
    // Must run before buildDiagnosisPages: buildRecordPage fills these rows' settings frame and
    // connects their I2t box.
    m_values = std::make_unique<ValueRows>(m_ctx.frame(PageRow::FirstRecord), ValueRows::Record, true);
}

void DiagnosisPage::buildDiagnosisPages()
{
    buildRecordPage();
    buildDiagnosisOverview();
    // Texts are bound last, because the lamp panel only exists once buildRecordPage has run.
    m_lamps->bindTexts();
}

void DiagnosisPage::buildRecordPage()
{
    QWidget* page = m_ctx.frame(PageRow::FirstRecord);
    m_lamps = std::make_unique<LampPanel>(page, LampPanel::Kind::Record);
    // The settings the record was taken with.
    m_values->fillSettingsFrame(new QGroupBox(page));
    m_lamps->buildPhaseRows(page);
    // The I2t box puts back what it must show whatever code writes into it.
    connect(m_values->i2tBox(), &QCheckBox::toggled, this, [this] { lblI2TVal_Click(); });
}

void DiagnosisPage::buildDiagnosisOverview()
{
    QWidget* page = m_ctx.frame(PageRow::DiagnosisOverview);
    // The button that reads the diagnosis store (disabled until Online).
    m_cmdFetchDiag = new QPushButton(page);
    m_cmdFetchDiag->setObjectName(QStringLiteral("cmdFetchDiag"));
    m_cmdFetchDiag->setEnabled(false);
    // Caption text 41 and tooltip text 430; the text pass applies them.
    controltexts::bindTexts(m_cmdFetchDiag, 41, 430);
    auto* heading = new QLabel(page);
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("Label2"));
    heading->setGeometry(10, 24, 469, 48);
    heading->setWordWrap(true);
    controltexts::bindTexts(heading, 42, 0);

    m_SftTree1 = new QTreeWidget(page);
    m_SftTree1->setObjectName(QStringLiteral("SftTree1"));
    // Placed in twips converted to pixels, whereas the heading and the button are placed in pixels
    // directly.
    m_SftTree1->setGeometry(twips::toPixels(150), twips::toPixels(1215), twips::toPixels(7035), twips::toPixels(3300));
    // Seven columns: status, time, date and the phases L1, L2, L3 and N, in the order HeadLineText
    // and AddColumn fill them.
    m_SftTree1->setColumnCount(7);
    m_SftTree1->setRootIsDecorated(false);
    m_SftTree1->setItemsExpandable(false);
    m_SftTree1->setUniformRowHeights(true);
    m_SftTree1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_SftTree1->setAllColumnsShowFocus(true);
    m_SftTree1->header()->setStretchLastSection(false);
    m_SftTree1->header()->setSectionsClickable(true);
    m_SftTree1->viewport()->setMouseTracking(true);
    // One filter object serves both the grid and its viewport. Mouse positions reach
    // SftTree1_MouseMove in twips, the unit of its thresholds.
    auto* events = new GridEvents(
        m_SftTree1, [this](int key) { SftTree1_KeyDown(key); },
        [this](QPoint pos) { SftTree1_MouseMove(twips::fromPixels(pos.x()), twips::fromPixels(pos.y())); });
    m_SftTree1->installEventFilter(events);
    m_SftTree1->viewport()->installEventFilter(events);
    // An item's double click passes its row. The header's double click passes -1, which
    // SftTree1_ItemDblClick takes as "fit this column".
    connect(m_SftTree1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        SftTree1_ItemDblClick(m_SftTree1->indexOfTopLevelItem(item), column);
    });
    connect(m_SftTree1->header(), &QHeaderView::sectionDoubleClicked, this,
            [this](int column) { SftTree1_ItemDblClick(-1, column); });

    m_cmdFetchDiag->setGeometry(10, 312, 180, 28);
    connect(m_cmdFetchDiag, &QPushButton::clicked, this, [this] { cmdFetchDiag_Click(); });
    m_ProgressBar1 = new QProgressBar(page);
    m_ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_ProgressBar1->setGeometry(200, 316, 279, 20);
    m_ProgressBar1->setRange(0, 100);
    m_ProgressBar1->setValue(0);
    // Hidden until a read starts; FetchDiag hides it again once the read has ended.
    m_ProgressBar1->setVisible(false);

    // Slot n-1 holds picture n, the way AddColumn looks pictures up.
    for (int n = 1; n <= 5; ++n)
        m_diagStatusBmp[n - 1] = statusPicture(n);
    m_imgCheck = checkMark();
}

void DiagnosisPage::HeadLineText()
{
    m_ctx.trace(QStringLiteral("HeadLineText()-Methode"));
    m_ctx.guarded(QStringLiteral("HeadLineText"), [&] {
        QStringList titles;
        // Seven text numbers, one per column, matching setColumnCount(7).
        for (int n : {27, 46, 44, 92, 93, 94, 95})
            titles << controltexts::GetText(n);
        m_SftTree1->setHeaderLabels(titles);
        for (int c = 0; c < 7; ++c)
            m_SftTree1->resizeColumnToContents(c);
    });
}

// ---------------------------------------------------------------------------------------------
// Overview

bool DiagnosisPage::HasDiagnoseData()
{
    if (!m_ctx.dataLayer())
        return false;
    const DiagnoseType store = m_ctx.dataLayer()->Diagnose();
    // True as soon as any record holds data. Without a layer there is no data.
    for (int i = 0; i < pages::RecordCount; ++i)
        if (store.Nr[i].DatenVorhanden)
            return true;
    return false;
}

void DiagnosisPage::InitMainDiag()
{
    m_ctx.guarded(QStringLiteral("InitMainDiag"), [&] {
        // While this flag is set, UpdateMainDiag leaves records without data out of the grid
        // instead of listing grey no-data rows.
        m_bMainDiagCleared = true;
        m_SftTree1->clear();
    });
}

void DiagnosisPage::UpdateMainDiag()
{
    m_ctx.trace(QStringLiteral("UpdateMainDiag()-Methode"));
    if (!m_ctx.dataLayer()) {
        InitMainDiag();
        return;
    }
    m_ctx.guarded(QStringLiteral("UpdateMainDiag"), [&] {
        // The grid is rebuilt from scratch on every update; with no record holding data it stays
        // empty.
        m_SftTree1->clear();
        if (!HasDiagnoseData())
            return;
        const int16_t poles = m_ctx.dataLayer()->DeviceData().Polzahl;
        for (int i = 0; i < pages::RecordCount; ++i) {
            const LS_DiagType record = m_ctx.dataLayer()->Diagnose().Nr[i];
            if (!record.DatenVorhanden) {
                // A record without data gets a grey no-data row only once the overview is no
                // longer cleared. During a read the flag is set, so the grid lists only the
                // records read so far.
                if (!m_bMainDiagCleared)
                    AddColumn(i, 5, QString(), QString(), QString(), QString(), QString(), QString(), QString());
                continue;
            }
            const StatusValType sv = m_ctx.dataLayer()->DiagnoseVal().Nr[i].Status_Val;
            // Time and date are used only when they read as dates. Otherwise they are empty, and
            // AddColumn leaves both columns blank.
            const QString time = vb::IsDate(record.Uhrzeit) ? record.Uhrzeit : QString();
            const QString date = vb::IsDate(record.Datum) ? record.Datum : QString();
            // First match wins; the Isd trip as every surface shows it.
            // Asymmetry keeps its own text in both current references, like its lamp label.
            struct Status {
                bool set;
                QString text;
                int16_t picture;
            };
            // The order sets precedence. The trips (picture 4) come before the load warning (2),
            // the overloads (3) and asymmetry (2). For example, a record with both Lastwng and
            // Ueberl1 shows the load-warning text with picture 2.
            const std::array<Status, 11> table{{
                {sv.bIi, QStringLiteral("Trip Ii"), 4},
                {isdTripShown(sv, false).isd, QStringLiteral("Trip Isd"), 4},
                {sv.bIr, QStringLiteral("Trip Ir"), 4},
                {sv.Com, QStringLiteral("Trip Com"), 4},
                {sv.bIdn, QStringLiteral("Trip Idn"), 4},
                {sv.HWErr, controltexts::GetText(35), 4},
                {sv.Temp, QStringLiteral("Trip Temp"), 4},
                {sv.Lastwng, controltexts::GetText(m_reference.loadWarnText), 2},
                {sv.Ueberl1, controltexts::GetText(m_reference.loadWarnText + 1), 3},
                {sv.Ueberl2, controltexts::GetText(m_reference.loadWarnText + 2), 3},
                {sv.Unsymm, controltexts::GetText(33), 2},
            }};
            // With no flag set the row shows OK with the green picture 1.
            QString status = QStringLiteral("OK");
            int16_t picture = 1;
            for (const Status& s : table) {
                if (s.set) {
                    status = s.text;
                    picture = s.picture;
                    break;
                }
            }
            QStringList phases = phaseTexts(sv, poles, m_reference);
            // phases[3] is indexed here, so phaseTexts is relied on for four entries. Only a
            // four-pole breaker keeps the neutral column filled.
            if (poles != 4)
                phases[3].clear();
            for (QString& text : phases) {
                // Each phase text is cut before its first " (", so "A (B)" is shown as "A"; a text
                // without one is kept whole.
                const int cut = text.indexOf(QStringLiteral(" ("));
                if (cut >= 0)
                    text.truncate(cut);
            }
            AddColumn(i, picture, status, time, date, phases[0], phases[1], phases[2], phases[3]);
        }
    });
}

void DiagnosisPage::AddColumn(int record, int16_t picture, const QString& status, const QString& time, const QString& date,
                        const QString& l1, const QString& l2, const QString& l3, const QString& n)
{
    // line holds the last step reached, so the error message says where AddColumn failed. After
    // phase column c it is 1013 + 2c, so 1019 after N.
    int line = 1001;
    try {
        auto* item = new QTreeWidgetItem(m_SftTree1);
        item->setText(0, status);
        item->setData(0, kRecordRole, record);
        line = 1003;
        // Pictures outside 1 to 4 fall back to 5, the no-data picture. For example, picture 5 or 0
        // uses slot 4.
        item->setIcon(0, m_diagStatusBmp[(picture >= 1 && picture <= 4 ? picture : 5) - 1]);
        m_SftTree1->resizeColumnToContents(0);
        line = 1005;
        // Time and date are shown only when both read as dates.
        if (vb::IsDate(date) && vb::IsDate(time)) {
            item->setText(1, longTimeText(time));
            m_SftTree1->resizeColumnToContents(1);
            line = 1008;
            item->setText(2, shortDateText(date));
            m_SftTree1->resizeColumnToContents(2);
        }
        line = 1011;
        const std::array<QString, 4> phases{l1, l2, l3, n};
        for (int c = 0; c < 4; ++c) {
            item->setText(3 + c, phases[c]);
            m_SftTree1->resizeColumnToContents(3 + c);
            line = 1013 + 2 * c;
        }
        line = 1021;
        // The first row is selected again after each row is added, so the selection stays at the
        // top while the grid fills.
        m_SftTree1->setCurrentItem(m_SftTree1->topLevelItem(0));
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("AddColumn"), e.number(), e.description(), line);
        // After the error message, the date text that was being shown is put in a box.
        MsgBox(date, vb::vbOKOnly, QStringLiteral("AddColumn"));
    }
}

void DiagnosisPage::SftTree1_ItemDblClick(int row, int column)
{
    m_ctx.guarded(QStringLiteral("SftTree1_ItemDblClick"), [&] {
        // A row from 0 up opens its record. Row -1 (the header) with a column from 0 to 6 only
        // fits that column to its content.
        if (row >= 0)
            openRecordOfRow(row);
        else if (row == -1 && column >= 0 && column <= 6)
            m_SftTree1->resizeColumnToContents(column);
    });
}

void DiagnosisPage::SftTree1_KeyDown(int key)
{
    m_ctx.guarded(QStringLiteral("SftTree1_KeyDown"), [&] {
        // With no current item indexOfTopLevelItem gives -1, and openRecordOfRow then finds no
        // item and returns.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            openRecordOfRow(m_SftTree1->indexOfTopLevelItem(m_SftTree1->currentItem()));
    });
}

void DiagnosisPage::openRecordOfRow(int row)
{
    // A row names its record: during a fetch the grid lists only the records read so far.
    QTreeWidgetItem* item = m_SftTree1->topLevelItem(row);
    if (!item)
        return;
    const int record = item->data(0, kRecordRole).toInt();
    // The stored record number, not the grid position, chooses the record page.
    m_ctx.showPage(pages::rowOfRecord(record));
}

void DiagnosisPage::SftTree1_MouseMove(int x, int y)
{
    m_ctx.guarded(QStringLiteral("SftTree1_MouseMove"), [&] {
        // Thresholds are in twips. Below 400 down, between 500 and 2000 across, the tooltip
        // becomes text 43; right of 2000 it is cleared. Elsewhere, including exactly 2000, it
        // stays as it was.
        if (x > 500 && x < 2000 && y > 400)
            m_SftTree1->setToolTip(controltexts::GetText(43));
        else if (x > 2000 && y > 400)
            m_SftTree1->setToolTip(QString());
    });
}

// ---------------------------------------------------------------------------------------------
// Check marks of the record items

void DiagnosisPage::SetDiagHook()
{
    m_ctx.guarded(QStringLiteral("SetDiagHook"), [&] {
        // The marks belong to the breaker's record items, so in any other tree mode nothing is
        // touched.
        if (m_marks.treeMode() != pages::DeviceBreaker)
            return;
        // Without a layer an empty store is used, which takes the mark off every record item.
        const DiagnoseType store = m_ctx.dataLayer() ? m_ctx.dataLayer()->Diagnose() : DiagnoseType{};
        // Runs on every data change: the tree leaves an item whose mark is already right alone.
        for (int record = 0; record < pages::RecordCount; ++record)
            m_marks.markRow(pages::rowOfRecord(record), store.Nr[record].DatenVorhanden, m_imgCheck);
    });
}

void DiagnosisPage::InitDiagHook()
{
    m_ctx.guarded(QStringLiteral("InitDiagHook"), [&] {
        if (m_marks.treeMode() != pages::DeviceBreaker)
            return;
        for (int record = 0; record < pages::RecordCount; ++record)
            m_marks.markRow(pages::rowOfRecord(record), false, QIcon());
    });
}

// ---------------------------------------------------------------------------------------------
// Reading the store

void DiagnosisPage::setWaitCursor(bool on)
{
    // The flag keeps override and restore paired: a repeated call with the same state does
    // nothing, so the application's cursor stack never gains or loses an extra entry.
    if (on == m_bWaitCursor)
        return;
    m_bWaitCursor = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void DiagnosisPage::cmdFetchDiag_Click()
{
    m_ctx.guarded(QStringLiteral("cmdFetchDiag_Click"), [&] {
        // Start of a read: running set and done cleared, the page to return to remembered, the
        // button locked, and cursor and progress bar shown.
        m_bFetchRunning = true;
        m_bFetchDone = false;
        m_rowBeforeFetch = m_ctx.currentPage();
        m_cmdFetchDiag->setEnabled(false);
        setWaitCursor(true);
        m_ProgressBar1->setVisible(true);
        m_ProgressBar1->setValue(0);
        // The record page, the grid, the tree marks and the layer's store are all cleared before
        // the first page request, so nothing of an earlier read stays in view. Without a layer
        // InitDiagnose fails inside its own guard.
        InitPageDiag();
        InitMainDiag();
        InitDiagHook();
        InitDiagnose();
        m_iFetchMode = Diagnosemode;
        mSelectedPage = 0;
        m_iAskedPageChanges = 0;
        // Asks the unit for diagnosis mode, page 0; FetchDiag asks for the next pages as cycles
        // come in.
        emit m_ctx.events().pageSelect(m_iFetchMode, mSelectedPage);
        m_ctx.trace(QStringLiteral("Diagnosen abrufen mSelectedPage=") + QString::number(mSelectedPage));
    });
}

void DiagnosisPage::InitDiagnose()
{
    m_ctx.guarded(QStringLiteral("InitDiagnose"), [&] {
        if (!m_ctx.dataLayer())
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        m_ctx.dataLayer()->setDiagnose(DiagnoseType{});
    });
}

void DiagnosisPage::FetchDiag()
{
    m_ctx.guarded(QStringLiteral("FetchDiag"), [&] {
        if (m_bFetchRunning) {
            // A step only for the page that was asked for, and only once a whole cycle of it has
            // been evaluated: the trip unit changes page within the cycle that carries the command,
            // so the first cycle that reports the page may still hold records of the page before.
            // The demo breaker evaluates the asked page itself.
            if (!m_ctx.dataLayer())
                return;
            if (!m_ctx.dataLayer()->DemoMode()) {
                // A cycle counts only when the layer reports the asked mode and page; any other
                // cycle resets the count to 0. For example, with page 2 asked, the first matching
                // cycle makes 1 and returns, and the second makes 2 and is evaluated.
                const bool asked = m_ctx.dataLayer()->Mode() == m_iFetchMode && m_ctx.dataLayer()->Datensatznr() == mSelectedPage;
                m_iAskedPageChanges = asked ? int16_t(m_iAskedPageChanges + 1) : int16_t(0);
                if (m_iAskedPageChanges < 2)
                    return;
            }
            m_iAskedPageChanges = 0;
            UpdateMainDiag();
            SetDiagHook();
            // 20 per page: page 0 gives 20 and page 4 gives 100.
            m_ProgressBar1->setValue((mSelectedPage + 1) * 20);
            if (mSelectedPage < 4) {
                ++mSelectedPage;
                emit m_ctx.events().pageSelect(m_iFetchMode, mSelectedPage);
                m_ctx.trace(QStringLiteral("Diagnosen abrufen mSelectedPage=") + QString::number(mSelectedPage));
            } else {
                m_bFetchRunning = false;
                // Done but not yet finished on screen. The next call, in the branch below, brings
                // back the page, the cursor and the button.
                m_bFetchDone = true;
                m_iFetchMode = Datamode;
                mSelectedPage = 0;
                emit m_ctx.events().pageSelect(m_iFetchMode, mSelectedPage);
                m_ctx.trace(QStringLiteral("Diagnosen abrufen beendet! ->Datamode"));
            }
        } else if (m_bFetchDone) {
            SetDiagHook();
            setWaitCursor(false);
            m_ProgressBar1->setVisible(false);
            // The button follows the link: an end shown after a link loss leaves it disabled.
            m_cmdFetchDiag->setEnabled(m_ctx.linkState(0) == Online);
            // Returns to the page that was shown when the read started, if the user has left it.
            if (m_ctx.currentPage() != m_rowBeforeFetch) {
                m_ctx.showPage(m_rowBeforeFetch);
            }
            // Asks for the present values to be shown again after the return.
            emit m_ctx.events().valuesDue();
        } else {
            // Neither running nor done: cursor and bar are put off, data mode page 0 is asked for
            // again and the parameters are refreshed.
            setWaitCursor(false);
            m_ProgressBar1->setVisible(false);
            m_iFetchMode = Datamode;
            mSelectedPage = 0;
            m_bFetchDone = false;
            emit m_ctx.events().pageSelect(m_iFetchMode, mSelectedPage);
            emit m_ctx.events().paramUpdate();
        }
    });
}

void DiagnosisPage::fetchAbort(int text)
{
    // Clearing running first sends FetchDiag to the done or idle branch. During a read done is
    // false, so it takes the idle branch and asks for data mode.
    m_bFetchRunning = false;
    FetchDiag();
    // Told from the event loop: the box must not hold the polls while it is open, or a unit that
    // answers again meanwhile is left in diagnosis mode until the user closes it.
    MessageService::instance().tell(controltexts::GetText(text), vb::vbExclamation, QStringLiteral("Kyr-Uvo-Soft"));
}

void DiagnosisPage::breakerChangeNotMade()
{
    m_ctx.guarded(QStringLiteral("FetchDiag"), [&] {
        if (m_bFetchRunning) {
            // The unit stays in another mode or page than the page of the read asked for: the
            // read ends as after a lost link, with the records read so far, and the link that is
            // still there may be asked again.
            m_cmdFetchDiag->setEnabled(m_ctx.linkState(0) == Online);
            fetchAbort(kFetchStoppedModeNotChanged);
        } else if (m_bFetchDone) {
            // The records are read whole, but the unit does not return to data mode: no cycle
            // will end the read on screen, so it ends here, and the connection controls are
            // unlocked.
            FetchDiag();
            // Checked again because FetchDiag emits showPage and valuesDue before it returns, and
            // the code behind them may already have finished the read.
            if (m_bFetchDone) {
                m_bFetchDone = false;
                m_bMainDiagCleared = false;
                UpdateMainDiag();
                emit m_ctx.events().paramUpdate();
            }
        }
    });
}

void DiagnosisPage::onLinkState(LinkState state)
{
    // The button follows every link state; only Online enables it.
    m_cmdFetchDiag->setEnabled(state == Online);
    switch (state) {
    case Offline:
        // Going Offline aborts a running read and leaves a finished one as it is.
        if (m_bFetchRunning)
            fetchAbort(kFetchStoppedLinkLost);
        break;
    case TryConnect:
        if (m_bFetchRunning)
            fetchAbort(kFetchStoppedLinkLost);
        else if (m_bFetchDone)
            FetchDiag();
        break;
    case ComError:
        if (m_bFetchRunning) {
            fetchAbort(kFetchStoppedLinkLost);
        } else if (m_bFetchDone) {
            FetchDiag();
            m_iFetchMode = Datamode;
        }
        break;
    case Online:
        break;
    }
}

bool DiagnosisPage::onDataChanged()
{
    // Reports whether a read was running before this cycle, since FetchDiag may end the read in
    // this very call.
    const bool running = m_bFetchRunning;
    FetchDiag();
    return running;
}

void DiagnosisPage::showValues(PageRow row, Betriebsart mode)
{
    auto fetchFinish = [this] {
        m_bFetchDone = false;
        m_bMainDiagCleared = false;
        UpdateMainDiag();
        emit m_ctx.events().paramUpdate();
    };
    if (mode == Datamode) {
        // In data mode, a store with no record holding data refreshes the tree marks, so every
        // mark is taken off.
        if (!HasDiagnoseData())
            SetDiagHook();
        // A finished read is shown whole on the overview, placeholders included, or on a record
        // row as that record's page.
        if (row == PageRow::DiagnosisOverview && m_bFetchDone) {
            fetchFinish();
        } else if (pages::isRecordRow(row) && m_bFetchDone) {
            m_bFetchDone = false;
            UpdatePageDiag();
        }
    } else if (mode == Diagnosemode) {
        // In diagnosis mode only the overview finishes a done read.
        if (row == PageRow::DiagnosisOverview && m_bFetchDone)
            fetchFinish();
    }
}

void DiagnosisPage::onLoadData()
{
    // A loaded project empties the record page and lets the overview list records without data
    // again.
    InitPageDiag();
    m_bMainDiagCleared = false;
}

void DiagnosisPage::reset()
{
    m_bMainDiagCleared = true;
    Init_LEDBarDiag();
    // The value rows take their start state from the descriptor table's start rows.
    m_values->initFromTable(m_descriptors);
}

void DiagnosisPage::breakerIdentified(const DeviceDataType& device, const ParamDescriptors& table)
{
    // The value rows adapt even for an undefined type; the lamps only for a known one.
    m_values->adaptToBreaker(table, device, m_ctx.controlWidget()->window());
    if (device.iGeraetetyp == Geraetetype_undef)
        return;
    // The neutral lamps are shown for any pole count other than 3.
    m_lamps->setNeutralShown(device.Polzahl != 3);
    m_lamps->showOptionalLampsOf(m_ctx.kyrInfo(), device.strBaugruppe);
}

// ---------------------------------------------------------------------------------------------
// Record page

void DiagnosisPage::Set_PicDiag(bool bState, int16_t iLED, int16_t iBar)
{
    m_ctx.guarded(QStringLiteral("Set_PicDiag"), [&] { m_lamps->setLamp(bState, iLED, iBar); });
}

void DiagnosisPage::Init_LEDBarDiag()
{
    m_ctx.trace(QStringLiteral("Init_LEDBarDiag()-Methode"));
    m_lamps->initBars();
}

void DiagnosisPage::setCurrentReference(const CurrentReference& reference)
{
    m_reference = reference;
    m_lamps->setWarningTexts(reference.loadWarnText, reference.lampTips);
}

void DiagnosisPage::lblI2TVal_Click()
{
    m_values->holdI2tBox(
        [this] {
            if (!m_ctx.dataLayer())
                return false;
            // Without a layer, or with the current page's record outside 0 to 9, the box is held
            // unchecked.
            const int k = pages::recordOfRow(m_ctx.currentPage());
            return k >= 0 && k <= 9 && m_ctx.dataLayer()->DiagnoseVal().Nr[k].Params_Val.I2T;
        },
        1);
}

void DiagnosisPage::Update_txtZeit(const QString& date, const QString& time)
{
    m_ctx.guarded(QStringLiteral("Update_txtZeit"), [&] { m_lamps->showTime(date, time); });
}

void DiagnosisPage::InitPageDiag()
{
    m_ctx.trace(QStringLiteral("InitPageDiag()-Methode"));
    m_ctx.guarded(QStringLiteral("InitPageDiag"), [&] {
        m_lamps->allOff();
        Update_txtZeit(QString(), QString());
        m_values->i2tBox()->setChecked(false);
        m_values->clearValues();
        m_lamps->clearPhases();
    });
}

void DiagnosisPage::UpdatePageDiag()
{
    m_ctx.trace(QStringLiteral("UpdatePageDiag()-Methode"));
    if (!m_ctx.dataLayer())
        return;
    m_ctx.guarded(QStringLiteral("UpdatePageDiag"), [&] {
        // The record shown is the one belonging to the current page's row.
        mOffset = pages::recordOfRow(m_ctx.currentPage());
        m_ctx.trace(QStringLiteral("UpdatePageDiag()-mOffset: =") + QString::number(mOffset));
        const LS_DiagType record = m_ctx.dataLayer()->Diagnose().Nr[mOffset];
        // A record without data empties the page.
        if (!record.DatenVorhanden) {
            InitPageDiag();
            return;
        }
        Update_txtZeit(record.Datum, record.Uhrzeit);
        m_ctx.trace(QStringLiteral("UpdatePageDiag()-TripStatus") + QString::number(record.Status.TripStatus));
        m_ctx.trace(QStringLiteral("UpdatePageDiag()-AlarmStatus") + QString::number(record.Status.AlarmStatus));

        const LS_DiagValType values = m_ctx.dataLayer()->DiagnoseVal().Nr[mOffset];
        const StatusValType& sv = values.Status_Val;
        const ParameterValType& pv = values.Params_Val;
        // The Isd and I2t lamps as every surface shows the record's trip, with its own I2t setting.
        const IsdTripShown isd = isdTripShown(sv, pv.I2T);
        // Twelve lamps in three bars of four: flag n sets lamp n % 4 of bar n / 4 + 1. For
        // example, flag 9 (Ueberl1) is lamp 1 of bar 3.
        const std::array<bool, 12> flags{sv.bIi,    isd.isd,    sv.bIr,     sv.bIdn,
                                         isd.i2t, sv.Com, sv.Temp, sv.HWErr,
                                         sv.Lastwng, sv.Ueberl1, sv.Ueberl2, sv.Unsymm};
        for (int n = 0; n < 12; ++n)
            Set_PicDiag(flags[n], int16_t(n % 4), int16_t(n / 4 + 1));

        const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
        m_lamps->setNeutralShown(device.Polzahl != 3);
        m_lamps->setPhaseTexts(phaseTexts(sv, device.Polzahl, m_reference), device.Polzahl);

        // Settings the record was taken with; currents as multiples and in amperes (relative to
        // the record's own Ir where the row's reference is Ir).
        auto current = [&](ParamRow row, float value) {
            // Ir itself always uses the rated current Iu. Another row whose descriptor depends on
            // Ir is converted with the record's own Ir. A value that cannot be converted gives 0
            // amperes to the formatter.
            const bool ofIr = row != ParamRow::Ir && m_descriptors.paramDesc(row).Depends == SettingReference::of(Setting::Ir);
            const SettingReference reference = ofIr ? SettingReference::of(Setting::Ir) : SettingReference::ratedCurrent();
            const double amperes = currentAmperes(double(value), reference, double(device.Iu), double(pv.Ir)).value_or(0);
            KyrParamValControl* box = m_values->row(row);
            box->Set_Value(vb::SingleToText(value), pageformat::amperes(amperes, m_descriptors.paramDesc(row).Unit));
            box->Show_Unit(true);
        };
        current(ParamRow::Ir, pv.Ir);
        current(ParamRow::Ii, pv.Ii);
        current(ParamRow::Isd, pv.Isd);
        current(ParamRow::Idn, pv.Idn);
        // A Tr of 0 shows its text without a unit; any other Tr shows the unit.
        const bool trOn = pv.Tr != 0;
        m_values->row(ParamRow::Tr)->Set_Value(pageformat::trText(pv.Tr), QString());
        m_values->row(ParamRow::Tr)->Show_Unit(trOn);
        m_values->row(ParamRow::Tsd)->Set_Value(QString::number(pv.Tsd), QString());
        m_values->row(ParamRow::Tsd)->Show_Unit(true);
        m_values->row(ParamRow::Tvdn)->Set_Value(QString::number(pv.Tvdn), QString());
        m_values->row(ParamRow::Tvdn)->Show_Unit(true);
        // The box shows the record's own setting; lblI2TVal_Click sets any manual toggle back to
        // it.
        m_values->i2tBox()->setChecked(pv.I2T);
    });
}
