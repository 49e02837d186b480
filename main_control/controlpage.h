#pragma once

// What the control asks of each of its pages. The control keeps its pages in one list, in the
// order its passes need, and walks it: to set the pages up, when it is first shown, for a new
// language, to show the page whose frame a page-table row names, and for each step of the data
// layers' events (datalayerbinding.h). A page overrides the steps it has something to do in; the
// Ixo record coordinator takes part in the passes too, for the steps the Ixo pages take together,
// and has no frame.

#include "breaker_data/protocolblocks.h"
#include "interfaces/sharedtypes.h"
#include "main_control/pagerow.h"

#include <QList>
#include <QString>
#include <cstdint>

class ParamDescriptors;
struct DeviceDataType;

class ControlPage {
public:
    // The page frames the page draws on; a frame belongs to one page.
    virtual QList<int> frames() const { return {}; }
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

    // --- The data layers' events ---
    // The binding takes each event through its steps in a fixed order (datalayerbinding.cpp) and
    // walks the list for each step; within a step the pages follow in the list's order. Each page
    // decides what a step means to it. A failure ends the event with the event's box.

    // Data layer `layer` (0 breaker, 1 Ixo) reports link state `state` (any value). The control
    // keeps the state and shows it at the tree's root by then.
    virtual void linkStateChanged(int layer, LinkState state)
    {
        (void)layer;
        (void)state;
    }
    // The breaker's live values are gone (the data layer starts over, or holds a loaded project):
    // the page shows none.
    virtual void breakerValuesCleared() {}
    // The breaker data layer starts over (a new link, a rejected device): the page takes its
    // no-value look.
    virtual void breakerPagesCleared() {}
    // The breaker data layer evaluated a cycle. A page that takes the whole event returns true (a
    // running diagnosis read takes its next step) and no later step follows.
    virtual bool breakerCycleTaken() { return false; }
    // The breaker data layer holds a loaded project: its diagnosis records (before its values are
    // cleared), its comment (after). The loaded breaker is identified and its blocks shown after.
    virtual void breakerRecordsLoaded() {}
    virtual void breakerCommentLoaded() {}
    // The data layer reports a breaker of another identity (type, firmware, earth-fault module):
    // the page adapts its rows, lamps and scales to `device` and the descriptor `table`, adapted
    // to it by then (rows the table could not adapt keep their state). While the type is
    // undefined only the value rows are shown, all of them.
    virtual void breakerIdentified(const DeviceDataType& device, const ParamDescriptors& table)
    {
        (void)device;
        (void)table;
    }
    // The breaker shown is another one than before (another serial number): its diagnosis copy in
    // the data layer is empty by then.
    virtual void otherBreakerShown() {}
    // Protocol blocks `changed` of the breaker data changed: the page shows what they change for
    // it. Returns the name of the routine that refreshed it, for the trace of the time it took;
    // empty when nothing was refreshed.
    virtual QString breakerBlocksChanged(const BlockFlags& changed)
    {
        (void)changed;
        return {};
    }
    // The breaker data layer's settings changed, in value or state (see BreakerSettings): the page
    // shows them again. The data layer fills them before any of its events, so every step of an
    // event reads them filled.
    virtual void breakerSettingsChanged() {}
    // The loaded project's breaker is identified and its blocks shown: the page shows the loaded
    // settings (before the live values), the loaded records (after them).
    virtual void breakerProjectShown() {}
    virtual void breakerRecordsShown() {}
    // The breaker data layer's present values, in its mode `mode`, for the page of `row` (the page
    // shown after a cycle, the live data after a load, or the page a finished diagnosis read
    // returned to).
    virtual void breakerValues(PageRow row, Betriebsart mode)
    {
        (void)row;
        (void)mode;
    }
    // The values of a new cycle were shown.
    virtual void breakerCycleShown() {}
    // The Ixo data layer received a record: `uploaded` a record of the device (an upload), else
    // the read-back of a download.
    virtual void ixoRecordReceived(bool uploaded) { (void)uploaded; }
    // The Ixo data layer holds a loaded project. The event's box names the step `line` gives
    // (1001..1004); a page sets it to its own step's number before its work.
    virtual void ixoProjectLoaded(int& line) { (void)line; }
    // The Ixo data layer has a text for the firmware monitor.
    virtual void ixoTextToMonitor(const QString& text) { (void)text; }

protected:
    ~ControlPage() = default;
};
