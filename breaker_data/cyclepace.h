#pragma once

// When the cycles of the unit behind the port arrive and when the last one taken into the records
// arrived, and so whether the unit answers and whether what it reported is read from it now.
//
// Every cycle that arrives with blocks in it is an answer of the unit, whatever is taken of it (a
// cycle of a change of mode or page the program asked for, one in a mode the unit was asked to
// leave, one whose blocks wait for a second delivery that agrees), and it is timed once, when it
// arrives at the link: the unit's pace is the time between its arrivals, never the time of the
// poll that takes a cycle. A cycle is overdue after twice the longer of the unit's last two times
// between arrivals, never sooner than kMinOverdueMs (a unit of several cycles a second that loses
// one now and then keeps its values) nor later than kMaxOverdueMs (when the status line says that
// nothing can be read); while the unit's pace is not known yet (one arrival), after kMaxOverdueMs,
// so that a slow unit records without gaps from its first cycle on.
//
// The unit answers until its next cycle is overdue: then the event log says it is disconnected and
// the status line that it does not answer (it is silent). The live values are current while the
// unit's cycles are taken: once the last cycle taken arrived longer ago than the overdue time they
// are last known, wherever they are read (the live page, a trend recording, the current log),
// whether the link restarted meanwhile or not.

#include <QtGlobal>
#include <array>
#include <optional>

class CyclePace {
public:
    static constexpr qint64 kMinOverdueMs = 2000;
    static constexpr qint64 kMaxOverdueMs = 5000;

    // A cycle of the unit arrived at `tick` (milliseconds on the steady clock) with blocks in it.
    void came(qint64 tick);
    // The cycle that arrived at `tick` was taken into the records (its time of arrival, not the
    // time it was taken at).
    void taken(qint64 tick) { m_lastTaken = tick; }
    // No cycle of a unit came (a new link, a unit refused).
    void forget() { *this = CyclePace{}; }

    // How long after the last arrival the next one is overdue.
    qint64 overdueMs() const;
    // Whether a cycle was taken and it arrived no longer ago at `tick` than the next is overdue.
    bool fresh(qint64 tick) const { return within(m_lastTaken, tick); }
    // Whether a cycle of the unit came and its next one is not overdue at `tick`.
    bool answering(qint64 tick) const { return within(m_lastCame, tick); }
    // Whether a cycle of the unit came and its next one is overdue at `tick`.
    bool silent(qint64 tick) const { return m_lastCame && !answering(tick); }

private:
    bool within(const std::optional<qint64>& last, qint64 tick) const { return last && tick - *last <= overdueMs(); }
    std::optional<qint64> m_lastTaken;
    std::optional<qint64> m_lastCame;
    // The last two times between arrivals; 0 where not known.
    std::array<qint64, 2> m_between{};
};
