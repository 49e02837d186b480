#include "ixo/comixo.h"

#include "interfaces/textlookup.h"
#include "ixo/ixolog.h"
#include "ixo/ixotexts.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/serialport.h"
#include "platform/vb.h"
#include "platform/vbtimer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <exception>

namespace {

const QString kSettings = QStringLiteral("19200, e, 8, 1");
const QString kUpdateSettings = QStringLiteral("19200, n, 8, 1");
constexpr int kTextPortMissing = 40;
constexpr int kTextPortBusy1 = 36;
constexpr int kTextPortBusy2 = 37;
// The serial link's texts say why a port did not open.
const QString kPortTexts = QStringLiteral("Tessik");

QString describe(const std::exception& e)
{
    return vb::errorText(e);
}

} // namespace

CComIxo::CComIxo(QObject* parent)
    : QObject(parent), m_machine(*this), m_loader(*this), m_Comm(std::make_unique<SerialPort>()), m_rcvTimer(std::make_unique<VbTimer>()),
      m_TimeoutTimer(std::make_unique<VbTimer>())
{
    // A coarse timer may fire up to 5 % early (4.75 s for a 5 s wait), and a device answering
    // late but in time would be given up.
    m_rcvTimer->setTimerType(Qt::PreciseTimer);
    m_TimeoutTimer->setTimerType(Qt::PreciseTimer);
    m_rcvTimer->setEnabled(false);
    m_rcvTimer->setInterval(ReceiveSliceMs);
    m_TimeoutTimer->setEnabled(false);
    m_TimeoutTimer->setInterval(UploadGuardMs);
    connect(m_rcvTimer.get(), &VbTimer::Timer, this, &CComIxo::m_rcvTimer_Timer);
    connect(m_TimeoutTimer.get(), &VbTimer::Timer, this, &CComIxo::m_TimeoutTimer_Timer);
    connect(m_Comm.get(), &SerialPort::OnComm, this, &CComIxo::m_Comm_OnComm);
    m_machine.initReceiveTable();
    m_machine.initSendTable();
}

CComIxo::~CComIxo()
{
    m_terminating = true;
    m_rcvTimer->setEnabled(false);
    m_TimeoutTimer->setEnabled(false);
    try {
        m_Comm->setPortOpen(false);
    } catch (const std::exception& e) {
        qCWarning(lcIxo) << "closing the port at destruction failed:" << describe(e);
    }
}

void CComIxo::trace(const char* t)
{
    if (m_debug)
        emit DebugMessage(QString::fromLatin1(t));
}

QString CComIxo::text(int number)
{
    return lookupText(m_texts, ixo::kTextSection, number);
}

uint8_t CComIxo::SendArray(int i, int j) const
{
    if (i < 0 || i > 15 || j < 0 || j > 4)
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    return m_machine.sendTable()[i][j];
}

void CComIxo::setSendArray(int i, int j, uint8_t bteNewValue)
{
    if (i < 0 || i > 15 || j < 0 || j > 4)
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    m_machine.sendTable()[i][j] = bteNewValue;
}

uint8_t CComIxo::RcvArray(int i, int j) const
{
    if (i < 0 || i > 15 || j < 0 || j > 5)
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    return m_machine.receiveTable()[i][j];
}

bool CComIxo::portOpen() const
{
    return m_Comm->PortOpen();
}

int CComIxo::receiveTimerInterval() const
{
    return m_rcvLimit;
}

bool CComIxo::receiveTimerRunning() const
{
    return m_rcvTimer->isRunning();
}

bool CComIxo::uploadGuardRunning() const
{
    return m_TimeoutTimer->isRunning();
}

int CComIxo::guardInterval() const
{
    return m_TimeoutTimer->Interval();
}

// ---------------------------------------------------------------------------------------------
// Operations

void CComIxo::UploadData()
{
    if (m_debug)
        emit DebugMessage(QStringLiteral("UploadData m_bVerbindung=%1").arg(m_bVerbindung ? "True" : "False"));
    if (m_bVerbindung)
        return;
    const MessageService::StepScope step;
    m_machine.prepareUpload();
    if (!Ixo_Verbindung())
        return;
    m_machine.start();
    ++m_guardChanges;
    m_TimeoutTimer->setInterval(UploadGuardMs);
    m_TimeoutTimer->setEnabled(true);
}

void CComIxo::DownloadData()
{
    trace("DownloadData");
    if (m_bVerbindung)
        return;
    const MessageService::StepScope step;
    m_machine.prepareDownload();
    if (!Ixo_Verbindung())
        return;
    m_machine.start();
    // A device that never takes the rows over, or whose rows keep failing their checks, would
    // keep the exchange going for ever: each byte it answers starts the receive timer again.
    ++m_guardChanges;
    m_TimeoutTimer->setInterval(DownloadGuardMs);
    m_TimeoutTimer->setEnabled(true);
}

void CComIxo::FW_Delete()
{
    trace("FW_Delete");
    const MessageService::StepScope step;
    try {
        m_Comm->setCommPort(m_portNr);
    } catch (const std::exception& e) {
        // The open below reports the port; the number itself is only logged here.
        qCWarning(lcIxo) << "port number" << m_portNr << "refused:" << describe(e);
    }
    emit OnLinkState(TryConnect);
    // The mode is set once the port is open: opening closes a port left open first, and that
    // close ends every operation.
    if (!SchnittstelleOeffnen(kSettings)) {
        emit OnLinkState(Offline);
        return;
    }
    m_machine.startDelete();
    ++m_guardChanges;
    m_TimeoutTimer->setInterval(DeleteGuardMs);
    m_TimeoutTimer->setEnabled(true);
}

void CComIxo::restartDelete()
{
    FW_Delete();
}

// ---------------------------------------------------------------------------------------------
// Firmware update

void CComIxo::setProgress(ixo::FirmwareProgress* progress)
{
    m_progress = progress;
    m_loader.image().setProgress(progress);
}

bool CComIxo::askUpdate()
{
    return ixo::askFirmwareUpdate(m_texts);
}

void CComIxo::FW_Load(const QString& strFileName)
{
    trace("FW_Load");
    if (m_bVerbindung)
        return;
    try {
        m_Comm->setCommPort(m_portNr);
    } catch (const std::exception& e) {
        qCWarning(lcIxo) << "port number" << m_portNr << "refused:" << describe(e);
    }
    emit OnLinkState(TryConnect);
    // Asked before the step: the answer decides whether the port opens at all.
    if (!askUpdate()) {
        emit TextToMonitor(QString());
        emit OnLinkState(Offline);
        return;
    }
    const MessageService::StepScope step;
    if (!SchnittstelleOeffnen(kUpdateSettings)) {
        emit OnLinkState(Offline);
        return;
    }
    m_loader.start(strFileName);
}

void CComIxo::sendText(const QByteArray& t)
{
    if (!m_Comm->PortOpen())
        return;
    try {
        m_Comm->Output(t);
    } catch (const std::exception& e) {
        // Text that did not go out is answered by the receive timer.
        qCWarning(lcIxo) << "writing to the port failed:" << describe(e);
    }
}

void CComIxo::letEventsRun()
{
    // Paints and input only: the port's own events wait until this answer has been handled.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

void CComIxo::fwUpdated(bool skipped)
{
    if (skipped)
        emit OnFWUpdateSkipped();
    else
        emit OnFWUpdated();
}

void CComIxo::hideProgress()
{
    if (m_progress)
        m_progress->finishProgress();
}

// ---------------------------------------------------------------------------------------------
// Port

bool CComIxo::Ixo_Verbindung()
{
    trace("Ixo_Verbindung");
    try {
        if (m_Comm->PortOpen())
            m_Comm->setPortOpen(false);
        m_Comm->setCommPort(m_portNr);
        m_Comm->setInputLen(0);
    } catch (const std::exception& e) {
        qCWarning(lcIxo) << "preparing port" << m_portNr << "failed:" << describe(e);
    }
    const bool opened = SchnittstelleOeffnen(kSettings);
    emit OnLinkState(opened ? TryConnect : Offline);
    return opened;
}

bool CComIxo::SchnittstelleOeffnen(const QString& settings)
{
    trace("SchnittstelleOeffnen");
    if (m_Comm->PortOpen())
        SchnittstelleSchliessen(false);
    try {
        m_Comm->setDevicePath(m_devicePath);
        m_Comm->setSettings(settings);
        m_Comm->setPortOpen(true);
        // The device speaks only when spoken to: what came before this operation (its answer to
        // the last byte of one that ended) answers nothing this one sends.
        m_Comm->InBufferClear();
    } catch (const vb::VbError& e) {
        qCWarning(lcIxo) << "opening port" << m_portNr << "failed:" << describe(e);
        // An open that failed names the device and the system's reason (not present, busy, no
        // permission).
        QString message;
        if (m_Comm->lastOpenFailure() != PortOpenFailure::None)
            message = m_Comm->openFailureMessage([this](int number) { return lookupText(m_texts, kPortTexts, number); });
        else if (e.number() == SerialPort::comInvalidPortNumber)
            message = QStringLiteral("COM%1: %2").arg(m_portNr).arg(text(kTextPortMissing));
        else if (e.number() == SerialPort::comPortAlreadyOpen || e.number() == 8013)
            message = QStringLiteral("COM%1: %2\r\n%3").arg(m_portNr).arg(text(kTextPortBusy1), text(kTextPortBusy2));
        else
            message = QStringLiteral("%1 %2").arg(e.number()).arg(e.description());
        MessageService::instance().MsgBox(message, vb::vbCritical | vb::vbOKOnly, ixo::kBoxTitle);
        return false;
    }
    m_bVerbindung = true;
    return true;
}

void CComIxo::SchnittstelleSchliessen(bool comError)
{
    trace("SchnittstelleSchliessen");
    // A port that went away by itself still ends its operation with a state.
    const bool report = m_Comm->PortOpen() || m_bVerbindung;
    ++m_rcvTimerChanges;
    m_rcvTimer->setEnabled(false);
    try {
        m_Comm->setPortOpen(false);
    } catch (const std::exception& e) {
        qCWarning(lcIxo) << "closing the port failed:" << describe(e);
    }
    ++m_guardChanges;
    m_TimeoutTimer->setEnabled(false);
    m_bVerbindung = false;
    m_machine.closed();
    m_loader.closed();
    if (report)
        emit OnLinkState(comError ? ComError : Offline);
}

void CComIxo::closePort(bool comError)
{
    SchnittstelleSchliessen(comError);
}

void CComIxo::sendByte(uint8_t byte)
{
    if (!m_Comm->PortOpen())
        return;
    try {
        m_Comm->Output(QByteArray(1, char(byte)));
    } catch (const std::exception& e) {
        // A byte that did not go out is answered by the receive timer.
        qCWarning(lcIxo) << "writing to the port failed:" << describe(e);
    }
}

void CComIxo::drainOutput()
{
    // The driver tells how many bytes still wait; at 19200 baud one takes about 0.6 ms. Sleep for
    // the time the waiting bytes need rather than polling, and never longer than the limit.
    const QDeadlineTimer deadline(DrainLimitMs);
    for (;;) {
        const int waiting = m_Comm->PortOpen() ? m_Comm->OutBufferCount() : 0;
        if (waiting <= 0)
            return;
        if (deadline.hasExpired()) {
            qCWarning(lcIxo) << waiting << "bytes still unsent when the port closes";
            return;
        }
        const qint64 us = qMax<qint64>(600, qint64(waiting) * 600);
        QThread::usleep(quint64(qMin<qint64>(us, deadline.remainingTime() * 1000 + 1)));
    }
}

void CComIxo::startReceiveTimer(int ms)
{
    ++m_rcvTimerChanges;
    m_rcvTimer->setEnabled(false);
    m_rcvLimit = ms;
    m_rcvCounted = 0;
    armReceiveSlice();
}

void CComIxo::armReceiveSlice()
{
    // A limit of 0 (or less) never ends, as with the timer's own interval.
    if (m_rcvLimit <= 0)
        return;
    // The ticks are whole milliseconds: the limit ends one tick after it is counted, so it never
    // ends before its time.
    m_rcvSlice = int(qBound<qint64>(1, qint64(m_rcvLimit) + 1 - m_rcvCounted, qint64(ReceiveSliceMs)));
    m_rcvSliceAt = Clock::instance().tickCount();
    m_rcvTimer->setInterval(m_rcvSlice);
    m_rcvTimer->setEnabled(true);
}

void CComIxo::stopReceiveTimer()
{
    ++m_rcvTimerChanges;
    m_rcvTimer->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Events

void CComIxo::m_Comm_OnComm()
{
    const int event = m_Comm->CommEvent();
    const MessageService::StepScope step;
    if (m_debug)
        emit DebugMessage(QStringLiteral("m_Comm_OnComm: Event = %1").arg(event));
    if (event == SerialPort::comEvReceive) {
        // Every byte of a burst, in order; nothing is waited for while idle.
        const QByteArray bytes = m_Comm->Input();
        if (m_loader.active()) {
            m_loader.feed(bytes);
            return;
        }
        const int mode = m_machine.progState();
        if (mode == ixo::IxoExchange::Exchange || mode == ixo::IxoExchange::Delete)
            m_machine.processInput(bytes);
        return;
    }
    if (event == SerialPort::comEventRxParity && m_machine.progState() == ixo::IxoExchange::Exchange) {
        // The waiting bytes belong to a damaged character; they are dropped.
        const QByteArray dropped = m_Comm->Input();
        if (m_debug) {
            emit DebugMessage(QStringLiteral("Ixo_Kommunikation(True) iTestState=%1").arg(m_machine.testState()));
            if (!dropped.isEmpty())
                emit DebugMessage(QStringLiteral("Buffer = %1").arg(uint8_t(dropped[0])));
        }
    }
}

bool CComIxo::answeredMeanwhile(const quint64* changes)
{
    // The expiry is handled after the answers that came before it: a process that was not
    // scheduled for a while wakes with both pending at once, and the device was not silent.
    const quint64 before = *changes;
    m_Comm->readNow();
    return *changes != before;
}

void CComIxo::m_rcvTimer_Timer()
{
    const MessageService::StepScope step;
    if (answeredMeanwhile(&m_rcvTimerChanges))
        return;
    m_rcvCounted += qMin<qint64>(Clock::instance().tickCount() - m_rcvSliceAt, m_rcvSlice + ReceiveLateMs);
    if (m_rcvCounted <= m_rcvLimit) {
        armReceiveSlice();
        return;
    }
    // The limit has passed; as with a periodic timer, the next period starts unless the handling
    // stops or restarts it.
    m_rcvCounted = 0;
    armReceiveSlice();
    if (m_loader.active()) {
        m_loader.receiveTimeout();
        m_rcvLimit = ixo::FirmwareLoader::TimeoutIntervalAfter;
        return;
    }
    m_machine.receiveTimeout();
}

void CComIxo::m_TimeoutTimer_Timer()
{
    const MessageService::StepScope step;
    if (answeredMeanwhile(&m_guardChanges))
        return;
    m_machine.guardExpired();
}
