#pragma once

// The trip unit's byte-interleaved block protocol as a state machine: bytes in, answers out.
// It knows nothing about ports or timers; its host moves the bytes, runs the reply watchdog,
// re-opens the port and raises the link's events.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

// 16 received blocks (row = block number) and 8 send pages (row = page), 5 bytes each:
// header in column 0, data in columns 1 to 4.
using LSBlockRow = std::array<quint8, 5>;
using LSBlockMatrix = std::array<LSBlockRow, 16>;
using LSPageMatrix = std::array<LSBlockRow, 8>;

class LSBlockProtocol {
public:
    // What the protocol asks of the layer below it. Every call happens inside feed().
    class Host {
    public:
        virtual ~Host() = default;
        virtual void sendByte(quint8 byte) = 0;
        virtual void restartWatchdog(int ms) = 0;
        // Close, reset (resetLink()), clear the receive buffers and re-open.
        virtual void reinitialise(int pause) = 0;
        // A cycle end: the blocks of the cycle that came whole go up; the others have header 0.
        virtual void cycleEnd(LSBlockMatrix& databuffer) = 0;
        // Before a cycle end whose cycle the line damaged: how many of its blocks were refused.
        virtual void blocksRefused(int count) { Q_UNUSED(count); }
        virtual void commandAcknowledged() = 0;
        virtual void updateAcknowledged() = 0;
        // Trace lines are built only when this says someone wants them.
        virtual bool traceWanted() const = 0;
        virtual bool traceSendenWanted() const = 0;
        virtual void trace(const QString& line) = 0;
        virtual void traceSenden(const QString& line) = 0;
    };

    // Protocol states (3 is never used).
    enum Zustand : int { WaitConnect = 0, Handshake = 1, Blocks = 2, WaitAck = 4 };
    // Refused acknowledgements tolerated per pending command or update end; the next one
    // re-initialises the link.
    static constexpr int MaxRefusals = 3;
    static constexpr int MaxHandshakeRepeats = 10;
    static constexpr int ReplyTimeoutMs = 500;
    static constexpr int ParityTimeoutMs = 1000;
    // A pause of the trip unit inside a block: far longer than it takes to send its next byte,
    // shorter than the time a trip unit waits for an answer before it gives a block up.
    static constexpr int UnitPausedMs = 150;
    static constexpr quint8 ByteConnect = 0x01;
    static constexpr quint8 ByteConnectReply = 0x07;
    static constexpr quint8 ByteStart = 0x0A;
    static constexpr quint8 ByteCycleEnd = 0x3F;  // "?"
    static constexpr quint8 ByteAck = 0x30;       // "0"
    static constexpr quint8 ParamsChangedMarker = 99;

    explicit LSBlockProtocol(Host& host);

    // One received byte (the byte evaluation).
    void feed(quint8 b);
    // One received byte; appends the bytes answered during the call to `answers`, also when an
    // event handler throws out of it.
    void feed(quint8 b, QByteArray& answers);
    // Feeds every byte in order; returns the bytes answered during the call.
    QByteArray processInput(const QByteArray& bytes);

    // What a reset threw away that the owner must hear about.
    struct Dropped {
        bool command = false;        // a command was still waiting
        quint8 commandByte = 0;
        bool commandRefused = false; // ... and the trip unit refused it too often (else the line was lost)
        bool updateRefused = false;  // the end of an update was refused too often
        bool settingsLost = false;   // pages 3 and 4 went out, but their update was never acknowledged
    };
    // Re-initialisation's reset: back to state 0, pending pages, command and update end dropped.
    Dropped resetLink();
    // Both receive matrices to 0.
    void clearReceiveBuffers();
    // Both page matrices: header 0x10 + page, data 0.
    void initSendBuffers();
    // Hand-over of new send pages; consumes the marker 99 in page 7 byte 4.
    void handOver(LSPageMatrix& sendblock);
    // Queue a command byte; a second call before it went out replaces it.
    void queueCommand(quint8 command);
    // The block in progress is abandoned (parity error): it is damaged, and so is the step of the
    // bytes after it.
    void abandonBlock()
    {
        m_ByteIndex = 0;
        lineDamaged();
    }
    void clearParameterPages() { m_bParameterSeiten = false; m_bNeueParameterSeiten = false; }
    // The trip unit has been silent in the middle of a block for UnitPausedMs after the last
    // answer. A unit that answers slowly pauses so in its blocks; a unit whose byte the line lost
    // waits for the answer in vain, gives the block up and begins the next ones, whose first bytes
    // complete six that may pass the check. Which it was, the blocks beside it tell (see below).
    void unitPausedInBlock()
    {
        if (m_Zustand == Blocks && m_ByteIndex != 0)
            m_paused = true;
    }

    // State, for the link and for tests.
    int state() const { return m_Zustand; }
    int byteIndex() const { return m_ByteIndex; }
    int page() const { return m_SendeSeite; }
    int blockNumber() const { return m_BlockNr; }
    int handshakeRepeats() const { return m_AnzahlEins; }
    int refusals() const { return m_AnzahlFehlquittung; }
    bool commandPending() const { return m_bKommando; }
    quint8 pendingCommand() const { return m_Kommando; }
    bool newPagesWaiting() const { return m_bNeueDaten; }
    bool sendingNewPages() const { return m_bSendeNeueDaten; }
    bool updateEndPending() const { return m_bUebergabeMelden; }
    bool parameterPagesRequested() const { return m_bParameterSeiten || m_bNeueParameterSeiten; }
    const LSBlockMatrix& cycleData() const { return m_Zyklusdaten; }
    // A block that passed its check and waits for what comes after it to be taken (see below).
    bool blockHeld() const { return m_held; }
    const LSBlockMatrix& databuffer() const { return m_Databuffer; }
    const LSPageMatrix& sendPages() const { return m_SendeSeiten; }
    const LSPageMatrix& newSendPages() const { return m_NeueSendedaten; }

    // "    1    2  255..." : five numbers, each right-aligned in five characters.
    static QString rowText(const LSBlockRow& row);
    // "Page3   1  A  0  0": page number and four bytes in two-character hexadecimal.
    static QString pageLineText(const LSBlockRow& row);

private:
    // What went out in place of a block header and now waits for "0".
    enum class AwaitedAck { None, Command, UpdateEnd };

    void answer(quint8 byte);
    void blockStart(quint8 b);
    void blockAccepted();
    void cycleEnd();
    void acknowledgement(quint8 b);

    Host& m_host;
    // Collects the answers of the running feed(b, answers) call.
    QByteArray* m_capture = nullptr;

    int m_Zustand = WaitConnect;
    int m_ByteIndex = 0;
    std::array<quint8, 6> m_Empfangspuffer{};
    int m_BlockNr = 0;
    quint8 m_Pruefsumme = 0;
    int m_SendeSeite = 0;
    LSBlockMatrix m_Zyklusdaten{};
    LSBlockMatrix m_Databuffer{};
    LSPageMatrix m_SendeSeiten{};
    LSPageMatrix m_NeueSendedaten{};
    bool m_bNeueDaten = false;
    bool m_bSendeNeueDaten = false;
    bool m_bUebergabeMelden = false;
    bool m_bParameterSeiten = false;
    // The marker came with pages that are still waiting to be taken over: pages 3 and 4 are sent
    // once those pages are the ones on the wire, never the pages of an earlier hand-over.
    bool m_bNeueParameterSeiten = false;
    bool m_bKommando = false;
    quint8 m_Kommando = 0;
    int m_AnzahlEins = 0;
    int m_AnzahlFehlquittung = 0;

    // The acknowledgement is booked to what was actually sent.
    AwaitedAck m_awaited = AwaitedAck::None;
    quint8 m_sentCommand = 0;
    bool m_updateRefused = false;
    bool m_commandRefused = false;
    // Pages 3 and 4 of the current take-over went out and wait for the update end's 0x30.
    bool m_settingsOnWire = false;

    // Which blocks of a cycle go up. The trip unit sends up to 16 blocks a cycle, in whatever
    // order and selection it keeps, and a block it leaves out has header 0 in the delivery: neither
    // the order nor the numbers of the blocks tell anything about the line. What the bytes tell is
    // whether they were in step: a byte lost or added on the line puts them out of step, so that
    // six bytes that are no block of the trip unit's are taken as one, and a burst of noise is cut
    // into six-byte pieces; either passes the one check byte by chance once in 256. So a block is
    // taken only when the bytes were in step on both sides of it: it began right after the
    // handshake, a cycle end or a block that passed its check, and right after it comes a block
    // that passes its check or the cycle end. A block next to damage (a bad check byte, a parity
    // error, a block cut short by the trip unit's silence) is refused, and so are the first two
    // blocks that pass their check after damage: the bytes before them may have been out of step,
    // and a trip unit that reacts to misplaced answers can keep them so for a block or two, its
    // bytes then passing by chance far more often than once in 256 where they hold many zeros. A command or
    // update end in place of a header leaves the block before it waiting for the block after it,
    // whether the trip unit begins the cut block again or gives it up. A byte lost inside a block
    // shows in no byte: the trip unit waits for the answer, gives the block up and begins the next
    // ones, whose first bytes complete the six (and may pass the check); only its silence in the
    // middle of the block tells, and a pause tells nothing where the unit pauses in its blocks
    // anyway. So a block in which the unit paused (unitPausedInBlock) is taken only when a block
    // beside it, in step with it and passing its check, paused as well: a unit that answers slowly
    // pauses in them all, while the unit that gave a block up sends the blocks around it at its
    // usual pace. A paused block without a paused neighbour is damage: it and its neighbours are
    // refused, and so are the first two blocks that pass after it; the block before it waits with
    // it until that is known.
    // Evidence that the frame now beginning starts where a block of the trip unit does: blocks
    // that passed their check right before it since the last damage, kInStep after the handshake
    // or a cycle end.
    static constexpr int kInStep = 2;
    int m_inStep = 0;
    bool m_held = false;     // m_heldRow passed its check and waits for its right side
    LSBlockRow m_heldRow{};
    bool m_paused = false;        // the unit paused in the block being received
    bool m_lastPaused = false;    // ... in the block that passed right before it, in step
    bool m_heldWantsPause = false; // the block held paused and the one before it did not
    bool m_before = false;        // ... which waits with it: m_beforeRow
    LSBlockRow m_beforeRow{};
    int m_refused = 0;       // blocks of this cycle refused
    void newCycle();
    void lineDamaged();
    // The block held, and the block before it that waits with it, are refused.
    void refuseHeld();
    // The block held has its right side: it is taken into the cycle.
    void takeHeld();
};
