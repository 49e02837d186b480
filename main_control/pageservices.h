#pragma once

// The services of the control that only some of its parts need, each handed to just those parts
// when they are made: the parameter descriptor table (the parameter pages, the value rows and the
// trend page), the text pass (the pages that make controls after the control's first pass) and
// the marks of the tree's items (the diagnosis page).

#include "main_control/pagerow.h"

#include <QList>
#include <QString>

class QIcon;
class QWidget;
struct ParamDescType;

class ParamDescriptorTable {
public:
    // Row `row` (0..pages::ParamRows-1) of the table every parameter page labels its settings
    // from; the breaker pages and the Ixo page of breaker parameters all read it.
    virtual const ParamDescType& paramDesc(int row) const = 0;
    // The device-database name of setting k: the descriptor rows' names (0..6) and "I2T" (7).
    virtual QString paramName(int k) const = 0;
    // Whether the reported breaker offers the setting `name` (the standard box on a failure).
    virtual bool isParamVisible(const QString& name) = 0;

protected:
    ~ParamDescriptorTable() = default;
};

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
