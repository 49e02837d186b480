#pragma once

// When the cycles of the unit behind the port were last taken, and so whether what it reported is
// read from it now. The live values are current only while the unit's cycles are taken: once its
// next cycle is overdue by its own pace they are last known, wherever they are read (the live
// page, a trend recording, the current log), and the event log says the unit is disconnected,
// whether the link restarted meanwhile or not. A cycle is overdue after twice the longer of the
// unit's last two times between cycles taken, never sooner than kMinOverdueMs (a unit of several
// cycles a second that loses one now and then keeps its values) nor later than kMaxOverdueMs
// (when the status line says that nothing can be read); while the unit's pace is not known yet
// (one cycle taken), after kMaxOverdueMs, so that a slow unit records without gaps from its
// first cycle on.

#include <QtGlobal>
#include <array>
#include <optional>

class CyclePace {
public:
    static constexpr qint64 kMinOverdueMs = 2000;
    static constexpr qint64 kMaxOverdueMs = 5000;

    // A cycle of the unit was taken at `tick` (milliseconds on the steady clock).
    void taken(qint64 tick);
    // No cycle of a unit taken (a new link, a unit refused).
    void forget() { *this = CyclePace{}; }

    // How long after the last cycle taken the next one is overdue.
    qint64 overdueMs() const;
    // Whether a cycle was taken and the next one is not overdue at `tick`.
    bool fresh(qint64 tick) const { return m_last && tick - *m_last <= overdueMs(); }

private:
    std::optional<qint64> m_last;
    // The last two times between cycles taken; 0 where not known.
    std::array<qint64, 2> m_between{};
};
