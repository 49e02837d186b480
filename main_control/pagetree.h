#pragma once

// The navigation tree at the left of the control: its items of the device mode's rows of the page
// table, the link-state picture at its root, its context menu with the help entry, and the help
// context ids of the page frames and of the tree. The control owns one tree.

#include "main_control/pagecontext.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <array>
#include <functional>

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
    int16_t SubIndex = 0;  // diagnosis record 0..9, 255 for every other page
};

class PageTree : public QObject {
public:
    // Tree items keep a picture at the right of their text under this role.
    static constexpr int PictureRightRole = Qt::UserRole + 2;

    // The tree is made on `control`, at the left of the page frames the context gives.
    PageTree(QWidget& control, PageContext& context);

    // What the tree asks of the control that holds it: show tree item `item` (the user moved the
    // caret, or the tree was rebuilt and stands on its root); take on the size the tree and the
    // frames need; the help file to open.
    std::function<void(int16_t item)> onItemChosen;
    std::function<void(const QSize& size)> onSizeNeeded;
    std::function<QString()> helpFile;

    const PageEntryType& pageEntry(int row) const { return m_PageTable[row]; }

    // The tree widget, its context menu and the help key; made before the page frames.
    void buildTree();
    void FillTreeInputArray();
    // Rebuilds the tree for device mode `treeMode` and shows its root's page.
    void SetTreeState(int16_t treeMode);
    // The tree's items take the page table's captions; the tree widens to its longest item (the
    // pages and the control move right by as much) and narrows back to its own width.
    void updateTreeTexts();
    void fitTreeWidth();
    void selectTreeItem(int index);
    int rowOfItem(int item) const;
    // Picture 1..4 of the link-state pictures shown at the tree's root; 0 without a root.
    void setRootPicture(int n);
    int rootPicture() const;
    void Tree_Kyr_CaretChange(int index);
    void Tree_Kyr_ItemClick(const QPoint& pos);
    void mnuContextHelp_Click();
    // Opens the help file at the topic of the visible page.
    void openContextHelp();
    void setFrameHelpContextID(int frame, int id);
    int frameHelpContextID(int frame) const;
    int treeHelpContextID() const;
    void Set_HelpContextIDs();
    // The help ids of all frames at once.
    void setFrameHelpIds(const std::array<int, pages::FrameCount>& ids);
    // The tree's help id becomes that of the frame shown.
    void showFrameHelp(int frame);
    void setHelpMenuText(const QString& text);
    void focusTree();
    int itemCount() const { return int(m_treeItems.size()); }
    // The picture at the right of tree item `item` (a diagnosis record that holds data); an item
    // whose mark is already right is left alone, as setting a picture re-lays out the tree.
    void setItemMark(int item, bool marked, const QIcon& picture);

private:
    QWidget& m_control;
    PageContext& m_ctx;
    QTreeWidget* m_tree = nullptr;
    QList<QTreeWidgetItem*> m_treeItems;  // by item index
    std::array<int, pages::FrameCount> m_frameHelpIds{};
    int m_treeHelpId = 0;
    QMenu* m_mnuContext = nullptr;
    QAction* m_mnuContextHelp = nullptr;
    std::array<QIcon, 4> m_ilConnStatus;
    std::array<PageEntryType, pages::PageRows> m_PageTable{};
};
