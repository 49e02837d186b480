#pragma once

// The navigation tree at the left of the control: its items of the device mode's rows of the page
// table, the link-state picture at its root, its context menu with the help entry, and the help
// context ids of the page frames and of the tree. The control owns one tree.

#include "main_control/marvent.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <array>

class QAction;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

// One page-table row.
struct PageEntryType {
    QString Caption;
    int16_t FrameIndex = 0;
    int16_t SubIndex = 0;  // diagnosis record 0..9, 255 for every other page
};

class PageTree : public QObject {
public:
    // Tree items keep a picture at the right of their text under this role.
    static constexpr int PictureRightRole = pages::TreeMarkRole;

    explicit PageTree(Marvent& owner);

    const PageEntryType& pageEntry(int row) const { return m_PageTable[row]; }

    // The tree widget, its context menu and the help key; made before the page frames.
    void buildTree();
    void FillTreeInputArray();
    void SetTreeState();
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

private:
    friend class Marvent;

    Marvent& m;
    QTreeWidget* m_tree = nullptr;
    QList<QTreeWidgetItem*> m_treeItems;  // by item index
    std::array<int, Marvent::FrameCount> m_frameHelpIds{};
    int m_treeHelpId = 0;
    QMenu* m_mnuContext = nullptr;
    QAction* m_mnuContextHelp = nullptr;
    std::array<QIcon, 4> m_ilConnStatus;
    std::array<PageEntryType, Marvent::PageRows> m_PageTable{};
};
