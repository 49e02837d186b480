// The events of both data layers enter the control here: link states, new breaker data, loaded
// project data of either device kind and the interface device's received record.

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "main_control/breakerparampage.h"
#include "main_control/controltexts.h"
#include "main_control/diagnosispage.h"
#include "main_control/identificationpage.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixodownloadpage.h"
#include "main_control/ixosettingspage.h"
#include "main_control/livedatapage.h"
#include "main_control/marvent.h"
#include "main_control/paramcontrols.h"
#include "main_control/titlepages.h"
#include "main_control/tripcurvepage.h"
#include "main_control/trendpage.h"
#include "platform/messageservice.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

// Connects the four signals of the breaker data layer to their handlers and keeps the connections
// in m_dataLayerConnections. Qt::DirectConnection makes each handler run inside the layer's emit,
// in the emitting thread, before the layer carries on.
void Marvent::bindDataLayer()
{
    CDataLayer* layer = m_obDataLayer;
    // All four handlers run synchronously, so the page state they change is already updated when
    // the layer's emit returns.
    m_dataLayerConnections = {
        connect(layer, &CDataLayer::InitPages, this, [this] { m_obDataLayer_InitPages(); }, Qt::DirectConnection),
        connect(layer, &CDataLayer::OnDataChanged, this, [this](bool b) { m_obDataLayer_OnDataChanged(b); },
                Qt::DirectConnection),
        connect(layer, &CDataLayer::OnLinkState, this, [this](LinkState s) { m_obDataLayer_OnLinkState(s); },
                Qt::DirectConnection),
        connect(layer, &CDataLayer::OnLoadData, this, [this] { m_obDataLayer_OnLoadData(); }, Qt::DirectConnection),
    };
}

// Connects the four signals of the interface-device data layer in the same direct way and keeps
// them in m_dataLayerIxoConnections. TextToMonitor has no handler method of its own and is
// forwarded straight to the Ixo pages.
void Marvent::bindDataLayerIxo()
{
    IIxoDataLayer* layer = m_obDataLayerIxo;
    m_dataLayerIxoConnections = {
        connect(layer, &IIxoDataLayer::OnDataReceived, this, [this] { m_obDataLayerIxo_OnDataReceived(); },
                Qt::DirectConnection),
        connect(layer, &IIxoDataLayer::OnLinkState, this, [this](LinkState s) { m_obDataLayerIxo_OnLinkState(s); },
                Qt::DirectConnection),
        connect(layer, &IIxoDataLayer::OnLoadData, this, [this] { m_obDataLayerIxo_OnLoadData(); },
                Qt::DirectConnection),
        connect(layer, &IIxoDataLayer::TextToMonitor, this,
                [this](const QString& text) {
                    // Like the handler methods, the forwarded call runs through guarded under its
                    // own label.
                    guarded(QStringLiteral("TextToMonitor"), [&] { m_ixoPages->TextToMonitor(text); });
                },
                Qt::DirectConnection),
    };
}

// ---------------------------------------------------------------------------------------------
// Breaker data layer

void Marvent::m_obDataLayer_OnLinkState(LinkState myLinkState)
{
    // Keeps the breaker's link state and sets the root picture and the diagnosis and trend
    // controls to match it.
    guarded(QStringLiteral("OnLinkState"), [&] {
        trace(QStringLiteral("OnLinkState()-Methode"));
        // Slot 0 holds the breaker link and slot 1 the interface device's link (see the Ixo
        // handler below).
        m_iLinkState[0] = myLinkState;
        switch (myLinkState) {
        case Offline:
            // The root picture number follows the state: Offline 1, TryConnect 2, Online 3,
            // ComError 4. The Ixo handler uses the same numbers.
            setRootPicture(1);
            m_diagPage->m_cmdFetchDiag->setEnabled(false);
            if (m_diagPage->m_bFetchRunning)
                m_diagPage->fetchAbort();
            // Losing the link stops a running trend, and trend button mode 0 is set.
            m_trendPage->btnStop_Click();
            m_trendPage->Set_TrendButtons(0);
            break;
        case TryConnect:
            // m_lOnlineTick is above zero only after the Online case has started a measurement
            // with mode 1. Mode 2 then reports the time since then under the given text.
            if (m_lOnlineTick > 0)
                MeasureCallTime(2, m_lOnlineTick, QStringLiteral("Zustand TryConnect nach Online"));
            setRootPicture(2);
            m_diagPage->m_cmdFetchDiag->setEnabled(false);
            // A fetch still running is aborted. A fetch that has already finished is started again
            // through FetchDiag.
            if (m_diagPage->m_bFetchRunning)
                m_diagPage->fetchAbort();
            else if (m_diagPage->m_bFetchDone)
                m_diagPage->FetchDiag();
            break;
        case Online:
            MeasureCallTime(1, m_lOnlineTick, QString());
            setRootPicture(3);
            m_diagPage->m_cmdFetchDiag->setEnabled(true);
            // Item 0 (nothing chosen) and items 9 to 18 (the range WerteAnzeigen refreshes from
            // the diagnosis page) fall back to item 1. For example, item 12 becomes 1 and that
            // tree item and page are shown, while item 5 stays as it is.
            if (m_iAktItem == 0 || (m_iAktItem >= 9 && m_iAktItem <= 18)) {
                m_iAktItem = 1;
                selectTreeItem(1);
                ShowPage(m_iAktItem);
            }
            m_trendPage->btnStop_Click();
            m_trendPage->Set_TrendButtons(1);
            // Makes the next successful data change take one current snapshot, even when no trend
            // is running (see m_obDataLayer_OnDataChanged).
            m_trendPage->m_bSnapshotDue = true;
            break;
        case ComError:
            setRootPicture(4);
            m_diagPage->m_cmdFetchDiag->setEnabled(false);
            // Handled like TryConnect, except that after a new FetchDiag the fetch mode is also
            // set back to Datamode.
            if (m_diagPage->m_bFetchRunning) {
                m_diagPage->fetchAbort();
            } else if (m_diagPage->m_bFetchDone) {
                m_diagPage->FetchDiag();
                m_diagPage->m_iFetchMode = Datamode;
            }
            break;
        }
    });
}

// Routes each data change from the breaker layer. While a diagnosis fetch runs, only FetchDiag is
// called and every display update is skipped. Otherwise the fetch is advanced, the labels and
// global data are refreshed, and only when bResult is true are the values shown and a trend
// snapshot taken.
void Marvent::m_obDataLayer_OnDataChanged(bool bResult)
{
    guarded(QStringLiteral("m_obDataLayer_OnDataChanged"), [&] {
        if (m_diagPage->m_bFetchRunning) {
            m_diagPage->FetchDiag();
            return;
        }
        m_diagPage->FetchDiag();
        m_params->CheckLabels();
        ShowGlobalData();
        if (bResult) {
            WerteAnzeigen();
            // The flag is cleared before the snapshot, so the Online transition yields only one
            // snapshot unless a trend keeps running.
            if (m_trendPage->m_bTrendRunning || m_trendPage->m_bSnapshotDue) {
                m_trendPage->m_bSnapshotDue = false;
                m_trendPage->Update_StromSnapshot();
            }
        }
    });
}

// Asks the layer which data blocks changed. IsBlockChanged fills bResult and the m_bBlockChanged
// array, and nothing is redrawn when bResult stays false.
void Marvent::ShowGlobalData()
{
    guarded(QStringLiteral("ShowGlobalData"), [&] {
        if (!m_obDataLayer)
            return;
        bool bResult = false;
        m_obDataLayer->IsBlockChanged(bResult, m_bBlockChanged);
        if (!bResult)
            return;
        const int32_t serial = m_obDataLayer->DeviceData().Seriennummer;
        // A new serial number means another breaker is connected.
        if (serial != m_lSerialNr) {
            // The diagnosis data of one breaker are never shown for another.
            m_lSerialNr = serial;
            // A default-constructed DiagnoseType empties the layer's diagnosis before the main
            // diagnosis view is initialized again.
            m_obDataLayer->setDiagnose(DiagnoseType{});
            m_diagPage->InitMainDiag();
        }
        m_identPage->UpdatePageIdentifikation();
        // The parameter and trip-curve pages are redrawn only when block 3, 4, 12 or 13 changed.
        // Each redraw is timed by a mode 1 / mode 2 pair of MeasureCallTime calls on the local t.
        if (m_bBlockChanged[3] || m_bBlockChanged[4] || m_bBlockChanged[12] || m_bBlockChanged[13]) {
            qint64 t = 0;
            MeasureCallTime(1, t, QString());
            m_paramPage->UpdatePageParam();
            MeasureCallTime(2, t, QStringLiteral("UpdatePageParam"));
            MeasureCallTime(1, t, QString());
            m_curvePage->UpdatePageKennlinie();
            MeasureCallTime(2, t, QStringLiteral("UpdatePageKennlinie"));
            trace(QStringLiteral("ShowGlobalData->UpdatePageParam"));
        }
    });
}

// Refreshes the page shown by m_iAktItem according to the layer's mode. fetchFinish completes a
// finished fetch on item 8: it clears the done and cleared flags, redraws the main diagnosis and
// emits ParamUpdate. Item 8 uses it in both modes.
void Marvent::WerteAnzeigen()
{
    guarded(QStringLiteral("WerteAnzeigen"), [&] {
        if (!m_obDataLayer)
            return;
        auto fetchFinish = [this] {
            m_diagPage->m_bFetchDone = false;
            m_diagPage->m_bMainDiagCleared = false;
            m_diagPage->UpdateMainDiag();
            emit ParamUpdate();
        };
        const Betriebsart mode = m_obDataLayer->Mode();
        // In Datamode, items 1 to 4 and 6 refresh the live data. Items 5 and 7 reach the default
        // branch but lie outside 9 to 18, so nothing happens for them.
        if (mode == Datamode) {
            if (!m_diagPage->HasDiagnoseData())
                m_diagPage->SetDiagHook();
            switch (m_iAktItem) {
            case 1:
            case 2:
            case 3:
            case 4:
            case 6:
                m_liveData->UpdatePageActData(false);
                break;
            case 8:
                if (m_diagPage->m_bFetchDone)
                    fetchFinish();
                break;
            default:
                // Clearing m_bFetchDone first makes the diagnosis page show each finished fetch
                // only once.
                if (m_iAktItem >= 9 && m_iAktItem <= 18 && m_diagPage->m_bFetchDone) {
                    m_diagPage->m_bFetchDone = false;
                    m_diagPage->UpdatePageDiag();
                }
                break;
            }
        } else if (mode == Diagnosemode) {
            if (m_iAktItem == 8 && m_diagPage->m_bFetchDone)
                fetchFinish();
        }
    });
}

// Rebuilds every breaker page from newly loaded project data and ends on item 1.
void Marvent::m_obDataLayer_OnLoadData()
{
    guarded(QStringLiteral("OnLoadData"), [&] {
        trace(QStringLiteral("OnLoadData()-Methode"));
        m_diagPage->InitPageDiag();
        m_liveData->InitPageActData();
        m_diagPage->m_bMainDiagCleared = false;
        m_identPage->UpdatePageComment();
        // The serial number is stored before ShowGlobalData. Its serial comparison then finds no
        // change and does not empty the diagnosis that was just loaded.
        if (m_obDataLayer)
            m_lSerialNr = m_obDataLayer->DeviceData().Seriennummer;
        m_params->CheckLabels();
        ShowGlobalData();
        m_paramPage->UpdatePageParam();
        m_curvePage->UpdatePageKennlinie();
        // Item 3 is set only for the next call, so that WerteAnzeigen takes its live-data branch
        // in Datamode. Item 1 is then selected and shown.
        m_iAktItem = 3;
        WerteAnzeigen();
        // Here the hook is set even when diagnosis data exist, unlike in WerteAnzeigen.
        m_diagPage->SetDiagHook();
        m_iAktItem = 1;
        selectTreeItem(1);
        ShowPage(m_iAktItem);
    });
}

// Resets the live data, parameter and diagnosis pages when the breaker layer asks for it.
void Marvent::m_obDataLayer_InitPages()
{
    guarded(QStringLiteral("m_obDataLayer_InitPages"), [&] {
        trace(QStringLiteral("m_obDataLayer_InitPages()-Methode"));
        m_liveData->InitPageActData();
        m_paramPage->InitPageParam();
        m_diagPage->InitPageDiag();
        m_diagPage->InitMainDiag();
        m_diagPage->InitDiagHook();
        // Hides the type labels 2 to 6 and 8 of the title pages. Label 7 and the labels below 2
        // are left as they are.
        for (int i = 2; i <= 8; ++i) {
            if (i != 7)
                m_titlePages->m_lblKyrTyp[i]->setVisible(false);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Interface-device data layer

void Marvent::m_obDataLayerIxo_OnLinkState(LinkState myLinkState)
{
    // Keeps the interface device's link state in slot 1 and sets the root picture. The firmware
    // delete and load buttons are enabled on Offline and disabled on TryConnect. Online and
    // ComError leave them as they are.
    guarded(QStringLiteral("OnLinkState"), [&] {
        trace(QStringLiteral("OnLinkState()-Methode"));
        m_iLinkState[1] = myLinkState;
        switch (myLinkState) {
        case Offline:
            setRootPicture(1);
            m_ixoSettings->m_CmdFWDelete->setEnabled(true);
            m_ixoSettings->m_CmdFWLaden->setEnabled(true);
            break;
        case TryConnect:
            setRootPicture(2);
            m_ixoSettings->m_CmdFWDelete->setEnabled(false);
            m_ixoSettings->m_CmdFWLaden->setEnabled(false);
            break;
        case Online:
            setRootPicture(3);
            break;
        case ComError:
            setRootPicture(4);
            break;
        }
    });
}

// Handles a record received from the interface device: it marks the record as received, refreshes
// the Ixo display, starts the page timers and makes sure a page from 3 to 6 is shown.
void Marvent::m_obDataLayerIxo_OnDataReceived()
{
    guarded(QStringLiteral("Ixo:OnDataReceived"), [&] {
        m_bIxoDataReceived = true;
        m_ixoPages->AnzeigeAktualisieren();
        // Timer1 starts only when Motorfunktion is above 99, a type is selected and no download is
        // pending. This check runs before the pending flag is cleared, so the record that ends a
        // download never starts Timer1.
        if (m_obDataLayerIxo && m_obDataLayerIxo->AktIxoParam().Motorfunktion > 99 && m_bTypeSelected &&
            !m_ixoDownload->m_bDownloadPending)
            m_ixoPages->StartTimer1();
        // The first record after a download request starts Timer2 instead and clears the request.
        if (m_ixoDownload->m_bDownloadPending) {
            m_ixoPages->StartTimer2();
            m_ixoDownload->m_bDownloadPending = false;
        }
        m_curvePage->UpdatePageKennlinie();
        // Items outside 3 to 6 switch to item 3. For example, item 1 becomes 3 and item 5 stays.
        if (m_iAktItem < 3 || m_iAktItem > 6) {
            m_iAktItem = 3;
            selectTreeItem(3);
            ShowPage(m_iAktItem);
        }
    });
}

// Refreshes the Ixo pages after loaded project data. Instead of guarded, it catches errors itself
// and reports them with the step reached: 1002 during Set_KyrType, 1003 during the page updates,
// 1004 during the page switch.
void Marvent::m_obDataLayerIxo_OnLoadData()
{
    int step = 1001;
    try {
        m_bIxoDataLoaded = true;
        step = 1002;
        m_ixoPages->Set_KyrType();
        step = 1003;
        m_ixoPages->AnzeigeAktualisieren();
        m_ixoPages->Update_InputsOutputs();
        m_ixoLsParam->UpdatePageIxoLsParam();
        m_ixoLsParam->CheckIxoLabelsParam();
        m_ixoPages->UpdatePageMotorstarter();
        m_curvePage->UpdatePageKennlinie();
        step = 1004;
        if (m_iAktItem < 3 || m_iAktItem > 6) {
            m_iAktItem = 3;
            selectTreeItem(3);
            ShowPage(m_iAktItem);
        }
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("Ixo:OnLoadData"), e.number(), e.description(), step);
    } catch (const std::exception& e) {
        // A std::exception has no error number, so it is reported with the fixed number 51 and its
        // what() text.
        MessageService::instance().showError(QStringLiteral("Ixo:OnLoadData"), 51, QString::fromLocal8Bit(e.what()),
                                             step);
    }
}

// Returns the device lookup of the interface-device layer. It throws ErrObjectVariableNotSet when
// there is no layer or the layer has no lookup, so a null reference is never returned.
IDeviceLookup& Marvent::ixoKyrInfo() const
{
    IDeviceLookup* db = m_obDataLayerIxo ? m_obDataLayerIxo->obKyrInfo() : nullptr;
    if (!db)
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *db;
}

// Returns the device lookup of the breaker layer. It throws ErrObjectVariableNotSet when the layer
// or its lookup is missing.
IDeviceLookup& Marvent::kyrInfo() const
{
    if (!m_obDataLayer || !m_obDataLayer->obKyrInfo())
        throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
    return *m_obDataLayer->obKyrInfo();
}
