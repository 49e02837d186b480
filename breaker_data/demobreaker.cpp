// The demo breaker's records, their setters and what it reports on a poll.

#include "breaker_data/demobreaker.h"

#include <utility>

namespace {

// SetDemoParam's codes, 0 to 7: the setting each one stores (none: ParamByte) and the block
// that carries it.
struct DemoParamSlot {
    // An empty setting marks the ParamByte slot, and an empty optional only compares equal to the
    // last entry.
    std::optional<Setting> setting;
    int block;
};
// The index is the code, so this order must match the codes named in the header.
constexpr std::array<DemoParamSlot, 8> kDemoParamSlots{{
    {Setting::Ii, kBlockSettings1},
    {Setting::Isd, kBlockSettings1},
    {Setting::Idn, kBlockSettings2},
    {Setting::Ir, kBlockSettings1},
    {Setting::Tsd, kBlockSettings2},
    {Setting::Tvdn, kBlockSettings2},
    {Setting::Tr, kBlockSettings1},
    {std::nullopt, kBlockSettings2},
}};

// The code whose slot stores `setting` (none: ParamByte).
int16_t demoParamCode(std::optional<Setting> setting)
{
    // The search stops at the first match; each setting appears in the table once.
    for (size_t code = 0; code < kDemoParamSlots.size(); ++code) {
        if (kDemoParamSlots[code].setting == setting)
            return int16_t(code);
    }
    // -1 is returned for a setting absent from the table, and SetDemoParam then ignores it.
    return -1;
}

} // namespace

void DemoBreaker::SetDemoParam(int16_t iParam, uint8_t byteValue)
{
    // Out-of-range codes such as -1 or 8 return without storing or marking anything.
    if (iParam < 0 || iParam >= int16_t(kDemoParamSlots.size()))
        return;
    // settingPosition is assigned through, so it must yield the setting's writable byte inside
    // m_DemoAktParam.
    const DemoParamSlot& slot = kDemoParamSlots[size_t(iParam)];
    (slot.setting ? settingPosition(m_DemoAktParam, *slot.setting) : m_DemoAktParam.ParamByte) = byteValue;
    // The mark lets takeMarkedBlocks report the block; for example, code 4 (Tsd) marks
    // kBlockSettings2.
    m_marked[slot.block] = true;
}

void DemoBreaker::SetDemoParam(Setting s, uint8_t byteValue)
{
    // Going through the code keeps storing and marking in one place.
    SetDemoParam(demoParamCode(s), byteValue);
}

void DemoBreaker::SetDemoParamByte(uint8_t byteValue)
{
    // An empty optional finds code 7, the ParamByte slot.
    SetDemoParam(demoParamCode(std::nullopt), byteValue);
}

void DemoBreaker::SetDemoStroeme(int16_t iStrom, float sValue)
{
    // Currents 1 and 2 share the L1/L2 block, 3 and 4 the L3/N block, and 5 the earth fault block.
    static const int blocks[5] = {kBlockCurrentsL1L2, kBlockCurrentsL1L2, kBlockCurrentsL3N, kBlockCurrentsL3N,
                                  kBlockEarthFaultCurrent};
    if (iStrom < 1 || iStrom > 5)
        return;
    // iStrom is one-based; for example, 3 stores into index 2 and marks kBlockCurrentsL3N.
    m_DemoStroeme[iStrom - 1] = sValue;
    m_marked[blocks[iStrom - 1]] = true;
}

int16_t DemoBreaker::StatusAenderung()
{
    // An empty queue repeats the last code written, which is Status_Ok before the first one.
    if (m_statusQueue.empty())
        return m_lastStatus;
    const int16_t first = m_statusQueue.front();
    // Each queued code is given out once.
    m_statusQueue.pop_front();
    return first;
}

void DemoBreaker::setStatusAenderung(int16_t v)
{
    m_statusQueue.push_back(v);
    m_lastStatus = v;
}

void DemoBreaker::setDemoDiagnose(const DiagnoseType& v)
{
    m_DemoDiagnose = v;
    // deliver reads this mark and clears it only after page 4 of the diagnosis.
    m_newDiagnoses = true;
}

void DemoBreaker::setDemoAktDaten(const LS_DataType& v)
{
    m_DemoAktDaten = v;
    // Live data carries the date, the hour and the alarm status.
    m_marked[kBlockClockDate] = true;
    m_marked[kBlockTripAlarmStatus] = true;
}

void DemoBreaker::setDemoAktDatenVal(const LS_DataValType& v)
{
    m_DemoAktDatenVal = v;
    // The display record feeds the lamps and the phase states.
    m_marked[kBlockTripAlarmStatus] = true;
    m_marked[kBlockStatusBytes] = true;
}

BlockFlags DemoBreaker::takeMarkedBlocks()
{
    // The marks are returned and all reset to false in one step.
    return std::exchange(m_marked, BlockFlags{});
}

DemoBreaker::Delivery DemoBreaker::deliver(const Poll& poll)
{
    using Kind = Delivery::Kind;
    Delivery d;
    // A simulated breaker that is new, or a running simulation not yet taken over.
    if (poll.shown.strBaugruppe != m_DemoDeviceData.strBaugruppe
        || (!poll.running && m_DemoAktDaten.DatenVorhanden)
        || poll.shown.bMitIdnModul != m_DemoDeviceData.bMitIdnModul
        || poll.shown.Seriennummer != m_DemoDeviceData.Seriennummer) {
        // Identification wins over all other kinds: a changed serial number or module flag, or
        // live data present while not running, sends every record.
        d.kind = Kind::Identification;
        d.device = m_DemoDeviceData;
        d.live = m_DemoAktDaten;
        d.liveVal = m_DemoAktDatenVal;
        d.settings = m_DemoAktParam;
        return d;
    }

    // The simulation changed settings, currents or status.
    if (m_SimulationsDatenGeaendert && poll.running && poll.requestedMode == Datamode) {
        d.kind = Kind::Changes;
        d.settings = m_DemoAktParam;
        d.currents = m_DemoStroeme;
        d.live = m_DemoAktDaten;
        d.liveVal = m_DemoAktDatenVal;
        // The change mark is cleared only here, so each change is reported once, in data mode.
        m_SimulationsDatenGeaendert = false;
        return d;
    }

    if (poll.running && (!m_SimulationsDatenGeaendert || poll.requestedMode == Diagnosemode)) {
        if (poll.requestedMode != Diagnosemode) {
            d.kind = Kind::Clock;
            return d;
        }
        // This branch is reached only while running, when nothing changed or diagnosis mode is
        // asked.
        d.kind = Kind::Diagnosis;
        // Page n starts at record 2n; for example, page 3 gives index 6.
        d.diagnosisIndex = static_cast<int16_t>(2 * poll.requestedPage);
        if (m_newDiagnoses) {
            d.newDiagnoses = true;
            d.diagnose = m_DemoDiagnose;
            d.diagnoseVal = m_DemoDiagnoseVal;
            // The mark is cleared only at index 8, so the pages before it keep receiving the
            // records.
            if (d.diagnosisIndex == 8)
                m_newDiagnoses = false;
        }
    }
    // Not running with matching identification reports None.
    return d;
}
