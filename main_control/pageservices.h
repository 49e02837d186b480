#pragma once

// The services of the control that only some of its parts need, each handed to just those parts
// when they are made: the text pass (the pages that make controls after the control's first pass)
// and the marks of the tree's items (the diagnosis page).

#include "main_control/pagerow.h"

#include <QList>
#include <QString>

class QIcon;
class QWidget;

class TextPass {
public:
    // Gives the controls made under page since `before` was taken the texts of the present
    // language (a page made when first shown).
    virtual void applyTextsToNew(QWidget* page, const QList<QWidget*>& before) = 0;
    // True once the control's first text pass has run.
    virtual bool textPassDone() const = 0;
    // The controls' tooltips again from their text numbers (after the numbers changed).
    virtual void reloadTooltips() = 0;

protected:
    ~TextPass() = default;
};

class TreeMarks {
public:
    // The device mode whose items the tree offers.
    virtual int16_t treeMode() const = 0;
    // Shows `picture` at the right of the tree item of `row` while `marked` (a diagnosis record
    // that holds data); nothing when the tree has no item for the row.
    virtual void markRow(PageRow row, bool marked, const QIcon& picture) = 0;

protected:
    ~TreeMarks() = default;
};
