#pragma once

// The demo breaker: the simulated breaker that stands in for a trip unit in demo mode. It holds
// the records the simulation panels and the demo data file give it (device data, settings, live
// and display records, diagnosis memory, relative currents, status changes) and, on each poll of
// the data layer, tells what it reports: the same kinds of records a link's decoded cycle brings
// (identification, settings and live values, two diagnosis records of the requested page). The
// data layer takes them over through the step that takes a link's cycles (CDataLayer::NewData).

#include "breaker_data/breakerrecords.h"
#include "breaker_data/protocolblocks.h"
#include "interfaces/sharedtypes.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

class DemoBreaker {
public:
    // --- The simulated records ---
    DeviceDataType DemoDeviceData() const { return m_DemoDeviceData; }
    void setDemoDeviceData(const DeviceDataType& v) { m_DemoDeviceData = v; }
    ParameterType DemoAktParam() const { return m_DemoAktParam; }
    void setDemoAktParam(const ParameterType& v) { m_DemoAktParam = v; }
    ParameterValType DemoAktParamVal() const { return m_DemoAktParamVal; }
    void setDemoAktParamVal(const ParameterValType& v) { m_DemoAktParamVal = v; }
    LS_DataType DemoAktDaten() const { return m_DemoAktDaten; }
    void setDemoAktDaten(const LS_DataType& v);
    LS_DataValType DemoAktDatenVal() const { return m_DemoAktDatenVal; }
    void setDemoAktDatenVal(const LS_DataValType& v);
    DiagnoseType DemoDiagnose() const { return m_DemoDiagnose; }
    void setDemoDiagnose(const DiagnoseType& v);
    DiagnoseValType DemoDiagnoseVal() const { return m_DemoDiagnoseVal; }
    void setDemoDiagnoseVal(const DiagnoseValType& v) { m_DemoDiagnoseVal = v; }
    // Stores setting byte `byteValue` of the code `iParam` (0 Ii, 1 Isd, 2 Idn, 3 Ir, 4 Tsd, 5 Tvdn,
    // 6 Tr, 7 ParamByte) in the simulated settings and marks the block carrying it; another code
    // changes nothing. The simulation names the setting, or ParamByte, instead.
    void SetDemoParam(int16_t iParam, uint8_t byteValue);
    void SetDemoParam(Setting s, uint8_t byteValue);
    void SetDemoParamByte(uint8_t byteValue);
    // The relative current `iStrom` (1-4 the phases in percent of Ir, 5 the earth fault in percent
    // of Iu); another number changes nothing.
    void SetDemoStroeme(int16_t iStrom, float sValue);
    const std::array<float, 5>& demoCurrents() const { return m_DemoStroeme; }
    // The simulation has changed settings, currents or status since the last poll.
    bool SimulationsDatenGeaendert() const { return m_SimulationsDatenGeaendert; }
    void setSimulationsDatenGeaendert(bool v) { m_SimulationsDatenGeaendert = v; }
    // The status-change queue: the let appends a code, the get takes the oldest out, or gives the
    // last code written when the queue is empty.
    int16_t StatusAenderung();
    void setStatusAenderung(int16_t v);
    void clearStatusChanges() { m_statusQueue.clear(); }
    // New diagnosis records wait to be copied at the next poll in diagnosis mode (set also when
    // the data layer's own diagnosis record is set).
    void markNewDiagnoses() { m_newDiagnoses = true; }
    // The blocks the setters marked since the last call; the marks are cleared.
    BlockFlags takeMarkedBlocks();
    // The comment record the demo data file gave last, while demo mode lasts (the data layer
    // makes it the comment record and clears it again on leaving demo mode).
    const std::optional<CommentType>& fileComments() const { return m_fileComments; }
    void setFileComments(const std::optional<CommentType>& v) { m_fileComments = v; }

    // --- What the demo breaker reports on a poll ---
    // What the data layer shows and asks for at the poll.
    struct Poll {
        const DeviceDataType& shown;  // the device data the data layer holds
        bool running = false;         // the data layer takes the demo breaker's reports
        Betriebsart requestedMode = Datamode;
        int16_t requestedPage = 0;
    };
    struct Delivery {
        enum class Kind {
            None,            // nothing reported (not running and nothing new)
            Identification,  // a breaker that is new, or a simulation not yet taken over
            Changes,         // the simulation changed settings, currents or status
            Diagnosis,       // two diagnosis records of the requested page
            Clock,           // nothing changed: only the clock moves on
        };
        Kind kind = Kind::None;
        // Identification: the whole records. Changes: settings, live (date, time, alarm status),
        // display status.
        DeviceDataType device;
        ParameterType settings;
        LS_DataType live;
        LS_DataValType liveVal;
        std::array<float, 5> currents{};  // Changes: phases 1-4, earth fault, in percent
        // Diagnosis: the first of the page's two records (2 × page) and, when new records wait
        // to be copied, the simulated diagnosis memory.
        int16_t diagnosisIndex = 0;
        bool newDiagnoses = false;
        DiagnoseType diagnose;
        DiagnoseValType diagnoseVal;
    };
    // What the demo breaker reports on this poll; the change and new-diagnosis marks it reports
    // are cleared.
    Delivery deliver(const Poll& poll);

private:
    DeviceDataType m_DemoDeviceData;
    ParameterType m_DemoAktParam;
    ParameterValType m_DemoAktParamVal;
    std::array<float, 5> m_DemoStroeme{};  // phases 1-4, earth fault
    LS_DataType m_DemoAktDaten;
    LS_DataValType m_DemoAktDatenVal;
    DiagnoseType m_DemoDiagnose;
    DiagnoseValType m_DemoDiagnoseVal;
    bool m_newDiagnoses = false;
    bool m_SimulationsDatenGeaendert = false;
    std::deque<int16_t> m_statusQueue;
    int16_t m_lastStatus = Status_Ok;
    BlockFlags m_marked{};
    std::optional<CommentType> m_fileComments;
};
