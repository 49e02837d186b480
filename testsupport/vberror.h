#pragma once

// Runs a call and tells which run-time error it raised.

#include "platform/vb.h"

#include <QString>
#include <functional>

namespace testsupport {

// The number of the vb::VbError that f throws (0 when it throws nothing); its description too.
inline int vbErrorNumber(const std::function<void()>& f, QString* description = nullptr)
{
    try {
        f();
    } catch (const vb::VbError& e) {
        if (description)
            *description = e.description();
        return e.number();
    }
    return 0;
}

} // namespace testsupport
