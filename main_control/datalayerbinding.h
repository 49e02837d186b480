#pragma once

// The events of both data layers enter the control here: link states, new breaker data, loaded
// project data of either device kind and the interface device's received record. The control
// owns one binding; setting a data layer on the control binds its events here.

#include "main_control/marvent.h"

#include <QList>
#include <QObject>

class IDeviceLookup;

class DataLayerBinding : public QObject {
public:
    explicit DataLayerBinding(Marvent& owner);

    void bindDataLayer();
    void bindDataLayerIxo();
    void m_obDataLayer_InitPages();
    void m_obDataLayer_OnDataChanged(bool bResult);
    void m_obDataLayer_OnLinkState(LinkState myLinkState);
    void m_obDataLayer_OnLoadData();
    void m_obDataLayerIxo_OnDataReceived();
    void m_obDataLayerIxo_OnLinkState(LinkState myLinkState);
    void m_obDataLayerIxo_OnLoadData();
    void WerteAnzeigen();
    void ShowGlobalData();
    // The breaker data layer's device database; error 91 without one.
    IDeviceLookup& kyrInfo() const;
    // The device database of the Ixo data layer; error 91 without one.
    IDeviceLookup& ixoKyrInfo() const;

private:
    friend class Marvent;

    Marvent& m;
    QList<QMetaObject::Connection> m_dataLayerConnections;
    QList<QMetaObject::Connection> m_dataLayerIxoConnections;
    qint64 m_lOnlineTick = 0;
    int32_t m_lSerialNr = -1;
};
