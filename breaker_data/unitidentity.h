#pragma once

// Which trip unit is behind the port, as the breaker data layer says it: the one place that
// decides it. The recorder, the pages and the logs follow it (CDataLayer::unitIdentity and its
// signal unitIdentityChanged) and keep no rule of their own.
//
// The unit identified stays the unit behind the port while the link runs without a break. When
// the link restarts by itself (the unit fell silent longer than the link's reply watchdog, as when
// a cable is moved to the next breaker, or the line or the unit broke the link off) or ends, the
// unit behind the port may be another: it is awaited until blocks 14 and 15 identify a unit
// again. A silence is such a restart, never a time without readings alone: a unit that sends its
// identification only every n-th cycle, or that pauses in its blocks, keeps its identity while it
// answers.

#include <QString>
#include <QtGlobal>
#include <cstdint>

struct UnitIdentity {
    enum class State {
        None,        // no unit identified since the link began (or the unit was rejected)
        Identified,  // the unit identified is behind the port
        Awaited,     // the unit identified last may be gone: nothing is taken until a unit is identified again
    };
    State state = State::None;
    // The unit identified (with Awaited, the one identified last): its type and serial number.
    // Empty and 0 with None.
    QString type;
    int32_t serial = 0;
    // Changes whenever the unit behind the port may have changed: a new link, a restart or end of
    // the link, an identification after either, another unit identified, a rejected unit.
    quint64 number = 0;

    bool identified() const { return state == State::Identified; }
    bool operator==(const UnitIdentity&) const = default;
};
