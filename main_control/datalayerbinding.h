#pragma once

// The events of both data layers enter the control here: link states, new breaker data, loaded
// project data of either device kind, the interface device's received record and its monitor
// texts. Each event is a fixed sequence of steps (datalayerbinding.cpp, the one place that orders
// them); for each step the binding walks the control's pages that implement the step's view
// (pageviews.h), and each page decides what the step means to it. The binding keeps what the events share: the block flags of the
// cycle shown, the serial number of the breaker shown and the identity the pages were last
// adapted to, for which it adapts the descriptor table before the pages. The control owns one
// binding; setting a data layer on the control binds its events here.

#include "main_control/pagecontext.h"
#include "main_control/pageviews.h"

#include <QList>
#include <QObject>
#include <vector>

#include "main_control/paramdescriptors.h"

class DataLayerBinding : public QObject {
    Q_OBJECT
public:
    // `pages` is the control's pages in walk order; `table` the descriptor table the binding
    // adapts to each breaker identity.
    DataLayerBinding(PageContext& ctx, ParamDescriptors& table, const PageWalk& pages);

    void bindDataLayer(CDataLayer* layer);
    void bindDataLayerIxo(IIxoDataLayer* layer);
    void unbindDataLayer();
    void unbindDataLayerIxo();
    // The control starts over: no breaker seen or adapted to, no block changed.
    void reset();
    // Whether protocol block `block` changed with the breaker data last shown.
    bool blockChanged(int block) const { return m_bBlockChanged[size_t(block)]; }

    void m_obDataLayer_InitPages();
    void m_obDataLayer_OnDataChanged(bool bResult);
    void m_obDataLayer_OnLinkState(LinkState myLinkState);
    void m_obDataLayer_OnLoadData();
    void m_obDataLayerIxo_OnDataReceived();
    void m_obDataLayerIxo_OnLinkState(LinkState myLinkState);
    void m_obDataLayerIxo_OnLoadData();
    // Shows the breaker data layer's present values on the page of row `row`.
    void WerteAnzeigen(PageRow row);
    void ShowGlobalData();
    // Adapts the descriptor table and the pages to the breaker the data layer reports, once per
    // identity (type, firmware, earth-fault module).
    void CheckLabels();

signals:
    // Layer 0 (breaker) or 1 (Ixo) reported a link state; the control keeps it and shows it at
    // the tree's root before the pages hear it.
    void linkStateChanged(int layer, LinkState state);
    // An Ixo event needs the Ixo pages' widgets.
    void ixoPagesNeeded();

private:
    friend struct MarventTestPeer;

    // Runs `step` on every page of the breaker's, the records' or the Ixo view in walk order.
    template <typename Step>
    void walkBreaker(Step step)
    {
        for (BreakerView* view : m_pages.breakerViews())
            step(*view);
    }
    template <typename Step>
    void walkRecords(Step step)
    {
        for (BreakerRecordsView* view : m_pages.recordsViews())
            step(*view);
    }
    template <typename Step>
    void walkIxo(Step step)
    {
        for (IxoView* view : m_pages.ixoViews())
            step(*view);
    }

    PageContext& m_ctx;
    ParamDescriptors& m_table;
    const PageWalk& m_pages;
    QList<QMetaObject::Connection> m_dataLayerConnections;
    QList<QMetaObject::Connection> m_dataLayerIxoConnections;
    BlockFlags m_bBlockChanged{};
    qint64 m_lOnlineTick = 0;
    int32_t m_lSerialNr = -1;
    // The identity the pages were last adapted to.
    BreakerIdentity m_lastIdentity;
};
