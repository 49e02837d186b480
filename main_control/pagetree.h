#pragma once

// The navigation tree at the left of the control and the page table it shows: its items of the
// device mode's rows of the page table, the link-state picture at its root, the marks of its items,
// its context menu with the help entry, and the help context ids of the page frames and of the
// tree. The control owns one tree.
//
// The page table (pagerow.h) gives each row its caption text and frame; the tree of each device
// mode (pagetree.cpp) lists its rows with their levels. A new page takes a row there and a place
// in its mode's tree.

#include "main_control/pagecontext.h"
#include "main_control/pageservices.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <array>
#include <functional>
#include <map>
#include <optional>

class QAction;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// One page-table row.
struct PageEntryType {
    QString Caption;
    int16_t FrameIndex = 0;
    int16_t SubIndex = 0;  // diagnosis record 0..9, pages::NoRecord for every other page
};

class PageTree : public QObject, public TreeMarks {
    Q_OBJECT
public:
    // Tree items keep a picture at the right of their text under this role.
    static constexpr int PictureRightRole = Qt::UserRole + 2;

    // The tree is made on `control`, at the left of the page frames the context gives.
    PageTree(QWidget& control, PageContext& context);

    // The help file the context menu and F1 open, for every control of the process.
    static QString helpFile();
    static void setHelpFile(const QString& file);

    const PageEntryType& pageEntry(PageRow row) const { return m_PageTable[size_t(row)]; }

    // The tree widget, its context menu and the help key; made before the page frames.
    void buildTree();
    void FillTreeInputArray();
    // Rebuilds the tree for device mode `treeMode` and shows its root's page.
    void SetTreeState(int16_t treeMode);
    // The tree's items take the page table's captions; the tree widens to its longest item (the
    // pages and the control move right by as much) and narrows back to its own width.
    void updateTreeTexts();
    void fitTreeWidth();
    void selectTreeItem(TreeItem item);
    // The row tree item `item` shows; error 9 for an item the tree does not have.
    PageRow rowOfItem(TreeItem item) const;
    // The item of the present tree that shows `row`, if it has one.
    std::optional<TreeItem> itemOfRow(PageRow row) const;
    // Picture 1..4 of the link-state pictures shown at the tree's root; 0 without a root.
    void setRootPicture(int n);
    // The picture of link state `state` at the root: Offline 1, TryConnect 2, Online 3, ComError
    // 4; another value changes nothing.
    void showLinkState(LinkState state);
    int rootPicture() const;
    void Tree_Kyr_CaretChange(int index);
    void Tree_Kyr_ItemClick(const QPoint& pos);
    void mnuContextHelp_Click();
    // Opens the help file at the topic of the visible page.
    void openContextHelp();
    // The help id of the frame `row`'s page shows in.
    void setFrameHelpContextID(PageRow row, int id);
    // The help id of frame `frame` (by index, the spare frame's too).
    int frameHelpContextID(int frame) const;
    // The title and firmware frames' ids of demo mode `demo`.
    void setDemoHelpIds(bool demo);
    int treeHelpContextID() const;
    void Set_HelpContextIDs();
    // Every frame takes the help id it starts with (the page table's).
    void setStartHelpIds();
    // The tree's help id becomes that of the frame shown.
    void showFrameHelp(int frame);
    void setHelpMenuText(const QString& text);
    void focusTree();
    int itemCount() const { return int(m_treeItems.size()); }
    // --- The marks of the tree's items ---
    int16_t treeMode() const override { return m_treeMode; }
    // An item whose mark is already right is left alone, as setting a picture re-lays out the tree.
    void markRow(PageRow row, bool marked, const QIcon& picture) override;

signals:
    // Tree item `item` is to be shown: the user moved the caret, or the tree was rebuilt and
    // stands on its root.
    void itemChosen(TreeItem item);
    // The tree and the frames need the control to take on `size`.
    void sizeNeeded(const QSize& size);

private:
    QWidget& m_control;
    PageContext& m_ctx;
    QTreeWidget* m_tree = nullptr;
    QList<QTreeWidgetItem*> m_treeItems;  // by item index
    std::map<int, int> m_itemOfRow;       // page row -> index of its first item
    std::array<int, pages::FrameCount> m_frameHelpIds{};
    void setFrameHelpId(int frame, int id);
    int m_treeHelpId = 0;
    int16_t m_treeMode = 0;
    QMenu* m_mnuContext = nullptr;
    QAction* m_mnuContextHelp = nullptr;
    std::array<QIcon, 4> m_ilConnStatus;
    std::array<PageEntryType, pages::PageRows> m_PageTable{};
};
