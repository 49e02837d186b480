#include "breaker_link/clslscom.h"

#include "interfaces/textlookup.h"
#include "platform/messageservice.h"
#include "platform/serialport.h"
#include "platform/vb.h"

#include <QApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace {

const QString kTextObject = QStringLiteral("Tessik");
const QString kPortSettings = QStringLiteral("19200,E,8,1");
constexpr int kPortErrorTitle = 1;
constexpr int kConfigurationError = 2;
constexpr int kUnknownEvent = 3;
constexpr int kOpenFailure1 = 4;
constexpr int kOpenFailure2 = 5;
constexpr int kCommandDropped = 6;

// Sets a flag for the lifetime of a step and restores what it was before.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

class DepthScope {
public:
    explicit DepthScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& m_depth;
};

} // namespace

clsLSCom::clsLSCom(QObject* parent)
    : QObject(parent), m_protocol(*this), m_Comm(std::make_unique<SerialPort>()), m_TimeoutTimer(std::make_unique<QTimer>())
{
    traceCall("clsLSCom() -> Class_Initialize()  -> Aufruf");
    m_TimeoutTimer->setSingleShot(true);
    connect(m_TimeoutTimer.get(), &QTimer::timeout, this, &clsLSCom::watchdogExpired);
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
        } catch (...) {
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
    try {
        if (bNewValue) {
            if (m_Comm->PortOpen())
                return;
            m_stopRequested = false;
            {
                FlagScope busy(m_bBeschaeftigt);
                InitVerbindung(200);
            }
            m_protocol.clearParameterPages();
            return;
        }
        FlagScope closing(m_bSchliessen);
        // A stop asked for from inside a step of this link (an event handler of the owner, or a
        // box the owner shows there) cannot wait for that step: it lies below us on the stack.
        // The port is closed now and the step ends without touching the port again.
        m_stopRequested = true;
        ++m_stops;
        stopNow();
        emit OnCommState2(comPortClose);
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(QStringLiteral("CommState"), e.number(), e.description());
    } catch (const std::exception& e) {
        MessageService::instance().showError(QStringLiteral("CommState"), 0, QString::fromLocal8Bit(e.what()));
    }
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
    QByteArray out;
    QByteArray* previous = m_capture;
    m_capture = &out;
    {
        FlagScope busy(m_bBeschaeftigt);
        DepthScope inStep(m_stepDepth);
        evaluate(bytes);  // catches everything a byte can throw
    }
    m_capture = previous;
    if (previous)
        previous->append(out);
    return out;
}

bool clsLSCom::watchdogActive() const
{
    return m_TimeoutTimer->isActive();
}

int clsLSCom::watchdogInterval() const
{
    return m_TimeoutTimer->interval();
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
    } catch (const std::exception&) {
        error = SerialPort::comPortOpenError;
    }
    if (error == 0) {
        emit OnCommState2(comPortOpen);
        return;
    }
    if (error == SerialPort::comPortAlreadyOpen || error == 8013) {
        const QString message = QStringLiteral("Com%1: %2\r\n%3").arg(m_PortNr).arg(text(kOpenFailure1), text(kOpenFailure2));
        reportLater(message, QStringLiteral("Kyr-Uvo-Soft"), vb::vbCritical | vb::vbOKOnly);
    }
    emit OnCommState2(comPortError);
}

void clsLSCom::SchnittstelleSchliessen()
{
    traceCall("clsLSCom() -> SchnittstelleSchliessen()  -> Aufruf");
    try {
        if (m_Comm->PortOpen())
            m_Comm->setPortOpen(false);
    } catch (...) {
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
    traceCall("clsLSCom() -> InitialisiereEmpfangsBuffer()  -> Aufruf");
    m_protocol.clearReceiveBuffers();
    if (!m_bSchliessen && !m_stopRequested)
        SchnittstelleOeffnen();

    // Nothing is lost silently: the owner hears of a command or refused update that went.
    if (dropped.command) {
        const QString hex = QString::number(dropped.commandByte, 16).toUpper();
        if (traceWanted())
            trace(QStringLiteral("clsLSCom() -> Kommando verworfen &H%1").arg(hex));
        emit KommandoVerworfen(dropped.commandByte, text(kCommandDropped) + QStringLiteral(" &H") + hex);
    }
    // A settings update the trip unit never confirmed is a failed update, whether it was refused
    // or the link had to start again while it waited.
    if (dropped.updateRefused || dropped.settingsLost)
        emit DatenUebergeben(false);
}

void clsLSCom::ByteEmpfangen()
{
    traceCall("clsLSCom() -> ByteEmpfangen() -> Aufruf");
    Stop_Timer();
    evaluate(m_Comm->Input());
}

void clsLSCom::evaluate(const QByteArray& bytes)
{
    const quint64 stops = m_stops;
    for (char c : bytes) {
        if (m_stops != stops)
            break;
        try {
            m_protocol.feed(static_cast<quint8>(c));
        } catch (const vb::VbError& e) {
            reportLater(vb::errorText(e.number(), e.description()), QStringLiteral("ByteEmpfangen"), vb::vbOKOnly);
        } catch (const std::exception& e) {
            reportLater(vb::errorText(0, QString::fromLocal8Bit(e.what())), QStringLiteral("ByteEmpfangen"), vb::vbOKOnly);
        }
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
        discarded = !m_Comm->Input().isEmpty();
    }
    if (discarded && isSignalConnected(QMetaMethod::fromSignal(&clsLSCom::Trace)))
        emit Trace(QStringLiteral("clsLSCom() -> ExitAlarm"));
}

void clsLSCom::m_Comm_OnComm()
{
    const int event = m_Comm->CommEvent();
    bool stopLink = false;
    {
        FlagScope busy(m_bBeschaeftigt);
        DepthScope inStep(m_stepDepth);
        traceCall("clsLSCom() -> m_Comm_OnComm(True) -> Aufruf");
        QString errorMessage;
        try {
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
        } catch (const vb::VbError& e) {
            reportLater(vb::errorText(e.number(), e.description()), QStringLiteral("m_Comm_OnComm"), vb::vbOKOnly);
            stopLink = true;
        } catch (const std::exception& e) {
            reportLater(vb::errorText(0, QString::fromLocal8Bit(e.what())), QStringLiteral("m_Comm_OnComm"), vb::vbOKOnly);
            stopLink = true;
        }
        if (!errorMessage.isEmpty()) {
            QApplication::beep();
            reportLater(errorMessage, text(kPortErrorTitle), vb::vbOKCancel);
        }
        if (traceWanted())
            trace(QStringLiteral("clsLSCom() -> m_Comm_OnComm() CommEvent: %1").arg(event));
    }
    if (stopLink)
        setCommState(false);
}

// ---------------------------------------------------------------------------------------------
// Watchdog

void clsLSCom::restartWatchdog(int ms)
{
    traceCall("clsLSCom() -> Restart_Timer(NewTimeout As Integer)  -> Aufruf");
    if (!m_Comm->PortOpen())
        return;
    m_TimeoutTimer->start(ms);
}

void clsLSCom::Stop_Timer()
{
    traceCall("clsLSCom() -> Stop_Timer()  -> Aufruf");
    m_TimeoutTimer->stop();
}

void clsLSCom::watchdogExpired()
{
    traceCall("clsLSCom() -> m_TimeoutTimer_Timer()  -> Aufruf");
    FlagScope busy(m_bBeschaeftigt);
    DepthScope inStep(m_stepDepth);
    InitVerbindung(500);
}

// ---------------------------------------------------------------------------------------------
// Protocol host

void clsLSCom::sendByte(quint8 byte)
{
    traceCall("clsLSCom() -> SendByte(Zeichen() As Byte) -> Aufruf");
    if (m_capture)
        m_capture->append(static_cast<char>(byte));
    if (m_Comm->PortOpen()) {
        try {
            m_Comm->Output(QByteArray(1, static_cast<char>(byte)));
        } catch (...) {
            // A lost port is reported by its own event.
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

void clsLSCom::reportLater(const QString& message, const QString& title, int style)
{
    // Outside a step (a start asked for by the owner) the box is shown at once. Inside one the
    // trip unit waits for its answer, so the box waits until the step has ended.
    if (m_stepDepth == 0) {
        MessageService::instance().MsgBox(message, style, title);
        return;
    }
    QTimer::singleShot(0, this, [message, title, style] { MessageService::instance().MsgBox(message, style, title); });
}
