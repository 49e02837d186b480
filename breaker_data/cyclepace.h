#pragma once

// When a cycle of the unit behind the port last came, when the unit last answered and when its
// cycles were last taken, and so whether it is silent, whether it answers and whether what it
// reported is read from it now. The live values are current only
// while the unit's cycles are taken: once its next cycle is overdue by its own pace they are last
// known, wherever they are read (the live page, a trend recording, the current log), whether the
// link restarted meanwhile or not. The unit answers while its cycles are taken and while it
// answers a change of mode or page the program asked for (cycles that are not taken as values):
// once its next answer is overdue, the event log says it is disconnected. Once no cycle at all has come for that long, the unit is silent (the status
// line says that it does not answer). A cycle is overdue after twice the longer of the unit's last two times
// between answers, never sooner than kMinOverdueMs (a unit of several cycles a second that loses
// one now and then keeps its values) nor later than kMaxOverdueMs (when the status line says that
// nothing can be read); while the unit's pace is not known yet (one answer), after kMaxOverdueMs,
// so that a slow unit records without gaps from its first cycle on.

#include <QtGlobal>
#include <array>
#include <optional>

class CyclePace {
public:
    static constexpr qint64 kMinOverdueMs = 2000;
    static constexpr qint64 kMaxOverdueMs = 5000;

    // A cycle of the unit was taken at `tick` (milliseconds on the steady clock): an answer too.
    void taken(qint64 tick);
    // The unit answered at `tick` with a cycle that is not taken (one of a change of mode or page
    // the program asked for).
    void answered(qint64 tick);
    // A cycle of the unit came at `tick`, whatever is taken of it.
    void came(qint64 tick) { m_lastCame = tick; }
    // No cycle of a unit taken (a new link, a unit refused).
    void forget() { *this = CyclePace{}; }

    // How long after the last answer (or cycle taken) the next one is overdue.
    qint64 overdueMs() const;
    // Whether a cycle was taken and the next one is not overdue at `tick`.
    bool fresh(qint64 tick) const { return within(m_lastTaken, tick); }
    // Whether the unit answered and its next answer is not overdue at `tick`.
    bool answering(qint64 tick) const { return within(m_lastAnswer, tick); }
    // Whether a cycle of the unit came and no other has come since for longer than its next one
    // is overdue, at `tick`.
    bool silent(qint64 tick) const { return m_lastCame && !within(m_lastCame, tick); }

private:
    bool within(const std::optional<qint64>& last, qint64 tick) const { return last && tick - *last <= overdueMs(); }
    std::optional<qint64> m_lastTaken;
    std::optional<qint64> m_lastAnswer;
    std::optional<qint64> m_lastCame;
    // The last two times between answers; 0 where not known.
    std::array<qint64, 2> m_between{};
};
