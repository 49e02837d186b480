#pragma once

// The views of the devices' data a page may implement besides its lifecycle (controlpage.h): the
// breaker's data, its changed protocol blocks, its diagnosis records, the Ixo device's record and
// its firmware download. A page implements the views of what it shows; a step only one page
// needs belongs to a view of that page. The binding takes each data layer's event through its
// steps in a fixed order (datalayerbinding.cpp) and walks the pages that implement the step's
// view, in their walk order (the order the control makes them in). A failure ends the event with
// the event's box.

#include "breaker_data/protocolblocks.h"
#include "interfaces/sharedtypes.h"
#include "main_control/controlpage.h"
#include "main_control/pagerow.h"

#include <QString>
#include <vector>

class ParamDescriptors;
struct DeviceDataType;

// What a start over of the breaker data layer clears.
enum class BreakerClearing {
    Values,    // the live values only (a loaded project takes their place)
    Everything // the data layer starts over (a new link, a rejected device): the no-value look
};

// A page that shows the breaker's data: its identity, settings and live values.
class BreakerView {
public:
    // The breaker data layer reports link state `state` (any value). The control keeps the state
    // and shows it at the tree's root by then.
    virtual void breakerLinkChanged(LinkState state) { (void)state; }
    // The breaker data layer's live values became last known while the link state stayed: the
    // unit's next cycle is overdue.
    virtual void breakerLiveStateChanged() {}
    // The breaker data layer starts over, or holds a loaded project: the page clears what
    // `clearing` names.
    virtual void breakerCleared(BreakerClearing clearing) { (void)clearing; }
    // The data layer reports a breaker of another identity (type, firmware, earth-fault module):
    // the page adapts its rows, lamps and scales to `device` and the descriptor `table`, adapted
    // to it by then (rows the table could not adapt keep their state). While the type is
    // undefined only the value rows are shown, all of them.
    virtual void breakerIdentified(const DeviceDataType& device, const ParamDescriptors& table)
    {
        (void)device;
        (void)table;
    }
    // The breaker data layer's settings changed, in value or state (see BreakerSettings): the page
    // shows them again. The data layer fills them before any of its events, so every step of an
    // event reads them filled.
    virtual void breakerSettingsChanged() {}
    // The breaker data layer holds a loaded project: the page takes what the project brings for
    // it (the records, the comment) before the live values are cleared.
    virtual void breakerProjectLoaded() {}
    // The loaded project's breaker is identified and its blocks shown: the page shows the loaded
    // settings (before the live values).
    virtual void breakerProjectShown() {}
    // The breaker data layer's present values, in its mode `mode`, for the page of `row` (the page
    // shown after a cycle, the live data after a load, or the page a finished diagnosis read
    // returned to).
    virtual void breakerValues(PageRow row, Betriebsart mode)
    {
        (void)row;
        (void)mode;
    }

protected:
    ~BreakerView() = default;
};

// A page that shows what the breaker's protocol blocks carry as they come (the identification).
class BreakerBlocksView {
public:
    // Protocol blocks `changed` of the breaker data changed: the page shows what they change for
    // it (the settings they carry come through BreakerView::breakerSettingsChanged).
    virtual void breakerBlocksChanged(const BlockFlags& changed) = 0;

protected:
    ~BreakerBlocksView() = default;
};

// A page that records trends of the breaker's currents.
class TrendsView {
public:
    // The values of a new cycle were shown.
    virtual void breakerCycleShown() = 0;
    // The data layer's word on which unit is behind the port changed (CDataLayer::unitIdentity);
    // a cycle that identifies a unit tells it before its values are shown.
    virtual void breakerUnitChanged() = 0;

protected:
    ~TrendsView() = default;
};

// A page that shows the breaker's diagnosis records and runs their read.
class BreakerRecordsView {
public:
    // The breaker data layer evaluated a cycle. A page that takes the whole event returns true (a
    // running diagnosis read takes its next step) and no later step follows.
    virtual bool breakerCycleTaken() = 0;
    // The breaker shown is another one than before (another serial number): its diagnosis copy in
    // the data layer is empty by then.
    virtual void otherBreakerShown() = 0;
    // The loaded project's records were shown with the live values: their items are marked.
    virtual void breakerRecordsShown() = 0;
    // The unit did not change to the mode and page asked for within the bound of a change: it
    // answers, but refuses the command or stays where it is. No cycle will be taken for a read
    // waiting on it.
    virtual void breakerChangeNotMade() = 0;

protected:
    ~BreakerRecordsView() = default;
};

// A page that shows the Ixo device's data.
class IxoView {
public:
    // The Ixo data layer received a record: `uploaded` a record of the device (an upload), else
    // the read-back of a download.
    virtual void ixoRecordReceived(bool uploaded) { (void)uploaded; }
    // The Ixo data layer holds a loaded project. The event's box names the step `line` gives
    // (1001..1004); a page sets it to its own step's number before its work.
    virtual void ixoProjectLoaded(int& line) { (void)line; }

protected:
    ~IxoView() = default;
};

// A page that runs the Ixo device's firmware download: its buttons follow the Ixo link, its
// monitor shows the data layer's texts.
class IxoFirmwareView {
public:
    // The Ixo data layer reports link state `state`; the control shows it at the tree's root.
    virtual void ixoLinkChanged(LinkState state) = 0;
    // The Ixo data layer has a text for the firmware monitor.
    virtual void ixoTextToMonitor(const QString& text) = 0;

protected:
    ~IxoFirmwareView() = default;
};

// The control's pages in walk order, and those of them that implement each view.
class PageWalk {
public:
    // Adds `page` after the pages added before it, in the walk and in each view it implements.
    void add(ControlPage* page);
    const std::vector<ControlPage*>& pages() const { return m_pages; }
    // The page of type Page; nullptr for none.
    template <typename Page>
    Page* find() const
    {
        for (ControlPage* page : m_pages)
            if (auto* found = dynamic_cast<Page*>(page))
                return found;
        return nullptr;
    }
    const std::vector<BreakerView*>& breakerViews() const { return m_breaker; }
    const std::vector<BreakerBlocksView*>& blocksViews() const { return m_blocks; }
    const std::vector<BreakerRecordsView*>& recordsViews() const { return m_records; }
    const std::vector<IxoView*>& ixoViews() const { return m_ixo; }
    const std::vector<IxoFirmwareView*>& firmwareViews() const { return m_firmware; }
    const std::vector<TrendsView*>& trendsViews() const { return m_trends; }

private:
    std::vector<ControlPage*> m_pages;
    std::vector<BreakerView*> m_breaker;
    std::vector<BreakerBlocksView*> m_blocks;
    std::vector<BreakerRecordsView*> m_records;
    std::vector<IxoView*> m_ixo;
    std::vector<IxoFirmwareView*> m_firmware;
    std::vector<TrendsView*> m_trends;
};
