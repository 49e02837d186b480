#pragma once

// Runs the Qt event loop until a condition holds or a deadline passes.

#include <functional>

namespace testsupport {
// Processes events until cond() is true (returns true) or timeoutMs passed (returns false).
bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 60000);
// Processes events for this long.
void spin(int ms);
} // namespace testsupport
