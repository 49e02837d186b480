#pragma once

// The coordinator of the Ixo pages around the control's Ixo record (ixorecord.h). It is no page
// (no widget, frame or tree row): the settings page, the control-functions page and the type
// selection each read and write their own part of the record; the page of breaker parameters
// edits the record's breaker settings. Here the control's Ixo record is completed for a download,
// the pages' state is kept in the data layer's present record before the pages are rebuilt, that
// record is shown on every Ixo page, and the two one-shot checks follow a received record.

#include "interfaces/ixorecords.h"
#include "main_control/pageviews.h"
#include "main_control/pagecontext.h"

#include <QObject>
#include <QTimer>
#include <cstdint>

class IIxoDataLayer;
class IxoBreakerParamPage;
class IxoRecord;
class IxoMotorPage;
class IxoSettingsPage;
class IxoTypeSelPage;

// What a prepared record is for: a download to the device, or a project file (and its print).
enum class IxoRecordUse { Download, Project };

class IxoRecordCoordinator : public QObject, public ControlPage, public IxoView {
    Q_OBJECT
public:
    IxoRecordCoordinator(PageContext& ctx, IxoRecord& record, IxoSettingsPage& settings, IxoMotorPage& motor,
                         IxoTypeSelPage& typeSel, IxoBreakerParamPage& breaker);

    // --- In the control's passes (it has no frame of its own) ---
    void reset() override { resetState(); }
    // In Ixo mode it takes the Ixo pages through the language change together, in the order the
    // record needs: the edits kept into the record, the type list and type again, the slider
    // labels, the settings page's lists, the motor page's lists, the record shown, and the page of
    // breaker parameters and the motor page refreshed.
    void languageChanged() override;
    // --- The data layers' events ---
    void ixoRecordReceived(bool uploaded) override { onIxoRecordReceived(uploaded); }
    // The pages show the loaded record (step 1003).
    void ixoProjectLoaded(int& line) override
    {
        line = 1003;
        onIxoLoadData();
    }

    // The state UserControl_Initialize starts with: no Ixo data received or loaded.
    void resetState();

    // A record arrived: an upload (uploaded) or the read-back of a download. An upload's device
    // holds no breaker type: the pages drop the chosen one. The pages show the record; the
    // one-shot checks start.
    void onIxoRecordReceived(bool uploaded);
    // A project brought a record (its type already taken over): the pages show it.
    void onIxoLoadData();

    // --- The routines ---
    // Completes the record from the pages, hands it to the data layer as the record to download
    // and marks a download as pending; false when the pages' settings are refused (the user was
    // told why) and nothing may be downloaded. For a download a list of the pages that shows no
    // choice is refused too (the box names the setting and its page is shown), before anything
    // is prepared.
    bool PrepareDownload(IxoRecordUse use);
    // Writes the settings shown on the Ixo pages into the data layer's record, once Ixo data were
    // received or loaded.
    void SaveAktIxoSettings();
    // Refreshes every Ixo page from the data layer's record; nothing outside Ixo mode or without a
    // bound Ixo data layer. While the control runs a pass (initialising, changing the language)
    // refreshes are held back but the one the pass asks for itself (passStep), after its other
    // steps.
    void AnzeigeAktualisieren(bool passStep = false);
    // Refills the motor-function and firmware-version lists and sets the control functions up.
    void InitPageMotorstarter();
    // Reads the input and output texts the motor function does not fix from the data layer.
    void Update_InputsOutputs();
    void Timer1_Timer();
    void Timer2_Timer();

private:
    friend struct MarventTestPeer;
    void showRecord(bool passStep = false);
    // The pages without a breaker type (nothing without an Ixo data layer).
    void clearKyrType();
    // The user chose another firmware version on the settings page.
    void cmbFirmwareVer_Click(uint8_t version);
    // The type selection took a type over: the other pages follow it.
    void newTypeSet();

    PageContext& m_ctx;
    IxoRecord& m_record;
    IxoSettingsPage& m_settings;
    IxoMotorPage& m_motor;
    IxoTypeSelPage& m_typeSel;
    IxoBreakerParamPage& m_breaker;
    bool m_bDownloadPending = false;
    bool m_bRefreshRunning = false;
    bool m_bIxoDataReceived = false;
    bool m_bIxoDataLoaded = false;
    // The firmware version of the record prepared last, for the read-back's check.
    uint8_t m_preparedVersion = 0;
    // The one-shot checks after an upload (a motor function for a type without one) and after a
    // download (firmware version bands).
    QTimer m_timer1;
    QTimer m_timer2;
};
