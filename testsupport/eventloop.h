#pragma once

// Runs the Qt event loop until a condition holds or a deadline passes.

#include <functional>

namespace testsupport {
// How long a test waits for an event by default: generous, so a busy machine does not fail it.
constexpr int kWaitLimitMs = 60000;
// Processes events until cond() is true (returns true) or timeoutMs passed (returns false).
bool waitUntil(const std::function<bool()>& cond, int timeoutMs = kWaitLimitMs);
// Processes events for this long, in at least one pass. A test that waits for something to happen
// uses waitUntil: on a busy machine a fixed time is no measure of what happened meanwhile.
void spin(int ms);
} // namespace testsupport
