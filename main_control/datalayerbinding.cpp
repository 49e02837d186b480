/*
 * Connects the signals of the breaker and Ixo data layers to handler methods and turns each event
 * into an ordered series of calls on the views from the PageWalk. Every connection is direct, so a
 * handler runs inside the layer's emit, in its thread. The connection handles are kept per layer,
 * so each unbind drops only its own layer's set. The breaker events share m_lastIdentity,
 * m_lSerialNr and m_bBlockChanged. Both data change and project load run CheckLabels before
 * ShowGlobalData and before the values are shown, so the descriptor table is adapted before any
 * page sees the identity.
 */
#include "main_control/datalayerbinding.h"

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "interfaces/ixodatalayer.h"
#include "main_control/paramdescriptors.h"

DataLayerBinding::DataLayerBinding(PageContext& ctx, ParamDescriptors& table, const PageWalk& pages)
    : m_ctx(ctx), m_table(table), m_pages(pages)
{
}

void DataLayerBinding::reset()
{
    // A tick of 0 means no Online has been recorded yet, so a later TryConnect is not timed.
    m_lOnlineTick = 0;
    m_bBlockChanged.fill(false);
    // With -1, the first changed block of any breaker with another serial counts as a new breaker,
    // and its diagnosis store is cleared.
    m_lSerialNr = -1;
    m_lastIdentity.type.clear();
}

void DataLayerBinding::unbindDataLayer()
{
    // Drops only the breaker layer's handlers; the Ixo connections stay.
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
    // Every handle goes into this list, including the one on the settings object, a separate
    // sender, so unbindDataLayer removes that one too.
    m_dataLayerConnections = {
        connect(layer, &CDataLayer::InitPages, this, [this] { m_obDataLayer_InitPages(); }, Qt::DirectConnection),
        connect(layer, &CDataLayer::OnDataChanged, this, [this](bool b) { m_obDataLayer_OnDataChanged(b); },
                Qt::DirectConnection),
        connect(layer, &CDataLayer::OnLinkState, this, [this](LinkState s) { m_obDataLayer_OnLinkState(s); },
                Qt::DirectConnection),
        connect(layer, &CDataLayer::OnLoadData, this, [this] { m_obDataLayer_OnLoadData(); }, Qt::DirectConnection),
        connect(layer, &CDataLayer::liveStateChanged, this,
                [this] {
                    // The live state reaches the breaker views inside guarded, so a failure is
                    // reported under this routine name.
                    m_ctx.guarded(QStringLiteral("liveStateChanged"),
                                  [&] { walkBreaker([](BreakerView& p) { p.breakerLiveStateChanged(); }); });
                },
                Qt::DirectConnection),
        connect(layer, &CDataLayer::changeNotMade, this,
                [this] {
                    m_ctx.guarded(QStringLiteral("changeNotMade"),
                                  [&] { walkRecords([](BreakerRecordsView& p) { p.breakerChangeNotMade(); }); });
                },
                Qt::DirectConnection),
        connect(&layer->settings(), &BreakerSettings::changed, this,
                [this] { walkBreaker([](BreakerView& p) { p.breakerSettingsChanged(); }); }, Qt::DirectConnection),
        connect(layer, &CDataLayer::unitIdentityChanged, this,
                [this] {
                    // Only the trend views hear that the unit identity changed, through their own
                    // list.
                    m_ctx.guarded(QStringLiteral("unitIdentityChanged"), [&] {
                        for (TrendsView* view : m_pages.trendsViews())
                            view->breakerUnitChanged();
                    });
                },
                Qt::DirectConnection),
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
                        // Emitted before the walk, because the firmware views that take the text
                        // need the Ixo pages' widgets.
                        emit ixoPagesNeeded();
                        for (IxoFirmwareView* view : m_pages.firmwareViews())
                            view->ixoTextToMonitor(text);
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
        // The signal goes out before the views are walked at the end, so the control has the state
        // before any page hears it.
        emit linkStateChanged(0, myLinkState);
        // Only a TryConnect after a recorded Online (tick above 0) is traced with measureCallTime.
        if (myLinkState == TryConnect && m_lOnlineTick > 0)
            m_ctx.measureCallTime(2, m_lOnlineTick, QStringLiteral("Zustand TryConnect nach Online"));
        if (myLinkState == Online) {
            m_ctx.measureCallTime(1, m_lOnlineTick, QString());
            // A link that comes up leaves the title page or a record of the breaker before.
            if (m_ctx.currentPage() == PageRow::BreakerTitle || pages::isRecordRow(m_ctx.currentPage()))
                m_ctx.showPage(PageRow::Identification);
        }
        // The views hear the new state last, after any page switch above.
        walkBreaker([&](BreakerView& p) { p.breakerLinkChanged(myLinkState); });
    });
}

void DataLayerBinding::m_obDataLayer_OnDataChanged(bool bResult)
{
    m_ctx.guarded(QStringLiteral("m_obDataLayer_OnDataChanged"), [&] {
        // If any records view takes the cycle, the lambda returns at once. No labels, global data
        // or values are shown for this cycle, and the remaining records views are not asked.
        for (BreakerRecordsView* view : m_pages.recordsViews()) {
            if (view->breakerCycleTaken())
                return;
        }
        // Identity and blocks are checked in every cycle. Values are shown, and the trend views
        // told that the cycle was shown, only when bResult is true.
        CheckLabels();
        ShowGlobalData();
        if (bResult) {
            WerteAnzeigen(m_ctx.currentPage());
            for (TrendsView* view : m_pages.trendsViews())
                view->breakerCycleShown();
        }
    });
}

void DataLayerBinding::CheckLabels()
{
    m_ctx.trace(QStringLiteral("CheckLabels()-Methode"));
    if (!m_ctx.dataLayer())
        return;
    m_ctx.guarded(
        QStringLiteral("CheckLabels"),
        [&] {
            const DeviceDataType device = m_ctx.dataLayer()->DeviceData();
            const BreakerSettings& settings = m_ctx.dataLayer()->settings();
            // A repeat of the remembered identity returns here, so a cycle from the same breaker
            // costs one comparison and adapts nothing.
            if (BreakerIdentity::of(device, settings) == m_lastIdentity)
                return;
            // The table first, from the settings home. While the type is undefined no row is
            // adapted.
            m_table.startAdapting();
            if (device.iGeraetetyp != Geraetetype_undef) {
                m_ctx.trace(QStringLiteral("CheckLabels() Neue Baugruppe erkannt: ") + device.strBaugruppe);
                m_table.adapt(settings);
            }
            // The views get the table only after it has been adapted, or only started when the
            // type is undefined.
            walkBreaker([&](BreakerView& p) { p.breakerIdentified(device, m_table); });
            // Remembered last: a failure above tries the adaptation again on the next change.
            m_lastIdentity = BreakerIdentity::of(m_ctx.dataLayer()->DeviceData(), m_ctx.dataLayer()->settings());
        },
        0);
}

void DataLayerBinding::ShowGlobalData()
{
    m_ctx.guarded(QStringLiteral("ShowGlobalData"), [&] {
        if (!m_ctx.dataLayer())
            return;
        bool bResult = false;
        // IsBlockChanged fills the flags behind blockChanged() and reports through bResult. When
        // bResult is false, the serial check and the block views are both skipped.
        m_ctx.dataLayer()->IsBlockChanged(bResult, m_bBlockChanged);
        if (!bResult)
            return;
        const int32_t serial = m_ctx.dataLayer()->DeviceData().Seriennummer;
        // For example, after reset m_lSerialNr is -1, so the first breaker seen, say serial 1234,
        // clears the store and tells the records views. Later cycles with 1234 skip this part.
        if (serial != m_lSerialNr) {
            // The diagnosis data of one breaker are never shown for another.
            m_lSerialNr = serial;
            // The layer's store is emptied before the records views hear of it, so they find it
            // empty.
            m_ctx.dataLayer()->setDiagnose(DiagnoseType{});
            walkRecords([](BreakerRecordsView& p) { p.otherBreakerShown(); });
        }
        for (BreakerBlocksView* view : m_pages.blocksViews())
            view->breakerBlocksChanged(m_bBlockChanged);
    });
}

void DataLayerBinding::WerteAnzeigen(PageRow row)
{
    m_ctx.guarded(QStringLiteral("WerteAnzeigen"), [&] {
        if (!m_ctx.dataLayer())
            return;
        // The layer's mode goes with the row, so a view can tell data cycles from diagnosis
        // cycles.
        const Betriebsart mode = m_ctx.dataLayer()->Mode();
        walkBreaker([&](BreakerView& p) { p.breakerValues(row, mode); });
    });
}

void DataLayerBinding::m_obDataLayer_OnLoadData()
{
    m_ctx.guarded(QStringLiteral("OnLoadData"), [&] {
        m_ctx.trace(QStringLiteral("OnLoadData()-Methode"));
        // Order of a project load: the views take the project, their values are cleared, identity
        // and blocks are checked against the loaded data, and then the project, the live-data
        // values and the records are shown. The identification page comes last.
        walkBreaker([](BreakerView& p) { p.breakerProjectLoaded(); });
        walkBreaker([](BreakerView& p) { p.breakerCleared(BreakerClearing::Values); });
        // The loaded breaker's serial number: the next blocks keep its loaded diagnosis records.
        if (m_ctx.dataLayer())
            m_lSerialNr = m_ctx.dataLayer()->DeviceData().Seriennummer;
        // The serial number is stored before ShowGlobalData finds the same serial, so the loaded
        // diagnosis records are kept rather than cleared.
        CheckLabels();
        ShowGlobalData();
        walkBreaker([](BreakerView& p) { p.breakerProjectShown(); });
        WerteAnzeigen(PageRow::LiveData);
        walkRecords([](BreakerRecordsView& p) { p.breakerRecordsShown(); });
        // The identification page is shown whatever page was current.
        m_ctx.showPage(PageRow::Identification);
    });
}

void DataLayerBinding::m_obDataLayer_InitPages()
{
    m_ctx.guarded(QStringLiteral("m_obDataLayer_InitPages"), [&] {
        m_ctx.trace(QStringLiteral("m_obDataLayer_InitPages()-Methode"));
        // Nothing is known of the breaker of the new start: the next one identified, the same as
        // before or not, adapts the pages again.
        m_lastIdentity = {};
        walkBreaker([](BreakerView& p) { p.breakerCleared(BreakerClearing::Everything); });
    });
}

// ---------------------------------------------------------------------------------------------
// Interface-device data layer

void DataLayerBinding::m_obDataLayerIxo_OnLinkState(LinkState myLinkState)
{
    m_ctx.guarded(QStringLiteral("OnLinkState"), [&] {
        m_ctx.trace(QStringLiteral("OnLinkState()-Methode"));
        // Layer 1 is the Ixo; only the firmware views hear its link state.
        emit linkStateChanged(1, myLinkState);
        for (IxoFirmwareView* view : m_pages.firmwareViews())
            view->ixoLinkChanged(myLinkState);
    });
}

void DataLayerBinding::m_obDataLayerIxo_OnDataReceived()
{
    m_ctx.guarded(QStringLiteral("Ixo:OnDataReceived"), [&] {
        emit ixoPagesNeeded();
        // An upload brings another record; a download's read-back is the record the user edits.
        const bool uploaded = m_ctx.dataLayerIxo() && !m_ctx.dataLayerIxo()->ReceivedReadBack();
        walkIxo([&](IxoView& p) { p.ixoRecordReceived(uploaded); });
        // An Ixo record page that is shown stays; any other page gives way to the Ixo settings.
        if (!pages::isIxoRecordRow(m_ctx.currentPage()))
            m_ctx.showPage(PageRow::IxoSettings);
    });
}

void DataLayerBinding::m_obDataLayerIxo_OnLoadData()
{
    // 1001 stands for the part where the views load and 1004 for the page switch after it. The
    // views also get step.
    int step = 1001;
    m_ctx.guardedAt(QStringLiteral("Ixo:OnLoadData"), step, [&] {
        emit ixoPagesNeeded();
        walkIxo([&](IxoView& p) { p.ixoProjectLoaded(step); });
        step = 1004;
        if (!pages::isIxoRecordRow(m_ctx.currentPage()))
            m_ctx.showPage(PageRow::IxoSettings);
    });
}
