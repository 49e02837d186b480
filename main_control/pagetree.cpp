/*
 * Builds and drives the control's navigation tree and the help context ids of its page frames.
 * buildTree makes the tree widget, its context menu and the F1 shortcut, and must run before the
 * other methods touch m_tree; FillTreeInputArray fills the page table's captions, frames and
 * record numbers from kPageRows, and SetTreeState then builds the items of one device mode and
 * announces the root. Choosing an item emits itemChosen with its index, which rowOfItem maps back
 * to a page-table row, while itemOfRow goes the other way for selection and record marks.
 * fitTreeWidth widens the tree to its texts and shifts every page frame by the same amount.
 */
#include "main_control/pagetree.h"

#include "main_control/controltexts.h"
#include "main_control/main_controllog.h"
#include "main_control/pageframes.h"
#include "platform/shell.h"
#include "platform/twips.h"
#include "platform/twipsrect.h"
#include "platform/vb.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

namespace {

// Each item keeps its page-table row under this role; rowOfItem and updateTreeTexts read it back.
constexpr int kItemRowRole = Qt::UserRole;
// The root's link-state picture number, 1 to 4; 0 or unset means none, and any value above 0 moves
// the picture to the right.
constexpr int kRootPictureRole = Qt::UserRole + 1;

// Geometry in twips.
constexpr int kTreeLeft = 150;
constexpr int kTreeTop = 180;
constexpr int kTreeWidth = 2295;
constexpr int kTreeHeight = 7755;

using pages::kPageRows;
using pages::PageRowDef;

// A frame shows one row's page (the diagnosis records share the first record's row), the spare
// frame none.
constexpr bool eachFrameHasOneRow()
{
    // Checked at compile time: no row may use a negative frame or the spare frame, and no two rows
    // may share a frame.
    for (const PageRowDef& a : kPageRows) {
        if (a.frame < 0 || a.frame == pages::SpareFrame)
            return false;
        for (const PageRowDef& b : kPageRows)
            if (&a != &b && a.frame == b.frame)
                return false;
    }
    return true;
}
static_assert(eachFrameHasOneRow());

// Tree items of each device mode: page-table row and level.
struct TreeItemDef {
    PageRow row;
    int level;
};
// The diagnosis records as consecutive items at one level, record 0 first.
constexpr auto recordItems(int level)
{
    std::array<TreeItemDef, pages::RecordCount> items{};
    for (int r = 0; r < pages::RecordCount; ++r)
        items[size_t(r)] = {pages::rowOfRecord(r), level};
    return items;
}
// A level nests under the last item one level up, so Settings and Currents sit under LiveData,
// TripCurve under Settings, Trends under Currents, and the records under DiagnosisOverview.
const std::vector<TreeItemDef> kBreakerTree = [] {
    std::vector<TreeItemDef> items{
        {PageRow::BreakerTitle, 0}, {PageRow::Identification, 1}, {PageRow::Comment, 1},
        {PageRow::LiveData, 1},     {PageRow::Settings, 2},       {PageRow::TripCurve, 3},
        {PageRow::Currents, 2},     {PageRow::Trends, 3},         {PageRow::DiagnosisOverview, 1},
    };
    for (const TreeItemDef& record : recordItems(2))
        items.push_back(record);
    return items;
}();
// The Ixo tree reuses the Comment and TripCurve rows; here TripCurve sits under IxoBreakerParams.
const std::vector<TreeItemDef> kIxoTree{
    {PageRow::IxoTitle, 0},    {PageRow::IxoTypeSelection, 1}, {PageRow::Comment, 1},  {PageRow::IxoSettings, 1},
    {PageRow::IxoBreakerParams, 2}, {PageRow::TripCurve, 3},   {PageRow::IxoMotor, 2}, {PageRow::IxoFirmware, 1},
};

// The root item shows its picture at the right of its text.
class RootPictureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Both the root's link picture and a record mark go to the right of the text; other icons
        // keep the style's place.
        if (index.data(kRootPictureRole).toInt() > 0 || index.data(PageTree::PictureRightRole).toBool())
            option->decorationPosition = QStyleOptionViewItem::Right;
    }
};

// A 16-pixel disc with a darker outline on a transparent ground; the half-pixel offset lets the
// one-pixel pen fall on whole pixels.
QIcon linkStatePicture(const QColor& fill)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pixmap);
}

} // namespace

PageTree::PageTree(QWidget& control, PageContext& context) : m_control(control), m_ctx(context) {}

namespace {
QString& helpFileOfProcess()
{
    // A function-local static: one help file for every tree in the process, set by setHelpFile and
    // read at each help request.
    static QString file;
    return file;
}
} // namespace

QString PageTree::helpFile()
{
    return helpFileOfProcess();
}

void PageTree::setHelpFile(const QString& file)
{
    helpFileOfProcess() = file;
}

void PageTree::buildTree()
{
    // In picture-number order: setRootPicture shows entry n - 1 for picture n.
    m_ilConnStatus = {linkStatePicture(QColor(150, 150, 150)), linkStatePicture(QColor(240, 200, 0)),
                      linkStatePicture(QColor(0, 170, 0)), linkStatePicture(QColor(220, 0, 0))};

    // A child of the control, which owns and deletes it.
    m_tree = new QTreeWidget(&m_control);
    m_tree->setObjectName(QStringLiteral("Tree_Kyr"));
    m_tree->setGeometry(twips::rect(kTreeLeft, kTreeTop, kTreeWidth, kTreeHeight));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setItemDelegate(new RootPictureDelegate(m_tree));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    // Only items held in m_treeItems are passed on; a rebuild blocks the signals, so clearing and
    // refilling report nothing.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        const int index = m_treeItems.indexOf(current);
        if (index >= 0)
            Tree_Kyr_CaretChange(index);
    });
    // A right-click goes to Tree_Kyr_ItemClick, which opens the menu only over an item's text.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { Tree_Kyr_ItemClick(pos); });

    m_mnuContext = new QMenu(&m_control);
    m_mnuContext->setObjectName(QStringLiteral("mnuContext"));
    m_mnuContextHelp = m_mnuContext->addAction(QString());
    m_mnuContextHelp->setObjectName(QStringLiteral("mnuContextHelp"));
    m_mnuContext->setDefaultAction(m_mnuContextHelp);
    connect(m_mnuContextHelp, &QAction::triggered, this, [this] { mnuContextHelp_Click(); });

    // F1 anywhere inside the control opens the help of the frame whose id the tree holds.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), &m_control);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] { openContextHelp(); });
}

void PageTree::FillTreeInputArray()
{
    m_ctx.guarded(QStringLiteral("FillTreeInputArray"), [&] {
        for (const PageRowDef& def : kPageRows) {
            // The records' entry fills every record row, each caption followed by its two-digit
            // number: the first record gets " 01", the tenth " 10".
            const bool records = def.row == PageRow::FirstRecord;
            const int last = records ? int(PageRow::LastRecord) : int(def.row);
            for (int r = int(def.row); r <= last; ++r) {
                const PageRow row = PageRow(r);
                // The table is indexed by row; a row no entry names keeps what it held.
                PageEntryType& entry = m_PageTable[size_t(r)];
                entry.Caption = controltexts::GetText(def.text);
                if (records)
                    entry.Caption += QStringLiteral(" ") + vb::Format(pages::recordOfRow(row) + 1, QStringLiteral("00"));
                entry.FrameIndex = def.frame;
                entry.SubIndex = pages::recordOfRow(row);
            }
        }
    });
}

void PageTree::SetTreeState(int16_t treeMode)
{
    m_ctx.guarded(QStringLiteral("SetTreeState"), [&] {
        m_ctx.trace(QStringLiteral("SetTreeState()-Methode"));
        m_treeMode = treeMode;
        {
            // Rebuilding moves the caret; the page is shown once the tree stands.
            const QSignalBlocker block(m_tree);
            m_tree->clear();
            m_treeItems.clear();
            m_itemOfRow.clear();
            // Any other mode leaves the tree empty; the root is still announced, and its picture
            // call then does nothing.
            if (treeMode == pages::DeviceBreaker || treeMode == pages::DeviceIxo) {
                const auto& items = treeMode == pages::DeviceBreaker ? kBreakerTree : kIxoTree;
                QList<QTreeWidgetItem*> lastOfLevel;
                for (const TreeItemDef& def : items) {
                    QTreeWidgetItem* item = nullptr;
                    // A level-0 item, or one whose parent level has no item yet, becomes a
                    // top-level item; another goes under the last item one level up.
                    if (def.level == 0 || lastOfLevel.size() < def.level) {
                        item = new QTreeWidgetItem(m_tree);
                    } else {
                        item = new QTreeWidgetItem(lastOfLevel[def.level - 1]);
                    }
                    item->setText(0, pageEntry(def.row).Caption);
                    item->setData(0, kItemRowRole, int(def.row));
                    // Cutting the list to the item's level forgets deeper items: before Currents
                    // (level 2) it holds the title, LiveData, Settings and TripCurve, so Currents
                    // goes under LiveData and the list becomes the title, LiveData and Currents.
                    lastOfLevel.resize(def.level);
                    lastOfLevel.append(item);
                    // The position in m_treeItems is the item's TreeItem number; try_emplace keeps
                    // the first item should a row appear twice.
                    m_itemOfRow.try_emplace(int(def.row), int(m_treeItems.size()));
                    m_treeItems.append(item);
                }
                QFont bold = m_control.font();
                bold.setBold(true);
                // The first item is the mode's title, set bold in the control's font.
                m_treeItems[0]->setFont(0, bold);
                m_tree->expandAll();
                m_tree->setCurrentItem(m_treeItems[0]);
            }
        }
        // Runs after the blocker's scope, once the tree holds all its items.
        fitTreeWidth();
        // The root is the selected item now; what reads the selected item must agree with the page.
        emit itemChosen(TreeItem::Root);
        // The root shows the link state of the mode's own data layer.
        const LinkState state = m_ctx.linkState(treeMode == pages::DeviceIxo ? 1 : 0);
        showLinkState(state);
    });
}

void PageTree::updateTreeTexts()
{
    m_ctx.guarded(QStringLiteral("updateTreeTexts"), [&] {
        for (QTreeWidgetItem* item : std::as_const(m_treeItems)) {
            const int row = item->data(0, kItemRowRole).toInt();
            // Rows outside the page table keep their text.
            if (row >= 0 && row < pages::PageRows)
                item->setText(0, m_PageTable[size_t(row)].Caption);
        }
        fitTreeWidth();
    });
}

void PageTree::fitTreeWidth()
{
    m_ctx.guarded(QStringLiteral("fitTreeWidth"), [&] {
        // Room for each item: its indentation, its text in its own font with the margins the
        // style gives it, and a picture at its right (the root's link state and the marks of the
        // diagnosis records come and go with the data, so every item keeps room for one).
        const int textMargin = 2 * (m_tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tree) + 1);
        const int pictureRoom = m_tree->iconSize().width() + textMargin;
        int widest = 0;
        for (QTreeWidgetItem* item : std::as_const(m_treeItems)) {
            // Depth counts indentation steps: one for the root decoration when shown, plus one for
            // each ancestor.
            int depth = m_tree->rootIsDecorated() ? 1 : 0;
            for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
                ++depth;
            const QFontMetrics metrics(item->font(0));
            // For example, depth 2 at indentation 20, a text 100 wide, a margin of 6 and an icon
            // 16 wide need 40 + 100 + 6 + 22 = 168 pixels.
            widest = std::max(widest, depth * m_tree->indentation() + metrics.horizontalAdvance(item->text(0)) + textMargin + pictureRoom);
        }
        int rowsHeight = 0;
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            rowsHeight += m_tree->sizeHintForIndex(m_tree->indexFromItem(*it)).height();
        const QRect own = twips::rect(kTreeLeft, kTreeTop, kTreeWidth, kTreeHeight);
        int needed = widest + 2 * m_tree->frameWidth();
        // A vertical scroll bar appears once the rows outgrow the inner height, so its width is
        // added.
        if (rowsHeight > own.height() - 2 * m_tree->frameWidth())
            needed += m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_tree);
        // The tree never gets narrower than its twip width; only the excess widens it and moves
        // the frames.
        const int extra = std::max(0, needed - own.width());

        m_tree->setGeometry(own.adjusted(0, 0, extra, 0));
        // Every frame moves right by the same amount, so the pages stay clear of the wider tree.
        for (QGroupBox* frame : m_ctx.pageFrames()) {
            if (frame)
                frame->setGeometry(twips::rect(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight).translated(extra, 0));
        }
        // The height stays that of the control; only the width grows by the excess.
        emit sizeNeeded(QSize(twips::toPixels(kControlWidth) + extra, twips::toPixels(kControlHeight)));
    });
}

PageRow PageTree::rowOfItem(TreeItem item) const
{
    const int index = int(item);
    // An index outside the tree, or a stored row outside the page table, raises subscript out of
    // range.
    if (index < 0 || index >= m_treeItems.size())
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    const int row = m_treeItems[index]->data(0, kItemRowRole).toInt();
    if (row < 0 || row >= pages::PageRows)
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    return PageRow(row);
}

std::optional<TreeItem> PageTree::itemOfRow(PageRow row) const
{
    // Asked for on every poll (the record marks): kept when the tree is built.
    const auto found = m_itemOfRow.find(int(row));
    if (found == m_itemOfRow.end())
        return std::nullopt;
    return TreeItem(found->second);
}

void PageTree::selectTreeItem(TreeItem item)
{
    const int index = int(item);
    // An index outside the tree is ignored, and the blocker keeps itemChosen from firing.
    if (index < 0 || index >= m_treeItems.size())
        return;
    // The caller shows the page itself.
    const QSignalBlocker block(m_tree);
    m_tree->setCurrentItem(m_treeItems[index]);
}

void PageTree::showLinkState(LinkState state)
{
    // ComError shows picture 4; any other state shows its value plus one, so state 0 shows picture
    // 1.
    setRootPicture(state == ComError ? 4 : int(state) + 1);
}

void PageTree::setRootPicture(int n)
{
    // Nothing happens before a tree is built or for a number outside 1 to 4.
    if (m_treeItems.isEmpty() || n < 1 || n > 4)
        return;
    m_treeItems[0]->setData(0, kRootPictureRole, n);
    m_treeItems[0]->setIcon(0, m_ilConnStatus[n - 1]);
}

int PageTree::rootPicture() const
{
    // 0 when the tree has no items.
    return m_treeItems.isEmpty() ? 0 : m_treeItems[0]->data(0, kRootPictureRole).toInt();
}

void PageTree::Tree_Kyr_CaretChange(int index)
{
    m_ctx.guarded(QStringLiteral("Tree_Kyr_CaretChange"), [&] {
        m_ctx.trace(QStringLiteral("Tree_Kyr_CaretChange()-Methode Index:") + QString::number(index));
        emit itemChosen(TreeItem(index));
    });
}

void PageTree::Tree_Kyr_ItemClick(const QPoint& pos)
{
    m_ctx.guarded(QStringLiteral("Tree_Kyr_ItemClick"), [&] {
        QTreeWidgetItem* item = m_tree->itemAt(pos);
        if (!item)
            return;
        // Only a click on the item's text opens the menu.
        const QRect cell = m_tree->visualItemRect(item);
        int textLeft = cell.left();
        // An item with an icon and no root picture number has its text start after the icon width
        // plus 4 pixels.
        if (!item->icon(0).isNull() && item->data(0, kRootPictureRole).toInt() == 0)
            textLeft += m_tree->iconSize().width() + 4;
        // Eight pixels of slack on top of the measured text width.
        const int textWidth = QFontMetrics(item->font(0)).horizontalAdvance(item->text(0)) + 8;
        if (pos.x() < textLeft || pos.x() > textLeft + textWidth)
            return;
        // Item positions are in viewport coordinates, so the point is mapped through the viewport
        // to the screen.
        m_mnuContext->popup(m_tree->viewport()->mapToGlobal(pos));
    });
}

void PageTree::mnuContextHelp_Click()
{
    m_ctx.guarded(QStringLiteral("mnuContextHelp_Click"), [&] { openContextHelp(); });
}

void PageTree::openContextHelp()
{
    const QString file = helpFile();
    // Without a help file the request does nothing.
    if (file.isEmpty())
        return;
    QUrl url = QUrl::fromLocalFile(file);
    // The tree's help id travels as the URL fragment.
    url.setFragment(QString::number(m_treeHelpId));
    const int result = shell::openDocument(url.toString());
    // A result of 32 or below counts as failure, which is only logged.
    if (result <= 32)
        qCWarning(lcMainControl) << "help file" << file << "not opened, result" << result;
}

void PageTree::setFrameHelpContextID(PageRow row, int id)
{
    // frameOf gives frame 0 for a row the table does not fill.
    setFrameHelpId(pages::frameOf(row), id);
}

void PageTree::setFrameHelpId(int frame, int id)
{
    m_frameHelpIds[size_t(frame)] = id;
    // The frame widget carries the id as well; value() gives null for an index the frame list
    // lacks, and then only the stored id changes.
    if (QGroupBox* f = m_ctx.pageFrames().value(frame))
        f->setProperty("HelpContextID", id);
}

int PageTree::frameHelpContextID(int frame) const
{
    return m_frameHelpIds[frame];
}

int PageTree::treeHelpContextID() const
{
    return m_treeHelpId;
}

void PageTree::Set_HelpContextIDs()
{
    setDemoHelpIds(m_ctx.demoMode());
    // The demo ids are set first, so the tree takes the id the shown page's frame has after the
    // change.
    m_treeHelpId = m_frameHelpIds[pageEntry(m_ctx.currentPage()).FrameIndex];
    m_tree->setProperty("HelpContextID", m_treeHelpId);
}

void PageTree::setDemoHelpIds(bool demo)
{
    // Only these three rows change their ids with demo mode.
    setFrameHelpContextID(PageRow::BreakerTitle, demo ? 1035 : 1001);
    setFrameHelpContextID(PageRow::IxoTitle, demo ? 1038 : 1021);
    setFrameHelpContextID(PageRow::IxoFirmware, demo ? 1039 : 1025);
}

void PageTree::setStartHelpIds()
{
    // The spare frame has no row, so it takes its id here before the table's rows.
    setFrameHelpId(pages::SpareFrame, pages::SpareFrameHelpId);
    for (const PageRowDef& def : kPageRows)
        setFrameHelpId(def.frame, def.helpId);
}

void PageTree::showFrameHelp(int frame)
{
    // The tree takes the frame's stored id, both for F1 and for its own property.
    m_treeHelpId = m_frameHelpIds[frame];
    m_tree->setProperty("HelpContextID", m_treeHelpId);
}

void PageTree::setHelpMenuText(const QString& text)
{
    m_mnuContextHelp->setText(text);
}

void PageTree::focusTree()
{
    m_tree->setFocus();
}

void PageTree::markRow(PageRow row, bool marked, const QIcon& picture)
{
    const std::optional<TreeItem> item = itemOfRow(row);
    if (!item)
        return;
    QTreeWidgetItem* treeItem = m_treeItems[int(*item)];
    // The role travels with the icon, so an item without it (new, or cleared) is always set.
    const QVariant shown = treeItem->data(0, PictureRightRole);
    if (shown.isValid() && shown.toBool() == marked)
        return;
    // Unmarking clears the icon and stores false, so a later mark is set again.
    treeItem->setIcon(0, marked ? picture : QIcon());
    treeItem->setData(0, PictureRightRole, marked);
}

