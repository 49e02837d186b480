#include "breaker_data/cdatalayer.h"
#include "breaker_data/cdatalayer_common.h"

#include "breaker_data/breaker_datalog.h"
#include "breaker_data/cycledecoder.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/vb.h"

#include <QDateTime>
#include <QScopedValueRollback>
#include <limits>
#include <utility>

namespace {

const QString kSection = QStringLiteral("DataLayer");
const QString kCrLf = QStringLiteral("\r\n");
// "A settings update did not reach the trip unit."
constexpr int kTransferFailed = 10500;

// The box for a command the link dropped unacknowledged, by the action it stood for: 0 for none.
// The mode and page commands of a diagnosis read are asked for again by the next cycle that
// reports another mode or page, and a line that stays lost is reported as such: only the trip
// unit's refusal of them is worth a box. A trip command is the user's and always gets one.
int droppedCommandText(uint8_t command, bool refused)
{
    constexpr int kTripRefused = 10700;
    constexpr int kTripNotConfirmed = 10701;
    constexpr int kDiagnosisRefused = 10702;
    constexpr int kLiveDataRefused = 10703;
    constexpr int kCommandRefused = 10704;
    if (command == CDataLayer::CmdTrip)
        return refused ? kTripRefused : kTripNotConfirmed;
    if (!refused)
        return 0;
    if (command >= CDataLayer::CmdPageBase && command <= CDataLayer::CmdStartDiagnosis)
        return kDiagnosisRefused;
    if (command == CDataLayer::CmdLeaveDiagnosis)
        return kLiveDataRefused;
    return kCommandRefused;
}

QString vbBoolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

CDataLayer::CDataLayer(QObject* parent) : QObject(parent)
{
    guarded("Class_Initialize", [&] {
        m_Debugmessage = true;
        m_link = std::make_unique<clsLSCom>();
        // The settings are filled first of all handlers of the layer's own events.
        connect(this, &CDataLayer::OnDataChanged, this, [this] { publishSettings(); }, Qt::DirectConnection);
        connect(this, &CDataLayer::OnLinkState, this, [this] { publishSettings(); }, Qt::DirectConnection);
        connect(this, &CDataLayer::OnLoadData, this, [this] { publishSettings(); }, Qt::DirectConnection);
        connect(this, &CDataLayer::InitPages, this, [this] { publishSettings(); }, Qt::DirectConnection);
        // Every handler of a link event catches its own errors: none reaches the link's step.
        connect(m_link.get(), &clsLSCom::Datenuebernahme, this,
                [this](const ReceiveMatrix& data) { mSchnittstelle_Datenuebernahme(data); }, Qt::DirectConnection);
        connect(m_link.get(), &clsLSCom::KommandoErteilt, this,
                [this](bool ok) { mSchnittstelle_KommandoErteilt(ok); }, Qt::DirectConnection);
        connect(m_link.get(), &clsLSCom::DatenUebergeben, this,
                [this](bool ok) { mSchnittstelle_DatenUebergeben(ok); }, Qt::DirectConnection);
        // A command the link had to drop unacknowledged is told to the user in words where the
        // user has to know of it.
        connect(m_link.get(), &clsLSCom::KommandoVerworfen, this,
                [this](quint8 command, bool refused) {
                    guarded("mSchnittstelle_KommandoVerworfen", [&] {
                        // The trip unit stays where it was; the next cycle reports it.
                        m_switchAwaited = false;
                        if (command == CmdTrip)
                            m_tripPending = false;
                        int text = droppedCommandText(command, refused);
                        qCInfo(lcBreakerData) << "command" << Qt::hex << int(command) << (refused ? "refused" : "not confirmed")
                                              << "and dropped";
                        // A mode or page command goes out again with the next cycle in another
                        // mode or page: its refusal is told once per request of the mode, and not
                        // at all once another mode is asked for (a read that ended meanwhile).
                        const bool forDiagnosis = command >= CmdPageBase && command <= CmdStartDiagnosis;
                        if (text != 0 && (forDiagnosis || command == CmdLeaveDiagnosis)) {
                            if (forDiagnosis != (m_requestedMode == Diagnosemode) || std::exchange(m_change.refusalTold, true))
                                text = 0;
                        }
                        if (text != 0)
                            emit Message(GetText(text));
                    });
                },
                Qt::DirectConnection);
        connect(m_link.get(), &clsLSCom::OnCommState2, this,
                [this](ComState state) { mSchnittstelle_OnCommState2(state); }, Qt::DirectConnection);
        m_demo.clearStatusChanges();
        m_PortNr = 1;
        m_Startwert = 6;
        debug(QStringLiteral("Class_Initialize, InitialisiereSendeBuffer"));
    });
    InitRecords(true);
}

CDataLayer::~CDataLayer()
{
    guarded("Class_Terminate", [&] {
        if (m_link)
            disconnect(m_link.get(), nullptr, this, nullptr);
        m_link.reset();
        m_demo.clearStatusChanges();
        debug(QStringLiteral("Class_Terminate"));
    });
}

// ---------------------------------------------------------------------------------------------
// Helpers

void CDataLayer::debug(const QString& text)
{
    if (m_Debugmessage)
        emit DebugPrint(text);
}

LinkState CDataLayer::reportedState(LinkPhase phase)
{
    switch (phase) {
    case LinkPhase::Unlinked: return Offline;
    case LinkPhase::Connecting:
    case LinkPhase::Reconnecting: return TryConnect;
    case LinkPhase::Running: return Online;
    case LinkPhase::NoAnswer:
    case LinkPhase::Lost: return ComError;
    }
    return Offline;
}

void CDataLayer::enterPhase(LinkPhase phase)
{
    if (phase == LinkPhase::Running && m_linkPhase != LinkPhase::Running) {
        m_lastTakenTick = Clock::instance().tickCount();
        m_cyclesUntaken = 0;
        m_cyclesInDoubt = 0;
    }
    // The link state says what there is to say now.
    if (phase != LinkPhase::Running)
        m_unreadable = Unreadable::None;
    m_linkPhase = phase;
    // An ended link leaves its values as the last known; a link that starts has none yet. (A
    // unit that fell silent was awaited again as the link restarted, long before it says
    // "connecting".)
    if (phase == LinkPhase::Unlinked || phase == LinkPhase::Lost || phase == LinkPhase::NoAnswer)
        m_reported.markLastKnown();
    updateIdentity();
    tellIdentity();
    emit OnLinkState(reportedState(phase));
}

void CDataLayer::updateIdentity()
{
    UnitIdentity now;
    switch (m_reported.state(ReportedValues::Identification)) {
    case ValueState::NotReported: now.state = UnitIdentity::State::None; break;
    case ValueState::Current: now.state = UnitIdentity::State::Identified; break;
    case ValueState::LastKnown: now.state = UnitIdentity::State::Awaited; break;
    }
    if (now.state != UnitIdentity::State::None) {
        now.type = m_DeviceData.strBaugruppe;
        now.serial = m_DeviceData.Seriennummer;
    }
    now.number = m_identity.number;
    if (now == m_identity)
        return;
    now.number = m_identity.number + 1;
    qCInfo(lcBreakerData) << "unit behind the port:" << int(now.state) << now.type << now.serial << "number" << now.number;
    m_identity = now;
    m_identityToTell = true;
}

void CDataLayer::tellIdentity()
{
    if (!std::exchange(m_identityToTell, false))
        return;
    // Whoever follows the unit reads its settings with it.
    publishSettings();
    emit unitIdentityChanged(m_identity);
}

void CDataLayer::unitMayHaveChanged()
{
    if (!m_identificationData || m_DemoMode)
        return;
    m_deliveries.awaitIdentification();
    m_identificationAwaited = true;
    m_reported.markLastKnown();
    updateIdentity();
}

void CDataLayer::guarded(const char* procedure, const std::function<void()>& fn)
{
    // The box is shown from here; should it fail itself, nothing more can be done than the log.
    auto report = [procedure](int number, const QString& description, int line) {
        qCWarning(lcBreakerData) << procedure << "error" << number << description;
        try {
            MessageService::instance().showError(QString::fromLatin1(procedure), number, description, line);
        } catch (const std::exception& e) {
            qCWarning(lcBreakerData) << procedure << "could not show its error box:" << e.what();
        } catch (...) {
            qCWarning(lcBreakerData) << procedure << "could not show its error box";
        }
    };
    try {
        fn();
    } catch (const std::exception& e) {
        const vb::ErrorReport caught = vb::errorReport(e);
        report(caught.number, caught.description, caught.line);
    } catch (...) {
        const vb::ErrorReport caught = vb::unknownErrorReport();
        report(caught.number, caught.description, caught.line);
    }
}

// One poll tick off a 16-bit countdown; it stops at the lowest value instead of wrapping round to
// the highest and counting down to zero again.
int16_t CDataLayer::countDown(int16_t value)
{
    return value == std::numeric_limits<int16_t>::min() ? value : static_cast<int16_t>(value - 1);
}

// Twice the start value, held within 16 bits.
int16_t CDataLayer::doubledStartwert() const
{
    const int doubled = 2 * static_cast<int>(m_Startwert);
    if (doubled > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    if (doubled < std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(doubled);
}

QString CDataLayer::GetText(int n) const
{
    return lookupText(m_obKyrResText, kSection, n);
}

// ---------------------------------------------------------------------------------------------
// Matrices

uint8_t CDataLayer::Sendedaten(int page, int byte) const
{
    if (page < 0 || page > 7 || byte < 0 || byte > 4) {
        MsgBox(QStringLiteral("Parameters are out of Range (0 To 7, 0 To 4)"), vb::vbOKOnly, QStringLiteral("Sendedaten"));
        return 0;
    }
    return m_Sendedaten[page][byte];
}

void CDataLayer::setSendedaten(int page, int byte, uint8_t value)
{
    if (page < 0 || page > 7 || byte < 0 || byte > 4) {
        MsgBox(QStringLiteral("Parameters are out of Range (0 To 7, 0 To 4)"), vb::vbOKOnly, QStringLiteral("Sendedaten"));
        return;
    }
    m_Sendedaten[page][byte] = value;
}

uint8_t CDataLayer::Empfangsdaten(int block, int byte) const
{
    if (block < 0 || block > 15 || byte < 0 || byte > 4) {
        MsgBox(QStringLiteral("Parameters are out of Range (0 To 15, 0 To 4)"), vb::vbOKOnly, QStringLiteral("Empfangsdaten"));
        return 0;
    }
    return m_Empfangsdaten[block][byte];
}

void CDataLayer::setEmpfangsdaten(int block, int byte, uint8_t value)
{
    if (block < 0 || block > 15 || byte < 0 || byte > 4) {
        MsgBox(QStringLiteral("Parameters are out of Range (0 To 15, 0 To 4)"), vb::vbOKOnly, QStringLiteral("Empfangsdaten"));
        return;
    }
    m_Empfangsdaten[block][byte] = value;
}

void CDataLayer::InitRecvData()
{
    for (auto& row : m_Empfangsdaten)
        row.fill(0);
    // A block flag says that its row holds a block that arrived. A cycle stored before a new
    // mode or page was requested would otherwise be evaluated from the zeroed rows: firmware
    // 0.0.0 (and the link dropped as unsupported), settings and live data all 0.
    m_bBlock_Changed.fill(false);
    m_anyBlockChanged = false;
    // What was delivered before (another link, mode or page) is no second delivery of what comes.
    m_deliveries.forget();
}

void CDataLayer::InitSendData()
{
    for (int p = 0; p < 8; ++p) {
        m_Sendedaten[p][0] = static_cast<uint8_t>(0x10 + p);
        for (int b = 1; b <= 4; ++b)
            m_Sendedaten[p][b] = 0;
    }
}

void CDataLayer::SetSendedatenblockNull(int page, int first, int last)
{
    for (int b = first; b <= last; ++b)
        setSendedaten(page, b, 0);
}

// ---------------------------------------------------------------------------------------------
// Link control

void CDataLayer::Link()
{
    guarded("Link", [&] {
        // Nothing of a device before is this link's: every value starts as not reported, and
        // the pages show their no-value look.
        m_reported.reset(true);
        m_pace.forget();
        // A new link starts in data mode, page 0: nothing the program asked of a link before
        // (a read of the trip records that a lost link cut short) is asked of this one.
        m_requestedMode = Datamode;
        m_requestedPage = 0;
        mPageCommand = CmdPageBase;
        m_change = ModeChange{};
        m_AktDatenVal = LS_DataValType{};
        m_AktParamVal = ParameterValType{};
        // No unit is identified on a new link.
        updateIdentity();
        tellIdentity();
        emit InitPages();
        m_DeviceData.iGeraetetyp = 255;
        m_DeviceData.iWandlertyp = 255;
        if (!m_DemoMode) {
            InitSendData();
            InitRecvData();
            m_deliveries.reset();
            m_identificationAwaited = false;
            m_switchAwaited = false;
            m_switchCycle = false;
            m_tripPending = false;
            InitRecords(false);
            // A link made again while the trip unit was answering waits for its next cycle.
            enterPhase(CommunicationRunning() ? LinkPhase::Reconnecting : LinkPhase::Connecting);
            m_link->InitialisiereSendeBuffer();
            m_link->setPortNr(m_PortNr);
            m_link->setCommState(true);
            if (m_portState == comPortOpen)
                m_comErrorCount = doubledStartwert();
            else if (m_portState == comPortError)
                enterPhase(LinkPhase::Unlinked);
        } else {
            enterPhase(LinkPhase::Connecting);
        }
        debug(QStringLiteral("Link->CommState = True"));
    });
}

void CDataLayer::Unlink()
{
    guarded("Unlink", [&] {
        if (!m_DemoMode)
            m_link->setCommState(false);
        enterPhase(LinkPhase::Unlinked);
        debug(QStringLiteral("Unlink->CommState = False"));
    });
}

void CDataLayer::mSchnittstelle_Datenuebernahme(const ReceiveMatrix& Databuffer)
{
    // The one door through which a cycle's blocks reach the data layer: the rule that rarely
    // changing blocks wait for a second delivery that agrees, and that the unit's clock is taken
    // by how it moved since a cycle before (DeliveryCheck, each cycle with its time on the steady
    // clock), sits here. Each cycle is timed here, once, as it arrives: the unit's pace and
    // whether it answers follow from these times, never from the time of the poll that takes it.
    guarded("mSchnittstelle_Datenuebernahme", [&] {
        const bool switchCycle = std::exchange(m_switchCycle, false);
        if (!connected())
            return;
        const qint64 tick = Clock::instance().tickCount();
        bool delivered = false;
        for (const auto& row : Databuffer)
            delivered = delivered || row[0] != 0;
        // A cycle that brought blocks is the unit's answer, whatever is taken of it (also one the
        // evaluation running now drops). A unit back after a silence gets a new bound for the
        // change under way: what it showed before it fell silent is no evidence of what it does.
        if (delivered) {
            if (m_pace.silent(tick) && m_change.pending && !m_change.failed) {
                m_change.askedAt = tick;
                m_change.cycles = 0;
            }
            m_pace.came(tick);
        }
        if (mDatenAuswertung) {
            debug(QStringLiteral("Not mConnected Or mDatenAuswertung"));
            return;
        }
        const auto answered = [&] {
            m_tryConnectCount = m_Startwert;
            m_comErrorCount = doubledStartwert();
            if (m_linkPhase == LinkPhase::Connecting || m_linkPhase == LinkPhase::Reconnecting)
                enterPhase(LinkPhase::Running);
        };
        if (switchCycle) {
            // The cycle in which the trip unit changed mode or page: its first blocks hold the
            // page before. It shows that the trip unit answers, but nothing of it is stored, and
            // the rows stored before it (of the page before as well) are cleared with it.
            qCDebug(lcBreakerData) << "cycle of the mode or page change dropped";
            InitRecvData();
            m_newCycle = false;
            cycleNotTakenYet(tick, false);
            answered();
            return;
        }
        const ReceiveMatrix taken = m_deliveries.take(Databuffer, tick);
        if (delivered)
            cycleNotTakenYet(tick, m_deliveries.lastInDoubt());
        // The blocks taken since the last evaluation are all evaluated, not only the latest
        // cycle's: a unit that sends some blocks in one cycle and others in the next may send two
        // cycles between two polls, and the first one's blocks (its report of a new mode among
        // them) would go unread; a cycle that brings nothing to take leaves those before it to be
        // evaluated.
        const bool evaluated = std::exchange(m_cycleEvaluated, false);
        if (evaluated)
            m_anyBlockChanged = false;
        if (m_deliveries.identifiedAnother()) {
            // Another unit identified after the restart: the rows held are the unit before's but
            // those of this cycle, and its records go before this cycle is evaluated, as on a new
            // link, so that none of its values is shown under this unit.
            qCInfo(lcBreakerData) << "another unit identified after the restart: the values of the unit before go";
            for (int i = 0; i < kBlockCount; ++i) {
                m_Empfangsdaten[i] = LSBlockRow{};
                m_bBlock_Changed[i] = false;
            }
            m_anotherUnit = true;
        }
        for (int i = 0; i < kBlockCount; ++i) {
            // Until the unit is identified (again, after a restart of the link), the blocks of
            // the cycles before an evaluation count at the next one as well: the unit's
            // identification may have come in one before it.
            if (evaluated && m_identificationData && !m_identificationAwaited)
                m_bBlock_Changed[i] = false;
            if (taken[i][0] != 0) {
                m_bBlock_Changed[i] = true;
                m_anyBlockChanged = true;
                m_newCycle = true;
                m_newCycleTick = tick;
                m_Empfangsdaten[i] = taken[i];
            }
        }
        if (delivered)
            answered();
        debug(QStringLiteral("mSchnittstelle_Datenuebernahme"));
    });
}

void CDataLayer::cycleNotTakenYet(qint64 tick, bool inDoubt)
{
    if (m_change.pending) {
        // A change of mode or page the program asked for is under way: the cycle is its cost,
        // and says nothing about what can be read from the unit.
        ++m_change.cycles;
        m_lastTakenTick = tick;
        m_cyclesUntaken = 0;
        m_cyclesInDoubt = 0;
        return;
    }
    ++m_cyclesUntaken;
    m_cyclesInDoubt += inDoubt ? 1 : 0;
}

void CDataLayer::beginChange()
{
    if (m_change.pending && m_change.mode == m_requestedMode && m_change.page == m_requestedPage)
        return;
    m_change = ModeChange{.pending = true,
                          .mode = m_requestedMode,
                          .page = m_requestedPage,
                          .askedAt = Clock::instance().tickCount(),
                          .refusalTold = m_change.refusalTold};
}

void CDataLayer::followChange()
{
    if (!m_change.pending || m_change.failed || m_DemoMode || m_linkPhase != LinkPhase::Running)
        return;
    const qint64 now = Clock::instance().tickCount();
    // A unit that does not answer makes no change: the link's own bounds end that.
    if (m_pace.silent(now) || now - m_change.askedAt < UnreadableAfterMs)
        return;
    if (m_change.attempts < kChangeFailsAfterAttempts && m_change.cycles <= kChangeFailsAfterCycles)
        return;
    m_change.failed = true;
    qCInfo(lcBreakerData) << "the unit did not change to mode" << int(m_requestedMode) << "page" << m_requestedPage << "in"
                          << m_change.cycles << "cycles and" << now - m_change.askedAt << "ms, command" << Qt::hex
                          << int(m_change.command) << Qt::dec << "sent" << m_change.attempts << "times: it reports mode"
                          << int(m_reportedMode) << "page" << m_reportedPage;
    emit changeNotMade();
}

void CDataLayer::updateUnreadable()
{
    Unreadable why = Unreadable::None;
    const qint64 now = Clock::instance().tickCount();
    if (m_linkPhase == LinkPhase::Running && !m_DemoMode) {
        if (m_pace.silent(now)) {
            // The unit has fallen silent: what the pages show is its last known.
            why = Unreadable::NoAnswer;
        } else if (m_change.failed) {
            // It answers, but stays in another mode or page than the one asked for.
            why = Unreadable::ModeNotChanged;
        } else if (m_cyclesUntaken >= UnreadableAfterCycles && now - m_lastTakenTick >= UnreadableAfterMs) {
            // Most cycles refused whole: the unit's reports keep changing; else they lack a block.
            why = 2 * m_cyclesInDoubt > m_cyclesUntaken ? Unreadable::ReportsChange : Unreadable::IdentificationMissing;
        }
    }
    if (why == m_unreadable)
        return;
    m_unreadable = why;
    if (why == Unreadable::NoAnswer)
        qCInfo(lcBreakerData) << "online, but no cycle came for longer than the unit's pace allows:" << m_pace.overdueMs() << "ms";
    else if (why == Unreadable::ModeNotChanged)
        qCInfo(lcBreakerData) << "online, but the unit does not change to the mode and page asked for";
    else if (why != Unreadable::None)
        qCInfo(lcBreakerData) << "online, but no cycle taken for" << now - m_lastTakenTick << "ms:" << m_cyclesUntaken
                              << "cycles," << m_cyclesInDoubt << "with another identification, mode or page";
    emit OnUnreadable(why);
}

void CDataLayer::NewData()
{
    guarded("NewData", [&] {
        if (!CommunicationRunning() && !m_DemoMode) {
            if (!connected())
                return;
            m_comErrorCount = countDown(m_comErrorCount);
            if (m_portState == comPortError || m_comErrorCount == 0) {
                enterPhase(LinkPhase::NoAnswer);
                QString t34 = GetText(34);
                t34.chop(1);
                emit Message(GetText(33) + kCrLf + t34 + QLatin1Char(' ') + GetText(35));
            }
            return;
        }
        if (!m_DemoMode && !m_newCycle) {
            debug(QStringLiteral("NewData:Keine neuen Daten da!"));
            m_tryConnectCount = countDown(m_tryConnectCount);
            m_comErrorCount = countDown(m_comErrorCount);
            if (m_tryConnectCount == 0)
                enterPhase(LinkPhase::Reconnecting);
            if (m_portState == comPortError || m_comErrorCount == 0) {
                enterPhase(LinkPhase::Lost);
                emit Message(GetText(32) + kCrLf + GetText(34));
            }
            return;
        }
        m_newCycle = false;
        m_cycleEvaluated = true;
        // Cycles the link delivers while the evaluation runs (from a nested event loop of a box
        // or a handler of OnDataChanged) are dropped; a nested LoadData leaves the flag set.
        QScopedValueRollback<bool> evaluating(mDatenAuswertung, true);
        const bool result = WerteUebernehmen();
        if (result && m_identificationData) {
            // Timed as it arrived, not now.
            m_lastTakenTick = m_newCycleTick;
            m_pace.taken(m_newCycleTick);
            m_cyclesUntaken = 0;
            m_cyclesInDoubt = 0;
            // In the mode and page asked for: a change the program asked for has ended.
            m_change = ModeChange{.refusalTold = m_change.refusalTold};
        }
        // A unit identified in this cycle is told before its data: whoever follows the unit
        // behind the port knows it when the data come.
        const bool rejected = !result && (!m_bDeviceKnown || !m_bFirmwareOk);
        if (!rejected) {
            updateIdentity();
            tellIdentity();
        }
        if (result) {
            emit OnDataChanged(true);
        } else if (!m_bDeviceKnown) {
            // Nothing it reported stays, before the link's end tells which unit is behind the
            // port: a refused unit is never one.
            m_reported.reset(false);
            Unlink();
            updateIdentity();
            tellIdentity();
            emit Message(GetText(10) + kCrLf + GetText(37) + QLatin1Char(' ') + m_strDeviceName + kCrLf + GetText(11));
            emit InitPages();
        } else if (!m_bFirmwareOk) {
            // Nothing it reported stays, before the link's end tells which unit is behind the
            // port: a refused unit is never one.
            m_reported.reset(false);
            Unlink();
            updateIdentity();
            tellIdentity();
            QString t36 = GetText(36);
            t36.replace(QStringLiteral("xxx"), m_DeviceData.VersionLS_SW);
            emit Message(t36 + kCrLf + GetText(37) + QLatin1Char(' ') + m_DeviceData.strBaugruppe + kCrLf + GetText(11));
            emit InitPages();
        }
        debug(QStringLiteral("NewData->OnDataChanged(") + vbBoolText(result) + QLatin1Char(')'));
    });
    guarded("NewData", [&] {
        followLiveState();
        followChange();
        updateUnreadable();
    });
}

bool CDataLayer::cyclesFresh() const
{
    // The demo breaker answers within the program: its values are read whenever it is polled.
    return m_DemoMode || m_pace.fresh(Clock::instance().tickCount());
}

void CDataLayer::followLiveState()
{
    if (m_reported.state(ReportedValues::Live) == ValueState::Current && !liveFresh()) {
        qCInfo(lcBreakerData) << "no cycle taken for" << m_pace.overdueMs() << "ms: the live values are last known";
        m_reported.liveNotRead();
    }
    // However they became last known (overdue, a restart of the link, a read of the stored trip
    // records), the pages hear of it now, not only when the link's state changes.
    const bool lastKnown = m_reported.lastKnown(ReportedValues::Live);
    if (lastKnown && !std::exchange(m_liveLastKnownTold, true))
        emit liveStateChanged();
    m_liveLastKnownTold = lastKnown;
}

void CDataLayer::SendPageCommand(Betriebsart SelectedMode, int16_t SelectedPage)
{
    guarded("SendPageCommand", [&] {
        // A refusal of the commands of a read of the trip records, or of the return to the live
        // values, is told once per request of the mode.
        if (SelectedMode != m_requestedMode)
            m_change.refusalTold = false;
        m_requestedMode = SelectedMode;
        m_requestedPage = SelectedPage;
        if (SelectedPage >= 0 && SelectedPage <= 4)
            mPageCommand = static_cast<uint8_t>(CmdPageBase + SelectedPage);
        debug(QStringLiteral("SendPageCommand mPageCommand=&H") + datalayer::hexUpper(mPageCommand));
        if (m_requestedMode != m_reportedMode || m_requestedPage != m_reportedPage) {
            InitRecvData();
            // A request repeated while its change is under way keeps the change's bound.
            beginChange();
        } else if (m_change.pending) {
            // Asked for what the unit reports: no change is awaited any more.
            m_change = ModeChange{.refusalTold = m_change.refusalTold};
            m_lastTakenTick = Clock::instance().tickCount();
            m_cyclesUntaken = 0;
            m_cyclesInDoubt = 0;
        }
    });
}

void CDataLayer::mSchnittstelle_KommandoErteilt(bool boolSuccess)
{
    guarded("mSchnittstelle_KommandoErteilt", [&] {
        if (!boolSuccess)
            return;
        if (m_tripPending && m_link->protocol().pendingCommand() != CmdTrip) {
            // The trip was the command taken; a mode or page command it replaced before that
            // went out never went out.
            m_tripPending = false;
            m_switchAwaited = false;
            return;
        }
        if (m_switchAwaited) {
            m_switchAwaited = false;
            m_switchCycle = true;
        }
        if (m_reportedPage == m_requestedPage) {
            debug(QStringLiteral("mSchnittstelle_KommandoErteilt"));
        } else {
            m_reportedPage = m_requestedPage;
            sendSwitchCommand(mPageCommand);
            debug(QStringLiteral("mSchnittstelle_KommandoErteilt->SendeKommando mPageCommand=&H") + datalayer::hexUpper(mPageCommand));
        }
    });
}

void CDataLayer::sendSwitchCommand(uint8_t command, bool reported)
{
    // A trip the user asked for goes out first: the link keeps one command, and a mode or page
    // command queued before the trip went out would take its place. The change's command goes
    // out with the next cycle that reports the other mode or page after the trip.
    if (m_tripPending)
        return;
    // The unit reports another mode or page than the one asked for: a change is under way.
    beginChange();
    if (!m_switchAwaited && (reported || m_change.attempts == 0)) {
        m_change.attempts = command == m_change.command ? m_change.attempts + 1 : 1;
        m_change.command = command;
    }
    m_link->SendeKommando(command);
    m_switchAwaited = true;
}

void CDataLayer::mSchnittstelle_DatenUebergeben(bool boolSuccess)
{
    guarded("mSchnittstelle_DatenUebergeben", [&] {
        if (!boolSuccess)
            emit Message(GetText(kTransferFailed));
        debug(QStringLiteral("mSchnittstelle_DatenUebergeben"));
    });
}

void CDataLayer::mSchnittstelle_OnCommState2(ComState NewCommState)
{
    guarded("mSchnittstelle_OnCommState2", [&] {
        m_portState = NewCommState;
        // The port opened again while a unit was identified: the link restarted (after the unit's
        // silence or a fault on the line), and the unit that answers now may be another, behind
        // the same port, that leaves its identification out of its first cycles. Nothing is taken
        // until it has been identified again; what was shown stays, as the last known.
        if (NewCommState == comPortOpen) {
            unitMayHaveChanged();
            tellIdentity();
        }
    });
}

void CDataLayer::SendCommandNew(CommandNew NewCommand)
{
    guarded("SendCommandNew", [&] {
        if (m_DemoMode) {
            if (NewCommand == SetToTrip)
                emit OnTripCommandDemo();
            return;
        }
        const int type = m_DeviceData.iGeraetetyp;
        const bool withPages = type == 0 || type == 1 || type == 2 || type == 5;
        const bool frame34 = m_DeviceData.Baugroesse == 3 || m_DeviceData.Baugroesse == 4;
        const ParameterType hw = m_AktDaten.HW;
        switch (NewCommand) {
        case SetSwitchValues:
        case SetMinValues: {
            const bool min = NewCommand == SetMinValues;
            auto pick = [min](uint8_t v) { return min ? uint8_t(0) : v; };
            if (withPages) {
                setSendedaten(3, 1, pick(hw.Ir));
                setSendedaten(3, 2, pick(hw.Ii));
                if (type != 0)
                    setSendedaten(3, 3, pick(hw.Tr));
                setSendedaten(3, 4, pick(hw.Isd));
                setSendedaten(4, 1, pick(hw.Tsd));
                if (frame34)
                    setSendedaten(4, 4, static_cast<uint8_t>(hw.ParamByte & (min ? 1 : 3)));
                setSendedaten(7, 4, static_cast<uint8_t>(ParamsChangedWithSW));
            }
            if (m_DeviceData.bMitIdnModul) {
                setSendedaten(4, 2, pick(hw.Idn));
                setSendedaten(4, 3, pick(hw.Tvdn));
            }
            m_link->AktualisiereSendedaten(m_Sendedaten);
            break;
        }
        case SetToTrip:
            m_tripPending = true;
            m_link->SendeKommando(CmdTrip);
            debug(QStringLiteral("SendeKommando SetToTrip"));
            break;
        }
    });
}

void CDataLayer::SetSendedaten(int16_t Secs)
{
    guarded("SetSendedaten", [&] { writeClock(Secs, Clock::instance().now()); });
}

// Pages 5 and 6 from one reading of the clock, so a minute or hour boundary between reads cannot
// put a wrong time into the pages.
void CDataLayer::writeClock(int16_t secs, const QDateTime& now)
{
    setSendedaten(5, 3, vb::CByte(secs));
    setSendedaten(5, 4, static_cast<uint8_t>(now.time().minute()));
    setSendedaten(6, 1, static_cast<uint8_t>(now.time().hour()));
    setSendedaten(6, 2, static_cast<uint8_t>(now.date().day()));
    setSendedaten(6, 3, static_cast<uint8_t>(now.date().month()));
    setSendedaten(6, 4, static_cast<uint8_t>(now.date().year() % 100));
}

void CDataLayer::AktualisiereSendedaten()
{
    guarded("AktualisiereSendedaten", [&] {
        if (!m_DemoMode && CommunicationRunning())
            m_link->AktualisiereSendedaten(m_Sendedaten);
    });
}

void CDataLayer::SendParamUpdate()
{
    guarded("SendParamUpdate", [&] {
        for (int p = 0; p <= 2; ++p)
            SetSendedatenblockNull(p, 1, 4);
        writeSettings(m_NewParam, m_Sendedaten[3], m_Sendedaten[4]);
        SetSendedatenblockNull(5, 1, 2);
        const QDateTime now = Clock::instance().now();
        writeClock(static_cast<int16_t>(now.time().second()), now);
        const uint32_t serial = static_cast<uint32_t>(m_DeviceData.Seriennummer);
        setSendedaten(7, 1, static_cast<uint8_t>((serial >> 16) & 0xFF));
        setSendedaten(7, 2, static_cast<uint8_t>((serial >> 8) & 0xFF));
        setSendedaten(7, 3, static_cast<uint8_t>(serial & 0xFF));
        setSendedaten(7, 4, static_cast<uint8_t>(ParamsChangedWithSW));
        AktualisiereSendedaten();
        debug(QStringLiteral("Ir=%1,Ii=%2,Isd=%3,Tr=%4Tsd=%5Idn=%6")
                  .arg(m_NewParam.Ir).arg(m_NewParam.Ii).arg(m_NewParam.Isd)
                  .arg(m_NewParam.Tr).arg(m_NewParam.Tsd).arg(m_NewParam.Idn));
        m_NewParam = ParameterType{};
    });
}

void CDataLayer::IsBlockChanged(bool& bResult, BlockFlags& arrBlock_Changed)
{
    guarded("IsBlockChanged", [&] {
        if (m_DemoMode) {
            // The blocks the simulation changed since the last call stand beside those of the
            // demo breaker's last report.
            const BlockFlags marked = m_demo.takeMarkedBlocks();
            for (int i = 0; i < kBlockCount; ++i)
                m_bBlock_Changed[i] = m_bBlock_Changed[i] || marked[i];
        }
        arrBlock_Changed = m_bBlock_Changed;
        bResult = m_anyBlockChanged;
        if (m_DemoMode)
            m_bBlock_Changed.fill(false);
        debug(QStringLiteral("BlockIsChanged=") + vbBoolText(bResult));
    });
}

// ---------------------------------------------------------------------------------------------
// Records

void CDataLayer::setSollParam(const ParameterType& v)
{
    m_SollParam = v;
    m_filledLists.targets = true;
    SetParamVals(m_SollParam, m_SollParamVal);
}

void CDataLayer::setDiagnose(const DiagnoseType& v)
{
    m_Diagnose = v;
    m_demo.markNewDiagnoses();
}

void CDataLayer::InitRecords(bool bAll)
{
    guarded("InitDevData", [&] {
        DeviceDataType fresh;
        fresh.strBaugruppe = m_cachedTexts[4];
        fresh.strGeraet = m_cachedTexts[4];
        fresh.RelativStrom = m_DeviceData.RelativStrom;
        m_DeviceData = fresh;
        m_identificationData = false;
        m_reported.reset(false);
        m_pace.forget();
    });
    guarded("InitAktDaten", [&] {
        LS_DataType fresh;
        fresh.UEff12 = m_AktDaten.UEff12;
        fresh.UEff23 = m_AktDaten.UEff23;
        fresh.UEff13 = m_AktDaten.UEff13;
        fresh.UEff1N = m_AktDaten.UEff1N;
        fresh.UEff2N = m_AktDaten.UEff2N;
        fresh.UEff3N = m_AktDaten.UEff3N;
        m_AktDaten = fresh;
        m_AktDatenVal = LS_DataValType{};
    });
    guarded("InitParam", [&] {
        m_AktParam = ParameterType{};
        m_demo.setDemoAktParam(ParameterType{});
        m_AktParamVal = ParameterValType{};
        m_filledLists.switches = false;
        m_filledLists.reported = false;
        if (bAll) {
            m_NewParam = ParameterType{};
            m_SollParam = ParameterType{};
            m_filledLists.targets = false;
        }
    });
    guarded("InitDiagnose", [&] {
        const uint8_t cycles = m_Diagnose.Schaltspiele;
        m_Diagnose = DiagnoseType{};
        m_Diagnose.Schaltspiele = cycles;
    });
    m_lVariantNumber = 0;
}

void CDataLayer::setDebugmessage(bool v)
{
    m_Debugmessage = v;
    m_link->setDebugmessage(v);
}

void CDataLayer::setiLanguage(int16_t v)
{
    if (v == m_iLanguage)
        return;
    m_iLanguage = v;
    m_link->setiLanguage(v);
    for (int n = 1; n <= 3; ++n)
        m_cachedTexts[n] = GetText(n);
    for (int i = 0; i < 5; ++i)
        m_phaseTexts[i] = QString::number(i);
    for (int i = 0; i < 4; ++i)
        m_modelTexts[i] = QString::number(i + 1);
    m_cachedTexts[4] = GetText(4);
}

void CDataLayer::setobKyrResText(ITextLookup* v)
{
    m_obKyrResText = v;
    m_link->setobKyrResText(v);
}

void CDataLayer::SetDevData()
{
    // Each step reports its own failure and the next one still runs.
    guarded("SetDevData", [&] { m_DeviceData.bNullstrom = m_DeviceData.strNullstrom != QStringLiteral("-"); });
    guarded("SetDevData", [&] {
        if (!m_obKyrInfo)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        m_DeviceData.Baugroesse = vb::CInt(vb::Val(m_obKyrInfo->GetDevParam(m_DeviceData.strBaugruppe, QStringLiteral("Baugroesse"))));
    });
    guarded("SetDevData", [&] {
        const int frame = m_DeviceData.Baugroesse;
        int16_t& code = m_DeviceData.iWandlertyp;
        switch (m_DeviceData.Iu) {
        case 63: code = BG2_63A; break;
        case 100: code = BG2_100A; break;
        case 160: code = BG2_160A; break;
        case 250: code = frame == 2 ? int16_t(BG2_250A) : frame == 3 ? int16_t(BG3_250A) : int16_t(Wandlertype_undef); break;
        case 400: code = BG3_400A; break;
        case 630: code = frame == 3 ? int16_t(BG3_630A) : frame == 4 ? int16_t(BG4_630A) : int16_t(Wandlertype_undef); break;
        case 800: code = BG4_800A; break;
        case 1000: code = BG4_1000A; break;
        case 1250: code = BG4_1250A; break;
        case 1600: code = BG4_1600A; break;
        default: break;
        }
    });
    guarded("SetDevData", [&] { m_DeviceData.iGeraetetyp = vb::CInt(vb::CDbl(m_DeviceData.strGeraetetyp)); });
}

bool CDataLayer::ValidVersion(uint8_t b)
{
    bool ok = false;
    guarded("ValidVersion", [&] {
        if (!m_obKyrInfo)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        const QString f = FWByteToString(b);
        ok = m_obKyrInfo->CheckParamFWVersion(m_DeviceData.strBaugruppe, f);
        if (ok)
            m_obKyrInfo->SetTUVersion(f);
    });
    return ok;
}

QString CDataLayer::FWByteToString(uint8_t b)
{
    return firmwareText(b);
}

uint8_t CDataLayer::FWStringToByte(const QString& strFW)
{
    uint8_t result = 0;
    guarded("FWStringToByte", [&] {
        if (strFW.isEmpty())
            return;
        const QStringList parts = strFW.split(QLatin1Char('.'));
        if (parts.size() != 3)
            throw vb::VbError::standard(vb::ErrTypeMismatch);
        int n[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            n[i] = parts[i].trimmed().toInt(&ok);
            if (!ok)
                throw vb::VbError::standard(vb::ErrTypeMismatch);
        }
        if (n[0] < 0 || n[0] > 3 || n[1] < 0 || n[1] > 7 || n[2] < 0 || n[2] > 7)
            throw vb::VbError::standard(vb::ErrOverflow);
        result = static_cast<uint8_t>(n[0] * 64 + n[1] * 8 + n[2]);
    });
    return result;
}

uint8_t CDataLayer::Get_ParamByte(bool bI2T, bool bAsym)
{
    return static_cast<uint8_t>((bI2T ? 1 : 0) | (bAsym ? 2 : 0));
}

bool CDataLayer::Get_I2T(uint8_t ParamByte)
{
    return (ParamByte & 1) != 0;
}

bool CDataLayer::Get_Asym(uint8_t ParamByte)
{
    return (ParamByte & 2) != 0;
}

// ---------------------------------------------------------------------------------------------
// Demo records

void CDataLayer::setDemoMode(bool v)
{
    if (!v) {
        if (m_demo.fileComments() && m_Comments == *m_demo.fileComments())
            m_Comments = CommentType{};
        m_demo.setFileComments(std::nullopt);
    }
    m_DemoMode = v;
}

void CDataLayer::setDemoComments(const CommentType& v)
{
    m_Comments = v;
    m_demo.setFileComments(v);
}

// ---------------------------------------------------------------------------------------------
// Project load

void CDataLayer::LoadData()
{
    guarded("LoadData", [&] {
        // Cycles the link delivers while the loaded records are converted (from a nested event
        // loop of a box or a handler of OnLoadData) are dropped; when NewData's evaluation is
        // what called us, its flag stays set after the load.
        QScopedValueRollback<bool> loading(mDatenAuswertung, true);
        SetDevData();
        // A position is worked out from its value; a file's position whose value is outside its
        // type's list is kept as the file holds it.
        const LoadedPositions held = std::exchange(m_loadedPositions, std::nullopt).value_or(LoadedPositions{});
        const auto keep = [](ParameterType& record, const LoadedPositions::Positions& positions) {
            for (Setting s : kAllSettings)
                if (const std::optional<uint8_t>& p = positions[size_t(settingIndex(s))])
                    settingPosition(record, s) = *p;
        };
        SetParams(m_AktParam, m_AktParamVal);
        keep(m_AktParam, held.reported);
        SetParams(m_SollParam, m_SollParamVal);
        keep(m_SollParam, held.targets);
        // The reported settings of a loaded file are taken as reported, each position checked
        // against its type's list; one the file held outside its list stays outside it. A file
        // whose reported block holds no value has no reported settings, whatever was loaded or
        // connected before.
        QStringList outsideInFile;
        if (m_loadedOutside) {
            for (Setting s : kAllSettings) {
                const QString& text = (*m_loadedOutside)[size_t(settingIndex(s))];
                if (text.isEmpty())
                    continue;
                outsideInFile << settingName(s) + QStringLiteral(": ") + text;
            }
            m_loadedOutside.reset();
            if (m_filledLists.reported) {
                // The file names the type: its lists are checked as an identified device's are.
                QScopedValueRollback<bool> identified(m_identificationData, true);
                checkReportedSettings(false);
            } else {
                m_reported.settingsCleared();
            }
        }
        SetAktDaten();
        keep(m_AktDaten.HW, held.switches);
        for (int16_t i = 0; i <= 9; ++i) {
            if (!m_Diagnose.Nr[i].DatenVorhanden)
                continue;
            SetDiagnose(i);
            keep(m_Diagnose.Nr[i].Params, held.diagnosis[size_t(i)]);
        }
        m_bBlock_Changed.fill(true);
        m_anyBlockChanged = true;
        m_reportedMode = Datamode;
        emit OnLoadData();
        // Told after the pages show the file: each file that holds such positions, with the
        // positions as the file writes them.
        if (!outsideInFile.isEmpty()) {
            qCWarning(lcBreakerData) << "file settings outside their lists:" << outsideInFile;
            emit Message(GetText(10652) + kCrLf + outsideInFile.join(QStringLiteral(", ")) + kCrLf
                         + GetText(37) + QLatin1Char(' ') + m_DeviceData.strBaugruppe);
        }
    });
}
