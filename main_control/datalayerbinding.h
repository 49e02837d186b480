#pragma once

// The events of both data layers enter the control here: link states, new breaker data, loaded
// project data of either device kind and the interface device's received record. The binding
// hands each event to the handlers of the pages it concerns; the pages keep their own state. The
// control owns one binding; setting a data layer on the control binds its events here.

#include "main_control/pagecontext.h"

#include <QList>
#include <QObject>
#include <array>
#include <functional>

class BreakerParamPage;
class DiagnosisPage;
class IdentificationPage;
class IxoRecordCoordinator;
class IxoSettingsPage;
class IxoTypeSelPage;
class LiveDataPage;
class PageTree;
class ParamDescriptors;
class TitlePages;
class TrendPage;
class TripCurvePage;

class DataLayerBinding : public QObject {
    Q_OBJECT
public:
    // The parts the events go to.
    struct Parts {
        PageTree& tree;
        TitlePages& titles;
        IdentificationPage& identification;
        DiagnosisPage& diagnosis;
        LiveDataPage& liveData;
        ParamDescriptors& params;
        BreakerParamPage& breakerParams;
        TripCurvePage& curve;
        TrendPage& trend;
        IxoSettingsPage& ixoSettings;
        IxoTypeSelPage& ixoTypeSel;
        IxoRecordCoordinator& ixoRecord;
    };
    DataLayerBinding(PageContext& ctx, const Parts& parts);


    void bindDataLayer(CDataLayer* layer);
    void bindDataLayerIxo(IIxoDataLayer* layer);
    void unbindDataLayer();
    void unbindDataLayerIxo();
    // The control starts over: no breaker seen, no block changed.
    void reset();
    // Whether protocol block `block` changed with the breaker data last shown.
    bool blockChanged(int block) const { return m_bBlockChanged[block]; }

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

signals:
    // Layer 0 (breaker) or 1 (Ixo) reported a link state; the control keeps it before the pages
    // hear it.
    void linkStateChanged(int layer, LinkState state);
    // An Ixo event needs the Ixo pages' widgets.
    void ixoPagesNeeded();
    // The breaker data layer's settings changed (values or state).
    void settingsChanged();

private:
    friend struct MarventTestPeer;

    PageContext& m_ctx;
    Parts m_parts;
    QList<QMetaObject::Connection> m_dataLayerConnections;
    QList<QMetaObject::Connection> m_dataLayerIxoConnections;
    std::array<bool, kBlockCount> m_bBlockChanged{};
    qint64 m_lOnlineTick = 0;
    int32_t m_lSerialNr = -1;
};
