#include "main_control/datalayerbinding.h"

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/breakerparampage.h"
#include "main_control/controltexts.h"
#include "main_control/diagnosispage.h"
#include "main_control/identificationpage.h"
#include "main_control/ixodownloadpage.h"
#include "main_control/ixosettingspage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/livedatapage.h"
#include "main_control/pagetree.h"
#include "main_control/paramcontrols.h"
#include "main_control/titlepages.h"
#include "main_control/tripcurvepage.h"
#include "main_control/trendpage.h"
#include "platform/messageservice.h"

#include <QTreeWidget>

DataLayerBinding::DataLayerBinding(Marvent& owner) : m(owner) {}

void DataLayerBinding::bindDataLayer()
{
    CDataLayer* layer = m.m_obDataLayer;
    m_dataLayerConnections = {
        connect(layer, &CDataLayer::InitPages, this, [this] { m_obDataLayer_InitPages(); }, Qt::DirectConnection),
        connect(layer, &CDataLayer::OnDataChanged, this, [this](bool b) { m_obDataLayer_OnDataChanged(b); },
                Qt::DirectConnection),
        connect(layer, &CDataLayer::OnLinkState, this, [this](LinkState s) { m_obDataLayer_OnLinkState(s); },
                Qt::DirectConnection),
        connect(layer, &CDataLayer::OnLoadData, this, [this] { m_obDataLayer_OnLoadData(); }, Qt::DirectConnection),
    };
}

void DataLayerBinding::bindDataLayerIxo()
{
    IIxoDataLayer* layer = m.m_obDataLayerIxo;
    m_dataLayerIxoConnections = {
        connect(layer, &IIxoDataLayer::OnDataReceived, this, [this] { m_obDataLayerIxo_OnDataReceived(); },
                Qt::DirectConnection),
        connect(layer, &IIxoDataLayer::OnLinkState, this, [this](LinkState s) { m_obDataLayerIxo_OnLinkState(s); },
                Qt::DirectConnection),
        connect(layer, &IIxoDataLayer::OnLoadData, this, [this] { m_obDataLayerIxo_OnLoadData(); },
                Qt::DirectConnection),
        connect(layer, &IIxoDataLayer::TextToMonitor, this,
                [this](const QString& text) {
                    m.guarded(QStringLiteral("TextToMonitor"), [&] {
                        m.ensureIxoPages();
                        m.m_ixoSettings->TextToMonitor(text);
                    });
                },
                Qt::DirectConnection),
    };
}

// ---------------------------------------------------------------------------------------------
// Breaker data layer

void DataLayerBinding::m_obDataLayer_OnLinkState(LinkState myLinkState)
{
    m.guarded(QStringLiteral("OnLinkState"), [&] {
        m.trace(QStringLiteral("OnLinkState()-Methode"));
        m.m_iLinkState[0] = myLinkState;
        switch (myLinkState) {
        case Offline:
            m.m_pageTree->setRootPicture(1);
            m.m_diagPage->onLinkState(myLinkState);
            m.m_trendPage->onLinkState(myLinkState);
            break;
        case TryConnect:
            if (m_lOnlineTick > 0)
                m.measureCallTime(2, m_lOnlineTick, QStringLiteral("Zustand TryConnect nach Online"));
            m.m_pageTree->setRootPicture(2);
            m.m_diagPage->onLinkState(myLinkState);
            break;
        case Online:
            m.measureCallTime(1, m_lOnlineTick, QString());
            m.m_pageTree->setRootPicture(3);
            m.m_diagPage->onLinkState(myLinkState);
            if (m.m_iAktItem == 0 || (m.m_iAktItem >= 9 && m.m_iAktItem <= 18)) {
                m.showItem(1);
            }
            m.m_trendPage->onLinkState(myLinkState);
            break;
        case ComError:
            m.m_pageTree->setRootPicture(4);
            m.m_diagPage->onLinkState(myLinkState);
            break;
        }
    });
}

void DataLayerBinding::m_obDataLayer_OnDataChanged(bool bResult)
{
    m.guarded(QStringLiteral("m_obDataLayer_OnDataChanged"), [&] {
        if (m.m_diagPage->onDataChanged())
            return;
        m.m_params->CheckLabels();
        ShowGlobalData();
        if (bResult) {
            WerteAnzeigen();
            m.m_trendPage->onDataShown();
        }
    });
}

void DataLayerBinding::ShowGlobalData()
{
    m.guarded(QStringLiteral("ShowGlobalData"), [&] {
        if (!m.m_obDataLayer)
            return;
        bool bResult = false;
        m.m_obDataLayer->IsBlockChanged(bResult, m.m_bBlockChanged);
        if (!bResult)
            return;
        const int32_t serial = m.m_obDataLayer->DeviceData().Seriennummer;
        if (serial != m_lSerialNr) {
            // The diagnosis data of one breaker are never shown for another.
            m_lSerialNr = serial;
            m.m_obDataLayer->setDiagnose(DiagnoseType{});
            m.m_diagPage->InitMainDiag();
        }
        m.m_identPage->UpdatePageIdentifikation();
        if (m.m_bBlockChanged[3] || m.m_bBlockChanged[4] || m.m_bBlockChanged[12] || m.m_bBlockChanged[13]) {
            qint64 t = 0;
            m.measureCallTime(1, t, QString());
            m.m_paramPage->UpdatePageParam();
            m.measureCallTime(2, t, QStringLiteral("UpdatePageParam"));
            m.measureCallTime(1, t, QString());
            m.m_curvePage->UpdatePageKennlinie();
            m.measureCallTime(2, t, QStringLiteral("UpdatePageKennlinie"));
            m.trace(QStringLiteral("ShowGlobalData->UpdatePageParam"));
        }
    });
}

void DataLayerBinding::WerteAnzeigen()
{
    m.guarded(QStringLiteral("WerteAnzeigen"), [&] {
        if (!m.m_obDataLayer)
            return;
        const Betriebsart mode = m.m_obDataLayer->Mode();
        m.m_diagPage->showValues(m.m_iAktItem, mode);
        if (mode == Datamode) {
            switch (m.m_iAktItem) {
            case 1:
            case 2:
            case 3:
            case 4:
            case 6:
                m.m_liveData->UpdatePageActData(false);
                break;
            default:
                break;
            }
        }
    });
}

void DataLayerBinding::m_obDataLayer_OnLoadData()
{
    m.guarded(QStringLiteral("OnLoadData"), [&] {
        m.trace(QStringLiteral("OnLoadData()-Methode"));
        m.m_diagPage->onLoadData();
        m.m_liveData->InitPageActData();
        m.m_identPage->dropTypedComment(Marvent::DeviceBreaker);
        m.m_identPage->UpdatePageComment();
        if (m.m_obDataLayer)
            m_lSerialNr = m.m_obDataLayer->DeviceData().Seriennummer;
        m.m_params->CheckLabels();
        ShowGlobalData();
        m.m_paramPage->UpdatePageParam();
        m.m_curvePage->UpdatePageKennlinie();
        m.m_iAktItem = 3;
        WerteAnzeigen();
        m.m_diagPage->SetDiagHook();
        m.showItem(1);
    });
}

void DataLayerBinding::m_obDataLayer_InitPages()
{
    m.guarded(QStringLiteral("m_obDataLayer_InitPages"), [&] {
        m.trace(QStringLiteral("m_obDataLayer_InitPages()-Methode"));
        m.m_liveData->InitPageActData();
        m.m_paramPage->InitPageParam();
        m.m_diagPage->InitPageDiag();
        m.m_diagPage->InitMainDiag();
        m.m_diagPage->InitDiagHook();
        m.m_titlePages->hideBreakerType();
    });
}

// ---------------------------------------------------------------------------------------------
// Interface-device data layer

void DataLayerBinding::m_obDataLayerIxo_OnLinkState(LinkState myLinkState)
{
    m.guarded(QStringLiteral("OnLinkState"), [&] {
        m.trace(QStringLiteral("OnLinkState()-Methode"));
        m.m_iLinkState[1] = myLinkState;
        switch (myLinkState) {
        case Offline:
            m.m_pageTree->setRootPicture(1);
            break;
        case TryConnect:
            m.m_pageTree->setRootPicture(2);
            break;
        case Online:
            m.m_pageTree->setRootPicture(3);
            break;
        case ComError:
            m.m_pageTree->setRootPicture(4);
            break;
        }
        m.m_ixoSettings->onIxoLinkState(myLinkState);
    });
}

void DataLayerBinding::m_obDataLayerIxo_OnDataReceived()
{
    m.guarded(QStringLiteral("Ixo:OnDataReceived"), [&] {
        m.ensureIxoPages();
        // An upload brings another record (a download's read-back is the record the user edits):
        // the comment typed for the record before is not its, nor the breaker type chosen.
        const bool uploaded = m.m_obDataLayerIxo && !m.m_obDataLayerIxo->ReceivedReadBack();
        if (uploaded)
            m.m_identPage->dropTypedComment(Marvent::DeviceIxo);
        m.m_ixoDownload->onIxoRecordReceived(uploaded);
        m.m_curvePage->UpdatePageKennlinie();
        if (m.m_iAktItem < 3 || m.m_iAktItem > 6) {
            m.showItem(3);
        }
    });
}

void DataLayerBinding::m_obDataLayerIxo_OnLoadData()
{
    int step = 1001;
    try {
        m.m_identPage->dropTypedComment(Marvent::DeviceIxo);
        m.ensureIxoPages();
        step = 1002;
        m.m_ixoTypeSel->Set_KyrType();
        step = 1003;
        m.m_ixoDownload->onIxoLoadData();
        m.m_curvePage->UpdatePageKennlinie();
        step = 1004;
        if (m.m_iAktItem < 3 || m.m_iAktItem > 6) {
            m.showItem(3);
        }
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("Ixo:OnLoadData"), e.number(), e.description(), step);
    } catch (const std::exception& e) {
        MessageService::instance().showError(QStringLiteral("Ixo:OnLoadData"), 51, QString::fromLocal8Bit(e.what()),
                                             step);
    }
}

IDeviceLookup& DataLayerBinding::ixoKyrInfo() const
{
    IDeviceLookup* db = m.m_obDataLayerIxo ? m.m_obDataLayerIxo->obKyrInfo() : nullptr;
    if (!db)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *db;
}

IDeviceLookup& DataLayerBinding::kyrInfo() const
{
    if (!m.m_obDataLayer || !m.m_obDataLayer->obKyrInfo())
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *m.m_obDataLayer->obKyrInfo();
}
