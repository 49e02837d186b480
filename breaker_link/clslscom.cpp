#include "breaker_link/clslscom.h"

#include "breaker_link/breaker_linklog.h"
#include "interfaces/textlookup.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/serialport.h"
#include "platform/vb.h"

#include <QMetaMethod>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

const QString kTextObject = QStringLiteral("Tessik");
const QString kPortSettings = QStringLiteral("19200,E,8,1");
constexpr int kPortErrorTitle = 1;
constexpr int kConfigurationError = 2;
constexpr int kUnknownEvent = 3;
constexpr int kOpenFailure1 = 4;
constexpr int kOpenFailure2 = 5;

// What a caught exception says, for the log.
QString describe(const std::exception& e)
{
    return vb::errorText(e);
}

} // namespace

clsLSCom::clsLSCom(QObject* parent)
    : QObject(parent), m_protocol(*this), m_Comm(std::make_unique<SerialPort>()), m_TimeoutTimer(std::make_unique<QTimer>())
{
    traceCall("clsLSCom() -> Class_Initialize()  -> Aufruf");
    m_TimeoutTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early, and a trip unit answering late but in time would
    // be dropped.
    m_TimeoutTimer->setTimerType(Qt::PreciseTimer);
    connect(m_TimeoutTimer.get(), &QTimer::timeout, this, &clsLSCom::watchdogSliceEnded);
    connect(m_Comm.get(), &SerialPort::OnComm, this, &clsLSCom::m_Comm_OnComm);
    InitializeCommPort();
}

clsLSCom::~clsLSCom()
{
    traceCall("clsLSCom() -> Class_Terminate()  -> Aufruf");
    m_TimeoutTimer->stop();
    if (m_Comm->PortOpen()) {
        try {
            m_Comm->setPortOpen(false);
        } catch (const std::exception& e) {
            qCWarning(lcBreakerLink) << "closing the port at destruction failed:" << describe(e);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Members

void clsLSCom::InitialisiereSendeBuffer()
{
    traceCall("clsLSCom() -> InitialisiereSendeBuffer()  -> Aufruf");
    m_protocol.initSendBuffers();
}

qint16 clsLSCom::PortNr()
{
    traceCall("clsLSCom() -> Get PortNr() -> Aufruf");
    return m_PortNr;
}

void clsLSCom::setPortNr(qint16 newPortNr)
{
    traceCall("clsLSCom() -> Let PortNr() -> Aufruf");
    m_PortNr = newPortNr;
}

void clsLSCom::setDevicePath(const QString& path)
{
    m_devicePath = path;
}

bool clsLSCom::CommState()
{
    traceCall("clsLSCom() -> Get CommState() -> Aufruf");
    return m_Comm->PortOpen() && m_protocol.state() != LSBlockProtocol::WaitConnect;
}

void clsLSCom::setCommState(bool bNewValue)
{
    if (traceWanted())
        trace(QStringLiteral("clsLSCom() -> Let CommState(%1) -> Aufruf").arg(bNewValue ? "True" : "False"));
    // The port's own errors are caught where the port is called (open, close, write); what the
    // owner's handlers throw is theirs to catch.
    if (bNewValue) {
        if (m_Comm->PortOpen())
            return;
        m_stopRequested = false;
        m_startingLink = true;
        const auto started = qScopeGuard([this] { m_startingLink = false; });
        InitVerbindung(200);
        m_protocol.clearParameterPages();
        return;
    }
    // A stop asked for from inside a step of this link (an event handler of the owner) cannot
    // wait for that step: it lies below us on the stack. The port is closed now and the step
    // ends without touching the port again.
    m_stopRequested = true;
    ++m_stops;
    stopNow();
    emit OnCommState2(comPortClose);
}

void clsLSCom::stopNow()
{
    Stop_Timer();
    SchnittstelleSchliessen();
}

void clsLSCom::AktualisiereSendedaten(LSPageMatrix& Sendblock)
{
    traceCall("clsLSCom() -> AktualisiereSendedaten(Sendblock() -> Aufruf");
    m_protocol.handOver(Sendblock);
    if (traceWanted()) {
        trace(QStringLiteral("DataFromUser"));
        for (const auto& row : m_protocol.newSendPages())
            trace(LSBlockProtocol::rowText(row));
    }
    if (traceEmpfangWanted()) {
        for (const auto& row : m_protocol.newSendPages())
            emit TraceEmpfang(LSBlockProtocol::pageLineText(row));
    }
}

void clsLSCom::SendeKommando(quint8 Command)
{
    traceCall("clsLSCom() -> SendeKommando(Command As Byte) -> Aufruf");
    m_protocol.queueCommand(Command);
}

void clsLSCom::setDebugmessage(bool value)
{
    m_Debugmessage = value;
}

QByteArray clsLSCom::processInput(const QByteArray& bytes)
{
    const MessageService::StepScope step;
    QByteArray out;
    evaluate(bytes, &out);
    return out;
}

bool clsLSCom::watchdogActive() const
{
    return m_TimeoutTimer->isActive();
}

int clsLSCom::watchdogInterval() const
{
    return m_watchdogLimit;
}

bool clsLSCom::portOpen() const
{
    return m_Comm->PortOpen();
}

// ---------------------------------------------------------------------------------------------
// Port

void clsLSCom::InitializeCommPort()
{
    traceCall("clsLSCom() -> InitializeCommPort() -> Aufruf");
    // Binary input, no handshaking, a notification per received byte, a read takes everything.
    m_Comm->setSettings(kPortSettings);
    m_Comm->setRThreshold(1);
}

void clsLSCom::SchnittstelleOeffnen()
{
    traceCall("clsLSCom() -> SchnittstelleOeffnen()  -> Aufruf");
    if (m_Comm->PortOpen())
        SchnittstelleSchliessen();
    int error = 0;
    try {
        m_Comm->setCommPort(m_PortNr);
        m_Comm->setDevicePath(m_devicePath);
        m_Comm->setPortOpen(true);
    } catch (const vb::VbError& e) {
        error = e.number();
        qCWarning(lcBreakerLink) << "opening port" << m_PortNr << "failed:" << describe(e);
    } catch (const std::exception& e) {
        error = SerialPort::comPortOpenError;
        qCWarning(lcBreakerLink) << "opening port" << m_PortNr << "failed:" << describe(e);
    }
    if (error == 0) {
        emit OnCommState2(comPortOpen);
        return;
    }
    // The user learns why: the port names its device and the system's reason (not present, busy,
    // no permission), so a missing adapter is not taken for a cable fault later.
    const bool busy = error == SerialPort::comPortAlreadyOpen || error == 8013;
    QString message;
    if (m_startingLink || busy)
        message = m_Comm->openFailureMessage([this](int number) { return text(number); });
    if (message.isEmpty() && busy)
        message = QStringLiteral("Com%1: %2\r\n%3").arg(m_PortNr).arg(text(kOpenFailure1), text(kOpenFailure2));
    if (!message.isEmpty())
        MessageService::instance().MsgBox(message, vb::vbCritical | vb::vbOKOnly, QStringLiteral("Kyr-Uvo-Soft"));
    emit OnCommState2(comPortError);
}

void clsLSCom::SchnittstelleSchliessen()
{
    traceCall("clsLSCom() -> SchnittstelleSchliessen()  -> Aufruf");
    try {
        if (m_Comm->PortOpen())
            m_Comm->setPortOpen(false);
    } catch (const std::exception& e) {
        // The descriptor is released whatever the driver said; the link goes on closed.
        qCWarning(lcBreakerLink) << "closing the port failed:" << describe(e);
    }
    Stop_Timer();
}

void clsLSCom::InitVerbindung(int pause)
{
    if (traceWanted())
        trace(QStringLiteral("clsLSCom() -> InitVerbindung(%1) -> Aufruf").arg(pause));
    Stop_Timer();
    SchnittstelleSchliessen();
    const LSBlockProtocol::Dropped dropped = m_protocol.resetLink();
    // A cycle the restart cuts short never ended: nothing of it goes up.
    traceCall("clsLSCom() -> InitialisiereEmpfangsBuffer()  -> Aufruf");
    m_protocol.clearReceiveBuffers();
    if (!m_stopRequested)
        SchnittstelleOeffnen();

    const QString hex = QString::number(dropped.commandByte, 16).toUpper();
    // A new link starts afresh: a command or update the link before it left pending belongs to
    // that ended link (and, after an unplug, possibly to another trip unit). Telling of it now
    // would report a failure on a link that works.
    if (m_startingLink) {
        if (dropped.command)
            qCInfo(lcBreakerLink) << "command &H" + hex << "of the ended link dropped at the start of a new link";
        if (dropped.settingsLost || dropped.updateRefused)
            qCInfo(lcBreakerLink) << "settings update of the ended link dropped at the start of a new link";
        return;
    }
    // Nothing of a running link is lost silently: the owner hears of a command or refused update
    // that went, and whether the trip unit refused the command or the line was lost before it
    // confirmed it.
    if (dropped.command) {
        if (traceWanted())
            trace(QStringLiteral("clsLSCom() -> Kommando verworfen &H%1").arg(hex));
        emit KommandoVerworfen(dropped.commandByte, dropped.commandRefused);
    }
    // A settings update the trip unit never confirmed is a failed update, whether it was refused
    // or the link had to start again while it waited. The regular hand-over of the clock and
    // serial-number pages is no such update: the next one carries them again, a few hundred
    // milliseconds later, and a noisy line would otherwise report every restart to the user.
    if (dropped.settingsLost)
        emit DatenUebergeben(false);
    else if (dropped.updateRefused)
        qCWarning(lcBreakerLink) << "the trip unit refused the end of a page update too often; the next hand-over repeats it";
}

void clsLSCom::ByteEmpfangen()
{
    traceCall("clsLSCom() -> ByteEmpfangen() -> Aufruf");
    Stop_Timer();
    evaluate(m_Comm->Input(), nullptr);
}

void clsLSCom::evaluate(const QByteArray& bytes, QByteArray* answers)
{
    const quint64 stops = m_stops;
    QByteArray sent;
    for (char c : bytes) {
        if (m_stops != stops)
            break;
        m_protocol.feed(static_cast<quint8>(c), answers ? *answers : sent);
    }
}

void clsLSCom::AlarmEmpfangen()
{
    traceCall("clsLSCom() -> AlarmEmpfangen() -> Aufruf");
    m_protocol.abandonBlock();
    bool discarded = true;
    if (m_Comm->PortOpen()) {
        Stop_Timer();
        restartWatchdog(LSBlockProtocol::ParityTimeoutMs);
        // Whatever waits belongs to the broken block.
        discarded = !m_Comm->Input().isEmpty();
    }
    if (discarded && isSignalConnected(QMetaMethod::fromSignal(&clsLSCom::Trace)))
        emit Trace(QStringLiteral("clsLSCom() -> ExitAlarm"));
}

void clsLSCom::m_Comm_OnComm()
{
    const int event = m_Comm->CommEvent();
    const MessageService::StepScope step;
    traceCall("clsLSCom() -> m_Comm_OnComm(True) -> Aufruf");
    QString errorMessage;
    switch (event) {
    case SerialPort::comEvReceive:
        ByteEmpfangen();
        break;
    case SerialPort::comEventRxParity:
        AlarmEmpfangen();
        break;
    case SerialPort::comEventDCB:
        errorMessage = text(kConfigurationError);
        break;
    case SerialPort::comEventPortLost:
        // The device went away and the port is closed: re-initialise once (the re-open
        // reports comPortError while it stays away).
        InitVerbindung(500);
        break;
    case 1: case 3: case 4: case 5: case 6: case 7:
    case 1001: case 1002: case 1003: case 1004: case 1006: case 1007: case 1008: case 1010:
        break;
    default:
        errorMessage = text(kUnknownEvent);
        break;
    }
    if (!errorMessage.isEmpty()) {
        MessageService::instance().beep();
        // Shown once this step has ended.
        MessageService::instance().MsgBox(errorMessage, vb::vbOKCancel, text(kPortErrorTitle));
    }
    if (traceWanted())
        trace(QStringLiteral("clsLSCom() -> m_Comm_OnComm() CommEvent: %1").arg(event));
}

// ---------------------------------------------------------------------------------------------
// Watchdog

void clsLSCom::restartWatchdog(int ms)
{
    traceCall("clsLSCom() -> Restart_Timer(NewTimeout As Integer)  -> Aufruf");
    if (!m_Comm->PortOpen())
        return;
    ++m_watchdogChanges;
    m_watchdogLimit = ms;
    m_watchdogCounted = 0;
    m_silenceTold = false;
    armWatchdogSlice();
}

void clsLSCom::armWatchdogSlice()
{
    // The ticks are whole milliseconds: the limit ends one tick after it is counted, so it never
    // ends before its time. A slice ends where the trip unit's pause in a block is told, too.
    qint64 next = qint64(m_watchdogLimit) + 1 - m_watchdogCounted;
    if (!m_silenceTold && m_watchdogCounted <= LSBlockProtocol::UnitPausedMs)
        next = std::min(next, qint64(LSBlockProtocol::UnitPausedMs) + 1 - m_watchdogCounted);
    m_watchdogSlice = int(qBound<qint64>(1, next, qint64(WatchdogSliceMs)));
    m_watchdogSliceAt = Clock::instance().tickCount();
    m_TimeoutTimer->start(m_watchdogSlice);
}

void clsLSCom::Stop_Timer()
{
    traceCall("clsLSCom() -> Stop_Timer()  -> Aufruf");
    ++m_watchdogChanges;
    m_TimeoutTimer->stop();
}

void clsLSCom::watchdogSliceEnded()
{
    const MessageService::StepScope step;
    // What the port holds is handled before the expiry: a process that was not scheduled for a
    // while wakes with both pending at once, and the trip unit was not silent. Its answer
    // restarts or stops the watchdog.
    const quint64 before = m_watchdogChanges;
    m_Comm->readNow();
    if (m_watchdogChanges != before)
        return;
    m_watchdogCounted +=
        qMin<qint64>(Clock::instance().tickCount() - m_watchdogSliceAt, m_watchdogSlice + WatchdogLateMs);
    if (!m_silenceTold && m_watchdogCounted > LSBlockProtocol::UnitPausedMs) {
        // Nothing came since the last answer, and the port has been read just now.
        m_silenceTold = true;
        m_protocol.unitPausedInBlock();
    }
    if (m_watchdogCounted <= m_watchdogLimit) {
        armWatchdogSlice();
        return;
    }
    watchdogExpired();
}

void clsLSCom::watchdogExpired()
{
    const MessageService::StepScope step;
    traceCall("clsLSCom() -> m_TimeoutTimer_Timer()  -> Aufruf");
    InitVerbindung(500);
}

// ---------------------------------------------------------------------------------------------
// Protocol host

void clsLSCom::sendByte(quint8 byte)
{
    traceCall("clsLSCom() -> SendByte(Zeichen() As Byte) -> Aufruf");
    if (m_Comm->PortOpen()) {
        try {
            m_Comm->Output(QByteArray(1, static_cast<char>(byte)));
        } catch (const std::exception& e) {
            // A lost port is reported by its own event; a byte that did not go out is answered
            // by the watchdog.
            qCWarning(lcBreakerLink) << "writing to the port failed:" << describe(e);
        }
    }
    restartWatchdog(LSBlockProtocol::ReplyTimeoutMs);
}

void clsLSCom::reinitialise(int pause)
{
    InitVerbindung(pause);
}

void clsLSCom::cycleEnd(LSBlockMatrix& databuffer)
{
    emit Datenuebernahme(databuffer);
}

void clsLSCom::blocksRefused(int count)
{
    qCDebug(lcBreakerLink) << count << "blocks of a cycle damaged on the line refused";
    emit BloeckeVerworfen(count);
}

void clsLSCom::commandAcknowledged()
{
    emit KommandoErteilt(true);
}

void clsLSCom::updateAcknowledged()
{
    emit DatenUebergeben(true);
}

bool clsLSCom::traceWanted() const
{
    return m_Debugmessage && isSignalConnected(QMetaMethod::fromSignal(&clsLSCom::Trace));
}

bool clsLSCom::traceSendenWanted() const
{
    return m_Debugmessage && isSignalConnected(QMetaMethod::fromSignal(&clsLSCom::TraceSenden));
}

bool clsLSCom::traceEmpfangWanted() const
{
    return m_Debugmessage && isSignalConnected(QMetaMethod::fromSignal(&clsLSCom::TraceEmpfang));
}

void clsLSCom::trace(const QString& line)
{
    emit Trace(line);
}

void clsLSCom::traceSenden(const QString& line)
{
    emit TraceSenden(line);
}

void clsLSCom::traceCall(const char* line)
{
    if (traceWanted())
        emit Trace(QString::fromLatin1(line));
}

QString clsLSCom::text(int number) const
{
    return lookupText(m_texts, kTextObject, number);
}
