#include "breaker_link/lsblockprotocol.h"

#include <QScopeGuard>
#include <QStringList>

#include <algorithm>

LSBlockProtocol::LSBlockProtocol(Host& host) : m_host(host)
{
    initSendBuffers();
}

QByteArray LSBlockProtocol::processInput(const QByteArray& bytes)
{
    QByteArray out;
    for (char c : bytes)
        feed(static_cast<quint8>(c), out);
    return out;
}

void LSBlockProtocol::feed(quint8 b, QByteArray& answers)
{
    QByteArray local;
    QByteArray* const previous = m_capture;
    m_capture = &local;
    // An event handler may feed bytes again from inside this byte (re-entry through the host's
    // events), and may throw out of it: the outer capture is restored either way and gets the
    // answers of the inner call as well.
    const auto restore = qScopeGuard([&] {
        m_capture = previous;
        if (previous)
            previous->append(local);
        answers.append(local);
    });
    feed(b);
}

void LSBlockProtocol::answer(quint8 byte)
{
    if (m_capture)
        m_capture->append(static_cast<char>(byte));
    m_host.sendByte(byte);
}

void LSBlockProtocol::feed(quint8 b)
{
    if (m_host.traceWanted())
        m_host.trace(QStringLiteral("Byte= %1 Verbindungzustand = %2")
                         .arg(QString::number(b, 16).toUpper())
                         .arg(m_Zustand));

    switch (m_Zustand) {
    case WaitConnect:
        if (b == ByteConnect) {
            m_AnzahlEins = 0;
            m_Zustand = Handshake;
            answer(ByteConnectReply);
        }
        return;

    case Handshake:
        if (b == ByteStart) {
            m_ByteIndex = 0;
            m_Zustand = Blocks;
            newCycle();
            answer(ByteStart);
        } else if (b == ByteConnect && m_AnzahlEins + 1 <= MaxHandshakeRepeats) {
            ++m_AnzahlEins;
        } else {
            m_host.reinitialise(500);
        }
        return;

    case Blocks:
        if (m_ByteIndex == 0) {
            if (b == ByteCycleEnd) {
                cycleEnd();
            } else if (m_SendeSeite == 0 && m_bKommando) {
                m_awaited = AwaitedAck::Command;
                m_sentCommand = m_Kommando;
                m_Zustand = WaitAck;
                answer(m_Kommando);
            } else if (m_SendeSeite == 0 && m_bUebergabeMelden) {
                m_bSendeNeueDaten = false;
                m_awaited = AwaitedAck::UpdateEnd;
                m_Zustand = WaitAck;
                answer(ByteCycleEnd);
            } else {
                blockStart(b);
            }
            return;
        }
        if (m_ByteIndex <= 4) {
            m_Empfangspuffer[m_ByteIndex] = b;
            m_Pruefsumme ^= b;
            const quint8 reply = m_SendeSeiten[m_SendeSeite][m_ByteIndex];
            m_Pruefsumme ^= reply;
            ++m_ByteIndex;
            answer(reply);
            return;
        }
        // Check byte.
        m_Empfangspuffer[5] = b;
        {
            bool allConnect = true;
            for (quint8 x : m_Empfangspuffer)
                allConnect = allConnect && x == ByteConnect;
            if (allConnect) {
                // The trip unit restarts.
                m_host.reinitialise(500);
                return;
            }
        }
        m_ByteIndex = 0;
        if (b == m_Pruefsumme) {
            blockAccepted();
        } else {
            lineDamaged();
            m_host.restartWatchdog(ReplyTimeoutMs);
        }
        return;

    case WaitAck:
        acknowledgement(b);
        return;

    default:
        return;
    }
}

void LSBlockProtocol::blockStart(quint8 b)
{
    if (m_SendeSeite == 0 && m_bNeueDaten) {
        m_SendeSeiten = m_NeueSendedaten;
        m_bSendeNeueDaten = true;
        m_bNeueDaten = false;
        if (m_bNeueParameterSeiten) {
            m_bParameterSeiten = true;
            m_bNeueParameterSeiten = false;
        }
    }
    m_Empfangspuffer[0] = b;
    m_BlockNr = b & 0x0F;
    m_Pruefsumme = b;
    const quint8 reply = m_SendeSeiten[m_SendeSeite][0];
    m_Pruefsumme ^= reply;
    m_ByteIndex = 1;
    answer(reply);
}

void LSBlockProtocol::blockAccepted()
{
    const bool paused = std::exchange(m_paused, false);
    if (m_held && m_heldWantsPause && !paused) {
        // The block held paused, and neither block beside it did: a block given up after a lost
        // byte, completed by the bytes of the blocks after it. It is refused with the block before
        // it, and so are the first two blocks that pass after it, this one the first.
        refuseHeld();
        m_inStep = 0;
    }
    const bool wantsPause = paused && !m_lastPaused;
    if (m_held && wantsPause && m_inStep >= kInStep) {
        // The block before waits until this one's right side shows whether the pause is the unit's
        // manner.
        m_before = true;
        m_beforeRow = m_heldRow;
        m_held = false;
    } else {
        // The block before is in step on both sides now.
        takeHeld();
    }
    if (m_inStep >= kInStep) {
        m_held = true;
        m_heldWantsPause = wantsPause;
        for (int i = 0; i < 5; ++i)
            m_heldRow[i] = m_Empfangspuffer[i];
    } else {
        // The bytes before it were out of step: it may be six of them that passed by chance. The
        // bytes after a block that passed its check are in step again.
        ++m_refused;
    }
    m_inStep = std::min(m_inStep + 1, kInStep);
    m_lastPaused = paused;
    answer(m_Pruefsumme);

    if (m_SendeSeite == 2) {
        if (m_bParameterSeiten && m_bSendeNeueDaten) {
            m_bParameterSeiten = false;
            m_settingsOnWire = true;
            m_SendeSeite = 3;
        } else {
            m_SendeSeite = 5;
        }
    } else {
        m_SendeSeite = (m_SendeSeite + 1) % 8;
    }
    if (m_bSendeNeueDaten)
        m_bUebergabeMelden = true;

    if (m_host.traceWanted()) {
        QStringList bytes;
        for (int i = 0; i < 5; ++i)
            bytes << QString::number(m_Empfangspuffer[i]);
        m_host.trace(QStringLiteral("RxBlock= %1 MyData = %2").arg(m_BlockNr).arg(bytes.join(QLatin1Char(','))));
    }
}

void LSBlockProtocol::newCycle()
{
    m_inStep = kInStep;
    m_held = false;
    m_before = false;
    m_refused = 0;
    m_paused = false;
    m_lastPaused = false;
}

void LSBlockProtocol::refuseHeld()
{
    m_refused += (m_held ? 1 : 0) + (m_before ? 1 : 0);
    m_held = false;
    m_before = false;
}

void LSBlockProtocol::lineDamaged()
{
    refuseHeld();
    ++m_refused;
    m_inStep = 0;
    m_paused = false;
    m_lastPaused = false;
}

void LSBlockProtocol::takeHeld()
{
    if (m_before) {
        m_before = false;
        m_Zyklusdaten[m_beforeRow[0] & 0x0F] = m_beforeRow;
    }
    if (!m_held)
        return;
    m_held = false;
    m_Zyklusdaten[m_heldRow[0] & 0x0F] = m_heldRow;
}

void LSBlockProtocol::cycleEnd()
{
    // The cycle end is the right side of the block held, unless it paused alone.
    if (m_held && m_heldWantsPause)
        refuseHeld();
    takeHeld();
    const int refused = m_refused;
    newCycle();
    m_Databuffer = m_Zyklusdaten;
    for (auto& row : m_Zyklusdaten)
        row[0] = 0;
    answer(ByteAck);

    if (m_host.traceWanted()) {
        if (refused > 0)
            m_host.trace(QStringLiteral("Bloecke verworfen: %1").arg(refused));
        m_host.trace(QStringLiteral("DataToUser"));
        for (const auto& row : m_Databuffer)
            m_host.trace(rowText(row));
    }
    if (m_host.traceSendenWanted()) {
        for (const auto& row : m_Databuffer)
            if (row[0] != 0)
                m_host.traceSenden(pageLineText(row));
    }
    if (refused > 0)
        m_host.blocksRefused(refused);
    m_host.cycleEnd(m_Databuffer);
}

void LSBlockProtocol::acknowledgement(quint8 b)
{
    // The index stays 0: the next byte starts a new block.
    m_Zustand = Blocks;
    const AwaitedAck awaited = m_awaited;
    if (b == ByteAck) {
        m_awaited = AwaitedAck::None;
        m_AnzahlFehlquittung = 0;
        if (awaited == AwaitedAck::UpdateEnd) {
            m_bUebergabeMelden = false;
            m_settingsOnWire = false;
            m_host.updateAcknowledged();
        } else {
            // A different command queued while this one waited stays pending.
            if (m_Kommando == m_sentCommand) {
                m_bKommando = false;
                m_Kommando = 0;
            }
            m_host.commandAcknowledged();
        }
        return;
    }
    // Refused: the command or update end stays pending and goes out again at the next block
    // start on page 0, until it has been refused too often.
    if (m_AnzahlFehlquittung + 1 <= MaxRefusals) {
        ++m_AnzahlFehlquittung;
        return;
    }
    m_updateRefused = awaited == AwaitedAck::UpdateEnd;
    // The pending command is the one refused, unless another replaced it after it went out.
    m_commandRefused = awaited == AwaitedAck::Command && m_bKommando && m_Kommando == m_sentCommand;
    m_host.reinitialise(500);
}

LSBlockProtocol::Dropped LSBlockProtocol::resetLink()
{
    Dropped dropped;
    dropped.command = m_bKommando;
    dropped.commandByte = m_Kommando;
    dropped.commandRefused = m_commandRefused;
    dropped.updateRefused = m_updateRefused;
    dropped.settingsLost = m_settingsOnWire;
    m_commandRefused = false;
    m_updateRefused = false;
    m_settingsOnWire = false;
    m_ByteIndex = 0;
    m_SendeSeite = 0;
    m_AnzahlFehlquittung = 0;
    m_Pruefsumme = 0;
    m_bNeueDaten = false;
    m_bSendeNeueDaten = false;
    m_bUebergabeMelden = false;
    m_bKommando = false;
    m_Kommando = 0;
    m_Zustand = WaitConnect;
    m_awaited = AwaitedAck::None;
    m_sentCommand = 0;
    // Whatever the trip unit sends before the next handshake belongs to no cycle.
    m_inStep = 0;
    m_held = false;
    m_before = false;
    m_paused = false;
    m_lastPaused = false;
    return dropped;
}

void LSBlockProtocol::clearReceiveBuffers()
{
    m_Zyklusdaten = {};
    m_Databuffer = {};
}

void LSBlockProtocol::initSendBuffers()
{
    for (int p = 0; p < 8; ++p) {
        m_SendeSeiten[p] = {static_cast<quint8>(0x10 + p), 0, 0, 0, 0};
        m_NeueSendedaten[p] = m_SendeSeiten[p];
    }
}

void LSBlockProtocol::handOver(LSPageMatrix& sendblock)
{
    if (sendblock[7][4] == ParamsChangedMarker) {
        m_bNeueParameterSeiten = true;
        sendblock[7][4] = 0;
    }
    m_NeueSendedaten = sendblock;
    m_bNeueDaten = true;
}

void LSBlockProtocol::queueCommand(quint8 command)
{
    // Refusals are counted for the command that is pending; a new command starts afresh.
    if (!m_bKommando || m_Kommando != command)
        m_AnzahlFehlquittung = 0;
    m_Kommando = command;
    m_bKommando = true;
}

QString LSBlockProtocol::rowText(const LSBlockRow& row)
{
    QString s;
    for (quint8 b : row)
        s += (QLatin1Char(' ') + QString::number(b)).rightJustified(5, QLatin1Char(' '));
    return s;
}

QString LSBlockProtocol::pageLineText(const LSBlockRow& row)
{
    QString s = QStringLiteral("Page") + QString::number(int(row[0]) - 0x10);
    for (int i = 1; i < 5; ++i)
        s += QStringLiteral("  ") + QString::number(row[i], 16).toUpper().rightJustified(2, QLatin1Char(' '));
    return s;
}
