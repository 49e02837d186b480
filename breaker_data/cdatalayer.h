#pragma once

// The breaker data layer: owns the serial link to the trip unit, keeps the link state and the poll
// countdowns, stores each receive cycle with its block flags, fills the send pages (settings,
// clock, serial number) and sends commands, keeps every breaker record with its display form and
// turns setting indices into values through the device database.
//
// Everything runs on the user-interface thread; events are signals raised synchronously.

#include "breaker_data/breakerrecords.h"
#include "breaker_data/breakersettings.h"
#include "breaker_data/cyclepace.h"
#include "breaker_data/deliverycheck.h"
#include "breaker_data/demobreaker.h"
#include "breaker_data/protocolblocks.h"
#include "breaker_data/reportedvalues.h"
#include "breaker_data/unitidentity.h"
#include "breaker_link/clslscom.h"
#include "interfaces/devicelookup.h"
#include "interfaces/sharedtypes.h"
#include "interfaces/textlookup.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct DecodedCycle;

class CDataLayer : public QObject {
    Q_OBJECT
public:
    // Rows of 5 bytes, byte 0 the header: 16 received blocks, 8 send pages.
    using ReceiveMatrix = LSBlockMatrix;
    using SendMatrix = LSPageMatrix;
    using BlockFlags = ::BlockFlags;

    // Command bytes.
    static constexpr uint8_t CmdPageBase = 0x24;
    static constexpr uint8_t CmdStartDiagnosis = 0x28;
    static constexpr uint8_t CmdLeaveDiagnosis = 0x2A;
    static constexpr uint8_t CmdTrip = 0x35;

    explicit CDataLayer(QObject* parent = nullptr);
    ~CDataLayer() override;

    // --- Link control, poll step, send pages and commands ---
    Betriebsart Mode() const { return m_reportedMode; }
    void SendCommandNew(CommandNew NewCommand);
    void SendPageCommand(Betriebsart SelectedMode, int16_t SelectedPage);
    void SendParamUpdate();
    void SetSendedaten(int16_t Secs);
    void AktualisiereSendedaten();
    void NewData();
    void LoadData();
    void Link();
    void Unlink();
    // Why a link that is online shows no current values: no cycle of the unit has come for longer
    // than its pace allows (it fell silent; the values are its last known), or it has taken no
    // cycle into its records for UnreadableAfterMs (and at least UnreadableAfterCycles cycles) that
    // a change of mode or page the program asked for would explain: what the unit reports changes
    // with every cycle (its identification, mode or page), or its identification never comes
    // whole. None otherwise.
    using Unreadable = LinkUnreadable;
    static constexpr int UnreadableAfterMs = 5000;
    static constexpr int UnreadableAfterCycles = 3;
    // The live values go last known at the latest when the status line says nothing can be read.
    static_assert(CyclePace::kMaxOverdueMs == UnreadableAfterMs);
    Unreadable unreadable() const { return m_unreadable; }
    void IsBlockChanged(bool& bResult, BlockFlags& arrBlock_Changed);

    // --- Records (copies in and out) ---
    ParameterType AktParam() const { return m_AktParam; }
    // A settings record set from outside a link (a project file, a test) is taken as reported,
    // with each position checked against its type's list.
    void setAktParam(const ParameterType& v)
    {
        m_AktParam = v;
        m_filledLists.reported = true;
        checkReportedSettings(false);
        publishSettings();
    }
    ParameterType NewParam() const { return m_NewParam; }
    void setNewParam(const ParameterType& v) { m_NewParam = v; }
    ParameterType SollParam() const { return m_SollParam; }
    void setSollParam(const ParameterType& v);
    LS_DataType AktDaten() const { return m_AktDaten; }
    // A live record set from outside a link holds live values when it says so.
    void setAktDaten(const LS_DataType& v)
    {
        m_AktDaten = v;
        m_filledLists.switches = true;
        // A record set from outside a link: the database is asked again for the type's settings.
        m_settingTypes.identity.reset();
        if (v.DatenVorhanden)
            m_reported.liveReported(std::nullopt);
        else
            m_reported.liveCleared();
        publishSettings();
    }
    DiagnoseType Diagnose() const { return m_Diagnose; }
    void setDiagnose(const DiagnoseType& v);
    DeviceDataType DeviceData() const { return m_DeviceData; }
    void setDeviceData(const DeviceDataType& v)
    {
        m_DeviceData = v;
        publishSettings();
    }
    DeviceDataType NewDeviceData() const { return m_NewDeviceData; }
    void setNewDeviceData(const DeviceDataType& v) { m_NewDeviceData = v; }
    // True while the trip unit has answered since the link (also while its cycles have stopped).
    bool CommunicationRunning() const
    {
        return m_linkPhase == LinkPhase::Running || m_linkPhase == LinkPhase::Reconnecting || m_linkPhase == LinkPhase::Lost;
    }
    int16_t Datensatznr() const { return m_reportedPage; }
    int16_t PortNr() const { return m_PortNr; }
    void setPortNr(int16_t v) { m_PortNr = v; }
    CommentType Comments() const { return m_Comments; }
    void setComments(const CommentType& v) { m_Comments = v; }
    clsLSCom* pCommunication() const { return m_link.get(); }

    // --- Setting values and texts of an index for the identified breaker ---
    float IrSet(uint8_t iIndex);
    QString IrSetText(uint8_t iIndex);
    float IiSet(uint8_t iIndex);
    QString IiSetText(uint8_t iIndex);
    float IsdSet(uint8_t iIndex);
    QString IsdSetText(uint8_t iIndex);
    float IdnSet(uint8_t iIndex);
    QString IdnSetText(uint8_t iIndex);
    int16_t TrSet(uint8_t iIndex);
    QString TrSetText(uint8_t iIndex);
    int16_t TsdSet(uint8_t iIndex);
    QString TsdSetText(uint8_t iIndex);
    int16_t TvdnSet(uint8_t iIndex);
    QString TvdnSetText(uint8_t iIndex);

    ParameterValType AktParamVal() const { return m_AktParamVal; }
    void setAktParamVal(const ParameterValType& v)
    {
        m_AktParamVal = v;
        publishSettings();
    }
    ParameterValType SollParamVal() const { return m_SollParamVal; }
    void setSollParamVal(const ParameterValType& v) { m_SollParamVal = v; }
    LS_DataValType AktDatenVal() const { return m_AktDatenVal; }
    void setAktDatenVal(const LS_DataValType& v) { m_AktDatenVal = v; }
    DiagnoseValType DiagnoseVal() const { return m_DiagnoseVal; }
    void setDiagnoseVal(const DiagnoseValType& v) { m_DiagnoseVal = v; }

    int16_t Startwert() const { return m_Startwert; }
    void setStartwert(int16_t v) { m_Startwert = v; }

    uint8_t Get_ParamByte(bool bI2T, bool bAsym);
    bool Get_I2T(uint8_t ParamByte);
    bool Get_Asym(uint8_t ParamByte);
    uint8_t FWStringToByte(const QString& strFW);

    bool Debugmessage() const { return m_Debugmessage; }
    void setDebugmessage(bool v);
    int16_t iLanguage() const { return m_iLanguage; }
    void setiLanguage(int16_t v);
    IDeviceLookup* obKyrInfo() const { return m_obKyrInfo; }
    void setobKyrInfo(IDeviceLookup* v) { m_obKyrInfo = v; }
    ITextLookup* obKyrResText() const { return m_obKyrResText; }
    void setobKyrResText(ITextLookup* v);

    // --- Demo mode: the demo breaker stands in for the trip unit ---
    bool DemoMode() const { return m_DemoMode; }
    // Leaving demo mode clears a comment record that the demo data file gave and nobody changed
    // since: the simulated breaker's designation never stands beside a real trip unit's data.
    void setDemoMode(bool v);
    // The comment record of the simulated breaker, from the demo data file; it becomes the comment
    // record.
    void setDemoComments(const CommentType& v);
    // The simulated breaker: the simulation panels and the demo data file fill its records; in
    // demo mode each poll (NewData) takes over what it reports.
    DemoBreaker& demo() { return m_demo; }
    const DemoBreaker& demo() const { return m_demo; }

    // What the last identification found: whether the device is in the database, its name (the
    // expanded type key while it is not), the north-American bit of its type byte and the last
    // variant number it sent.
    struct IdentificationState {
        bool deviceKnown = false;
        bool northAmerican = false;
        QString deviceName;
        int32_t lastVariant = 0;
    };
    IdentificationState identificationState() const
    {
        return {m_bDeviceKnown, m_bNAVariant, m_strDeviceName, m_lVariantNumber};
    }

    // Which setting lists hold settings: the switch positions (AktDaten.HW) a trip unit reported,
    // the target settings (SollParam) a caller set, the settings (AktParam) a trip unit or the
    // demo breaker reported. A list nothing filled holds only the start positions, no breaker's
    // settings. The lets of the three records mark their list filled; a project reader says
    // which lists its file filled.
    struct SettingLists {
        bool switches = false;
        bool targets = false;
        bool reported = false;
        bool operator==(const SettingLists&) const = default;
    };
    SettingLists FilledSettingLists() const { return m_filledLists; }
    void setFilledSettingLists(const SettingLists& v) { m_filledLists = v; }

    // What the connected device reported and the state of each value: the one place that says
    // whether the records are the device's of now, its last known or nobody's.
    const ReportedValues& Reported() const { return m_reported; }
    // The breaker's settings with their state, as the records hold them now (see BreakerSettings).
    // The data layer fills it before it tells of changed data, a link state, loaded data or
    // pages to reset, so that every handler of those reads it filled.
    const BreakerSettings& settings() const { return m_settings; }
    // Fills the settings from the records now (a record set from outside a link).
    void publishSettings();
    // The settings a file being loaded holds at no position of its type's list (or at no number),
    // each with the position as the file writes it (empty: in its list). LoadData takes them as
    // reported outside their lists, so that they load as not available, and names them in a box.
    void setLoadedOutsideList(const std::array<QString, kSettingCount>& outside) { m_loadedOutside = outside; }
    // The positions a file being loaded holds for the settings whose value is none of its type's
    // list, record by record (none: the value is in its list). LoadData works a position out from
    // its value only for a value in the list; one outside it keeps the position the file holds,
    // so that the setting stays not available on every page, in the print, the workbook and the
    // next save, and the file is written again as it was.
    struct LoadedPositions {
        using Positions = std::array<std::optional<uint8_t>, kSettingCount>;
        Positions switches{};
        Positions targets{};
        Positions reported{};
        std::array<Positions, 10> diagnosis{};
    };
    void setLoadedPositions(const LoadedPositions& positions) { m_loadedPositions = positions; }

    // Identification data present (cleared with the identification record).
    bool m_bIdentificationData() const { return m_identificationData; }
    void set_m_bIdentificationData(bool v) { m_identificationData = v; }

    // Which unit is behind the port (see UnitIdentity): the one word on it that the recorder, the
    // pages and the logs follow. unitIdentityChanged tells every change, with the settings filled
    // for the unit by then; a cycle that identifies a unit tells it before OnDataChanged.
    const UnitIdentity& unitIdentity() const { return m_identity; }
    // Whether the live values are read from the unit behind the port now: the unit identified,
    // its live values reported since (in data mode; not while it reports its stored trip records),
    // its next cycle not overdue (see CyclePace) and nothing since that says it may be gone. Trend
    // samples and the current log's valid rows take only such values.
    bool liveCurrent() const
    {
        return m_identity.identified() && m_reported.state(ReportedValues::Live) == ValueState::Current && liveFresh();
    }
    // Whether the unit behind the port answers: a cycle of it came, whatever was taken of it (a
    // cycle of a change of mode or page, one in a mode it was asked to leave, one whose blocks
    // wait for a second delivery), no longer ago than its next one is overdue (see CyclePace),
    // whether the link restarted since or not, and the link has not ended. Whether its live values
    // are current is another question (liveCurrent): while its stored trip records are read, or
    // while it stays in a mode it was asked to leave, it answers and its currents are not read.
    // The event log's "Connected"; the demo breaker's while it is online.
    bool unitAnswers() const
    {
        return CommunicationRunning() && m_identity.state != UnitIdentity::State::None
               && (m_DemoMode || m_pace.answering(Clock::instance().tickCount()));
    }

signals:
    void InitPages();
    void OnDataChanged(bool bResult);
    void Message(const QString& sMsg);
    void DebugPrint(const QString& sMsg);
    void OnLinkState(LinkState myLinkState);
    // The reason changed (None once a cycle is taken again); raised while online only.
    void OnUnreadable(LinkUnreadable why);
    // The unit did not change to the mode and page asked for within the bound of a change (see
    // ModeChange): it answers, but refuses the command or takes it and stays where it is. Told
    // once per request, by the poll that finds it; the request stands.
    void changeNotMade();
    // The live values became last known without a change of the link state (the unit's next
    // cycle is overdue, the link restarted and the unit behind it may be another, the unit reports
    // its stored trip records): told with the poll after, whether a cycle came or not. A cycle
    // taken makes them current again, told by OnDataChanged.
    void liveStateChanged();
    // Which unit is behind the port changed (see unitIdentity).
    void unitIdentityChanged(const UnitIdentity& identity);
    void OnLoadData();
    void OnTripCommandDemo();

protected:
    // Handlers of the link's events.
    void mSchnittstelle_Datenuebernahme(const ReceiveMatrix& Databuffer);
    void mSchnittstelle_KommandoErteilt(bool boolSuccess);
    void mSchnittstelle_DatenUebergeben(bool boolSuccess);
    void mSchnittstelle_OnCommState2(ComState NewCommState);

    // Range-checked matrix access: outside the range a box, reads yield 0, writes do nothing.
    uint8_t Sendedaten(int page, int byte) const;
    void setSendedaten(int page, int byte, uint8_t value);
    uint8_t Empfangsdaten(int block, int byte) const;
    void setEmpfangsdaten(int block, int byte, uint8_t value);
    void InitRecvData();
    void InitSendData();
    void SetSendedatenblockNull(int page, int first, int last);
    void writeClock(int16_t secs, const QDateTime& now);

    // The evaluation of the stored blocks into the records; true when the records were brought up
    // to date. Called by NewData with the evaluation flag set.
    bool WerteUebernehmen();
    // Takes the decoded cycle over into the records, or sends the command that brings the trip
    // unit to the requested mode or page; true when the records were brought up to date.
    bool takeOver(const DecodedCycle& cycle);
    // The evaluation in demo mode: takes over what the demo breaker reports on this poll; true
    // when the records were brought up to date.
    bool DemoWerteUebernehmen();
    bool takeOver(const DemoBreaker::Delivery& delivery);
    // Copies the simulated diagnosis records of the delivered page that hold an event.
    void Get_New_Diagnoses(const DemoBreaker::Delivery& delivery);
    // Identifies the device from the transformer, type and module bytes; true when it is known.
    // A variant number of 0 is replaced by the last non-zero one.
    bool ErmittleVariante(uint8_t wandlerByte, uint8_t typeByte, uint8_t moduleByte, int32_t& variantNumber);

    // Records and their start values.
    void InitRecords(bool bAll);
    void SetDevData();
    bool ValidVersion(uint8_t b);
    QString FWByteToString(uint8_t b);
    QString GetText(int n) const;

    // Conversions between the raw records and their display forms.
    void SetParamVals(const ParameterType& params, ParameterValType& vals);
    void SetStatusVals(const StatusType& status, StatusValType& vals, bool bI2T);
    void SetAktDatenVals();
    void SetDiagnoseVals(int16_t i);
    void SetParams(ParameterType& params, const ParameterValType& vals);
    void SetStatus(StatusType& status, const StatusValType& vals);
    void SetAktDaten();
    void SetDiagnose(int16_t i);
    // The display form of AktParam: each position checked against its type's list, a position
    // outside it no value (0). With `tell`, a setting newly outside its list is told in one box.
    void checkReportedSettings(bool tell);

    // Which unit is behind the port, worked out from the identification's state and record: a
    // unit identified now (current), the one identified last and awaited again (last known), or
    // none. Takes it in at once (a new number where it changed), so that whatever asks meanwhile
    // reads it; told by tellIdentity.
    void updateIdentity();
    // Tells a change taken in since the last telling (unitIdentityChanged), with the settings
    // filled first.
    void tellIdentity();
    // The unit behind the port may be another now (the link restarted with a unit identified:
    // the unit fell silent longer than the link's watchdog, or the line or the unit broke the
    // link off; no unit is swapped without that): nothing is taken until it is identified again,
    // and what it reported is its last known.
    void unitMayHaveChanged();

    void debug(const QString& text);

    // The link's phase. The state OnLinkState reports, whether the link's cycles are taken
    // (connected) and whether the trip unit has answered since the link (CommunicationRunning)
    // all follow from it.
    enum class LinkPhase {
        Unlinked,      // Offline: cycles are not taken
        Connecting,    // TryConnect: linked, no cycle yet
        Running,       // Online
        Reconnecting,  // TryConnect: the cycles stopped for a while after running
        NoAnswer,      // ComError: no cycle came since the link
        Lost,          // ComError: the cycles stopped after running
    };
    static LinkState reportedState(LinkPhase phase);
    bool connected() const { return m_linkPhase != LinkPhase::Unlinked; }
    // Enters the phase and reports its state (also when it is the same as before).
    void enterPhase(LinkPhase phase);
    // After a poll step: whether the online link has taken nothing for too long, and why.
    void updateUnreadable();
    // Sends a mode or page command; the cycle of its acknowledgement is not stored. The first
    // sent for a change is its first attempt; one sent again while none is awaited, after a cycle
    // that `reported` its mode and page (block 13; a cycle that left it out shows nothing of where
    // the unit is), is another attempt.
    void sendSwitchCommand(uint8_t command, bool reported = true);
    // Runs fn; a run-time error shows the standard box titled with the procedure's name.
    void guarded(const char* procedure, const std::function<void()>& fn);
    static int16_t countDown(int16_t value);
    int16_t doubledStartwert() const;

    // Records.
    ParameterType m_AktParam;
    ParameterType m_NewParam;
    ParameterType m_SollParam;
    LS_DataType m_AktDaten;
    DiagnoseType m_Diagnose;
    DeviceDataType m_DeviceData;
    DeviceDataType m_NewDeviceData;
    CommentType m_Comments;
    ParameterValType m_AktParamVal;
    ParameterValType m_SollParamVal;
    LS_DataValType m_AktDatenVal;
    DiagnoseValType m_DiagnoseVal;

    // Demo mode and the demo breaker.
    bool m_DemoMode = false;
    DemoBreaker m_demo;

    // Link state.
    std::unique_ptr<clsLSCom> m_link;
    ReceiveMatrix m_Empfangsdaten{};
    // Which delivered rows are taken into m_Empfangsdaten.
    DeliveryCheck m_deliveries;
    SendMatrix m_Sendedaten{};
    BlockFlags m_bBlock_Changed{};
    bool m_anyBlockChanged = false;
    // Rows were taken since the last evaluation (m_newCycle), and an evaluation ran since the
    // last cycle came (the changed flags of the cycles before it are cleared with the next one).
    bool m_newCycle = false;
    bool m_cycleEvaluated = false;
    bool mDatenAuswertung = false;
    LinkPhase m_linkPhase = LinkPhase::Unlinked;
    int16_t m_tryConnectCount = 0;
    int16_t m_comErrorCount = 0;
    int16_t m_Startwert = 6;
    // Since the link went online or last took a cycle into its records (evaluated, with the unit
    // identified), or a change of mode or page last cost the unit a cycle: when, how many cycles
    // came (m_cyclesUntaken), and how many of them the delivery check refused whole
    // (m_cyclesInDoubt: another identification, mode or page than the one taken).
    qint64 m_lastTakenTick = 0;
    // When the unit's cycles arrived and when the last one taken arrived, whether the link
    // restarted since or not.
    CyclePace m_pace;
    bool cyclesFresh() const;
    // Live values read from the unit are current while its cycles are taken; a record set from
    // outside a link (a project, a test) has no time it was read and stays as it was set.
    bool liveFresh() const { return !m_reported.liveReadTick() || cyclesFresh(); }
    // Every poll, whether a cycle came or not: marks the live values last known once the unit's
    // next cycle is overdue, and tells the pages when they became last known, however they did.
    void followLiveState();
    bool m_liveLastKnownTold = false;
    // A change of mode or page the program asked for (or that the unit needs, reporting another
    // mode or page than the one asked for), from its request until a cycle in the mode and page
    // asked for is taken. It costs the unit cycles that are not taken as values: the one after the
    // request (the deliveries before it are forgotten, so it is held in doubt), and for each of
    // its commands (the mode's, then the page's) the cycle that brings it, the cycle of the change
    // and the first cycle after it (held in doubt): up to kChangeCycles. None of them says that
    // nothing can be read.
    //
    // The change has failed, at the earliest UnreadableAfterMs after its request (or after the unit
    // answered again following a silence), while the unit answers, once it has shown that it will
    // not make it: one of its commands went out a third time (the unit took
    // it twice and stayed where it was, or refused it twice, each time the link gave it up), or
    // more than kChangeFailsAfterCycles cycles came without one taken (a unit whose cycles are
    // never taken in the mode asked for). Each is evidence from the unit, not a count of polls, so
    // a busy machine whose polls come late fails no change the unit makes. changeNotMade is told
    // once, and the status line says so for as long as the unit's cycles are not taken. The
    // request stands: its command goes out again with the next cycle in another mode or page.
    static constexpr int kChangeCycles = 1 + 2 * 3;
    static constexpr int kChangeFailsAfterAttempts = 3;
    static constexpr int kChangeFailsAfterCycles = 3 * kChangeCycles;
    struct ModeChange {
        bool pending = false;
        Betriebsart mode = Datamode;
        int16_t page = 0;
        int cycles = 0;  // cycles that came since the request
        qint64 askedAt = 0;
        // The command last sent for it, and how often it went out while none was awaited.
        uint8_t command = 0;
        int attempts = 0;
        bool failed = false;
        // The unit's refusal of a mode or page command was told since the mode was last asked
        // for (kept from one change to the next).
        bool refusalTold = false;
    };
    ModeChange m_change;
    // A cycle of the unit came at `tick` that is not taken (yet; the poll after may take it):
    // while a change of mode or page the program asked for is under way, it is the change's cost;
    // else it counts towards telling that nothing can be taken.
    void cycleNotTakenYet(qint64 tick, bool inDoubt);
    // A change to the mode and page asked for begins (kept where it is under way already).
    void beginChange();
    // After a poll step: whether the change asked for has failed (told by changeNotMade).
    void followChange();
    // When the latest cycle whose rows were taken for the evaluation arrived.
    qint64 m_newCycleTick = 0;
    int m_cyclesUntaken = 0;
    int m_cyclesInDoubt = 0;
    Unreadable m_unreadable = Unreadable::None;
    // The port state the link reported last (OnCommState2).
    ComState m_portState = comPortClose;
    Betriebsart m_reportedMode = Datamode;
    int16_t m_reportedPage = 0;
    Betriebsart m_requestedMode = Datamode;
    int16_t m_requestedPage = 0;
    uint8_t mPageCommand = 0;
    // The trip unit changes mode or page inside the cycle that carries the command: the blocks
    // it sent before the command belong to the mode or page before. A mode or page command that
    // went out waits for its acknowledgement; once acknowledged, the cycle then running is
    // dropped, so the rows of a page come only from cycles sent wholly after the change.
    bool m_switchAwaited = false;
    bool m_switchCycle = false;
    // A trip command the user asked for has not been taken or dropped by the link yet: no mode or
    // page command takes its place meanwhile.
    bool m_tripPending = false;
    int16_t m_PortNr = 1;

    SettingLists m_filledLists;
    ReportedValues m_reported;
    BreakerSettings m_settings;
    std::optional<std::array<QString, kSettingCount>> m_loadedOutside;
    std::optional<LoadedPositions> m_loadedPositions;
    // What the device database says of the settings of the breaker's type, asked once per
    // identity (type, firmware, device type, module, database and the revision of its answers).
    struct SettingTypes {
        struct Identity {
            QString type;
            QString firmware;
            int16_t deviceType = 0;
            bool module = false;
            const IDeviceLookup* db = nullptr;
            quint64 revision = 0;
            bool operator==(const Identity&) const = default;
        };
        std::optional<Identity> identity;
        bool typed = false;
        bool i2tOffered = false;
        std::array<bool, kSettingCount> offered{};
        std::array<QString, kSettingCount> unit;
        std::array<std::optional<SettingReference>, kSettingCount> reference;
        std::shared_ptr<const SettingValueLists> lists;
    };
    SettingTypes m_settingTypes;
    // The values of the settings' positions (IrSet … TvdnSet) asked of the device database so far,
    // for one breaker type, database and revision of its answers; another of the three clears them.
    struct SettingValueCache {
        QString type;
        const IDeviceLookup* db = nullptr;
        quint64 revision = 0;
        std::array<std::array<std::optional<double>, 13>, kSettingCount> values{};
    };
    SettingValueCache m_settingValues;
    // The value of position `index` (at most 12) of setting `s`: the kept one, or derive(database,
    // setting name) kept from now on.
    template <class Derive>
    double keptSettingValue(Setting s, uint8_t index, Derive&& derive);

    // Identification state.
    bool m_identificationData = false;
    // The link restarted with a unit identified: nothing is taken until it is identified again.
    bool m_identificationAwaited = false;
    // The cycle taken identified another unit after the restart: its evaluation starts from the
    // records of a new link.
    bool m_anotherUnit = false;
    UnitIdentity m_identity;
    bool m_identityToTell = false;
    bool m_bDeviceKnown = false;
    bool m_bFirmwareOk = false;
    bool m_bNAVariant = false;
    QString m_strDeviceName;
    int32_t m_lVariantNumber = 0;

    // Settings and references.
    bool m_Debugmessage = true;
    int16_t m_iLanguage = 0;
    IDeviceLookup* m_obKyrInfo = nullptr;
    ITextLookup* m_obKyrResText = nullptr;

    // Cached texts: "DataLayer" 1-4, phase-state digits "0"-"4", model-family digits "1"-"4".
    std::array<QString, 5> m_cachedTexts;  // index 1..4 used
    std::array<QString, 5> m_phaseTexts;
    std::array<QString, 4> m_modelTexts;
};
