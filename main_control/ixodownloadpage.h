#pragma once

// The Ixo download record and the record display: assembling the record from the Ixo pages and
// the chosen breaker type, keeping the pages' state in the data layer's present record, showing
// that record on every Ixo page, and the two one-shot checks after a received record.

#include "main_control/marvent.h"

#include <QObject>

class IxoDownloadPage : public QObject {
public:
    explicit IxoDownloadPage(Marvent& owner);

    bool ixoPrepareDownload();
    void ixoSaveAktIxoSettings();
    void ixoAnzeigeAktualisieren();
    void Timer1_Timer();
    void Timer2_Timer();
    void ixoUpdate_InputsOutputs();
    // The record's band fields from the pages (profile, summer time or acknowledge, remote actuation).
    void collectIxoPageFields(Ixo_ParameterType& p) const;

private:
    friend class Marvent;
    friend class DataLayerBinding;
    friend class IxoMotorPage;
    friend class IxoSettingsPage;
    friend struct MarventTestPeer;
    bool m_bDownloadPending = false;
    bool m_bRefreshRunning = false;

    Marvent& m;
};
