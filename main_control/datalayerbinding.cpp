#include "main_control/datalayerbinding.h"

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "interfaces/ixodatalayer.h"
#include "main_control/breakerparampage.h"
#include "main_control/controltexts.h"
#include "main_control/diagnosispage.h"
#include "main_control/identificationpage.h"
#include "main_control/ixorecordcoordinator.h"
#include "main_control/ixosettingspage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/livedatapage.h"
#include "main_control/pagetree.h"
#include "main_control/paramdescriptors.h"
#include "main_control/titlepages.h"
#include "main_control/trendpage.h"
#include "main_control/tripcurvepage.h"


DataLayerBinding::DataLayerBinding(PageContext& ctx, const Parts& parts) : m_ctx(ctx), m_parts(parts) {}

void DataLayerBinding::reset()
{
    m_lOnlineTick = 0;
    m_bBlockChanged.fill(false);
    m_lSerialNr = -1;
}

void DataLayerBinding::unbindDataLayer()
{
    for (const auto& c : std::as_const(m_dataLayerConnections))
        disconnect(c);
    m_dataLayerConnections.clear();
}

void DataLayerBinding::unbindDataLayerIxo()
{
    for (const auto& c : std::as_const(m_dataLayerIxoConnections))
        disconnect(c);
    m_dataLayerIxoConnections.clear();
}

void DataLayerBinding::bindDataLayer(CDataLayer* layer)
{
    m_dataLayerConnections = {
        connect(layer, &CDataLayer::InitPages, this, [this] { m_obDataLayer_InitPages(); }, Qt::DirectConnection),
        connect(layer, &CDataLayer::OnDataChanged, this, [this](bool b) { m_obDataLayer_OnDataChanged(b); },
                Qt::DirectConnection),
        connect(layer, &CDataLayer::OnLinkState, this, [this](LinkState s) { m_obDataLayer_OnLinkState(s); },
                Qt::DirectConnection),
        connect(layer, &CDataLayer::OnLoadData, this, [this] { m_obDataLayer_OnLoadData(); }, Qt::DirectConnection),
    };
}

void DataLayerBinding::bindDataLayerIxo(IIxoDataLayer* layer)
{
    m_dataLayerIxoConnections = {
        connect(layer, &IIxoDataLayer::OnDataReceived, this, [this] { m_obDataLayerIxo_OnDataReceived(); },
                Qt::DirectConnection),
        connect(layer, &IIxoDataLayer::OnLinkState, this, [this](LinkState s) { m_obDataLayerIxo_OnLinkState(s); },
                Qt::DirectConnection),
        connect(layer, &IIxoDataLayer::OnLoadData, this, [this] { m_obDataLayerIxo_OnLoadData(); },
                Qt::DirectConnection),
        connect(layer, &IIxoDataLayer::TextToMonitor, this,
                [this](const QString& text) {
                    m_ctx.guarded(QStringLiteral("TextToMonitor"), [&] {
                        emit ixoPagesNeeded();
                        m_parts.ixoSettings.TextToMonitor(text);
                    });
                },
                Qt::DirectConnection),
    };
}

// ---------------------------------------------------------------------------------------------
// Breaker data layer

void DataLayerBinding::m_obDataLayer_OnLinkState(LinkState myLinkState)
{
    m_ctx.guarded(QStringLiteral("OnLinkState"), [&] {
        m_ctx.trace(QStringLiteral("OnLinkState()-Methode"));
        emit linkStateChanged(0, myLinkState);
        m_parts.liveData.showValueState();
        switch (myLinkState) {
        case Offline:
            m_parts.tree.setRootPicture(1);
            break;
        case TryConnect:
            if (m_lOnlineTick > 0)
                m_ctx.measureCallTime(2, m_lOnlineTick, QStringLiteral("Zustand TryConnect nach Online"));
            m_parts.tree.setRootPicture(2);
            break;
        case Online:
            m_ctx.measureCallTime(1, m_lOnlineTick, QString());
            m_parts.tree.setRootPicture(3);
            if (m_ctx.currentPage() == PageRow::BreakerTitle || pages::isRecordRow(m_ctx.currentPage()))
                m_ctx.showPage(PageRow::Identification);
            break;
        case ComError:
            m_parts.tree.setRootPicture(4);
            break;
        }
        // The pages hear every state and decide themselves what it means to them.
        m_parts.diagnosis.onLinkState(myLinkState);
        m_parts.trend.onLinkState(myLinkState);
    });
}

void DataLayerBinding::m_obDataLayer_OnDataChanged(bool bResult)
{
    m_ctx.guarded(QStringLiteral("m_obDataLayer_OnDataChanged"), [&] {
        if (m_parts.diagnosis.onDataChanged())
            return;
        m_parts.params.CheckLabels();
        ShowGlobalData();
        if (bResult) {
            WerteAnzeigen(m_ctx.currentPage());
            m_parts.trend.onDataShown();
        }
    });
}

void DataLayerBinding::ShowGlobalData()
{
    m_ctx.guarded(QStringLiteral("ShowGlobalData"), [&] {
        if (!m_ctx.dataLayer())
            return;
        bool bResult = false;
        m_ctx.dataLayer()->IsBlockChanged(bResult, m_bBlockChanged);
        if (!bResult)
            return;
        const int32_t serial = m_ctx.dataLayer()->DeviceData().Seriennummer;
        if (serial != m_lSerialNr) {
            // The diagnosis data of one breaker are never shown for another.
            m_lSerialNr = serial;
            m_ctx.dataLayer()->setDiagnose(DiagnoseType{});
            m_parts.diagnosis.InitMainDiag();
        }
        m_parts.identification.UpdatePageIdentifikation();
        if (m_bBlockChanged[kBlockLiveSettings1] || m_bBlockChanged[kBlockLiveSettings2] ||
            m_bBlockChanged[kBlockSettings1] || m_bBlockChanged[kBlockSettings2]) {
            qint64 t = 0;
            m_ctx.measureCallTime(1, t, QString());
            m_parts.breakerParams.UpdatePageParam();
            m_ctx.measureCallTime(2, t, QStringLiteral("UpdatePageParam"));
            m_ctx.measureCallTime(1, t, QString());
            m_parts.curve.UpdatePageKennlinie();
            m_ctx.measureCallTime(2, t, QStringLiteral("UpdatePageKennlinie"));
            m_ctx.trace(QStringLiteral("ShowGlobalData->UpdatePageParam"));
        }
    });
}

void DataLayerBinding::WerteAnzeigen(PageRow row)
{
    m_ctx.guarded(QStringLiteral("WerteAnzeigen"), [&] {
        if (!m_ctx.dataLayer())
            return;
        const Betriebsart mode = m_ctx.dataLayer()->Mode();
        m_parts.diagnosis.showValues(row, mode);
        if (mode == Datamode && pages::isLiveValueRow(row))
            m_parts.liveData.UpdatePageActData(false);
    });
}

void DataLayerBinding::m_obDataLayer_OnLoadData()
{
    m_ctx.guarded(QStringLiteral("OnLoadData"), [&] {
        m_ctx.trace(QStringLiteral("OnLoadData()-Methode"));
        m_parts.diagnosis.onLoadData();
        m_parts.liveData.InitPageActData();
        m_parts.identification.dropTypedComment(pages::DeviceBreaker);
        m_parts.identification.UpdatePageComment();
        if (m_ctx.dataLayer())
            m_lSerialNr = m_ctx.dataLayer()->DeviceData().Seriennummer;
        m_parts.params.CheckLabels();
        ShowGlobalData();
        m_parts.breakerParams.UpdatePageParam();
        m_parts.curve.UpdatePageKennlinie();
        WerteAnzeigen(PageRow::LiveData);
        m_parts.diagnosis.SetDiagHook();
        m_ctx.showPage(PageRow::Identification);
    });
}

void DataLayerBinding::m_obDataLayer_InitPages()
{
    m_ctx.guarded(QStringLiteral("m_obDataLayer_InitPages"), [&] {
        m_ctx.trace(QStringLiteral("m_obDataLayer_InitPages()-Methode"));
        m_parts.liveData.InitPageActData();
        m_parts.breakerParams.InitPageParam();
        m_parts.diagnosis.InitPageDiag();
        m_parts.diagnosis.InitMainDiag();
        m_parts.diagnosis.InitDiagHook();
        m_parts.titles.hideBreakerType();
    });
}

// ---------------------------------------------------------------------------------------------
// Interface-device data layer

void DataLayerBinding::m_obDataLayerIxo_OnLinkState(LinkState myLinkState)
{
    m_ctx.guarded(QStringLiteral("OnLinkState"), [&] {
        m_ctx.trace(QStringLiteral("OnLinkState()-Methode"));
        emit linkStateChanged(1, myLinkState);
        switch (myLinkState) {
        case Offline:
            m_parts.tree.setRootPicture(1);
            break;
        case TryConnect:
            m_parts.tree.setRootPicture(2);
            break;
        case Online:
            m_parts.tree.setRootPicture(3);
            break;
        case ComError:
            m_parts.tree.setRootPicture(4);
            break;
        }
        m_parts.ixoSettings.onIxoLinkState(myLinkState);
    });
}

void DataLayerBinding::m_obDataLayerIxo_OnDataReceived()
{
    m_ctx.guarded(QStringLiteral("Ixo:OnDataReceived"), [&] {
        emit ixoPagesNeeded();
        // An upload brings another record (a download's read-back is the record the user edits):
        // the comment typed for the record before is not its, nor the breaker type chosen.
        const bool uploaded = m_ctx.dataLayerIxo() && !m_ctx.dataLayerIxo()->ReceivedReadBack();
        if (uploaded)
            m_parts.identification.dropTypedComment(pages::DeviceIxo);
        m_parts.ixoRecord.onIxoRecordReceived(uploaded);
        m_parts.curve.UpdatePageKennlinie();
        if (!pages::isIxoRecordRow(m_ctx.currentPage()))
            m_ctx.showPage(PageRow::IxoSettings);
    });
}

void DataLayerBinding::m_obDataLayerIxo_OnLoadData()
{
    int step = 1001;
    m_ctx.guardedAt(QStringLiteral("Ixo:OnLoadData"), step, [&] {
        m_parts.identification.dropTypedComment(pages::DeviceIxo);
        emit ixoPagesNeeded();
        step = 1002;
        m_parts.ixoTypeSel.Set_KyrType();
        step = 1003;
        m_parts.ixoRecord.onIxoLoadData();
        m_parts.curve.UpdatePageKennlinie();
        step = 1004;
        if (!pages::isIxoRecordRow(m_ctx.currentPage()))
            m_ctx.showPage(PageRow::IxoSettings);
    });
}
