#pragma once

// What the control asks of every page: the lifecycle of a page. The control keeps its pages in
// one list, in the order it makes them (its page list, marvent.cpp, says what each step relies
// on), and walks it: to make the pages, to set them up, when it is first shown, for a new
// language, and to show the page whose frame a page-table row names. What a page shows of the
// devices' data it takes from the data layers' events through the views it implements besides
// (pageviews.h); a page implements only what it shows. The Ixo record coordinator takes part in
// the walks too, for the steps the Ixo pages take together, and has no frame.

#include "main_control/pagerow.h"

#include <QList>
#include <QString>
#include <cstdint>

class ControlPage {
public:
    // The rows whose frames the page draws on; a frame belongs to one page.
    virtual QList<PageRow> frameRows() const { return {}; }
    // Makes the widgets the page has from the control's start, on its frames (made by then). A
    // page that makes its widgets only when first needed does that in ensureBuilt.
    virtual void makeWidgets() {}
    // Makes the widgets the page has only in device mode `device`, the first time that mode needs
    // them (the Ixo pages are made together, so that the Ixo record finds all of them);
    // `controlShown` says whether the control was shown already.
    virtual void makeModeWidgets(int16_t device, bool controlShown)
    {
        (void)device;
        (void)controlShown;
    }
    // The control sets itself up (made, or set up again): the page forgets what it showed and
    // takes its start state; its labelled controls take theirs from the descriptor table's start
    // rows (the table has them by then).
    virtual void reset() {}
    // The control is shown for the first time.
    virtual void firstShown() {}
    // The program's language changed. The page table's captions, the tree, the tooltips and the
    // descriptor table's labels are in the new language by then.
    virtual void languageChanged() {}
    // Makes the page's controls if they are made only when first needed.
    virtual void ensureBuilt() {}
    // The page is shown under `row`, one of its frames' rows: it shows the present values.
    // Returns the name of the routine that refreshed it, for the trace of the time it took.
    virtual QString shown(PageRow row)
    {
        (void)row;
        return {};
    }
    // Another page is shown.
    virtual void hidden() {}
    // A text pass ended: what the language's texts make longer or shorter is laid out again.
    virtual void afterTextPass() {}

    // The control keeps its pages as pages.
    virtual ~ControlPage() = default;
};
