// The evaluation in demo mode: what the demo breaker reports on a poll stands in for a received
// cycle's decoded records.

#include "breaker_data/cdatalayer.h"

#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <algorithm>

namespace {

// The maximum of the live record is its largest phase current, as a trip unit reports it: the
// simulation sets the phases only, and a demo file's own maximum may be of other currents.
void demoMaximumFromPhases(LS_DataValType& v)
{
    // The floor of 0 keeps the maximum at zero when every phase is negative; for example, phases
    // of 80, 95, 60 and 0 percent give 95.
    v.Imaxrel = std::max({0.0f, v.IEff1rel, v.IEff2rel, v.IEff3rel, v.IEff4rel});
    v.Imaxabs = std::max({0.0f, v.IEff1abs, v.IEff2abs, v.IEff3abs, v.IEff4abs});
}

} // namespace

// The demo breaker answers from the current device data, the link state and the requested mode and
// page. result stays false unless takeOver runs inside guarded and returns true.
bool CDataLayer::DemoWerteUebernehmen()
{
    bool result = false;
    guarded("DemoWerteUebernehmen", [&] {
        const DemoBreaker::Delivery delivery
            = m_demo.deliver({m_DeviceData, CommunicationRunning(), m_requestedMode, m_requestedPage});
        result = takeOver(delivery);
    });
    return result;
}

// Returns true once a delivery has been applied to the records. Kind::None, and any value outside
// the listed kinds, changes nothing and returns false.
bool CDataLayer::takeOver(const DemoBreaker::Delivery& delivery)
{
    using Kind = DemoBreaker::Delivery::Kind;
    switch (delivery.kind) {
    case Kind::None:
        return false;

    // An identification replaces the device, live data and settings wholesale and clears the ten
    // diagnosis slots. It then marks the link as running in data mode with a known device and
    // valid firmware.
    case Kind::Identification:
        m_DeviceData = delivery.device;
        m_AktDaten = delivery.live;
        m_AktDatenVal = delivery.liveVal;
        demoMaximumFromPhases(m_AktDatenVal);
        m_AktParam = delivery.settings;
        // The simulated breaker reports its settings; its data carry no switch positions.
        m_filledLists.reported = true;
        m_filledLists.switches = false;
        // Indices 0 through 9 inclusive, so ten diagnosis slots lose their data.
        for (int i = 0; i <= 9; ++i)
            m_Diagnose.Nr[i].DatenVorhanden = false;
        SetDevData();
        SetParamVals(m_AktParam, m_AktParamVal);
        SetAktDaten();
        m_reported.identificationReported();
        checkReportedSettings(true);
        m_reported.liveReported(Clock::instance().tickCount());
        // Every block counts as changed, so everything reading m_bBlock_Changed or
        // m_anyBlockChanged takes the whole new set.
        m_bBlock_Changed.fill(true);
        m_anyBlockChanged = true;
        m_reportedMode = Datamode;
        m_bDeviceKnown = true;
        m_bFirmwareOk = true;
        enterPhase(LinkPhase::Running);
        return true;

    // A change brings new settings and five currents in percent. Absolute phase currents scale by
    // IrSet of the reported Ir and by Iu. For example, 80 percent with IrSet 0.5 and Iu 1000 gives
    // 80/100*0.5*1000 = 400.
    case Kind::Changes: {
        m_AktParam = delivery.settings;
        SetParamVals(m_AktParam, m_AktParamVal);
        checkReportedSettings(true);
        m_reported.liveReported(Clock::instance().tickCount());
        const double ir = IrSet(m_AktParam.Ir);
        const double iu = m_DeviceData.Iu;
        struct Phase { float* rel; float* abs; };
        const Phase phases[4] = {
            {&m_AktDatenVal.IEff1rel, &m_AktDatenVal.IEff1abs},
            {&m_AktDatenVal.IEff2rel, &m_AktDatenVal.IEff2abs},
            {&m_AktDatenVal.IEff3rel, &m_AktDatenVal.IEff3abs},
            {&m_AktDatenVal.IEff4rel, &m_AktDatenVal.IEff4abs},
        };
        for (int n = 0; n < 4; ++n) {
            *phases[n].rel = delivery.currents[size_t(n)];
            *phases[n].abs = static_cast<float>(delivery.currents[size_t(n)] / 100.0 * ir * iu);
        }
        // The maximum is recomputed after the phases are written, so it matches the new currents.
        demoMaximumFromPhases(m_AktDatenVal);
        m_AktDatenVal.IdnEffrel = delivery.currents[4];
        // The fifth current scales by Iu alone, without the Ir setting: 30 percent with Iu 1000
        // gives 300.
        m_AktDatenVal.IdnEffabs = static_cast<float>(delivery.currents[4] / 100.0 * iu);
        m_AktDaten.Datum = delivery.live.Datum;
        m_AktDaten.Uhrzeit = delivery.live.Uhrzeit;
        // Only the listed status flags come from the simulation; any other fields of Status_Val
        // keep their earlier values.
        const StatusValType& sim = delivery.liveVal.Status_Val;
        StatusValType& val = m_AktDatenVal.Status_Val;
        val.Phase1 = sim.Phase1;
        val.Phase2 = sim.Phase2;
        val.Phase3 = sim.Phase3;
        val.Phase4 = sim.Phase4;
        val.bIi = sim.bIi;
        val.bIsd = sim.bIsd;
        val.bIr = sim.bIr;
        val.Com = sim.Com;
        val.Lastwng = sim.Lastwng;
        val.Ueberl1 = sim.Ueberl1;
        val.Ueberl2 = sim.Ueberl2;
        val.Unsymm = sim.Unsymm;
        val.HWErr = sim.HWErr;
        m_AktDaten.Status.AlarmStatus = delivery.live.Status.AlarmStatus;
        return true;
    }

    // Diagnosis mode fills two consecutive slots, diagnosisIndex and the one after it.
    case Kind::Diagnosis:
        // The simulated breaker reports its stored trip records instead of its currents.
        m_reported.liveNotRead();
        if (delivery.newDiagnoses)
            Get_New_Diagnoses(delivery);
        SetDiagnose(delivery.diagnosisIndex);
        // The index plus one is narrowed to int16_t to match SetDiagnose's parameter.
        SetDiagnose(static_cast<int16_t>(delivery.diagnosisIndex + 1));
        return true;

    case Kind::Clock: {
        // Nothing changed: only the clock moves on, with the PC's time.
        const QDateTime now = Clock::instance().now();
        m_AktDaten.Datum = now.toString(QStringLiteral("yyyy-MM-dd"));
        m_AktDaten.Uhrzeit = now.toString(QStringLiteral("hh:mm:ss"));
        m_reported.liveReported(Clock::instance().tickCount());
        return true;
    }
    }
    return false;
}

void CDataLayer::Get_New_Diagnoses(const DemoBreaker::Delivery& delivery)
{
    // Only simulated records with DatenVorhanden set are copied, so a slot the simulation leaves
    // empty keeps what m_Diagnose already held. Both the raw record and its converted status and
    // parameters are copied.
    guarded("Get_New_Diagnoses", [&] {
        for (int i = delivery.diagnosisIndex; i <= delivery.diagnosisIndex + 1; ++i) {
            const LS_DiagType& sim = delivery.diagnose.Nr[i];
            if (!sim.DatenVorhanden)
                continue;
            LS_DiagType& e = m_Diagnose.Nr[i];
            e.DatenVorhanden = sim.DatenVorhanden;
            e.Datum = sim.Datum;
            e.Uhrzeit = sim.Uhrzeit;
            e.Params = sim.Params;
            e.Status = sim.Status;
            m_DiagnoseVal.Nr[i].Status_Val = delivery.diagnoseVal.Nr[i].Status_Val;
            m_DiagnoseVal.Nr[i].Params_Val = delivery.diagnoseVal.Nr[i].Params_Val;
        }
    });
}
