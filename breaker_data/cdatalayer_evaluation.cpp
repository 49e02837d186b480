// The evaluation of a stored receive cycle: the decoded records (cycledecoder.h) taken over in
// order: mode and page of the trip unit, identification, reported settings, serial number and
// firmware; then the commands that bring the trip unit to the requested mode and page, or the
// live data (data mode) or two diagnosis records of the reported page (diagnosis mode).

#include "breaker_data/cdatalayer.h"
#include "platform/clock.h"
#include "breaker_data/cdatalayer_common.h"

#include "breaker_data/breaker_datalog.h"
#include "breaker_data/cycledecoder.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <utility>

bool CDataLayer::WerteUebernehmen()
{
    if (m_DemoMode)
        return DemoWerteUebernehmen();

    bool result = false;
    if (std::exchange(m_anotherUnit, false))
        InitRecords(false);
    guarded("WerteUebernehmen", [&] {
        CycleRecords before;
        before.mode = m_reportedMode;
        before.page = m_reportedPage;
        before.settings = m_AktParam;
        before.live = m_AktDaten;
        before.diagnosis = &m_Diagnose;
        DecodedCycle cycle = decodeCycle(m_Empfangsdaten, m_bBlock_Changed, before);
        // Until a clock of the unit was taken (on this link, in this mode), the rows of blocks 9
        // and 10 bring its trip and alarm status alone: the clock shown stays as it was.
        if (cycle.live && !m_deliveries.clockTaken()) {
            cycle.live->Datum = m_AktDaten.Datum;
            cycle.live->Uhrzeit = m_AktDaten.Uhrzeit;
        }
        result = takeOver(cycle);
    });
    return result;
}

bool CDataLayer::takeOver(const DecodedCycle& cycle)
{
    if (cycle.modeReported) {
        m_reportedMode = cycle.mode;
        m_reportedPage = cycle.page;
        debug(m_reportedMode == Datamode ? QStringLiteral("Datamode ist gesetzt")
                                         : QStringLiteral("Diagnosemode ist gesetzt"));
    }

    if (cycle.identification) {
        const DecodedCycle::Identification& id = *cycle.identification;
        int32_t variant = id.variant;
        if (!ErmittleVariante(id.transformer, id.type, id.module, variant))
            return false;
    }

    m_AktParam = cycle.settings;
    SetParamVals(m_AktParam, m_AktParamVal);
    if (m_identificationData)
        checkReportedSettings(true);
    if (m_identificationData && (m_bBlock_Changed[kBlockSettings1] || m_bBlock_Changed[kBlockSettings2]))
        m_filledLists.reported = true;

    // The serial number goes back to the trip unit in send page 7.
    if (cycle.serial) {
        for (int b = 1; b <= 3; ++b)
            m_Sendedaten[7][b] = cycle.serial->bytes[b - 1];
        m_DeviceData.Seriennummer = cycle.serial->number;
    }

    if (cycle.firmware) {
        const DecodedCycle::Firmware& fw = *cycle.firmware;
        m_DeviceData.VersionLS_SW = fw.tripUnit;
        m_DeviceData.VersionModul_HW = fw.moduleHardware;
        m_DeviceData.ModulTyp = fw.moduleType;
        m_DeviceData.VersionModul_SW = fw.moduleSoftware;
        m_bFirmwareOk = ValidVersion(fw.tripUnitByte);
        if (!m_bFirmwareOk) {
            m_AktDaten.DatenVorhanden = false;
            return false;
        }
    }

    // Bring the trip unit to the requested mode, then to the requested page. Once a command of
    // the change went out, only a cycle that reports where the unit is (block 13) is answered with
    // another: one that left block 13 out shows nothing of it (the unit may have changed already),
    // and the command again would cost the unit another change, each time anew for a unit that
    // sends block 13 only in some cycles.
    const bool elsewhere = m_reportedMode != m_requestedMode || m_reportedPage != m_requestedPage;
    if (elsewhere && !cycle.modeReported && m_change.attempts > 0)
        return false;
    if (m_reportedMode != m_requestedMode) {
        if (m_requestedMode == Datamode) {
            sendSwitchCommand(CmdLeaveDiagnosis, cycle.modeReported);
            debug(QStringLiteral("SendeKommando &H2A (Diagnose verlassen)"));
        } else {
            sendSwitchCommand(CmdStartDiagnosis, cycle.modeReported);
            debug(QStringLiteral("SendeKommando &H28 (Diagnose starten)"));
        }
        return false;
    }
    if (m_reportedPage != m_requestedPage) {
        m_reportedPage = m_requestedPage;
        sendSwitchCommand(mPageCommand, cycle.modeReported);
        debug(QStringLiteral("SendeKommando mPageCommand=&H") + datalayer::hexUpper(mPageCommand));
        return false;
    }

    for (const CycleWarning& w : cycle.warnings) {
        switch (w.kind) {
        case CycleWarning::DiagnosisPageOutsideMemory:
            qCWarning(lcBreakerData) << "diagnosis page" << w.value << "is outside the trip unit's memory";
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        }
    }

    if (cycle.live) {
        m_AktDaten = *cycle.live;
        if (!m_identificationData) {
            // Currents in amperes and percent, settings in amperes and the type all come from the
            // identification: without it (the identification blocks lost on a noisy line) there
            // are no live data to show or record yet, and nothing is worked out from the
            // database's "unknown" entry.
            m_AktDaten.DatenVorhanden = false;
            return true;
        }
        SetAktDatenVals();
        m_reported.liveReported(Clock::instance().tickCount());
        if (m_bBlock_Changed[kBlockLiveSettings1] || m_bBlock_Changed[kBlockLiveSettings2])
            m_filledLists.switches = true;
        return true;
    }
    if (cycle.diagnosis) {
        // The unit reports its stored trip records instead of its currents.
        m_reported.liveNotRead();
        const DecodedCycle::DiagnosisPage& page = *cycle.diagnosis;
        for (int k = 0; k < 2; ++k) {
            m_Diagnose.Nr[page.first + k] = page.records[k];
            SetDiagnoseVals(static_cast<int16_t>(page.first + k));
        }
        if (page.switchingCycles)
            m_Diagnose.Schaltspiele = *page.switchingCycles;
        return true;
    }
    return false;
}
